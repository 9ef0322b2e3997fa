// The values the history keeps, decoded from the register cache with the same routines the
// screens use (misc.js): each transceiver's diagnostics, the fibre's loss into each side, the
// motherboards' rails and temperatures and their link counters. No DOM: it reads the cache
// (cachedPage) and returns plain data, so the runtime, the screens and the tests share it.
//
// A series is "<side>.<quantity>"; side "near" or "far" (on a QMS2 card the first and the second
// transceiver). `plot` groups the sides of one quantity on one plot.

var LINK_QUANTITIES = [
  { quantity: "rxPower", label: "Received power", unit: "dBm", transceiver: "rxPower" },
  { quantity: "txPower", label: "Transmitted power", unit: "dBm", transceiver: "txPower" },
  { quantity: "lossIn", label: "Link loss in", unit: "dB", qmr: true },
  { quantity: "temperature", label: "Transceiver temperature", unit: "°C", transceiver: "temperature" },
  { quantity: "supplyVoltage", label: "Transceiver supply", unit: "V", transceiver: "voltage" },
  { quantity: "laserBias", label: "Laser bias", unit: "mA", transceiver: "bias" },
  { quantity: "vin", label: "VIN", unit: "V", qmr: true },
  { quantity: "rail3v3", label: "+3.3 V", unit: "V", qmr: true },
  { quantity: "rail2v5", label: "+2.5 V", unit: "V", qmr: true },
  { quantity: "vccaux", label: "FPGA VCCAUX", unit: "V", qmr: true },
  { quantity: "vccint", label: "FPGA VCCINT", unit: "V", qmr: true },
  { quantity: "vccbram", label: "FPGA VCCBRAM", unit: "V", qmr: true },
  { quantity: "junction", label: "FPGA junction temperature", unit: "°C", qmr: true },
  { quantity: "linkLossCount", label: "Link losses", unit: "count", qmr: true, counter: true },
  { quantity: "crcErrorCount", label: "CRC errors", unit: "count", qmr: true, counter: true }
];

// Where each board keeps what the series read, by the register constants.
var LINK_BOARDS = {
  "K57-QMR": {
    sides: {
      near: { name: "Near", a0: consoleSFP_A0, a2: consoleSFP_A2, fpga0: consoleFPGA0, fpga1: consoleFPGA1 },
      far: { name: "Far", a0: remoteSFP_A0, a2: remoteSFP_A2, fpga0: remoteFPGA0, fpga1: remoteFPGA1 }
    },
    identity: { page: consoleEEPROM7, first: eeprom7_SERIAL_NUMBER }
  },
  "K57-QMS2": {
    sides: {
      near: { name: "First transceiver", a0: A0Addr, a2: A2Addr },
      far: { name: "Second transceiver", a0: B0Addr, a2: B2Addr }
    },
    identity: { qms2: true }
  }
};

var LINK_OTHER_SIDE = { near: "far", far: "near" };

// The board the page's register constants describe: the QMS2 and XFP screens load their own.
// The XFP board's values are not kept yet: it has no entry in LINK_BOARDS.
function linkBoardType() {
  if (typeof QMS_MUX_OPTICS !== "undefined") {
    return "K57-QMS2";
  }
  return typeof xfp_VENDOR_SERIAL_NUMBER === "undefined" ? "K57-QMR" : "K57-XFP";
}

function linkHistoryKept() {
  return LINK_BOARDS[linkBoardType()] !== undefined;
}

function linkBoard() {
  return LINK_BOARDS[linkBoardType()];
}

function linkQuantitiesOf(boardType) {
  return LINK_QUANTITIES.filter(function (entry) {
    return boardType === "K57-QMR" || !entry.qmr;
  });
}

// Every series of the board: [{key, side, quantity, label, unit, plot}], near then far per
// quantity.
function linkSeriesOf(boardType) {
  var board = LINK_BOARDS[boardType];
  var series = [];
  if (!board) {
    return series;
  }
  linkQuantitiesOf(boardType).forEach(function (entry) {
    Object.keys(board.sides).forEach(function (side) {
      series.push({ key: side + "." + entry.quantity, side: side, quantity: entry.quantity,
        label: board.sides[side].name + " " + entry.label.charAt(0).toLowerCase() + entry.label.slice(1),
        unit: entry.unit, plot: entry.quantity });
    });
  });
  return series;
}

var LINK_SERIES = linkSeriesOf(linkBoardType());

