// Status of a K57-DX low-speed serial expansion card: the near and the far card of one LS
// position side by side, each from its own card page.

var DX_FPGA_FIRMWARE = "K57-1018-00";
var DX_REVISION_NAMES = { 3: "3 or Less", 4: "4", 5: "5", 6: "6" };

// Cards from this hardware revision on bring out neither VIN nor the +1.8 V and +1.0 V rails.
function dxRailsHidden(page) {
  var revision = getHardwareRevisionDX(page);
  return isNumber(revision) ? revision >= DX_HIDDEN_RAILS_REVISION : null;
}

// A rail that such cards hide; NaN while the revision is unread.
function dxHideableRail(measure) {
  return function (page) {
    var hidden = dxRailsHidden(page);
    if (hidden === null) {
      return NaN;
    }
    return hidden ? HIDDEN_RAIL : measure(page);
  };
}

function dx3V3Volts(page) {
  var hidden = dxRailsHidden(page);
  if (hidden === null) {
    return NaN;
  }
  if (hidden) {
    return adcVolts(page, DX_3V3_HIDDEN_RAILS);
  }
  return measuredValue("voltage", cardWord(page, DX_3V3) * DX_3V3_VOLTS_PER_COUNT);
}

// Configuration register of serial channel 1-6: the far card's page keeps the far card's own
// settings four registers further on.
function dxSerialConfigRegister(channel, module) {
  var register = DX_Serial_Status_Base + (channel - 1) * DX_Serial_Stride;
  if (channel > 3) {
    register += UpperChannelOffs;
  }
  return module === "remote" ? register + DX_Remote_Serial_Offs : register;
}

function dxProtocol(page, register) {
  return isNumber(registerByte(page, register)) ? CalculateDXProtocol(page, register) : null;
}

// RS-485 turn-around in whole μs: the programmed count, or one of the two fixed times.
function dxTimeout(page, register) {
  var mode = registerByte(page, register + DX_Timeout_Config_Offs);
  if (!isNumber(mode)) {
    return NaN;
  }
  if (mode & dxMode_CUSTOM) {
    return Math.round(cardWord(page, register + DX_Timeout_Count_Offs) * DX_SERIAL_TIMEOUT_MINIMUM);
  }
  return mode & dxMode_1MS ? FIXED_TIMEOUT_LONG : FIXED_TIMEOUT_SHORT;
}

function dxSerialChannel(channel) {
  var mask = 1 << (channel - 1);
  var config = function (side) { return dxSerialConfigRegister(channel, side.module); };
  return {
    txLamp: function (side) { return lampWhenClear(side.page, DX_Tx_Status, mask, STATUS_GOOD); },
    rxLamp: function (side) { return lampWhenClear(side.page, DX_Rx_Link_Status, mask, STATUS_GOOD); },
    protocol: function (side) { return dxProtocol(side.page, config(side)); },
    termination: function (side) { return registerBit(side.page, config(side), DX_TERMINATION); },
    timeout: function (side) { return dxTimeout(side.page, config(side)); }
  };
}

var DX_LED_CLASSIC = ["Serial Channel 1 Act.", "Serial Channel 2 Act.", "Serial Channel 3 Act.",
  "Serial Channel 4 Act.", "Serial Channel 5 Act.", "Serial Channel 6 Act.", "Expansion Link",
  EXPANSION_FAULT_NAME];
var DX_LED_OTHER = ["Expansion Link", EXPANSION_FAULT_NAME, "Serial Channel 1 Act.",
  "Serial Channel 2 Act.", "Serial Channel 3 Act.", "Serial Channel 4 Act.",
  "Serial Channel 5 Act.", "Serial Channel 6 Act."];

function dxLedNames(page) {
  return ledOptionNames(page, LED_Configuration, LED_CONFIGURATION_PANEL, DX_LED_CLASSIC, DX_LED_OTHER);
}

var DX_SERIAL_ROWS = [1, 2, 3, 4, 5, 6].map(function (channel) {
  return serialRow("Ch. " + channel, "serial" + channel, dxSerialChannel(channel));
});

var DX_STATUS = {
  card: "DX",
  slot: Low_Speed,
  slotPrefix: "LS",
  resets: false,
  sections: [
    identificationSection({
      assemblyPartNumber: DX_ASSEMBLY_PART_NUMBER,
      pcbPartNumber: DX_PCB_PART_NUMBER,
      serialNumber: DX_SERIAL_NUMBER,
      dateCode: DX_DATE_CODE,
      fpgaFirmware: function () { return DX_FPGA_FIRMWARE; },
      revisionName: function (page) {
        var revision = getHardwareRevisionDX(page);
        if (!isNumber(revision)) {
          return undefined;
        }
        return DX_REVISION_NAMES[revision] || "Unknown";
      }
    }, [cardModeRow(function (page) {
      return bitText(page, console_reg, console_reg_CONSOLE, "CONSOLE", "REMOTE");
    })]),
    supplySection([
      measuredRow("VIN", "vin", dxHideableRail(vinVolts), VIN_LIMITS, "voltage"),
      measuredRow("+3.3 V", "rail_3v3", dx3V3Volts, broadRail(3.3), "voltage"),
      measuredRow("+1.8 V", "rail_1v8",
        dxHideableRail(function (page) { return adcVolts(page, card_1V8); }), fineRail(1.8), "voltage"),
      measuredRow("+1.0 V", "rail_1v0",
        dxHideableRail(function (page) { return adcVolts(page, card_1V0); }), fineRail(1.0), "voltage")
    ]),
    {
      title: "Expansion Link",
      columns: ["", "Status"],
      widths: LED_HEADER_WIDTHS,
      rows: [
        ["Expansion Link Ready", lampCell("link_ready", function (side) {
          return lampWhenClear(side.page, DX_Rx_Link_Status, DX_LINK_READY, STATUS_GOOD);
        })],
        ["Expansion Link Fault", lampCell("link_fault", function (side) {
          return lampWhenClear(side.page, DX_Rx_Link_Status, DX_LINK_FAULT, STATUS_ERROR);
        })]
      ]
    },
    serialSection(DX_SERIAL_ROWS),
    optionLedHeaderSection(dxLedNames)
  ]
};

var specs = startCardStatusScreen(DX_STATUS);
