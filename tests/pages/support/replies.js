'use strict';
// Reply texts as the host signals them to a page (replyrecvd): model line, echoed command,
// then the unit's data, each byte as two hexadecimal digits and a blank.
const MODEL = 'K57-QMR\r\n';

function hex2(value) {
  return value.toString(16).toUpperCase().padStart(2, '0');
}

function dataText(bytes) {
  return bytes.map((byte) => `${hex2(byte)} `).join('');
}

function readCommand(page, reg = 0, count = 256) {
  const countText = count === 256 ? '0100' : count.toString(16).toUpperCase().padStart(4, '0');
  return `v ${hex2(page)} ${hex2(reg)} ${countText}\r\n`;
}

// A whole page whose registers are 0 except those given ({register: value}).
function pageBytes(registers = {}, fill = 0) {
  const bytes = new Array(256).fill(fill);
  for (const [reg, value] of Object.entries(registers)) bytes[Number(reg)] = value;
  return bytes;
}

function pageReply(page, registers = {}, { model = MODEL, fill = 0 } = {}) {
  return model + readCommand(page) + dataText(pageBytes(registers, fill));
}

module.exports = { MODEL, hex2, dataText, readCommand, pageBytes, pageReply };
