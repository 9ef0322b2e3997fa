'use strict';
// What the tests of the QMR status screens share: a simulated K57-QMR link read into the stack
// view on a 1024x768 view, screens opened and read as a technician sees them (texts and classes
// of every element with an id), screenshots down a screen, clicks in the header frame, the
// statistics resets through the dialog seam, and the lamps with their signs and tooltips.
const assert = require('node:assert/strict');
const path = require('node:path');

const SCENARIOS_DIR = path.resolve(__dirname, '../../../tools/unitsim/scenarios');
const STACK_VIEW = 'qrc:/html/K57-QMR/stack-view.html';
const LIVE = 'btn primary vertical-center';

// Page side: the stack view has read both stacks and its wait indicator has rested.
function stackFilled() {
  const tile = document.getElementById('local_motherboard_header');
  return tile && tile.textContent.trim() === 'QMR' && !document.getElementById('preload_data') ? true : undefined;
}

// Page side: the screen `file` (e.g. "optical.html") has completed its preload and every id in
// `filledIds` shows something other than ND.
function screenFilled(file, filledIds) {
  if (!location.pathname.endsWith(`/K57-QMR/${file}`) || document.getElementById('preload_data')) return undefined;
  const filled = filledIds.every((id) => {
    const element = document.getElementById(id);
    return element && element.textContent !== 'ND';
  });
  return filled ? true : undefined;
}

// Page side: everything a check needs, read in one go.
function readScreenInPage() {
  const cells = [...document.querySelectorAll('[id]')];
  const far = document.getElementById('remote_statistics');
  return {
    path: location.pathname,
    search: location.search,
    texts: Object.fromEntries(cells.map((element) => [element.id, element.textContent.trim()])),
    classes: Object.fromEntries(cells.map((element) => [element.id, element.className])),
    farBorder: far ? far.style.border : null,
    pageWidth: document.documentElement.scrollWidth,
    // Anything sticking out sideways makes the view scroll.
    overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
  };
}

