// Shared helpers of every screen: decoding cached register bytes into values, texts and status
// classes, the query parameters passed between screens, the console command texts the pages
// write, locking a page while it talks to the unit, the statistics reset, and the change
// tracking of settings forms. Everything here is a plain global so that the page scripts loaded
// after this file can use it. The register cache `i2c` and the bridge helpers (stepCommands,
// Delay, set_comms_message, callHook, ...) belong to qtcomms.js. Page addresses, registers and
// fixed values come from the register constants (K57-QMR/scripts/enumerations.js) and screen
// addresses from scripts/screens.js, which every page loads before this file.

// ---------------------------------------------------------------------------------------------
// Register widths, bit masks and card identifiers

var onebyte = 8;
var short = 16;
var fourbyte = 32;

var bit0 = 0x01;
var bit1 = 0x02;
var bit2 = 0x04;
var bit3 = 0x08;
var bit4 = 0x10;
var bit5 = 0x20;
var bit6 = 0x40;
var bit7 = 0x80;

var isNone = 0;
var isEX = 1;
var isVDX = 2;
var isDX = 3;
var isQMR = 5;

// Slot numbers as they travel in the "slot" query parameter.
var Med_Speed = 1;
var Low_Speed = 2;

var STATUS_GOOD = "status good";
var STATUS_PARTIAL = "status partial";
var STATUS_ERROR = "status error";
var STATUS_OFF = "status off";

// ---------------------------------------------------------------------------------------------
// Reading the register cache

function cachedPage(page) {
  if (typeof i2c === "undefined" || !i2c || !i2c.local || !i2c.local[0]) {
    return null;
  }
  return i2c.local[0][page] || null;
}

function hexText(value) {
  return Number(value).toString(16);
}

function missingPageError(page, register, width, byteOrder) {
  return new Error("i2c[\"local\"][0][0x" + hexText(page) + "] not defined" +
    "\n\tmodule=local, memoryspace=0, pageaddr=0x" + hexText(page) + ", register=" + register +
    ", bits=" + width + ", endian=" + byteOrder + "\n" + new Error().stack);
}

// A never-stored cell gives NaN, which then flows through every computation built on it.
function cellValue(cells, register) {
  var cell = cells[register];
  return typeof cell === "string" ? parseInt(cell, 16) : NaN;
}

// Combines bytes from most to least significant; bit operators would turn NaN into 0.
function combineBytes(bytes) {
  if (bytes.some(Number.isNaN)) {
    return NaN;
  }
  return bytes.reduce(function (value, byte) { return value * 256 + byte; }, 0);
}

function orderedBytes(cells, register, count, byteOrder) {
  if (byteOrder !== "big" && byteOrder !== "little") {
    throw new Error("Invalid endianness selection");
  }
  var bytes = [];
  for (var k = 0; k < count; k += 1) {
    bytes.push(cellValue(cells, register + k));
  }
  return byteOrder === "big" ? bytes : bytes.reverse();
}

function getRegisterValue(page, register, width, byteOrder) {
  var cells = cachedPage(page);
  if (!cells) {
    throw missingPageError(page, register, width, byteOrder);
  }
  if (width === onebyte) {
    return cellValue(cells, register);
  }
  if (width === short) {
    return combineBytes(orderedBytes(cells, register, 2, byteOrder));
  }
  if (width === fourbyte) {
    // The 32-bit pattern taken as a signed integer; `| 0` keeps NaN out of the way.
    var value = combineBytes(orderedBytes(cells, register, 4, byteOrder));
    return Number.isNaN(value) ? NaN : value | 0;
  }
  throw new Error("Invalid bit count: " + width + ", for page=0x" + hexText(page) +
    ", register=" + register + ", endian=" + byteOrder);
}

function getSingle(page, register, byteOrder) {
  var bytes = [0, 1, 2, 3].map(function (k) { return getRegisterValue(page, register + k, onebyte); });
  if (bytes.some(Number.isNaN)) {
    return NaN;
  }
  var view = new DataView(new ArrayBuffer(4));
  bytes.forEach(function (byte, k) { view.setUint8(k, byte); });
  return view.getFloat32(0, byteOrder === "little");
}

var SIGN_BITS = { 8: 0x80, 16: 0x8000, 21: 0x100000, 32: 0x80000000 };

function twosComplement(value, width) {
  var signBit = SIGN_BITS[width];
  if (signBit === undefined) {
    throw new Error("Invalid bit count: " + width);
  }
  if ((value & signBit) === 0) {
    return value;
  }
  var mask = width === 32 ? 0xFFFFFFFF : signBit * 2 - 1;
  return -((((~value) & mask) >>> 0) + 1);
}

function getSigned21Bit(page, register) {
  var value = getRegisterValue(page, register, fourbyte, "little");
  return Number.isNaN(value) ? NaN : twosComplement(value & 0x1FFFFF, 21);
}

// ---------------------------------------------------------------------------------------------
// Bits

function BitisSet(byte, mask) {
  return Number.isNaN(byte) ? NaN : byte & mask;
}

function BitSet(page, register, mask) {
  return BitisSet(getRegisterValue(page, register, onebyte), mask);
}

function SetBit(byte, mask) {
  return Number.isNaN(byte) ? NaN : byte | mask;
}

function ClearBit(byte, mask) {
  return Number.isNaN(byte) ? NaN : byte & ~mask;
}

// ---------------------------------------------------------------------------------------------
// Scaling, rounding and optical power

function limitDecimalPlaces(value, decimals) {
  var factor = Math.pow(10, decimals);
  // Going through 15 significant digits first keeps a half such as 1.005 from falling just
  // below itself in binary (100.49999...) and rounding the wrong way.
  return Math.round(Number((value * factor).toPrecision(15))) / factor;
}

function scaleAnalogValue(counts, factor, decimals) {
  return limitDecimalPlaces(counts * factor, decimals);
}

function scaleSFPAnalogValue(counts, factor, slope, offset, decimals) {
  return limitDecimalPlaces(((slope * counts) + offset) * factor, decimals);
}

function convertTodBm(milliwatts, decimals) {
  return limitDecimalPlaces(10 * Math.log10(milliwatts), decimals);
}

var SFP_RX_POWER_COEFFICIENTS = [sfpA2_RX_PWR4, sfpA2_RX_PWR3, sfpA2_RX_PWR2, sfpA2_RX_PWR1,
  sfpA2_RX_PWR0];

function internallyCalibrated(a0Page) {
  return BitSet(a0Page, sfpA0_DIAGNOSTIC_TYPE, sfpA0_INTERNALLY_CALIBRATED) > 0;
}

// An unsigned 8.8 slope: whole part in the first register, 256ths in the second.
function sfpSlope(a2Page, register) {
  return getRegisterValue(a2Page, register, onebyte) + getRegisterValue(a2Page, register + 1, onebyte) / 256;
}

function getRxPower(a0Page, a2Page) {
  return sfpRxPowerOf(a0Page, a2Page, getRegisterValue(a2Page, sfpA2_RX_POWER, short, "big"));
}

function getTxPower(a0Page, a2Page) {
  return sfpTxPowerOf(a0Page, a2Page, getRegisterValue(a2Page, sfpA2_TX_POWER, short, "big"));
}

// ---------------------------------------------------------------------------------------------
// SFP diagnostics
//
// The values of an SFP transceiver's diagnostics page (A2) with the alarm and warning limits the
// transceiver reports for each, decoded the same way on every screen that shows them. Each
// routine takes the transceiver's identification page (A0, which says how it is calibrated) and
// its diagnostics page. A value is decoded from its counts with the same routine whether the
// counts are a reading or a limit: SFF-8472 stores the limits in the units of the readings, so an
// externally calibrated transceiver's limits need its slope, offset or polynomial as well.
// A register that was never read gives NaN, which a screen shows as no data.

