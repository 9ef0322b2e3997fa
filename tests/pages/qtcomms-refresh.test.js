'use strict';
// Reading and polling: read lists of a screen, the one-shot sequencer with its discard and
// endless retry, element recomputation and the shared command stepper.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { MODEL, pageReply, readCommand } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];

async function openBridgedPage(options = {}) {
  const page = await openPage({ scripts: SCRIPTS, ...options });
  page.run('init_qtcomms(function () {})');
  await page.settle();
  return page;
}

function datasetSpecs(oneshot, refresh) {
  return `var specs = { dataset: { oneshot: { local: [${JSON.stringify(oneshot)}], remote: [] },
    refresh: { local: [${JSON.stringify(refresh)}], remote: [] } }, elements: [] };`;
}

describe('read lists of a screen', () => {
  test('the common dataset is appended after the screen\'s own pages, without repeats', async () => {
    const page = await openBridgedPage();
    page.run(datasetSpecs([0x43], ['z', 0x38, 0x42]));
    page.run(`var commonspecs = { dataset: { oneshot: { local: [[0x43, 0x41]], remote: [] },
      refresh: { local: [[0x42, 0x62]], remote: [] } }, elements: [] };`);
    const merged = page.run('getRefreshDataset()');
    assert.deepEqual(merged.oneshot.local, [[0x43, 0x41]]);
    assert.deepEqual(merged.refresh.local, [['z', 0x38, 0x42, 0x62]]);
    assert.deepEqual(page.run('specs.dataset.refresh.local'), [['z', 0x38, 0x42]], 'the screen\'s dataset is not changed');
  });

  test('a screen without one-shot pages starts polling at once, without stopping first', async () => {
    const page = await openBridgedPage();
    page.run(datasetSpecs([], ['z', 0x42, 0x62]));
    page.run('startDataRefresh()');
    assert.deepEqual(page.bridge.callsOf('stop_data_refresh'), []);
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'),
      [['z\r\n,v 42 00 0100\r\n,v 62 00 0100\r\n']]);
    assert.equal(page.run('data_received_cb === data_received_common'), true);
  });

  test('one-shot pages are read one at a time before polling starts', async () => {
    const page = await openBridgedPage();
    page.run(datasetSpecs([0x43, 0x41], [0x42]));
    page.run('startDataRefresh()');
    assert.equal(page.bridge.callsOf('stop_data_refresh').length, 1);
    assert.deepEqual(page.bridge.sent(), [readCommand(0x43)]);
    page.bridge.emit('replyrecvd', pageReply(0x43));
    assert.deepEqual(page.bridge.sent(), [readCommand(0x43), readCommand(0x41)]);
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'), []);
    page.bridge.emit('replyrecvd', pageReply(0x41));
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'), [['v 42 00 0100\r\n']]);
  });

  test('the QMS2 and XFP list joins complete commands with "q"', async () => {
    const page = await openBridgedPage({ path: '/html/K57-QMS2/main-view.html' });
    page.run(datasetSpecs([], ['u 77,02.', 'v 51 00 0100', 'i']));
    page.run('startMediaConverterDataRefresh()');
    assert.deepEqual(page.bridge.callsOf('start_MediaConverter_data_refresh'),
      [['u 77,02.\r\nqv 51 00 0100\r\nqi\r\n']]);
  });

  test('without a bridge nothing is sent', async () => {
    const page = await openPage({ scripts: SCRIPTS });
    page.run(datasetSpecs([0x43], [0x42]));
    page.run('startDataRefresh(); startMediaConverterDataRefresh(); stopDataRefresh()');
    assert.deepEqual(page.bridge.calls, []);
  });
});

