'use strict';
// The QMR header ribbon in its frame on a screen that runs the real bridge client: connection
// lamp, activity lamps, reply silence, port and board-type menus, offline mode and locking.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { addHeaderFrame, RIBBONS } = require('./support/headerframe');
const { recordNavigation } = require('./support/navigation');
const { pageReply } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];
const STACK_VIEW = '/html/K57-QMR/stack-view.html';
const QMS2_MAIN = 'qrc:/html/K57-QMS2/main-view.html';

function portList(selected, ports) {
  return JSON.stringify({ selected, baudrate: '115200', ports });
}

// A screen with the header in its frame; by default the header loads after the bridge opened.
async function openScreen({ path = STACK_VIEW, session = {}, local = {}, headerFirst = false, ribbon = RIBBONS.QMR } = {}) {
  const page = await openPage({ path, body: '<div id="remote_statistics"></div>', scripts: SCRIPTS, session, local });
  const visits = recordNavigation(page.window);
  let header = headerFirst ? addHeaderFrame(page, ribbon) : null;
  page.run('init_qtcomms(function () {})');
  await page.settle();
  header = header || addHeaderFrame(page, ribbon);
  return { page, header, visits };
}

function lampLooks(header) {
  return {
    connection: header.byId('module-border').className,
    uplink: header.byId('uplinkStatus').className,
    downlink: header.byId('downlinkStatus').className,
  };
}

function showLinkLamps(header) {
  header.byId('uplinkStatus').className = 'status good';
  header.byId('downlinkStatus').className = 'status error';
}

function choose(header, id, value) {
  const menu = header.byId(id);
  menu.value = value;
  menu.dispatchEvent(new header.window.Event('change', { bubbles: true }));
}

function clickOn(element) {
  element.dispatchEvent(new element.ownerDocument.defaultView.MouseEvent('click', { bubbles: true }));
}

describe('connection lamp', () => {
  test('follows the board status signals', async () => {
    const cases = [
      { statuses: [0], look: 'status error' },
      { statuses: [1], look: 'status partial' },
      { statuses: [1, 1], look: 'status partial' },
      { statuses: [1, 2], look: 'status good' },
      { statuses: [2, 3], look: 'status error' },
      { statuses: [2, 4], look: 'status error' },
      { statuses: [3, 1], look: 'status partial' },
    ];
    for (const c of cases) {
      const { page, header } = await openScreen();
      for (const status of c.statuses) page.bridge.emit('board_status', status);
      assert.equal(header.byId('module-border').className, c.look, JSON.stringify(c.statuses));
      assert.deepEqual(page.errors, []);
    }
  });

  test('at load it shows the status the screen holds, whichever of the two loads first', async () => {
    const late = await openScreen({ session: { board_status: '2' } });
    assert.equal(late.header.byId('module-border').className, 'status good');

    const early = await openScreen({ headerFirst: true });
    early.page.bridge.emit('board_status', 1);
    assert.equal(early.header.byId('module-border').className, 'status partial');
  });

  test('offline mode leaves it dark whatever the host signals', async () => {
    const { page, header } = await openScreen({ session: { offline_mode: 'true', board_status: '2' } });
    page.bridge.emit('board_status', 3);
    assert.equal(header.byId('module-border').className, 'status off');
  });
});

describe('offline mode at load', () => {
  test('"Exit Offline Mode" replaces the connection menu and the activity lamps', async () => {
    for (const offline of [false, true]) {
      const { header } = await openScreen({ session: { offline_mode: String(offline) } });
      const hidden = (id) => header.byId(id).classList.contains('hidden');
      assert.equal(hidden('Nav-Offline'), !offline);
      assert.equal(hidden('settings-button'), offline);
      assert.equal(hidden('comms'), offline);
    }
  });
});

