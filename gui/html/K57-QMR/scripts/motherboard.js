// Motherboard status: what the two QMR motherboards of the link report about themselves, the
// near side on the left and the far side on the right, row for row the same. The rows are built
// from one table (MB_SECTIONS) that gives each row its cells and how they are decoded, so the two
// columns can never drift apart. Until every page has been read once, every value reads "ND";
// then each row follows the arrivals of its pages.
//
// Where the unit gives no usable number (a register that was never read because a page came back
// short, a firmware number that is no decimal digit) the cell reads "ND" rather than a number
// that would mislead a technician.

var MB_SIDES = ["local", "remote"];
var MB_SIDE_TITLES = { local: "Near QMR", remote: "Far QMR" };

var MB_PAGES = {
  local: { a0: consoleSFP_A0, a2: consoleSFP_A2, eeprom6: consoleEEPROM6, eeprom7: consoleEEPROM7,
    fpga0: consoleFPGA0, fpga1: consoleFPGA1, phy: consolePHY_READ },
  remote: { a0: remoteSFP_A0, a2: remoteSFP_A2, eeprom6: remoteEEPROM6, eeprom7: remoteEEPROM7,
    fpga0: remoteFPGA0, fpga1: remoteFPGA1, phy: remotePHY_READ }
};

// Both sides' serial channels, LED header directions and low-speed card types live in the near
// settings memory.
var MB_LED_DIRECTION = { local: eeprom6_CONSOLE_LEDDIR, remote: eeprom6_REMOTE_LEDDIR };
var MB_LSE_SETTINGS = { local: eeprom6_CONSOLE_LSE_SETTINGS, remote: eeprom6_REMOTE_LSE_SETTINGS };

var MB_L1_3G_TEXT = "3G-SDI video is not compatible with L1 versions of the K57-QMR due to optical " +
  "bandwidth limitations, please contact Rusk Varen for upgrade options.";

// ---------------------------------------------------------------------------------------------
// Reading the cache. A register that was never stored reads as NaN (misc.js); these helpers turn
// it into null or "ND" so that no cell shows a number made up from it.

function mbBitLamp(page, register, mask, setClass, clearClass) {
  var set = registerBit(page, register, mask);
  if (set === null) {
    return STATUS_OFF;
  }
  return set ? setClass : clearClass;
}

// ---------------------------------------------------------------------------------------------
// Firmware and hardware of a side

function mbFirmware(pages) {
  var micro = registerByte(pages.fpga1, fpga1_MICRO_FIRMWARE);
  return {
    revision: registerByte(pages.fpga0, fpga0_REVISION),
    number: BitisSet(registerByte(pages.fpga0, fpga0_PCBA_REV), FIRMWARE_NUMBER_MASK),
    micro: micro,
    hardware: getHardwareRevision(pages.fpga0, micro)
  };
}

function mbFosSupported(firmware) {
  if (firmware.number < FOS_FIRMWARE) {
    return firmware.revision >= FOS_REVISION;
  }
  return firmware.number >= FOS_FIRMWARE && firmware.revision >= FOS_REVISION_FW4;
}

// A side's firmware is told by both its FPGA pages.
function mbFirmwarePages(pages) {
  return [pages.fpga0, pages.fpga1];
}

// The row decoded by the side's firmware too.
function mbFirmwareRow(row) {
  var own = row.on;
  row.on = function (pages) { return own(pages).concat(mbFirmwarePages(pages)); };
  return row;
}

// The fibre switch is the near side's: its setting lives in the near settings memory.
var MB_FOS_PAGES = [consoleEEPROM6, consoleFPGA0, consoleFPGA1];

function mbFosEnabled() {
  return registerBit(consoleEEPROM6, eeprom6_FOS_SETTINGS, fos_ENABLED) === true &&
    mbFosSupported(mbFirmware(MB_PAGES.local));
}

// Firmware whose card mode and video direction are settings (EEPROM6), not FPGA status bits.
function mbVideoInputPriority(firmware) {
  return (firmware.number >= 3 && firmware.revision >= CONFIG_LAYOUT_REVISION) ||
    (firmware.number === 0 && firmware.revision >= CONFIG_LAYOUT_REVISION_FW0) ||
    firmware.number === CONFIG_LAYOUT_FIRMWARE;
}

// Revision 9 and later boards no longer measure the +1.2 V and +1.0 V rails. The unknown
// revision code is no later board: its rails are shown as measured.
function mbRailsHidden(firmware) {
  return firmware.hardware >= 9 && firmware.hardware !== MOTHERBOARD_REVISION_UNKNOWN;
}

function mbFirmwareText(firmware) {
  // The part number's last field is decimal; a nibble of A-F names no released firmware.
  if (Number.isNaN(firmware.number) || firmware.number > 9) {
    return NO_DATA;
  }
  return "K57-1012-" + zeropad(firmware.number, 2, "0");
}

