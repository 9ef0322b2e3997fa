'use strict';
// The shared page scripts in the real web engine against a simulated K57-QMR: a test screen
// (pages/runtime-test.html, not shipped) preloads and polls its pages, shows decoded values,
// keeps them across a reload through session storage, shows a loaded cache in offline mode
// without sending anything, and starts empty after leaving it. The unit's part number holds
// markup, which every view of it shows as text, without running anything.
const { describe, test, before } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { launchApp, sleep, waitUntil } = require('./harness');

const COM = 6;
const PORT = `COM${COM}`;
const TEST_SCREEN = 'qrc:/html/test/runtime-test.html';
const NOTHING_SENT_WINDOW_MS = 3000;
// Run as markup, it would set the flag as soon as the image failed to load.
const MARKUP_PART_NUMBER = '<img src=x onerror="window.__pwned=1">';

// Register values the screen decodes, set explicitly so that the expectations do not depend on
// the simulator's defaults.
const SCENARIO = {
  board: 'qmr',
  description: 'page runtime test: known link, speed grade and settings-valid registers',
  registers: [
    { page: '0x43', register: '0x01', bytes: '01' },
    { page: '0x42', register: '0x06', bytes: '30' },
    { page: '0x42', register: '0x08', bytes: '10' },
    { page: '0x62', register: '0x06', bytes: '28' },
    { page: '0x41', register: '0x20', text: MARKUP_PART_NUMBER },
  ],
};
const DECODED = { settings_valid: '1', near_link: '0x30', far_link: '0x28', board_speed: 'M1',
  part_number: MARKUP_PART_NUMBER };
const INITIAL = { settings_valid: '-', near_link: '-', far_link: '-', board_speed: '-', part_number: '-' };

function writeScenario() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-runtime-'));
  const file = path.join(dir, 'runtime.json');
  fs.writeFileSync(file, JSON.stringify(SCENARIO));
  return file;
}

function shownValues(page) {
  return page.evaluate((ids) => Object.fromEntries(ids.map((id) => [id, document.getElementById(id).textContent])),
    Object.keys(DECODED));
}

// Waits for a fresh document of the test screen, shown and with its bridge open.
async function waitForScreen(app) {
  await app.page.waitFor((url) => !window.__varenOldDocument && location.href === url &&
    document.readyState === 'complete' && document.body.style.visibility === 'visible' &&
    typeof qtobj === 'object' && qtobj !== null, { what: 'the test screen, shown' }, TEST_SCREEN);
  await app.bridge.ready();
}

// The part number was shown as text: no image was made of it and its handler never ran.
async function assertNothingRan(page) {
  assert.deepEqual(await page.evaluate(() => ({ images: document.querySelectorAll('img').length, ran: '__pwned' in window })),
    { images: 0, ran: false });
}

// From here on the page's traffic calls are recorded instead of carried out, and the unit counts
// what it hears.
async function watchTraffic(app) {
  await app.bridge.takeOver();
  return { since: await app.bridge.mark(), heard: app.unit(COM).commandsHeard };
}

// Runs in the next document before any of its own scripts: keeps every traffic call of the
// page's bridge from the first on, until the harness's recorder takes over (which it can only do
// once the document is shown, after the screen's start-up has run). The runtime keeps the bridge
// in the global qtobj, so the bridge is caught as it is assigned.
function recordTrafficFromTheStart() {
  const record = { bridgeSeen: false, calls: [] };
  let bridge = null;
  window.__varenEarlyTraffic = record;
  Object.defineProperty(window, 'qtobj', {
    configurable: true,
    get: () => bridge,
    set: (value) => {
      if (value && value !== bridge) {
        record.bridgeSeen = true;
        for (const slot of ['exec', 'start_data_refresh']) {
          const original = value[slot];
          value[slot] = (...args) => {
            record.calls.push(slot);
            return original.apply(value, args);
          };
        }
      }
      bridge = value;
    },
  });
}

// Reloads the screen with recordTrafficFromTheStart in place for the new document only.
async function reloadRecordingFromTheStart(app) {
  const { identifier } = await app.page.send('Page.addScriptToEvaluateOnNewDocument',
    { source: `(${recordTrafficFromTheStart})();` });
  try {
    await navigate(app, 'location.reload()');
  } finally {
    await app.page.send('Page.removeScriptToEvaluateOnNewDocument', { identifier });
  }
}

// The page's traffic calls since its first script; fails when the record never saw the bridge
// (a record that saw nothing would pass any "nothing sent" check).
async function trafficFromTheStart(page) {
  const record = await page.evaluate(() => window.__varenEarlyTraffic);
  assert.ok(record && record.bridgeSeen, 'the record from the first script saw the page\'s bridge');
  return record.calls;
}

// The unit's count of the commands it heard rises with a command sent to it now, so that a count
// that stays put means that nothing was sent, not that nothing is counted.
async function assertUnitCounts(app) {
  const unit = app.unit(COM);
  const command = 'v 43 01 01';
  let logged = false;
  const onLine = (line) => {
    if (line.trim() === `command ${command}`) logged = true;
  };
  unit.process.on('line', onLine);
  try {
    const before = unit.commandsHeard;
    await app.bridge.exchange(`${command}\r\n`);
    await waitUntil(() => logged, { timeoutMs: 10000, what: `the unit's log of ${command}` });
    assert.ok(unit.commandsHeard > before, `the unit's count rose with ${command}`);
  } finally {
    unit.process.off('line', onLine);
  }
}

