'use strict';
// The stack view against a unit that answers at once (varen-unitsim --baud 0, as a named-pipe
// channel does): replies can come far faster than a page takes them, and the screen must stay
// responsive however fast they come. After half a minute of polling the page still answers a
// DevTools evaluate at once, its render process has stopped growing, and it still shows live
// replies.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { launchApp, sleep, waitUntil } = require('./harness');
const procfs = require('./harness/procfs');

const COM = 8;
const SCENARIO = path.resolve(__dirname, '../../tools/unitsim/scenarios/qmr-matched-stacks.json');
const POLLING_SECONDS = 30;
const FIRST_SAMPLE_SECONDS = 10;
// The acceptance figure. A busy machine delays single evaluates now and then, so the
// median of several is held to it, and each evaluate gets a bound of its own that a renderer
// drowning in replies overruns by far (it took minutes there).
const EVALUATE_LIMIT_MS = 1000;
const EVALUATES = 7;
const SINGLE_EVALUATE_BOUND_MS = 60000;
// Between the first sample and the end of the period the render process may grow by garbage not
// yet collected and caches filling (a few megabytes), not by a backlog of replies (which grew by
// about 100 MiB in those 20 s).
const RESIDENT_GROWTH_BOUND_KIB = 48 * 1024;

const msSince = (start) => Number(process.hrtime.bigint() - start) / 1e6;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function evaluateRoundTrip(app) {
  const start = process.hrtime.bigint();
  const { result } = await app.page.send('Runtime.evaluate', {
    expression: 'document.getElementById("local_motherboard_header").textContent.trim()',
    returnByValue: true,
  }, { timeoutMs: SINGLE_EVALUATE_BOUND_MS });
  return { ms: msSince(start), value: result.value };
}

test('the stack view stays responsive while a unit answers at once', { timeout: 420000 }, async (t) => {
  const app = await launchApp({ units: [{ board: 'qmr', com: COM, args: ['--baud', '0', '--scenario', SCENARIO] }] });
  await app.bridge.ready();
  // Counted, not kept: thousands of reply texts in the page would be what the memory check sees.
  await app.bridge.countOnly(['replyrecvd']);
  await app.bridge.choosePort(`COM${COM}`);
  const [renderer] = await app.renderProcesses();
  assert.ok(renderer, 'the page has a render process');

  await sleep(FIRST_SAMPLE_SECONDS * 1000);
  const residentEarly = procfs.residentKiB(renderer);
  await sleep((POLLING_SECONDS - FIRST_SAMPLE_SECONDS) * 1000);
  const residentLate = procfs.residentKiB(renderer);

  t.diagnostic(`render process resident memory ${residentEarly} KiB after ${FIRST_SAMPLE_SECONDS} s, ` +
    `${residentLate} KiB after ${POLLING_SECONDS} s`);
  assert.ok(residentEarly !== null && residentLate !== null, 'the render process lived through the period');
  assert.ok(residentLate - residentEarly < RESIDENT_GROWTH_BOUND_KIB,
    `the render process grew by ${residentLate - residentEarly} KiB in ${POLLING_SECONDS - FIRST_SAMPLE_SECONDS} s`);

  const roundTrips = [];
  for (let i = 0; i < EVALUATES; i += 1) roundTrips.push(await evaluateRoundTrip(app));
  const times = roundTrips.map((trip) => Math.round(trip.ms));
  t.diagnostic(`evaluate round trips ${times.join(', ')} ms`);
  assert.ok(median(times) < EVALUATE_LIMIT_MS, `evaluate round trips ${times.join(', ')} ms: median under ${EVALUATE_LIMIT_MS} ms`);
  assert.equal(roundTrips[0].value, 'QMR', 'the stack view has been filled');

  // Still live: replies keep arriving and the header keeps noting the time of the last one.
  const before = await app.bridge.tally('replyrecvd');
  const lastReply = () => app.page.evaluate(() => Number(sessionStorage.getItem('lastRecv')));
  const lastBefore = await lastReply();
  await waitUntil(async () => (await app.bridge.tally('replyrecvd')).count >= before.count + 100,
    { timeoutMs: 30000, what: '100 more replies taken by the page' });
  await waitUntil(async () => (await lastReply()) !== lastBefore, { timeoutMs: 30000, what: 'a newer reply time in the header' });
  assert.ok(before.count > 1000, `${before.count} replies taken during the period`);

  await app.page.screenshot('stack-view-unpaced');
});
