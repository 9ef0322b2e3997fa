'use strict';
// "Modify QMR Settings" in the real application against a simulated K57-QMR link: the settings
// screen opened from the motherboard screen, input it refuses, a declined save, and a save of a
// representative set of near and far settings confirmed through the dialog seam, checked on the
// reloaded screen and in the simulated unit's registers; then, on a second unit whose write lock
// stays shut, a save the unit refuses. Screenshots at 1024x768.
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchQmrStack, ensureStack, waitForScreen, screenshotsDown, LIVE } = require('./harness');

const COM = 12;
const LOCKED_COM = 13;
const DEFAULT_SCENARIO = path.resolve(__dirname, '../../tools/unitsim/scenarios/default-qmr.json');
const GREY = 'btn_unavailable vertical-center';

// Page side: the settings are filled and the page unlocked.
function settingsReady() {
  const probe = document.getElementById('local_boardconfig_console');
  return location.pathname.endsWith('/motherboard-settings.html') && probe && !probe.disabled &&
    document.body.style.visibility === 'visible' ? true : undefined;
}

// Page side: changes a control as the user does (a radio chosen, a toggle set, text typed).
function changeControl(id, value) {
  const input = document.getElementById(id);
  if (!input || input.disabled) throw new Error(`${id} cannot be changed`);
  if (input.type === 'text') {
    input.value = value;
    input.dispatchEvent(new Event('input'));
  } else {
    input.checked = input.type === 'radio' ? true : value;
    input.dispatchEvent(new Event('change'));
  }
}

function controlStates(ids) {
  return Object.fromEntries(ids.map((id) => {
    const input = document.getElementById(id);
    return [id, input.type === 'text' ? input.value : input.checked];
  }));
}

// Bytes of a "v" reply's data line.
function replyBytes(reply) {
  const data = reply.split('\n').slice(2).join('\n');
  return data.trim().split(/\s+/).map((byte) => parseInt(byte, 16));
}

async function waitForSettings(app) {
  await app.page.waitFor(settingsReady, { what: 'the filled settings screen', timeoutMs: 120000 });
}

// From the stack view, as the technician goes: the motherboard screen, then its settings.
async function openSettings(app) {
  await app.page.click('#local_motherboard');
  await waitForScreen(app, 'motherboard.html', ['remote_vin_value']);
  await app.page.waitFor(() => (document.getElementById('settings_button').className ===
    'btn primary vertical-center' ? true : undefined), { what: 'a live settings button', timeoutMs: 60000 });
  await app.page.click('#settings_button');
  await waitForSettings(app);
}

async function settingsMemories(app) {
  return {
    near: replyBytes(await app.bridge.exchange('v 40 00 0100\r\n')),
    far: replyBytes(await app.bridge.exchange('v 60 00 0100\r\n')),
  };
}

async function change(app, steps) {
  for (const [id, value] of steps) await app.page.evaluate(changeControl, id, value);
}

async function unitWrites(app, since) {
  const events = await app.bridge.events('cmd_executed', { since });
  return events.map((event) => event.args[0]).filter((command) => /^[wx] /.test(command));
}

// What the technician chooses; after the save the screen must show exactly this.
const CHOSEN = [
  ['local_video_threshold', '1000'],
  ['local_CH1_RS232', true],
  ['local_CH2_RS485', true],
  ['local_CH2_Prog', true],
  ['local_CH2_ProgramValue', '1000'],
  ['remote_CH2_RS485', true],
  ['remote_CH2_1ms', true],
  ['remote_CH2_120Term', true],
  ['local_10BTHALF_enabled', false],
  ['local_masterslave_manual', true],
  ['local_masterpref', true],
  ['local_lse3_dx', true],
  ['remote_J92_output', true],
  ['remote_viddir_input', true],
];

