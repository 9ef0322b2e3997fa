'use strict';
// The QMS2 main view with its real scripts, driven through the fake bridge: the test plays a
// QMS2 card answering the screen's refresh list, one pass at a time, from a small model of its
// "i" and "t" bytes and its pages.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { MODEL, dataText, pageBytes } = require('./support/replies');
const { openScreen, assertNoPageErrors, offlineCache, le16, textAt } = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'K57-QMS2/scripts/QMS-enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js', 'K57-QMS2/scripts/qms2-slots.js', 'K57-QMS2/scripts/main-view.js'];
const PAGE_PATH = '/html/K57-QMS2/main-view.html';

const be16 = (value) => [(value >> 8) & 0xFF, value & 0xFF];
const dBmCounts = (dBm) => Math.round(10 ** (dBm / 10) * 10000);

function flat(registers) {
  const out = {};
  for (const [register, bytes] of Object.entries(registers)) {
    [].concat(bytes).forEach((byte, k) => { out[Number(register) + k] = byte; });
  }
  return out;
}

function limitBlock(register, counts) {
  const block = {};
  counts.forEach((value, k) => { block[register + 2 * k] = be16(value & 0xFFFF); });
  return block;
}

// An internally calibrated transceiver: temperature 80/-10/75/-5, supply 3.6/3.0/3.5/3.1 V,
// bias 60/2/50/4 mA, Tx 0/-10/-1/-9 dBm, Rx 0/-20/-1/-18 dBm.
function sfp({ description = 0x03, wavelength = 1310, serial = 'QS2A24010001', date = '240115  ', tx = -3,
  rx = -9, rxLost = false } = {}) {
  return {
    a0: flat({ 0: description, 60: be16(wavelength), ...textAt(68, serial), ...textAt(84, date), 92: 0x68 }),
    a2: flat({
      ...limitBlock(0, [80 * 256, -10 * 256, 75 * 256, -5 * 256]),
      ...limitBlock(8, [36000, 30000, 35000, 31000]),
      ...limitBlock(16, [30000, 1000, 25000, 2000]),
      ...limitBlock(24, [10000, 1000, 7943, 1259]),
      ...limitBlock(32, [10000, 100, 7943, 158]),
      96: be16(38 * 256), 98: be16(33000), 100: be16(6000),
      102: be16(tx === null ? 0 : dBmCounts(tx)), 104: be16(rx === null ? 0 : dBmCounts(rx)),
      110: rxLost ? 0x02 : 0x00,
    }),
  };
}

// A console MSA card unless told otherwise; `pages` maps page -> registers, absent pages fail.
function card({ i = [0x77, 0x00, 0x02, 0x15, 0x01, 0x00, 0x00], chip = 219, firmware = 0x21,
  eeprom = { ...textAt(0x00, 'QS2-000001'), ...textAt(0x10, '20240115'), ...textAt(0x20, 'K57-QMS2'),
    ...textAt(0x30, 'PCB-3852-42') }, first = sfp(), second = null } = {}) {
  const t = pageBytes({ 0: firmware, 1: 0x82, ...le16(5, chip), ...le16(7, 1020), ...le16(9, 512) }).slice(0, 12);
  const pages = { 0x57: flat(eeprom) };
  if (first) Object.assign(pages, { 0x50: first.a0, 0x51: first.a2 });
  if (second) Object.assign(pages, { 0x58: second.a0, 0x59: second.a2 });
  return { i, t, pages };
}

function answer(command, unit) {
  const line = command.replace(/\r\n$/, '');
  if (line === 'i') return dataText(unit.i);
  if (line === 't') return dataText(unit.t);
  const read = /^v ([0-9A-F]{2}) 00 0100$/.exec(line);
  if (read) {
    const page = parseInt(read[1], 16);
    return unit.pages[page] ? dataText(pageBytes(unit.pages[page])) : '';
  }
  return ''; // "z" and the multiplexer selections carry no data
}

function refreshLists(page) {
  return page.bridge.callsOf('start_MediaConverter_data_refresh').map((args) => args[0].split('q'));
}