describe('activity lamps', () => {
  function sample(header) {
    return [header.byId('recv-led').className, header.byId('send-led').className];
  }

  test('a reply and a command 100 ms apart light receive for 250 ms, then send for 200 ms, on one timer', async () => {
    const { page, header } = await openScreen();
    const pendingBefore = page.clock.pending();
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.run('persistPendingi2c()'); // the register cache's save is not the lamps' timer
    assert.deepEqual(sample(header), ['comms good', 'comms off']);
    page.clock.tick(100);
    page.bridge.emit('cmd_executed', 'v 42 00 0100');
    assert.equal(page.clock.pending() - pendingBefore, 1);
    page.clock.tick(149);
    assert.deepEqual(sample(header), ['comms good', 'comms off']);
    page.clock.tick(1);
    assert.deepEqual(sample(header), ['comms off', 'comms good']);
    assert.equal(page.clock.pending() - pendingBefore, 1);
    page.clock.tick(199);
    assert.deepEqual(sample(header), ['comms off', 'comms good']);
    page.clock.tick(1);
    assert.deepEqual(sample(header), ['comms off', 'comms off']);
    assert.equal(page.clock.pending(), pendingBefore);
    assert.deepEqual(page.errors, []);
  });

  test('a reply during the send flash follows it; a second reply during the receive flash adds nothing', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('cmd_executed', 'v 42 00 0100');
    page.clock.tick(50);
    page.bridge.emit('replyrecvd', pageReply(0x42));
    assert.deepEqual(sample(header), ['comms off', 'comms good']);
    page.clock.tick(150);
    assert.deepEqual(sample(header), ['comms good', 'comms off']);
    page.clock.tick(100);
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.clock.tick(150);
    assert.deepEqual(sample(header), ['comms off', 'comms off']);
    page.clock.tick(1000);
    assert.deepEqual(sample(header), ['comms off', 'comms off']);
  });

  test('each reply records its time of day for the next screen', async () => {
    const { page } = await openScreen();
    page.bridge.emit('replyrecvd', pageReply(0x42));
    assert.equal(page.session().lastRecv, String(page.run('getCurrentSeconds()')));
  });
});

describe('reply silence', () => {
  const SETTINGS = '/html/K57-QMR/settings/motherboard-settings.html';
  const ADVANCED = '/html/K57-QMR/advanced.html';
  const DAY = 24 * 60 * 60 * 1000;
  const cases = [
    { name: 'recent reply', silence: 1000, connection: 'status good', links: 'kept' },
    { name: 'just inside 2500 ms', silence: 2500, connection: 'status good', links: 'kept' },
    { name: 'over 2500 ms', silence: 2600, connection: 'status partial', links: 'dark' },
    { name: 'over 5000 ms', silence: 5100, connection: 'status error', links: 'dark' },
    { name: 'last reply before midnight', silence: 6000, acrossMidnight: true, connection: 'status error', links: 'dark' },
    { name: 'settings screen', path: SETTINGS, silence: 6000, connection: 'status good', links: 'kept' },
    { name: 'advanced screen', path: ADVANCED, silence: 6000, connection: 'status good', links: 'kept' },
    { name: 'no reply yet', silence: null, connection: 'status good', links: 'kept' },
  ];

  for (const c of cases) {
    test(`${c.name}: the next command shows ${c.connection}`, async () => {
      const { page, header } = await openScreen({ path: c.path });
      page.bridge.emit('board_status', 2);
      showLinkLamps(header);
      if (c.silence !== null) {
        const lastRecv = page.run('getCurrentSeconds()') - c.silence + (c.acrossMidnight ? DAY : 0);
        page.window.sessionStorage.setItem('lastRecv', String(lastRecv));
      }
      page.bridge.emit('cmd_executed', 'v 42 00 0100');
      const looks = lampLooks(header);
      assert.equal(looks.connection, c.connection);
      const expected = c.links === 'dark' ? ['status off', 'status off'] : ['status good', 'status error'];
      assert.deepEqual([looks.uplink, looks.downlink], expected);
    });
  }

  test('a silence without commands shows on the lamps as it passes each limit', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('board_status', 2);
    showLinkLamps(header);
    page.window.sessionStorage.setItem('lastRecv', String(page.run('getCurrentSeconds()')));
    const steps = [
      { tickMs: 2000, connection: 'status good', links: ['status good', 'status error'] },
      { tickMs: 1000, connection: 'status partial', links: ['status off', 'status off'] },
      { tickMs: 3000, connection: 'status error', links: ['status off', 'status off'] },
    ];
    for (const { tickMs, connection, links } of steps) {
      page.clock.tick(tickMs);
      const looks = lampLooks(header);
      assert.deepEqual([looks.connection, looks.uplink, looks.downlink], [connection, ...links], `after ${tickMs} ms more`);
    }
  });

  test('hidden link lamps stay hidden, and the next reply brings the lamp back to green', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.clock.tick(5200);
    page.bridge.emit('cmd_executed', 'v 42 00 0100');
    assert.deepEqual(lampLooks(header),
      { connection: 'status error', uplink: 'hidden status off', downlink: 'hidden status off' });
    page.clock.tick(1000);
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.clock.tick(100);
    page.bridge.emit('cmd_executed', 'v 42 00 0100');
    assert.equal(header.byId('module-border').className, 'status good');
  });
});

