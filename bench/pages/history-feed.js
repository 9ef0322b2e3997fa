'use strict';
// The page runtime's cost per reply with the link history kept and without it, in jsdom with the
// real page scripts (the web engine's own figures: bench/e2e/pageruntime.js). Each reply is a
// whole transceiver diagnostics page; one reply in a second also decodes and sends a sample.
// Prints figures; never fails.
//
//   NODE_PATH=tests/pages/node_modules node bench/pages/history-feed.js [replies]
const path = require('node:path');
const { performance } = require('node:perf_hooks');
const { openPage } = require(path.join(__dirname, '../../tests/pages/support/pagewindow'));
const { pageReply } = require(path.join(__dirname, '../../tests/pages/support/replies'));

const RUNTIME = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js'];
const HISTORY = ['scripts/link-values.js', 'scripts/link-events.js'];
const PAGES = [0x38, 0x39, 0x41, 0x42, 0x43, 0x58, 0x59, 0x62, 0x63];
// A reply every 70 ms, as a whole-page read at 115200 baud.
const REPLY_MS = 70;

function median(values) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

function percentile(values, share) {
  const sorted = values.slice().sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * share))];
}

async function costs(scripts, replies) {
  const page = await openPage({ scripts, session: { board_status: '2' } });
  page.run('init_qtcomms(() => {})');
  await page.settle();
  const texts = PAGES.map((address, k) => pageReply(address, { 0: 0x53, 1: 0x4E, 92: 0x60, 104: k }));
  const times = [];
  for (let k = 0; k < replies; k += 1) {
    const text = texts[k % texts.length];
    const start = performance.now();
    page.bridge.emit('replyrecvd', text);
    times.push(performance.now() - start);
    page.clock.tick(REPLY_MS);
  }
  return { times, samples: page.bridge.callsOf('history_append').length };
}

async function main() {
  const replies = Number(process.argv[2]) || 3000;
  const without = await costs(RUNTIME, replies);
  const withHistory = await costs(RUNTIME.concat(HISTORY), replies);
  const line = (name, result) => console.log(`  ${name}: median ${median(result.times).toFixed(3)} ms, ` +
    `99th percentile ${percentile(result.times, 0.99).toFixed(3)} ms, max ` +
    `${Math.max(...result.times).toFixed(3)} ms`);
  console.log(`page runtime per reply (${replies} replies, one every ${REPLY_MS} ms):`);
  line('without the history', without);
  line(`with the history (${withHistory.samples} samples sent)`, withHistory);
}

main();
