'use strict';
// The QMR advanced screen in the real application. With a simulated unit: opened from the
// header, a register written (after the unit's write lock) and read back, a page read into the
// grid equal to what the unit keeps in its state file, and a system snapshot saved through the
// file dialog. Then the application without any unit: a snapshot with a bad cell is refused and
// changes nothing, the saved snapshot is loaded, the stack view and the motherboard screen are
// browsed offline showing what the unit showed, and offline mode is left from the header.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchApp, waitForStack, waitForScreen, readScreen, clickInHeader } = require('./harness');

const COM = 12;
const PORT = `COM${COM}`;
const SCENARIO = path.resolve(__dirname, '../../tools/unitsim/scenarios/qmr-matched-stacks.json');
const VIEW = { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false };
// Identity texts of the near motherboard: they do not drift, so live and offline must agree.
const MOTHERBOARD_IDS = ['local_serial_number_value', 'remote_serial_number_value', 'local_assembly_value',
  'local_fpga_firmware_value', 'local_speed_value', 'local_card_mode_value', 'remote_card_mode_value'];

// Page side: the advanced screen is shown, with its bridge up.
function advancedShown() {
  return location.pathname.endsWith('/K57-QMR/advanced.html') && document.body.style.visibility === 'visible' &&
    typeof qtobj !== 'undefined' && qtobj !== null ? true : undefined;
}

// Page side: the 256 grid cells, the page shown and whether the page is waiting.
function gridInPage() {
  const cells = [];
  for (let r = 0; r < 256; r += 1) cells.push(document.getElementById(String(r)).textContent);
  return { cells, location: document.getElementById('location').textContent,
    busy: document.getElementById('read-btn').disabled };
}

async function openAdvanced(app) {
  await clickInHeader(app, '#Nav-Engineering');
  await app.page.waitFor(advancedShown, { what: 'the advanced screen' });
}

// Types into a box as the keyboard does, after selecting what it holds: each key goes to the
// box's key handler, and goes in at the caret unless the handler refuses it ("\r" is Enter).
// The web engine's DevTools key input never reaches the view here, so the browser's part (the
// text going in, the input event) is done in the page.
function typeInPage(id, text) {
  const box = document.getElementById(id);
  box.focus();
  box.select();
  for (const key of text) {
    const enter = key === '\r';
    const taken = box.dispatchEvent(new KeyboardEvent('keydown', { key: enter ? 'Enter' : key, bubbles: true, cancelable: true }));
    if (!taken || enter) continue;
    box.setRangeText(key, box.selectionStart, box.selectionEnd, 'end');
    box.dispatchEvent(new Event('input', { bubbles: true }));
  }
}

async function typeInto(app, id, text) {
  await app.page.evaluate(typeInPage, id, text);
}

async function boxValue(app, id) {
  return app.page.evaluate((box) => document.getElementById(box).value, id);
}

// The grid once a read or write has come back, showing `page` (two upper-case digits).
function waitForGrid(app, page) {
  return app.page.waitFor((wanted) => {
    const cells = [];
    for (let r = 0; r < 256; r += 1) cells.push(document.getElementById(String(r)).textContent);
    const location = document.getElementById('location').textContent;
    return location === wanted && !document.getElementById('read-btn').disabled ? { cells, location } : undefined;
  }, { what: `page ${page} in the grid`, timeoutMs: 30000 }, page);
}

// The simulator's state file: page address -> 256 cells, for the ranges it keeps.
function statePages(file) {
  const pages = {};
  if (!fs.existsSync(file)) return pages;
  for (const line of fs.readFileSync(file, 'utf8').split('\n').slice(1)) {
    const [page, reg, count, ...bytes] = line.trim().split(/\s+/);
    if (!count) continue;
    const cells = pages[parseInt(page, 16)] ||= new Array(256).fill(null);
    bytes.forEach((byte, k) => { cells[parseInt(reg, 16) + k] = byte.toUpperCase(); });
  }
  return pages;
}

