// Main view of the K57-QMS2 card: its identity, supply and chip temperature, switches and LEDs,
// and the optical module's identity and diagnostics. Which optical rows show depends on the card
// type, told once from the "i" reply's switch bits when everything has been read the first time;
// the refresh list then loses what the card does not have.

// ---------------------------------------------------------------------------------------------
// Values

var OPTICAL_CHANNELS = {
  first: { a0: A0Addr, a2: A2Addr, presenceKey: "A0existsQMS" },
  second: { a0: B0Addr, a2: B2Addr, presenceKey: "B0exists" }
};

function statusByte(register) {
  return registerByte(idata, register);
}

function telemetryCount(register) {
  return getRegisterValue(tdata, register, short, "little");
}

function DeterminePluggedBoard() {
  var directions = statusByte(i_DIRECTION_SWITCHES);
  var nonMsa = BitisSet(statusByte(i_MODE_SWITCHES), SW7_4_NON_MSA) !== 0;
  var consoleCard = BitisSet(directions, SW2_1_VIDEO1_INPUT) !== 0;
  if (nonMsa && consoleCard !== (BitisSet(directions, SW6_1_VIDEO2_INPUT) !== 0)) {
    return UnknownBoard;
  }
  if (nonMsa) {
    return consoleCard ? ConsoleNonMSA : RemoteNonMSA;
  }
  return consoleCard ? ConsoleMSA : RemoteMSA;
}

function isMsaType(type) {
  return type === ConsoleMSA || type === RemoteMSA;
}

function inputVolts(counts) {
  return limitDecimalPlaces(counts * (QMS_ADC_VOLTS / QMS_ADC_COUNTS) / QMS_INPUT_DIVIDER, 2);
}

function referenceVolts(counts) {
  return limitDecimalPlaces(counts * QMS_ADC_VOLTS / QMS_ADC_COUNTS, 2);
}

// The sensor's voltage falls with temperature, with a different slope either side of 25 degrees.
function chipDegrees(counts) {
  var volts = counts * QMS_CHIP_VOLTS_PER_COUNT;
  var slope = volts >= QMS_CHIP_REFERENCE_VOLTS ? QMS_CHIP_SLOPE_HOT : QMS_CHIP_SLOPE_COLD;
  return limitDecimalPlaces(QMS_CHIP_REFERENCE_DEGREES - (volts - QMS_CHIP_REFERENCE_VOLTS) / slope, 2);
}

// Board memory texts keep only the bytes a programmed character can be.
function eepromText(first) {
  var text = "";
  for (var k = 0; k < IDENTITY_TEXT_LENGTH; k += 1) {
    var byte = registerByte(QMS_EEPROM, first + k);
    if (byte > QMS_IDENTITY_BYTE_ABOVE && byte < QMS_IDENTITY_BYTE_BELOW) {
      text += String.fromCharCode(byte);
    }
  }
  return text === "" ? NO_DATA : text;
}

function cardModeText(type) {
  if (type === UnknownBoard) {
    return "Error";
  }
  var msa = isMsaType(type);
  if (type === ConsoleMSA || type === ConsoleNonMSA) {
    return "Console" + (msa ? ", Single Receive Mode (MSA)" : ", Dual Receive Mode (Non-MSA)");
  }
  return "Remote" + (msa ? ", Single Transmit Mode (MSA)" : ", Dual Transmit Mode (Non-MSA)");
}

var DESCRIPTIONS = {};
DESCRIPTIONS[DESCRIPTION_OPTICAL_SFP] = "Optical SFP";
DESCRIPTIONS[DESCRIPTION_DUAL_TRANSMITTER] = "Dual Channel Optical SM Transmitter";
DESCRIPTIONS[DESCRIPTION_DUAL_RECEIVER] = "Dual Channel Optical SM Receiver";

function descriptionText(identifier) {
  if (!isNumber(identifier)) {
    return NO_DATA;
  }
  return DESCRIPTIONS[identifier] || "Unknown Extended Description ID: " + identifier;
}

function firmwareText(revision) {
  return hexByteText(revision);
}

// "Off" when the switch bit is set, "On" when clear.
function switchText(register, mask) {
  var set = registerBit(idata, register, mask);
  return set === null ? NO_DATA : set ? "Off" : "On";
}

// LEDs are active low: a set bit is a dark LED.
function ledClass(register, mask, lit) {
  var set = registerBit(idata, register, mask);
  return set === false ? lit : STATUS_OFF;
}

// ---------------------------------------------------------------------------------------------
// Optical values

