'use strict';
// The help menu in the real application, driven with the keyboard as a technician does
// (xdotool on the application's own X display): "Help Manual..." hands the built manual to the
// desktop's opener (a stub on PATH records what it is given), and "Connect to a Simulated Unit"
// starts the simulator beside the program on a free COM number, points the module at it and
// fills the stack view; closing the program leaves no simulator behind. On that demonstration
// unit it then takes the manual's screenshots (into $VAREN_MANUAL_IMAGES when set, which
// scripts/manual-screenshots.sh uses to refresh docs/manual/images).
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  LIVE, launchApp, waitUntil, waitForStack, waitForScreen, ensureStack, clickInHeader,
} = require('./harness');
const procfs = require('./harness/procfs');
const { typeKeys } = require('./harness/keyboard');

const MANUAL = path.join(path.dirname(process.env.VAREN_APP || ''), 'help', '3852-UMN-00042.pdf');
const SIMULATOR = process.env.VAREN_UNITSIM;

// The simulators the application started (other tests' units are not its children).
function simulatorPids(app) {
  return procfs.descendantsOf(app.process.pid)
    .filter((pid) => procfs.isAlive(pid) && procfs.commandLine(pid)[0] === SIMULATOR);
}

// Page side: the settings screen `file` filled and unlocked.
function settingsReady(file) {
  const probe = document.getElementById('local_boardconfig_console');
  return location.pathname.endsWith(`/settings/${file}`) && probe && !probe.disabled &&
    document.body.style.visibility === 'visible' ? true : undefined;
}

// A picture for the manual: kept with the test's artefacts, and copied for the manual on request.
async function shoot(app, name) {
  const file = await app.page.screenshot(`manual-${name}`);
  const target = process.env.VAREN_MANUAL_IMAGES;
  if (target) fs.copyFileSync(file, path.join(target, `${name}.png`));
}

describe('help menu: the manual and a simulated unit', { timeout: 600000 }, () => {
  let app;
  let opened;
  let simulator;

  before(async () => {
    const stubs = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-opener-'));
    opened = path.join(stubs, 'opened');
    fs.writeFileSync(path.join(stubs, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$@" >> '${opened}'\n`, { mode: 0o755 });
    app = await launchApp({ env: { PATH: `${stubs}:${process.env.PATH}` } });
    await app.bridge.ready();
    await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  test('"Help Manual..." opens the built manual with the desktop\'s opener', async () => {
    assert.ok(fs.existsSync(MANUAL), `the build made the manual ${MANUAL}`);
    await typeKeys(app, ['alt+h', 'Return']);
    await waitUntil(() => fs.existsSync(opened), { what: 'the opener to be called', timeoutMs: 30000 });
    const [target] = fs.readFileSync(opened, 'utf8').trim().split('\n');
    assert.equal(fs.realpathSync(new URL(target).pathname), fs.realpathSync(MANUAL));
    assert.equal(fs.readFileSync(MANUAL).subarray(0, 5).toString(), '%PDF-');
  });

  test('"Connect to a Simulated Unit" fills the stack view from a new simulator', async () => {
    // Help: Help Manual..., then the submenu, whose first entry is the demonstration stack.
    await typeKeys(app, ['alt+h', 'Down', 'Right', 'Return']);
    await waitForStack(app, { timeoutMs: 120000, what: 'the stack view of the simulated unit' });
    const started = simulatorPids(app);
    assert.equal(started.length, 1, 'one simulator started');
    [simulator] = started;
    const args = procfs.commandLine(simulator);
    assert.deepEqual(args.slice(1, 3), ['--board', 'qmr']);
    assert.match(args[args.indexOf('--scenario') + 1], /default-qmr\.json$/);
    const port = `COM${args[args.indexOf('--com') + 1]}`;
    await app.page.waitFor((wanted) => {
      const frame = document.getElementById('headerQMR');
      const select = frame && frame.contentDocument.getElementById('ports');
      return select && select.value === wanted ? true : undefined;
    }, { what: `the header naming ${port}`, timeoutMs: 30000 }, port);
  });

  test('the manual\'s screenshots, taken on the demonstration unit', async () => {
    await ensureStack(app);
    await shoot(app, 'stack-view');
    // [stack tile, its screen, ids that must be filled, picture, settings screen and picture]
    const tours = [
      ['#local_motherboard', 'motherboard.html', ['remote_vin_value'], 'motherboard',
        'motherboard-settings.html', 'motherboard-settings'],
      ['#local_slot2_card1', 'DX-status.html', [], 'dx-status', 'DX-settings.html', 'dx-settings'],
      ['#optical_table', 'optical.html', [], 'optical'],
    ];
    for (const [tile, screen, filled, name, settings, settingsName] of tours) {
      await app.page.click(tile);
      await waitForScreen(app, screen, filled);
      await shoot(app, name);
      if (settings) {
        await app.page.waitFor((live) => (document.getElementById('settings_button').className === live
          ? true : undefined), { what: 'a live settings button', timeoutMs: 60000 }, LIVE);
        await app.page.click('#settings_button');
        await app.page.waitFor(settingsReady, { what: `the filled ${settings}`, timeoutMs: 120000 }, settings);
        await shoot(app, settingsName);
      }
      await ensureStack(app);
    }
    // The advanced page with the page its read box offers read into the grid.
    await clickInHeader(app, '#Nav-Engineering');
    await app.page.waitFor(() => (location.pathname.endsWith('/K57-QMR/advanced.html') &&
      document.body.style.visibility === 'visible' ? true : undefined), { what: 'the advanced screen' });
    await app.page.click('#read-btn');
    await app.page.waitFor(() => (document.getElementById('location').textContent === '43' &&
      !document.getElementById('read-btn').disabled ? true : undefined), { what: 'page 43 in the grid', timeoutMs: 30000 });
    await shoot(app, 'advanced');
    await ensureStack(app);
  });

  test('closing the program stops the simulator', async () => {
    assert.ok(simulator && procfs.isAlive(simulator), 'the simulator runs until the program closes');
    await app.close();
    await waitUntil(() => !procfs.isAlive(simulator), { what: 'the simulator to stop', timeoutMs: 30000 });
  });
});