function mbHardwareRevisionText(revision) {
  if (Number.isNaN(revision)) {
    return NO_DATA;
  }
  if (revision === MOTHERBOARD_REVISION_UNKNOWN) {
    return "Unknown";
  }
  return "Rev " + (revision === 5 ? "5 Or Earlier" : revision);
}

function mbDeviceDna(pages) {
  var text = "";
  for (var k = DEVICE_DNA_LENGTH - 1; k >= 0; k -= 1) {
    var byte = registerByte(pages.fpga0, fpga0_DEVICE_DNA + k);
    if (Number.isNaN(byte)) {
      return NO_DATA;
    }
    text += formByte(byte);
  }
  return text;
}

function mbCardMode(pages) {
  var firmware = mbFirmware(pages);
  var remote;
  if (mbVideoInputPriority(firmware)) {
    remote = registerBit(pages.eeprom6, eeprom6_CONFIGURATIONS, config_REMOTE);
  } else if (Number.isNaN(firmware.revision)) {
    remote = null;
  } else {
    remote = registerBit(pages.fpga0, fpga0_ETHERNET_CONFIG, ethernetConfig_REMOTE);
    if (remote && firmware.revision >= QUALIFIER_REVISION) {
      var qualified = registerBit(pages.fpga0, fpga0_MODE_QUALIFIER, bit0);
      remote = qualified === null ? null : !qualified;
    }
  }
  if (remote === null) {
    return NO_DATA;
  }
  return remote ? "REMOTE" : "CONSOLE";
}

// ---------------------------------------------------------------------------------------------
// Video

// true for an input, false for an output, null when not known.
function mbVideoIsInput(pages) {
  if (mbVideoInputPriority(mbFirmware(pages))) {
    return registerBit(pages.eeprom6, eeprom6_CONFIGURATIONS, config_VIDEO_INPUT);
  }
  var input = registerBit(pages.fpga0, fpga0_VIDEO_CONFIG, videoConfig_INPUT);
  var qualified = registerBit(pages.fpga0, fpga0_MODE_QUALIFIER, bit0);
  if (input === null || qualified === null) {
    return null;
  }
  return input && qualified;
}

function mbVideoDirection(pages) {
  var input = mbVideoIsInput(pages);
  if (input === null) {
    return NO_DATA;
  }
  return input ? "INPUT" : "OUTPUT";
}

var MB_VIDEO_MODES = ["HD-SDI", "SD-SDI", "3G-SDI", "UNKNOWN"];
var MB_INTERLACED_RATES = { 5: "50Hz", 6: "59.94Hz", 7: "60Hz" };
var MB_PROGRESSIVE_RATES = { 2: "23.98Hz", 3: "24Hz", 5: "25Hz", 6: "29.97Hz", 7: "30Hz", 9: "50Hz",
  10: "59.94Hz", 11: "60Hz" };
var MB_720P_RATES = { 9: "50Hz", 10: "59.94Hz", 11: "60Hz" };
var MB_LEVEL_B_MODE = "3G-SDI LEVEL B";
var MB_UNKNOWN = "UNKNOWN";

function mbRatedFormat(lines, rates, rateCode) {
  var rate = rates[rateCode];
  return rate ? lines + " " + rate : MB_UNKNOWN;
}

// Lines and rate from the mode byte and the rate and lines byte of a format block.
function mbScanFormat(modeByte, rateLines) {
  var lines = rateLines & 0x0F;
  var rateCode = rateLines >> 4;
  if (!(modeByte & videoFormat_PROGRESSIVE)) {
    if (lines === 0) {
      return mbRatedFormat("1080i", MB_INTERLACED_RATES, rateCode);
    }
    return { 8: "NTSC", 9: "PAL" }[lines] || MB_UNKNOWN;
  }
  if (lines === 0) {
    return mbRatedFormat("1080p", MB_PROGRESSIVE_RATES, rateCode);
  }
  return lines === 1 ? mbRatedFormat("720p", MB_720P_RATES, rateCode) : MB_UNKNOWN;
}

// 3G level B is flagged in the side's own format block, or by the other end of the link in its
// opposite block.
function mbLevelB(side, input, block) {
  var other = MB_PAGES[side === "local" ? "remote" : "local"].fpga0;
  var own = registerBit(MB_PAGES[side].fpga0, block + videoFormat_LEVEL_B, input ? levelB_INPUT : levelB_OUTPUT);
  var far = input ? registerBit(other, fpga0_VIDEO_OUTPUT_FORMAT + videoFormat_LEVEL_B, levelB_OUTPUT)
    : registerBit(other, fpga0_VIDEO_INPUT_FORMAT + videoFormat_LEVEL_B, levelB_INPUT);
  if (own === null || far === null) {
    return null;
  }
  return own || far;
}