// The slope and signed offset of an externally calibrated value; identity when internal.
function sfpLinear(a0Page, a2Page, slopeRegister) {
  if (internallyCalibrated(a0Page)) {
    return { slope: 1, offset: 0 };
  }
  return {
    slope: sfpSlope(a2Page, slopeRegister),
    offset: twosComplement(getRegisterValue(a2Page, slopeRegister + 2, short, "big"), 16)
  };
}

// Nothing, or less than nothing from a calibration's offset, is no light at all.
function sfpPowerdBm(milliwatts, decimals) {
  return milliwatts <= 0 ? -Infinity : convertTodBm(milliwatts, decimals);
}

function sfpTemperatureOf(a0Page, a2Page, counts) {
  var linear = sfpLinear(a0Page, a2Page, sfpA2_TEMP_SLOPE);
  return scaleSFPAnalogValue(twosComplement(counts, 16), SFP_DEGREES_PER_COUNT, linear.slope,
    linear.offset, 1);
}

function sfpVoltageOf(a0Page, a2Page, counts) {
  var linear = sfpLinear(a0Page, a2Page, sfpA2_VOLTAGE_SLOPE);
  return scaleSFPAnalogValue(counts, SFP_VOLTS_PER_COUNT, linear.slope, linear.offset, 3);
}

function sfpBiasOf(a0Page, a2Page, counts) {
  var linear = sfpLinear(a0Page, a2Page, sfpA2_BIAS_SLOPE);
  return scaleSFPAnalogValue(counts, SFP_BIAS_MA_PER_COUNT, linear.slope, linear.offset, 1);
}

function sfpTxPowerOf(a0Page, a2Page, counts) {
  var linear = sfpLinear(a0Page, a2Page, sfpA2_TX_POWER_SLOPE);
  return sfpPowerdBm(scaleSFPAnalogValue(counts, SFP_POWER_MW_PER_COUNT, linear.slope,
    linear.offset, 9), 1);
}

function sfpRxPowerOf(a0Page, a2Page, counts) {
  if (internallyCalibrated(a0Page)) {
    return sfpPowerdBm(scaleAnalogValue(counts, SFP_POWER_MW_PER_COUNT, 9), 9);
  }
  var polynomial = SFP_RX_POWER_COEFFICIENTS.reduce(function (sum, register) {
    return sum * counts + getSingle(a2Page, register, "big");
  }, 0);
  return sfpPowerdBm(polynomial * SFP_POWER_MW_PER_COUNT, 9);
}

// Each diagnostic value: its reading, its block of limits, and how counts become the value.
var SFP_DIAGNOSTICS = {
  temperature: { reading: sfpA2_TEMPERATURE, limits: sfpA2_TEMP_THRESHOLDS, decode: sfpTemperatureOf },
  voltage: { reading: sfpA2_VOLTAGE, limits: sfpA2_VOLTAGE_THRESHOLDS, decode: sfpVoltageOf },
  bias: { reading: sfpA2_BIAS, limits: sfpA2_BIAS_THRESHOLDS, decode: sfpBiasOf },
  txPower: { reading: sfpA2_TX_POWER, limits: sfpA2_TX_POWER_THRESHOLDS, decode: sfpTxPowerOf },
  rxPower: { reading: sfpA2_RX_POWER, limits: sfpA2_RX_POWER_THRESHOLDS, decode: sfpRxPowerOf }
};

function sfpDiagnostic(kind) {
  var diagnostic = SFP_DIAGNOSTICS[kind];
  if (!diagnostic) {
    throw new Error("Unknown SFP diagnostic: " + kind);
  }
  return diagnostic;
}

// The value of one diagnostic: "temperature" (degrees C, 1 decimal), "voltage" (V, 3 decimals),
// "bias" (mA, 1 decimal), "txPower" (dBm, 1 decimal) or "rxPower" (dBm); no light is -Infinity.
function sfpValue(kind, a0Page, a2Page) {
  var diagnostic = sfpDiagnostic(kind);
  return diagnostic.decode(a0Page, a2Page,
    getRegisterValue(a2Page, diagnostic.reading, short, "big"));
}

function sfpTemperature(a0Page, a2Page) {
  return sfpValue("temperature", a0Page, a2Page);
}

function sfpVoltage(a0Page, a2Page) {
  return sfpValue("voltage", a0Page, a2Page);
}

function sfpBias(a0Page, a2Page) {
  return sfpValue("bias", a0Page, a2Page);
}

// The transceiver's own alarm and warning limits of one diagnostic, in the value's units:
// { highAlarm, lowAlarm, highWarning, lowWarning }.
function sfpThresholds(kind, a0Page, a2Page) {
  var diagnostic = sfpDiagnostic(kind);
  function limit(offset) {
    return diagnostic.decode(a0Page, a2Page,
      getRegisterValue(a2Page, diagnostic.limits + offset, short, "big"));
  }
  return {
    highAlarm: limit(sfpA2_HIGH_ALARM),
    lowAlarm: limit(sfpA2_LOW_ALARM),
    highWarning: limit(sfpA2_HIGH_WARNING),
    lowWarning: limit(sfpA2_LOW_WARNING)
  };
}

// Green, amber or red for a value against limits from sfpThresholds.
function sfpStatusClass(value, limits) {
  return getStatusClass(value, limits.highAlarm, limits.lowAlarm, limits.highWarning,
    limits.lowWarning, true);
}

// An empty cage reads as zeros: the transceiver is there when either of its pages holds a byte
// other than zero.
function sfpPresent(a0Page, a2Page) {
  return [a0Page, a2Page].some(function (page) {
    var cells = cachedPage(page);
    return Boolean(cells) && cells.some(function (cell) {
      return typeof cell === "string" && parseInt(cell, 16) !== 0;
    });
  });
}

// The loss of the fibre from one transceiver to the other, in dB: what the sender transmits less
// what the receiver gets. Negative for a gain; +Infinity when nothing is received; NaN or
// -Infinity when the sender reports nothing sent (no loss can be told then).
function sfpLinkLoss(senderA0, senderA2, receiverA0, receiverA2) {
  return getTxPower(senderA0, senderA2) - getRxPower(receiverA0, receiverA2);
}

// ---------------------------------------------------------------------------------------------
// Status classes and texts

// A value that was never read is no data, not a good reading.
function getStatusClass(value, highAlarm, lowAlarm, highWarning, lowWarning, isSFP) {
  if (Number.isNaN(value)) {
    return STATUS_OFF;
  }
  var limits = { highAlarm: highAlarm, lowAlarm: lowAlarm, highWarning: highWarning, lowWarning: lowWarning };
  return limitLampClass(crossedLimit(value, limits, isSFP));
}

function SignificantDigits(number) {
  var text = String(number);
  var point = /^-?\d*/.exec(text)[0].length;
  if (text.length <= point) {
    text += ".";
  }
  if (text.length <= point + 1) {
    text += "0";
  }
  if (Number(number) < 10 && text.length <= point + 2) {
    text += "0";
  }
  return text;
}

function validASCII(byte) {
  return byte >= 0x2D && byte <= 0x7A;
}

// ---------------------------------------------------------------------------------------------
// Status lamps
//
// A lamp tells its state three ways: its colour, the sign its look draws inside it
// (common-remodel.css: a tick, "!", a cross, a dash) and its tooltip, so that a technician who
// cannot tell red from green reads the same status. A lamp that judges a reading against limits
// says the reading and the limit it met (judgedLamp); any other lamp says its name and its state
// in words, set here for every lamp of the page (watchLampStates).

var LAMP_STATE_WORDS = { good: "good", partial: "warning", error: "alarm", off: "off" };

// The limits in the order they are checked: an alarm outranks a warning. At a limit counts as
// beyond it.
var LIMIT_CHECKS = [
  { limit: "highAlarm", side: "high", band: "alarm", beyond: "above" },
  { limit: "lowAlarm", side: "low", band: "alarm", beyond: "below" },
  { limit: "highWarning", side: "high", band: "warning", beyond: "above" },
  { limit: "lowWarning", side: "low", band: "warning", beyond: "below" }
];