function pollOnce(page, unit) {
  const lists = refreshLists(page);
  for (const command of lists[lists.length - 1]) page.bridge.emit('replyrecvd', MODEL + command + answer(command, unit));
}

async function openCard(unit, { passes = 2, session = {} } = {}) {
  const page = await openScreen({ html: 'K57-QMS2/main-view.html', path: PAGE_PATH, scripts: SCRIPTS, session });
  page.bridge.emit('board_status', 2);
  for (let k = 0; k < passes; k += 1) pollOnce(page, unit);
  return page;
}

const text = (page, id) => page.byId(id).textContent;
const lamp = (page, id) => page.byId(id).className;
const shown = (page, rowId) => !page.byId(rowId).classList.contains('hidden');

const CARD_TYPES = [
  {
    name: 'console MSA', unit: card(),
    mode: 'Console, Single Receive Mode (MSA)', listLength: 8,
    shown: ['wavelength_row', 'sfp_serial_row', 'sfp_date_row', 'tx_power_row', 'rx_power_row', 'tx_bias_row',
      'link_table', 'link1_row', 'temperature_row', 'voltage_row'],
    hidden: ['link2_row', 'video2_row', 'rx_port1_row', 'tx_port1_row', 'wavelength_tx1_row'],
    values: { wavelength: '1310nm', sfp_serial_number: 'QS2A24010001', sfp_date_code: '240115', tx_power: '-3.00',
      rx_power: '-9.00', tx_bias: '12.00', tx_bias_high: '60.0mA', rx_power_low: '-20.00dBm', sfp_temperature: '38.0',
      sfp_temperature_high: '80°C', sfp_voltage: '+3.3', sfp_voltage_high: '4V', qms_description: 'Optical SFP' },
    lamps: { link1_rx: 'status good', tx_power_status: 'status good', led_j7_7: 'status good', led_j7_6: 'status off' },
  },
  {
    name: 'remote MSA', unit: card({ i: [0x77, 0x00, 0x02, 0x17, 0x00, 0x00, 0x00] }),
    mode: 'Remote, Single Transmit Mode (MSA)', listLength: 8,
    shown: ['wavelength_row', 'tx_power_row', 'rx_power_row'],
    hidden: ['link_table', 'video2_row', 'rx_port1_row', 'tx_port1_row'],
    values: { tx_power: '-3.00', sw2_1: 'On' },
    lamps: { led_j7_7: 'status off' },
  },
  {
    name: 'console non-MSA',
    unit: card({ i: [0x77, 0x00, 0x00, 0x01, 0x03, 0x01, 0x00], first: sfp({ description: 0x82, rx: -9 }),
      second: sfp({ description: 0x82, rx: null, rxLost: true }) }),
    mode: 'Console, Dual Receive Mode (Non-MSA)', listLength: 12,
    shown: ['rx_port1_row', 'rx_port2_row', 'link_table', 'link1_row', 'link2_row', 'video2_row'],
    hidden: ['sfp_serial_row', 'sfp_date_row', 'wavelength_row', 'rx_power_row', 'tx_power_row', 'tx_bias_row',
      'tx_port1_row'],
    values: { rx_power_port1: '-9.00', rx_power_port2: '-∞', rx_power_port1_high: '0.00dBm',
      qms_description: 'Dual Channel Optical SM Receiver', sw7_4: 'Off', sw6_1: 'Off' },
    lamps: { link1_rx: 'status good', link2_rx: 'status off', rx_power_port2_status: 'status error',
      video2_status: 'status good' },
  },
  {
    name: 'remote non-MSA',
    unit: card({ i: [0x77, 0x00, 0x00, 0x07, 0x00, 0x01, 0x00], first: sfp({ description: 0x81 }),
      second: sfp({ description: 0x81, wavelength: 1550, tx: -0.5 }) }),
    mode: 'Remote, Dual Transmit Mode (Non-MSA)', listLength: 12,
    shown: ['wavelength_tx1_row', 'wavelength_tx2_row', 'tx_port1_row', 'tx_port2_row', 'video2_row'],
    hidden: ['link_table', 'sfp_serial_row', 'wavelength_row', 'rx_power_row', 'tx_power_row', 'tx_bias_row',
      'rx_port1_row'],
    values: { wavelength_tx1: '1310nm', wavelength_tx2: '1550nm', tx_power_port2: '-0.50', tx_power_port1_high: '0dBm',
      tx_power_port1_low: '-10dBm', qms_description: 'Dual Channel Optical SM Transmitter' },
    lamps: { tx_power_port2_status: 'status partial', tx_power_port1_status: 'status good' },
  },
  {
    name: 'undetermined', unit: card({ i: [0x77, 0x00, 0x00, 0x01, 0x01, 0x01, 0x00] }),
    mode: 'Error', listLength: 12,
    shown: ['wavelength_row', 'tx_power_row', 'link_table', 'video2_row'],
    hidden: ['rx_port1_row', 'tx_port1_row', 'wavelength_tx1_row'],
    values: { tx_power: 'ND', wavelength: 'ND' },
    lamps: {},
  },
];

