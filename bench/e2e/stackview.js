#!/usr/bin/env node
'use strict';
// The QMR stack view against a simulated K57-QMR link, in two launches.
// At a real unit's line rate (115200 baud):
//   - the time from the process start to a filled stack view (tiles and link shown);
//   - the polling pass time of the stack view, as a ratio to the time the serial line needs to
//     carry the same commands and replies (1.0 would be a line never idle).
// A unit unplugged and another one, with other cards, plugged into the same port at 115200 baud:
//   - the time from the port's return to the stack view live (the new unit's tiles and link).
// Against a unit that answers at once (--baud 0), after a period of polling:
//   - the round trip of a DevTools Runtime.evaluate on the page (how long a user's click would
//     wait), the first one and the median of several;
//   - the replies per second the page has taken and shown;
//   - the render process's resident memory during the period.
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/stackview.js
// VAREN_BENCH_PASSES sets the number of polling passes measured (default 5),
// VAREN_BENCH_UNPACED_SECONDS the unpaced polling period (default 30), VAREN_BENCH_RUNS the
// launches made (default "line-rate,port-back,unpaced").
const path = require('node:path');

const { runBenchmarks, harness } = require('./benchapp');
const { measurePasses } = require('./polling');
const procfs = require(path.join(harness, 'procfs'));
const { sleep } = require(path.join(harness, 'waiting'));

const COM = 1;
const BAUD = 115200;
const passes = Number(process.env.VAREN_BENCH_PASSES || 5);
const unpacedSeconds = Number(process.env.VAREN_BENCH_UNPACED_SECONDS || 30);
// An evaluate stuck behind a renderer that has fallen behind is given up on after this long.
const EVALUATE_LIMIT_MS = 300000;
const EVALUATES = 5;
const SLOW_EVALUATE_MS = 10000;
const scenarios = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios');
const scenario = path.join(scenarios, 'qmr-matched-stacks.json');
const otherCards = path.join(scenarios, 'qmr-every-card-kind.json');

const msSince = (start) => Number(process.hrtime.bigint() - start) / 1e6;

async function measureLineRate(app) {
  await app.start();
  const started = app.startedAt;
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(() => !document.getElementById('preload_data') &&
    document.getElementById('local_motherboard_header').textContent.trim() === 'QMR',
  { what: 'the filled stack view', timeoutMs: 180000 });
  const filledMs = msSince(started);

  const list = await app.page.evaluate(() => {
    const dataset = getRefreshDataset();
    return dataset.refresh.local[0].filter((entry) => entry !== 'z');
  });
  const pass = await measurePasses(app, list, { passes, baud: BAUD });
  console.log(`stack view against a simulated K57-QMR at ${BAUD} baud`);
  console.log(`  process start to filled stack view   ${filledMs.toFixed(0)} ms`);
  if (pass.passMs === null) {
    console.log(`  polling passes: no reply times recorded (${pass.replies} replies)`);
    return;
  }
  console.log(`  polling pass (${list.length} pages, mean of ${pass.passes})   ${pass.passMs.toFixed(0)} ms`);
  console.log(`  the same traffic on the line         ${pass.wireMs.toFixed(0)} ms`);
  console.log(`  ratio pass / wire                    ${(pass.passMs / pass.wireMs).toFixed(2)}`);
}

// Live: the new unit's VDX tile on both sides and both link rows with a lamp and a loss.
function stackViewLive() {
  const text = (id) => document.getElementById(id).textContent.trim();
  const cards = ['local', 'remote'].every((side) => text(`${side}_slot1_card1_type`) === 'MS1 - VDX');
  const links = ['outbound', 'inbound'].every((row) =>
    document.getElementById(`${row}_link1_status`).className === 'status good' &&
    /^[+-]\d+\.\d\d dB$/.test(text(`${row}_link1_loss`)));
  return cards && links ? true : undefined;
}

