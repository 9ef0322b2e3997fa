#!/usr/bin/env node
'use strict';
// The page runtime's cost per reply in the real web engine: the time from a whole-page reply
// reaching the page to the end of its dispatch (parse, store in the register cache, persist the
// cache to session storage, recompute the screen's elements), with some 30 pages cached as on a
// busy screen. Compared with the serial line's time for the same reply at 115200 baud.
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     VAREN_EXTRA_PAGES=build/tests/e2e/testpages.rcc \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/pageruntime.js
const { runBenchmark } = require('./benchapp');

const TEST_SCREEN = 'qrc:/html/test/runtime-test.html';
const CACHED_PAGES = 30;
const SAMPLES = 400;
const BAUD = 115200;

// Runs in the page: fills the cache, gives the screen a realistic element list (three elements
// per cached page, each decoding registers), then times the dispatch of whole-page replies.
function measureInPage(cachedPages, samples) {
  const pages = Array.from({ length: cachedPages }, (_, i) => 0x38 + i);
  const reply = (page, seed) => `K57-QMR\r\nv ${formByte(page)} 00 0100\r\n` +
    Array.from({ length: 256 }, (_, r) => `${formByte((r * 7 + seed) & 0xFF)} `).join('');
  stopDataRefresh();
  pages.forEach((page) => datarecvd(reply(page, 0)));
  const cell = document.createElement('div');
  document.body.appendChild(cell);
  specs.elements = pages.flatMap((page) => ['a', 'b', 'c'].map((suffix, k) => {
    const span = document.createElement('span');
    span.id = `bench_${page}_${suffix}`;
    cell.appendChild(span);
    return { id: span.id, page, translate: () => ({
      innerHTML: SignificantDigits(String(limitDecimalPlaces(getRegisterValue(page, 16 * k, short, 'big') * 0.01, 2))),
      class: getStatusClass(getRegisterValue(page, 16 * k + 2, onebyte), 200, 20, 180, 40, false),
    }) };
  }));
  data_received_cb = data_received_common;
  const times = [];
  for (let i = 0; i < samples; i += 1) {
    const text = reply(pages[i % pages.length], i);
    const start = performance.now();
    datarecvd(text);
    times.push(performance.now() - start);
  }
  times.sort((a, b) => a - b);
  const at = (q) => times[Math.min(times.length - 1, Math.floor(q * times.length))];
  return { median: at(0.5), p95: at(0.95), max: times[times.length - 1],
    cacheBytes: sessionStorage.getItem('i2c').length, replyBytes: reply(0x42, 0).length };
}

async function measure(app) {
  await app.start();
  await app.page.evaluate(`location.href = ${JSON.stringify(TEST_SCREEN)}`);
  await app.page.waitFor((url) => location.href === url && typeof qtobj === 'object' && qtobj !== null &&
    document.body.style.visibility === 'visible', { what: 'the test screen' }, TEST_SCREEN);
  const figures = await app.page.evaluate(measureInPage, CACHED_PAGES, SAMPLES);
  // Ten bits per byte on the line; the unit's reply is about as long as what the page sees.
  const wireMs = (figures.replyBytes * 10 * 1000) / BAUD;
  console.log(`reply dispatch with ${CACHED_PAGES} pages cached (${SAMPLES} whole-page replies, 90 elements)`);
  console.log(`  median                    ${figures.median.toFixed(2)} ms`);
  console.log(`  95th percentile           ${figures.p95.toFixed(2)} ms`);
  console.log(`  slowest                   ${figures.max.toFixed(2)} ms`);
  console.log(`  cache in session storage  ${(figures.cacheBytes / 1024).toFixed(0)} KiB`);
  console.log(`  the same reply on the line at ${BAUD} baud: ${wireMs.toFixed(0)} ms ` +
    `(median is ${((100 * figures.median) / wireMs).toFixed(1)} % of it)`);
}

runBenchmark({ units: [] }, measure);
