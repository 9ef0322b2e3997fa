// Optical screen: the fibre link between the two stacks. For each side's SFP transceiver its
// diagnostics against the limits the transceiver itself reports, its identification and the
// motherboard's link counters; in the middle the loss of the link in each direction. Every cell
// reads "ND" until all six pages are in, and "ND" again whenever the register behind it was never
// read (a short page), rather than a number made up from nothing.

// An empty transceiver cage reads as zeros: its cells say so instead of showing zeros as readings.
var OPTICAL_NOT_FITTED = NOT_APPLICABLE;
var OPTICAL_SIDES = {
  local: { a0: consoleSFP_A0, a2: consoleSFP_A2, fpga0: consoleFPGA0 },
  remote: { a0: remoteSFP_A0, a2: remoteSFP_A2, fpga0: remoteFPGA0 }
};

// The "Data Rate" row has no source in the unit's registers (A0 register 13 is the rate
// identifier, which names rate-select modes, not the link's rate): it keeps "ND".

// ---------------------------------------------------------------------------------------------
// Texts of the cells

// How each diagnostic row shows its value and its limits: the form of its kind of value
// (measuredText), the supply voltage with its sign; `name` is what the lamp's tooltip calls it.
var OPTICAL_DIAGNOSTIC_ROWS = [
  { suffix: "temperature", kind: "temperature", form: "temperature", name: "Temperature" },
  { suffix: "voltage", kind: "voltage", form: "voltage", signed: true, name: "Supply voltage" },
  { suffix: "tx_power", kind: "txPower", form: "power", name: "Tx power" },
  { suffix: "rx_power", kind: "rxPower", form: "power", name: "Rx power" },
  { suffix: "bias", kind: "bias", form: "current", name: "Bias current" }
];

function opticalValueText(row, value) {
  var text = measuredText(row.form, value);
  return row.signed && value >= 0 ? "+" + text : text;
}

function opticalLimitText(row, value) {
  return measuredText(row.form, value);
}

// The loss as the change in power along the fibre: a loss of 3.50 dB reads "-3.50 dB", and a
// gain (more received than sent, a calibration or measuring error) "+1.20 dB", so that the two
// never look alike. A loss that cannot be told (nothing received, nothing sent) leaves the cell
// with its last reading.
function opticalLossText(loss) {
  if (!Number.isFinite(loss)) {
    return {};
  }
  var rounded = limitDecimalPlaces(loss, 2);
  return { innerHTML: (rounded < 0 ? "+" : "-") + Math.abs(rounded).toFixed(2) + " dB" };
}

// The unit's text as characters, all 16 of them; control bytes have no visible form and are left
// out, and a blank field is no data.
function opticalSerialNumber(a0Page) {
  var text = "";
  for (var k = 0; k < sfpA0_VENDOR_SN_LENGTH; k += 1) {
    var byte = registerByte(a0Page, sfpA0_VENDOR_SN + k);
    if (Number.isNaN(byte)) {
      return NO_DATA;
    }
    if (byte >= 0x20 && byte !== 0x7F) {
      text += String.fromCharCode(byte);
    }
  }
  return text.trim() === "" ? NO_DATA : text;
}

function opticalCrcErrors(fpga0Page) {
  return countText(scatteredCount(fpga0Page, [fpga0_CRC_ERRORS_0, fpga0_CRC_ERRORS_1, fpga0_CRC_ERRORS_2,
    fpga0_CRC_ERRORS_3]));
}

// ---------------------------------------------------------------------------------------------
// Page specification

function optical_specs() {
  var screen = this;
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: {
      local: [[consoleFPGA0, remoteFPGA0, consoleSFP_A0, consoleSFP_A2, remoteSFP_A0,
        remoteSFP_A2], []],
      remote: [[], []]
    }
  };
  this.elements = [{
    id: "",
    pages: this.dataset.refresh.local[0].slice(),
    operation: function () {
      screen.completePreload();
    }
  }];
}

optical_specs.prototype.completePreload = function () {
  completeStatusPreload();
  var elements = opticalElements();
  elements.forEach(translateSpecsElement);
  this.elements = elements;
};

function opticalElements() {
  var elements = [];
  Object.keys(OPTICAL_SIDES).forEach(function (side) {
    elements = elements.concat(opticalSideElements(side + "_sfp1_", OPTICAL_SIDES[side]));
  });
  return elements.concat([
    opticalLinkLamp("inbound_link1_status", remoteFPGA0),
    opticalLinkLamp("outbound_link1_status", consoleFPGA0),
    opticalLoss("outbound_link1_loss", OPTICAL_SIDES.local, OPTICAL_SIDES.remote),
    opticalLoss("inbound_link1_loss", OPTICAL_SIDES.remote, OPTICAL_SIDES.local)
  ]);
}