// The near unit's serial number as the cache holds it, "" while it holds none: a new unit on the
// port has another, and starts another history.
function linkUnitSerial() {
  var page = linkIdentityPage();
  if (!cachedPage(page)) {
    return "";
  }
  var text = identityText(page, linkBoard().identity.qms2 ? QMS_SERIAL_NUMBER : linkBoard().identity.first);
  return text === NO_DATA ? "" : text;
}

// ---------------------------------------------------------------------------------------------
// Decoding
//
// `fresh(page)` says whether a page may be read: by default whether it is cached; the runtime
// passes only the pages read since the last sample, so that a page another screen stopped
// polling never passes its old value for a new one. A value that cannot be told is null; no
// light at all stays -Infinity here (events judge it), and becomes null in the sample.

function linkPagesFresh(fresh, pages) {
  return pages.every(function (page) {
    return page !== undefined && cachedPage(page) !== null && fresh(page);
  });
}

function linkNumber(value) {
  return isNumber(value) ? value : null;
}

function linkTransceiverValue(kind, pages) {
  return linkNumber(kind === "rxPower" ? getRxPower(pages.a0, pages.a2) :
    kind === "txPower" ? getTxPower(pages.a0, pages.a2) : sfpValue(kind, pages.a0, pages.a2));
}

// The transceiver's limits in the history's form; null where a limit was never read.
function linkTransceiverLimits(kind, pages) {
  var limits = sfpThresholds(kind, pages.a0, pages.a2);
  return { alarmLow: linkNumber(limits.lowAlarm), warnLow: linkNumber(limits.lowWarning),
    warnHigh: linkNumber(limits.highWarning), alarmHigh: linkNumber(limits.highAlarm) };
}

// Rails and the FPGA junction are judged green or red on the motherboard screen: alarm limits
// only.
function linkAlarmLimits(limits) {
  return { alarmLow: limits.lowAlarm, warnLow: null, warnHigh: null, alarmHigh: limits.highAlarm };
}

function linkAdcVolts(pages, register) {
  return getRegisterValue(pages.fpga1, register, short, "little") * ADC_VOLTS_PER_COUNT;
}

function linkMonitorVolts(pages, register) {
  return fpgaMonitorCounts(pages.fpga0, register) * FPGA_VOLTS_PER_COUNT;
}

// The motherboard's values as the motherboard screen rounds them: [pages needed, decode, limits].
var LINK_MOTHERBOARD = {
  vin: { page: "fpga1", limits: VIN_LIMITS, decode: function (pages) {
    return measuredValue("voltage", linkAdcVolts(pages, fpga1_VIN) / VIN_DIVIDER);
  } },
  rail3v3: { page: "fpga1", limits: railLimits(RAIL_3V3_NOMINAL, RAIL_BROAD_ALARM, RAIL_BROAD_WARNING),
    decode: function (pages) { return measuredValue("voltage", linkAdcVolts(pages, fpga1_3V3)); } },
  rail2v5: { page: "fpga1", limits: railLimits(RAIL_2V5_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING),
    decode: function (pages) { return measuredValue("voltage", linkAdcVolts(pages, fpga1_2V5)); } },
  vccaux: { page: "fpga0", limits: railLimits(RAIL_VCCAUX_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING),
    decode: function (pages) { return measuredValue("voltage", linkMonitorVolts(pages, fpga0_VCCAUX)); } },
  vccint: { page: "fpga0", limits: railLimits(RAIL_VCCINT_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING),
    decode: function (pages) { return measuredValue("voltage", linkMonitorVolts(pages, fpga0_VCCINT)); } },
  vccbram: { page: "fpga0", limits: railLimits(RAIL_VCCBRAM_NOMINAL, RAIL_FINE_ALARM, RAIL_FINE_WARNING),
    decode: function (pages) { return measuredValue("voltage", linkMonitorVolts(pages, fpga0_VCCBRAM)); } },
  junction: { page: "fpga0", limits: JUNCTION_LIMITS, decode: function (pages) {
    return measuredValue("temperature",
      fpgaMonitorCounts(pages.fpga0, fpga0_JUNCTION_TEMPERATURE) * FPGA_DEGREES_PER_COUNT + FPGA_DEGREES_OFFSET);
  } }
};

// The motherboard's raw 32-bit counters; their increments are the runtime's (counterIncrement).
var LINK_COUNTERS = {
  linkLossCount: function (pages) { return unsignedCount32(pages.fpga0, fpga0_LINK_LOSS_COUNT); },
  crcErrorCount: function (pages) {
    return scatteredCount(pages.fpga0, [fpga0_CRC_ERRORS_0, fpga0_CRC_ERRORS_1, fpga0_CRC_ERRORS_2,
      fpga0_CRC_ERRORS_3]);
  }
};