async function waitForFile(file, accept, what) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const found = accept();
    if (found) return found;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what} (${file})`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

function alertsAsked(app) {
  return app.dialogsAsked().filter((dialog) => dialog.kind === 'alert').map((dialog) => [dialog.title, dialog.text]);
}

async function readStackHeaders(app) {
  const view = await readScreen(app);
  return Object.fromEntries(Object.entries(view.texts).filter(([id]) => id.endsWith('_header')));
}

async function readMotherboardIdentity(app) {
  await app.page.click('#local_motherboard');
  await waitForScreen(app, 'motherboard.html', MOTHERBOARD_IDS);
  const { texts } = await readScreen(app);
  return Object.fromEntries(MOTHERBOARD_IDS.map((id) => [id, texts[id]]));
}

describe('advanced screen and system snapshots', { timeout: 900000 }, () => {
  let folder;
  let snapshotFile;
  let live = {};

  before(() => {
    folder = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-snapshots-'));
    snapshotFile = path.join(folder, 'unit.json');
  });

  after(() => {
    fs.rmSync(folder, { recursive: true, force: true });
  });

  test('with a unit: read, write and read back, then save a system snapshot', async (t) => {
    const stateFile = path.join(folder, 'unit.state');
    const app = await launchApp({
      units: [{ board: 'qmr', com: COM, args: ['--scenario', SCENARIO, '--state', stateFile] }],
      dialogScript: [`save ${snapshotFile}`],
    });
    await app.bridge.ready();
    await app.bridge.choosePort(PORT);
    await app.page.send('Emulation.setDeviceMetricsOverride', VIEW);
    await waitForStack(app, { timeoutMs: 120000 });
    live.stack = await readStackHeaders(app);
    live.motherboard = await readMotherboardIdentity(app);
    await openAdvanced(app);

    // A page box takes no value above 80: "8" then "1" leaves "8".
    await typeInto(app, 'i2c_addr', '81');
    assert.equal(await boxValue(app, 'i2c_addr'), '8');

    // Unlock the motherboard's settings, write 5A to register 80 of its settings memory.
    await typeInto(app, 'i2c_addrW', '43');
    await typeInto(app, 'write_register', '06');
    await typeInto(app, 'write_value', '3C\r');
    await waitForGrid(app, '43');
    await typeInto(app, 'i2c_addrW', '40');
    await typeInto(app, 'write_register', '80');
    await typeInto(app, 'write_value', '5a\r');
    const written = await waitForGrid(app, '40');
    assert.equal(written.cells[0x80], '5A', 'the read-back shows the written value');

    // The unit keeps its settings memory in its state file: the grid must be what it holds.
    const kept = await waitForFile(stateFile, () => {
      const page = statePages(stateFile)[0x40];
      return page && page[0x80] === '5A' ? page : undefined;
    }, 'the write in the state file');
    await typeInto(app, 'i2c_addr', '40\r');
    const read = await waitForGrid(app, '40');
    assert.deepEqual(read.cells, kept);
    await app.page.screenshot('advanced-live');

    // Save: every page 38-77 is read again, then the file is written.
    const started = Date.now();
    await app.page.click('#save-button');
    // The page answers while the refresh runs: it is stepped, not a loop that holds the page.
    await app.page.waitFor(() => (document.getElementById('processing_data').textContent === 'Refreshing register data...' ? true : undefined),
      { what: 'the refresh under way', timeoutMs: 30000 });
    await app.page.waitFor(() => (document.getElementById('processing_data').textContent === '' &&
      !document.getElementById('save-button').disabled ? true : undefined),
    { what: 'the snapshot saved', timeoutMs: 120000 });
    const seconds = (Date.now() - started) / 1000;
    const snapshot = JSON.parse(fs.readFileSync(snapshotFile, 'utf8'));
    t.diagnostic(`full system snapshot (pages 38-77 at 115200 baud): ${seconds.toFixed(1)} s, ` +
      `${fs.statSync(snapshotFile).size} bytes`);
    assert.deepEqual(alertsAsked(app), []);
    assert.deepEqual(Object.keys(snapshot), ['software', 'timeOfSnapshot', 'fileType', 'I2CData']);
    assert.equal(snapshot.fileType, 'Data Snapshot: QMR');
    assert.match(snapshot.timeOfSnapshot, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$/);
    assert.deepEqual(snapshot.I2CData.local[0][0x40], kept);
    // The pages the unit has (both motherboards at least) were read; it has none at 38-3F.
    for (const page of [0x40, 0x41, 0x42, 0x43, 0x60, 0x61, 0x62, 0x63]) {
      assert.equal(snapshot.I2CData.local[0][page]?.length, 256, `page ${page.toString(16)} is in the snapshot`);
    }
    fs.copyFileSync(snapshotFile, path.join(app.artifactsDir, 'snapshot.json'));
    await app.close();
  });

  test('without a unit: a bad snapshot is refused, a good one is browsed offline, then live mode again', async () => {
    assert.ok(fs.existsSync(snapshotFile), 'the first test saved a snapshot');
    const badFile = path.join(folder, 'bad.json');
    const bad = JSON.parse(fs.readFileSync(snapshotFile, 'utf8'));
    bad.I2CData.local[0][0x42][0x10] = '<img src=x onerror="window.markupRan=1">';
    fs.writeFileSync(badFile, JSON.stringify(bad));

    const app = await launchApp({ units: [] });
    await app.bridge.ready();
    await app.page.send('Emulation.setDeviceMetricsOverride', VIEW);
    await openAdvanced(app);
    const storage = () => ({ cache: sessionStorage.getItem('i2c'), offline: sessionStorage.getItem('offline_mode'),
      fileType: sessionStorage.getItem('fileType'), markupRan: window.markupRan });
    const before = { ...await app.page.evaluate(storage), grid: await app.page.evaluate(gridInPage) };

    app.appendDialogAnswers([`open ${badFile}`, 'alert ok']);
    await app.page.click('#loadSnapButton');
    await waitForFile(badFile, () => alertsAsked(app).length === 1, 'the refusal');
    assert.deepEqual(alertsAsked(app),
      [['ERROR', 'i2cdata.local[0][66][16] is not null or two hexadecimal digits']]);
    const after = { ...await app.page.evaluate(storage), grid: await app.page.evaluate(gridInPage) };
    assert.deepEqual(after, before);
    assert.equal(after.markupRan, undefined);
    assert.equal(after.fileType, null);

    app.appendDialogAnswers([`open ${snapshotFile}`, 'alert ok']);
    await app.page.click('#loadSnapButton');
    await app.page.waitFor(() => (location.pathname.endsWith('/K57-QMR/advanced.html') &&
      document.body.style.visibility === 'visible' && sessionStorage.getItem('offline_mode') === 'true' &&
      document.getElementById('fileType').textContent !== 'ND' ? true : undefined),
    { what: 'the advanced screen offline', timeoutMs: 60000 });
    assert.deepEqual(alertsAsked(app).slice(1),
      [['Entered OFFLINE data mode', "Press 'Exit Offline Mode' to return to LIVE data"]]);
    const snapshot = JSON.parse(fs.readFileSync(snapshotFile, 'utf8'));
    const offline = await app.page.evaluate(() => ({
      live: [...document.querySelectorAll('main input, main button, .screen-buttons button')]
        .filter((control) => !control.disabled).map((control) => control.id).sort(),
      metadata: ['fileName', 'fileType', 'fileTime', 'fileRevision'].map((id) => document.getElementById(id).textContent),
      exitShown: !document.getElementById('headerQMR').contentDocument.getElementById('Nav-Offline').classList.contains('hidden'),
    }));
    assert.deepEqual(offline.live, ['backButton', 'i2c_addr', 'loadSnapButton', 'read-btn']);
    assert.deepEqual(offline.metadata, [snapshotFile, 'Data Snapshot: QMR', snapshot.timeOfSnapshot, 'A4']);
    assert.equal(offline.exitShown, true);
    await typeInto(app, 'i2c_addr', '42\r');
    const grid = await waitForGrid(app, '42');
    assert.deepEqual(grid.cells, snapshot.I2CData.local[0][0x42]);
    await app.page.screenshot('advanced-offline');

    await clickInHeader(app, '#Nav-Stack');
    await waitForStack(app, { what: 'the stack view from the snapshot' });
    assert.deepEqual(await readStackHeaders(app), live.stack);
    await app.page.screenshot('stack-view-offline');
    assert.deepEqual(await readMotherboardIdentity(app), live.motherboard);
    await app.page.screenshot('motherboard-offline');

    app.appendDialogAnswers(['confirm yes']);
    await clickInHeader(app, '#Nav-Offline');
    const back = await app.page.waitFor(() => {
      if (sessionStorage.getItem('offline_mode') !== 'false' || document.body.style.visibility !== 'visible') return undefined;
      const cache = JSON.parse(sessionStorage.getItem('i2c'));
      const header = document.getElementById('headerQMR').contentDocument;
      return { cached: cache.local[0].filter((page) => page !== null).length,
        exitHidden: header.getElementById('Nav-Offline').classList.contains('hidden'),
        connectionShown: !header.getElementById('settings-button').classList.contains('hidden') };
    }, { what: 'live mode again' });
    assert.deepEqual(back, { cached: 0, exitHidden: true, connectionShown: true });
    assert.equal(app.dialogsAsked().at(-1).title, 'Return to LIVE data mode');
    await app.page.screenshot('live-again');
  });
});