function mbVideoFormat(side) {
  var pages = MB_PAGES[side];
  var noVideo = registerBit(pages.fpga0, fpga0_LINK_STATUS, linkStatus_NO_VIDEO);
  var input = mbVideoIsInput(pages);
  if (noVideo === null || input === null) {
    return NO_DATA;
  }
  if (noVideo) {
    return "NOT LINKED";
  }
  var block = input ? fpga0_VIDEO_INPUT_FORMAT : fpga0_VIDEO_OUTPUT_FORMAT;
  var modeByte = registerByte(pages.fpga0, block);
  var rateLines = registerByte(pages.fpga0, block + videoFormat_RATE_LINES);
  var levelB = mbLevelB(side, input, block);
  if (Number.isNaN(modeByte) || Number.isNaN(rateLines) || levelB === null) {
    return NO_DATA;
  }
  var firmware = mbFirmware(pages);
  var mode;
  if (levelB) {
    var told = firmware.revision >= LEVEL_B_REVISION || firmware.number === FOS_FIRMWARE;
    mode = told ? MB_LEVEL_B_MODE : MB_UNKNOWN;
  } else {
    mode = MB_VIDEO_MODES[(modeByte & videoFormat_MODE) >> 4];
  }
  if (side === "local" && mode.indexOf("3G-SDI") === 0 && getBoardSpeed(pages.fpga0) === "L1") {
    return MB_L1_3G_TEXT;
  }
  return mode === MB_UNKNOWN ? mode : mode + " " + mbScanFormat(modeByte, rateLines);
}

// ---------------------------------------------------------------------------------------------
// Supply rails and temperatures

function mbAdcVolts(pages, register) {
  return getRegisterValue(pages.fpga1, register, short, "little") * ADC_VOLTS_PER_COUNT;
}

function mbMonitorVolts(pages, register) {
  return fpgaMonitorCounts(pages.fpga0, register) * FPGA_VOLTS_PER_COUNT;
}

// The alarm limits, in the form every screen gives their kind of value (measuredText).
function mbLimitCells(limits, kind) {
  return { low: measuredText(kind, limits.lowAlarm), high: measuredText(kind, limits.highAlarm) };
}

// A rail row: its value, its lamp (green or red: rails have no warning band on this screen) and
// its alarm limits.
function mbRail(label, key, page, read, limits, hideable) {
  return mbFirmwareRow({
    key: key,
    label: label,
    cells: MB_LIMITED_CELLS,
    // The firmware (mbFirmwareRow) says whether the rail is there at all.
    on: function (pages) { return [pages[page]]; },
    fixed: mbLimitCells(limits, "voltage"),
    decode: function (side) {
      var pages = MB_PAGES[side];
      var firmware = mbFirmware(pages);
      if (hideable && mbRailsHidden(firmware)) {
        return { value: NOT_APPLICABLE,
          status: namedLamp(label, firmware.micro >= HIDDEN_RAIL_FIRMWARE ? STATUS_OFF : STATUS_ERROR) };
      }
      var volts = measuredValue("voltage", read(pages));
      return { value: measuredText("voltage", volts), status: judgedLamp(label, "voltage", volts, limits, false) };
    }
  });
}

function mbJunctionTemperature(side) {
  var counts = fpgaMonitorCounts(MB_PAGES[side].fpga0, fpga0_JUNCTION_TEMPERATURE);
  var degrees = measuredValue("temperature", counts * FPGA_DEGREES_PER_COUNT + FPGA_DEGREES_OFFSET);
  return { value: measuredText("temperature", degrees),
    status: judgedLamp("FPGA junction", "temperature", degrees, JUNCTION_LIMITS, false) };
}

// The page store flags an empty near cage; the far cage has no flags, so its pages are looked at
// the same way (nothing but zeros).
function mbTransceiverAbsent(side) {
  if (side === "local") {
    return ["A0Exists", "A2Exists"].every(function (key) {
      return window.sessionStorage.getItem(key) === "false";
    });
  }
  return !sfpPresent(remoteSFP_A0, remoteSFP_A2);
}

function mbTransceiverTemperature(side) {
  var pages = MB_PAGES[side];
  if (mbTransceiverAbsent(side)) {
    return { value: NOT_APPLICABLE, status: { class: STATUS_OFF, tooltip: "No transceiver fitted" },
      low: NOT_APPLICABLE, high: NOT_APPLICABLE };
  }
  var degrees = sfpTemperature(pages.a0, pages.a2);
  var limits = sfpThresholds("temperature", pages.a0, pages.a2);
  return Object.assign({ value: measuredText("temperature", degrees),
    status: judgedLamp("Transceiver", "temperature", degrees, limits, true) },
    mbLimitCells(limits, "temperature"));
}

// ---------------------------------------------------------------------------------------------
// Serial channels, Ethernet, low-speed channels, LED headers