function limitChecks(warnings) {
  return LIMIT_CHECKS.filter(function (check) { return warnings || check.band === "alarm"; });
}

// The first limit the value meets or passes, or null.
function crossedLimit(value, limits, warnings) {
  var crossed = limitChecks(warnings).filter(function (check) {
    var limit = limits[check.limit];
    return check.side === "high" ? value >= limit : value <= limit;
  });
  return crossed.length ? crossed[0] : null;
}

function limitLampClass(check) {
  if (!check) {
    return STATUS_GOOD;
  }
  return check.band === "alarm" ? STATUS_ERROR : STATUS_PARTIAL;
}

// "below the low alarm limit -20.00 dBm", "at the high warning limit 75.0°C".
function crossedLimitText(check, value, limit, kind) {
  return (value === limit ? "at" : check.beyond) + " the " + check.side + " " + check.band + " limit " +
    measuredText(kind, limit);
}

// The lamp of a reading judged against its limits ({ highAlarm, lowAlarm, highWarning,
// lowWarning }, in the reading's units; the warning band only counts with `warnings`), as a
// translation result { class, tooltip }. `kind` is the measuredText form the tooltip shows the
// reading and its limits in, e.g. "Rx power -23.10 dBm: below the low alarm limit -20.00 dBm".
// A reading whose limits are not all known is not judged: the lamp stays dark and says so.
function judgedLamp(name, kind, value, limits, warnings) {
  if (!isNumber(value)) {
    return { class: STATUS_OFF, tooltip: name + ": no data" };
  }
  var reading = name + " " + measuredText(kind, value);
  var checks = limitChecks(warnings);
  if (checks.some(function (check) { return !isNumber(limits[check.limit]); })) {
    return { class: STATUS_OFF, tooltip: reading + ": its limits are not known" };
  }
  var crossed = crossedLimit(value, limits, warnings);
  var className = limitLampClass(crossed);
  if (crossed) {
    return { class: className,
      tooltip: reading + ": " + crossedLimitText(crossed, value, limits[crossed.limit], kind) };
  }
  var band = warnings ? "warning" : "alarm";
  var low = warnings ? limits.lowWarning : limits.lowAlarm;
  var high = warnings ? limits.highWarning : limits.highAlarm;
  return { class: className, tooltip: reading + ": within the " + band + " limits " +
    measuredText(kind, low) + " to " + measuredText(kind, high) };
}

// The look's word: "good", "warning", "alarm" or "off"; "" for no lamp look.
function lampStateWord(className) {
  var classes = String(className).split(/\s+/);
  var state = Object.keys(LAMP_STATE_WORDS).filter(function (look) {
    return classes.indexOf(look) >= 0;
  })[0];
  return state ? LAMP_STATE_WORDS[state] : "";
}

// A lamp that has no reading to tell, as a translation result: "Optical Link Fault: alarm".
function namedLamp(name, className) {
  return { class: className, tooltip: name + ": " + lampStateWord(className) };
}

// The cell at column `column` of a header row, counting spanned columns.
function headingAt(row, column) {
  var start = 0;
  var cells = Array.prototype.slice.call(row.cells);
  var found = cells.filter(function (cell) {
    var covers = column >= start && column < start + cell.colSpan;
    start += cell.colSpan;
    return covers;
  })[0];
  return found ? found.textContent.trim() : "";
}

function isHeadingRow(row) {
  return row.cells.length > 0 && Array.prototype.every.call(row.cells, function (cell) {
    return cell.tagName === "TH";
  });
}

// The heading above a cell: the nearest row of headings before its row in its table section
// (the motherboard's section rows), else the table's head.
function columnHeading(cell) {
  var column = 0;
  for (var before = cell.previousElementSibling; before; before = before.previousElementSibling) {
    column += before.colSpan || 1;
  }
  var row = cell.parentElement.previousElementSibling;
  while (row && !isHeadingRow(row)) {
    row = row.previousElementSibling;
  }
  var table = cell.closest("table");
  if (!row && table && table.tHead && table.tHead.rows.length) {
    row = table.tHead.rows[table.tHead.rows.length - 1];
  }
  return row ? headingAt(row, column) : "";
}

// What a lamp is called in its tooltip: the label of its row (its first cell), with the heading of
// its column where the row holds more than one lamp; a lamp in its row's first cell (a link lamp
// beside its arrow) goes by the title of what stands before it.
function lampName(lamp) {
  var cell = lamp.closest("td, th");
  var row = cell ? cell.parentElement : null;
  if (!row || row.cells[0] === cell) {
    var before = lamp.previousElementSibling;
    return before ? before.title : "";
  }
  var name = row.cells[0].textContent.trim();
  if (row.querySelectorAll(".status").length > 1) {
    var heading = columnHeading(cell);
    name += heading ? ", " + heading : "";
  }
  return name;
}

// A tooltip the screen gave the lamp (a judged reading) is the screen's to keep up to date; only
// the words this routine wrote are replaced.
function sayLampState(lamp) {
  var word = lampStateWord(lamp.className);
  if (!word || (lamp.title && lamp.title !== lamp.dataset.lampWords)) {
    return;
  }
  var name = lampName(lamp);
  var words = name ? name + ": " + word : word.charAt(0).toUpperCase() + word.slice(1);
  lamp.dataset.lampWords = words;
  if (lamp.title !== words) {
    lamp.title = words;
  }
}

function lampsUnder(node) {
  if (node.nodeType !== Node.ELEMENT_NODE) {
    return [];
  }
  var lamps = Array.prototype.slice.call(node.querySelectorAll(".status"));
  return node.classList.contains("status") ? [node].concat(lamps) : lamps;
}

function changedLamps(change) {
  if (change.type === "attributes") {
    return change.target.classList.contains("status") ? [change.target] : [];
  }
  return Array.prototype.concat.apply([], Array.prototype.map.call(change.addedNodes, lampsUnder));
}

// Every lamp under `root`, now and whenever a lamp is added or changes its look. The screens
// set their lamps' looks in many places; watching the looks keeps every tooltip true without
// each of them having to remember it.
function watchLampStates(root) {
  lampsUnder(root).forEach(sayLampState);
  new MutationObserver(function (changes) {
    changes.forEach(function (change) {
      changedLamps(change).forEach(sayLampState);
    });
  }).observe(root, { subtree: true, childList: true, attributes: true, attributeFilter: ["class"] });
}

watchLampStates(document.documentElement);

// ---------------------------------------------------------------------------------------------
// What the status screens show. A register that was never read reads as NaN (getRegisterValue);
// these turn it into null or "ND", so that no cell shows a number made up from nothing.

var NO_DATA = "ND";
var NOT_APPLICABLE = "N/A";

function isNumber(value) {
  return typeof value === "number" && !Number.isNaN(value);
}

function registerByte(page, register) {
  return getRegisterValue(page, register, onebyte);
}

// true or false, or null while the register holds no data.
function registerBit(page, register, mask) {
  var byte = registerByte(page, register);
  return isNumber(byte) ? (byte & mask) !== 0 : null;
}

// Counters are unsigned: a count past 2^31 must not read as a negative number.
function unsignedCount32(page, register) {
  var value = getRegisterValue(page, register, fourbyte, "little");
  return isNumber(value) ? value >>> 0 : NaN;
}

// A 32-bit count whose bytes the unit keeps in scattered registers, least significant first.
function scatteredCount(page, registers) {
  return combineBytes(registers.slice().reverse().map(function (register) {
    return registerByte(page, register);
  }));
}

function countText(value) {
  return isNumber(value) ? String(value) : NO_DATA;
}

function hexByteText(value) {
  return isNumber(value) ? formByte(value) : NO_DATA;
}