describe('a unit that refuses reads', () => {
  // An answer as the host signals it: its status line, then the reply (no data when refused).
  function answerRead(page, refused) {
    page.bridge.emit('updatemoduledata', refused ? 'COMMAND FAILED' : 'COMMAND SUCCESSFUL');
    page.bridge.emit('replyrecvd', refused ? 'K57-QMR\r\nv 42 00 0100\r\n' : pageReply(0x42));
  }

  const cases = [
    { name: 'every read refused', answers: '111', text: 'The unit refuses every read', look: 'status error' },
    { name: 'two refused reads say nothing yet', answers: '11', text: '', look: 'status good' },
    { name: 'every second read refused', answers: '01'.repeat(8), text: 'The unit answers only some commands', look: 'status partial' },
    { name: 'a read accepted among refusals', answers: '1101', text: '', look: 'status good' },
    { name: 'a few pages the unit lacks', answers: '1100000000000100', text: '', look: 'status good' },
    { name: 'refusals that stop', answers: `${'1'.repeat(16)}${'0'.repeat(11)}`, text: '', look: 'status good' },
  ];
  for (const c of cases) {
    test(`${c.name}: ${c.text || 'nothing said'}, lamp ${c.look}`, async () => {
      const { page, header } = await openScreen();
      page.bridge.emit('board_status', 2);
      showLinkLamps(header);
      for (const answer of c.answers) answerRead(page, answer === '1');
      const note = header.byId('unit-answers');
      assert.equal(note.textContent, c.text);
      assert.equal(note.classList.contains('hidden'), c.text === '');
      assert.equal(header.byId('module-border').className, c.look);
      // The refusal in words, else the connection's state.
      assert.equal(header.byId('module-border').title, c.text || 'Connected');
      if (c.text) assert.deepEqual([lampLooks(header).uplink, lampLooks(header).downlink], ['status off', 'status off']);
      // A command sent meanwhile does not bring the lamp back to green.
      page.bridge.emit('cmd_executed', 'v 42 00 0100');
      assert.equal(header.byId('module-border').className, c.look);
      assert.deepEqual(page.errors, []);
    });
  }

  test('the next screen starts from the verdict, and a new connection forgets it', async () => {
    const first = await openScreen();
    first.page.bridge.emit('board_status', 2);
    for (let i = 0; i < 3; i += 1) answerRead(first.page, true);
    const session = { board_status: '2', readAnswers: first.page.window.sessionStorage.getItem('readAnswers') };
    const next = await openScreen({ session });
    assert.equal(next.header.byId('unit-answers').textContent, 'The unit refuses every read');
    next.page.bridge.emit('board_status', 3);
    next.page.bridge.emit('board_status', 2);
    assert.equal(next.header.byId('unit-answers').textContent, '');
    assert.equal(next.header.byId('module-border').className, 'status good');
  });

  test('a QMS2 or XFP unit refused the stack view\'s reads: its own board\'s screens do not say so', async () => {
    const stackView = await openScreen();
    stackView.page.bridge.emit('board_status', 2);
    for (let i = 0; i < 3; i += 1) answerRead(stackView.page, true);
    const session = { board_status: '2', readAnswers: stackView.page.window.sessionStorage.getItem('readAnswers') };
    const boards = [
      { path: '/html/K57-QMS2/main-view.html', ribbon: RIBBONS.QMS2 },
      { path: '/html/K57-XFP/XFP-main-view.html', ribbon: RIBBONS.XFP },
    ];
    for (const board of boards) {
      const { header } = await openScreen({ ...board, session });
      assert.equal(header.byId('unit-answers').textContent, '', board.path);
      assert.equal(header.byId('module-border').className, 'status good', board.path);
    }
  });

  test('the advanced screen\'s reads of every page, some of which the unit lacks, say nothing', async () => {
    const { page, header } = await openScreen({ path: '/html/K57-QMR/advanced.html' });
    page.bridge.emit('board_status', 2);
    for (const answer of '01'.repeat(8)) answerRead(page, answer === '1');
    assert.equal(header.byId('unit-answers').textContent, '');
    assert.equal(page.window.sessionStorage.getItem('readAnswers'), null);
  });

  test('refused writes are a lock\'s business, not a refusing unit', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('board_status', 2);
    for (let i = 0; i < 4; i += 1) {
      page.bridge.emit('updatemoduledata', 'COMMAND FAILED');
      page.bridge.emit('replyrecvd', 'K57-QMR\r\nw 40 01 00 19\r\n');
    }
    assert.equal(header.byId('unit-answers').textContent, '');
    assert.equal(header.byId('module-border').className, 'status good');
  });
});

