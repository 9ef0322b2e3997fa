'use strict';
// The polling pass of a screen against the serial line: how long the host takes to go once
// through the screen's polling list, and how long the line itself needs to carry the same
// commands and answers at the given baud rate. Shared by the screen benchmarks.
const path = require('node:path');

const { harness } = require('./benchapp');
const { echoOf } = require(path.join(harness, 'bridge'));

// What the unit's answer adds around the data on the line: the echoed command with CR LF, the
// status line "COMMAND SUCCESSFUL" with CR LF, the data's CR LF and the prompt "ModelK57>".
const ANSWER_FRAME_BYTES = 20 + 2 + 9;

function wireMs(command, data, baud) {
  const bytes = command.length /* sent */ + command.length + ANSWER_FRAME_BYTES + data.length;
  return (bytes * 10 * 1000) / baud;
}

function dataOf(text) {
  return text.slice(text.indexOf('\n', text.indexOf('\n') + 1) + 1);
}

const mean = (values) => values.reduce((a, b) => a + b, 0) / values.length;

// Waits for `passes` whole passes over the screen's polling list (pages, in order) and returns
// { passMs, wireMs } (means), the replies of the last pass measured, and the number of passes;
// null figures when the replies carried no times. One pass is the time between two replies to
// the first command of the list. Screens that poll commands of their own (QMS2, XFP) give the
// list's commands as `pages` and its first command, with its line end, as `firstCommand`.
async function measurePasses(app, pages, { passes, baud, timeoutMs = 600000, firstCommand = null }) {
  const since = await app.bridge.mark();
  const replies = await app.bridge.waitForEvents('replyrecvd', { since, count: pages.length * (passes + 1) + 1, timeoutMs });
  const texts = replies.map((event) => event.args[0]);
  const echoes = texts.map((text) => echoOf(text));
  const first = firstCommand || `v ${pages[0].toString(16).toUpperCase().padStart(2, '0')} 00 0100\r\n`;
  const times = replies.map((event) => event.time);
  const starts = echoes.map((echo, i) => (echo === first ? i : -1)).filter((i) => i >= 0);
  const passMs = [];
  const passWireMs = [];
  let lastPass = [];
  for (let k = 1; k < starts.length && passMs.length < passes; k += 1) {
    const [from, to] = [starts[k - 1], starts[k]];
    if (times[from] === undefined || Number.isNaN(times[from])) break;
    passMs.push(times[to] - times[from]);
    let wire = 0;
    for (let i = from + 1; i <= to; i += 1) wire += wireMs(echoes[i], dataOf(texts[i]), baud);
    passWireMs.push(wire);
    lastPass = texts.slice(from + 1, to + 1);
  }
  if (passMs.length === 0) return { passMs: null, wireMs: null, passes: 0, lastPass, replies: replies.length };
  return { passMs: mean(passMs), wireMs: mean(passWireMs), passes: passMs.length, lastPass, replies: replies.length };
}

module.exports = { measurePasses, wireMs };