describe('motherboard settings: refused input, a declined save and a saved set of settings',
  { timeout: 900000 }, () => {
    let app;

    before(async () => {
      app = await launchQmrStack('default-qmr.json', { com: COM, dialogScript: ['confirm cancel', 'confirm yes'] });
      await openSettings(app);
    });

    after(async () => {
      if (app) await app.dispose();
    });

    test('the screen shows both cards with Save grey', async () => {
      const view = await app.page.evaluate(() => ({
        title: document.querySelector('h1').textContent.trim(),
        columns: [...document.querySelectorAll('.settings-column h2')].map((h) => h.textContent),
        save: document.getElementById('save_button').className,
        width: document.documentElement.scrollWidth,
      }));
      assert.equal(view.title, 'QMR Settings');
      assert.deepEqual(view.columns, ['Near Card', 'Far Card']);
      assert.equal(view.save, GREY);
      assert.ok(view.width <= 1024, `no sideways scrolling (${view.width} px)`);
      await screenshotsDown(app, 'settings-loaded');
    });

    test('input that cannot be written shows its message and writes nothing', async () => {
      const since = await app.bridge.mark();
      await change(app, [['local_video_threshold', '70000'], ['local_CH2_RS485', true], ['local_CH2_Prog', true],
        ['local_CH2_ProgramValue', '2.5']]);
      await app.page.click('#save_button');
      const view = await app.page.evaluate(() => ({
        threshold: document.getElementById('local_video_threshold_error').textContent,
        timeout: document.getElementById('local_CH2_ProgramValue_error').textContent,
        save: document.getElementById('save_button').className,
      }));
      assert.equal(view.threshold, 'The largest threshold is 65535; 70000 is not written.');
      assert.equal(view.timeout, 'Enter a whole number of μs from 0 to 17642.');
      assert.equal(view.save, LIVE);
      await app.page.screenshot('settings-refused-input');
      assert.deepEqual(app.dialogsAsked(), []);
      assert.deepEqual(await unitWrites(app, since), []);
      await change(app, [['local_video_threshold', '0'], ['local_CH2_ProgramValue', '0']]);
    });

    test('a declined confirmation writes nothing', async () => {
      const since = await app.bridge.mark();
      await change(app, [['remote_J93_output', true]]);
      await app.page.click('#save_button');
      await app.page.waitFor(() => (document.getElementById('save_button').className ===
        'btn primary vertical-center' ? true : undefined), { what: 'Save live again', timeoutMs: 30000 });
      assert.deepEqual(app.dialogsAsked().map(({ kind, title, text, answer }) => ({ kind, title, text, answer })),
        [{ kind: 'confirm', title: 'SAVE SETTINGS', text: 'Are you sure?', answer: 'cancel' }]);
      assert.deepEqual(await unitWrites(app, since), []);
      await change(app, [['remote_J93_input', true]]);
    });

    // The reload starts a new document, whose bridge record begins empty: the writes are checked
    // in the unit itself.
    test('a confirmed save writes the near and far settings, and the reload shows them', async () => {
      await change(app, CHOSEN);
      await app.page.screenshot('settings-changed');
      await app.page.click('#save_button');
      await app.page.waitFor(() => (document.getElementById('save_button') &&
        performance.getEntriesByType('navigation')[0].type === 'reload' ? true : undefined),
      { what: 'the reloaded screen', timeoutMs: 120000 });
      await waitForSettings(app);
      assert.equal(app.dialogsAsked().filter((d) => d.kind === 'alert').length, 0, 'no failure reported');
      const expected = Object.fromEntries(CHOSEN);
      const shown = await app.page.evaluate(controlStates, Object.keys(expected));
      assert.deepEqual(shown, expected);
      const marks = await app.page.evaluate(() => document.querySelectorAll('.option-altered').length);
      assert.equal(marks, 0);
      await screenshotsDown(app, 'settings-reloaded');

      // The unit's own registers (the screen is idle after its reads).
      const near = replyBytes(await app.bridge.exchange('v 40 00 0100\r\n'));
      const far = replyBytes(await app.bridge.exchange('v 60 00 0100\r\n'));
      const control = replyBytes(await app.bridge.exchange('v 43 06 0001\r\n'));
      assert.equal(near[0x40] | (near[0x41] << 8), 1000, 'threshold');
      assert.equal(near[0x10] & 0x7F, 0x11, 'near channel 1 RS-232');
      assert.equal(near[0x13] & 0x69, 0x00, 'near channel 2 RS-485 programmable');
      assert.equal(near[0x14] | (near[0x15] << 8), 3715, 'near channel 2 time-out');
      assert.equal(near[0x23] & 0x6F, 0x2C, 'far channel 2 RS-485 1ms terminated');
      assert.equal(near[0x08] & 0x38, 0x38, 'near 10BT half not advertised, manual, master');
      assert.equal(near[0x0E] & 0x04, 0x04, 'LSE channel 3 K57-DX');
      assert.equal(near[0x0F], near[0x0E]);
      assert.equal(near[0x0B] & 0x01, 0x01, 'far J9:2 output');
      assert.equal(far[0x01] & 0x02, 0x02, 'far video input, copied by the trigger');
      assert.deepEqual(control, [0x00], 'locked again');
    });

    // The page unlocks first; a unit that keeps its lock shut takes the unlock and the lock but
    // refuses every setting between them, and the page names them.
    test('a unit that stays locked refuses the save, the page says so, and the lock is still sent', async () => {
      await app.addUnit({ board: 'qmr', com: LOCKED_COM, args: ['--scenario', DEFAULT_SCENARIO, '--refuse-unlock'] });
      await app.bridge.choosePort(`COM${LOCKED_COM}`);
      const before = await settingsMemories(app);
      await ensureStack(app);
      await openSettings(app);
      app.appendDialogAnswers(['confirm yes', 'alert ok']);
      const since = await app.bridge.mark();
      await change(app, [['local_video_threshold', '2000'], ['remote_J93_output', true]]);
      await app.page.click('#save_button');
      await app.page.waitFor(() => {
        const status = document.getElementById('save_status');
        return status && !status.classList.contains('hidden') ? true : undefined;
      }, { what: 'the save report', timeoutMs: 120000 });
      const expected = 'Some settings were not saved.\n' +
        'Refused by the unit: Video error threshold; Far LED header directions';
      const view = await app.page.evaluate(() => ({
        report: document.getElementById('save_status').textContent,
        marked: [...document.querySelectorAll('input.option-altered')].map((input) => input.id).sort(),
        save: document.getElementById('save_button').className,
      }));
      assert.equal(view.report, expected);
      assert.deepEqual(view.marked, ['local_video_threshold', 'remote_J93_output'], 'the choices stay marked');
      assert.equal(view.save, LIVE);
      const alerts = app.dialogsAsked().filter((d) => d.kind === 'alert');
      assert.deepEqual(alerts.map(({ title, text }) => ({ title, text })), [{ title: 'ERROR', text: expected }]);
      const writes = await unitWrites(app, since);
      const unlock = await app.page.evaluate('formByte(WRITE_UNLOCK_VALUE)');
      assert.equal(writes[0], `w 43 01 ${unlock} 06\r\n`, 'the unlock goes first');
      assert.equal(writes[writes.length - 1], 'w 43 01 00 06\r\n', 'the closing lock is still sent');
      await screenshotsDown(app, 'settings-refused-by-a-locked-unit');

      assert.deepEqual(await settingsMemories(app), before, 'the settings memories are unchanged');
      const control = replyBytes(await app.bridge.exchange('v 43 06 0001\r\n'));
      assert.deepEqual(control, [0x00], 'the closing lock was taken');
    });
  });