describe('port menu', () => {
  test('shows the host list and its selection', async () => {
    const cases = [
      { selected: 'COM3', ports: ['<None>', 'COM3', 'COM4'], value: 'COM3' },
      { selected: 'COM9', ports: ['<None>', 'COM3'], value: '<None>' },
      { selected: '<None>', ports: ['<None>'], value: '<None>' },
    ];
    for (const c of cases) {
      const { page, header } = await openScreen();
      page.bridge.emit('ports_updated', portList('COM4', ['<None>', 'COM4', 'COM5']));
      page.bridge.emit('ports_updated', portList(c.selected, c.ports));
      const menu = header.byId('ports');
      assert.deepEqual([...menu.options].map((option) => option.text), c.ports);
      assert.equal(menu.value, c.value);
    }
  });

  test('a header loaded after the list arrived shows it; before any list the menu stays empty', async () => {
    const page = await openPage({ path: STACK_VIEW, scripts: SCRIPTS });
    page.run('init_qtcomms(function () {})');
    await page.settle();
    page.bridge.emit('ports_updated', portList('COM3', ['<None>', 'COM3']));
    const header = addHeaderFrame(page);
    assert.equal(header.byId('ports').value, 'COM3');

    const empty = await openScreen();
    assert.equal(empty.header.byId('ports').options.length, 0);
    assert.deepEqual(empty.page.errors, []);
  });

  test('choosing a port selects it on the host; "<None>" also darkens the lamps at once', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('ports_updated', portList('COM3', ['<None>', 'COM3', 'COM4']));
    page.bridge.emit('board_status', 2);
    showLinkLamps(header);
    header.byId('uplinkArrow').classList.remove('hidden');
    header.byId('downlinkArrow').classList.remove('hidden');

    choose(header, 'ports', 'COM4');
    assert.equal(page.run('portinfo.selected'), 'COM4');
    assert.equal(header.byId('module-border').className, 'status good');

    choose(header, 'ports', '<None>');
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), [['COM4'], ['<None>']]);
    assert.equal(page.run('portinfo.selected'), '<None>');
    assert.deepEqual(lampLooks(header),
      { connection: 'status off', uplink: 'hidden status off', downlink: 'hidden status off' });
    assert.ok(header.byId('uplinkArrow').classList.contains('hidden'));
    assert.ok(header.byId('downlinkArrow').classList.contains('hidden'));
    // The host then reports that no board is there; with no port that is no alarm.
    for (const status of [0, 4]) {
      page.bridge.emit('board_status', status);
      assert.equal(header.byId('module-border').className, 'status off');
    }
  });
});

