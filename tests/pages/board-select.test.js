'use strict';
// The board selection page: the revision wipe, the jump to the remembered board, and the choice.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, scriptText } = require('./support/pagewindow');
const { htmlBody } = require('./support/headerframe');
const { recordNavigation } = require('./support/navigation');

const QMR = 'qrc:/html/K57-QMR/stack-view.html';
const QMS2 = 'qrc:/html/K57-QMS2/main-view.html';
const XFP = 'qrc:/html/K57-XFP/XFP-main-view.html';

// Opens the page with the given local storage and runs its script as the page load does.
async function openBoardSelect(local = {}) {
  const page = await openPage({ path: '/html/board-select.html', body: htmlBody('board-select.html'), local, host: false });
  const visits = recordNavigation(page.window);
  page.run(scriptText('scripts/screens.js'));
  page.run(scriptText('scripts/board-select.js'));
  const shown = () => page.document.body.style.visibility === 'visible';
  const stored = () => Object.fromEntries(Object.entries(page.window.localStorage));
  return { page, visits, shown, stored };
}

describe('at load', () => {
  const cases = [
    { name: 'first start', local: {}, stored: { guiRevision: 'A4' }, visits: [] },
    {
      name: 'an older revision wipes every remembered setting and shows the page',
      local: { guiRevision: 'A3', currentBoard: QMR, show_debug_comms: 'true' },
      stored: { guiRevision: 'A4' },
      visits: [],
    },
    {
      name: 'the same revision jumps to the remembered board',
      local: { guiRevision: 'A4', currentBoard: QMS2, show_debug_comms: 'true' },
      stored: { guiRevision: 'A4', currentBoard: QMS2, show_debug_comms: 'true' },
      visits: [QMS2],
    },
    {
      name: 'no revision at all clears nothing',
      local: { currentBoard: XFP, show_debug_comms: 'false' },
      stored: { guiRevision: 'A4', currentBoard: XFP, show_debug_comms: 'false' },
      visits: [XFP],
    },
    {
      name: 'a remembered address that is no board start screen is not followed',
      local: { guiRevision: 'A4', currentBoard: 'javascript:alert(1)' },
      stored: { guiRevision: 'A4', currentBoard: 'javascript:alert(1)' },
      visits: [],
    },
  ];

  for (const c of cases) {
    test(c.name, async () => {
      const { page, visits, shown, stored } = await openBoardSelect(c.local);
      assert.deepEqual(stored(), c.stored);
      assert.deepEqual(visits, c.visits);
      assert.equal(shown(), c.visits.length === 0);
      assert.deepEqual(page.errors, []);
    });
  }
});

describe('the page', () => {
  test('shows the heading, the two board tiles and the note', async () => {
    const { page } = await openBoardSelect();
    assert.equal(page.document.querySelector('h1').textContent, 'Select your Board');
    const tiles = [...page.document.querySelectorAll('[data-board]')].map((tile) => tile.textContent.trim());
    assert.deepEqual(tiles, ['K57-QMR', 'K57-QMS2']);
    assert.equal(page.byId('board-note').textContent,
      'Note: You can change this at any time in the "Hardware Connection" dropdown at the upper right corner of your card screen.');
  });
});

describe('choosing a board', () => {
  test('a tile goes to its board and remembers it', async () => {
    for (const [board, address] of [['QMR', QMR], ['QMS2', QMS2]]) {
      const { page, visits, stored } = await openBoardSelect();
      page.byId(`board-${board}`).click();
      assert.deepEqual(visits, [address]);
      assert.equal(stored().currentBoard, address);
    }
  });

  test('XFP is remembered exactly, and a later start reaches it', async () => {
    const first = await openBoardSelect();
    first.page.run('loadurl("XFP")');
    assert.deepEqual(first.visits, [XFP]);
    assert.equal(first.stored().currentBoard, XFP);

    const later = await openBoardSelect(first.stored());
    assert.deepEqual(later.visits, [XFP]);
  });

  test('any other name does nothing', async () => {
    for (const name of ['qmr', 'K57-QMR', 'toString', '']) {
      const { page, visits, stored } = await openBoardSelect();
      page.run(`loadurl(${JSON.stringify(name)})`);
      assert.deepEqual(visits, [], name);
      assert.equal(stored().currentBoard, undefined, name);
    }
  });
});