// Measured values as text: one form for each kind of value, so that a temperature, a voltage or
// a time-out reads alike on both sides of a screen and on every screen, limits included. A kind
// shows as many decimals as its readings hold, and always that many: an FPGA junction moves in
// steps of 0.12 °C and a transceiver's temperature is decoded to tenths, so temperatures show
// one decimal.
var MEASURED_FORMS = {
  temperature: { decimals: 1, unit: "°C" },
  voltage: { decimals: 2, unit: " V" },
  current: { decimals: 1, unit: " mA" },
  power: { decimals: 2, unit: " dBm" },
  timeout: { decimals: 0, unit: " µs" }
};

function measuredForm(kind) {
  var form = MEASURED_FORMS[kind];
  if (!form) {
    throw new Error("Unknown kind of measured value: " + kind);
  }
  return form;
}

// The value rounded as it is shown; a lamp that judges this value agrees with the text beside it.
function measuredValue(kind, value) {
  return limitDecimalPlaces(value, measuredForm(kind).decimals);
}

// "ND" for a value that was never read; no light at all is minus infinity (dBm).
function measuredText(kind, value) {
  var form = measuredForm(kind);
  if (!isNumber(value)) {
    return NO_DATA;
  }
  if (!Number.isFinite(value)) {
    return (value < 0 ? "-∞" : "∞") + form.unit;
  }
  return measuredValue(kind, value).toFixed(form.decimals) + form.unit;
}

// Identity texts (part and serial numbers, date codes): printable characters only; a blank or
// unread field shows "ND".
function identityText(page, first) {
  var text = "";
  for (var k = 0; k < IDENTITY_TEXT_LENGTH; k += 1) {
    var byte = registerByte(page, first + k);
    if (isNumber(byte) && validASCII(byte)) {
      text += String.fromCharCode(byte);
    }
  }
  return text === "" ? NO_DATA : text;
}

// The FPGA system monitor keeps 12 bits above FPGA_MONITOR_SHIFT unused ones.
function fpgaMonitorCounts(page, register) {
  var counts = getRegisterValue(page, register, short, "little");
  return isNumber(counts) ? Math.floor(counts / Math.pow(2, FPGA_MONITOR_SHIFT)) : NaN;
}

// Alarm and warning limits around a nominal supply, rounded like the readings, so that a reading
// of exactly the limit (3.20 V) meets it instead of missing 3.1999999999999997.
function railLimits(nominal, alarm, warning) {
  var volts = function (value) { return limitDecimalPlaces(value, 2); };
  return { highAlarm: volts(nominal + alarm), lowAlarm: volts(nominal - alarm),
    highWarning: volts(nominal + warning), lowWarning: volts(nominal - warning) };
}

var VIN_LIMITS = { highAlarm: VIN_ALARM_HIGH, lowAlarm: VIN_ALARM_LOW, highWarning: VIN_WARNING_HIGH,
  lowWarning: VIN_WARNING_LOW };
var JUNCTION_LIMITS = { highAlarm: JUNCTION_ALARM_HIGH, lowAlarm: JUNCTION_ALARM_LOW,
  highWarning: JUNCTION_WARNING_HIGH, lowWarning: JUNCTION_WARNING_LOW };

// Rails and temperatures of the motherboards and cards: green or red, no warning band.
function measuredClass(value, limits) {
  return getStatusClass(value, limits.highAlarm, limits.lowAlarm, limits.highWarning,
    limits.lowWarning, false);
}

// Element ids of settings defaults carry an 8-character prefix ("default_", "ovrride_").
function TrimName(text) {
  return text.substring(8);
}

function onQMSScreen() {
  return isScreenIn(QMS2_SCREENS);
}

// ---------------------------------------------------------------------------------------------
// Serial channels

var FIXED_TIMEOUT_LONG = 1000;
var FIXED_TIMEOUT_SHORT = 2;

// Both sides' serial configuration lives in the near settings memory.
function serialConfigRegister(consoleSide, channel) {
  var second = Number(channel) === 2;
  if (consoleSide) {
    return second ? eeprom6_CONSOLE_SERIAL2_CONFIG : eeprom6_CONSOLE_SERIAL1_CONFIG;
  }
  return second ? eeprom6_REMOTE_SERIAL2_CONFIG : eeprom6_REMOTE_SERIAL1_CONFIG;
}

function protocolOfConfigByte(byte) {
  if (byte & serial_TTL) {
    return "TTL";
  }
  if (byte & serial_RS232) {
    return "RS-232";
  }
  if (byte & serial_RS422) {
    return "RS-422";
  }
  return "RS-485";
}

// One of the fixed turn-around times, or the programmed count in the two registers after the
// configuration byte.
function serialTimeout(page, register, usPerCount) {
  var config = getRegisterValue(page, register, onebyte);
  if (config & serial_FIXED_TURNAROUND) {
    return config & serial_1MS ? FIXED_TIMEOUT_LONG : FIXED_TIMEOUT_SHORT;
  }
  return Math.round(getRegisterValue(page, register + 1, short, "little") * usPerCount);
}

function getSerialProtocol(consoleSide, channel) {
  return protocolOfConfigByte(
    getRegisterValue(consoleEEPROM6, serialConfigRegister(consoleSide, channel), onebyte));
}

function getSerialProtocolSetting(consoleSide, channel) {
  var config = getRegisterValue(consoleEEPROM6, serialConfigRegister(consoleSide, channel), onebyte);
  var protocol = protocolOfConfigByte(config);
  if (protocol !== "RS-485") {
    return protocol;
  }
  if (config & serial_FIXED_TURNAROUND) {
    return config & serial_1MS ? "RS-485 (1ms)" : "RS-485 (2us)";
  }
  return "RS-485 Custom";
}

// Which of a serial channel's controls its choices lock: termination means something only on the
// differential lines (RS-422, RS-485), the turn-around only on RS-485, and the custom time-out
// value only when the custom (programmable) turn-around is chosen.
function serialChoiceLocks(protocol, customChosen) {
  var rs485 = protocol === "RS-485";
  return { termination: protocol !== "RS-422" && !rs485, timeouts: !rs485, custom: !rs485 || !customChosen };
}

function getSerialTimeout(consoleSide, channel) {
  return serialTimeout(consoleEEPROM6, serialConfigRegister(consoleSide, channel),
    SERIAL_TIMEOUT_MINIMUM);
}

var DX_PROTOCOLS = {
  [DX_PROTOCOL_RS232]: "RS-232",
  [DX_PROTOCOL_RS422]: "RS-422",
  [DX_PROTOCOL_RS485]: "RS-485",
  [DX_PROTOCOL_TTL]: "TTL"
};

function CalculateDXProtocol(page, register, timeoutRegister) {
  var protocol = DX_PROTOCOLS[getRegisterValue(page, register, onebyte) & DX_CONFIG_MASK] || "DISABLED";
  if (timeoutRegister === undefined || timeoutRegister === null || protocol !== "RS-485") {
    return protocol;
  }
  var timeoutConfig = getRegisterValue(page, timeoutRegister, onebyte);
  if (timeoutConfig & dxMode_CUSTOM) {
    return "RS-485 (Custom)";
  }
  return timeoutConfig & dxMode_1MS ? "RS-485 (1ms)" : "RS-485 (2us)";
}

function CalculateVDXProtocol(page, register) {
  return protocolOfConfigByte(getRegisterValue(page, register, onebyte));
}

// The fixed settings come back as the texts "1000" and "2"; a programmed time-out is a number,
// so that one that happens to round to 2 us still counts as custom.
function CalculateVDXTimeout(page, register) {
  var timeout = serialTimeout(page, register, VDX_SERIAL_TIMEOUT_MINIMUM);
  var config = getRegisterValue(page, register, onebyte);
  return config & serial_FIXED_TURNAROUND ? String(timeout) : timeout;
}

