'use strict';
// SFP diagnostics (misc.js): each value and the transceiver's own limits for it, internally and
// externally calibrated, presence, and the loss of the link between two transceivers.
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');

const NEAR_A0 = 0x38;
const NEAR_A2 = 0x39;
const FAR_A0 = 0x58;
const FAR_A2 = 0x59;

function emptySpaces() {
  return [0, 1, 2].map(() => new Array(128).fill(null));
}

// pages: { address: { register: byte | [byte, ...] (consecutive) } }; every other register 00.
function setCache(window, pages) {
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
  window.i2c = window.JSON.parse(JSON.stringify({ local, remote: emptySpaces() }));
}

const be16 = (value) => [(value >> 8) & 0xFF, value & 0xFF];

function floatBytes(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value, false);
  return [0, 1, 2, 3].map((k) => view.getUint8(k));
}

// A limits block: high alarm, low alarm, high warning, low warning, as counts.
function limitBlock(register, counts) {
  const block = {};
  counts.forEach((value, k) => { block[register + 2 * k] = be16(value & 0xFFFF); });
  return block;
}

const INTERNAL = { 92: 0x60 };
const EXTERNAL = { 92: 0x50 };

// A transceiver that counts for the host as SFF-8472 shows in its examples.
const INTERNAL_A2 = {
  ...limitBlock(0, [80 * 256, -10 * 256, 75 * 256, -5 * 256]),
  ...limitBlock(8, [36000, 30000, 35000, 31000]),
  ...limitBlock(16, [30000, 1000, 25000, 2000]),
  ...limitBlock(24, [10000, 1000, 7943, 1259]),
  ...limitBlock(32, [10000, 100, 7943, 158]),
  96: be16(35 * 256), 98: be16(33000), 100: be16(10500), 102: be16(10000), 104: be16(5000),
};

// External calibration: temperature slope 2, offset +256 (1 degree); supply slope 1.0625,
// offset -100; bias slope 0.5; Tx slope 2.5, offset -200; Rx power 0.5c^2 + 2c + 100.
const EXTERNAL_A2 = {
  ...limitBlock(0, [40 * 256 - 128, -6 * 256 - 128, 35 * 256 - 128, -3 * 256 - 128]),
  ...limitBlock(8, [33976, 28329, 33035, 29271]),
  ...limitBlock(16, [60000, 2000, 50000, 4000]),
  ...limitBlock(24, [4080, 480, 3200, 560]),
  ...limitBlock(32, [100, 0, 60, 10]),
  56: floatBytes(0), 60: floatBytes(0), 64: floatBytes(0.5), 68: floatBytes(2), 72: floatBytes(100),
  76: [0x00, 0x80, 0x00, 0x00],
  80: [0x02, 0x80, ...be16(-200 & 0xFFFF)],
  84: [0x02, 0x00, 0x01, 0x00],
  88: [0x01, 0x10, ...be16(-100 & 0xFFFF)],
  96: be16(0x1000), 98: be16(31153), 100: be16(20000), 102: be16(4000), 104: be16(100),
};

let page;
let w;
before(async () => {
  page = await openPage({
    scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'],
    host: false,
  });
  w = page.window;
});
after(() => page.window.close());

