'use strict';
// A window nobody sees: the application's window unmapped from its display (as a minimised
// window is) while the XFP main view polls a simulated K57-XFP module. The page learns it is
// hidden, keeps taking replies into its cache but changes nothing on screen; mapped again, it
// shows at once what the cache holds. Screenshots at 1024x768 are kept as artefacts.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const { launchApp, sleep } = require('./harness');

const COM = 31;
const VIEW = { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false };

function xfpFilled() {
  const vendor = document.getElementById('xfp_vendor_name');
  return location.pathname.endsWith('/K57-XFP/XFP-main-view.html') && vendor && vendor.textContent !== 'ND' &&
    !document.getElementById('preload_data') ? true : undefined;
}

// Every window of the application on its display: mapped (shown) or unmapped.
function setWindowsMapped(app, mapped) {
  const env = { ...process.env, DISPLAY: app.display.display };
  const windows = execFileSync('xdotool', ['search', '--pid', String(app.process.pid), '--name', '.'], { env })
    .toString().trim().split('\n').filter(Boolean);
  for (const window of windows) execFileSync('xdotool', [mapped ? 'windowmap' : 'windowunmap', window], { env });
}

// Runs in the page: each shown value cell's text against what its element makes of the cache now.
function shownAgainstCache() {
  return elementsOf(pageSpecs()).filter((element) => element.id && document.getElementById(element.id))
    .map((element) => {
      const result = element.translate();
      const wanted = result && typeof result.innerHTML === 'string' ? result.innerHTML : null;
      return { id: element.id, shown: document.getElementById(element.id).textContent, wanted };
    }).filter((cell) => cell.wanted !== null);
}

test('an unmapped window draws nothing yet keeps polling; mapped again it shows the cache at once', { timeout: 240000 }, async () => {
  const app = await launchApp({ units: [{ board: 'xfp', com: COM, args: ['--baud', '115200'] }] });
  await app.bridge.choosePort(`COM${COM}`);
  // As a technician chooses the board: the QMR start screen's reads, which an XFP refuses, are
  // not this screen's.
  await app.page.evaluate(() => {
    localStorage.removeItem('currentBoard');
    location.href = 'qrc:/html/board-select.html';
  });
  await app.page.waitFor(() => (location.pathname.endsWith('/board-select.html') &&
    document.body.style.visibility === 'visible' ? true : undefined), { what: 'the board selection', timeoutMs: 60000 });
  await app.page.evaluate(() => loadurl('XFP'));
  await app.page.waitFor(xfpFilled, { what: 'the filled XFP main view', timeoutMs: 120000 });
  await app.page.send('Emulation.setDeviceMetricsOverride', VIEW);
  await app.bridge.countOnly(['replyrecvd']);
  assert.equal(await app.page.evaluate(() => document.hidden), false);

  setWindowsMapped(app, false);
  await app.page.waitFor(() => (document.hidden ? true : undefined), { what: 'the page hidden', timeoutMs: 30000 });
  await app.page.evaluate(() => {
    window.textChanges = 0;
    new MutationObserver((records) => { window.textChanges += records.length; })
      .observe(document.body, { childList: true, characterData: true, subtree: true });
  });
  const before = await app.bridge.tally('replyrecvd');
  await sleep(3000);
  const after = await app.bridge.tally('replyrecvd');
  assert.ok(after.count - before.count >= 20, `replies go on while hidden (${after.count - before.count} in 3 s)`);
  assert.equal(await app.page.evaluate(() => window.textChanges), 0, 'nothing on the screen changes while hidden');
  assert.ok(await app.page.evaluate(() => pagesToRedraw.length > 0), 'the replies wait to be drawn');

  // Taken in the page as it becomes visible, after the runtime's own handler: more replies follow.
  await app.page.evaluate(`document.addEventListener('visibilitychange', () => {
    if (!document.hidden) window.whenShown = { queued: pagesToRedraw.length, cells: (${shownAgainstCache})() };
  })`);
  setWindowsMapped(app, true);
  const shown = await app.page.waitFor(() => window.whenShown, { what: 'the page shown again', timeoutMs: 30000 });
  assert.equal(shown.queued, 0, 'shown again, the page draws what waited at once');
  assert.ok(shown.cells.length > 0);
  for (const cell of shown.cells) assert.equal(cell.shown, cell.wanted, cell.id);
  await app.page.screenshot('shown-again');
});
