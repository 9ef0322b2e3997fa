'use strict';
// The link history's decoding (link-values.js) and event detection (link-events.js): values
// against the transceiver's limits (at a limit, crossing back, no data), link lamps, counter
// increments across a reset and a 32-bit wrap, and the values read from the cache.
const { test, describe, before } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
// The functions handed to run() are page code, run in the page window:
/* global counterIncrement, detectLinkEvents, linkReadings */

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js', 'scripts/link-values.js', 'scripts/link-events.js'];

const NEAR_A0 = 0x38;
const NEAR_A2 = 0x39;
const NEAR_FPGA0 = 0x42;
const FAR_A0 = 0x58;
const FAR_A2 = 0x59;

function emptySpaces() {
  return [0, 1, 2].map(() => new Array(128).fill(null));
}

// pages: { address: { register: byte | [byte, ...] (consecutive) } }; every other register 00.
function cacheOf(pages) {
  const local = emptySpaces();
  for (const [address, registers] of Object.entries(pages)) {
    const cells = new Array(256).fill('00');
    for (const [register, bytes] of Object.entries(registers)) {
      [].concat(bytes).forEach((byte, k) => {
        cells[Number(register) + k] = byte.toString(16).toUpperCase().padStart(2, '0');
      });
    }
    local[0][Number(address)] = cells;
  }
  return { local, remote: emptySpaces() };
}

const be16 = (value) => [(value >> 8) & 0xFF, value & 0xFF];

function limitBlock(register, counts) {
  const block = {};
  counts.forEach((value, k) => { block[register + 2 * k] = be16(value & 0xFFFF); });
  return block;
}

const INTERNAL = { 92: 0x60 };
// Received power limits in 0.1 µW: 0, -20, -1, -18 dBm.
function a2Page({ rx, tx }) {
  return {
    ...limitBlock(32, [10000, 100, 7943, 158]),
    96: be16(35 * 256), 98: be16(33000), 100: be16(10500), 102: be16(tx), 104: be16(rx),
  };
}

const RX_LIMITS = { alarmLow: -20, warnLow: -18, warnHigh: -1, alarmHigh: 0 };
const FAR_RX = { key: 'far.rxPower', side: 'far', quantity: 'rxPower', label: 'Far received power',
  unit: 'dBm', plot: 'rxPower' };

let page;
before(async () => {
  page = await openPage({ scripts: SCRIPTS });
});

function run(code, ...args) {
  page.window.testArgs = JSON.parse(JSON.stringify(args));
  return page.run(`(${code})(...testArgs)`);
}

describe('counter increments', () => {
  const TOP = 4294967296;
  const cases = [
    { name: 'climbing', previous: 10, current: 13, increment: 3 },
    { name: 'unchanged', previous: 10, current: 10, increment: 0 },
    { name: 'first reading', previous: null, current: 10, increment: null },
    { name: 'no data now', previous: 10, current: null, increment: null },
    { name: 'cleared by a statistics reset', previous: 1000, current: 3, increment: 3 },
    { name: 'cleared from a large count', previous: 3000000000, current: 10, increment: 10 },
    { name: 'round its 32 bits', previous: TOP - 2, current: 5, increment: 7 },
    { name: 'round from the top exactly', previous: TOP - 1, current: 0, increment: 1 },
    { name: 'cleared, just beyond what a wrap can be', previous: TOP - 16777216, current: 1,
      increment: 1 },
  ];
  for (const { name, previous, current, increment } of cases) {
    test(name, () => {
      assert.equal(run((p, c) => counterIncrement(p, c), previous, current), increment);
    });
  }
});

// Runs a sequence of far received powers (null: no data, "-inf": no light) through the
// detection; the events' severity and text.
function limitEventsOf(values, limits = RX_LIMITS) {
  return run((sequence, rxLimits, entry) => {
    const state = {};
    const events = [];
    sequence.forEach((value, k) => {
      const v = value === '-inf' ? -Infinity : value;
      const readings = { values: { 'far.rxPower': v }, counters: {}, lamps: {},
        limits: { 'far.rxPower': rxLimits } };
      detectLinkEvents(state, readings, [entry], 1000 * (k + 1)).events.forEach((event) => {
        events.push({ t: event.t, severity: event.severity, kind: event.kind, text: event.text,
          side: event.side, series: event.series, value: event.value, limit: event.limit });
      });
    });
    return events;
  }, values, limits, FAR_RX);
}

