'use strict';
// Opening the bridge and the host's signals: statuses, port dialogs, hooks, debug-comms line,
// time helpers, and a page opened outside the host.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { pageReply } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];
const PORTS = JSON.stringify({ selected: 'COM3', baudrate: 115200, ports: ['<None>', 'COM3'] });

async function openBridgedPage(options = {}) {
  const page = await openPage({ scripts: SCRIPTS, ...options });
  page.run(`window.hooks = [];
    ['on_board_enabled', 'on_board_status', 'on_ports_updated', 'on_command_executed', 'on_data_recvd']
      .forEach(function (name) { window[name] = function (arg) { hooks.push([name, arg]); }; });
    init_qtcomms(function () {});`);
  await page.settle();
  return page;
}

describe('opening the bridge', () => {
  test('every host signal is connected and commands go through exec', async () => {
    const page = await openBridgedPage();
    for (const signal of ['updatemoduledata', 'replyrecvd', 'updateFileName', 'setproperty', 'board_status',
      'ports_updated', 'port_status', 'info_msg', 'cmd_executed', 'sound_enabled']) {
      assert.equal(page.bridge.connected(signal), 1, signal);
    }
    page.run('execcmd("v 42 00 0100\\r\\n"); screensQMR(true)');
    assert.deepEqual(page.bridge.sent(), ['v 42 00 0100\r\n']);
    assert.deepEqual(page.bridge.callsOf('screenIsQMR'), [[true]]);
  });

  test('once connected the page asks the host for its state, after its own start-up', async () => {
    const page = await openPage({ scripts: SCRIPTS });
    page.run('init_qtcomms(function () { qtobj.qdebug("started"); })');
    await page.settle();
    const order = page.bridge.calls.map((call) => call.method).filter((m) => m === 'request_state' || m === 'qdebug');
    assert.deepEqual(order.slice(-2), ['qdebug', 'request_state']);
    assert.equal(page.bridge.callsOf('request_state').length, 1);
  });

  test('a page opened outside the host gets a substitute bridge after its load event and sends nothing', async () => {
    const page = await openPage({ scripts: SCRIPTS, host: false });
    page.run(`window.completed = false;
      var specs = { dataset: { oneshot: { local: [[0x43]], remote: [] }, refresh: { local: [[0x42]], remote: [] } }, elements: [] };
      init_qtcomms(function () { completed = true; startDataRefresh(); execcmd('v 42 00 0100\\r\\n'); });`);
    await page.settle();
    await new Promise((resolve) => setTimeout(resolve, 50));
    assert.equal(page.run('completed'), true);
    assert.deepEqual(page.bridge.calls, []);
    assert.deepEqual(page.errors, []);
  });
});