function channelAbsent(channel) {
  return sessionStorage.getItem(channel.presenceKey) === "false";
}

function channelCached(channel) {
  return isPageCached(channel.a0) && isPageCached(channel.a2);
}

function powerText(dBm) {
  if (dBm === Infinity) {
    return "∞";
  }
  if (dBm === -Infinity) {
    return "-∞";
  }
  return isNumber(dBm) ? dBm.toFixed(2) : NO_DATA;
}

// A limit that decodes to no light (or to nothing) has no meaning as a limit.
function finiteLimit(value, format) {
  return isNumber(value) && Number.isFinite(value) ? format(value) : NO_DATA;
}

function dBmLimit(value) {
  return SignificantDigits(String(limitDecimalPlaces(value, 1))) + "dBm";
}

function portDBmLimit(value) {
  return String(limitDecimalPlaces(value, 1)) + "dBm";
}

// Tx bias with its own rounding: the shared decoding keeps one decimal, this row shows two.
function biasMa(a0Page, a2Page, counts) {
  var linear = sfpLinear(a0Page, a2Page, sfpA2_BIAS_SLOPE);
  return scaleSFPAnalogValue(counts, SFP_BIAS_MA_PER_COUNT, linear.slope, linear.offset, 3);
}

function biasThresholds(a0Page, a2Page) {
  function limit(offset) {
    return biasMa(a0Page, a2Page, getRegisterValue(a2Page, sfpA2_BIAS_THRESHOLDS + offset, short, "big"));
  }
  return { highAlarm: limit(sfpA2_HIGH_ALARM), lowAlarm: limit(sfpA2_LOW_ALARM),
    highWarning: limit(sfpA2_HIGH_WARNING), lowWarning: limit(sfpA2_LOW_WARNING) };
}

// How each optical row reads its channel: the value, its limits, and how both are shown; the
// lamp's tooltip calls the value `name` and shows it in the measuredText form `form`.
var OPTICAL_ROWS = {
  temperature: {
    name: "Temperature",
    form: "temperature",
    value: function (c) { return sfpTemperature(c.a0, c.a2); },
    limits: function (c) { return sfpThresholds("temperature", c.a0, c.a2); },
    text: function (value) { return isNumber(value) ? value.toFixed(1) : NO_DATA; },
    limit: function (value) { return Math.round(value) + "°C"; }
  },
  voltage: {
    name: "Supply voltage",
    form: "voltage",
    value: function (c) { return sfpVoltage(c.a0, c.a2); },
    limits: function (c) { return sfpThresholds("voltage", c.a0, c.a2); },
    text: function (value) { return isNumber(value) ? (value >= 0 ? "+" : "") + value.toFixed(1) : NO_DATA; },
    limit: function (value) { return Math.round(value) + "V"; }
  },
  txPower: {
    name: "Tx power",
    form: "power",
    value: function (c) { return getTxPower(c.a0, c.a2); },
    limits: function (c) { return sfpThresholds("txPower", c.a0, c.a2); },
    text: powerText,
    limit: dBmLimit
  },
  rxPower: {
    name: "Rx power",
    form: "power",
    value: function (c) { return getRxPower(c.a0, c.a2); },
    limits: function (c) { return sfpThresholds("rxPower", c.a0, c.a2); },
    text: powerText,
    limit: dBmLimit
  },
  bias: {
    name: "Tx bias",
    form: "current",
    value: function (c) { return biasMa(c.a0, c.a2, getRegisterValue(c.a2, sfpA2_BIAS, short, "big")); },
    limits: function (c) { return biasThresholds(c.a0, c.a2); },
    text: function (value) { return isNumber(value) ? value.toFixed(2) : NO_DATA; },
    limit: function (value) { return SignificantDigits(String(limitDecimalPlaces(value, 1))) + "mA"; }
  }
};

// What an optical row shows: { value, low, high } texts and its lamp. The first channel's
// absence makes every optical row "N/A", the second channel's included.
function opticalRow(kind, channel, limitFormat) {
  var row = OPTICAL_ROWS[kind];
  if (channelAbsent(OPTICAL_CHANNELS.first)) {
    return { value: NOT_APPLICABLE, low: NOT_APPLICABLE, high: NOT_APPLICABLE,
      lamp: { class: STATUS_OFF, tooltip: "No transceiver fitted" } };
  }
  if (!channelCached(channel)) {
    return null;
  }
  var value = row.value(channel);
  var limits = row.limits(channel);
  var format = limitFormat || row.limit;
  return {
    value: row.text(value),
    low: finiteLimit(limits.lowAlarm, format),
    high: finiteLimit(limits.highAlarm, format),
    lamp: judgedLamp(row.name, row.form, value, limits, true)
  };
}