describe('values against their limits', () => {
  const LOW_ALARM = ['alarm', 'Far received power -20 dBm at or below its low alarm limit -20 dBm'];
  const cases = [
    { name: 'equal to the low alarm limit is an alarm', values: [-10, -20], events: [LOW_ALARM] },
    { name: 'equal to the low warning limit is a warning', values: [-10, -18],
      events: [['warning', 'Far received power -18 dBm at or below its low warning limit -18 dBm']] },
    { name: 'equal to the high alarm limit', values: [-10, 0],
      events: [['alarm', 'Far received power 0 dBm at or above its high alarm limit 0 dBm']] },
    { name: 'just inside a limit is nothing', values: [-10, -17.99, -1.01], events: [] },
    { name: 'crossing back', values: [-10, -20, -10],
      events: [LOW_ALARM, ['info', 'Far received power -10 dBm back within its limits']] },
    { name: 'from alarm to warning', values: [-20, -19],
      events: [LOW_ALARM, ['warning', 'Far received power -19 dBm at or below its low warning limit -18 dBm']] },
    { name: 'staying beyond a limit is told once', values: [-20, -21, -25], events: [LOW_ALARM] },
    { name: 'no data keeps the last range', values: [-20, null, null, -22], events: [LOW_ALARM] },
    { name: 'no data, then back within', values: [-20, null, -10],
      events: [LOW_ALARM, ['info', 'Far received power -10 dBm back within its limits']] },
    { name: 'beyond a limit at the first reading', values: [-20], events: [LOW_ALARM] },
    { name: 'within at the first reading', values: [-10], events: [] },
    { name: 'no data at all', values: [null, null], events: [] },
    { name: 'no light', values: [-10, '-inf'],
      events: [['alarm', 'Far received power no light at or below its low alarm limit -20 dBm']] },
  ];
  for (const { name, values, events } of cases) {
    test(name, () => {
      assert.deepEqual(limitEventsOf(values).map((event) => [event.severity, event.text]), events);
    });
  }

  test('unknown limits tell nothing', () => {
    const unknown = { alarmLow: null, warnLow: null, warnHigh: null, alarmHigh: null };
    assert.deepEqual(limitEventsOf([-10, -30, -10], unknown), []);
  });

  test('an event names its series, side, time, value and limit', () => {
    const [event] = limitEventsOf([-10, -21.456]);
    assert.deepEqual(event, { t: 2000, severity: 'alarm', kind: 'limit', side: 'far',
      series: 'far.rxPower', value: -21.456, limit: -20,
      text: 'Far received power -21.46 dBm at or below its low alarm limit -20 dBm' });
  });

  test('no light is kept as no value', () => {
    const event = limitEventsOf(['-inf'])[0];
    assert.equal(event.value, null);
  });
});

describe('link lamps and counters', () => {
  test('a link fault and its end are told once each; no data tells nothing', () => {
    const events = run(() => {
      const state = {};
      return [true, false, false, null, false, true].flatMap((up, k) => detectLinkEvents(state,
        { values: {}, counters: {}, limits: {}, lamps: { far: { present: true, up } } }, [],
        k * 1000).events.map((event) => [event.t, event.side, event.severity, event.text]));
    });
    assert.deepEqual(events, [[1000, 'far', 'alarm', 'Far side: link fault'],
      [5000, 'far', 'info', 'Far side: link restored']]);
  });

  test('counters give increments across a reset and a wrap, and events when they climb', () => {
    const result = run((entry) => {
      const state = {};
      return [4294967290, 4294967290, 4, null, 6, 2].map((count, k) => {
        const step = detectLinkEvents(state, { values: {}, limits: {}, lamps: {},
          counters: { 'near.linkLossCount': count } }, [entry], k * 1000);
        return { v: step.sample.v['near.linkLossCount'],
          events: step.events.map((event) => event.text) };
      });
    }, { key: 'near.linkLossCount', side: 'near', quantity: 'linkLossCount', label: 'Near link losses',
      unit: 'count', plot: 'linkLossCount' });
    assert.deepEqual(result, [
      { v: null, events: [] },
      { v: 0, events: [] },
      { v: 10, events: ['Near link losses increased by 10'] }, // round the 32 bits
      { v: null, events: [] },
      { v: 2, events: ['Near link losses increased by 2'] }, // counted on from before the gap
      { v: 2, events: ['Near link losses increased by 2'] }, // cleared and counted 2 since
    ]);
  });
});