function mbSerialRow(channel) {
  var tx = channel === 1 ? activity_SERIAL1_TX : activity_SERIAL2_TX;
  var rx = channel === 1 ? activity_SERIAL1_RX : activity_SERIAL2_RX;
  return {
    key: "serial" + channel,
    label: "Channel " + channel,
    cells: [MB_LAMP("tx"), MB_LAMP("rx"), MB_TEXT("format", 2)],
    on: function (pages) { return [pages.fpga0, consoleEEPROM6]; },
    details: [
      { name: "termination", label: "Termination" },
      { name: "timeout", label: "Timeout" }
    ],
    decode: function (side) {
      var consoleSide = side === "local";
      var fpga0 = MB_PAGES[side].fpga0;
      var config = registerByte(consoleEEPROM6, serialConfigRegister(consoleSide, channel));
      var cells = {
        tx: mbBitLamp(fpga0, fpga0_ACTIVITY, tx, STATUS_GOOD, STATUS_OFF),
        rx: mbBitLamp(fpga0, fpga0_ACTIVITY, rx, STATUS_GOOD, STATUS_OFF)
      };
      if (Number.isNaN(config)) {
        cells.format = cells.termination = cells.timeout = NO_DATA;
        return cells;
      }
      var protocol = getSerialProtocol(consoleSide, channel);
      var terminated = protocol === "RS-422" || protocol === "RS-485";
      var timeout = protocol === "RS-485" ? getSerialTimeout(consoleSide, channel) : null;
      cells.format = protocol;
      cells.termination = terminated ? (config & serial_TERMINATION ? "ENABLED" : "DISABLED")
        : NOT_APPLICABLE;
      cells.timeout = timeout === null ? NOT_APPLICABLE : measuredText("timeout", timeout);
      return cells;
    }
  };
}

function mbEthernetRow() {
  return {
    key: "ethernet1",
    label: "Channel 1",
    cells: [MB_LAMP("link"), MB_TEXT("speed", 2), MB_LAMP("dropped")],
    on: function (pages) { return [pages.phy, pages.fpga0]; },
    details: [
      { name: "duplex", label: "Duplex" },
      { name: "master", label: "Master / Slave" },
      { name: "tx_dropped", label: "Tx Packets Dropped" },
      { name: "rx_dropped", label: "Rx Packets Dropped" }
    ],
    decode: function (side) {
      var pages = MB_PAGES[side];
      var orNoData = function (text) { return text === null ? NO_DATA : text; };
      return {
        link: getEthernetLink(pages.phy) ? STATUS_GOOD : STATUS_OFF,
        speed: orNoData(getEthernetSpeed(pages.phy)),
        dropped: mbBitLamp(pages.fpga0, fpga0_LINK_STATUS, linkStatus_ETHERNET, STATUS_OFF, STATUS_ERROR),
        duplex: orNoData(getEthernetDuplex(pages.phy)),
        master: orNoData(getEthernetMasterSlave(pages.phy)),
        tx_dropped: countText(unsignedCount32(pages.fpga0, fpga0_TX_PACKETS_DROPPED)),
        rx_dropped: countText(unsignedCount32(pages.fpga0, fpga0_RX_PACKETS_DROPPED))
      };
    }
  };
}

var MB_LSE_LAMPS = [
  { register: fpga0_ACTIVITY, rx: activity_LSE1_RX, tx: activity_LSE1_TX },
  { register: fpga0_ACTIVITY, rx: activity_LSE2_RX, tx: activity_LSE2_TX },
  { register: fpga0_LSE_ACTIVITY, rx: lseActivity_LSE3_RX, tx: lseActivity_LSE3_TX },
  { register: fpga0_LSE_ACTIVITY, rx: lseActivity_LSE4_RX, tx: lseActivity_LSE4_TX }
];

function mbLowSpeedRow(channel) {
  var lamps = MB_LSE_LAMPS[channel - 1];
  return {
    key: "lse" + channel,
    label: "Channel " + channel,
    cells: [MB_LAMP("rx"), MB_LAMP("tx"), MB_TEXT("set_as", 2)],
    on: function (pages) { return [pages.fpga0, consoleEEPROM6]; },
    decode: function (side) {
      var fpga0 = MB_PAGES[side].fpga0;
      var dx = registerBit(consoleEEPROM6, MB_LSE_SETTINGS[side], 1 << (channel - 1));
      return {
        rx: mbBitLamp(fpga0, lamps.register, lamps.rx, STATUS_GOOD, STATUS_OFF),
        tx: mbBitLamp(fpga0, lamps.register, lamps.tx, STATUS_GOOD, STATUS_OFF),
        set_as: dx === null ? NO_DATA : dx ? "K57-DX" : "K57-AX"
      };
    }
  };
}

// Pin names by header pin; the near side's J9:3 and J9:6-9 change with the fibre switch.
var MB_LED_NAMES = {
  2: "J9:2: Optical Link Valid",
  3: "J9:3: Optical Link Fault",
  4: "J9:4: Video 1 Present",
  5: "J9:5: Ethernet Link",
  6: "J9:6: Serial Ch1 Rx Activity",
  7: "J9:7: Serial Ch1 Tx Activity",
  8: "J9:8: Serial Ch2 Rx Activity",
  9: "J9:9: Serial Ch2 Tx Activity"
};
var MB_FOS_LED_NAMES = {
  3: "J9:3: External Control",
  6: "J9:6: Auto/Switch Mode",
  7: "J9:7: Fiber A/B Selection",
  8: "J9:8: Serial Ch1 Activity",
  9: "J9:9: Serial Ch2 Activity"
};
var MB_LED_PINS = [2, 3, 4, 5, 6, 7, 8, 9];
var MB_FIRST_LED_PIN = 2;

