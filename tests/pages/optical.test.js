'use strict';
// The optical screen with its real scripts, driven through the fake bridge: the test plays the
// host, answering the screen's polling list one pass at a time from a small model of the six
// pages it reads.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { MODEL } = require('./support/replies');
const { openScreen, pollingList, answerPass } = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js', 'K57-QMR/scripts/common.js', 'K57-QMR/scripts/optical.js'];
const PAGE_PATH = '/html/K57-QMR/optical.html';

const be16 = (value) => [(value >> 8) & 0xFF, value & 0xFF];
const dBmCounts = (dBm) => Math.round(10 ** (dBm / 10) * 10000);

// {register: byte | [bytes]} -> {register: byte}
function flat(registers) {
  const out = {};
  for (const [register, bytes] of Object.entries(registers)) {
    [].concat(bytes).forEach((byte, k) => { out[Number(register) + k] = byte; });
  }
  return out;
}

function text(serial) {
  return [...serial.padEnd(16, ' ')].map((c) => c.charCodeAt(0));
}

function limitBlock(register, counts) {
  const block = {};
  counts.forEach((value, k) => { block[register + 2 * k] = be16(value & 0xFFFF); });
  return block;
}

// An internally calibrated transceiver with the usual limits (temperature 80/-10/75/-5,
// supply 3.6/3.0/3.5/3.1 V, bias 60/2/50/4 mA, Tx 0/-10/-1/-9 dBm, Rx 0/-20/-1/-18 dBm).
function sfp({ temperature = 35, supply = 33000, bias = 10500, tx = -5, rx = -8.5, serial = 'KO2401150123',
  limits = {} } = {}) {
  return {
    a0: flat({ 0: 0x03, 60: be16(1310), 68: text(serial), 92: 0x68 }),
    a2: flat({
      ...limitBlock(0, limits.temperature || [80 * 256, -10 * 256, 75 * 256, -5 * 256]),
      ...limitBlock(8, limits.supply || [36000, 30000, 35000, 31000]),
      ...limitBlock(16, [30000, 1000, 25000, 2000]),
      ...limitBlock(24, [10000, 1000, 7943, 1259]),
      ...limitBlock(32, [10000, 100, 7943, 158]),
      96: be16(Math.round(temperature * 256) & 0xFFFF), 98: be16(supply), 100: be16(bias),
      102: be16(tx === null ? 0 : dBmCounts(tx)), 104: be16(rx === null ? 0 : dBmCounts(rx)),
    }),
  };
}

function unitPages({ near = sfp(), far = sfp({ tx: -4.8, rx: -8.1, serial: 'KO2401150124' }),
  nearLink = 0x30, farLink = 0x30, nearCounts = {}, farCounts = {} } = {}) {
  return {
    0x38: near.a0, 0x39: near.a2, 0x58: far.a0, 0x59: far.a2,
    0x42: flat({ 0x06: nearLink, ...nearCounts }), 0x62: flat({ 0x06: farLink, ...farCounts }),
  };
}

class OpticalScreen {
  constructor(page, pages) {
    this.page = page;
    this.pages = pages;
  }

  static async open(pages, { session = {}, connect = true } = {}) {
    const page = await openScreen({ html: 'K57-QMR/optical.html', path: PAGE_PATH, scripts: SCRIPTS, session });
    const screen = new OpticalScreen(page, pages);
    if (connect) page.bridge.emit('board_status', 2);
    return screen;
  }

  // Answers one pass of the polling list; `short` gives pages answered with fewer bytes.
  poll({ pages = this.pages, only = null, short = {} } = {}) {
    this.pages = pages;
    answerPass(this.page, pages, { lengths: short, only });
  }

  text(id) {
    return this.page.byId(id).textContent;
  }

  cls(id) {
    return this.page.byId(id).className;
  }