// The four elements of an optical row: cells `key`, `key`_low, `key`_high, `key`_status.
function opticalElements(key, kind, channel, limitFormat) {
  function cell(id, pick) {
    return {
      id: id,
      translate: function () {
        var row = opticalRow(kind, channel, limitFormat);
        return row ? pick(row) : {};
      }
    };
  }
  return [
    cell(key, function (row) { return { innerHTML: row.value }; }),
    cell(key + "_low", function (row) { return { innerHTML: row.low }; }),
    cell(key + "_high", function (row) { return { innerHTML: row.high }; }),
    cell(key + "_status", function (row) { return row.lamp; })
  ];
}

function wavelengthText(channel) {
  var nm = getRegisterValue(channel.a0, sfpA0_WAVELENGTH, short, "big");
  return isNumber(nm) ? nm + "nm" : NO_DATA;
}

function a0Text(first, length) {
  var text = "";
  for (var k = 0; k < length; k += 1) {
    var byte = registerByte(A0Addr, first + k);
    if (isNumber(byte) && validASCII(byte)) {
      text += String.fromCharCode(byte);
    }
  }
  return text;
}

// A text row of the first channel's identification page.
function identityElement(id, read) {
  return {
    id: id,
    translate: function () {
      if (channelAbsent(OPTICAL_CHANNELS.first)) {
        return { innerHTML: NOT_APPLICABLE };
      }
      return isPageCached(A0Addr) ? { innerHTML: read() } : {};
    }
  };
}

// "Link n: Rx": lit while the channel's receiver sees light.
function linkElement(id, channel) {
  return {
    id: id,
    translate: function () {
      if (channelAbsent(OPTICAL_CHANNELS.first) || !isPageCached(channel.a2)) {
        return { class: STATUS_OFF };
      }
      var lost = registerBit(channel.a2, sfpA2_STATUS_CONTROL, sfpStatus_RX_LOS);
      return { class: lost === false ? STATUS_GOOD : STATUS_OFF };
    }
  };
}

// ---------------------------------------------------------------------------------------------
// Elements

function lampElement(id, lampClass) {
  return { id: id, translate: function () { return isPageCached(idata) ? { class: lampClass() } : {}; } };
}

// A measured value and its lamp; `name` and `form` (measuredText) are the lamp tooltip's.
function measuredElements(key, name, form, value, highAlarm, lowAlarm, text) {
  return [
    { id: key, translate: function () { return isPageCached(tdata) ? { innerHTML: text(value()) } : {}; } },
    {
      id: key + "_status",
      translate: function () {
        var limits = { highAlarm: highAlarm, lowAlarm: lowAlarm };
        return isPageCached(tdata) ? judgedLamp(name, form, value(), limits, false) : {};
      }
    }
  ];
}

function twoDecimals(unit) {
  return function (value) { return isNumber(value) ? value.toFixed(2) + unit : NO_DATA; };
}

function switchElement(id, register, mask) {
  return { id: id, translate: function () { return isPageCached(idata) ? { innerHTML: switchText(register, mask) } : {}; } };
}