describe('board type', () => {
  test('a confirmed change remembers the board and goes to its start screen', async () => {
    const { page, header, visits } = await openScreen();
    choose(header, 'boardtypes', 'K57-QMS2');
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['Change Board Type', 'Are you sure?']]);
    assert.equal(page.window.localStorage.getItem('currentBoard'), QMS2_MAIN);
    assert.deepEqual(visits, [QMS2_MAIN]);
  });

  test('a declined change stays on the screen and returns the menu to K57-QMR', async () => {
    const { page, header, visits } = await openScreen({ local: { currentBoard: 'qrc:/html/K57-QMR/stack-view.html' } });
    page.bridge.answers.confirm_dialog = 'false';
    choose(header, 'boardtypes', 'K57-QMS2');
    await page.settle();
    assert.equal(header.byId('boardtypes').value, 'K57-QMR');
    assert.deepEqual(visits, []);
    assert.equal(page.window.localStorage.getItem('currentBoard'), 'qrc:/html/K57-QMR/stack-view.html');
  });
});

describe('leaving offline mode', () => {
  async function openOffline(session) {
    const screen = await openScreen({ session: { offline_mode: 'true', ...session } });
    // Notes the port selections already sent when offline mode is switched off.
    screen.page.window.portSelectionsSent = () => screen.page.bridge.callsOf('update_port_selection').length;
    screen.page.run(`var offlineSwitches = [];
      var realSetOfflineMode = setOfflineMode;
      setOfflineMode = function (flag) {
        offlineSwitches.push({ flag: flag, portSelectionsBefore: portSelectionsSent() });
        realSetOfflineMode(flag);
      };`);
    return screen;
  }

  test('confirmed: live mode again, then the port used before', async () => {
    const { page, header, visits } = await openOffline({ preOfflineCOM: 'COM3' });
    header.byId('Nav-Offline').click();
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['Return to LIVE data mode', 'Are you sure?']]);
    assert.deepEqual(page.run('offlineSwitches'), [{ flag: false, portSelectionsBefore: 0 }]);
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), [['COM3']]);
    assert.equal(page.session().offline_mode, 'false');
    assert.deepEqual(visits, ['reload']);
  });

  test('confirmed without a remembered port: live mode, no port chosen', async () => {
    const { page, header } = await openOffline({});
    header.byId('Nav-Offline').click();
    await page.settle();
    assert.equal(page.run('offlineSwitches.length'), 1);
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), []);
  });

  test('declined: nothing changes', async () => {
    const { page, header, visits } = await openOffline({ preOfflineCOM: 'COM3' });
    page.bridge.answers.confirm_dialog = 'false';
    header.byId('Nav-Offline').click();
    await page.settle();
    assert.equal(page.run('offlineSwitches.length'), 0);
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), []);
    assert.equal(page.session().offline_mode, 'true');
    assert.deepEqual(visits, []);
  });
});

describe('ribbon links', () => {
  test('each link leads to its screen', async () => {
    const cases = [
      { id: 'Nav-Stack', text: 'Stack', visit: 'qrc:/html/K57-QMR/stack-view.html' },
      { id: 'Nav-Optical', text: 'Optical', visit: 'qrc:/html/K57-QMR/optical.html' },
      { id: 'Nav-Engineering', text: 'Advanced', visit: 'qrc:/html/K57-QMR/advanced.html' },
      { id: 'Nav-Varen', text: 'Engineering', visit: 'qrc:/html/K57-QMR/eng.html' },
      { id: 'Nav-Trends', text: 'Trends', visit: 'qrc:/html/K57-QMR/trends.html' },
      { id: 'Reload-Page', text: 'Reload', visit: 'reload' },
    ];
    for (const c of cases) {
      const { header, visits } = await openScreen();
      assert.equal(header.byId(c.id).textContent.trim(), c.text);
      header.byId(c.id).click();
      assert.deepEqual(visits, [c.visit], c.id);
    }
  });

  test('loadurl on the screen goes to the address', async () => {
    const { page, visits } = await openScreen();
    page.run('loadurl("qrc:/html/K57-QMR/motherboard.html?module=remote")');
    assert.deepEqual(visits, ['qrc:/html/K57-QMR/motherboard.html?module=remote']);
  });
});