describe('SFP values and their own limits', () => {
  const cases = [
    { name: 'internal: SFP voltage 33000 -> +3.30 V', a0: INTERNAL, a2: INTERNAL_A2, kind: 'voltage',
      value: 3.3, limits: [3.6, 3, 3.5, 3.1] },
    { name: 'internal: temperature 35 degrees, limits signed', a0: INTERNAL, a2: INTERNAL_A2,
      kind: 'temperature', value: 35, limits: [80, -10, 75, -5] },
    { name: 'internal: temperature below zero', a0: INTERNAL, a2: { ...INTERNAL_A2, 96: be16(-2560 & 0xFFFF) },
      kind: 'temperature', value: -10 },
    { name: 'internal: bias 10500 counts = 21 mA', a0: INTERNAL, a2: INTERNAL_A2, kind: 'bias',
      value: 21, limits: [60, 2, 50, 4] },
    { name: 'internal: Tx 10000 counts = 0 dBm', a0: INTERNAL, a2: INTERNAL_A2, kind: 'txPower',
      value: 0, limits: [0, -10, -1, -9] },
    { name: 'internal: Rx 5000 counts = -3.01 dBm', a0: INTERNAL, a2: INTERNAL_A2, kind: 'rxPower',
      value: -3.010299957, limits: [0, -20, -1.000154375, -18.01342913] },
    { name: 'internal: zero Rx power is minus infinity', a0: INTERNAL, a2: { ...INTERNAL_A2, 104: be16(0) },
      kind: 'rxPower', value: -Infinity },
    { name: 'internal: zero Tx power is minus infinity', a0: INTERNAL, a2: { ...INTERNAL_A2, 102: be16(0) },
      kind: 'txPower', value: -Infinity },
    // (2 x 4096 + 256) / 256 = 33; the limits through the same slope and offset: 10112 -> 80
    { name: 'external: temperature slope and offset', a0: EXTERNAL, a2: EXTERNAL_A2, kind: 'temperature',
      value: 33, limits: [80, -12, 70, -6] },
    // (1.0625 x 31153 - 100) x 0.0001 = 3.300006
    { name: 'external: supply slope and signed offset', a0: EXTERNAL, a2: EXTERNAL_A2, kind: 'voltage',
      value: 3.3, limits: [3.6, 3, 3.5, 3.1] },
    { name: 'external: bias slope 0.5 applies to the limits too', a0: EXTERNAL, a2: EXTERNAL_A2, kind: 'bias',
      value: 20, limits: [60, 2, 50, 4] },
    // 2.5 x 4000 - 200 = 9800 -> 0.98 mW; limit counts 3200 -> 7800 -> 0.78 mW -> -1.1 dBm
    { name: 'external: Tx slope and offset', a0: EXTERNAL, a2: EXTERNAL_A2, kind: 'txPower',
      value: -0.1, limits: [0, -10, -1.1, -9.2] },
    { name: 'external: an offset below the counts is no light', a0: EXTERNAL, a2: { ...EXTERNAL_A2, 102: be16(50) },
      kind: 'txPower', value: -Infinity },
    // 0.5 x 100^2 + 2 x 100 + 100 = 5300 -> 0.53 mW; limit counts 0 -> 100 -> 0.01 mW, 60 -> 2020 -> -6.95 dBm
    { name: 'external: Rx polynomial for value and limits', a0: EXTERNAL, a2: EXTERNAL_A2, kind: 'rxPower',
      value: -2.757241304, limits: [-2.757241304, -20, -6.946486306, -17.695510786] },
  ];
  for (const c of cases) {
    test(c.name, () => {
      setCache(w, { [NEAR_A0]: c.a0, [NEAR_A2]: c.a2 });
      assert.equal(w.sfpValue(c.kind, NEAR_A0, NEAR_A2), c.value);
      if (c.limits) {
        const limits = w.sfpThresholds(c.kind, NEAR_A0, NEAR_A2);
        assert.deepEqual([limits.highAlarm, limits.lowAlarm, limits.highWarning, limits.lowWarning],
          c.limits);
      }
    });
  }

  test('the named routines agree with sfpValue and the power routines', () => {
    setCache(w, { [NEAR_A0]: EXTERNAL, [NEAR_A2]: EXTERNAL_A2 });
    assert.equal(w.sfpTemperature(NEAR_A0, NEAR_A2), 33);
    assert.equal(w.sfpVoltage(NEAR_A0, NEAR_A2), 3.3);
    assert.equal(w.sfpBias(NEAR_A0, NEAR_A2), 20);
    assert.equal(w.getTxPower(NEAR_A0, NEAR_A2), -0.1);
    assert.equal(w.getRxPower(NEAR_A0, NEAR_A2), -2.757241304);
  });

  test('a register of a short page that was never read gives NaN, not a number', () => {
    setCache(w, { [NEAR_A0]: INTERNAL, [NEAR_A2]: INTERNAL_A2 });
    w.i2c.local[0][NEAR_A2][98] = null;
    assert.ok(Number.isNaN(w.sfpVoltage(NEAR_A0, NEAR_A2)));
    assert.equal(w.sfpThresholds('voltage', NEAR_A0, NEAR_A2).highAlarm, 3.6);
  });

  test('an unknown diagnostic is refused', () => {
    setCache(w, { [NEAR_A0]: INTERNAL, [NEAR_A2]: INTERNAL_A2 });
    assert.throws(() => w.sfpValue('humidity', NEAR_A0, NEAR_A2), /Unknown SFP diagnostic: humidity/);
  });
});