describe('values read from the cache', () => {
  // Near receives 0.05 mW (-13.01 dBm) and sends 0.5 mW (-3.01 dBm); far receives 0.1 mW
  // (-10 dBm) and sends 0.2 mW (-6.99 dBm).
  const PAGES = {
    [NEAR_A0]: INTERNAL, [NEAR_A2]: a2Page({ rx: 500, tx: 5000 }),
    [FAR_A0]: INTERNAL, [FAR_A2]: a2Page({ rx: 1000, tx: 2000 }),
    [NEAR_FPGA0]: { 0x06: 0x10, 0x28: [5, 0, 0, 1] },
  };

  function readingsWith(pages, stale = []) {
    page.window.i2c = page.window.JSON.parse(JSON.stringify(cacheOf(pages)));
    return run((staleList) => linkReadings((p) => staleList.indexOf(p) < 0), stale);
  }

  test('every transceiver value, the loss into each side and the limits', () => {
    const readings = readingsWith(PAGES);
    assert.equal(readings.values['near.rxPower'], -13.010299957);
    assert.equal(readings.values['far.rxPower'], -10);
    assert.equal(readings.values['near.txPower'], -3);
    assert.equal(readings.values['near.temperature'], 35);
    assert.equal(readings.values['near.supplyVoltage'], 3.3);
    assert.equal(readings.values['near.laserBias'], 21);
    // Into near: far sends -7.0 dBm, near receives -13.01 dBm.
    assert.ok(Math.abs(readings.values['near.lossIn'] - 6.01) < 0.001, readings.values['near.lossIn']);
    assert.ok(Math.abs(readings.values['far.lossIn'] - 7) < 0.001, readings.values['far.lossIn']);
    assert.deepEqual(readings.limits['far.rxPower'],
      { alarmLow: -20, warnLow: -18.013429130, warnHigh: -1.000154375, alarmHigh: 0 });
    assert.equal(readings.counters['near.linkLossCount'], 0x01000005);
    assert.deepEqual(readings.lamps.near, { present: true, up: true });
  });

  test('pages not read lately, or never, give no values', () => {
    const stale = readingsWith(PAGES, [NEAR_A2, NEAR_FPGA0]);
    assert.equal(stale.values['near.rxPower'], null);
    assert.equal(stale.values['near.lossIn'], null);
    assert.equal(stale.values['far.lossIn'], null);
    assert.equal(stale.values['far.rxPower'], -10);
    assert.equal(stale.counters['near.linkLossCount'], null);
    assert.deepEqual(stale.lamps.near, { present: null, up: null });

    const none = readingsWith({});
    assert.ok(Object.values(none.values).every((value) => value === null));
    assert.ok(Object.values(none.counters).every((value) => value === null));
  });

  test('an empty cage gives no values', () => {
    const readings = readingsWith({ ...PAGES, [FAR_A0]: {}, [FAR_A2]: {} });
    assert.equal(readings.values['far.rxPower'], null);
    assert.equal(readings.values['far.temperature'], null);
    assert.equal(readings.values['near.lossIn'], null);
    assert.equal(readings.limits['far.rxPower'], undefined);
  });

  test('every series has a key of its side and quantity, near and far of a quantity together', () => {
    const series = page.run('LINK_SERIES');
    for (const entry of series) assert.equal(entry.key, `${entry.side}.${entry.quantity}`);
    const plots = series.map((entry) => entry.plot);
    assert.deepEqual(plots.filter((plot, k) => k % 2 === 0), plots.filter((plot, k) => k % 2 === 1));
    assert.ok(series.some((entry) => entry.key === 'far.crcErrorCount' && entry.unit === 'count'));
  });
});