function mbLedName(side, pin) {
  var fos = side === "local" && mbFosEnabled();
  return (fos && MB_FOS_LED_NAMES[pin]) || MB_LED_NAMES[pin];
}

// J9:3 shows the optical link fault, or on a fibre switch the external control input. The far
// side's pin is read from its link status, since its header register does not carry it.
function mbLedStatus(side, pin) {
  var fpga0 = MB_PAGES[side].fpga0;
  var mask = 1 << (pin - MB_FIRST_LED_PIN);
  if (pin !== 3) {
    return mbBitLamp(fpga0, fpga0_LED_HEADER, mask, STATUS_OFF, STATUS_GOOD);
  }
  var activeClass = side === "local" && mbFosEnabled() ? STATUS_GOOD : STATUS_ERROR;
  if (side === "local") {
    return mbBitLamp(fpga0, fpga0_LED_HEADER, mask, STATUS_OFF, activeClass);
  }
  return mbBitLamp(fpga0, fpga0_LINK_STATUS, linkStatus_LINK_UP, STATUS_OFF, activeClass);
}

function mbLedRow(pin) {
  return {
    key: "J9" + pin,
    label: MB_LED_NAMES[pin],
    nameCell: true,
    // The pin names are long: they take the first value column too.
    labelSpan: 2,
    cells: [MB_TEXT("direction"), MB_LAMP("status")],
    // The near names and the J9:3 lamp follow the fibre switch.
    on: function (pages) { return [pages.fpga0].concat(MB_FOS_PAGES); },
    decode: function (side) {
      var output = registerBit(consoleEEPROM6, MB_LED_DIRECTION[side], 1 << (pin - MB_FIRST_LED_PIN));
      return {
        direction: output === null ? NO_DATA : output ? "OUTPUT" : "INPUT",
        status: mbLedStatus(side, pin)
      };
    }
  };
}

// ---------------------------------------------------------------------------------------------
// Fibre switch (near side only)

function mbFosRows() {
  var on = function () { return MB_FOS_PAGES; };
  var nearOnly = function (decode) {
    return function (side) {
      if (side !== "local" || !mbFosEnabled()) {
        return { value: NOT_APPLICABLE };
      }
      return { value: decode() };
    };
  };
  return [
    { key: "fos_mode", label: "Mode", cells: MB_VALUE_CELLS, on: on,
      decode: nearOnly(function () {
        if (registerBit(consoleFPGA0, statusFOS, statusFOS_MANUAL)) {
          return "MANUAL";
        }
        return registerBit(consoleEEPROM6, eeprom6_FOS_SETTINGS, fos_AUTOMATIC) ? "AUTOMATIC" : "OVERRIDE";
      }) },
    { key: "fos_fiber", label: "Selected Fiber", cells: MB_VALUE_CELLS, on: on,
      decode: nearOnly(function () {
        var fiberA = registerBit(consoleFPGA0, statusFOS, statusFOS_MANUAL)
          ? registerBit(consoleFPGA0, statusFOS, statusFOS_FIBER_A)
          : registerBit(consoleEEPROM6, eeprom6_FOS_SETTINGS, fos_FIBER_A);
        return fiberA ? "FIBER A" : "FIBER B";
      }) },
    { key: "fos_errors", label: "FOS Error Count", cells: MB_VALUE_CELLS, on: on,
      decode: nearOnly(function () {
        return countText(getRegisterValue(consoleFPGA0, fpga0_FOS_ERROR_COUNT, short, "little"));
      }) }
  ];
}

// ---------------------------------------------------------------------------------------------
// The rows

function MB_TEXT(name, span) {
  return { name: name, kind: "text", span: span || 1 };
}

// An alarm limit: a fixed text beside the reading it bounds.
function MB_LIMIT(name) {
  return { name: name, kind: "text", span: 1, limit: true };
}

function MB_LAMP(name) {
  return { name: name, kind: "lamp", span: 1 };
}

var MB_VALUE_CELLS = [MB_TEXT("value", 4)];
var MB_LIMITED_CELLS = [MB_TEXT("value"), MB_LAMP("status"), MB_LIMIT("low"), MB_LIMIT("high")];
var MB_LAMP_CELLS = [MB_LAMP("value")];

// A one-value row decoded from one page of the side.
function mbSimpleRow(key, label, page, decode, cells) {
  return {
    key: key,
    label: label,
    cells: cells || MB_VALUE_CELLS,
    on: function (pages) { return [pages[page]]; },
    decode: function (side) { return { value: decode(MB_PAGES[side], side) }; }
  };
}

// Filled once, when the preload completes.
function mbIdentityRow(key, label, decode) {
  return { key: key, label: label, cells: MB_VALUE_CELLS, once: true,
    decode: function (side) { return { value: decode(MB_PAGES[side]) }; } };
}

