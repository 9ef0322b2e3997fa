'use strict';
// The Trends screen's arithmetic (scripts/trends-model.js): the history as the plots take it, the
// window choices, zoom and pan, what the cursor reads, the event list's filter and the limit
// bands. The drawing itself is checked in the real engine (tests/e2e/trends.test.js).
process.env.TZ = 'Europe/Berlin';
const { describe, test, before } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/trends-model.js'];
const T0 = Date.UTC(2026, 11, 13, 10, 0, 0);
const SECOND = 1000;
const MINUTE = 60 * SECOND;
const HOUR = 60 * MINUTE;

const SERIES = [
  { key: 'near.rxPower', side: 'near', quantity: 'rxPower', label: 'Near received power', unit: 'dBm', plot: 'rxPower' },
  { key: 'far.rxPower', side: 'far', quantity: 'rxPower', label: 'Far received power', unit: 'dBm', plot: 'rxPower' },
  { key: 'near.temperature', side: 'near', quantity: 'temperature', label: 'Near transceiver temperature', unit: '°C', plot: 'temperature' },
];

let page;
before(async () => {
  page = await openPage({ scripts: SCRIPTS, host: false });
});

// Runs a model function in the page with plain arguments and returns its plain result.
function call(name, ...args) {
  page.window.trendsTestArgs = JSON.parse(JSON.stringify(args));
  return page.run(`${name}.apply(null, window.trendsTestArgs)`);
}

// A history read: samples every second from T0, one column per series.
function read(columns, extra = {}) {
  const length = Math.max(...Object.values(columns).map((column) => column.length));
  return {
    series: SERIES.filter((entry) => entry.key in columns), limits: {},
    t: Array.from({ length }, (_, i) => T0 + i * SECOND), v: columns, events: [], live: true, ...extra,
  };
}

describe('the history as the plots take it', () => {
  test('columns become one point list per series; unknown values are gaps', () => {
    const history = call('historyFromRead', read({ 'near.rxPower': [-12.5, null, 'x'], 'far.rxPower': [-13, -13.1] }));
    assert.deepEqual(history.points['near.rxPower'], [{ x: T0, y: -12.5 }, { x: T0 + SECOND, y: null },
      { x: T0 + 2 * SECOND, y: null }]);
    assert.deepEqual(history.points['far.rxPower'].map((p) => p.y), [-13, -13.1, null]);
  });

  test('a sample time not after the one before it is dropped, so the plots stay in order', () => {
    const history = call('historyFromRead', {
      ...read({ 'near.rxPower': [1, 2, 3, 4] }), t: [T0, T0 + SECOND, T0 + SECOND, T0 - SECOND],
    });
    assert.deepEqual(history.points['near.rxPower'], [{ x: T0, y: 1 }, { x: T0 + SECOND, y: 2 }]);
  });

  test('events are held oldest first and a repeated event once', () => {
    const event = (t, text) => ({ t, side: 'far', severity: 'alarm', kind: 'link', text, series: '', value: null, limit: null });
    const history = call('historyFromRead', read({ 'near.rxPower': [1] }, {
      events: [event(T0 + 5 * SECOND, 'b'), event(T0, 'a'), event(T0 + 5 * SECOND, 'b'), { t: 'later' }],
    }));
    assert.deepEqual(history.events.map((e) => e.text), ['a', 'b']);
  });

  const appendCases = [
    { name: 'a newer sample adds a point to every series, null where it has no value',
      sample: { t: T0 + 2 * SECOND, v: { 'near.rxPower': -12 } }, joined: [],
      near: [-12.5, -12.4, -12], far: [-13, -13.1, null] },
    { name: 'a sample at the newest time is a repeat and is not taken',
      sample: { t: T0 + SECOND, v: { 'near.rxPower': -1 } }, joined: null, near: [-12.5, -12.4], far: [-13, -13.1] },
    { name: 'a sample without a time is not taken',
      sample: { v: { 'near.rxPower': -1 } }, joined: null, near: [-12.5, -12.4], far: [-13, -13.1] },
    { name: 'a series the table knows joins with its first value',
      sample: { t: T0 + 2 * SECOND, v: { 'near.temperature': 41.5, 'near.unknown': 3 } }, joined: ['near.temperature'],
      near: [-12.5, -12.4, null], far: [-13, -13.1, null], temperature: [41.5] },
  ];
  for (const c of appendCases) {
    test(c.name, () => {
      page.window.trendsTestArgs = [read({ 'near.rxPower': [-12.5, -12.4], 'far.rxPower': [-13, -13.1] }), c.sample, SERIES];
      const result = page.run(`(function (a) {
        var history = historyFromRead(a[0]);
        var joined = appendSample(history, a[1], a[2]);
        return { joined: joined, history: history };
      })(window.trendsTestArgs)`);
      assert.deepEqual(result.joined, c.joined);
      assert.deepEqual(result.history.points['near.rxPower'].map((p) => p.y), c.near);
      assert.deepEqual(result.history.points['far.rxPower'].map((p) => p.y), c.far);
      if (c.temperature) {
        assert.deepEqual(result.history.points['near.temperature'].map((p) => p.y), c.temperature);
        assert.deepEqual(call('plotGroups', result.history.series).map((g) => g.plot), ['rxPower', 'temperature']);
      }
    });
  }

  test('near and far of one quantity share a plot named without the side', () => {
    const groups = call('plotGroups', SERIES);
    assert.deepEqual(groups.map((g) => [g.plot, g.title, g.unit, g.series.length]),
      [['rxPower', 'Received power', 'dBm', 2], ['temperature', 'Transceiver temperature', '°C', 1]]);
  });
});