// What every card type shows: measurements, video, switches and LEDs.
function cardElements() {
  return [].concat(
    measuredElements("input_voltage", "Input voltage", "voltage", function () { return inputVolts(telemetryCount(t_INPUT_VOLTAGE)); },
      QMS_INPUT_VOLTAGE_HIGH, QMS_INPUT_VOLTAGE_LOW, twoDecimals("V")),
    measuredElements("reference_voltage", "Reference voltage", "voltage", function () { return referenceVolts(telemetryCount(t_REFERENCE_VOLTAGE)); },
      QMS_REFERENCE_VOLTAGE_HIGH, QMS_REFERENCE_VOLTAGE_LOW, twoDecimals("")),
    measuredElements("chip_temperature", "Chip temperature", "temperature", function () { return chipDegrees(telemetryCount(t_CHIP_TEMPERATURE)); },
      QMS_CHIP_TEMPERATURE_HIGH, QMS_CHIP_TEMPERATURE_LOW, twoDecimals("°C")),
    [
      lampElement("video1_status", function () { return ledClass(i_HEADER_LEDS, LED_J7_8_VIDEO1, STATUS_GOOD); }),
      switchElement("sw7_1", i_MUX_ADDRESS, SW7_1),
      switchElement("sw7_2", i_MUX_ADDRESS, SW7_2),
      switchElement("sw7_3", i_MUX_ADDRESS, SW7_3),
      switchElement("sw7_4", i_MODE_SWITCHES, SW7_4_NON_MSA),
      switchElement("sw2_1", i_DIRECTION_SWITCHES, SW2_1_VIDEO1_INPUT),
      switchElement("sw6_1", i_DIRECTION_SWITCHES, SW6_1_VIDEO2_INPUT),
      lampElement("led_j7_5", function () { return ledClass(i_HEADER_LEDS, LED_J7_5_DIAGNOSTIC_FAULT, STATUS_ERROR); }),
      lampElement("led_j7_7", function () { return ledClass(i_HEADER_LEDS, LED_J7_7_LINK1, STATUS_GOOD); }),
      lampElement("led_j7_6", function () { return ledClass(i_HEADER_LEDS, LED_J7_6_LINK2, STATUS_GOOD); }),
      lampElement("led_j7_8", function () { return ledClass(i_HEADER_LEDS, LED_J7_8_VIDEO1, STATUS_GOOD); }),
      lampElement("led_j7_9", function () { return ledClass(i_HEADER_LEDS, LED_J7_9_VIDEO2, STATUS_GOOD); }),
      lampElement("led_d2", function () { return ledClass(i_VIDEO_OUT_LEDS, LED_D2_VIDEO1_OUT, STATUS_GOOD); }),
      lampElement("led_d7", function () { return ledClass(i_VIDEO_OUT_LEDS, LED_D7_VIDEO2_OUT, STATUS_GOOD); })
    ],
    opticalElements("sfp_temperature", "temperature", OPTICAL_CHANNELS.first),
    opticalElements("sfp_voltage", "voltage", OPTICAL_CHANNELS.first));
}

var VIDEO2_ELEMENT = lampElement("video2_status", function () {
  return ledClass(i_HEADER_LEDS, LED_J7_9_VIDEO2, STATUS_GOOD);
});

function msaOpticalElements() {
  var first = OPTICAL_CHANNELS.first;
  return [].concat(
    [
      identityElement("wavelength", function () { return wavelengthText(first); }),
      identityElement("sfp_serial_number", function () { return a0Text(sfpA0_VENDOR_SN, sfpA0_VENDOR_SN_LENGTH) || NO_DATA; }),
      identityElement("sfp_date_code", function () { return a0Text(sfpA0_DATE_CODE, sfpA0_DATE_CODE_LENGTH); })
    ],
    opticalElements("tx_power", "txPower", first),
    opticalElements("rx_power", "rxPower", first),
    opticalElements("tx_bias", "bias", first));
}

// The second transmitter's wavelength, or the first's when its serial ID page did not answer.
function secondWavelengthText() {
  if (channelAbsent(OPTICAL_CHANNELS.second) || !isPageCached(B0Addr)) {
    return wavelengthText(OPTICAL_CHANNELS.first);
  }
  return wavelengthText(OPTICAL_CHANNELS.second);
}

// Per card type: the elements it adds, the rows it hides, the rows it shows.
var CARD_TYPES = {};
CARD_TYPES[ConsoleMSA] = {
  elements: function () { return msaOpticalElements().concat([linkElement("link1_rx", OPTICAL_CHANNELS.first)]); },
  hide: ["link2_row", "video2_row"],
  show: []
};
CARD_TYPES[RemoteMSA] = {
  elements: msaOpticalElements,
  hide: ["link_table", "video2_row"],
  show: []
};
CARD_TYPES[ConsoleNonMSA] = {
  elements: function () {
    return [VIDEO2_ELEMENT, linkElement("link1_rx", OPTICAL_CHANNELS.first),
      linkElement("link2_rx", OPTICAL_CHANNELS.second)].concat(
      opticalElements("rx_power_port1", "rxPower", OPTICAL_CHANNELS.first),
      opticalElements("rx_power_port2", "rxPower", OPTICAL_CHANNELS.second));
  },
  hide: ["sfp_serial_row", "sfp_date_row", "wavelength_row", "rx_power_row", "tx_power_row", "tx_bias_row"],
  show: ["rx_port1_row", "rx_port2_row"]
};
CARD_TYPES[RemoteNonMSA] = {
  elements: function () {
    return [VIDEO2_ELEMENT,
      identityElement("wavelength_tx1", function () { return wavelengthText(OPTICAL_CHANNELS.first); }),
      identityElement("wavelength_tx2", secondWavelengthText)].concat(
      opticalElements("tx_power_port1", "txPower", OPTICAL_CHANNELS.first, portDBmLimit),
      opticalElements("tx_power_port2", "txPower", OPTICAL_CHANNELS.second, portDBmLimit));
  },
  hide: ["link_table", "sfp_serial_row", "sfp_date_row", "wavelength_row", "rx_power_row", "tx_power_row",
    "tx_bias_row"],
  show: ["wavelength_tx1_row", "wavelength_tx2_row", "tx_port1_row", "tx_port2_row"]
};
CARD_TYPES[UnknownBoard] = { elements: function () { return []; }, hide: [], show: [] };