// One side's link lamps as the optical screen shows them: light present, link up; null unknown.
function linkLampsOf(pages, fresh) {
  if (!linkPagesFresh(fresh, [pages.fpga0])) {
    return { present: null, up: null };
  }
  var noLight = registerBit(pages.fpga0, fpga0_LINK_STATUS, linkStatus_NO_LIGHT);
  var up = registerBit(pages.fpga0, fpga0_LINK_STATUS, linkStatus_LINK_UP);
  return { present: noLight === null ? null : !noLight, up: up };
}

function linkSideReadings(board, side, fresh, readings) {
  var pages = board.sides[side];
  var transceiverRead = linkPagesFresh(fresh, [pages.a0, pages.a2]) && sfpPresent(pages.a0, pages.a2);
  LINK_QUANTITIES.forEach(function (entry) {
    var key = side + "." + entry.quantity;
    if (entry.transceiver) {
      readings.values[key] = transceiverRead ? linkTransceiverValue(entry.transceiver, pages) : null;
      if (transceiverRead) {
        readings.limits[key] = linkTransceiverLimits(entry.transceiver, pages);
      }
    } else if (LINK_MOTHERBOARD[entry.quantity] && pages.fpga0 !== undefined) {
      var rail = LINK_MOTHERBOARD[entry.quantity];
      readings.values[key] = linkPagesFresh(fresh, [pages[rail.page]]) ? linkNumber(rail.decode(pages)) : null;
      readings.limits[key] = linkAlarmLimits(rail.limits);
    } else if (LINK_COUNTERS[entry.quantity] && pages.fpga0 !== undefined) {
      readings.counters[key] = linkPagesFresh(fresh, [pages.fpga0]) ?
        linkNumber(LINK_COUNTERS[entry.quantity](pages)) : null;
    }
  });
  if (pages.fpga0 !== undefined) {
    readings.lamps[side] = linkLampsOf(pages, fresh);
  }
}

// The loss of the fibre into a side: what the other side sends less what this side receives.
// Nothing received (+Infinity) or nothing sent tells no loss.
function linkLossInto(board, side, fresh) {
  var receiver = board.sides[side];
  var sender = board.sides[LINK_OTHER_SIDE[side]];
  var pages = [receiver.a0, receiver.a2, sender.a0, sender.a2];
  if (!linkPagesFresh(fresh, pages) || !sfpPresent(receiver.a0, receiver.a2) ||
      !sfpPresent(sender.a0, sender.a2)) {
    return null;
  }
  var loss = sfpLinkLoss(sender.a0, sender.a2, receiver.a0, receiver.a2);
  return Number.isFinite(loss) ? loss : null;
}

// Everything the history takes from the cache now:
// { values: {key: number|null}, counters: {key: raw count|null}, limits: {key: {alarmLow,
//   warnLow, warnHigh, alarmHigh}}, lamps: {side: {present, up}} }.
function linkReadings(fresh) {
  var isFresh = fresh || function () { return true; };
  var board = linkBoard();
  var readings = { values: {}, counters: {}, limits: {}, lamps: {} };
  Object.keys(board.sides).forEach(function (side) {
    linkSideReadings(board, side, isFresh, readings);
  });
  if (board.sides.near.fpga0 !== undefined) {
    Object.keys(board.sides).forEach(function (side) {
      readings.values[side + ".lossIn"] = linkLossInto(board, side, isFresh);
    });
  }
  return readings;
}

function linkIdentityPage() {
  var identity = linkBoard().identity;
  return identity.qms2 ? QMS_EEPROM : identity.page;
}

// The pages the history reads on this board, for the runtime to keep them polled.
function linkPages() {
  var board = linkBoard();
  var pages = [linkIdentityPage()];
  Object.keys(board.sides).forEach(function (side) {
    ["a0", "a2", "fpga0", "fpga1"].forEach(function (name) {
      var page = board.sides[side][name];
      if (page !== undefined && pages.indexOf(page) < 0) {
        pages.push(page);
      }
    });
  });
  return pages;
}

// Pages that do not change while a unit is connected (identification, calibration): read once,
// good for as long as they are cached.
function linkStaticPage(page) {
  var board = linkBoard();
  return page === linkIdentityPage() || Object.keys(board.sides).some(function (side) {
    return board.sides[side].a0 === page;
  });
}