describe('time ranges', () => {
  const twoHours = read({ 'near.rxPower': [1] }, { t: [T0], v: { 'near.rxPower': [1] } });
  twoHours.t = [T0, T0 + 2 * HOUR];
  twoHours.v = { 'near.rxPower': [1, 2] };

  const windowCases = [
    { window: '10m', end: undefined, expected: { min: T0 + 2 * HOUR - 10 * MINUTE, max: T0 + 2 * HOUR } },
    { window: '1h', end: undefined, expected: { min: T0 + HOUR, max: T0 + 2 * HOUR } },
    { window: '24h', end: undefined, expected: { min: T0 + 2 * HOUR - 24 * HOUR, max: T0 + 2 * HOUR } },
    { window: 'all', end: undefined, expected: { min: T0, max: T0 + 2 * HOUR } },
    // A replay's window ends at the moment it shows.
    { window: '10m', end: T0 + HOUR, expected: { min: T0 + 50 * MINUTE, max: T0 + HOUR } },
    { window: 'all', end: T0 + HOUR, expected: { min: T0, max: T0 + 2 * HOUR } },
  ];
  for (const c of windowCases) {
    test(`window ${c.window}${c.end ? ' in a replay' : ''}`, () => {
      page.window.trendsTestArgs = [c.window, twoHours, c.end ?? null];
      const range = page.run('windowRange(windowById(trendsTestArgs[0]), historyFromRead(trendsTestArgs[1]), trendsTestArgs[2])');
      assert.deepEqual(range, c.expected);
    });
  }

  test('"All" of a single sample is a minute around it, never an empty range', () => {
    page.window.trendsTestArgs = [read({ 'near.rxPower': [1] })];
    const range = page.run('windowRange(windowById("all"), historyFromRead(trendsTestArgs[0]), null)');
    assert.deepEqual(range, { min: T0 - 30 * SECOND, max: T0 + 30 * SECOND });
  });

  const zoomCases = [
    { name: 'zooming in about the middle keeps the middle', range: { min: 0, max: 100000 }, at: 50000, factor: 0.5,
      expected: { min: 25000, max: 75000 } },
    { name: 'zooming in about a point keeps that point under the pointer', range: { min: 0, max: 100000 }, at: 80000,
      factor: 0.5, expected: { min: 40000, max: 90000 } },
    { name: 'zooming out grows the range about the pointer', range: { min: 0, max: 100000 }, at: 0, factor: 2,
      expected: { min: 0, max: 200000 } },
    { name: 'zooming stops at ten seconds', range: { min: 0, max: 12000 }, at: 6000, factor: 0.1,
      expected: { min: 1000, max: 11000 } },
    { name: 'a pointer outside the range zooms about the nearest edge', range: { min: 0, max: 100000 }, at: -5000,
      factor: 0.5, expected: { min: 0, max: 50000 } },
  ];
  for (const c of zoomCases) {
    test(c.name, () => assert.deepEqual(call('zoomedRange', c.range, c.at, c.factor), c.expected));
  }

  test('panning moves both ends; a drag picks a range either way, a click picks none', () => {
    assert.deepEqual(call('pannedRange', { min: 1000, max: 5000 }, -300), { min: 700, max: 4700 });
    assert.deepEqual(call('pickedRange', T0 + MINUTE, T0), { min: T0, max: T0 + MINUTE });
    assert.equal(call('pickedRange', T0, T0 + 9 * SECOND), null);
  });
});

