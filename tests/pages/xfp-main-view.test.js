'use strict';
// The XFP main screen with its real scripts: the test plays an XFP module answering "i" with
// its 63 bytes (and "z" with its probe byte), and reads what the screen shows.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { MODEL, dataText } = require('./support/replies');
const { openScreen, assertNoPageErrors } = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'K57-XFP/scripts/XFP-enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js', 'K57-XFP/scripts/XFP-main-view.js'];
const PAGE_PATH = '/html/K57-XFP/XFP-main-view.html';

const be16 = (value) => [(value >> 8) & 0xFF, value & 0xFF];

function padded(text) {
  return [...text.padEnd(16, '*')].map((c) => c.charCodeAt(0));
}

// A healthy module unless told otherwise: {offset: byte | [bytes]} replaces bytes.
function statusBytes(changes = {}) {
  const bytes = new Array(63).fill(0);
  const put = (offset, values) => [].concat(values).forEach((v, k) => { bytes[offset + k] = v; });
  put(0, 40);
  put(1, be16(1000));
  put(3, be16(250));
  put(5, be16(22));
  put(7, [0x12, 0x34]);
  put(9, [0x03, 0x30]);
  put(11, be16(0x0102));
  put(13, padded('ACME'));
  put(29, padded('XFP-AMP-20'));
  put(45, padded('XA2401009'));
  put(61, 0x1a);
  for (const [offset, values] of Object.entries(changes)) put(Number(offset), values);
  return bytes;
}

async function openXfp(i, { z = [0x01] } = {}) {
  const page = await openScreen({ html: 'K57-XFP/XFP-main-view.html', path: PAGE_PATH, scripts: SCRIPTS });
  page.bridge.emit('board_status', 2);
  const lists = page.bridge.callsOf('start_MediaConverter_data_refresh').map((args) => args[0]);
  assert.deepEqual(lists, ['i\r\nqz\r\n']);
  page.bridge.emit('replyrecvd', `${MODEL}i\r\n${dataText(i)}`);
  page.bridge.emit('replyrecvd', `${MODEL}z\r\n${dataText(z)}`);
  return page;
}

const text = (page, id) => page.byId(id).textContent;
const lamp = (page, id) => page.byId(id).className;

test('a healthy module: every value, lamp and identity text', async () => {
  const page = await openXfp(statusBytes());
  const expected = {
    xfp_core_temperature: '40', xfp_rx_power: '3.010', xfp_tx_power: '-3.010', xfp_gain: '22',
    xfp_pump_current: '12.34', xfp_rail_voltage: '3.3', xfp_reset_cause: '258', xfp_vendor_name: 'ACME',
    xfp_vendor_part_number: 'XFP-AMP-20', xfp_vendor_serial_number: 'XA2401009', xfp_application_firmware: '0x1A',
  };
  for (const [id, value] of Object.entries(expected)) assert.equal(text(page, id), value, id);
  assert.equal(lamp(page, 'xfp_core_temperature_status'), 'status good');
  assert.equal(lamp(page, 'xfp_rail_voltage_status'), 'status good');
  for (const hidden of ['xfp_rx_power_status', 'xfp_tx_power_status', 'xfp_gain_status', 'xfp_pump_current_status']) {
    assert.ok(page.byId(hidden).classList.contains('hidden'), hidden);
  }
  assert.equal(page.byId('warning_label').style.display, 'none');
  assert.notEqual(page.byId('preload_data')?.className, 'fa fa-refresh fa-spin', 'the spinner rests');
  assertNoPageErrors(page);
});

describe('decoded bytes', () => {
  const CASES = [
    { name: 'rail 0x03 0x05 reads 3.05 V, two decimal places', changes: { 9: [0x03, 0x05] }, id: 'xfp_rail_voltage',
      shown: '3.05',
      lampId: 'xfp_rail_voltage_status', look: 'status good' },
    { name: 'rail 0x03 0x31 reads 3.31 V, an alarm', changes: { 9: [0x03, 0x31] }, id: 'xfp_rail_voltage', shown: '3.31',
      lampId: 'xfp_rail_voltage_status', look: 'status error' },
    { name: 'rail 0x02 0x99 reads 2.99 V, an alarm', changes: { 9: [0x02, 0x99] }, id: 'xfp_rail_voltage', shown: '2.99',
      lampId: 'xfp_rail_voltage_status', look: 'status error' },
    { name: 'hex digits in the rail are no number (3.e5 would read 300000)', changes: { 9: [0x03, 0xE5] }, id: 'xfp_rail_voltage', shown: 'ND',
      lampId: 'xfp_rail_voltage_status', look: 'status off' },
    { name: 'pump current 0x01 0x05 reads 1.05 mA', changes: { 7: [0x01, 0x05] }, id: 'xfp_pump_current',
      shown: '1.05' },
    { name: 'a hex digit in the pump current is no number', changes: { 7: [0x1F, 0x00] }, id: 'xfp_pump_current',
      shown: 'ND' },
    { name: 'core temperature 0x64 is 100, an alarm', changes: { 0: 0x64 }, id: 'xfp_core_temperature', shown: '100',
      lampId: 'xfp_core_temperature_status', look: 'status error' },
    { name: 'power of 500 counts is -0.000', changes: { 1: be16(500) }, id: 'xfp_rx_power', shown: '-0.000' },
    { name: 'power of 0 counts is no light', changes: { 3: be16(0) }, id: 'xfp_tx_power', shown: '-∞' },
    { name: 'a vendor name of four letters and stars', changes: { 13: padded('VRNX') }, id: 'xfp_vendor_name',
      shown: 'VRNX' },
    { name: 'an identity text without a star runs to its end', changes: { 29: padded('ABCDEFGHIJKLMNOP') },
      id: 'xfp_vendor_part_number', shown: 'ABCDEFGHIJKLMNOP' },
    { name: 'markup in an identity text stays text', changes: { 45: padded('<i>x</i>') },
      id: 'xfp_vendor_serial_number', shown: '<i>x</i>' },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const page = await openXfp(statusBytes(c.changes));
      assert.equal(text(page, c.id), c.shown);
      assert.equal(page.byId(c.id).children.length, 0);
      if (c.lampId) assert.equal(lamp(page, c.lampId), c.look);
    });
  }
});

test('a board that does not answer the probe is warned about, and one without "i" data shows ND', async () => {
  const page = await openXfp([], { z: [] });
  assert.equal(page.byId('warning_label').style.display, 'grid');
  for (const id of ['xfp_core_temperature', 'xfp_rail_voltage', 'xfp_vendor_name']) assert.equal(text(page, id), 'ND', id);
  assert.equal(lamp(page, 'xfp_rail_voltage_status'), 'status off');
});