describe('host signals', () => {
  test('board status: enabled changes call on_board_enabled once per transition', async () => {
    const page = await openBridgedPage();
    for (const status of [1, 2, 2, 3, 2]) page.bridge.emit('board_status', status);
    const enabled = page.run('hooks').filter(([name]) => name === 'on_board_enabled').map(([, arg]) => arg);
    assert.deepEqual(enabled, [true, false, true]);
    const statuses = page.run('hooks').filter(([name]) => name === 'on_board_status').map(([, arg]) => arg);
    assert.deepEqual(statuses, [1, 2, 2, 3, 2]);
    assert.equal(page.session().board_status, '2');
  });

  test('in offline mode board and port signals change nothing visible', async () => {
    const page = await openBridgedPage({ session: { offline_mode: 'true' } });
    page.bridge.emit('board_status', 2);
    page.bridge.emit('ports_updated', PORTS);
    page.bridge.emit('port_status', 2, 'COM3');
    assert.deepEqual(page.run('hooks'), []);
    assert.equal(page.run('board_enabled'), false);
    assert.equal(page.run('portinfo'), null);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), []);
  });

  test('port status dialogs depend on the previous status of the selected port', async () => {
    const cases = [
      { previous: 1, status: 2, text: "COM port 'COM3' has been lost" },
      { previous: 1, status: 3, text: "COM port 'COM3' has been lost" },
      { previous: 3, status: 2, text: "COM port 'COM3' is not available" },
      { previous: 0, status: 3, text: "COM port 'COM3' is not available" },
      { previous: 4, status: 2, text: "COM port 'COM3' is not available" },
      { previous: 2, status: 3, text: null },
      { previous: 2, status: 2, text: null },
      { previous: 1, status: 1, text: null },
      { previous: 1, status: 2, port: 'COM4', text: null },
    ];
    for (const c of cases) {
      // The previous status comes from the last screen, through session storage.
      const page = await openBridgedPage({ session: { port_status: String(c.previous) } });
      page.bridge.emit('ports_updated', PORTS);
      page.bridge.emit('port_status', c.status, c.port || 'COM3');
      const dialogs = page.bridge.callsOf('alert_dialog');
      assert.deepEqual(dialogs, c.text ? [['ERROR', c.text]] : [], JSON.stringify(c));
      assert.equal(page.session().port_status, String(c.status));
    }
  });

  test('no dialog before any port list has arrived or when "<None>" is selected', async () => {
    const page = await openBridgedPage({ session: { port_status: '1' } });
    page.bridge.emit('port_status', 2, 'COM3');
    page.bridge.emit('ports_updated', JSON.stringify({ selected: '<None>', baudrate: 0, ports: ['<None>'] }));
    page.bridge.emit('port_status', 1, '<None>');
    page.bridge.emit('port_status', 2, '<None>');
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), []);
    assert.ok(page.bridge.callsOf('qdebug').some(([text]) => text === 'COM3 is now closed, previous status open'));
  });

  test('the other signals: file name, properties, sound, commands, port list', async () => {
    const page = await openBridgedPage({ body: '<span id="title"></span>' });
    page.bridge.emit('updateFileName', '/tmp/snapshot.json');
    page.bridge.emit('setproperty', 'title', '<i>K57</i>');
    page.bridge.emit('setproperty', 'missing', 'x');
    page.bridge.emit('sound_enabled', 'True');
    page.bridge.emit('cmd_executed', 'v 42 00 0100\r\n');
    page.bridge.emit('ports_updated', PORTS);
    page.bridge.emit('ports_updated', '{broken');
    assert.equal(page.session().fileName, '/tmp/snapshot.json');
    assert.equal(page.byId('title').textContent, '<i>K57</i>', 'host text is shown as text');
    assert.equal(page.run('enable_sound'), true);
    assert.equal(page.run('portinfo.selected'), 'COM3');
    assert.deepEqual(page.run('hooks').map(([name]) => name), ['on_command_executed', 'on_ports_updated']);
    assert.deepEqual(page.errors, []);
  });

  test('a stored reply reaches on_data_recvd and then data_received_cb', async () => {
    const page = await openBridgedPage();
    page.run('window.pagesSeen = []; data_received_cb = function (p, r, c) { pagesSeen.push([p, r, c]); hooks.push(["cb", p]); }');
    const reply = pageReply(0x42);
    page.bridge.emit('replyrecvd', reply);
    assert.deepEqual(page.run('hooks'), [['on_data_recvd', reply], ['cb', 0x42]]);
    assert.deepEqual(page.run('pagesSeen'), [[0x42, 0, 256]]);
  });

  // The host holds its polling while replies wait in the page: every reply must be reported
  // taken once, whatever became of it, or polling would wait for one that never comes.
  test('every reply is reported taken once, after its handling, whatever became of it', async () => {
    const cases = [
      { name: 'stored and shown', text: pageReply(0x42), handled: true },
      { name: 'refused for its model line', text: pageReply(0x42, {}, { model: 'K99-XYZ\r\n' }), dialogs: 1 },
      { name: 'a K68 reply the cache does not keep', text: pageReply(0x42, {}, { model: 'K68-TLC\r\n' }) },
      { name: 'a screen element that fails', text: pageReply(0x42), handled: true, failing: true },
      { name: 'no echo and no data', text: 'K57-QMR\r\n', handled: true },
    ];
    for (const { name, text, handled = false, failing = false, dialogs = 0 } of cases) {
      const page = await openBridgedPage();
      page.run(`data_received_cb = function () {
          qtobj.qdebug("handled");
          if (${failing}) throw new Error("element failed");
        };`);
      page.bridge.clear();
      page.bridge.emit('replyrecvd', text);
      page.bridge.emit('replyrecvd', text);
      const order = page.bridge.calls
        .filter((call) => call.method === 'reply_taken' || (call.method === 'qdebug' && call.args[0] === 'handled'))
        .map((call) => (call.method === 'reply_taken' ? 'taken' : 'handled'));
      const one = handled ? ['handled', 'taken'] : ['taken'];
      assert.deepEqual(order, [...one, ...one], name);
      assert.equal(page.bridge.callsOf('alert_dialog').length, 2 * dialogs, name);
    }
  });
});

describe('debug-comms line', () => {
  const body = '<div id="serial_data"></div>';

  test('shows replies in short form while switched on, then fades after 2000 ms', async () => {
    const page = await openBridgedPage({ body, local: { show_debug_comms: 'true' } });
    const line = page.byId('serial_data');
    page.bridge.emit('replyrecvd', pageReply(0x42));
    assert.equal(line.textContent, 'v 42 00 0100');
    assert.equal(line.className, '');
    page.clock.tick(1500);
    page.bridge.emit('info_msg', 'Attempting Connection...');
    page.clock.tick(1999);
    assert.equal(line.className, '', 'a new message restarts the fade');
    page.clock.tick(1);
    assert.equal(line.className, 'fade-out');
    assert.equal(line.textContent, 'Attempting Connection...');
  });

  test('switched off: nothing shown; switching off mid-message empties the line', async () => {
    const page = await openBridgedPage({ body });
    assert.equal(page.run('get_show_debug_comms()'), false);
    page.bridge.emit('updatemoduledata', 'hidden');
    assert.equal(page.byId('serial_data').textContent, '');
    page.run('set_show_debug_comms(true)');
    assert.equal(page.window.localStorage.getItem('show_debug_comms'), 'true');
    page.bridge.emit('updatemoduledata', 'shown');
    page.run('set_show_debug_comms(false)');
    assert.equal(page.byId('serial_data').textContent, '');
    assert.equal(page.clock.pending(), 0, 'the fade timer is cancelled');
  });
});

describe('time helpers', () => {
  test('local time string and milliseconds since local midnight', async () => {
    const page = await openBridgedPage();
    page.run('window.at = new Date(2024, 4, 5, 3, 2, 7, 41).getTime(); Date.now = function () { return at; }');
    page.window.Date = class extends page.window.Date {
      constructor(...args) { if (args.length) super(...args); else super(page.run('at')); }
    };
    assert.equal(page.run('getCurrentTimeString()'), '2024-05-05 03:02:07.041');
    assert.equal(page.run('getCurrentSeconds()'), ((3 * 60 + 2) * 60 + 7) * 1000 + 41);
  });
});
