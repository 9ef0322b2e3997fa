#!/usr/bin/env node
'use strict';
// The QMR status screens against a simulated K57-QMR link at a real unit's line rate (115200
// baud), in one launch. For each status screen the program has, opened from the stack view as a
// technician opens it:
//   - the time from the click on its tile to a filled screen: the wait indicator at rest (the
//     preload has run and dropped the indicator's id, as on the stack view) and no value cell
//     left reading "ND" (cells marked data-no-source, which have nothing to show, aside);
//   - the polling pass of the screen as a ratio to the time the serial line needs for the same
//     commands and answers (1.0 would be a line never idle);
//   - the median time the web engine takes to handle one reply on that screen (parse, store and
//     mark the register cache for saving, recompute the screen's rows as a frame does),
//     replaying the last pass's replies with the polling stopped.
// Screens not built yet are skipped. Prints figures and never fails: a benchmark informs, it does
// not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/statusscreens.js
// VAREN_BENCH_PASSES sets the polling passes measured per screen (default 3),
// VAREN_BENCH_SCREENS a comma-separated choice of screens by name (default all).
const fs = require('node:fs');
const path = require('node:path');

const { runBenchmark } = require('./benchapp');
const { measurePasses } = require('./polling');

const COM = 1;
const BAUD = 115200;
const passes = Number(process.env.VAREN_BENCH_PASSES || 3);
const REPLAY_ROUNDS = 20;
const HTML_ROOT = path.join(__dirname, '..', '..', 'gui', 'html');
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'qmr-every-card-kind.json');
const STACK_VIEW = '/K57-QMR/stack-view.html';

// Each status screen, and the tile of the stack view that opens it (the scenario has a VDX in MS1,
// an EX in MS2 and a DX in LS1 on both sides).
const STATUS_SCREENS = [
  { name: 'optical', page: '/K57-QMR/optical.html', tile: '#optical_table' },
  { name: 'motherboard', page: '/K57-QMR/motherboard.html', tile: '#local_motherboard' },
  { name: 'VDX status', page: '/K57-QMR/VDX-status.html', tile: '#local_slot1_card1' },
  { name: 'EX status', page: '/K57-QMR/EX-status.html', tile: '#local_slot1_card2' },
  { name: 'DX status', page: '/K57-QMR/DX-status.html', tile: '#local_slot2_card1' },
];

const msSince = (start) => Number(process.hrtime.bigint() - start) / 1e6;
const chosen = process.env.VAREN_BENCH_SCREENS ? process.env.VAREN_BENCH_SCREENS.split(',') : null;

// Runs in the page: true once the screen at `page` is filled, else the ids (or texts) still "ND".
function filledState(page) {
  if (!location.pathname.endsWith(page)) return undefined;
  if (document.getElementById('preload_data')) return undefined;
  const waiting = [...document.body.querySelectorAll('*')].filter((element) =>
    element.children.length === 0 && element.textContent.trim() === 'ND' && !element.closest('[data-no-source]'));
  return waiting.length === 0 ? true : undefined;
}

function stillND() {
  return [...document.body.querySelectorAll('*')].filter((element) =>
    element.children.length === 0 && element.textContent.trim() === 'ND' && !element.closest('[data-no-source]'))
    .map((element) => element.id || element.parentElement.id || element.tagName).slice(0, 8);
}

function stackFilled(page) {
  const tile = document.getElementById('local_motherboard_header');
  return location.pathname.endsWith(page) && tile && tile.textContent.trim() === 'QMR' &&
    !document.getElementById('preload_data') ? true : undefined;
}

// Runs in the page: the polled pages of the screen, in order; null when it declares none.
function polledPages() {
  const dataset = getRefreshDataset();
  return dataset ? dataset.refresh.local[0].filter((entry) => entry !== 'z') : null;
}

// Runs in the page: with the polling stopped, hands each reply to the page's dispatch as the
// host's signal does, and returns the median and the 95th percentile of the times taken.
function replayReplies(texts, rounds) {
  stopDataRefresh();
  data_received_cb = data_received_common;
  const times = [];
  for (let round = 0; round < rounds; round += 1) {
    for (const text of texts) {
      const start = performance.now();
      datarecvd(text);
      // A reply per display frame: each one is drawn before the next comes.
      redrawQueuedPages();
      times.push(performance.now() - start);
    }
  }
  times.sort((a, b) => a - b);
  return { median: times[Math.floor(times.length / 2)], p95: times[Math.floor(times.length * 0.95)], count: times.length };
}

async function openStackView(app) {
  await app.page.evaluate(`location.href = ${JSON.stringify(`qrc:/html${STACK_VIEW}`)}`);
  await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 180000 }, STACK_VIEW);
}

async function measureScreen(app, screen) {
  await openStackView(app);
  const start = process.hrtime.bigint();
  await app.page.click(screen.tile);
  let openMs;
  try {
    await app.page.waitFor(filledState, { what: `the filled ${screen.name} screen`, timeoutMs: 120000, intervalMs: 10 }, screen.page);
    openMs = msSince(start);
  } catch (error) {
    const left = await app.page.evaluate(stillND).catch(() => []);
    console.log(`  ${screen.name.padEnd(12)} not filled within 120 s (still ND: ${left.join(', ') || 'none'}; ${error.message.split('\n')[0]})`);
    return;
  }
  const pages = await app.page.evaluate(polledPages);
  if (!pages || pages.length === 0) {
    console.log(`  ${screen.name.padEnd(12)} ${openMs.toFixed(0).padStart(7)} ms   no polling list declared by the screen`);
    return;
  }
  const pass = await measurePasses(app, pages, { passes, baud: BAUD });
  const replay = pass.lastPass.length ? await app.page.evaluate(replayReplies, pass.lastPass, REPLAY_ROUNDS) : null;
  const ratio = pass.passMs === null ? 'n/a' : (pass.passMs / pass.wireMs).toFixed(2);
  const passText = pass.passMs === null ? `no reply times (${pass.replies} replies)` :
    `${pass.passMs.toFixed(0)} ms vs ${pass.wireMs.toFixed(0)} ms on the line`;
  console.log(`  ${screen.name.padEnd(12)} ${openMs.toFixed(0).padStart(7)} ms   ${String(pages.length).padStart(2)} pages, ` +
    `pass ${passText}, ratio ${ratio}   update per reply: median ${replay ? replay.median.toFixed(2) : 'n/a'} ms` +
    `${replay ? ` (95% ${replay.p95.toFixed(2)} ms, ${replay.count} replies)` : ''}`);
}

async function measure(app) {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 180000 }, STACK_VIEW);
  const screens = STATUS_SCREENS.filter((screen) => fs.existsSync(path.join(HTML_ROOT, screen.page)) &&
    (!chosen || chosen.includes(screen.name)));
  console.log(`status screens against a simulated K57-QMR at ${BAUD} baud (${path.basename(scenario)}), ${passes} passes each`);
  console.log('  screen       click to filled   polling pass against the line          page update in the web engine');
  for (const screen of screens) {
    try {
      await measureScreen(app, screen);
    } catch (error) {
      console.log(`  ${screen.name.padEnd(12)} no figures: ${error.message.split('\n')[0]}`);
    }
  }
  const missing = STATUS_SCREENS.filter((screen) => !screens.includes(screen)).map((screen) => screen.name);
  if (missing.length) console.log(`  not measured: ${missing.join(', ')}`);
}

runBenchmark({ units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }] }, measure);
