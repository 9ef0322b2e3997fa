// Main screen of the K57-XFP board: the XFP module's temperature, optical powers, amplifier gain
// and pump current, rail voltage and identity, all from its 63-byte answer to "i". Nothing is
// written to the board.

function infoByte(offset) {
  return registerByte(idata, offset);
}

function infoWord(offset) {
  return getRegisterValue(idata, offset, short, "big");
}

// 10 log10(count / reference), with three decimals; "-" in front whenever the power is not
// above 0 dBm (so the reference count itself reads "-0.000"), and no light at all as "-∞".
function xfpPowerText(count) {
  if (!isNumber(count)) {
    return NO_DATA;
  }
  if (count === 0) {
    return "-∞";
  }
  var dBm = 10 * Math.log10(count / XFP_POWER_REFERENCE_COUNT);
  return (dBm > 0 ? "" : "-") + Math.abs(dBm).toFixed(3);
}

// The module writes pump current and rail voltage as two binary-coded decimal bytes: the whole
// part and two decimal places (0x03, 0x30 is 3.30; 0x03, 0x05 is 3.05, not 3.5, which would put
// a healthy rail beyond its alarm). A byte holding a digit A-F is no decimal number: it reads as
// NaN, never as a made-up value.
function decimalDigits(byte, width) {
  var digits = zeropad(byte.toString(16), width, "0");
  return /^[0-9]+$/.test(digits) ? digits : null;
}

function xfpPointValue(offset) {
  var whole = infoByte(offset);
  var fraction = infoByte(offset + 1);
  if (!isNumber(whole) || !isNumber(fraction)) {
    return NaN;
  }
  var wholeDigits = decimalDigits(whole, 1);
  var fractionDigits = decimalDigits(fraction, 2);
  if (wholeDigits === null || fractionDigits === null) {
    return NaN;
  }
  return Number(wholeDigits + "." + fractionDigits);
}

// An identity text runs to its first "*" or the end of its range.
function xfpIdentityText(offset) {
  var text = "";
  for (var k = 0; k < xfp_IDENTITY_LENGTH; k += 1) {
    var byte = infoByte(offset + k);
    if (!isNumber(byte) || byte === xfp_IDENTITY_END) {
      break;
    }
    text += String.fromCharCode(byte);
  }
  return text;
}

function numberText(value) {
  return isNumber(value) ? String(value) : NO_DATA;
}

// The lamp of a value with alarm limits only; `name` and `form` (measuredText) are its tooltip's.
function alarmLamp(name, form, value, high, low) {
  return judgedLamp(name, form, value, { highAlarm: high, lowAlarm: low }, false);
}

function xfpElement(id, translate) {
  return { id: id, translate: function () { return isPageCached(idata) ? translate() : {}; } };
}

function textElement(id, text) {
  return xfpElement(id, function () { return { innerHTML: text() }; });
}

function xfpDisplayElements() {
  return [
    textElement("xfp_core_temperature", function () { return numberText(infoByte(xfp_CORE_TEMPERATURE)); }),
    xfpElement("xfp_core_temperature_status", function () {
      return alarmLamp("Core temperature", "temperature", infoByte(xfp_CORE_TEMPERATURE),
        XFP_TEMPERATURE_ALARM_HIGH, XFP_TEMPERATURE_ALARM_LOW);
    }),
    textElement("xfp_rx_power", function () { return xfpPowerText(infoWord(xfp_RX_POWER)); }),
    textElement("xfp_tx_power", function () { return xfpPowerText(infoWord(xfp_TX_POWER)); }),
    textElement("xfp_gain", function () { return numberText(infoWord(xfp_GAIN)); }),
    textElement("xfp_pump_current", function () { return numberText(xfpPointValue(xfp_PUMP_CURRENT)); }),
    textElement("xfp_rail_voltage", function () { return numberText(xfpPointValue(xfp_RAIL_VOLTAGE)); }),
    xfpElement("xfp_rail_voltage_status", function () {
      return alarmLamp("Rail voltage", "voltage", xfpPointValue(xfp_RAIL_VOLTAGE), XFP_RAIL_ALARM_HIGH,
        XFP_RAIL_ALARM_LOW);
    }),
    textElement("xfp_reset_cause", function () { return numberText(infoWord(xfp_RESET_CAUSE)); }),
    textElement("xfp_vendor_name", function () { return xfpIdentityText(xfp_VENDOR_NAME); }),
    textElement("xfp_vendor_part_number", function () { return xfpIdentityText(xfp_VENDOR_PART_NUMBER); }),
    textElement("xfp_vendor_serial_number", function () { return xfpIdentityText(xfp_VENDOR_SERIAL_NUMBER); }),
    textElement("xfp_application_firmware", function () {
      var firmware = infoByte(xfp_APPLICATION_FIRMWARE);
      return isNumber(firmware) ? "0x" + formByte(firmware) : NO_DATA;
    })
  ];
}

function xfpPreloadElement() {
  return {
    id: "",
    operation: function () {
      if (!isPageCached(idata)) {
        return;
      }
      restPreloadIndicator();
      var elements = xfpDisplayElements();
      elements.forEach(translateSpecsElement);
      specs.elements = elements;
    }
  };
}

function XFP_mainview_specs() {
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [["i", "z"], []], remote: [[], []] }
  };
  this.elements = [xfpPreloadElement()];
}

var specs = new XFP_mainview_specs();

startMediaConverterScreen();