describe('a write lock left open', () => {
  const LOCK = 'w 43 01 00 06\r\n';
  // Console FPGA revision (page 0x42 register 0x02) and the lock register (0x43 register 0x06).
  const cases = [
    { name: 'open on firmware that locks', revision: 0xA5, lock: 0x3C, closed: true },
    { name: 'open on later firmware', revision: 0xE2, lock: 0x3C, closed: true },
    { name: 'already closed', revision: 0xA5, lock: 0x00, closed: false },
    { name: 'firmware that never locks', revision: 0xA4, lock: 0x3C, closed: false },
    { name: 'revision not read yet', revision: null, lock: 0x3C, closed: false },
  ];
  for (const c of cases) {
    test(`${c.name}: ${c.closed ? 'closed before polling' : 'left alone'}`, async () => {
      const page = await openBridgedPage();
      page.run(datasetSpecs([0x43], [0x42]));
      if (c.revision !== null) page.bridge.emit('replyrecvd', pageReply(0x42, { 0x02: c.revision }));
      page.run('startDataRefresh()');
      page.bridge.emit('replyrecvd', pageReply(0x43, { 0x06: c.lock }));
      const sentAfterRead = page.bridge.sent().slice(1);
      assert.deepEqual(sentAfterRead, c.closed ? [LOCK] : []);
      if (c.closed) {
        assert.deepEqual(page.bridge.callsOf('start_data_refresh'), [], 'polling waits for the lock');
        page.bridge.emit('updatemoduledata', 'COMMAND SUCCESSFUL');
        page.bridge.emit('replyrecvd', `${MODEL}${LOCK}`);
        assert.equal(page.run('getRegisterValue(consoleFPGA1, Unlock_Offs, onebyte)'), 0);
      }
      assert.deepEqual(page.bridge.callsOf('start_data_refresh'), [['v 42 00 0100\r\n']]);
      assert.deepEqual(page.errors, []);
    });
  }

  // A screen that reads nothing once finds the lock in its polling.
  const polled = [
    { name: 'open', revision: 0xA5, lock: 0x3C, closed: true },
    { name: 'closed', revision: 0xA5, lock: 0x00, closed: false },
    { name: 'open on firmware that never locks', revision: 0xA4, lock: 0x3C, closed: false },
  ];
  for (const c of polled) {
    test(`polled, ${c.name}: ${c.closed ? 'closed once a connection' : 'left alone'}`, async () => {
      const page = await openBridgedPage();
      page.bridge.emit('board_status', 2);
      page.run(datasetSpecs([], [0x42, 0x43]));
      page.run('startDataRefresh()');
      const pollingPass = (lock) => {
        page.bridge.emit('replyrecvd', pageReply(0x42, { 0x02: c.revision }));
        page.bridge.emit('replyrecvd', pageReply(0x43, { 0x06: lock }));
      };
      const closeOnce = () => {
        pollingPass(c.lock);
        assert.deepEqual(page.bridge.sent(), c.closed ? [LOCK] : []);
        assert.equal(page.bridge.callsOf('stop_data_refresh').length, c.closed ? 1 : 0, 'polling stops for the write');
        if (c.closed) {
          page.bridge.emit('updatemoduledata', 'COMMAND SUCCESSFUL');
          page.bridge.emit('replyrecvd', `${MODEL}${LOCK}`);
        }
        assert.equal(page.bridge.callsOf('start_data_refresh').length, c.closed ? 2 : 1, 'and starts again');
        pollingPass(c.closed ? 0x00 : c.lock);
        assert.deepEqual(page.bridge.sent(), c.closed ? [LOCK] : [], 'once, however many passes');
      };
      closeOnce();
      // Another connection (the unit back, or another unit on the port) is looked at afresh.
      page.bridge.emit('board_status', 3);
      page.bridge.emit('board_status', 2);
      page.bridge.calls.length = 0;
      page.run('startDataRefresh()');
      closeOnce();
      assert.deepEqual(page.errors, []);
    });
  }

  test('an unanswered lock write is given up on and polling starts', async () => {
    const page = await openBridgedPage();
    page.run(datasetSpecs([0x43], [0x42]));
    page.bridge.emit('replyrecvd', pageReply(0x42, { 0x02: 0xA5 }));
    page.run('startDataRefresh()');
    page.bridge.emit('replyrecvd', pageReply(0x43, { 0x06: 0x3C }));
    page.clock.tick(5000);
    assert.equal(page.bridge.callsOf('flush').length, 1);
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'), [['v 42 00 0100\r\n']]);
    assert.deepEqual(page.bridge.sent().filter((command) => command === LOCK), [LOCK], 'sent once');
  });
});