function CalculateVDXProtocolSetting(page, register) {
  var protocol = CalculateVDXProtocol(page, register);
  if (protocol !== "RS-485") {
    return protocol;
  }
  var timeout = CalculateVDXTimeout(page, register);
  if (timeout === String(FIXED_TIMEOUT_LONG)) {
    return "RS-485 (1ms)";
  }
  return timeout === String(FIXED_TIMEOUT_SHORT) ? "RS-485 (2us)" : "RS-485 (Custom)";
}

// ---------------------------------------------------------------------------------------------
// Ethernet PHY
//
// The motherboard's copper port as its PHY read window (consolePHY_READ, remotePHY_READ) shows
// it. Speed, duplex and master/slave mean something only while the link is up; a window that
// was read short (a register never stored) gives null, which the screens show as no data.

var ETHERNET_NOT_LINKED = "NOT LINKED";

// true: linked; false: powered down or no link; null: not known.
function getEthernetLink(phyPage) {
  var power = getRegisterValue(phyPage, phy_POWER, onebyte);
  if (Number.isNaN(power)) {
    return null;
  }
  if (power & phy_POWERED_DOWN) {
    return false;
  }
  var link = getRegisterValue(phyPage, phy_LINK, onebyte);
  return Number.isNaN(link) ? null : Boolean(link & phy_LINK_UP);
}

// The text of the PHY status bits while linked: "NOT LINKED" without a link, null when unknown.
function ethernetStatusText(phyPage, describe) {
  var link = getEthernetLink(phyPage);
  if (link === false) {
    return ETHERNET_NOT_LINKED;
  }
  var status = getRegisterValue(phyPage, phy_STATUS, onebyte);
  return link === null || Number.isNaN(status) ? null : describe(status);
}

function getEthernetSpeed(phyPage) {
  return ethernetStatusText(phyPage, function (status) {
    if (status & phyStatus_1000BASE_T) {
      return "1000BASE-T";
    }
    if (status & phyStatus_100BASE_TX) {
      return "100BASE-Tx";
    }
    return status & phyStatus_10BASE_T ? "10BASE-T" : "UNKNOWN";
  });
}

function getEthernetDuplex(phyPage) {
  return ethernetStatusText(phyPage, function (status) {
    return status & phyStatus_FULL_DUPLEX ? "FULL DUPLEX" : "HALF DUPLEX";
  });
}

function getEthernetMasterSlave(phyPage) {
  return ethernetStatusText(phyPage, function (status) {
    return status & phyStatus_MASTER ? "MASTER" : "SLAVE";
  });
}

// ---------------------------------------------------------------------------------------------
// Revisions and speed grade

var MOTHERBOARD_REVISION_UNKNOWN = 0xA1;
var EX_REVISION_UNKNOWN = 8;
var DX_REVISION_UNKNOWN = 7;

// Revision by the hardware code in the upper nibble of the revision register.
function revisionOf(page, register, table, unknown) {
  var code = getRegisterValue(page, register, onebyte);
  if (Number.isNaN(code)) {
    return NaN;
  }
  var revision = table[code & PCBA_CODE_MASK];
  return revision === undefined ? unknown : revision;
}

function getHardwareRevision(fpga0Page, firmwareNumber) {
  var revision = revisionOf(fpga0Page, fpga0_PCBA_REV, { 0x30: 8, 0x10: 6, 0x00: 5, 0x70: 10 },
    MOTHERBOARD_REVISION_UNKNOWN);
  return revision === 8 && firmwareNumber === MOTHERBOARD_REVISION_9_FIRMWARE ? 9 : revision;
}

function getHardwareRevisionEX(statusPage) {
  return revisionOf(statusPage, card_HW_REVISION, { 0x20: 7, 0x10: 5, 0x00: 4 }, EX_REVISION_UNKNOWN);
}

function getHardwareRevisionDX(statusPage) {
  return revisionOf(statusPage, card_HW_REVISION, { 0x00: 3, 0x10: 4, 0x30: 5, 0x70: 6 },
    DX_REVISION_UNKNOWN);
}

// By the speed class, bits 5-4 of the Ethernet configuration register.
var SPEED_GRADES = ["L1", "M1", "H1", "UNKNOWN"];

function getBoardSpeed(fpga0Page) {
  var register = getRegisterValue(fpga0Page, fpga0_ETHERNET_CONFIG, onebyte);
  return Number.isNaN(register) ? "UNKNOWN" : SPEED_GRADES[(register & ethernetConfig_SPEED_CLASS) >> 4];
}

// ---------------------------------------------------------------------------------------------
// Cards and the stack string

var CARD_POSITIONS = [1, 2, 3, 4];

function checkCardPosition(position) {
  if (CARD_POSITIONS.indexOf(Number(position)) === -1) {
    throw new RangeError("Invalid card position: " + position);
  }
  return Number(position);
}

// Slot and position may come straight from the query ("2", "3").
function getStatusPage(slot, position, module) {
  var index = checkCardPosition(position) - 1;
  var page;
  if (Number(slot) === Low_Speed) {
    page = dx_pages[index];
  } else if (Number(slot) === Med_Speed) {
    page = expansionStatusPages[index];
  } else {
    throw new RangeError("Invalid slot: " + slot);
  }
  return module === "remote" ? page + FAR_SIDE_OFFSET : page;
}

function determineCardInSlot(page, slot, position, module) {
  var partNumber = getRegisterValue(page, card_PART_NUMBER, onebyte);
  if (Number(slot) === Low_Speed) {
    return partNumber === DX_PART_NUMBER ? String(isDX) : String(isNone);
  }
  if (partNumber === EX_PART_NUMBER) {
    return String(isEX);
  }
  return partNumber === VDX_PART_NUMBER ? String(isVDX) : String(isNone);
}

// Near MS1-4, near LS1-4, far MS1-4, far LS1-4.
function determineSlots() {
  var stack = "";
  ["local", "remote"].forEach(function (module) {
    [Med_Speed, Low_Speed].forEach(function (slot) {
      CARD_POSITIONS.forEach(function (position) {
        stack += determineCardInSlot(getStatusPage(slot, position, module), slot, position, module);
      });
    });
  });
  return stack;
}

function verifyStack(stack) {
  for (var k = 0; k < 8; k += 1) {
    if (stack.charAt(k) !== stack.charAt(k + 8)) {
      return false;
    }
  }
  return true;
}

// Where a board keeps its console/remote role bit, and which element warns about it.
function roleOf(card, position, farSide) {
  var module = farSide ? "remote" : "local";
  if (card === isQMR) {
    return { page: farSide ? remoteEEPROM6 : consoleEEPROM6, register: eeprom6_CONFIGURATIONS,
      bit: config_REMOTE, setMeansConsole: false, place: "QMR" };
  }
  if (card === isEX || card === isVDX) {
    return { page: getStatusPage(Med_Speed, position, module), register: card_ROLE,
      bit: card_ROLE_BIT, setMeansConsole: false, place: "MS" + position };
  }
  if (card === isDX) {
    return { page: getStatusPage(Low_Speed, position, module), register: card_ROLE,
      bit: card_ROLE_BIT, setMeansConsole: true, place: "LS" + position };
  }
  return null;
}

function checkProperConfiguration(card, position, farSide) {
  var role = roleOf(card, position, farSide);
  if (!role) {
    console.log("Unknown Board ID!");
    return;
  }
  var warning = document.getElementById((farSide ? "remote" : "local") + role.place + "CFGmsg");
  if (!warning) {
    return;
  }
  var bitSet = BitSet(role.page, role.register, role.bit) > 0;
  var isConsole = role.setMeansConsole ? bitSet : !bitSet;
  var misconfigured = farSide ? isConsole : !isConsole;
  warning.style.display = misconfigured ? "block" : "none";
}

// ---------------------------------------------------------------------------------------------
// Query parameters

function escapeRegExp(text) {
  return text.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
}