describe('sfpStatusClass against the transceiver limits', () => {
  const limits = { highAlarm: 3.6, lowAlarm: 3.0, highWarning: 3.5, lowWarning: 3.1 };
  const cases = [
    [3.3, 'status good'], [3.5, 'status partial'], [3.1, 'status partial'], [3.55, 'status partial'],
    [3.6, 'status error'], [3.0, 'status error'], [2.5, 'status error'], [NaN, 'status off'],
    [-Infinity, 'status error'],
  ];
  for (const [value, want] of cases) {
    test(`${value} V -> ${want}`, () => assert.equal(w.sfpStatusClass(value, limits), want));
  }
});

describe('sfpPresent', () => {
  const cases = [
    { name: 'an empty cage reads zeros', pages: { [NEAR_A0]: {}, [NEAR_A2]: {} }, want: false },
    { name: 'identification alone', pages: { [NEAR_A0]: { 0: 0x03 }, [NEAR_A2]: {} }, want: true },
    { name: 'diagnostics alone', pages: { [NEAR_A0]: {}, [NEAR_A2]: { 98: 0x80 } }, want: true },
    { name: 'pages never read', pages: {}, want: false },
  ];
  for (const c of cases) {
    test(c.name, () => {
      setCache(w, c.pages);
      assert.equal(w.sfpPresent(NEAR_A0, NEAR_A2), c.want);
    });
  }
});

describe('sfpLinkLoss', () => {
  // Internally calibrated powers: counts of 0.1 uW.
  const dBmCounts = (dBm) => Math.round(10 ** (dBm / 10) * 10000);
  const link = (nearTx, farRx) => ({
    [NEAR_A0]: INTERNAL, [NEAR_A2]: { 102: be16(nearTx) },
    [FAR_A0]: INTERNAL, [FAR_A2]: { 104: be16(farRx) },
  });
  const cases = [
    { name: 'Tx -2.00 dBm, Rx -5.50 dBm: a loss of 3.50 dB', cache: link(dBmCounts(-2), dBmCounts(-5.5)), want: 3.5 },
    { name: 'received more than sent: a gain of 1.20 dB', cache: link(dBmCounts(-2), dBmCounts(-0.8)), want: -1.2 },
    { name: 'nothing received: +Infinity', cache: link(dBmCounts(-2), 0), want: Infinity },
    { name: 'nothing sent: -Infinity', cache: link(0, dBmCounts(-5.5)), want: -Infinity },
    { name: 'nothing sent or received: NaN', cache: link(0, 0), want: NaN },
  ];
  for (const c of cases) {
    test(c.name, () => {
      setCache(w, c.cache);
      const loss = w.sfpLinkLoss(NEAR_A0, NEAR_A2, FAR_A0, FAR_A2);
      if (Number.isFinite(c.want)) assert.equal(w.limitDecimalPlaces(loss, 2), c.want);
      else assert.equal(loss, c.want);
    });
  }
});
