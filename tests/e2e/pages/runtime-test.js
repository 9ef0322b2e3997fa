// The standard start-up of a status screen, with a handful of decoded values.

// A register that was never read shows as "?".
function byteText(value) {
  return Number.isNaN(value) ? "?" : "0x" + formByte(value);
}

// Identification text (serial and part numbers) as a status screen shows it: every byte as the
// character it codes, up to the first zero, whatever the unit holds.
function identificationText(page, first, count) {
  var text = "";
  for (var register = first; register < first + count; register += 1) {
    var byte = getRegisterValue(page, register, onebyte);
    if (!byte) {
      break;
    }
    text += String.fromCharCode(byte);
  }
  return text;
}

function linkElement(id, lampId, page) {
  return [
    { id: id, page: page, translate: function () {
      return { innerHTML: byteText(getRegisterValue(page, 0x06, onebyte)) };
    } },
    { id: lampId, page: page, translate: function () {
      return { "class": BitSet(page, 0x06, bit4) ? STATUS_GOOD : STATUS_ERROR };
    } }
  ];
}

function runtimetest_specs() {
  this.dataset = {
    oneshot: { local: [[0x43]], remote: [] },
    refresh: { local: [[0x42, 0x62, 0x38, 0x39, 0x41]], remote: [] }
  };
  this.elements = [
    // One-shot pages are not polled: their values are shown when a polled page arrives.
    { id: "settings_valid", pages: [0x43, 0x42], translate: function () {
      return { innerHTML: String(getRegisterValue(0x43, 0x01, onebyte)) };
    } },
    { id: "board_speed", page: 0x42, translate: function () {
      return { innerHTML: getBoardSpeed(0x42) };
    } },
    { id: "tx_power", pages: [0x38, 0x39], translate: function () {
      return { innerHTML: getTxPower(0x38, 0x39).toFixed(1) + " dBm" };
    } },
    { id: "rx_power", pages: [0x38, 0x39], translate: function () {
      return { innerHTML: getRxPower(0x38, 0x39).toFixed(1) + " dBm" };
    } },
    // The motherboard's assembly part number and what follows it in its identification memory.
    { id: "part_number", page: 0x41, translate: function () {
      return { innerHTML: identificationText(0x41, 0x20, 0x40) };
    } }
  ].concat(linkElement("near_link", "near_lamp", 0x42), linkElement("far_link", "far_lamp", 0x62));
}

var specs = new runtimetest_specs();

startStatusScreen();
