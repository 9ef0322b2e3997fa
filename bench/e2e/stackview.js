#!/usr/bin/env node
'use strict';
// The QMR stack view against a simulated K57-QMR link paced at a real unit's line rate:
//   - the time from the process start to a filled stack view (tiles and link shown);
//   - the polling pass time of the stack view, as a ratio to the time the serial line needs to
//     carry the same commands and replies (1.0 would be a line never idle).
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/stackview.js
// VAREN_BENCH_PASSES sets the number of polling passes measured (default 5).
const path = require('node:path');

const { runBenchmark, harness } = require('./benchapp');
const { echoOf } = require(path.join(harness, 'bridge'));

const COM = 1;
const BAUD = 115200;
const passes = Number(process.env.VAREN_BENCH_PASSES || 5);
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'qmr-matched-stacks.json');

const msSince = (start) => Number(process.hrtime.bigint() - start) / 1e6;
// What the unit's answer adds around the data on the line: the echoed command with CR LF, the
// status line "COMMAND SUCCESSFUL" with CR LF, the data's CR LF and the prompt "ModelK57>".
const ANSWER_FRAME_BYTES = 20 + 2 + 9;

function wireMs(command, data) {
  const bytes = command.length /* sent */ + command.length + ANSWER_FRAME_BYTES + data.length;
  return (bytes * 10 * 1000) / BAUD;
}

async function measure(app) {
  await app.start();
  const started = app.startedAt;
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(() => !document.getElementById('preload_data') &&
    document.getElementById('local_motherboard_header').textContent.trim() === 'QMR',
  { what: 'the filled stack view', timeoutMs: 180000 });
  const filledMs = msSince(started);

  // One pass is the time between two replies to the first command of the polling list.
  const list = await app.page.evaluate(() => {
    const dataset = getRefreshDataset();
    return dataset.refresh.local[0].filter((entry) => entry !== 'z');
  });
  const since = await app.bridge.mark();
  const replies = await app.bridge.waitForEvents('replyrecvd', { since, count: list.length * (passes + 1) + 1, timeoutMs: 600000 });
  const texts = replies.map((event) => event.args[0]);
  const echoes = texts.map((text) => echoOf(text));
  const first = `v ${list[0].toString(16).toUpperCase().padStart(2, '0')} 00 0100\r\n`;
  const times = replies.map((event) => event.time);
  const starts = echoes.map((echo, i) => (echo === first ? i : -1)).filter((i) => i >= 0);
  const passMs = [];
  const passWireMs = [];
  for (let k = 1; k < starts.length && passMs.length < passes; k += 1) {
    const [from, to] = [starts[k - 1], starts[k]];
    if (times[from] === undefined) break;
    passMs.push(times[to] - times[from]);
    let wire = 0;
    for (let i = from + 1; i <= to; i += 1) {
      const text = texts[i];
      const data = text.slice(text.indexOf('\n', text.indexOf('\n') + 1) + 1);
      wire += wireMs(echoes[i], data);
    }
    passWireMs.push(wire);
  }
  console.log(`stack view against a simulated K57-QMR at ${BAUD} baud`);
  console.log(`  process start to filled stack view   ${filledMs.toFixed(0)} ms`);
  if (passMs.length === 0 || passMs.some(Number.isNaN)) {
    console.log(`  polling passes: no reply times recorded (${replies.length} replies, ${starts.length} passes, first time ${times[0]})`);
    return;
  }
  const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;
  console.log(`  polling pass (${list.length} pages, mean of ${passMs.length})   ${mean(passMs).toFixed(0)} ms`);
  console.log(`  the same traffic on the line         ${mean(passWireMs).toFixed(0)} ms`);
  console.log(`  ratio pass / wire                    ${(mean(passMs) / mean(passWireMs)).toFixed(2)}`);
}

runBenchmark({ units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }] }, measure);