async function measurePortBack(app) {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(() => (document.getElementById('local_motherboard_header').textContent.trim() === 'QMR' ? true : undefined),
    { what: 'the filled stack view', timeoutMs: 180000 });
  await app.unit(COM).stop();
  await app.page.waitFor(() => (board_status !== 2 ? true : undefined), { what: 'the board gone', timeoutMs: 60000 });
  const back = process.hrtime.bigint();
  await app.addUnit({ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', otherCards] });
  await app.page.waitFor(stackViewLive, { what: 'the stack view live on the new unit', timeoutMs: 180000 });
  console.log(`stack view with its unit replaced on the same port at ${BAUD} baud`);
  console.log(`  port back to stack view live         ${msSince(back).toFixed(0)} ms`);
}

const mib = (kib) => (kib === null ? 'gone' : `${(kib / 1024).toFixed(1)} MiB`);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// One Runtime.evaluate on the page, timed from the moment it is sent; it reads how many replies
// the page has taken so far. Null when the page did not answer within the limit.
async function timedTally(app) {
  const start = process.hrtime.bigint();
  try {
    const { result } = await app.page.send('Runtime.evaluate', {
      expression: '({ count: window.__varenE2E.counts.replyrecvd || 0, time: performance.now() })',
      returnByValue: true,
    }, { timeoutMs: EVALUATE_LIMIT_MS });
    return { ms: msSince(start), ...result.value };
  } catch {
    return null;
  }
}

async function measureUnpaced(app) {
  await app.start();
  await app.bridge.ready();
  // The replies are counted, not kept: their texts would weigh on the memory measured here.
  await app.bridge.countOnly(['replyrecvd']);
  await app.bridge.choosePort(`COM${COM}`);
  const first = await app.bridge.tally('replyrecvd');
  const [renderer] = await app.renderProcesses();
  const resident = [{ at: 0, kib: procfs.residentKiB(renderer) }];
  for (let second = 10; second <= unpacedSeconds; second += 10) {
    await sleep(10000);
    resident.push({ at: second, kib: procfs.residentKiB(renderer) });
  }
  const evaluates = [];
  for (let i = 0; i < EVALUATES; i += 1) {
    const answer = await timedTally(app);
    if (!answer) break;
    evaluates.push(answer);
    // A renderer that has fallen behind only falls further: one such figure tells it all.
    if (answer.ms > SLOW_EVALUATE_MS) break;
  }
  console.log(`stack view against a simulated K57-QMR answering at once (--baud 0), ${unpacedSeconds} s of polling`);
  if (evaluates.length === 0) {
    console.log(`  evaluate round trip                  more than ${EVALUATE_LIMIT_MS / 1000} s (no answer)`);
  } else {
    const times = evaluates.map((answer) => answer.ms);
    console.log(`  evaluate round trip, first           ${times[0].toFixed(0)} ms`);
    console.log(`  evaluate round trip, median of ${times.length}     ${median(times).toFixed(0)} ms`);
    const taken = evaluates[0];
    const rate = ((taken.count - first.count) * 1000) / (taken.time - first.time);
    console.log(`  replies taken by the page            ${taken.count - first.count} in ${((taken.time - first.time) / 1000).toFixed(1)} s (${rate.toFixed(0)} per second)`);
  }
  console.log(`  render process resident memory       ${resident.map((sample) => `${sample.at} s: ${mib(sample.kib)}`).join(', ')}`);
}

const runs = {
  'line-rate': { options: { units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }] }, measure: measureLineRate },
  'port-back': { options: { units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }] }, measure: measurePortBack },
  unpaced: { options: { units: [{ board: 'qmr', com: COM, args: ['--baud', '0', '--scenario', scenario] }] }, measure: measureUnpaced },
};
runBenchmarks((process.env.VAREN_BENCH_RUNS || 'line-rate,port-back,unpaced').split(',').map((name) => runs[name]).filter(Boolean));