function mbIdentityTextRow(key, label, register) {
  return mbIdentityRow(key, label, function (pages) { return identityText(pages.eeprom7, register); });
}

var MB_SECTIONS = [
  { title: "Identification", columns: [], rows: [
    mbIdentityTextRow("assembly", "Assembly Part Number", eeprom7_ASSEMBLY_PART_NUMBER),
    mbIdentityTextRow("pcb", "PCB Part Number", eeprom7_PCB_PART_NUMBER),
    mbIdentityTextRow("serial_number", "Serial Number", eeprom7_SERIAL_NUMBER),
    mbIdentityTextRow("date_code", "Date Code (YYYYMMDD)", eeprom7_DATE_CODE),
    mbIdentityRow("fpga_firmware", "FPGA Firmware", function (pages) {
      return mbFirmwareText(mbFirmware(pages));
    }),
    mbIdentityRow("fpga_revision", "FPGA Firmware Rev", function (pages) {
      return hexByteText(mbFirmware(pages).revision);
    }),
    mbIdentityRow("micro_firmware", "Micro Firmware", function (pages) {
      return hexByteText(mbFirmware(pages).micro);
    }),
    mbIdentityRow("hardware_revision", "Hardware Revision", function (pages) {
      return mbHardwareRevisionText(mbFirmware(pages).hardware);
    }),
    mbIdentityRow("speed", "Speed", function (pages) { return getBoardSpeed(pages.fpga0); }),
    mbIdentityRow("device_dna", "Device DNA", mbDeviceDna),
    mbFirmwareRow(mbSimpleRow("card_mode", "Card Mode", "eeprom6", mbCardMode))
  ] },
  { title: "Voltages", columns: ["Value", "Status", "Low", "High"], rows: [
    mbRail("VIN", "vin", "fpga0", function (pages) {
      return mbAdcVolts(pages, fpga1_VIN) / VIN_DIVIDER;
    }, VIN_LIMITS),
    mbRail("+3.3 V", "3v3", "fpga1", function (pages) { return mbAdcVolts(pages, fpga1_3V3); },
      railLimits(RAIL_3V3_NOMINAL, RAIL_BROAD_ALARM, RAIL_BROAD_WARNING)),
    mbRail("+2.5 V", "2v5", "fpga1", function (pages) { return mbAdcVolts(pages, fpga1_2V5); },
      railLimits(RAIL_2V5_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING)),
    mbRail("+1.2 V", "1v2", "fpga1", function (pages) { return mbAdcVolts(pages, fpga1_1V2); },
      railLimits(RAIL_1V2_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING), true),
    mbRail("+1.0 V", "1v0", "fpga1", function (pages) { return mbAdcVolts(pages, fpga1_1V0); },
      railLimits(RAIL_1V0_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING), true),
    mbRail("FPGA VCCAUX", "vccaux", "fpga0", function (pages) { return mbMonitorVolts(pages, fpga0_VCCAUX); },
      railLimits(RAIL_VCCAUX_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING)),
    mbRail("FPGA VCCINT", "vccint", "fpga0", function (pages) { return mbMonitorVolts(pages, fpga0_VCCINT); },
      railLimits(RAIL_VCCINT_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING)),
    mbRail("FPGA VCCBRAM", "vccbram", "fpga0", function (pages) { return mbMonitorVolts(pages, fpga0_VCCBRAM); },
      railLimits(RAIL_VCCBRAM_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING))
  ] },
  { title: "Temperatures", columns: ["Value", "Status", "Low", "High"], rows: [
    { key: "junction", label: "FPGA Junction", cells: MB_LIMITED_CELLS,
      on: function (pages) { return [pages.fpga0]; },
      fixed: mbLimitCells(JUNCTION_LIMITS, "temperature"),
      decode: mbJunctionTemperature },
    { key: "transceiver", label: "Transceiver", cells: MB_LIMITED_CELLS,
      on: function (pages) { return [pages.a0, pages.a2]; },
      decode: mbTransceiverTemperature }
  ] },
  { title: "Optics", columns: [], rows: [
    mbSimpleRow("link_present", "Optical Link Present", "fpga0", function (pages) {
      return mbBitLamp(pages.fpga0, fpga0_LINK_STATUS, linkStatus_NO_LIGHT, STATUS_OFF, STATUS_GOOD);
    }, MB_LAMP_CELLS),
    mbSimpleRow("link_fault", "Optical Link Fault", "fpga0", function (pages) {
      return mbBitLamp(pages.fpga0, fpga0_LINK_STATUS, linkStatus_LINK_UP, STATUS_OFF, STATUS_ERROR);
    }, MB_LAMP_CELLS),
    mbSimpleRow("link_loss_count", "Link Loss Count", "fpga0", function (pages) {
      return countText(unsignedCount32(pages.fpga0, fpga0_LINK_LOSS_COUNT));
    }),
    mbSimpleRow("crc_count", "CRC Error Count", "fpga0", function (pages) {
      return countText(scatteredCount(pages.fpga0, [fpga0_CRC_ERRORS_0, fpga0_CRC_ERRORS_1,
        fpga0_CRC_ERRORS_2, fpga0_CRC_ERRORS_3]));
    })
  ] },
  { title: "FOS Info", columns: [], rows: mbFosRows() },
  { title: "Serial Info", columns: ["Tx", "Rx", "Format"], rows: [mbSerialRow(1), mbSerialRow(2)] },
  { title: "HD Video", columns: ["Link", "Direction", "Format"], rows: [
    { key: "video1", label: "Channel 1", cells: [MB_LAMP("link"), MB_TEXT("direction"), MB_TEXT("format", 2)],
      // Level B is also flagged by the other end of the link.
      on: function (pages) { return [pages.eeprom6, consoleFPGA0, remoteFPGA0].concat(mbFirmwarePages(pages)); },
      decode: function (side) {
        var pages = MB_PAGES[side];
        return {
          link: mbBitLamp(pages.fpga0, fpga0_LINK_STATUS, linkStatus_NO_VIDEO, STATUS_OFF, STATUS_GOOD),
          direction: mbVideoDirection(pages),
          format: mbVideoFormat(side)
        };
      } }
  ] },
  { title: "Ethernet Info", columns: ["Link", "Speed", "Dropped"], rows: [mbEthernetRow()] },
  { title: "Low Speed Expansion", columns: ["Rx", "Tx", "Set As"],
    rows: [1, 2, 3, 4].map(mbLowSpeedRow) },
  { title: "LED Headers", columns: ["Direction", "Status"], rows: MB_LED_PINS.map(mbLedRow) }
];