// null when the parameter is absent, "" when it has no value.
function getQueryStringParam(name, address = window.location.href) {
  var match = new RegExp("[?&]" + escapeRegExp(name) + "(=([^&#]*)|&|#|$)").exec(address);
  if (!match) {
    return null;
  }
  if (!match[2]) {
    return "";
  }
  var value = match[2].replace(/\+/g, " ");
  try {
    return decodeURIComponent(value);
  } catch (error) {
    // A stray "%" must not stop the screen from loading; show the text as it stands.
    return value;
  }
}

// ---------------------------------------------------------------------------------------------
// Console command texts

var COMMAND_END = "\r\n";

function zeropad(text, length, character) {
  var padded = String(text);
  while (padded.length < length) {
    padded = character + padded;
  }
  return padded;
}

function checkRange(value, max, what) {
  if (!Number.isInteger(value) || value < 0 || value > max) {
    throw new RangeError("Not a " + what + ": " + value);
  }
  return value;
}

// A malformed number must never reach the unit as part of a write, so bytes are checked here.
function formByte(value) {
  return zeropad(checkRange(value, 0xFF, "byte").toString(16).toUpperCase(), 2, "0");
}

function decimalToCommandForm(value, size) {
  var digits = zeropad(Number(value).toString(16).toUpperCase(), 2 * size, "0");
  return digits.match(/.{1,2}/g).join(",");
}

// Low byte first, as the unit stores 16-bit settings.
function wordBytes(value) {
  checkRange(value, 0xFFFF, "16-bit value");
  return [value & 0xFF, value >> 8];
}

function Serial_Short_Converter(value) {
  return wordBytes(value).map(formByte).join(",");
}

function Short_Converter(value) {
  return Serial_Short_Converter(value) + ".";
}

function writeByteCommand(page, register, byte) {
  return "w " + formByte(page) + " 01 " + formByte(byte) + " " + formByte(register) + COMMAND_END;
}

function writeBlockCommand(page, register, bytes) {
  return "x " + formByte(page) + " " + formByte(bytes.length) + " " + formByte(register) + " " +
    bytes.map(formByte).join(",") + "." + COMMAND_END;
}

// Entries carry what a page needs to update its cache once the write is acknowledged: `val` is
// the first value given to the builder, `bytes` every byte written from `reg` on.
function pushWrite(list, command, page, register, value, bytes) {
  list.push({ cmd: command, data: { i2caddr: page, reg: register, val: value, bytes: bytes } });
}

function load_singlecmd(list, page, register, byte, readyCommand) {
  pushWrite(list, readyCommand || writeByteCommand(page, register, byte), page, register, byte, [byte]);
}

function pushBlock(list, page, register, value, bytes) {
  pushWrite(list, writeBlockCommand(page, register, bytes), page, register, value, bytes);
}

function load_doublecmd(list, page, register, value) {
  pushBlock(list, page, register, value, wordBytes(value));
}

function load_triplecmd_Serial(list, page, register, byte1, timeout) {
  pushBlock(list, page, register, byte1, [byte1].concat(wordBytes(timeout)));
}

function load_triplecmd_standard(list, page, register, byte1, byte2, byte3) {
  pushBlock(list, page, register, byte1, [byte1, byte2, byte3]);
}

// Serial configuration byte, programmable time-out, RS-485 time-out configuration byte.
function load_quadracmd(list, page, register, byte1, timeout, byte4) {
  pushBlock(list, page, register, byte1, [byte1].concat(wordBytes(timeout), [byte4]));
}

var UNLOCK_CMD = writeByteCommand(consoleFPGA1, Unlock_Offs, WRITE_UNLOCK_VALUE);
var LOCK_CMD = writeByteCommand(consoleFPGA1, Unlock_Offs, WRITE_LOCK_VALUE);
var verifySettings = writeByteCommand(consoleFPGA1, fpga1_SETTINGS_VALID, SETTINGS_VALID);
// Copies the far-side settings window into the far settings memory.
var FAR_SETTINGS_TRIGGER_CLEAR_CMD = writeByteCommand(consoleFPGA1, remote_SETTINGS_TRIGGER, TRIGGER_CLEAR);
var FAR_SETTINGS_TRIGGER_SET_CMD = writeByteCommand(consoleFPGA1, remote_SETTINGS_TRIGGER, TRIGGER_SET);

// Lock register of a card, given the card's status page (getStatusPage): EX and VDX cards lock
// through their settings page, DX cards through their own page.
function cardLockAddress(card, statusPage) {
  if (card === isDX) {
    return { page: statusPage, register: DX_Unlock_Offs };
  }
  if (card === isEX) {
    return { page: statusPage + EX_Console_Setting, register: EX_Lock_Offset };
  }
  if (card === isVDX) {
    return { page: statusPage + VDX_Console_Setting, register: VDX_Lock_Offset };
  }
  throw new Error("Unknown Board ID!");
}

function cardUnlockCommand(card, statusPage) {
  var lock = cardLockAddress(card, statusPage);
  return writeByteCommand(lock.page, lock.register, WRITE_UNLOCK_VALUE);
}

function cardLockCommand(card, statusPage) {
  var lock = cardLockAddress(card, statusPage);
  return writeByteCommand(lock.page, lock.register, WRITE_LOCK_VALUE);
}

// Settings valid, then the reset bit cleared, set and cleared again. The card kinds reset
// through the near card's settings page, the far side's bit in that same page.
function statisticsResetCommands(kind, position) {
  var side = String(kind).toLowerCase();
  var page;
  if (side === "local" || side === "remote") {
    page = consoleFPGA1;
  } else if (side === "localexpansion" || side === "remoteexpansion") {
    page = expansionSettingsPages[checkCardPosition(position) - 1];
  } else {
    throw new Error("Unknown statistics kind: " + kind);
  }
  var register = side.indexOf("remote") === 0 ? REMOTE_STATS_RESET : CONSOLE_STATS_RESET;
  return [verifySettings, writeByteCommand(page, register, TRIGGER_CLEAR),
    writeByteCommand(page, register, TRIGGER_SET), writeByteCommand(page, register, TRIGGER_CLEAR)];
}

// ---------------------------------------------------------------------------------------------
// Writing into the page
//
// Text from a unit (serial and part numbers, vendor names, date codes, replies) or from a file
// the user loads (snapshots, stack configurations, project names) is never markup: pages hold
// qtobj, which writes files, so nothing foreign may ever run in them. Every value a screen puts
// into an element goes in through setElementContent, as text. Markup is only ever our own fixed
// text, written as a template literal tagged with fixedMarkup, which takes no values:
//   return { innerHTML: fixedMarkup`<i class="fa fa-check"></i>` };
// Signs are written as characters ("°C", "∞"), never as entities, so that they read as text.

// The mark of our own markup. JSON and the bridge only ever give plain objects, so nothing
// read from a unit or a file can carry it.
function FixedMarkup(html) {
  this.html = html;
  Object.freeze(this);
}

function fixedMarkup(strings) {
  if (!Array.isArray(strings) || !Array.isArray(strings.raw) || strings.length !== 1) {
    throw new TypeError("fixedMarkup takes a template literal without values, " +
      "such as fixedMarkup`<b>Alarm</b>`");
  }
  return new FixedMarkup(strings[0]);
}

// The element's content becomes `content`: our fixedMarkup as markup, anything else as text.
// Content already shown is left as it is: polled screens set the same values many times a
// second, and each change makes the web engine draw the page again.
function setElementContent(element, content) {
  if (content instanceof FixedMarkup) {
    if (element.innerHTML !== content.html) {
      // eslint-disable-next-line no-restricted-syntax -- the one place our own markup goes in
      element.innerHTML = content.html;
    }
  } else if (!showsText(element, String(content))) {
    element.textContent = content;
  }
}

// Whether the element holds exactly this text and nothing else.
function showsText(element, text) {
  var nodes = element.childNodes;
  if (nodes.length === 0) {
    return text === "";
  }
  return nodes.length === 1 && nodes[0].nodeType === Node.TEXT_NODE && nodes[0].data === text;
}