function setRowsHidden(ids, hidden) {
  ids.forEach(function (id) {
    document.getElementById(id).classList.toggle("hidden", hidden);
  });
}

// ---------------------------------------------------------------------------------------------
// Refresh list and first load

// The second channel's reads come last, so that a single-channel card can drop them.
var SECOND_CHANNEL_COMMANDS = 4;

function mainViewRefreshList() {
  return ["z", "i", "t",
    qmsBusSelectCommand(QMS_MUX_OPTICS), qmsSlotReadCommand(A2Addr),
    qmsBusSelectCommand(QMS_MUX_OPTICS), qmsSlotReadCommand(A0Addr),
    qmsBusSelectCommand(QMS_MUX_EEPROM), qmsSlotReadCommand(QMS_EEPROM),
    qmsBusSelectCommand(QMS_MUX_OPTICS), qmsSlotReadCommand(B0Addr),
    qmsBusSelectCommand(QMS_MUX_OPTICS), qmsSlotReadCommand(B2Addr)];
}

// An optical channel has been read, or has failed to answer, or never will (offline).
function channelSettled(channel) {
  return channelCached(channel) || channelAbsent(channel) || offlineModeOn();
}

// Everything the first load decodes has arrived. The rule of waiting for all seven slots would
// wait for ever on a card without a second channel, which never answers its reads.
function firstLoadReady() {
  return [idata, tdata, QMS_EEPROM].every(isPageCached) &&
    channelSettled(OPTICAL_CHANNELS.first) && channelSettled(OPTICAL_CHANNELS.second);
}

function refreshList() {
  return specs.dataset.refresh.local[0];
}

function restartRefresh() {
  startMediaConverterDataRefresh();
}

// The list changes once: a single-channel card loses the second channel's reads, and the XFP
// probe is dropped after its one answer.
function shortenRefreshList(type) {
  if (offlineModeOn()) {
    return;
  }
  var list = refreshList();
  if (isMsaType(type)) {
    list.splice(list.length - SECOND_CHANNEL_COMMANDS, SECOND_CHANNEL_COMMANDS);
    restartRefresh();
  }
  if (list[0] === "z") {
    list.shift();
    restartRefresh();
  }
}

function cardInformation(type) {
  var texts = {
    qms_serial_number: eepromText(QMS_SERIAL_NUMBER),
    qms_date_code: eepromText(QMS_DATE_CODE),
    qms_pcb_part_number: eepromText(QMS_PCB_PART_NUMBER),
    qms_assembly_part_number: eepromText(QMS_ASSEMBLY_PART_NUMBER),
    qms_firmware_revision: firmwareText(registerByte(tdata, t_FIRMWARE_REVISION)),
    qms_card_mode: cardModeText(type),
    qms_description: isPageCached(A0Addr) ? descriptionText(registerByte(A0Addr, sfpA0_IDENTIFIER)) : NO_DATA
  };
  Object.keys(texts).forEach(function (id) {
    setElementContent(document.getElementById(id), texts[id]);
  });
}

function completeFirstLoad() {
  restPreloadIndicator();
  var type = DeterminePluggedBoard();
  var cardType = CARD_TYPES[type];
  setRowsHidden(cardType.hide, true);
  setRowsHidden(cardType.show, false);
  var elements = cardElements().concat(cardType.elements());
  shortenRefreshList(type);
  elements.forEach(translateSpecsElement);
  cardInformation(type);
  specs.elements = elements;
}

function preloadElement() {
  return {
    id: "",
    operation: function () {
      if (firstLoadReady()) {
        completeFirstLoad();
      }
    }
  };
}

function mainview_specs() {
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [mainViewRefreshList(), []], remote: [[], []] }
  };
  this.elements = [preloadElement()];
}

var specs = new mainview_specs();

startMediaConverterScreen(function () {
  screensQMR(false);
}, replayOrForgetCardSlots);
