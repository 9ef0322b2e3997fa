#!/usr/bin/env node
'use strict';
// What watching costs: every polling screen of every board at a real unit's line rate (115200
// baud), one launch per board. Beside the program's unit runs a second simulated unit with the
// same scenario, polled over the same command list by a plain serial script (plainscript.js) at
// the same time, so both passes see the same machine. For each screen:
//   - pass: the program's polling pass against the plain script's pass (1.00: the program adds
//     nothing to the line's pace);
//   - CPU: the program and its web engine helpers, from /proc, in % of one core, while the screen
//     is shown, and while its window is unmapped (as when minimised; "hidden" says whether the
//     page took itself as hidden).
// Prints the table and never fails.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/screencost.js
// VAREN_BENCH_SECONDS sets each measuring window (default 15), VAREN_BENCH_BOARDS a
// comma-separated choice of boards (QMR, QMS2, XFP).
const fs = require('node:fs');
const path = require('node:path');
const { execFileSync } = require('node:child_process');

const { runBenchmarks, harness } = require('./benchapp');
const { PlainScript } = require('./plainscript');
const procfs = require(path.join(harness, 'procfs'));
const { sleep } = require(path.join(harness, 'waiting'));

const APP_COM = 1;
const PEER_COM = 2;
const BAUD = 115200;
const windowMs = Number(process.env.VAREN_BENCH_SECONDS || 15) * 1000;
const chosen = process.env.VAREN_BENCH_BOARDS ? process.env.VAREN_BENCH_BOARDS.split(',') : null;
const SCENARIOS = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios');
const CLOCK_TICKS = 100; // USER_HZ of Linux's /proc/<pid>/stat

const QMR_STACK = '/K57-QMR/stack-view.html';

// Runs in the page.
function stackFilled(page) {
  const tile = document.getElementById('local_motherboard_header');
  return location.pathname.endsWith(page) && tile && tile.textContent.trim() === 'QMR' &&
    !document.getElementById('preload_data') ? true : undefined;
}

function screenAt(page) {
  return location.pathname.endsWith(page) && document.body.style.visibility === 'visible' &&
    !document.getElementById('preload_data') ? true : undefined;
}

// The commands the screen polls now, each with its line end.
function polledCommands() {
  const dataset = getRefreshDataset();
  if (!dataset) return [];
  return dataset.refresh.local[0].map((entry) => (typeof entry === 'number'
    ? `v ${entry.toString(16).toUpperCase().padStart(2, '0')} 00 0100\r\n` : `${entry}\r\n`));
}

function chooseQms2InHeader() {
  const menu = document.getElementById('headerQMR').contentDocument.getElementById('boardtypes');
  menu.value = 'K57-QMS2';
  menu.dispatchEvent(new Event('change', { bubbles: true }));
}

async function openStack(app) {
  await app.page.evaluate(`location.href = ${JSON.stringify(`qrc:/html${QMR_STACK}`)}`);
  await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 180000 }, QMR_STACK);
}

const byClick = (tile) => async (app) => {
  await openStack(app);
  await app.page.click(tile);
};
const byAddress = (page) => async (app) => {
  await app.page.evaluate(`location.href = ${JSON.stringify(`qrc:/html${page}`)}`);
};

const BOARDS = [
  {
    name: 'QMR', unit: 'qmr', scenario: 'qmr-every-card-kind.json', dialogScript: [],
    screens: [
      { name: 'stack view', page: QMR_STACK, open: openStack },
      { name: 'motherboard', page: '/K57-QMR/motherboard.html', open: byClick('#local_motherboard') },
      { name: 'optical', page: '/K57-QMR/optical.html', open: byClick('#optical_table') },
      { name: 'VDX status', page: '/K57-QMR/VDX-status.html', open: byClick('#local_slot1_card1') },
      { name: 'EX status', page: '/K57-QMR/EX-status.html', open: byClick('#local_slot1_card2') },
      { name: 'DX status', page: '/K57-QMR/DX-status.html', open: byClick('#local_slot2_card1') },
      { name: 'engineering', page: '/K57-QMR/eng.html', open: byAddress('/K57-QMR/eng.html') },
    ],
  },
  {
    name: 'QMS2', unit: 'qms2', scenario: 'qms2-console-msa.json', dialogScript: ['confirm yes'],
    screens: [{ name: 'main view', page: '/K57-QMS2/main-view.html', open: (app) => app.page.evaluate(chooseQms2InHeader) }],
  },
  {
    name: 'XFP', unit: 'xfp', scenario: null, dialogScript: [],
    screens: [{ name: 'main view', page: '/K57-XFP/XFP-main-view.html', open: byAddress('/K57-XFP/XFP-main-view.html') }],
  },
];

