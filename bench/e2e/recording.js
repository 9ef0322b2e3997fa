'use strict';
// What a session recording costs the polling: the stack view's polling pass against a simulated
// K57-QMR at 115200 baud, measured in one run without a recording, while recording, and without
// again (goal: the pass while recording within 1 % of the pass without), and the recording's
// bytes per hour of that polling, from the file's size after the measured passes.
//
// VAREN_BENCH_PASSES sets the number of polling passes of each measurement (default 20).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

const { runBenchmark } = require('./benchapp');
const { measurePasses } = require('./polling');

const COM = 1;
const BAUD = 115200;
const passes = Number(process.env.VAREN_BENCH_PASSES || 20);
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'qmr-matched-stacks.json');

async function measure(app, list, label) {
  const pass = await measurePasses(app, list, { passes, baud: BAUD });
  console.log(`  ${label.padEnd(28)} ${pass.passMs.toFixed(1)} ms (ratio to the line ${(pass.passMs / pass.wireMs).toFixed(3)})`);
  return pass.passMs;
}

runBenchmark({ units: [{ board: 'qmr', com: COM, args: ['--scenario', scenario] }] }, async (app) => {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(() => !document.getElementById('preload_data') &&
    document.getElementById('local_motherboard_header').textContent.trim() === 'QMR',
  { what: 'the filled stack view', timeoutMs: 180000 });
  const list = await app.page.evaluate(() => getRefreshDataset().refresh.local[0].filter((entry) => entry !== 'z'));
  console.log(`session recording on the stack view (${list.length} pages) at ${BAUD} baud, ${passes} passes each`);

  const before = await measure(app, list, 'pass without recording');
  const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'varen-bench-')), 'bench.vdrec');
  await app.page.evaluate((where) => startSessionRecording(where, { board: 'K57-QMR', port: 'COM1', unit: '' }), file);
  const started = Date.now();
  const during = await measure(app, list, 'pass while recording');
  await app.page.evaluate(() => stopSessionRecording());
  const seconds = (Date.now() - started) / 1000;
  const after = await measure(app, list, 'pass without recording again');

  const base = (before + after) / 2;
  console.log(`  cost of recording on the pass    ${(((during / base) - 1) * 100).toFixed(2)} % (goal: 1 %)`);
  const bytes = fs.statSync(file).size;
  console.log(`  recording: ${bytes} bytes in ${seconds.toFixed(0)} s = ${((bytes / seconds) * 3600 / 1e6).toFixed(1)} MB per hour`);
  fs.rmSync(path.dirname(file), { recursive: true, force: true });
});