describe('QMS2 main view by card type', () => {
  for (const type of CARD_TYPES) {
    test(type.name, async () => {
      const page = await openCard(type.unit);
      assert.equal(text(page, 'qms_card_mode'), type.mode);
      for (const row of type.shown) assert.ok(shown(page, row), `${row} shown`);
      for (const row of type.hidden) assert.ok(!shown(page, row), `${row} hidden`);
      for (const [id, value] of Object.entries(type.values)) assert.equal(text(page, id), value, id);
      for (const [id, look] of Object.entries(type.lamps)) assert.equal(lamp(page, id), look, id);
      const lists = refreshLists(page);
      const last = lists[lists.length - 1];
      assert.equal(last.length, type.listLength);
      assert.notEqual(last[0], 'z\r\n', 'the XFP probe is asked once only');
      assert.equal(lists[0][0], 'z\r\n');
      assertNoPageErrors(page);
    });
  }
});

test('card information: identity texts, firmware and the shared rows', async () => {
  const page = await openCard(card({ firmware: 0x2b }));
  assert.equal(text(page, 'qms_serial_number'), 'QS2-000001');
  assert.equal(text(page, 'qms_pcb_part_number'), 'PCB-3852-42');
  assert.equal(text(page, 'qms_assembly_part_number'), 'K57-QMS2');
  assert.equal(text(page, 'qms_firmware_revision'), '2B');
  assert.equal(text(page, 'input_voltage'), '12.00V');
  assert.equal(text(page, 'reference_voltage'), '3.29');
  assert.equal(lamp(page, 'input_voltage_status'), 'status good');
  assert.equal(text(page, 'sw7_1'), 'Off');
  assert.equal(text(page, 'sw2_1'), 'Off');
  assert.equal(lamp(page, 'led_j7_5'), 'status off');
  assert.equal(lamp(page, 'video1_status'), 'status good');
});

describe('chip temperature', () => {
  const CASES = [
    { counts: 224, shown: '25.68°C', look: 'status good' },
    { counts: 225, shown: '23.83°C', look: 'status good' },
    { counts: 0, shown: '421.38°C', look: 'status error' },
  ];
  for (const c of CASES) {
    test(`${c.counts} counts`, async () => {
      const page = await openCard(card({ chip: c.counts }));
      assert.equal(text(page, 'chip_temperature'), c.shown);
      assert.equal(lamp(page, 'chip_temperature_status'), c.look);
    });
  }
});