var MB_COLUMNS = 4;

function mbRows() {
  return MB_SECTIONS.reduce(function (rows, section) { return rows.concat(section.rows); }, []);
}

function mbCellId(side, key, cell) {
  return side + "_" + key + "_" + cell;
}

// ---------------------------------------------------------------------------------------------
// Building the two columns

// Each row fills the table's width: its last cell takes the columns the others leave.
function mbSpans(row) {
  var label = row.labelSpan || 1;
  var spans = row.cells.map(function (cell) { return cell.span; });
  var used = spans.reduce(function (sum, span) { return sum + span; }, label);
  spans[spans.length - 1] += MB_COLUMNS + 1 - used;
  return { label: label, cells: spans };
}

var MB_CELL_CLASSES = { text: "cell-text", lamp: "lamp-cell" };

function mbCell(side, key, cell, span) {
  var td = newElement("td", MB_CELL_CLASSES[cell.kind] + (cell.limit ? " limit" : ""));
  td.colSpan = span || cell.span;
  var content = cell.kind === "lamp" ? newElement("span", STATUS_OFF) : newElement("span", "value", NO_DATA);
  content.id = mbCellId(side, key, cell.name);
  td.appendChild(content);
  return td;
}

function mbLabelCell(side, row) {
  var th = newElement("th", "label", row.label);
  th.scope = "row";
  th.colSpan = mbSpans(row).label;
  if (row.nameCell) {
    th.id = side + "_" + row.key + "_name";
  }
  if (row.details) {
    th.insertBefore(newElement("i", "fa fa-caret-right fa-fw expander"), th.firstChild);
  }
  return th;
}

function mbSectionHeader(section) {
  var tr = newElement("tr", "section");
  var title = newElement("th", "section-title", section.title);
  title.scope = "colgroup";
  var spans = mbSpans(section.rows[0]);
  title.colSpan = section.columns.length ? spans.label : MB_COLUMNS + 1;
  tr.appendChild(title);
  section.columns.forEach(function (column, k) {
    var th = newElement("th", "column-title", column);
    th.colSpan = spans.cells[k];
    tr.appendChild(th);
  });
  return tr;
}

function mbDetailRow(side, row, detail) {
  var tr = newElement("tr", "detail hidden");
  tr.dataset.detailOf = row.key;
  var th = newElement("th", "label", detail.label);
  th.scope = "row";
  tr.appendChild(th);
  tr.appendChild(mbCell(side, row.key, MB_TEXT(detail.name, MB_COLUMNS)));
  return tr;
}

// Both columns open and close together, so that their rows stay side by side.
function mbToggleDetails(key) {
  var rows = document.querySelectorAll("tr.detail[data-detail-of='" + key + "']");
  var open = rows.length > 0 && rows[0].classList.contains("hidden");
  rows.forEach(function (tr) { tr.classList.toggle("hidden", !open); });
  document.querySelectorAll("tr.expandable[data-key='" + key + "'] .expander").forEach(function (icon) {
    icon.className = "fa fa-fw expander " + (open ? "fa-caret-down" : "fa-caret-right");
  });
}