// Absence is the point: nothing announces that no command will come, so the page and the unit
// are watched for a while, long enough for several polling passes.
async function assertNothingSent(app, { since, heard }) {
  await sleep(NOTHING_SENT_WINDOW_MS);
  for (const slot of ['exec', 'start_data_refresh']) {
    assert.deepEqual(await app.bridge.events(`page:${slot}`, { since }), [], `the page called ${slot}`);
  }
  assert.equal(app.unit(COM).commandsHeard, heard, 'the unit heard a command');
}

async function navigate(app, how) {
  await app.page.evaluate(`window.__varenOldDocument = true; ${how}`);
  await waitForScreen(app);
}

describe('page runtime in the application', { timeout: 600000 }, () => {
  let app;

  before(async () => {
    app = await launchApp({ units: [{ board: 'qmr', com: COM, args: ['--scenario', writeScenario(), '--log-commands'] }] });
    await app.bridge.ready();
    await app.bridge.choosePort(PORT);
  });

  test('the screen preloads and polls its pages and shows the decoded values', async () => {
    await navigate(app, `location.href = ${JSON.stringify(TEST_SCREEN)}`);
    // Waits for every value to be shown, whatever it is, so that a wrong decoding is reported
    // as such rather than as a time-out.
    const shown = await app.page.waitFor((ids) => {
      const values = Object.fromEntries(ids.map((id) => [id, document.getElementById(id).textContent]));
      return Object.values(values).every((value) => value !== '-') ? values : undefined;
    }, { what: 'the decoded register values', timeoutMs: 60000 }, Object.keys(DECODED));
    assert.deepEqual(shown, DECODED);
    const lamps = await app.page.evaluate(() => [document.getElementById('near_lamp').className,
      document.getElementById('far_lamp').className]);
    assert.deepEqual(lamps, ['status good', 'status error'], 'bit 4 of the link byte decides the lamp');
    const powers = await app.page.waitFor(() => {
      const tx = document.getElementById('tx_power').textContent;
      return tx !== '-' ? [tx, document.getElementById('rx_power').textContent] : undefined;
    }, { what: 'the optical powers' });
    // The simulated transceivers send and receive light: an unread page would show -Infinity.
    for (const power of powers) assert.match(power, /^-?\d+\.\d dBm$/);
    const cached = await app.page.evaluate(() => [0x43, 0x42, 0x62, 0x38, 0x39].filter((p) => i2c.local[0][p] !== null).length);
    assert.equal(cached, 5, 'every declared page is in the cache');
    await app.page.screenshot('runtime-live');
    await assertNothingRan(app.page);
  });

  // Watched from before the reload: the unit's count (shown to count first), and the page's
  // calls from the reloaded document's first script on.
  test('after a reload without a unit the values come back from session storage', async () => {
    await assertUnitCounts(app);
    await app.bridge.call('update_port_selection', '<None>');
    await app.page.waitFor(() => board_status !== 2, { what: 'the board no longer connected' });
    const heard = app.unit(COM).commandsHeard;
    await reloadRecordingFromTheStart(app);
    const watch = await watchTraffic(app);
    assert.deepEqual(await shownValues(app.page), DECODED, 'cached values show at once');
    await assertNothingSent(app, { ...watch, heard });
    assert.deepEqual(await trafficFromTheStart(app.page), [], 'the page sent nothing while it started');
    await assertNothingRan(app.page);
  });

  test('offline mode shows the loaded cache, sends nothing, and leaving it starts empty', async () => {
    await app.bridge.call('update_port_selection', PORT);
    await app.page.waitFor(() => board_enabled === true, { what: 'the board connected again', timeoutMs: 60000 });
    // A new connection forgets what was read before (it may be another unit). The screen, whose
    // traffic the previous case silenced, is loaded afresh to read its pages again; those are
    // what offline mode then shows.
    await navigate(app, 'location.reload()');
    await app.page.waitFor((ids) => ids.every((id) => document.getElementById(id).textContent !== '-') || undefined,
      { what: 'the pages read again from the unit', timeoutMs: 60000 }, Object.keys(DECODED));
    // Entering offline mode as the advanced screen does: polling stopped, port remembered and
    // deselected, then the switch, which reloads the screen.
    await app.page.evaluate((port) => {
      stopDataRefresh();
      sessionStorage.setItem('preOfflineCOM', port);
      qtobj.update_port_selection('<None>');
    }, PORT);
    await app.page.waitFor(() => board_status !== 2, { what: 'the port deselected' });
    await navigate(app, 'setOfflineMode(true)');
    const watch = await watchTraffic(app);
    assert.deepEqual(await shownValues(app.page), DECODED, 'the cache is shown in offline mode');
    await assertNothingSent(app, watch);
    assert.equal(await app.page.evaluate(() => data_received_cb === null), true, 'no read sequence or polling was started');
    await app.page.screenshot('runtime-offline');
    await assertNothingRan(app.page);

    await navigate(app, 'setOfflineMode(false)');
    assert.deepEqual(await shownValues(app.page), INITIAL, 'leaving offline mode empties the cache');
    assert.equal(await app.page.evaluate(() => i2c.local[0].every((cells) => cells === null)), true);
    await app.bridge.call('update_port_selection', PORT);
    await app.page.waitFor((expected) => document.getElementById('near_link').textContent === expected.near_link,
      { what: 'live values again', timeoutMs: 60000 }, DECODED);
  });
});