function opticalSideElements(prefix, sfp) {
  var sfpPages = [sfp.a0, sfp.a2];
  var elements = [
    { id: prefix + "link_present", page: sfp.fpga0, translate: function () {
      var noLight = BitSet(sfp.fpga0, fpga0_LINK_STATUS, linkStatus_NO_LIGHT);
      return { class: noLight === 0 ? STATUS_GOOD : STATUS_OFF };
    } },
    { id: prefix + "link_fault", page: sfp.fpga0, translate: function () {
      var linkUp = BitSet(sfp.fpga0, fpga0_LINK_STATUS, linkStatus_LINK_UP);
      return { class: linkUp === 0 ? STATUS_ERROR : STATUS_OFF };
    } },
    { id: prefix + "link_loss_count", page: sfp.fpga0, translate: function () {
      return { innerHTML: countText(unsignedCount32(sfp.fpga0, fpga0_LINK_LOSS_COUNT)) };
    } },
    { id: prefix + "crc_error_count", page: sfp.fpga0, translate: function () {
      return { innerHTML: opticalCrcErrors(sfp.fpga0) };
    } },
    { id: prefix + "wavelength", pages: sfpPages, translate: function () {
      if (!sfpPresent(sfp.a0, sfp.a2)) {
        return { innerHTML: OPTICAL_NOT_FITTED };
      }
      var nm = getRegisterValue(sfp.a0, sfpA0_WAVELENGTH, short, "big");
      return { innerHTML: Number.isNaN(nm) ? NO_DATA : nm + " nm" };
    } },
    { id: prefix + "serial_number", pages: sfpPages, translate: function () {
      return { innerHTML: sfpPresent(sfp.a0, sfp.a2) ? opticalSerialNumber(sfp.a0) : OPTICAL_NOT_FITTED };
    } }
  ];
  OPTICAL_DIAGNOSTIC_ROWS.forEach(function (row) {
    elements.push({ id: prefix + row.suffix, pages: sfpPages,
      translate: function () { return opticalDiagnostic(prefix, row, sfp); } });
  });
  return elements;
}

// One diagnostic row: the value's cell is the element, its limits and lamp are filled beside it.
function opticalDiagnostic(prefix, row, sfp) {
  var cells = {
    low: document.getElementById(prefix + row.suffix + "_low"),
    high: document.getElementById(prefix + row.suffix + "_high"),
    lamp: document.getElementById(prefix + row.suffix + "_status")
  };
  if (!sfpPresent(sfp.a0, sfp.a2)) {
    setElementContent(cells.low, OPTICAL_NOT_FITTED);
    setElementContent(cells.high, OPTICAL_NOT_FITTED);
    applyTranslation(cells.lamp, { class: STATUS_OFF, tooltip: "No transceiver fitted" });
    return { innerHTML: OPTICAL_NOT_FITTED };
  }
  var value = sfpValue(row.kind, sfp.a0, sfp.a2);
  var limits = sfpThresholds(row.kind, sfp.a0, sfp.a2);
  setElementContent(cells.low, opticalLimitText(row, limits.lowAlarm));
  setElementContent(cells.high, opticalLimitText(row, limits.highAlarm));
  applyTranslation(cells.lamp, judgedLamp(row.name, row.form, value, limits, true));
  return { innerHTML: opticalValueText(row, value) };
}

// Each direction's lamp is the receiving end's link status.
function opticalLinkLamp(id, fpga0Page) {
  return {
    id: id,
    page: fpga0Page,
    translate: function () {
      return { class: opticalLinkInError(fpga0Page) ? STATUS_ERROR : STATUS_GOOD };
    }
  };
}

function opticalLoss(id, sender, receiver) {
  return {
    id: id,
    pages: [sender.a0, sender.a2, receiver.a0, receiver.a2],
    translate: function () {
      return opticalLossText(sfpLinkLoss(sender.a0, sender.a2, receiver.a0, receiver.a2));
    }
  };
}

// ---------------------------------------------------------------------------------------------
// Building the page, buttons and start-up

// Both transceiver columns from the one table of the page: each cell's id is the side's prefix
// and the cell's name.
function opticalBuildSide(side) {
  var table = document.getElementById("sfp_table").content.cloneNode(true);
  table.querySelectorAll("[data-cell]").forEach(function (cell) {
    cell.id = side + "_sfp1_" + cell.dataset.cell;
  });
  document.querySelector(".status-column[data-side='" + side + "']").appendChild(table);
}

function opticalButtons() {
  document.getElementById("backButton").onclick = backToStackView;
  onLiveClick("reset_local_statistics", function () { resetStatistics("local", 0); });
  onLiveClick("reset_remote_statistics", function () { resetStatistics("remote", 0); });
}

Object.keys(OPTICAL_SIDES).forEach(opticalBuildSide);
opticalButtons();

var specs = new optical_specs();

startStatusScreen();
