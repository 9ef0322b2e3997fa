'use strict';
// What the tests of the status screens share: a screen opened with its own markup and real
// scripts, the polling list it hands the host, and the host's part of a polling pass (each page
// answered from a table of register values, a page cut short where a test asks for it).
const assert = require('node:assert/strict');
const { openPage } = require('./pagewindow');
const { htmlBody } = require('./headerframe');
const { MODEL, pageBytes, dataText } = require('./replies');

// The screen `html` (below gui/html) at `path` with `scripts`, its bridge settled.
async function openScreen({ html, path, scripts, query = '', session = {} }) {
  const page = await openPage({ path, query, body: htmlBody(html), scripts, session });
  await page.settle();
  return page;
}

// The polling list the screen handed the host last, one read command per entry.
function pollingList(page) {
  const lists = page.bridge.callsOf('start_data_refresh').map((args) => args[0]);
  assert.ok(lists.length > 0, 'the screen polls');
  return lists[lists.length - 1].split(',').filter(Boolean);
}

function pageOfCommand(command) {
  return parseInt(/^v ([0-9A-F]{2})/.exec(command)[1], 16);
}

// The unit's answer to a whole-page read: `pages` maps a page to {register: value}, `lengths`
// gives pages answered with fewer bytes.
function readAnswer(command, pages, lengths = {}) {
  const page = pageOfCommand(command);
  return MODEL + command + dataText(pageBytes(pages[page]).slice(0, lengths[page] ?? 256));
}

// One pass of the host over the polling list; `only` answers just those pages.
function answerPass(page, pages, { lengths = {}, only = null } = {}) {
  for (const command of pollingList(page)) {
    if (!only || only.includes(pageOfCommand(command))) page.bridge.emit('replyrecvd', readAnswer(command, pages, lengths));
  }
}

// The register cache of an offline session holding `pages` (page -> {register: value}).
function offlineCache(pages) {
  const space = () => new Array(128).fill(null);
  const cache = { local: [space(), space(), space()], remote: [space(), space(), space()] };
  for (const [page, registers] of Object.entries(pages)) {
    cache.local[0][page] = pageBytes(registers).map((b) => b.toString(16).toUpperCase().padStart(2, '0'));
  }
  return JSON.stringify(cache);
}

// Script errors are caught by the reply dispatch and logged; either is a fault.
function assertNoPageErrors(page) {
  assert.deepEqual(page.errors.map(String), []);
  assert.deepEqual(page.logs.filter((log) => log.level === 'error').map((log) => log.text), []);
}

// Register values of a little-endian 16- or 32-bit number at `register`.
function le16(register, value) {
  return { [register]: value & 0xFF, [register + 1]: (value >> 8) & 0xFF };
}

function le32(register, value) {
  return { ...le16(register, value & 0xFFFF), ...le16(register + 2, Math.floor(value / 0x10000)) };
}

// Register values of a text's characters from `register` on.
function textAt(register, text) {
  return Object.fromEntries([...text].map((character, k) => [register + k, character.charCodeAt(0)]));
}

module.exports = {
  openScreen, pollingList, pageOfCommand, readAnswer, answerPass, offlineCache, assertNoPageErrors, le16, le32, textAt,
};