describe('the runtime feeds the host', () => {
  const { pageReply } = require('./support/replies');
  const NEAR_EEPROM7 = 0x41;
  const serial = (text) => Object.fromEntries([...text].map((c, k) => [k, c.charCodeAt(0)]));

  async function connectedPage() {
    const feed = await openPage({ scripts: SCRIPTS, session: { board_status: '2' } });
    feed.run('init_qtcomms(() => {})');
    await feed.settle();
    return feed;
  }

  // Registers as cacheOf takes them: a value or consecutive bytes.
  function reply(feed, address, registers) {
    const bytes = {};
    for (const [register, value] of Object.entries(registers)) {
      [].concat(value).forEach((byte, k) => { bytes[Number(register) + k] = byte; });
    }
    feed.bridge.emit('replyrecvd', pageReply(address, bytes));
  }

  const parsedCalls = (feed, method) => feed.bridge.callsOf(method).map((args) => JSON.parse(args[0]));

  test('samples once a second after the unit is known, and starts anew for another unit', async () => {
    const feed = await connectedPage();
    reply(feed, NEAR_A0, INTERNAL);
    reply(feed, NEAR_A2, a2Page({ rx: 1000, tx: 5000 }));
    // The unit is not known yet: nothing is kept.
    assert.equal(feed.bridge.callsOf('history_append').length, 0);
    reply(feed, NEAR_EEPROM7, serial('SN-0001'));
    const begun = parsedCalls(feed, 'history_begin');
    assert.equal(begun.length, 1);
    assert.equal(begun[0].unit, 'SN-0001');
    assert.equal(begun[0].board, 'K57-QMR');
    assert.ok(begun[0].series.some((entry) => entry.key === 'near.rxPower'));
    let samples = parsedCalls(feed, 'history_append');
    assert.equal(samples.length, 1);
    assert.equal(samples[0].v['near.rxPower'], -10);
    assert.equal(samples[0].v['far.rxPower'], null);

    // Within the second: no sample; after it, one.
    feed.clock.tick(500);
    reply(feed, NEAR_A2, a2Page({ rx: 500, tx: 5000 }));
    assert.equal(parsedCalls(feed, 'history_append').length, 1);
    feed.clock.tick(500);
    reply(feed, NEAR_A2, a2Page({ rx: 500, tx: 5000 }));
    samples = parsedCalls(feed, 'history_append');
    assert.equal(samples.length, 2);
    assert.equal(samples[1].t - samples[0].t, 1000);
    assert.ok(Math.abs(samples[1].v['near.rxPower'] + 13.0103) < 0.001);
    assert.ok(feed.bridge.callsOf('history_limits').length >= 1);

    // The same unit again keeps its history; another one starts a new one.
    feed.clock.tick(1000);
    reply(feed, NEAR_EEPROM7, serial('SN-0001'));
    assert.equal(feed.bridge.callsOf('history_begin').length, 1);
    feed.clock.tick(1000);
    reply(feed, NEAR_EEPROM7, serial('SN-0002'));
    assert.deepEqual(parsedCalls(feed, 'history_begin').map((unit) => unit.unit), ['SN-0001', 'SN-0002']);
    assert.deepEqual(feed.errors, []);
  });

  test('board status changes become events; "Connected" once the unit is known', async () => {
    const feed = await connectedPage();
    feed.bridge.emit('board_status', 3);
    feed.bridge.emit('board_status', 3);
    feed.bridge.emit('board_status', 2);
    let events = parsedCalls(feed, 'history_add_events').flat();
    assert.deepEqual(events.map((event) => [event.kind, event.severity, event.text]),
      [['status', 'alarm', 'Board status: Lost']]);
    feed.bridge.emit('info_msg', 'Command Timed Out');
    reply(feed, NEAR_EEPROM7, serial('SN-0001'));
    events = parsedCalls(feed, 'history_add_events').flat();
    assert.deepEqual(events.map((event) => event.text), ['Board status: Lost',
      'Board status: Command Timed Out', 'Board status: Connected']);
  });

  test('offline, nothing is kept', async () => {
    const feed = await openPage({ scripts: SCRIPTS,
      session: { board_status: '2', offline_mode: 'true' } });
    feed.run('init_qtcomms(() => {})');
    await feed.settle();
    reply(feed, NEAR_EEPROM7, serial('SN-0001'));
    reply(feed, NEAR_A2, a2Page({ rx: 1000, tx: 5000 }));
    assert.equal(feed.bridge.callsOf('history_begin').length, 0);
    assert.equal(feed.bridge.callsOf('history_append').length, 0);
  });
});