// Clock ticks used so far by the program and every process below it.
function cpuTicks(pid) {
  let ticks = 0;
  for (const each of [pid, ...procfs.descendantsOf(pid)]) {
    try {
      const stat = fs.readFileSync(`/proc/${each}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // ended between listing and reading
    }
  }
  return ticks;
}

// Per cent of one core over `ms`, while `during` runs (it may end earlier).
async function cpuPercent(app, ms, during = Promise.resolve()) {
  const ticks = cpuTicks(app.process.pid);
  const start = process.hrtime.bigint();
  await Promise.all([sleep(ms), during]);
  const elapsedS = Number(process.hrtime.bigint() - start) / 1e9;
  return ((cpuTicks(app.process.pid) - ticks) / CLOCK_TICKS / elapsedS) * 100;
}

// Replies per pass from the page's own count, over the measuring window.
async function programPassMs(app, commandCount, ms) {
  const before = await app.bridge.tally('replyrecvd');
  await sleep(ms);
  const after = await app.bridge.tally('replyrecvd');
  const passes = (after.count - before.count) / commandCount;
  return passes > 0 ? (after.time - before.time) / passes : null;
}

function appWindows(app) {
  try {
    return execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(app.process.pid), '--name', '.'],
      { env: { ...process.env, DISPLAY: app.display.display }, encoding: 'utf8' }).split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

function xdotool(app, action, windows) {
  for (const id of windows) {
    execFileSync('xdotool', [action, id], { env: { ...process.env, DISPLAY: app.display.display } });
  }
}

async function measureScreen(app, screen, peer) {
  await screen.open(app);
  await app.page.waitFor(screenAt, { what: `the ${screen.name}`, timeoutMs: 180000 }, screen.page);
  await sleep(2000); // the first passes settle (the stack view drops its probe, the QMS2 its list)
  const commands = await app.page.evaluate(polledCommands);
  if (commands.length === 0) return { name: screen.name, note: 'polls nothing' };
  await app.bridge.countOnly(['replyrecvd']);
  let plainMs = null;
  const plain = peer.meanPassMs(commands, Math.max(3, Math.round(windowMs / 1000))).then((ms) => { plainMs = ms; });
  let passMs = null;
  const shownCpu = await cpuPercent(app, windowMs, Promise.all([
    programPassMs(app, commands.length, windowMs).then((ms) => { passMs = ms; }), plain]));
  const windows = appWindows(app);
  let hiddenCpu = null;
  let hidden = null;
  if (windows.length > 0) {
    xdotool(app, 'windowunmap', windows);
    await sleep(1000);
    hidden = await app.page.evaluate(() => document.hidden);
    hiddenCpu = await cpuPercent(app, windowMs);
    xdotool(app, 'windowmap', windows);
    await sleep(1000);
  }
  return { name: screen.name, commands: commands.length, passMs, plainMs, shownCpu, hiddenCpu, hidden };
}

const fixed = (value, digits) => (value === null || value === undefined ? 'n/a' : value.toFixed(digits));

function printRow(board, row) {
  if (row.note) {
    console.log(`  ${board.padEnd(5)} ${row.name.padEnd(12)} ${row.note}`);
    return;
  }
  const ratio = row.passMs && row.plainMs ? row.passMs / row.plainMs : null;
  console.log(`  ${board.padEnd(5)} ${row.name.padEnd(12)} ${String(row.commands).padStart(3)}  ` +
    `${fixed(row.passMs, 1).padStart(8)} ${fixed(row.plainMs, 1).padStart(8)} ${fixed(ratio, 3).padStart(6)}  ` +
    `${fixed(row.shownCpu, 1).padStart(6)} % ${fixed(row.hiddenCpu, 1).padStart(6)} %  ` +
    `${row.hidden === null ? 'n/a' : String(row.hidden)}`);
}

async function measureBoard(app, board) {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${APP_COM}`);
  if (board.name !== 'XFP') {
    await app.page.waitFor(() => (document.getElementById('headerQMR') ? true : undefined),
      { what: 'the first screen', timeoutMs: 180000 });
  }
  const peer = new PlainScript(app.unit(PEER_COM).pty);
  try {
    for (const screen of board.screens) {
      try {
        printRow(board.name, await measureScreen(app, screen, peer));
      } catch (error) {
        console.log(`  ${board.name.padEnd(5)} ${screen.name.padEnd(12)} no figures: ${error.message.split('\n')[0]}`);
      }
    }
  } finally {
    peer.close();
  }
}

console.log(`every polling screen at ${BAUD} baud against a plain serial script on a twin unit, ${windowMs / 1000} s windows`);
console.log('  board screen       cmds  pass ms  plain ms  ratio   CPU shown  CPU unmapped  page hidden');
runBenchmarks(BOARDS.filter((board) => !chosen || chosen.includes(board.name)).map((board) => {
  const args = ['--baud', String(BAUD), ...(board.scenario ? ['--scenario', path.join(SCENARIOS, board.scenario)] : [])];
  return {
    options: {
      units: [{ board: board.unit, com: APP_COM, args }, { board: board.unit, com: PEER_COM, args }],
      dialogScript: board.dialogScript,
    },
    measure: (app) => measureBoard(app, board),
  };
}));