// The application on a simulated QMR link running `scenario` (a file of the simulator's
// scenarios), with the stack view filled, on the 1024x768 view a technician has.
async function launchQmrStack(launchApp, scenario, options = {}) {
  const { com = 11, unitArgs = [], ...launchOptions } = options;
  const app = await launchApp({
    units: [{ board: 'qmr', com, args: ['--scenario', path.resolve(SCENARIOS_DIR, scenario), ...unitArgs] }],
    ...launchOptions,
  });
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${com}`);
  await waitForStack(app, { timeoutMs: 120000 });
  await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  return app;
}

function waitForStack(app, { timeoutMs = 60000, what = 'the filled stack view' } = {}) {
  return app.page.waitFor(stackFilled, { what, timeoutMs });
}

// Back on the stack view, whether by the screen's "Back" button or, after a test that failed on
// another screen, by loading it.
async function backToStack(app) {
  await app.page.click('#backButton');
  await waitForStack(app, { what: 'the stack view again' });
}

async function ensureStack(app) {
  if (!await app.page.evaluate(() => location.pathname.endsWith('/K57-QMR/stack-view.html'))) {
    await app.page.evaluate((address) => { location.href = address; }, STACK_VIEW);
    await waitForStack(app);
  }
}

function waitForScreen(app, file, filledIds, { timeoutMs = 120000 } = {}) {
  return app.page.waitFor(screenFilled, { what: `the filled ${file}`, timeoutMs }, file, filledIds);
}

// One more polling pass of `count` replies, so that every cell has seen fresh pages of both sides.
async function waitForPass(app, count, { timeoutMs = 60000 } = {}) {
  await app.bridge.waitForEvents('replyrecvd', { since: await app.bridge.mark(), count, timeoutMs });
}

function readScreen(app) {
  return app.page.evaluate(readScreenInPage);
}

// The top of the screen as `name`, then its middle and bottom, as the technician scrolls to them.
async function screenshotsDown(app, name, { top = name, middleAbove = 300 } = {}) {
  await app.page.screenshot(top);
  await app.page.evaluate((above) => window.scrollTo(0, document.body.scrollHeight / 2 - above), middleAbove);
  await app.page.screenshot(`${name}-middle`);
  await app.page.evaluate(() => window.scrollTo(0, document.body.scrollHeight));
  await app.page.screenshot(`${name}-bottom`);
  await app.page.evaluate(() => window.scrollTo(0, 0));
}

// A real mouse click on an element of the header frame (the QMR one unless `frameId` names
// another board's).
// Page side: what the header in frame `frameId` says about the unit's answers, and its connection
// lamp.
function headerVerdict(frameId = 'headerQMR') {
  const header = document.getElementById(frameId).contentDocument;
  const note = header.getElementById('unit-answers');
  return { text: note.classList.contains('hidden') ? '' : note.textContent,
    lamp: header.getElementById('module-border').className };
}

async function clickInHeader(app, selector, frameId = 'headerQMR') {
  const point = await app.page.waitFor((sel, id) => {
    const frame = document.getElementById(id);
    const element = frame && frame.contentDocument && frame.contentDocument.querySelector(sel);
    if (!element) return undefined;
    const outer = frame.getBoundingClientRect();
    const inner = element.getBoundingClientRect();
    if (inner.width === 0 || inner.height === 0) return undefined;
    return { x: outer.left + inner.left + inner.width / 2, y: outer.top + inner.top + inner.height / 2 };
  }, { what: `${selector} in the header` }, selector, frameId);
  const mouse = { x: point.x, y: point.y, button: 'left', clickCount: 1 };
  await app.page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: point.x, y: point.y });
  await app.page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...mouse });
  await app.page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...mouse });
}

function assertTexts(view, texts) {
  for (const [id, text] of Object.entries(texts)) assert.equal(view.texts[id], text, id);
}

function assertClasses(view, classes) {
  for (const [id, look] of Object.entries(classes)) assert.equal(view.classes[id], look, id);
}

function assertMatches(view, patterns) {
  for (const [id, pattern] of Object.entries(patterns)) assert.match(view.texts[id], pattern, id);
}

// The sign each lamp look draws inside the lamp (common-remodel.css).
const LAMP_SIGNS = { good: '"\u2714"', partial: '"!"', error: '"\u2716"', off: '"\u2013"' };

// Page side: every lamp shown on the screen and in its header frame `frameId`, with its look, the
// sign drawn inside it, its tooltip and its box; then each box again with the signs taken away.
function lampsInPage(frameId) {
  const frame = document.getElementById(frameId);
  const documents = [document, frame && frame.contentDocument].filter(Boolean);
  const shown = () => documents.flatMap((doc) => [...doc.querySelectorAll('.status')])
    .filter((lamp) => lamp.getClientRects().length > 0);
  const box = (lamp) => {
    const rect = lamp.getBoundingClientRect();
    return [rect.left, rect.top, rect.width, rect.height];
  };
  const lamps = shown().map((lamp) => ({
    id: lamp.id, look: lamp.className, title: lamp.title, box: box(lamp),
    sign: lamp.ownerDocument.defaultView.getComputedStyle(lamp, '::after').content,
  }));
  const bare = documents.map((doc) => {
    const style = doc.createElement('style');
    style.textContent = '.status::after { content: none !important; }';
    return doc.head.appendChild(style);
  });
  const boxesWithoutSigns = shown().map(box);
  bare.forEach((style) => style.remove());
  return lamps.map((lamp, k) => ({ ...lamp, boxWithoutSign: boxesWithoutSigns[k] }));
}

function readLamps(app, frameId = 'headerQMR') {
  return app.page.evaluate(lampsInPage, frameId);
}

// Every lamp shows its look's sign and has a tooltip, and the sign neither moves the lamp nor
// changes its size. Returns the tooltips by lamp id.
function assertLampsReadable(lamps) {
  assert.ok(lamps.length > 0, 'the screen shows lamps');
  for (const lamp of lamps) {
    const look = Object.keys(LAMP_SIGNS).find((name) => lamp.look.split(' ').includes(name));
    assert.equal(lamp.sign, LAMP_SIGNS[look], `the sign of ${lamp.id} (${lamp.look})`);
    assert.notEqual(lamp.title, '', `${lamp.id} has a tooltip`);
    assert.deepEqual(lamp.box, lamp.boxWithoutSign, `${lamp.id} keeps its place and size`);
  }
  return Object.fromEntries(lamps.map((lamp) => [lamp.id, lamp.title]));
}

// A click on a statistics reset button, confirmed through the dialog seam: waits until the
// counters `ids` read 0 and the button is live again, and checks the one question asked.
async function resetAndWaitForZeros(app, button, ids) {
  await app.page.click(`#${button}`);
  await app.page.waitFor((buttonId, counters, live) => {
    const text = (id) => document.getElementById(id).textContent;
    return counters.every((id) => text(id) === '0') &&
      document.getElementById(buttonId).className === live ? true : undefined;
  }, { what: 'cleared counters and a live button again', timeoutMs: 60000 }, button, ids, LIVE);
  const asked = app.dialogsAsked().map(({ kind, title, text, answer }) => ({ kind, title, text, answer }));
  assert.deepEqual(asked, [{ kind: 'confirm', title: 'RESET STATISTICS', text: 'Are you sure?', answer: 'yes' }]);
}

module.exports = {
  LIVE, SCENARIOS_DIR, stackFilled, launchQmrStack, waitForStack, backToStack, ensureStack, waitForScreen,
  waitForPass, readScreen, screenshotsDown, headerVerdict, clickInHeader, assertTexts, assertClasses, assertMatches,
  resetAndWaitForZeros, readLamps, assertLampsReadable,
};