// ---------------------------------------------------------------------------------------------
// Page controls

var BUTTON_LIVE = "btn primary vertical-center";
var BUTTON_GREY = "btn_unavailable vertical-center";
var SPINNER_CLASS = "fa fa-refresh fa-spin";
// fa-fw keeps the indicator's width whether it spins or rests, so the title never shifts.
var REST_CLASS = "fa fa-fw";

function offlineModeOn() {
  return typeof offlineModeEnabled === "function" && Boolean(offlineModeEnabled());
}

function setButtonLook(id, live) {
  var button = document.getElementById(id);
  if (button) {
    button.className = live ? BUTTON_LIVE : BUTTON_GREY;
  }
  return button;
}

// A button acts only while it has its live look: grey means "not now" (loading, resetting,
// offline), whatever the click reaches.
function onLiveClick(id, action) {
  document.getElementById(id).addEventListener("click", function (event) {
    if (event.currentTarget.className === BUTTON_LIVE) {
      action();
    }
  });
}

function setButtonLive(id, live) {
  var button = setButtonLook(id, live);
  if (button) {
    button.disabled = !live;
  }
}

// The wait indicator rests once a screen has read every page; without its id it is never set
// spinning again by a later reconnection.
function restPreloadIndicator() {
  var indicator = document.getElementById("preload_data");
  if (indicator) {
    indicator.className = REST_CLASS;
    indicator.removeAttribute("id");
  }
}

// What every status screen does when its preload completes: the indicator rests and the buttons
// it has come alive, the statistics resets only with a unit to reset (never in offline mode).
function completeStatusPreload() {
  restPreloadIndicator();
  setButtonLive("settings_button", true);
  var resets = !offlineModeOn();
  setButtonLive("reset_local_statistics", resets);
  setButtonLive("reset_remote_statistics", resets);
}

// An element made by a screen's script; its text goes in as text.
function newElement(tag, className, text) {
  var element = document.createElement(tag);
  if (className) {
    element.className = className;
  }
  if (text !== undefined) {
    element.textContent = text;
  }
  return element;
}

function backToStackView() {
  window.location.href = SCREENS.stackView;
}

function headerDocument() {
  var frame = document.getElementById("headerQMR") || document.getElementById("headerQMS2");
  return frame ? frame.contentDocument : null;
}

// The last two header links ("Exit Offline Mode", "Hardware Connection") stay usable.
function setHeaderLinksDisabled(header, flag) {
  var links = Array.prototype.slice.call(header.getElementsByTagName("a"), 0, -2);
  links.forEach(function (link) {
    link.classList.toggle("disabled", flag);
    link.style.opacity = flag ? "0.4" : "initial";
  });
}

function setNavigationDisabled(flag) {
  var spinner = document.getElementById("preload_data");
  if (spinner) {
    spinner.className = flag ? SPINNER_CLASS : "initial";
  }
  var back = setButtonLook("backButton", !flag);
  if (back) {
    back.onclick = flag ? null : backToStackView;
  }
  var header = headerDocument();
  if (header) {
    setHeaderLinksDisabled(header, flag);
  }
  ["settings_button", "reset_local_statistics", "reset_remote_statistics"].forEach(function (id) {
    setButtonLook(id, !flag);
  });
}

function staysDisabled(element) {
  var mark = element.dataset.shouldbedisabled;
  return mark !== undefined && mark !== "false";
}

function setPageDisabled(flag) {
  if (!offlineModeOn()) {
    setNavigationDisabled(flag);
  }
  document.querySelectorAll("input, button").forEach(function (element) {
    if (flag || !staysDisabled(element)) {
      element.disabled = flag;
    }
  });
  document.querySelectorAll("select, textarea").forEach(function (element) {
    element.disabled = flag;
  });
  if (typeof callHook === "function") {
    callHook("on_page_disabled", flag);
  }
}

// Asks the host's question; `onConfirmed` runs only on an explicit "true".
function askConfirmation(title, onConfirmed, onDeclined) {
  qtobj.confirm_dialog(title, "Are you sure?", function (answer) {
    if (answer === "true") {
      onConfirmed();
    } else if (onDeclined) {
      onDeclined();
    }
  });
}

var RESET_DELAY_MS = 1000;

function resetStatistics(kind, position) {
  var commands = statisticsResetCommands(kind, position);
  askConfirmation("RESET STATISTICS", function () {
    setPageDisabled(true);
    stopDataRefresh();
    stepCommands(commands, {
      delayBeforeSend: RESET_DELAY_MS,
      onDone: function () {
        noteHistoryEvent("reset", "info", "Statistics reset");
        finishStatisticsReset();
      },
      onTimeout: function (entry, control) {
        control.abandon();
        set_comms_message("COMMAND TIMED OUT");
        qtobj.alert_dialog("ERROR", "Reset statistics operation failed: TIMED OUT");
        finishStatisticsReset();
      }
    });
  });
}

function finishStatisticsReset() {
  setPageDisabled(false);
  data_received_cb = data_received_common;
  startDataRefresh();
}

// ---------------------------------------------------------------------------------------------
// Settings forms

// Input id -> the value (or checked state) it had when the page read the unit.
var savedSettings = {};

var ALTERED_CLASS = "option-altered";
var ALTERED_GLOW = "0 0 5px 2px #FF1010";

function saveSettingsPrompt(continuation) {
  askConfirmation("SAVE SETTINGS", function () {
    var returnOption = document.getElementById("return_option");
    if (returnOption) {
      returnOption.className = BUTTON_GREY;
      returnOption.onclick = null;
    }
    continuation();
  }, function () {
    setSaveButtonEnabled(true);
  });
}

function setSaveButtonEnabled(flag) {
  var button = document.getElementById("save_button");
  if (!button) {
    return;
  }
  button.className = flag ? BUTTON_LIVE : BUTTON_GREY;
  button.onclick = flag ? function () {
    setSaveButtonEnabled(false);
    // Each settings page defines its own saveSettings.
    window.saveSettings();
  } : null;
}

function setValues(selectedId, otherId) {
  var selected = document.getElementById(selectedId);
  if (selected) {
    selected.checked = true;
  }
  savedSettings[selectedId] = true;
  savedSettings[otherId] = false;
}

function findLabelofInput(input) {
  var labels = document.getElementsByTagName("label");
  for (var k = 0; k < labels.length; k += 1) {
    if (labels[k].htmlFor === input.id) {
      return labels[k];
    }
  }
  return null;
}

function findLabelofSlider(checkbox) {
  var parent = checkbox.parentElement;
  return parent ? parent.getElementsByClassName("slider")[0] || null : null;
}

function clearSelectOptions(select) {
  while (select.options.length > 0) {
    select.remove(0);
  }
}

function addSelectOption(select, text) {
  var option = document.createElement("option");
  option.text = text;
  select.add(option);
}

function isToggle(input) {
  return input.type === "checkbox" || input.type === "radio";
}

function isTextInput(input) {
  return input.tagName === "INPUT" && (input.type === "text" || input.type === "number");
}

// The element that shows a changed input's glow: a radio's label, a check box's slider, a
// text input itself.
function glowTarget(input) {
  if (input.type === "radio") {
    return findLabelofInput(input);
  }
  if (input.type === "checkbox") {
    return findLabelofSlider(input);
  }
  return isTextInput(input) ? input : null;
}

function setAltered(input, altered) {
  input.classList.toggle(ALTERED_CLASS, altered);
  var target = glowTarget(input);
  if (target) {
    target.style.boxShadow = altered ? ALTERED_GLOW : "";
  }
}

function clearSiblingMark(id) {
  var sibling = id ? document.getElementById(id) : null;
  if (!sibling) {
    return;
  }
  sibling.classList.remove(ALTERED_CLASS);
  var label = findLabelofInput(sibling);
  if (label) {
    label.style.boxShadow = "";
  }
}