function mbRowElements(side, row) {
  var tr = newElement("tr");
  tr.appendChild(mbLabelCell(side, row));
  var spans = mbSpans(row).cells;
  row.cells.forEach(function (cell, k) { tr.appendChild(mbCell(side, row.key, cell, spans[k])); });
  var rows = [tr];
  if (row.details) {
    tr.className = "expandable";
    tr.dataset.key = row.key;
    tr.tabIndex = 0;
    tr.addEventListener("click", function () { mbToggleDetails(row.key); });
    tr.addEventListener("keydown", function (event) {
      if (event.key === "Enter" || event.key === " ") {
        event.preventDefault();
        mbToggleDetails(row.key);
      }
    });
    row.details.forEach(function (detail) { rows.push(mbDetailRow(side, row, detail)); });
  }
  return rows;
}

function mbBuildSide(side) {
  var panel = document.querySelector(".motherboard-column[data-side='" + side + "']");
  panel.appendChild(newElement("h2", "", MB_SIDE_TITLES[side]));
  var table = newElement("table", "value-table motherboard-table");
  var colgroup = newElement("colgroup");
  colgroup.appendChild(newElement("col", "label-column"));
  for (var k = 0; k < MB_COLUMNS; k += 1) {
    colgroup.appendChild(newElement("col", "cell-column"));
  }
  table.appendChild(colgroup);
  MB_SECTIONS.forEach(function (section) {
    var body = newElement("tbody");
    body.appendChild(mbSectionHeader(section));
    section.rows.forEach(function (row) {
      mbRowElements(side, row).forEach(function (tr) { body.appendChild(tr); });
    });
    table.appendChild(body);
  });
  panel.appendChild(table);
}

// Fixed texts (alarm limits) are no readings: they are there from the start.
function mbShowFixedCells() {
  MB_SIDES.forEach(function (side) {
    mbRows().forEach(function (row) {
      if (row.fixed) {
        mbShowCells(side, row, row.fixed);
      }
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Showing decoded rows

function mbShowCells(side, row, cells) {
  Object.keys(cells).forEach(function (name) {
    var element = document.getElementById(mbCellId(side, row.key, name));
    if (!element) {
      return;
    }
    if (element.tagName === "SPAN" && element.classList.contains("status")) {
      // A lamp judged against limits comes with its tooltip, any other as its look alone.
      applyTranslation(element, typeof cells[name] === "string" ? { class: cells[name] } : cells[name]);
    } else {
      setElementContent(element, cells[name]);
    }
  });
}

function mbShowRow(side, row) {
  mbShowCells(side, row, row.decode(side));
}

// The near LED header names follow the fibre switch; the far column always shows the plain set.
function mbShowLedNames() {
  MB_LED_PINS.forEach(function (pin) {
    var name = document.getElementById("local_J9" + pin + "_name");
    if (name) {
      setElementContent(name, mbLedName("local", pin));
    }
  });
}

function mbElementOf(side, row) {
  var pages = row.on(MB_PAGES[side]);
  var element = { id: "", operation: function () { mbShowRow(side, row); } };
  if (pages.length === 1) {
    element.page = pages[0];
  } else {
    element.pages = pages;
  }
  return element;
}

// ---------------------------------------------------------------------------------------------
// Page specification

var MB_REFRESH_PAGES = [consoleSFP_A0, consoleSFP_A2, remoteSFP_A0, remoteSFP_A2, consoleEEPROM6,
  consoleEEPROM7, consoleFPGA0, consoleFPGA1, consolePHY_READ, remoteEEPROM6, remoteEEPROM7,
  remoteFPGA0, remoteFPGA1, remotePHY_READ];

function motherboard_specs() {
  var screen = this;
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [MB_REFRESH_PAGES.slice(), []], remote: [[], []] }
  };
  // Every cell reads "ND" until each page has been read once; then the full list takes over.
  this.elements = [{
    id: "",
    pages: MB_REFRESH_PAGES.slice(),
    operation: function () { screen.completePreload(); }
  }];
}

motherboard_specs.prototype.fullElements = function () {
  var elements = [];
  MB_SIDES.forEach(function (side) {
    mbRows().forEach(function (row) {
      if (!row.once) {
        elements.push(mbElementOf(side, row));
      }
    });
  });
  return elements;
};

motherboard_specs.prototype.completePreload = function () {
  completeStatusPreload();
  var elements = this.fullElements();
  elements.forEach(translateSpecsElement);
  this.elements = elements;
  MB_SIDES.forEach(function (side) {
    mbRows().forEach(function (row) {
      if (row.once) {
        mbShowRow(side, row);
      }
    });
  });
  mbShowLedNames();
};

// ---------------------------------------------------------------------------------------------
// Buttons

function mbWireButtons() {
  document.getElementById("backButton").onclick = backToStackView;
  onLiveClick("settings_button", function () {
    window.location.href = withQuery(SCREENS.motherboardSettings,
      { module: getQueryStringParam("module") || "local" });
  });
  onLiveClick("reset_local_statistics", function () { resetStatistics("local", 0); });
  onLiveClick("reset_remote_statistics", function () { resetStatistics("remote", 0); });
}

MB_SIDES.forEach(mbBuildSide);
mbShowFixedCells();
mbWireButtons();

var specs = new motherboard_specs();

startStatusScreen();
