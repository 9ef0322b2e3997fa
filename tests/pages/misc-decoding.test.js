'use strict';
// Decoding cached register bytes (misc.js): values of every width and byte order, signed forms,
// rounding, optical power, status classes, serial channels, revisions, cards and the stack.
const { test, describe, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');

function emptySpaces() {
  return [0, 1, 2].map(() => new Array(128).fill(null));
}

// pages: { address: { register: byte, register: [byte, byte, ...] (consecutive) } }
function setCache(window, pages) {
  const local = emptySpaces();
  for (const [address, registers] of Object.entries(pages)) {
    const cells = new Array(256).fill(null);
    for (const [register, bytes] of Object.entries(registers)) {
      [].concat(bytes).forEach((byte, k) => {
        cells[Number(register) + k] = byte.toString(16).toUpperCase().padStart(2, '0');
      });
    }
    local[0][Number(address)] = cells;
  }
  window.i2c = window.JSON.parse(JSON.stringify({ local, remote: emptySpaces() }));
}

function floatBytes(value) {
  const view = new DataView(new ArrayBuffer(4));
  view.setFloat32(0, value, false);
  return [0, 1, 2, 3].map((k) => view.getUint8(k));
}

let page;
let w;
before(async () => {
  page = await openPage({ scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
  w = page.window;
});
after(() => page.close());

describe('getRegisterValue', () => {
  const cases = [
    { name: '8 bits', regs: { 3: 0xA5 }, args: [3, 8, 'big'], want: 0xA5 },
    { name: '8 bits ignores the byte order', regs: { 3: 0x07 }, args: [3, 8, 'sideways'], want: 7 },
    { name: '16 bits big', regs: { 0: [0x12, 0x34] }, args: [0, 16, 'big'], want: 0x1234 },
    { name: '16 bits little', regs: { 0: [0x12, 0x34] }, args: [0, 16, 'little'], want: 0x3412 },
    { name: '32 bits big', regs: { 8: [0x01, 0x02, 0x03, 0x04] }, args: [8, 32, 'big'], want: 0x01020304 },
    { name: '32 bits little', regs: { 8: [0x01, 0x02, 0x03, 0x04] }, args: [8, 32, 'little'], want: 0x04030201 },
    { name: '32 bits all ones is -1', regs: { 0: [0xFF, 0xFF, 0xFF, 0xFF] }, args: [0, 32, 'big'], want: -1 },
    { name: '32 bits top bit', regs: { 0: [0x80, 0, 0, 0] }, args: [0, 32, 'big'], want: -2147483648 },
    { name: 'never stored register', regs: { 0: 1 }, args: [9, 8, 'big'], want: NaN },
    { name: 'half-stored 16 bits', regs: { 0: 1 }, args: [0, 16, 'big'], want: NaN },
    { name: 'half-stored 32 bits', regs: { 0: [0, 0, 0] }, args: [0, 32, 'little'], want: NaN },
  ];
  for (const c of cases) {
    test(c.name, () => {
      setCache(w, { 0x42: c.regs });
      assert.equal(w.getRegisterValue(0x42, ...c.args), c.want);
    });
  }

  const failures = [
    { name: 'page not cached', args: [0x4A, 3, 8, 'big'],
      text: /^i2c\["local"\]\[0\]\[0x4a\] not defined\n\tmodule=local, memoryspace=0, pageaddr=0x4a, register=3, bits=8, endian=big\n.*at /s },
    { name: 'bad width', args: [0x42, 5, 12, 'big'],
      text: /^Invalid bit count: 12, for page=0x42, register=5, endian=big$/ },
    { name: 'bad byte order for 16 bits', args: [0x42, 0, 16, 'middle'], text: /^Invalid endianness selection$/ },
    { name: 'bad byte order for 32 bits', args: [0x42, 0, 32, undefined], text: /^Invalid endianness selection$/ },
  ];
  for (const c of failures) {
    test(`fails: ${c.name}`, () => {
      setCache(w, { 0x42: { 0: [1, 2, 3, 4] } });
      assert.throws(() => w.getRegisterValue(...c.args), (error) => {
        assert.match(error.message, c.text);
        return true;
      });
    });
  }

  test('an empty cache counts as not cached', () => {
    w.i2c = undefined;
    assert.throws(() => w.getRegisterValue(0x40, 0, 8, 'big'), /not defined/);
  });
});

describe('getSingle and signed values', () => {
  test('IEEE single in both byte orders', () => {
    const bytes = floatBytes(-12.5);
    setCache(w, { 0x39: { 56: bytes, 60: [...bytes].reverse() } });
    assert.equal(w.getSingle(0x39, 56, 'big'), -12.5);
    assert.equal(w.getSingle(0x39, 60, 'little'), -12.5);
    assert.ok(Number.isNaN(w.getSingle(0x39, 62, 'big')));
  });

  const complements = [
    [0x7F, 8, 127], [0x80, 8, -128], [0xFF, 8, -1],
    [0x7FFF, 16, 32767], [0xFFFE, 16, -2],
    [0x1FFFFF, 21, -1], [0x100000, 21, -1048576], [0x0FFFFF, 21, 1048575],
    [0xFFFFFFFF, 32, -1], [0x80000000, 32, -2147483648], [0x7FFFFFFF, 32, 2147483647],
  ];
  for (const [value, width, want] of complements) {
    test(`twosComplement(0x${value.toString(16)}, ${width}) = ${want}`, () => {
      assert.equal(w.twosComplement(value, width), want);
    });
  }

  test('twosComplement refuses other widths', () => {
    assert.throws(() => w.twosComplement(1, 12), (error) => error.message === 'Invalid bit count: 12');
  });

  test('getSigned21Bit keeps the low 21 bits of a little-endian word', () => {
    setCache(w, { 0x42: { 0x10: [0xFF, 0xFF, 0x1F, 0xE0], 0x20: [0x05, 0x00, 0x10, 0xFF], 0x30: [0x05, 0, 0, 0] } });
    assert.equal(w.getSigned21Bit(0x42, 0x10), -1);
    assert.equal(w.getSigned21Bit(0x42, 0x20), 5 - 0x100000);
    assert.equal(w.getSigned21Bit(0x42, 0x30), 5);
    assert.ok(Number.isNaN(w.getSigned21Bit(0x42, 0x40)));
  });

  test('bit helpers', () => {
    setCache(w, { 0x42: { 1: 0x24 } });
    assert.equal(w.BitSet(0x42, 1, w.bit5), 0x20);
    assert.equal(w.BitSet(0x42, 1, w.bit0), 0);
    assert.ok(Number.isNaN(w.BitSet(0x42, 2, w.bit0)), 'a never-read register is not "clear"');
    assert.equal(w.BitisSet(0x81, w.bit7), 0x80);
    assert.equal(w.SetBit(0x01, w.bit3), 0x09);
    assert.equal(w.ClearBit(0xFF, w.bit0), 0xFE);
  });
});

describe('rounding and scaling', () => {
  const rounding = [
    ['limitDecimalPlaces(1.005, 2)', 1.01], ['limitDecimalPlaces(2.5, 0)', 3],
    ['limitDecimalPlaces(-2.5, 0)', -2], ['limitDecimalPlaces(1.23456, 3)', 1.235],
    ['limitDecimalPlaces(-Infinity, 9)', -Infinity],
    ['scaleAnalogValue(123, 0.1, 1)', 12.3],
    ['scaleSFPAnalogValue(1000, 0.002, 1.5, -100, 2)', 2.8],
    ['convertTodBm(0.5, 2)', -3.01], ['convertTodBm(1, 1)', 0], ['convertTodBm(0, 1)', -Infinity],
  ];
  for (const [call, want] of rounding) {
    test(call, () => assert.equal(page.run(call), want));
  }

  const digits = [[5, '5.00'], [3.3, '3.30'], [12, '12.0'], [10, '10.0'], [100, '100.0'],
    [-5, '-5.00'], [9.999, '9.999'], [12.25, '12.25'], ['7.1', '7.10'], [-Infinity, '-Infinity']];
  for (const [value, want] of digits) {
    test(`SignificantDigits(${value}) = ${want}`, () => assert.equal(w.SignificantDigits(value), want));
  }
});

// One form per kind of value, whatever the size of the number: the same decimals above and
// below 10, for readings and limits alike.
describe('measured values as text', () => {
  const forms = [
    ['temperature', 45.4, '45.4°C'], ['temperature', 44.66, '44.7°C'], ['temperature', 5, '5.0°C'],
    ['temperature', -40, '-40.0°C'], ['temperature', 100, '100.0°C'], ['temperature', -0.04, '0.0°C'],
    ['voltage', 12, '12.00 V'], ['voltage', 3.3, '3.30 V'], ['voltage', 13, '13.00 V'], ['voltage', 1.005, '1.01 V'],
    ['voltage', 3.2999, '3.30 V'],
    ['current', 2, '2.0 mA'], ['current', 60, '60.0 mA'],
    ['power', -3.5, '-3.50 dBm'], ['power', 10, '10.00 dBm'], ['power', -Infinity, '-∞ dBm'],
    ['timeout', 2, '2 µs'], ['timeout', 1000, '1000 µs'], ['timeout', 266.7, '267 µs'],
    ['temperature', NaN, 'ND'], ['voltage', NaN, 'ND'], ['timeout', NaN, 'ND'], ['timeout', null, 'ND'],
  ];
  for (const [kind, value, want] of forms) {
    test(`${kind} ${value} reads ${want}`, () => assert.equal(w.measuredText(kind, value), want));
  }

  test('the value a lamp judges is the value shown', () => {
    assert.equal(w.measuredValue('temperature', 99.96), 100);
    assert.equal(w.measuredValue('voltage', 3.1999999999999997), 3.2);
  });

  test('a kind without a form is an error, not a bare number', () => {
    assert.throws(() => w.measuredText('pressure', 1), /Unknown kind of measured value: pressure/);
  });
});

describe('optical power', () => {
  const internal = { 92: 0x20 };
  const external = { 92: 0x00 };
  // Rx_PWR(4..0) = 0, 0, 0.5, 2, 100 at registers 56..72.
  const rxCoefficients = { 56: floatBytes(0), 60: floatBytes(0), 64: floatBytes(0.5), 68: floatBytes(2), 72: floatBytes(100) };
  // Tx slope 2.5 (2 + 0x80/256), offset -200.
  const txCalibration = { 80: [0x02, 0x80, 0xFF, 0x38] };
  const cases = [
    { name: 'internal Rx 5000 counts = 0.5 mW', a0: internal, a2: { 104: [0x13, 0x88] }, rx: -3.010299957 },
    { name: 'internal Tx 10000 counts = 1 mW', a0: internal, a2: { 102: [0x27, 0x10] }, tx: 0 },
    { name: 'internal Tx 1000 counts = 0.1 mW', a0: internal, a2: { 102: [0x03, 0xE8] }, tx: -10 },
    { name: 'zero received power', a0: internal, a2: { 104: [0, 0] }, rx: -Infinity },
    { name: 'zero transmitted power', a0: internal, a2: { 102: [0, 0] }, tx: -Infinity },
    // 0.5 x 100^2 + 2 x 100 + 100 = 5300 -> 0.53 mW
    { name: 'external Rx polynomial', a0: external, a2: { ...rxCoefficients, 104: [0x00, 0x64] }, rx: -2.757241304 },
    // 2.5 x 4000 - 200 = 9800 -> 0.98 mW -> -0.088 dBm
    { name: 'external Tx slope and signed offset', a0: external, a2: { ...txCalibration, 102: [0x0F, 0xA0] }, tx: -0.1 },
  ];
  for (const c of cases) {
    test(c.name, () => {
      setCache(w, { 0x38: c.a0, 0x39: c.a2 });
      assert.equal(w.internallyCalibrated(0x38), c.a0 === internal);
      if ('rx' in c) assert.equal(w.getRxPower(0x38, 0x39), c.rx);
      if ('tx' in c) assert.equal(w.getTxPower(0x38, 0x39), c.tx);
    });
  }
});

describe('getStatusClass', () => {
  const cases = [
    [[4.5, 13, 4.5, 12.6, 4.9, false], 'status error'],
    [[4.8, 13, 4.5, 12.6, 4.9, false], 'status good'],
    [[4.8, 13, 4.5, 12.6, 4.9, true], 'status partial'],
    [[13, 13, 4.5, 12.6, 4.9, true], 'status error'],
    [[12.6, 13, 4.5, 12.6, 4.9, true], 'status partial'],
    [[12.6, 13, 4.5, 12.6, 4.9, false], 'status good'],
    [[8, 13, 4.5, 12.6, 4.9, true], 'status good'],
    [[-Infinity, -3, -20, -4, -18, true], 'status error'],
    [[NaN, 13, 4.5, 12.6, 4.9, false], 'status off'],
  ];
  for (const [args, want] of cases) {
    test(`${args.join(', ')} -> ${want}`, () => assert.equal(w.getStatusClass(...args), want));
  }
});

describe('serial channels', () => {
  test('motherboard protocols by side and channel', () => {
    setCache(w, { 0x40: { 0x10: 0x41, 0x13: 0x03, 0x20: 0x02, 0x23: 0x00 } });
    assert.equal(w.getSerialProtocol(true, 1), 'TTL');
    assert.equal(w.getSerialProtocol(true, 2), 'RS-232');
    assert.equal(w.getSerialProtocol(false, 1), 'RS-422');
    assert.equal(w.getSerialProtocol(false, 2), 'RS-485');
  });

  const settings = [
    { config: 0x28, setting: 'RS-485 (1ms)', timeout: 1000 },
    { config: 0x20, setting: 'RS-485 (2us)', timeout: 2 },
    { config: 0x00, setting: 'RS-485 Custom', timeout: 2692 }, // 10000 counts x 0.2692 us
    { config: 0x08, setting: 'RS-485 Custom', timeout: 2692 },
    { config: 0x21, setting: 'RS-232', timeout: 2 },
    { config: 0x02, setting: 'RS-422', timeout: 2692 },
  ];
  for (const c of settings) {
    test(`motherboard setting 0x${c.config.toString(16)}`, () => {
      setCache(w, { 0x40: { 0x23: [c.config, 0x10, 0x27] } });
      assert.equal(w.getSerialProtocolSetting(false, 2), c.setting);
      assert.equal(w.getSerialTimeout(false, 2), c.timeout);
    });
  }

  const dx = [
    [0x40, undefined, 'RS-232'], [0x44, undefined, 'RS-422'], [0x46, undefined, 'RS-485'],
    [0x54, undefined, 'TTL'], [0x00, undefined, 'DISABLED'], [0x42, undefined, 'DISABLED'],
    [0xEF, undefined, 'RS-485'], // bits outside 0x56 are not looked at
    [0x46, 0x02, 'RS-485 (Custom)'], [0x46, 0x03, 'RS-485 (Custom)'], [0x46, 0x01, 'RS-485 (1ms)'],
    [0x46, 0x00, 'RS-485 (2us)'], [0x40, 0x02, 'RS-232'],
  ];
  for (const [config, timeoutConfig, want] of dx) {
    test(`DX 0x${config.toString(16)} / ${timeoutConfig} -> ${want}`, () => {
      setCache(w, { 0x46: { 0x30: config, 0x31: timeoutConfig ?? 0xFF } });
      const args = timeoutConfig === undefined ? [0x46, 0x30] : [0x46, 0x30, 0x31];
      assert.equal(w.CalculateDXProtocol(...args), want);
    });
  }

  const vdx = [
    { bytes: [0x28, 0, 0], protocol: 'RS-485', timeout: '1000', setting: 'RS-485 (1ms)' },
    { bytes: [0x20, 0, 0], protocol: 'RS-485', timeout: '2', setting: 'RS-485 (2us)' },
    { bytes: [0x00, 0x00, 0x10], protocol: 'RS-485', timeout: 2097, setting: 'RS-485 (Custom)' },
    // A programmed 4 x 0.512 us rounds to 2 but is still a programmed time-out.
    { bytes: [0x00, 0x04, 0x00], protocol: 'RS-485', timeout: 2, setting: 'RS-485 (Custom)' },
    { bytes: [0x41, 0, 0], protocol: 'TTL', timeout: 0, setting: 'TTL' },
    { bytes: [0x01, 0, 0], protocol: 'RS-232', timeout: 0, setting: 'RS-232' },
  ];
  for (const c of vdx) {
    test(`VDX ${c.bytes.join(',')}`, () => {
      setCache(w, { 0x4B: { 0x40: c.bytes } });
      assert.equal(w.CalculateVDXProtocol(0x4B, 0x40), c.protocol);
      assert.equal(w.CalculateVDXTimeout(0x4B, 0x40), c.timeout);
      assert.equal(w.CalculateVDXProtocolSetting(0x4B, 0x40), c.setting);
    });
  }
});

describe('revisions and speed grade', () => {
  const motherboard = [[0x30, 0, 8], [0x3F, 0xB0, 9], [0x30, 0xB1, 8], [0x10, 0xB0, 6], [0x00, 0, 5],
    [0x70, 0, 10], [0x20, 0, 0xA1], [0xF0, 0, 0xA1]];
  for (const [code, firmware, want] of motherboard) {
    test(`motherboard 0x${code.toString(16)} firmware 0x${firmware.toString(16)} -> ${want}`, () => {
      setCache(w, { 0x42: { 0x05: code } });
      assert.equal(w.getHardwareRevision(0x42, firmware), want);
    });
  }
  const cards = [['getHardwareRevisionEX', 0x2A, 7], ['getHardwareRevisionEX', 0x10, 5],
    ['getHardwareRevisionEX', 0x00, 4], ['getHardwareRevisionEX', 0x30, 8],
    ['getHardwareRevisionDX', 0x00, 3], ['getHardwareRevisionDX', 0x10, 4], ['getHardwareRevisionDX', 0x30, 5],
    ['getHardwareRevisionDX', 0x70, 6], ['getHardwareRevisionDX', 0x20, 7]];
  for (const [routine, code, want] of cards) {
    test(`${routine} 0x${code.toString(16)} -> ${want}`, () => {
      setCache(w, { 0x4A: { 0x05: code } });
      assert.equal(w[routine](0x4A), want);
    });
  }
  test('a never-read revision register is passed on as NaN', () => {
    setCache(w, { 0x4A: {} });
    assert.ok(Number.isNaN(w.getHardwareRevisionEX(0x4A)));
  });

  const speeds = [[0x00, 'L1'], [0x1F, 'M1'], [0x20, 'H1'], [0x30, 'UNKNOWN'], [0xCF, 'L1']];
  for (const [register, want] of speeds) {
    test(`speed grade 0x${register.toString(16)} -> ${want}`, () => {
      setCache(w, { 0x42: { 0x08: register } });
      assert.equal(w.getBoardSpeed(0x42), want);
    });
  }
});

describe('cards and the stack', () => {
  const statusPages = [[2, 1, 'local', 0x46], [2, 4, 'local', 0x49], [1, 1, 'local', 0x4A],
    [1, 4, 'local', 0x50], [1, 3, 'remote', 0x6E], ['2', '3', 'remote', 0x68], ['1', '2', 'local', 0x4C]];
  for (const [slot, position, module, want] of statusPages) {
    test(`getStatusPage(${slot}, ${position}, ${module}) = 0x${want.toString(16)}`, () => {
      assert.equal(w.getStatusPage(slot, position, module), want);
    });
  }
  test('getStatusPage refuses positions and slots that do not exist', () => {
    assert.throws(() => w.getStatusPage(1, 5, 'local'), /card position/);
    assert.throws(() => w.getStatusPage(3, 1, 'local'), /slot/);
  });

  // Part number bytes by status page; every card page cached.
  function stackCache(cards) {
    const pages = {};
    for (const module of ['local', 'remote']) {
      for (const slot of [1, 2]) {
        for (const position of [1, 2, 3, 4]) pages[w.getStatusPage(slot, position, module)] = { 1: 0x00 };
      }
    }
    for (const [address, part] of Object.entries(cards)) pages[address] = { 1: part };
    return pages;
  }

  const stacks = [
    { name: 'EX in near MS2 only', cards: { 0x4C: 0x16 }, want: '0100000000000000', same: false },
    { name: 'matching near and far', cards: { 0x4A: 0x17, 0x48: 0x18, 0x6A: 0x17, 0x68: 0x18 },
      want: '2000003020000030', same: true },
    { name: 'a DX part number in an MS slot and an EX in an LS slot are no cards',
      cards: { 0x4E: 0x18, 0x47: 0x16, 0x70: 0x16 }, want: '0000000000010000', same: false },
    { name: 'empty stack', cards: {}, want: '0000000000000000', same: true },
  ];
  for (const c of stacks) {
    test(`determineSlots: ${c.name}`, () => {
      setCache(w, stackCache(c.cards));
      const stack = w.determineSlots();
      assert.equal(stack, c.want);
      assert.equal(w.verifyStack(stack), c.same);
    });
  }

  test('determineSlots needs every card page', () => {
    const pages = stackCache({});
    delete pages[0x70]; // far MS4
    setCache(w, pages);
    assert.throws(() => w.determineSlots(), /\[0x70\] not defined/);
  });
});

describe('checkProperConfiguration', () => {
  const ids = ['localMS2CFGmsg', 'remoteMS2CFGmsg', 'localLS1CFGmsg', 'remoteLS1CFGmsg', 'localQMRCFGmsg', 'remoteQMRCFGmsg'];
  // card, position, far side, page and register of the role bit, role byte, warning element, shown
  const cases = [
    ['EX near, console', 'isEX', 2, false, 0x4C, 0x09, 0x00, 'localMS2CFGmsg', false],
    ['EX near, remote', 'isEX', 2, false, 0x4C, 0x09, 0x01, 'localMS2CFGmsg', true],
    ['VDX far, remote', 'isVDX', 2, true, 0x6C, 0x09, 0x03, 'remoteMS2CFGmsg', false],
    ['VDX far, console', 'isVDX', 2, true, 0x6C, 0x09, 0x02, 'remoteMS2CFGmsg', true],
    ['DX near, console (bit set)', 'isDX', 1, false, 0x46, 0x09, 0x01, 'localLS1CFGmsg', false],
    ['DX near, remote (bit clear)', 'isDX', 1, false, 0x46, 0x09, 0x00, 'localLS1CFGmsg', true],
    ['DX far, console', 'isDX', 1, true, 0x66, 0x09, 0x01, 'remoteLS1CFGmsg', true],
    ['QMR near, remote', 'isQMR', 0, false, 0x40, 0x01, 0x01, 'localQMRCFGmsg', true],
    ['QMR far, remote', 'isQMR', 0, true, 0x60, 0x01, 0x01, 'remoteQMRCFGmsg', false],
    ['QMR far, console', 'isQMR', 0, true, 0x60, 0x01, 0x00, 'remoteQMRCFGmsg', true],
  ];
  for (const [name, card, position, far, address, register, role, id, shown] of cases) {
    test(name, () => {
      page.document.body.innerHTML = ids.map((x) => `<div id="${x}" style="display: inline"></div>`).join('');
      setCache(w, { [address]: { [register]: role } });
      w.checkProperConfiguration(w[card], position, far);
      assert.equal(page.byId(id).style.display, shown ? 'block' : 'none');
      for (const other of ids.filter((x) => x !== id)) assert.equal(page.byId(other).style.display, 'inline');
    });
  }

  test('a page without the warning element is left alone', () => {
    page.document.body.innerHTML = '';
    setCache(w, { 0x4C: { 0x09: 0x01 } });
    assert.doesNotThrow(() => w.checkProperConfiguration(w.isEX, 2, false));
  });

  test('an unknown card is logged', () => {
    page.logs.length = 0;
    w.checkProperConfiguration(4, 1, false);
    assert.deepEqual(page.logs.map((entry) => entry.text), ['Unknown Board ID!']);
  });
});

describe('small texts', () => {
  test('validASCII bounds', () => {
    assert.deepEqual([0x2C, 0x2D, 0x41, 0x7A, 0x7B].map((byte) => w.validASCII(byte)), [false, true, true, true, false]);
  });
  test('TrimName drops the 8-character prefix', () => {
    assert.equal(w.TrimName('default_local_baud'), 'local_baud');
    assert.equal(w.TrimName('ovrride_x'), 'x');
  });
});

test('onQMSScreen looks at the page address', async () => {
  const qms = await openPage({ path: '/html/K57-QMS2/main-view.html', scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
  try {
    assert.equal(qms.window.onQMSScreen(), true);
    assert.equal(w.onQMSScreen(), false);
  } finally {
    qms.close();
  }
});
