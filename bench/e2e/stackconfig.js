#!/usr/bin/env node
'use strict';
// Loading a full stack configuration into a simulated K57-QMR at a real unit's line rate (115200
// baud): every position of both stacks filled (qmr-stack-config-full.json). On the advanced
// screen the configuration is saved, then loaded back, the file chosen through the dialog seam.
// Figures, per round:
//   - the time from the chosen file (the moment the seam recorded the question) to the reloaded
//     screen: the refresh of the stack configuration pages, the checks and the write list;
//   - the commands of the write list and the pause the cards need after each, which together
//     set the floor of that time.
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/stackconfig.js
// VAREN_BENCH_ROUNDS sets the loads measured (default 1; one takes well over a minute).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { runBenchmark } = require('./benchapp');

const COM = 1;
const BAUD = 115200;
const rounds = Number(process.env.VAREN_BENCH_ROUNDS || 1);
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'qmr-stack-config-full.json');
const ADVANCED = 'qrc:/html/K57-QMR/advanced.html';

function stackFilled() {
  const tile = document.getElementById('local_motherboard_header');
  return tile && tile.textContent.trim() === 'QMR' && !document.getElementById('preload_data') ? true : undefined;
}

// Runs in the page: the advanced screen shown and idle (after a reload, when `reloaded`): the
// time it was seen, else undefined.
function advancedIdle(reloaded) {
  const line = document.getElementById('processing_data');
  const idle = location.href.endsWith('/K57-QMR/advanced.html') && document.body.style.visibility === 'visible' &&
    line && line.textContent === '' && !document.getElementById('loadQMR').disabled &&
    (!reloaded || performance.getEntriesByType('navigation')[0].type === 'reload');
  return idle ? Date.now() : undefined;
}

// The write list's length, read off the stack code the way the page builds it: the QMR pair's
// six commands, then each card's.
const CARD_COMMANDS = { 1: 14, 2: 10, 3: 6 };
function writeListLength(data) {
  return [...data.slice(0, 8)].reduce((sum, card) => sum + (CARD_COMMANDS[card] || 0), 6);
}

async function waitForQuestions(app, count) {
  const deadline = Date.now() + 120000;
  while (app.dialogsAsked().length < count) {
    if (Date.now() > deadline) throw new Error('the file dialog was never asked');
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

async function oneLoad(app, file) {
  const askedBefore = app.dialogsAsked().length;
  app.appendDialogAnswers([`open ${file}`]);
  await app.page.click('#loadQMR');
  await waitForQuestions(app, askedBefore + 1);
  const chosenAt = fs.statSync(`${app.dialogScriptPath}.asked`).mtimeMs;
  const shownAt = await app.page.waitFor(advancedIdle, { what: 'the reloaded advanced screen', timeoutMs: 900000, intervalMs: 20 }, true);
  const questions = app.dialogsAsked().slice(askedBefore + 1);
  if (questions.length > 0) throw new Error(`the load asked more: ${JSON.stringify(questions)}`);
  return shownAt - chosenAt;
}

async function measure(app) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-bench-stackconfig-'));
  try {
    await app.start();
    await app.bridge.ready();
    await app.bridge.choosePort(`COM${COM}`);
    await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 180000 });
    await app.page.evaluate(`location.href = ${JSON.stringify(ADVANCED)}`);
    await app.page.waitFor(advancedIdle, { what: 'the advanced screen', timeoutMs: 60000 }, false);
    const file = path.join(dir, 'full-stack.json');
    app.appendDialogAnswers([`save ${file}`]);
    await app.page.click('#saveQMR');
    await waitForQuestions(app, 1);
    await app.page.waitFor(advancedIdle, { what: 'the saved configuration', timeoutMs: 180000 }, false);
    const { data } = JSON.parse(fs.readFileSync(file, 'utf8'));
    const commands = writeListLength(data);
    console.log(`stack configuration load into a simulated K57-QMR at ${BAUD} baud (${path.basename(scenario)}, ` +
      `stack code ${data.slice(0, 16)}): ${commands} commands with a 1000 ms pause after each, ${rounds} round(s)`);
    const times = [];
    for (let round = 1; round <= rounds; round += 1) {
      const ms = await oneLoad(app, file);
      times.push(ms);
      console.log(`  round ${round}: file chosen to reloaded screen ${(ms / 1000).toFixed(1)} s ` +
        `(pauses alone ${commands} s, ${((ms / 1000 - commands) / commands * 1000).toFixed(0)} ms per command above them)`);
    }
    const sorted = [...times].sort((a, b) => a - b);
    console.log(`  median ${(sorted[Math.floor(sorted.length / 2)] / 1000).toFixed(1)} s`);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

runBenchmark({
  units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }],
}, measure);
