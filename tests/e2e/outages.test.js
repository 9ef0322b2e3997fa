'use strict';
// A unit lost for longer than the lost port's pause (long enough for the knocking on its missing
// port to have made it Unavailable) comes back when its port does: killed right after an
// acknowledged write of a settings save, and stopped under the stack view. A unit that refuses
// every read, or every second command, is said so in the header and not shown connected; a write
// lock left open by a program killed in the middle of a save is closed on the next connection.
// Prints the time from the port's return to live data on the screen.
const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { launchApp, waitForStack, waitForScreen, headerVerdict, SCENARIOS_DIR } = require('./harness');

const SCENARIO = path.join(SCENARIOS_DIR, 'default-qmr.json');
const UNAVAILABLE = 4;
const CONNECTED = 2;
const LOCK = 'w 43 01 00 06';

function unitArgs(...extra) {
  return ['--scenario', SCENARIO, '--log-commands', ...extra];
}

async function launchOn(com, options = {}) {
  const app = await launchApp({ units: [{ board: 'qmr', com, args: unitArgs() }], ...options });
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${com}`);
  await waitForStack(app, { timeoutMs: 120000 });
  await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  return app;
}

// Resolves with the first command line the unit hears that the test accepts.
function heard(unit, accept) {
  return new Promise((resolve) => {
    unit.process.on('line', (line) => {
      if (line.startsWith('command ') && accept(line.slice('command '.length))) resolve(line);
    });
  });
}

function waitForBoardStatus(app, wanted, what) {
  return app.page.waitFor((status) => (board_status === status ? true : undefined),
    { timeoutMs: 120000, what }, wanted);
}

// Page side: both link readings live (lamps lit, losses in dB).
function linkLive() {
  const losses = ['outbound_link1_loss', 'inbound_link1_loss']
    .map((id) => document.getElementById(id).textContent.trim());
  const lamps = ['outbound_link1_status', 'inbound_link1_status']
    .map((id) => document.getElementById(id).className);
  return losses.every((loss) => /^[+-]\d+\.\d\d dB$/.test(loss)) &&
    lamps.every((look) => look !== 'status off') ? true : undefined;
}

// The unit goes away for good (SIGKILL leaves its link on a dead terminal, SIGTERM removes it);
// once the board is Unavailable, a fresh unit is started on the same port. Returns when it is.
async function outage(app, com, kill) {
  await kill(app.unit(com));
  await waitForBoardStatus(app, UNAVAILABLE, 'the board unavailable while the port is away');
  const since = await app.bridge.mark();
  const back = Date.now();
  await app.addUnit({ board: 'qmr', com, args: unitArgs() });
  return { since, back };
}

test('a unit killed in the middle of a settings save is live again soon after its port returns', { timeout: 600000 }, async () => {
  const COM = 15;
  const app = await launchOn(COM, { dialogScript: ['confirm yes', 'alert ok', 'alert ok', 'alert ok'] });
  await app.page.click('#local_motherboard');
  await waitForScreen(app, 'motherboard.html', ['remote_vin_value']);
  await app.page.waitFor(() => (document.getElementById('settings_button').className ===
    'btn primary vertical-center' ? true : undefined), { what: 'a live settings button', timeoutMs: 60000 });
  await app.page.click('#settings_button');
  const ready = () => {
    const probe = document.getElementById('local_video_threshold');
    return location.pathname.endsWith('/motherboard-settings.html') && probe && !probe.disabled ? true : undefined;
  };
  await app.page.waitFor(ready, { what: 'the filled settings screen', timeoutMs: 120000 });

  // The threshold write acknowledged, the closing lock on its way: the unit is killed.
  const threshold = heard(app.unit(COM), (line) => line.startsWith('x 40 02 40 E8,03.'));
  await app.page.evaluate(() => {
    const input = document.getElementById('local_video_threshold');
    input.value = '1000';
    input.dispatchEvent(new Event('input'));
  });
  const writesSince = await app.bridge.mark();
  await app.page.click('#save_button');
  await threshold;
  await app.bridge.waitForSignal('cmd_executed', { since: writesSince, where: (command) => command.startsWith('w 43 01 00 06'), timeoutMs: 30000 });
  const { since, back } = await outage(app, COM, (unit) => unit.process.kill());
  await waitForBoardStatus(app, CONNECTED, 'the unit connected again');
  await app.bridge.waitForSignal('replyrecvd', { since, timeoutMs: 60000 });
  console.log(`figure: settings screen, port back -> first reply shown ${Date.now() - back} ms`);
  await app.page.waitFor(ready, { what: 'the settings screen filled again', timeoutMs: 60000 });
  await app.page.screenshot('settings-after-outage');
});

test('a stack view whose unit was away until Unavailable shows live data again', { timeout: 600000 }, async () => {
  const COM = 16;
  const app = await launchOn(COM);
  const { back } = await outage(app, COM, (unit) => unit.stop());
  await app.page.waitFor(linkLive, { what: 'live link readings from the unit back', timeoutMs: 120000 });
  console.log(`figure: stack view, port back -> live link readings ${Date.now() - back} ms`);
  await waitForStack(app, { timeoutMs: 120000 });
  await app.page.screenshot('stack-view-after-outage');
});

test('a unit that refuses reads is said so in the header and not shown connected', { timeout: 600000 }, async () => {
  const COM = 17;
  const OTHER = 18;
  const app = await launchOn(COM);
  const cases = [
    { com: OTHER, args: ['--refuse-every', '1'], text: 'The unit refuses every read', lamp: 'status error' },
    { com: OTHER + 1, args: ['--refuse-every', '2'], text: 'The unit answers only some commands', lamp: 'status partial' },
    { com: COM, args: null, text: '', lamp: 'status good' },
  ];
  for (const c of cases) {
    if (c.args) await app.addUnit({ board: 'qmr', com: c.com, args: unitArgs(...c.args) });
    await app.bridge.choosePort(`COM${c.com}`);
    await app.page.waitFor((wanted) => {
      const header = document.getElementById('headerQMR').contentDocument;
      const note = header.getElementById('unit-answers');
      const shown = note.classList.contains('hidden') ? '' : note.textContent;
      return board_status === 2 && shown === wanted.text &&
        header.getElementById('module-border').className === wanted.lamp ? true : undefined;
    }, { what: `the header for COM${c.com}`, timeoutMs: 120000 }, { text: c.text, lamp: c.lamp });
    assert.deepEqual(await app.page.evaluate(headerVerdict), { text: c.text, lamp: c.lamp });
    await app.page.screenshot(`header-COM${c.com}`);
  }
});

test('a write lock left open by a program killed in the middle of a save is closed on the next start', { timeout: 600000 }, async () => {
  const COM = 20;
  const app = await launchOn(COM);
  const unlock = await app.page.evaluate('formByte(WRITE_UNLOCK_VALUE)');
  await app.bridge.exchange(`w 43 01 ${unlock} 06\r\n`);
  const open = await app.bridge.exchange('v 43 06 0001\r\n');
  assert.match(open, new RegExp(`\\n${unlock} \\s*$`), 'the unit is unlocked');
  await app.kill();

  const locked = heard(app.unit(COM), (line) => line.startsWith(LOCK));
  await app.restart();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await waitForStack(app, { timeoutMs: 120000 });
  await locked;
  const control = await app.bridge.exchange('v 43 06 0001\r\n');
  assert.match(control, /\n00 \s*$/, 'the lock is closed');
  await app.page.screenshot('stack-view-lock-closed');

  // On a screen that does not read the lock before it polls (the motherboard screen), another
  // unit found unlocked is locked from its polling.
  const OTHER = 21;
  const unlocked = path.join(app.sandbox.root, 'unlocked-qmr.json');
  const scenario = JSON.parse(fs.readFileSync(SCENARIO, 'utf8'));
  scenario.registers = [...(scenario.registers || []), { page: '0x43', register: '0x06', bytes: unlock }];
  fs.writeFileSync(unlocked, JSON.stringify(scenario));
  await app.page.click('#local_motherboard');
  await waitForScreen(app, 'motherboard.html', ['remote_vin_value']);
  await app.addUnit({ board: 'qmr', com: OTHER, args: ['--scenario', unlocked, '--log-commands'] });
  const lockedOther = heard(app.unit(OTHER), (line) => line.startsWith(LOCK));
  await app.bridge.choosePort(`COM${OTHER}`);
  await lockedOther;
  await waitForScreen(app, 'motherboard.html', ['remote_vin_value']);
  const other = await app.bridge.exchange('v 43 06 0001\r\n');
  assert.match(other, /\n00 \s*$/, 'the other unit\'s lock is closed');
});