describe('one-shot sequencer', () => {
  test('a straggler for another page is stored but does not advance the sequence', async () => {
    const page = await openBridgedPage();
    page.run(`window.done = false; triggerOneShotCommands([{ cmd: ${JSON.stringify(readCommand(0x43))}, page: 0x43 }],
      function () { window.done = true; })`);
    page.bridge.emit('replyrecvd', pageReply(0x42, { 6: 0x30 }));
    assert.equal(page.run('i2c.local[0][0x42][6]'), '30', 'the straggler is cached');
    assert.equal(page.run('window.done'), false);
    assert.ok(page.bridge.callsOf('qdebug').some(([text]) => text === 'Oneshot cb discarding unwanted result: i2c=0x42'));
    page.bridge.emit('replyrecvd', pageReply(0x43));
    assert.equal(page.run('window.done'), true);
  });

  test('an unanswered read is flushed and sent again every 5000 ms, without limit', async () => {
    const page = await openBridgedPage({ body: '<div id="serial_data"></div>', local: { show_debug_comms: 'true' } });
    page.run(`triggerOneShotCommands([{ cmd: ${JSON.stringify(readCommand(0x43))}, page: 0x43 }], function () {})`);
    page.clock.tick(4999);
    assert.equal(page.bridge.sent().length, 1);
    page.clock.tick(1);
    assert.equal(page.byId('serial_data').textContent, 'COMMAND TIMED OUT');
    for (let i = 0; i < 10; i += 1) page.clock.tick(5000);
    assert.equal(page.bridge.sent().length, 12);
    assert.equal(page.bridge.callsOf('flush').length, 11);
    const order = page.bridge.calls.map((call) => call.method).filter((m) => m === 'flush' || m === 'exec');
    assert.deepEqual(order.slice(0, 3), ['exec', 'flush', 'exec'], 'flush comes before the resend');
  });

  test('a sequence whose replies were taken over stops resending', async () => {
    const page = await openBridgedPage();
    page.run(`triggerOneShotCommands([{ cmd: ${JSON.stringify(readCommand(0x43))}, page: 0x43 }], function () {});
      triggerOneShotCommands([{ cmd: ${JSON.stringify(readCommand(0x41))}, page: 0x41 }], function () {});`);
    for (let i = 0; i < 3; i += 1) page.clock.tick(5000);
    const resent = page.bridge.sent().filter((cmd) => cmd === readCommand(0x43));
    assert.equal(resent.length, 1, 'the first list sent its read once and then stopped');
    assert.equal(page.bridge.sent().filter((cmd) => cmd === readCommand(0x41)).length, 4, 'the owner keeps retrying');
  });

  test('an empty list runs the continuation at once', async () => {
    const page = await openBridgedPage();
    page.run('window.done = false; triggerOneShotCommands([], function () { window.done = true; })');
    assert.equal(page.run('window.done'), true);
    assert.deepEqual(page.bridge.sent(), []);
  });
});

describe('command stepper', () => {
  const FIRST = 'w 43 01 01 01\r\n';
  const SECOND = 'w 43 01 00 07\r\n';
  const start = (page, options) => page.run(`window.events = [];
    stepCommands([${JSON.stringify(FIRST)}, { cmd: ${JSON.stringify(SECOND)}, data: { i2caddr: 0x43, reg: 7, val: 0 } }], {
      ${options},
      onReply: function (entry, page) { events.push('reply ' + page.toString(16)); },
      onTimeout: function (entry, control) { events.push('timeout ' + entry.cmd); control.abandon(); },
      onDone: function () { events.push('done'); } });`);
  const reply = (page, command) => page.bridge.emit('replyrecvd', `${MODEL}${command}`);

  test('a pause before each send keeps the page alive and lets nothing go early', async () => {
    const page = await openBridgedPage();
    page.run('window.statuses = []; window.on_board_status = function (s) { statuses.push(s); }');
    start(page, 'delayBeforeSend: 1000');
    page.clock.tick(999);
    assert.deepEqual(page.bridge.sent(), []);
    page.bridge.emit('board_status', 3);
    reply(page, FIRST);
    assert.deepEqual(page.run('statuses'), [3], 'host signals are handled during the pause');
    assert.deepEqual(page.run('events'), [], 'a reply before the send answers nothing');
    page.clock.tick(1);
    assert.deepEqual(page.bridge.sent(), [FIRST]);
    reply(page, FIRST);
    page.clock.tick(999);
    assert.deepEqual(page.bridge.sent(), [FIRST]);
    page.clock.tick(1);
    assert.deepEqual(page.bridge.sent(), [FIRST, SECOND]);
    page.clock.tick(5000);
    reply(page, SECOND);
    assert.deepEqual(page.run('events'), ['reply 43', `timeout ${SECOND}`]);
    page.clock.tick(10000);
    assert.equal(page.bridge.sent().length, 2, 'nothing more is sent after abandoning');
  });

  test('a pause after each send: its reply is taken when the pause ends, the time-out counts from there', async () => {
    const page = await openBridgedPage();
    start(page, 'delayAfterSend: 100');
    assert.deepEqual(page.bridge.sent(), [FIRST]);
    page.clock.tick(10);
    reply(page, FIRST);
    page.clock.tick(89);
    assert.deepEqual([page.bridge.sent(), page.run('events')], [[FIRST], []]);
    page.clock.tick(1);
    assert.deepEqual([page.bridge.sent(), page.run('events')], [[FIRST, SECOND], ['reply 43']]);
    page.clock.tick(100 + 4999);
    assert.deepEqual(page.run('events'), ['reply 43']);
    page.clock.tick(1);
    assert.deepEqual(page.run('events'), ['reply 43', `timeout ${SECOND}`]);
  });

  test('a list whose replies are taken over during a pause sends nothing more', async () => {
    const page = await openBridgedPage();
    start(page, 'delayBeforeSend: 1000');
    page.run('data_received_cb = data_received_common');
    page.clock.tick(20000);
    assert.deepEqual(page.bridge.sent(), []);
    assert.equal(page.clock.pending(), 0, 'no timer is left behind');
  });

  test('Delay runs its continuation once the time has passed, and can be cancelled', async () => {
    const page = await openBridgedPage();
    page.run(`window.ran = []; Delay(1000, function () { ran.push('kept'); });
      Delay(500, function () { ran.push('cancelled'); })();`);
    page.clock.tick(999);
    assert.deepEqual(page.run('ran'), []);
    page.clock.tick(1);
    assert.deepEqual(page.run('ran'), ['kept']);
  });
});

