'use strict';
// Console command texts built by misc.js (number formats, write builders, fixed commands, card
// locks, statistics reset lists) and the confirmed statistics reset stepped through qtcomms.js.
const { test, describe, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');

// Entries are objects of the page's realm; compare them as plain data.
const plain = (value) => JSON.parse(JSON.stringify(value));

describe('formatting and builders', () => {
  let page;
  let w;
  before(async () => {
    page = await openPage({ scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
    w = page.window;
  });
  after(() => page.close());

  const texts = [
    ['zeropad("1FF", 2, "0")', '1FF'], ['zeropad("5", 3, "0")', '005'], ['zeropad("", 2, " ")', '  '],
    ['formByte(0)', '00'], ['formByte(0x3c)', '3C'], ['formByte(255)', 'FF'],
    ['decimalToCommandForm(0x0500, 2)', '05,00'], ['decimalToCommandForm(0x5, 2)', '00,05'],
    ['decimalToCommandForm(0x12, 1)', '12'], ['decimalToCommandForm(0xA0B0C, 3)', '0A,0B,0C'],
    ['Short_Converter(0x1234)', '34,12.'], ['Serial_Short_Converter(0x1234)', '34,12'],
    ['Short_Converter(0x05)', '05,00.'], ['Serial_Short_Converter(0xFFFF)', 'FF,FF'],
  ];
  for (const [call, want] of texts) {
    test(`${call} = ${want}`, () => assert.equal(page.run(call), want));
  }

  // A number that is not a byte must never turn into a malformed write.
  for (const call of ['formByte(256)', 'formByte(-1)', 'formByte(1.5)', 'formByte("12")', 'formByte(NaN)',
    'Short_Converter(0x10000)', 'Serial_Short_Converter(-1)']) {
    test(`${call} is refused`, () => assert.throws(() => page.run(call), /Not a/));
  }

  const builders = [
    { call: 'load_singlecmd(list, 0x43, 0x82, 0x03)', cmd: 'w 43 01 03 82\r\n',
      data: { i2caddr: 0x43, reg: 0x82, val: 0x03, bytes: [0x03] } },
    { call: 'load_singlecmd(list, 0x43, 0x06, 0x3C, "w 43 01 3C 06\\r\\n")', cmd: 'w 43 01 3C 06\r\n',
      data: { i2caddr: 0x43, reg: 0x06, val: 0x3C, bytes: [0x3C] } },
    { call: 'load_doublecmd(list, 0x40, 0x40, 0x1234)', cmd: 'x 40 02 40 34,12.\r\n',
      data: { i2caddr: 0x40, reg: 0x40, val: 0x1234, bytes: [0x34, 0x12] } },
    { call: 'load_doublecmd(list, 0x40, 0x19, 0x0005)', cmd: 'x 40 02 19 05,00.\r\n',
      data: { i2caddr: 0x40, reg: 0x19, val: 5, bytes: [5, 0] } },
    { call: 'load_triplecmd_Serial(list, 0x4B, 0x20, 0x46, 0x0500)', cmd: 'x 4B 03 20 46,00,05.\r\n',
      data: { i2caddr: 0x4B, reg: 0x20, val: 0x46, bytes: [0x46, 0x00, 0x05] } },
    { call: 'load_triplecmd_standard(list, 0x40, 0x30, 1, 2, 0xAB)', cmd: 'x 40 03 30 01,02,AB.\r\n',
      data: { i2caddr: 0x40, reg: 0x30, val: 1, bytes: [1, 2, 0xAB] } },
    { call: 'load_quadracmd(list, 0x4B, 0x20, 0x46, 0x1388, 0x02)', cmd: 'x 4B 04 20 46,88,13,02.\r\n',
      data: { i2caddr: 0x4B, reg: 0x20, val: 0x46, bytes: [0x46, 0x88, 0x13, 0x02] } },
  ];
  for (const c of builders) {
    test(c.call, () => {
      const entries = page.run(`(function () { var list = [{ cmd: "first" }]; ${c.call}; return list; })()`);
      assert.deepEqual(plain(entries), [{ cmd: 'first' }, { cmd: c.cmd, data: c.data }]);
    });
  }

  test('a builder given an out-of-range value refuses it and adds nothing', () => {
    page.run('var refusedList = [];');
    assert.throws(() => page.run('load_quadracmd(refusedList, 0x4B, 0x20, 0x46, 70000, 2)'), /Not a 16-bit value: 70000/);
    assert.equal(page.run('refusedList.length'), 0);
  });

  const fixed = [
    ['UNLOCK_CMD', 'w 43 01 3C 06\r\n'], ['LOCK_CMD', 'w 43 01 00 06\r\n'],
    ['verifySettings', 'w 43 01 01 01\r\n'],
    ['FAR_SETTINGS_TRIGGER_CLEAR_CMD', 'w 43 01 00 83\r\n'], ['FAR_SETTINGS_TRIGGER_SET_CMD', 'w 43 01 01 83\r\n'],
    ['cardUnlockCommand(isEX, 0x4C)', 'w 4D 01 3C 06\r\n'], ['cardLockCommand(isEX, 0x4C)', 'w 4D 01 00 06\r\n'],
    ['cardUnlockCommand(isVDX, 0x6A)', 'w 6B 01 3C 06\r\n'], ['cardLockCommand(isVDX, 0x6A)', 'w 6B 01 00 06\r\n'],
    ['cardUnlockCommand(isDX, 0x47)', 'w 47 01 3C C5\r\n'], ['cardLockCommand(isDX, 0x67)', 'w 67 01 00 C5\r\n'],
  ];
  for (const [expression, want] of fixed) {
    test(`${expression} = ${JSON.stringify(want)}`, () => assert.equal(page.run(expression), want));
  }

  test('only cards have card locks', () => {
    assert.throws(() => w.cardUnlockCommand(w.isQMR, 0x40), /Unknown Board ID!/);
  });

  const resets = [
    ['local', 0, ['w 43 01 00 07', 'w 43 01 01 07', 'w 43 01 00 07']],
    ['remote', 0, ['w 43 01 00 87', 'w 43 01 01 87', 'w 43 01 00 87']],
    ['LocalExpansion', 1, ['w 4B 01 00 07', 'w 4B 01 01 07', 'w 4B 01 00 07']],
    ['remoteexpansion', 3, ['w 4F 01 00 87', 'w 4F 01 01 87', 'w 4F 01 00 87']],
    ['localexpansion', '4', ['w 51 01 00 07', 'w 51 01 01 07', 'w 51 01 00 07']],
  ];
  for (const [kind, position, bits] of resets) {
    test(`statistics reset commands for ${kind} ${position}`, () => {
      const want = ['w 43 01 01 01', ...bits].map((command) => `${command}\r\n`);
      assert.deepEqual(plain(w.statisticsResetCommands(kind, position)), want);
    });
  }

  test('unknown statistics kinds and card positions are refused', () => {
    assert.throws(() => w.statisticsResetCommands('far', 0), /Unknown statistics kind: far/);
    assert.throws(() => w.statisticsResetCommands('localexpansion', 0), /card position/);
  });
});

describe('resetStatistics', () => {
  const SPECS = `var specs = { elements: [], dataset: {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [[0x42], []], remote: [[], []] } } };`;
  const FAR_EX3 = ['w 43 01 01 01\r\n', 'w 4F 01 00 87\r\n', 'w 4F 01 01 87\r\n', 'w 4F 01 00 87\r\n'];
  let page;

  beforeEach(async () => {
    page = await openPage({
      path: '/html/K57-QMR/EX-status.html',
      query: '?module=remote&slot=1&card=3',
      scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js'],
      body: '<span id="serial_data"></span><input id="field"><button id="reset_remote_statistics"></button>',
      local: { show_debug_comms: 'true' },
      session: { board_status: '2' },
    });
    page.run(SPECS);
    page.run('init_qtcomms(function () {})');
    await page.settle();
    page.bridge.clear();
  });
  afterEach(() => {
    assert.deepEqual(page.errors, []);
    page.close();
  });

  const reply = (command) => page.bridge.emit('replyrecvd', `K57-QMR\r\n${command}`);
  const locked = () => page.byId('field').disabled;

  test('sends the four commands one per reply, each a second after it, then restarts the refresh', async () => {
    page.run('resetStatistics("remoteExpansion", 3)');
    await page.settle();
    assert.equal(page.bridge.callsOf('stop_data_refresh').length, 1);
    assert.equal(locked(), true);
    for (let k = 0; k < FAR_EX3.length; k += 1) {
      if (k > 0) reply(FAR_EX3[k - 1]);
      page.clock.tick(999);
      assert.deepEqual(page.bridge.sent(), FAR_EX3.slice(0, k), 'nothing goes before the second is over');
      page.clock.tick(1);
      assert.deepEqual(page.bridge.sent(), FAR_EX3.slice(0, k + 1));
      assert.equal(page.bridge.callsOf('start_data_refresh').length, 0);
    }
    reply(FAR_EX3[3]);
    assert.equal(locked(), false);
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'), [['v 42 00 0100\r\n']]);
    assert.equal(page.run('data_received_cb === data_received_common'), true);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), []);
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['RESET STATISTICS', 'Are you sure?']]);
  });

  test('a declined reset sends nothing and leaves the page as it was', async () => {
    page.bridge.answers.confirm_dialog = 'false';
    page.run('resetStatistics("local", 0)');
    await page.settle();
    page.clock.tick(10000);
    assert.equal(page.bridge.callsOf('confirm_dialog').length, 1);
    assert.deepEqual(page.bridge.sent(), []);
    assert.deepEqual(page.bridge.callsOf('stop_data_refresh'), []);
    assert.equal(locked(), false);
  });

  test('a command left unanswered ends the reset with an error and restarts the refresh', async () => {
    page.run('resetStatistics("remote", 0)');
    await page.settle();
    page.clock.tick(1000);
    reply('w 43 01 01 01\r\n');
    page.clock.tick(1000);
    assert.equal(page.bridge.sent().length, 2);
    page.clock.tick(4999);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), []);
    page.clock.tick(1);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', 'Reset statistics operation failed: TIMED OUT']]);
    assert.equal(page.byId('serial_data').textContent, 'COMMAND TIMED OUT');
    assert.equal(locked(), false);
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'), [['v 42 00 0100\r\n']]);
    reply('w 43 01 00 87\r\n');
    page.clock.tick(20000);
    assert.equal(page.bridge.sent().length, 2, 'nothing more is sent after the time-out');
    assert.equal(page.bridge.callsOf('alert_dialog').length, 1);
  });

  test('a screen without polling list still gets the replies back after a reset', async () => {
    page.run('specs = { elements: [] }');
    page.run('resetStatistics("local", 0)');
    await page.settle();
    for (const command of ['w 43 01 01 01', 'w 43 01 00 07', 'w 43 01 01 07', 'w 43 01 00 07']) {
      page.clock.tick(1000);
      reply(`${command}\r\n`);
    }
    assert.equal(page.bridge.sent().length, 4);
    assert.equal(page.run('data_received_cb === data_received_common'), true);
    assert.equal(locked(), false);
  });

  test('an unknown kind is refused before asking', () => {
    assert.throws(() => page.run('resetStatistics("sideways", 0)'), /Unknown statistics kind/);
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), []);
  });
});
