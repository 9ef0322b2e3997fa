#!/usr/bin/env node
'use strict';
// The QMS2 and XFP main views against simulated boards at a real unit's line rate (115200
// baud), one launch each, the application starting on the QMR stack view as it does by default:
//   - the time from choosing the board (the QMR header's board menu for the QMS2, the board
//     selection's XFP choice for the XFP) to a filled main view: the wait indicator at rest and
//     the card mode (QMS2) or the vendor name (XFP) shown;
//   - the polling pass of the main view (after the QMS2 view has shortened its list for the
//     card it found) as a ratio to the time the serial line needs for the same commands and
//     answers (1.0 would be a line never idle).
// Prints figures and never fails.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/mediaconverters.js
// VAREN_BENCH_PASSES sets the polling passes measured per board (default 3).
const path = require('node:path');

const { runBenchmarks } = require('./benchapp');
const { measurePasses } = require('./polling');

const COM = 1;
const BAUD = 115200;
const passes = Number(process.env.VAREN_BENCH_PASSES || 3);
const SCENARIOS = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios');

const msSince = (start) => Number(process.hrtime.bigint() - start) / 1e6;

// Runs in the page: true once the main view at `page` shows `id` filled and its indicator rests.
function mainViewFilled(page, id) {
  const cell = document.getElementById(id);
  return location.pathname.endsWith(page) && cell && cell.textContent !== 'ND' &&
    !document.getElementById('preload_data') ? true : undefined;
}

// Runs in the page: the commands the view polls now, each with its line end.
function polledCommands() {
  return getRefreshDataset().refresh.local[0].map((command) => `${command}\r\n`);
}

// The stack view of a QMR never fills against these boards; its header is all a choice needs.
function headerReady() {
  const frame = document.getElementById('headerQMR');
  return frame && frame.contentDocument && frame.contentDocument.getElementById('boardtypes') ? true : undefined;
}

function chooseQms2InHeader() {
  const menu = document.getElementById('headerQMR').contentDocument.getElementById('boardtypes');
  menu.value = 'K57-QMS2';
  menu.dispatchEvent(new Event('change', { bubbles: true }));
}

async function measureBoard(app, board) {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(headerReady, { what: 'the stack view\'s header', timeoutMs: 180000 });
  const start = await board.choose(app);
  await app.page.waitFor(mainViewFilled, { what: `the filled ${board.name} main view`, timeoutMs: 120000, intervalMs: 10 },
    board.page, board.filledId);
  const openMs = msSince(start);
  const commands = await app.page.evaluate(polledCommands);
  const pass = await measurePasses(app, commands, { passes, baud: BAUD, firstCommand: commands[0] });
  const ratio = pass.passMs === null ? 'n/a' : (pass.passMs / pass.wireMs).toFixed(2);
  const passText = pass.passMs === null ? `no reply times (${pass.replies} replies)` :
    `${pass.passMs.toFixed(0)} ms vs ${pass.wireMs.toFixed(0)} ms on the line`;
  console.log(`  ${board.name.padEnd(5)} ${openMs.toFixed(0).padStart(7)} ms   ${String(commands.length).padStart(2)} commands, ` +
    `pass ${passText}, ratio ${ratio}`);
}

const BOARDS = [
  {
    name: 'QMS2', unit: 'qms2', scenario: 'qms2-console-msa.json', page: '/K57-QMS2/main-view.html',
    filledId: 'qms_card_mode', dialogScript: ['confirm yes'],
    async choose(app) {
      const start = process.hrtime.bigint();
      await app.page.evaluate(chooseQms2InHeader);
      return start;
    },
  },
  {
    name: 'XFP', unit: 'xfp', scenario: null, page: '/K57-XFP/XFP-main-view.html', filledId: 'xfp_vendor_name',
    dialogScript: [],
    async choose(app) {
      await app.page.evaluate(() => {
        localStorage.removeItem('currentBoard');
        location.href = 'qrc:/html/board-select.html';
      });
      await app.page.waitFor(() => (location.pathname.endsWith('/board-select.html') &&
        document.body.style.visibility === 'visible' ? true : undefined), { what: 'the board selection', timeoutMs: 60000 });
      const start = process.hrtime.bigint();
      await app.page.evaluate(() => loadurl('XFP'));
      return start;
    },
  },
];

console.log(`QMS2 and XFP main views at ${BAUD} baud, ${passes} passes each`);
console.log('  board choice to filled   polling pass against the line');
runBenchmarks(BOARDS.map((board) => ({
  options: {
    units: [{ board: board.unit, com: COM,
      args: ['--baud', String(BAUD), ...(board.scenario ? ['--scenario', path.join(SCENARIOS, board.scenario)] : [])] }],
    dialogScript: board.dialogScript,
  },
  measure: (app) => measureBoard(app, board),
})));