describe('what the cursor reads', () => {
  const history = read({
    'near.rxPower': [-12.346, -12.5, null, -12.7],
    'far.rxPower': [-13, -13.1, -13.2, -13.3],
    'near.temperature': [41.25, 41.3, 41.35, 41.4],
  });
  // A gap of a minute after the fourth sample, then one more.
  history.t = [T0, T0 + SECOND, T0 + 2 * SECOND, T0 + 3 * SECOND, T0 + 63 * SECOND];
  for (const key of Object.keys(history.v)) history.v[key].push(-1);

  const readoutCases = [
    { name: 'on a sample', at: T0, expected: ['-12.35 dBm', '-13.00 dBm', '41.3°C'] },
    { name: 'between samples the nearest one', at: T0 + 1400, expected: ['-12.50 dBm', '-13.10 dBm', '41.3°C'] },
    { name: 'a sample whose value was unknown', at: T0 + 2 * SECOND, expected: ['ND', '-13.20 dBm', '41.4°C'] },
    { name: 'inside a gap, nothing was known', at: T0 + 30 * SECOND, expected: ['ND', 'ND', 'ND'] },
    { name: 'just within reach of the last sample before a gap', at: T0 + 5 * SECOND, expected: ['-12.70 dBm', '-13.30 dBm', '41.4°C'] },
    { name: 'before the history', at: T0 - HOUR, expected: ['ND', 'ND', 'ND'] },
  ];
  for (const c of readoutCases) {
    test(c.name, () => {
      page.window.trendsTestArgs = [history, c.at];
      const readout = page.run('cursorReadout(historyFromRead(trendsTestArgs[0]), trendsTestArgs[1])');
      assert.deepEqual(readout.map((r) => r.key), ['near.rxPower', 'far.rxPower', 'near.temperature']);
      assert.deepEqual(readout.map((r) => r.text), c.expected);
    });
  }

  const textCases = [
    [-3.456, 'dBm', '-3.46 dBm'], [1.5, 'dB', '1.50 dB'], [3.3, 'V', '3.30 V'], [6.04, 'mA', '6.0 mA'],
    [-4.96, '°C', '-5.0°C'], [3, 'count', '3'], [null, 'dBm', 'ND'],
  ];
  test('values read as the status screens show them', () => {
    for (const [value, unit, expected] of textCases) {
      assert.equal(call('trendValueText', value, unit), expected, `${value} ${unit}`);
    }
  });
});

describe('the event list', () => {
  const events = [
    { t: T0, side: 'near', severity: 'info', kind: 'status', text: 'Connected', series: '' },
    { t: T0 + 1, side: 'far', severity: 'warning', kind: 'limit', text: 'Far rx low', series: 'far.rxPower' },
    { t: T0 + 2, side: 'far', severity: 'alarm', kind: 'link', text: 'Far link fault', series: '' },
    { t: T0 + 3, side: 'near', severity: 'alarm', kind: 'limit', text: 'Near temperature high', series: 'near.temperature' },
    { t: T0 + 4, side: 'unit', severity: 'warning', kind: 'file', text: 'Snapshot written', series: '' },
    { t: T0 + 5, side: 'near', severity: 'loud', kind: 'status', text: 'No such severity', series: '' },
  ];
  const filterCases = [
    [{ side: 'all', severity: 'all' }, [4, 3, 2, 1, 0]],
    [{ side: 'far', severity: 'all' }, [2, 1]],
    [{ side: 'near', severity: 'warning' }, [3]],
    [{ side: 'all', severity: 'alarm' }, [3, 2]],
    [{ side: 'unit', severity: 'alarm' }, []],
    [{}, [4, 3, 2, 1, 0]],
  ];
  for (const [filter, expected] of filterCases) {
    test(`newest first, side ${filter.side || 'unset'} and severity ${filter.severity || 'unset'}`, () => {
      assert.deepEqual(call('eventsShown', events, filter).map((e) => e.t - T0), expected);
    });
  }

  test('a plot marks its own series\' events and those of no series', () => {
    const rx = call('plotGroups', SERIES)[0];
    assert.deepEqual(call('eventsOfPlot', events, rx).map((e) => e.t - T0), [0, 1, 2, 4, 5]);
  });
});

describe('limit bands', () => {
  const cases = [
    { limits: { alarmLow: -20, warnLow: -18, warnHigh: -1, alarmHigh: 0 },
      bands: [['alarm', -Infinity, -20], ['warning', -20, -18], ['warning', -1, 0], ['alarm', 0, Infinity]] },
    { limits: { alarmLow: null, warnLow: -18, warnHigh: null, alarmHigh: 0 },
      bands: [['warning', -Infinity, -18], ['alarm', 0, Infinity]] },
    { limits: { alarmLow: -20, warnLow: null, warnHigh: null, alarmHigh: null }, bands: [['alarm', -Infinity, -20]] },
    // Limits in the wrong order give no band that would paint the normal range.
    { limits: { alarmLow: -10, warnLow: -18, warnHigh: 5, alarmHigh: 0 },
      bands: [['alarm', -Infinity, -10], ['alarm', 0, Infinity]] },
    { limits: undefined, bands: [] },
  ];
  for (const c of cases) {
    test(JSON.stringify(c.limits) || 'no limits', () => {
      page.window.trendsTestArgs = [c.limits];
      const bands = page.run('limitBands(trendsTestArgs[0]).map(function (b) { return [b.severity, String(b.from), String(b.to)]; })');
      assert.deepEqual(bands, c.bands.map(([s, f, t]) => [s, String(f), String(t)]));
    });
  }
});

describe('time texts in local time', () => {
  // 10:00:05 UTC is 11:00:05 in Berlin in December.
  const at = T0 + 5 * SECOND;
  const cases = [
    [10 * MINUTE, '11:00:05'], [HOUR, '11:00'], [24 * HOUR, '11:00'], [48 * HOUR, '12-13 11:00'],
  ];
  for (const [span, expected] of cases) {
    test(`tick over a span of ${span / MINUTE} min`, () => assert.equal(call('tickText', at, span), expected));
  }
  test('a moment in full', () => assert.equal(call('momentText', at), '2026-12-13 11:00:05'));
});
