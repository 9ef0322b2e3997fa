#!/usr/bin/env node
'use strict';
// Memory over a long polling session: the QMR stack view left open on a simulated K57-QMR at a
// real unit's line rate, as a technician leaves it on the desk. Every minute it samples the
// anonymous memory of the application and of the page's render process, the page's JavaScript heap
// after a collection, and the resident memory (VmRSS, and PSS, which counts shared pages once)
// of the application with all its QtWebEngineProcess helpers; then prints the samples, the change
// from the first full minute to the end, and that change scaled to an hour. A leak shows as a
// steady climb; the engine's caches settle within the first minutes.
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/soak.js
// VAREN_BENCH_SOAK_MINUTES sets the polling period (default 10; 60 for the hour's figure).
const path = require('node:path');

const { runBenchmark, harness } = require('./benchapp');
const procfs = require(path.join(harness, 'procfs'));
const { sleep } = require(path.join(harness, 'waiting'));

const COM = 1;
const BAUD = 115200;
const minutes = Number(process.env.VAREN_BENCH_SOAK_MINUTES || 10);
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'qmr-matched-stacks.json');

const mib = (kib) => (kib === null || kib === undefined ? 'gone' : (kib / 1024).toFixed(1));

// The page's signals are counted, not kept, so that the harness's own record does not weigh on
// the memory measured.
async function silenceRecorder(app) {
  const signals = await app.page.evaluate(() => Object.keys(window.__varenE2EQtobj)
    .filter((name) => { const member = window.__varenE2EQtobj[name]; return member && typeof member.connect === 'function'; }));
  await app.bridge.countOnly(signals);
}

// Anonymous memory (heap and stacks) is what a leak grows; resident, proportional and private
// sizes also move when other processes map or drop the same library files. The page's JavaScript
// heap is read after a collection, so that garbage not yet collected does not count.
async function sample(app, renderer, minute) {
  await app.page.send('HeapProfiler.collectGarbage');
  const { usedSize } = await app.page.send('Runtime.getHeapUsage');
  const memory = app.memory();
  return {
    minute,
    appAnonymous: procfs.anonymousKiB(app.process.pid),
    rendererAnonymous: procfs.anonymousKiB(renderer),
    jsHeap: usedSize / 1024,
    totalRss: memory.totalRss,
    totalPss: memory.totalPss,
  };
}

const COLUMNS = [
  ['app anonymous', 'appAnonymous'],
  ['renderer anonymous', 'rendererAnonymous'],
  ['page JS heap', 'jsHeap'],
  ['all RSS', 'totalRss'],
  ['all PSS', 'totalPss'],
];

function printSamples(samples) {
  console.log(`  minute ${COLUMNS.map(([label]) => label.padStart(20)).join('')}   (MiB)`);
  for (const entry of samples) {
    console.log(`  ${String(entry.minute).padStart(6)} ${COLUMNS.map(([, key]) => mib(entry[key]).padStart(20)).join('')}`);
  }
}

// From the first full minute: the start-up's allocations are not growth.
function printGrowth(samples) {
  const from = samples.find((entry) => entry.minute >= 1);
  const to = samples[samples.length - 1];
  if (!from || to.minute <= from.minute) return;
  console.log(`change from minute ${from.minute} to minute ${to.minute}, and scaled to an hour`);
  for (const [label, key] of COLUMNS.slice(0, 3)) {
    const change = to[key] - from[key];
    const perHour = (change * 60) / (to.minute - from.minute);
    console.log(`  ${label.padEnd(20)} ${mib(change).padStart(7)} MiB  (${mib(perHour)} MiB per hour)`);
  }
}

async function measure(app) {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(() => (!document.getElementById('preload_data') &&
    document.getElementById('local_motherboard_header').textContent.trim() === 'QMR' ? true : undefined),
  { what: 'the filled stack view', timeoutMs: 180000 });
  await silenceRecorder(app);
  const [renderer] = await app.renderProcesses();
  const first = await app.bridge.tally('replyrecvd');
  const samples = [await sample(app, renderer, 0)];
  for (let minute = 1; minute <= minutes; minute += 1) {
    await sleep(60000);
    samples.push(await sample(app, renderer, minute));
  }
  const last = await app.bridge.tally('replyrecvd');
  console.log(`stack view polling a simulated K57-QMR at ${BAUD} baud for ${minutes} min`);
  console.log(`  replies taken by the page            ${last.count - first.count} (${(((last.count - first.count) * 1000) / (last.time - first.time)).toFixed(1)} per second)`);
  printSamples(samples);
  printGrowth(samples);
}

runBenchmark({ units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }] }, measure);