  row(side, suffix) {
    const id = `${side}_sfp1_${suffix}`;
    return [this.text(`${id}_low`), this.text(`${id}_high`), this.text(id), this.cls(`${id}_status`)];
  }

  valueCells() {
    return [...this.page.document.querySelectorAll('.value')].map((cell) => cell.textContent);
  }
}

describe('before every page is in', () => {
  test('every value reads ND, the reset buttons are grey, and the screen polls the six pages', async () => {
    const screen = await OpticalScreen.open(unitPages());
    assert.deepEqual(pollingList(screen.page), ['42', '62', '38', '39', '58', '59']
      .map((p) => `v ${p} 00 0100\r\n`));
    screen.poll({ only: [0x42, 0x62, 0x38, 0x39, 0x58] });
    assert.ok(screen.valueCells().every((value) => value === 'ND'), screen.valueCells().join('|'));
    for (const id of ['reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.cls(id), 'btn_unavailable vertical-center');
      assert.equal(screen.page.byId(id).disabled, true);
    }
    assert.equal(screen.page.byId('preload_data').className, 'fa fa-refresh fa-spin');
    assert.deepEqual(screen.page.errors, []);
  });
});

describe('rows of each side', () => {
  test('internally calibrated near SFP: values, own limits, identification and counters', async () => {
    const screen = await OpticalScreen.open(unitPages({
      nearCounts: { 0x28: [0x05, 0x01, 0x00, 0x80], 0x13: 0x02, 0x5F: 0x01, 0x63: 0x00, 0x67: 0x80 },
    }));
    screen.poll();
    assert.equal(screen.page.document.querySelector('.fa-refresh'), null, 'the indicator rests');
    assert.deepEqual(screen.row('local', 'voltage'), ['3.00 V', '3.60 V', '+3.30 V', 'status good']);
    assert.deepEqual(screen.row('local', 'temperature'), ['-10.0°C', '80.0°C', '35.0°C', 'status good']);
    assert.deepEqual(screen.row('local', 'tx_power'), ['-10.00 dBm', '0.00 dBm', '-5.00 dBm', 'status good']);
    assert.deepEqual(screen.row('local', 'rx_power'), ['-20.00 dBm', '0.00 dBm', '-8.50 dBm', 'status good']);
    assert.deepEqual(screen.row('local', 'bias'), ['2.0 mA', '60.0 mA', '21.0 mA', 'status good']);
    assert.equal(screen.text('local_sfp1_wavelength'), '1310 nm');
    assert.equal(screen.text('local_sfp1_serial_number'), 'KO2401150123    ');
    assert.equal(screen.text('local_sfp1_link_loss_count'), String(0x80000105), 'unsigned');
    assert.equal(screen.text('local_sfp1_crc_error_count'), String(0x80000102));
    assert.equal(screen.text('local_sfp1_data_rate'), 'ND');
    assert.equal(screen.cls('local_sfp1_link_present'), 'status good');
    assert.equal(screen.cls('local_sfp1_link_fault'), 'status off');
    assert.equal(screen.cls('reset_local_statistics'), 'btn primary vertical-center');
    assert.equal(screen.page.byId('reset_remote_statistics').disabled, false);
    assert.deepEqual(screen.page.errors, []);
  });

  test('lamps: green, amber and red against the transceiver limits (inclusive)', async () => {
    const cases = [
      { near: { supply: 35000 }, row: 'voltage', want: 'status partial' },
      { near: { supply: 36000 }, row: 'voltage', want: 'status error' },
      { near: { supply: 30500 }, row: 'voltage', want: 'status partial' },
      { near: { temperature: 76 }, row: 'temperature', want: 'status partial' },
      { near: { temperature: -10 }, row: 'temperature', want: 'status error' },
      { near: { rx: -19 }, row: 'rx_power', want: 'status partial' },
      { near: { rx: null }, row: 'rx_power', want: 'status error', value: '-∞ dBm' },
      { near: { bias: 26000 }, row: 'bias', want: 'status partial' },
    ];
    const screen = await OpticalScreen.open(unitPages());
    for (const c of cases) {
      screen.poll({ pages: unitPages({ near: sfp(c.near) }) });
      const [, , value, lamp] = screen.row('local', c.row);
      assert.equal(lamp, c.want, JSON.stringify(c.near));
      if (c.value) assert.equal(value, c.value);
    }
  });

  test('far limits are the far transceiver\'s own', async () => {
    const far = sfp({ supply: 33000, limits: { supply: [34000, 32000, 33500, 32500] } });
    const screen = await OpticalScreen.open(unitPages({ far }));
    screen.poll();
    assert.deepEqual(screen.row('local', 'voltage'), ['3.00 V', '3.60 V', '+3.30 V', 'status good']);
    assert.deepEqual(screen.row('remote', 'voltage'), ['3.20 V', '3.40 V', '+3.30 V', 'status good']);
    screen.poll({ pages: unitPages({ far: sfp({ supply: 33600, limits: { supply: [34000, 32000, 33500, 32500] } }) }) });
    assert.deepEqual(screen.row('remote', 'voltage'), ['3.20 V', '3.40 V', '+3.36 V', 'status partial']);
  });

  test('link bits: no light on the near side darkens its presence and reddens the left-arrow lamp', async () => {
    const screen = await OpticalScreen.open(unitPages({ nearLink: 0x08, farLink: 0x30 }));
    screen.poll();
    assert.equal(screen.cls('local_sfp1_link_present'), 'status off');
    assert.equal(screen.cls('local_sfp1_link_fault'), 'status error');
    assert.equal(screen.cls('outbound_link1_status'), 'status error');
    assert.equal(screen.cls('inbound_link1_status'), 'status good');
    assert.equal(screen.cls('remote_sfp1_link_fault'), 'status off');
    screen.poll({ pages: unitPages({ nearLink: 0x30, farLink: 0x20 }) });
    assert.equal(screen.cls('inbound_link1_status'), 'status error', 'far link down');
    assert.equal(screen.cls('outbound_link1_status'), 'status good');
  });

  test('unit text goes in as text: a serial number with markup characters', async () => {
    const screen = await OpticalScreen.open(unitPages({ near: sfp({ serial: '<b>X</b>&amp;' }) }));
    screen.poll();
    const cell = screen.page.byId('local_sfp1_serial_number');
    assert.equal(cell.textContent, '<b>X</b>&amp;   ');
    assert.equal(cell.children.length, 0);
  });

  test('an empty near cage (zeros) reads N/A with dark lamps; the loss cells keep ND', async () => {
    const empty = { a0: {}, a2: {} };
    const screen = await OpticalScreen.open(unitPages({ near: empty }));
    screen.poll();
    assert.deepEqual(screen.row('local', 'temperature'), ['N/A', 'N/A', 'N/A', 'status off']);
    assert.deepEqual(screen.row('local', 'rx_power'), ['N/A', 'N/A', 'N/A', 'status off']);
    assert.equal(screen.text('local_sfp1_serial_number'), 'N/A');
    assert.equal(screen.text('local_sfp1_wavelength'), 'N/A');
    assert.equal(screen.text('outbound_link1_loss'), 'ND');
    assert.equal(screen.text('inbound_link1_loss'), 'ND');
    assert.deepEqual(screen.row('remote', 'voltage')[2], '+3.30 V');
  });

  test('a short A2 page: the registers it lacks read ND, not a number', async () => {
    const screen = await OpticalScreen.open(unitPages());
    screen.poll({ short: { 0x59: 100 } }); // far A2 ends before bias, Tx and Rx power
    assert.deepEqual(screen.row('remote', 'bias'), ['2.0 mA', '60.0 mA', 'ND', 'status off']);
    assert.equal(screen.row('remote', 'tx_power')[2], 'ND');
    assert.equal(screen.row('remote', 'voltage')[2], '+3.30 V');
    assert.equal(screen.text('outbound_link1_loss'), 'ND');
  });
});

describe('loss in each direction', () => {
  const cases = [
    { name: 'near Tx -2.00, far Rx -5.50: -3.50 dB', nearTx: -2, farRx: -5.5, want: '-3.50 dB' },
    { name: 'a gain of 1.20 dB reads +1.20 dB, unlike a loss', nearTx: -2, farRx: -0.8, want: '+1.20 dB' },
    { name: 'no loss', nearTx: -3, farRx: -3, want: '-0.00 dB' },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const screen = await OpticalScreen.open(unitPages({
        near: sfp({ tx: c.nearTx }), far: sfp({ rx: c.farRx }),
      }));
      screen.poll();
      assert.equal(screen.text('outbound_link1_loss'), c.want);
    });
  }

  test('both directions, and nothing received keeps the last reading', async () => {
    const screen = await OpticalScreen.open(unitPages({
      near: sfp({ tx: -5, rx: -8.6 }), far: sfp({ tx: -4.8, rx: -8.9 }),
    }));
    screen.poll();
    assert.equal(screen.text('outbound_link1_loss'), '-3.90 dB');
    assert.equal(screen.text('inbound_link1_loss'), '-3.80 dB');
    screen.poll({ pages: unitPages({ near: sfp({ tx: -5, rx: -8.6 }), far: sfp({ tx: -4.8, rx: null }) }) });
    assert.equal(screen.text('outbound_link1_loss'), '-3.90 dB', 'unchanged');
    assert.equal(screen.row('remote', 'rx_power')[2], '-∞ dBm');
  });
});