describe('unseen alarms', () => {
  // The badge beside "Trends": the host's count when the bridge is open, then every change it
  // signals; it keeps its room (hidden, not removed) while there is none.
  const cases = [
    { start: 0, changes: [], text: '', quiet: true },
    { start: 1, changes: [], text: '1', quiet: false, title: '1 alarm since Trends was last opened' },
    { start: 0, changes: [3], text: '3', quiet: false, title: '3 alarms since Trends was last opened' },
    { start: 4, changes: [0], text: '', quiet: true },
    { start: 0, changes: [250], text: '99+', quiet: false },
  ];
  for (const c of cases) {
    test(`from ${c.start} through ${JSON.stringify(c.changes)}`, async () => {
      // The header starts before the screen's bridge opens, and asks at the board status.
      const { page, header } = await openScreen({ headerFirst: true });
      page.bridge.answers.history_unseen_alarms = c.start;
      page.bridge.emit('board_status', '2');
      await page.settle();
      for (const count of c.changes) page.bridge.emit('history_unseen_changed', count);
      const badge = header.byId('unseen-alarms');
      assert.equal(badge.textContent, c.text);
      assert.equal(badge.classList.contains('quiet'), c.quiet);
      if (c.title) assert.equal(badge.title, c.title);
      assert.equal(page.bridge.callsOf('history_unseen_alarms').length, 1, 'asked once');
    });
  }
});

describe('hardware connection drop-down', () => {
  test('opens with the debug-comms switch, stays open for clicks inside, closes on clicks elsewhere', async () => {
    const { page, header } = await openScreen({ local: { show_debug_comms: 'true' } });
    const menu = header.byId('settings');
    const open = () => !menu.classList.contains('hidden');
    assert.equal(open(), false);

    header.byId('settings-button').click();
    assert.equal(open(), true);
    assert.equal(header.byId('debugComms').checked, true);
    clickOn(header.byId('ports'));
    assert.equal(open(), true);
    clickOn(header.document.querySelector('.ribbon-title'));
    assert.equal(open(), false);

    header.byId('settings-button').click();
    clickOn(page.byId('remote_statistics'));
    assert.equal(open(), false);

    header.byId('settings-button').click();
    header.byId('settings-button').click();
    assert.equal(open(), false);
  });

  test('the frame grows while the drop-down is open', async () => {
    const { header } = await openScreen();
    header.byId('settings-button').click();
    assert.match(header.frame.style.height, /^\d+px$/);
    assert.ok(parseInt(header.frame.style.height, 10) > 60);
    header.byId('settings-button').click();
    assert.equal(header.frame.style.height, '');
  });

  test('"Debug Comms" switches the debug-comms line', async () => {
    const { page, header } = await openScreen();
    header.byId('settings-button').click();
    for (const ticked of [true, false]) {
      header.byId('debugComms').checked = ticked;
      header.byId('debugComms').dispatchEvent(new header.window.Event('change'));
      assert.equal(page.window.localStorage.getItem('show_debug_comms'), String(ticked));
      assert.equal(page.run('get_show_debug_comms()'), ticked);
    }
  });
});

describe('locking with the page', () => {
  test('live: the ribbon stops taking pointer input while the page is locked', async () => {
    const { page, header } = await openScreen();
    page.run('setPageDisabled(true)');
    assert.equal(header.byId('main').style.pointerEvents, 'none');
    assert.equal(header.byId('ports').disabled, false);
    page.run('setPageDisabled(false)');
    assert.equal(header.byId('main').style.pointerEvents, '');
  });

  test('offline: every control of the ribbon is locked and unlocked with the page', async () => {
    const { page, header, visits } = await openScreen({ session: { offline_mode: 'true' } });
    page.run('setPageDisabled(true)');
    const labels = [...header.document.querySelectorAll('label')];
    assert.ok(labels.every((label) => label.style.color === 'rgba(255, 255, 255, 0.5)'));
    assert.ok(header.byId('boardtypes').disabled);
    assert.ok(header.byId('Nav-Stack').classList.contains('disabled'));
    header.byId('Nav-Stack').click();
    header.byId('Nav-Offline').click();
    await page.settle();
    assert.deepEqual(visits, []);
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), []);

    page.run('setPageDisabled(false)');
    assert.ok(labels.every((label) => label.style.color === 'white'));
    assert.equal(header.byId('boardtypes').disabled, false);
    assert.ok(header.byId('Nav-Stack').classList.contains('enabled'));
    header.byId('Nav-Stack').click();
    assert.deepEqual(visits, ['qrc:/html/K57-QMR/stack-view.html']);
  });
});