function differsFromSaved(input) {
  if (isToggle(input)) {
    return input.checked !== savedSettings[input.id];
  }
  return input.value !== String(savedSettings[input.id]);
}

function anySettingAltered() {
  return Object.keys(savedSettings).some(function (id) {
    var element = document.getElementById(id);
    return Boolean(element) && element.classList.contains(ALTERED_CLASS);
  });
}

// Radio groups pass their other buttons as siblings: only the checked one may stay marked.
function elementUpdated(input, first, second, third) {
  if (differsFromSaved(input)) {
    setAltered(input, true);
  } else {
    setAltered(input, false);
    [first, second, third].forEach(function (id) {
      var sibling = id ? document.getElementById(id) : null;
      if (sibling && sibling.classList.contains(ALTERED_CLASS)) {
        clearSiblingMark(id);
      }
    });
  }
  if (second) {
    clearSiblingMark(first);
    clearSiblingMark(second);
  }
  if (third) {
    clearSiblingMark(third);
  }
  setSaveButtonEnabled(anySettingAltered());
}

// ---------------------------------------------------------------------------------------------
// Video test generator

var GENERATOR_TYPES = ["HD_SDI", "SD_SDI", "G3_SDI"];
var GENERATOR_SPEEDS = ["SD_SDI_270", "HD_SDI_1485", "HD_SDI_1485_1001", "G3_SDI_297", "G3_SDI_297_1001"];
// Indexed by speed index (SD, HD1, HD2, G31, G32).
var GENERATOR_QUALITIES = [
  ["SD_NTSC", "SD_PAL"],
  ["HD_720_50", "HD_720_60"],
  ["HD_720_59"],
  ["G3_1080_50", "G3_1080_60"],
  ["G3_1080_59"]
];
var GENERATOR_PATTERNS = ["ColorBars", "Checkfield"];

var PATTERN_COLOR_BARS = 0;
var PATTERN_CHECKFIELD = 1;
var VARENLOGO_INDEX = 2;
var PATTERN_BLACK = 3;
var PATTERN_BARS_75 = 4;
var PATTERN_BARS_100 = 5;
var PATTERN_FORMAT_BARS = 6;
var NOT_FOUND_INDEX = 7;

// Quality index by speed index (rows) and the generator's quality byte 0..7 (columns).
//   SD:  NTSC 0, PAL 1
//   HD1: 720p50 0, 720p60 1, 1080/24 2, 1080/25 3, 1080/30 4, 1080/50 5, 1080/60 6
//   HD2: 720p59.94 0, 1080/29.97 1, 1080/23.98 2, 1080/59.94 3
//   G31: 1080/50 0, 1080/60 1;  G32: 1080/59.94 0
var QUALITY_INDEXES = [
  [0, 1, 0, 1, 0, 1, 0, 1],
  [0, 2, 6, 5, 4, 3, 2, 1],
  [7, 2, 3, 7, 1, 7, 2, 0],
  [7, 7, 7, 7, 1, 0, 7, 7],
  [7, 7, 7, 7, 0, 7, 7, 7]
];

function getArrayIndex(quality, speed) {
  var row = QUALITY_INDEXES[speed];
  var index = row ? row[quality] : undefined;
  return index === undefined ? NOT_FOUND_INDEX : index;
}

function getPatternIndex(byte1, byte2) {
  if ((byte1 & 0x03) === 0x03) {
    if (byte2 & bit3) {
      return PATTERN_BLACK;
    }
    if (byte2 & bit1) {
      return VARENLOGO_INDEX;
    }
    if (byte2 & bit2) {
      return byte2 & bit5 ? PATTERN_FORMAT_BARS : PATTERN_BARS_100;
    }
    return byte2 & bit5 ? PATTERN_BARS_100 : NOT_FOUND_INDEX;
  }
  var simple = [PATTERN_COLOR_BARS, PATTERN_CHECKFIELD, PATTERN_BARS_75][byte1];
  return simple === undefined ? NOT_FOUND_INDEX : simple;
}

// Set-ups the generator accepts; `patterns` null means any pattern.
var VALID_GENERATOR_SETUPS = [
  { type: "HD_SDI", speed: "HD_SDI_1485", patterns: null, qualities: ["HD_720_50", "HD_720_60",
    "HD_1080_24", "HD_1080_25", "HD_1080_30", "HD_1080_50", "HD_1080_60"] },
  { type: "HD_SDI", speed: "HD_SDI_1485_1001", patterns: null,
    qualities: ["HD_720_59", "HD_1080_29", "HD_1080_23", "HD_1080_59"] },
  { type: "SD_SDI", speed: "SD_SDI_270", patterns: GENERATOR_PATTERNS, qualities: ["SD_NTSC", "SD_PAL"] },
  { type: "G3_SDI", speed: "G3_SDI_297", patterns: null, qualities: ["G3_1080_50", "G3_1080_60"] },
  { type: "G3_SDI", speed: "G3_SDI_297_1001", patterns: null, qualities: ["G3_1080_59"] }
];

function isValidConfiguration(type, speed, quality, pattern) {
  if ([type, speed, quality, pattern].some(function (value) { return value === undefined || value === null || value === ""; })) {
    return false;
  }
  return VALID_GENERATOR_SETUPS.some(function (setup) {
    return setup.type === type && setup.speed === speed && setup.qualities.indexOf(quality) !== -1 &&
      (setup.patterns === null || setup.patterns.indexOf(pattern) !== -1);
  });
}

// ---------------------------------------------------------------------------------------------
// Settings form controls: the rows, radio groups, toggles and text boxes the settings screens
// are built from, by element id.

function formLabel(forId, text) {
  var label = newElement("label", "", text);
  label.htmlFor = forId;
  return label;
}

function formInput(type, id, onChange) {
  var input = document.createElement("input");
  input.type = type;
  input.id = id;
  input.onchange = function () {
    onChange(input);
  };
  return input;
}

function formRadio(id, group, text, onChange) {
  var wrap = newElement("span", "ms-choice");
  var input = formInput("radio", id, onChange);
  input.name = group;
  wrap.appendChild(input);
  wrap.appendChild(formLabel(id, text));
  return wrap;
}

function formToggle(id, onChange) {
  var wrap = newElement("label", "switch");
  wrap.appendChild(formInput("checkbox", id, onChange));
  wrap.appendChild(newElement("span", "slider"));
  return wrap;
}

function formText(id, onInput) {
  var wrap = newElement("span", "ms-text");
  var input = document.createElement("input");
  input.type = "text";
  input.id = id;
  input.oninput = function () {
    onInput(input);
  };
  var error = newElement("span", "field-error hidden");
  error.id = id + "_error";
  wrap.appendChild(input);
  wrap.appendChild(error);
  return wrap;
}

function formRow(title, cells, id) {
  var row = newElement("div", "ms-row");
  if (id) {
    row.id = id;
  }
  row.appendChild(newElement("span", "ms-row-title", title));
  var body = newElement("span", "ms-row-cells");
  cells.forEach(function (cell) {
    body.appendChild(cell);
  });
  row.appendChild(body);
  return row;
}

function formSection(title, rows) {
  var section = newElement("div", "ms-section");
  section.appendChild(newElement("h3", "section-title", title));
  rows.forEach(function (row) {
    section.appendChild(row);
  });
  return section;
}

// A radio group: choices are [id, text]; the handler gets the chosen input and the ids of the
// other members, which the change marking clears.
function formGroup(group, choices, handler) {
  var ids = choices.map(function (choice) {
    return choice[0];
  });
  return choices.map(function (choice) {
    return formRadio(choice[0], group, choice[1], function (input) {
      handler.apply(null, [input].concat(formOthers(ids, input.id)));
    });
  });
}

function formOthers(ids, id) {
  return ids.filter(function (other) {
    return other !== id;
  });
}