describe('element recomputation', () => {
  const body = '<span id="one"></span><span id="both"></span>';
  const specs = `
    window.runs = [];
    var specs = { dataset: { oneshot: { local: [[]], remote: [] }, refresh: { local: [[0x38, 0x39]], remote: [] } },
      elements: [
        { id: 'one', page: 0x38, translate: function () { runs.push('one'); return { innerHTML: '<b>1</b>', colour: 'red', class: 'status good', tooltip: 'tip' }; } },
        { id: 'both', pages: [0x38, 0x39], translate: function () { runs.push('both'); return {}; } },
        { id: 'nowhere', page: 0x39, operation: function () { runs.push('operation'); } } ] };`;

  test('an element with pages waits until all of them are cached', async () => {
    const page = await openBridgedPage({ body });
    page.run(specs);
    page.run('data_received_cb = data_received_common');
    page.bridge.emit('replyrecvd', pageReply(0x38));
    assert.deepEqual(page.run('runs'), ['one']);
    page.bridge.emit('replyrecvd', pageReply(0x39));
    assert.deepEqual(page.run('runs'), ['one', 'both', 'operation']);
    const one = page.byId('one');
    assert.deepEqual([one.textContent, one.style.color, one.className, one.title], ['<b>1</b>', 'red', 'status good', 'tip']);
    assert.equal(one.children.length, 0, 'a translated text is never markup');
    assert.equal(page.byId('both').className, '', 'an empty result changes nothing');
  });

  test('a translate without result ends that reply\'s handling without an uncaught error', async () => {
    const page = await openBridgedPage({ body: '<span id="x"></span><span id="y"></span>' });
    page.run(`window.runs = []; var specs = { elements: [
      { id: 'x', page: 0x42, translate: function () { runs.push('x'); } },
      { id: 'y', page: 0x42, translate: function () { runs.push('y'); return {}; } } ] };
      data_received_cb = data_received_common;`);
    page.bridge.emit('replyrecvd', pageReply(0x42));
    assert.deepEqual(page.run('runs'), ['x']);
    assert.ok(page.bridge.callsOf('qdebug').some(([text]) =>
      text.includes('element.translate() did not return a result for: x')));
    assert.deepEqual(page.errors, []);
  });

  test('on QMS2 pages every element is recomputed on every reply', async () => {
    const page = await openBridgedPage({ path: '/html/K57-QMS2/main-view.html', body });
    page.run(specs);
    page.run('data_received_common(0x57)');
    assert.deepEqual(page.run('runs'), ['one', 'operation']);
  });
});