describe('identity texts', () => {
  const CASES = [
    { name: 'unprogrammed bytes are left out', eeprom: { ...textAt(0, 'QS2'), 3: 0x2A, 4: 0xFF, ...textAt(5, '01') },
      id: 'qms_serial_number', shown: 'QS201' },
    { name: 'a range with nothing left shows ND', eeprom: Object.fromEntries([...Array(16)].map((_, k) => [0x10 + k, 0xFF])),
      id: 'qms_date_code', shown: 'ND' },
    { name: 'an unknown module description', first: sfp({ description: 0x05 }), id: 'qms_description',
      shown: 'Unknown Extended Description ID: 5' },
    { name: 'markup from the unit stays text', first: sfp({ serial: '<b>x</b>' }), id: 'sfp_serial_number',
      shown: '<b>x</b>' },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const page = await openCard(card({ ...(c.eeprom && { eeprom: c.eeprom }), ...(c.first && { first: c.first }) }));
      assert.equal(text(page, c.id), c.shown);
      assert.equal(page.byId(c.id).children.length, 0);
    });
  }
});

test('a first channel that does not answer shows N/A and dark lamps, and the view still completes', async () => {
  const page = await openCard(card({ first: null }));
  assert.equal(page.session().A0existsQMS, 'false');
  for (const id of ['tx_power', 'tx_power_low', 'sfp_temperature', 'sfp_voltage_high', 'wavelength']) {
    assert.equal(text(page, id), 'N/A', id);
  }
  assert.equal(lamp(page, 'tx_power_status'), 'status off');
  assert.equal(text(page, 'qms_card_mode'), 'Console, Single Receive Mode (MSA)');
  assert.notEqual(page.byId('preload_data')?.className, 'fa fa-refresh fa-spin');
});

test('a second channel without its serial ID page repeats the first wavelength', async () => {
  const page = await openCard(card({ i: [0x77, 0x00, 0x00, 0x07, 0x00, 0x01, 0x00], first: sfp({ description: 0x81 }) }));
  assert.equal(page.session().B0exists, 'false');
  assert.equal(text(page, 'wavelength_tx1'), '1310nm');
  assert.equal(text(page, 'wavelength_tx2'), '1310nm');
});

test('a unit that does not answer "i" and "t" is warned about and never completes', async () => {
  const page = await openCard({ i: [], t: [], pages: {} });
  assert.equal(page.byId('warning_label').style.display, 'grid');
  assert.equal(text(page, 'qms_card_mode'), 'ND');
  assert.equal(refreshLists(page).length, 1, 'the list is never shortened');
});

// The cache of one card, as session storage keeps it across screens.
function cachedCard(unit) {
  const slots = { ...unit.pages, 0x55: Object.fromEntries(unit.i.map((b, k) => [k, b])),
    0x56: Object.fromEntries(unit.t.map((b, k) => [k, b])) };
  return offlineCache(slots);
}

test('a card swapped since the cache was filled is told from its own replies, not the cache', async () => {
  const before = card({ i: [0x77, 0x00, 0x02, 0x17, 0x00, 0x00, 0x00], eeprom: textAt(0, 'OLD-CARD') });
  const now = card({ i: [0x77, 0x00, 0x00, 0x01, 0x03, 0x01, 0x00], first: sfp({ description: 0x82 }),
    second: sfp({ description: 0x82 }) });
  const page = await openCard(now, { passes: 0,
    session: { i2c: cachedCard(before), board_status: '2', A0existsQMS: 'true', B0exists: 'false' } });
  assert.equal(text(page, 'qms_card_mode'), 'ND', 'nothing is fixed from the cache while online');
  pollOnce(page, now);
  assert.equal(text(page, 'qms_card_mode'), 'Console, Dual Receive Mode (Non-MSA)');
  assert.equal(text(page, 'qms_serial_number'), 'QS2-000001');
});

test('offline, the view is told from the snapshot in the cache and polls nothing', async () => {
  const snapshot = card({ i: [0x77, 0x00, 0x02, 0x17, 0x00, 0x00, 0x00] });
  const page = await openScreen({ html: 'K57-QMS2/main-view.html', path: PAGE_PATH, scripts: SCRIPTS,
    session: { i2c: cachedCard(snapshot), offline_mode: 'true' } });
  assert.equal(text(page, 'qms_card_mode'), 'Remote, Single Transmit Mode (MSA)');
  assert.equal(text(page, 'tx_power'), '-3.00');
  assert.deepEqual(page.bridge.callsOf('start_MediaConverter_data_refresh'), []);
});
