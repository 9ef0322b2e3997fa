'use strict';
// The QMS2 and XFP header ribbons: the QMR ribbon's behaviour with their own links, board-type
// menus and way out of offline mode, on a screen that runs the real bridge client.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { addHeaderFrame, RIBBONS } = require('./support/headerframe');
const { recordNavigation } = require('./support/navigation');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js'];
const STACK_VIEW = 'qrc:/html/K57-QMR/stack-view.html';
const QMS2_MAIN = 'qrc:/html/K57-QMS2/main-view.html';
const QMS2_ADVANCED = 'qrc:/html/K57-QMS2/advanced.html';
const XFP_MAIN = 'qrc:/html/K57-XFP/XFP-main-view.html';
const QMS2_TRENDS = 'qrc:/html/K57-QMS2/trends.html';
const XFP_TRENDS = 'qrc:/html/K57-XFP/trends.html';

const SCREEN_OF = { QMS2: '/html/K57-QMS2/main-view.html', XFP: '/html/K57-XFP/XFP-main-view.html' };

async function openScreen(board, { session = {}, local = {} } = {}) {
  const page = await openPage({ path: SCREEN_OF[board], scripts: SCRIPTS, session, local });
  const visits = recordNavigation(page.window);
  page.run('init_qtcomms(function () {})');
  await page.settle();
  const header = addHeaderFrame(page, RIBBONS[board]);
  return { page, header, visits };
}

function choose(header, id, value) {
  const menu = header.byId(id);
  menu.value = value;
  menu.dispatchEvent(new header.window.Event('change', { bubbles: true }));
}

const linkTexts = (header) => [...header.document.querySelectorAll('#main a')].map((a) => a.firstChild.textContent.trim());
const boardTypes = (header) => [...header.byId('boardtypes').options].map((option) => option.value);

describe('what each ribbon offers', () => {
  const CASES = [
    { board: 'QMS2', title: 'K57-X Series QMS2', links: ['Main View', 'Advanced', 'Trends', 'Reload', 'Exit Offline Mode',
      'Hardware Connection'], types: ['K57-QMS2', 'K57-QMR'] },
    { board: 'XFP', title: 'K57-X Series XFP', links: ['Main Screen', 'Trends', 'Exit Offline Mode', 'Hardware Connection'],
      types: ['K57-XFP', 'K57-QMR', 'K57-QMS2'] },
  ];
  for (const c of CASES) {
    test(c.board, async () => {
      const { page, header } = await openScreen(c.board);
      assert.equal(header.document.querySelector('.ribbon-title').textContent, c.title);
      assert.deepEqual(linkTexts(header), c.links);
      assert.deepEqual(boardTypes(header), c.types);
      assert.equal(header.byId('debugComms'), null);
      assert.equal(header.byId('uplinkStatus'), null);
      // The drop-down opens without a debug-comms switch, and a long silence has no link lamps
      // to darken.
      header.byId('settings-button').click();
      assert.ok(!header.byId('settings').classList.contains('hidden'));
      page.window.sessionStorage.setItem('lastRecv', String(page.run('getCurrentSeconds()') - 3000));
      page.bridge.emit('cmd_executed', 'i\r\n');
      assert.equal(header.byId('module-border').className, 'status partial');
      page.bridge.emit('ports_updated', JSON.stringify({ selected: 'COM3', baudrate: '115200', ports: ['<None>', 'COM3'] }));
      assert.equal(header.byId('ports').value, 'COM3');
      choose(header, 'ports', '<None>');
      assert.equal(header.byId('module-border').className, 'status off');
      assert.deepEqual(page.errors.map(String), []);
    });
  }
});

describe('links', () => {
  const CASES = [
    { board: 'QMS2', link: 'Nav-Main', address: QMS2_MAIN },
    { board: 'QMS2', link: 'Nav-Advanced', address: QMS2_ADVANCED },
    { board: 'QMS2', link: 'Reload-Page', address: 'reload' },
    { board: 'XFP', link: 'Nav-Main', address: XFP_MAIN },
    { board: 'QMS2', link: 'Nav-Trends', address: QMS2_TRENDS },
    { board: 'XFP', link: 'Nav-Trends', address: XFP_TRENDS },
  ];
  for (const c of CASES) {
    test(`${c.board} ${c.link}`, async () => {
      const { header, visits } = await openScreen(c.board);
      header.byId(c.link).click();
      assert.deepEqual(visits, [c.address]);
    });
  }
});

describe('board type', () => {
  const CASES = [
    { board: 'QMS2', choice: 'K57-QMR', address: STACK_VIEW },
    { board: 'XFP', choice: 'K57-QMR', address: STACK_VIEW },
    { board: 'XFP', choice: 'K57-QMS2', address: QMS2_MAIN },
  ];
  for (const c of CASES) {
    test(`${c.board} to ${c.choice}, confirmed`, async () => {
      const { page, header, visits } = await openScreen(c.board);
      choose(header, 'boardtypes', c.choice);
      await page.settle();
      assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['Change Board Type', 'Are you sure?']]);
      assert.equal(page.window.localStorage.getItem('currentBoard'), c.address);
      assert.deepEqual(visits, [c.address]);
    });
  }

  for (const board of ['QMS2', 'XFP']) {
    test(`${board}, declined: the menu returns to its own board`, async () => {
      const { page, header, visits } = await openScreen(board, { local: { currentBoard: SCREEN_OF[board] } });
      page.bridge.answers.confirm_dialog = 'false';
      choose(header, 'boardtypes', 'K57-QMR');
      await page.settle();
      assert.equal(header.byId('boardtypes').value, `K57-${board}`);
      assert.deepEqual(visits, []);
      assert.equal(page.window.localStorage.getItem('currentBoard'), SCREEN_OF[board]);
    });
  }
});

describe('leaving offline mode', () => {
  const CASES = [
    { board: 'QMS2', reselected: [['COM3']] },
    { board: 'XFP', reselected: [] },
  ];
  for (const c of CASES) {
    test(`${c.board}: live data again${c.reselected.length ? ' on the port used before' : ', no port chosen'}`, async () => {
      const { page, header, visits } = await openScreen(c.board, { session: { offline_mode: 'true', preOfflineCOM: 'COM3' } });
      assert.ok(!header.byId('Nav-Offline').classList.contains('hidden'));
      assert.ok(header.byId('settings-button').classList.contains('hidden'));
      header.byId('Nav-Offline').click();
      await page.settle();
      assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['Return to LIVE data mode', 'Are you sure?']]);
      assert.equal(page.session().offline_mode, 'false');
      assert.deepEqual(page.bridge.callsOf('update_port_selection'), c.reselected);
      assert.deepEqual(visits, ['reload']);
    });
  }
});