describe('reset buttons', () => {
  test('a live button asks first and then resets its own side', async () => {
    const screen = await OpticalScreen.open(unitPages());
    screen.poll();
    screen.page.byId('reset_remote_statistics').click();
    await screen.page.settle();
    assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog'), [['RESET STATISTICS', 'Are you sure?']]);
    screen.page.clock.tick(1000);
    assert.deepEqual(screen.page.bridge.sent(), ['w 43 01 01 01\r\n']);
    assert.equal(screen.cls('reset_local_statistics'), 'btn_unavailable vertical-center', 'locked meanwhile');
    for (let k = 0; k < 3; k += 1) {
      const sent = screen.page.bridge.sent().at(-1);
      screen.page.bridge.emit('replyrecvd', `${MODEL}${sent}`);
      screen.page.clock.tick(1000);
    }
    assert.deepEqual(screen.page.bridge.sent().slice(1), ['w 43 01 00 87\r\n', 'w 43 01 01 87\r\n', 'w 43 01 00 87\r\n']);
    screen.page.bridge.emit('replyrecvd', `${MODEL}${screen.page.bridge.sent().at(-1)}`);
    assert.equal(screen.cls('reset_local_statistics'), 'btn primary vertical-center', 'unlocked after');
  });

  test('a grey button does nothing', async () => {
    const screen = await OpticalScreen.open(unitPages());
    screen.page.byId('reset_local_statistics').click();
    await screen.page.settle();
    assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog'), []);
  });

  test('offline mode: the cached pages show, nothing polls, the buttons stay grey', async () => {
    const live = await OpticalScreen.open(unitPages());
    live.poll();
    const cache = live.page.leave().i2c;
    const screen = await OpticalScreen.open(unitPages(), {
      session: { i2c: cache, offline_mode: 'true' }, connect: false,
    });
    assert.equal(screen.row('local', 'voltage')[2], '+3.30 V');
    assert.equal(screen.text('inbound_link1_loss'), '-3.70 dB');
    assert.deepEqual(screen.page.bridge.callsOf('start_data_refresh'), []);
    for (const id of ['reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.cls(id), 'btn_unavailable vertical-center');
    }
  });
});
