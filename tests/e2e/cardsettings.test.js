'use strict';
// The DX, EX and VDX card settings screens in the real application against a simulated K57-QMR
// link holding one card of each kind at both ends (qmr-every-card-kind.json): each screen is
// opened with its status screen's settings button, settings of both cards are changed and saved
// through the dialog seam, and the result is checked on the reloaded settings screen, in the
// simulated unit's registers and on the card status screen. Then, on a second unit whose write
// locks stay shut, a card save is refused and the screen says so. Screenshots at 1024x768.
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  LIVE, SCENARIOS_DIR, launchQmrStack, ensureStack, waitForScreen, readScreen, screenshotsDown, assertTexts,
} = require('./harness');

const COM = 14;
const LOCKED_COM = 15;
const SCENARIO = 'qmr-every-card-kind.json';

// Page side: the settings screen `file` filled and unlocked.
function settingsReady(file) {
  const probe = document.getElementById('local_boardconfig_console');
  return location.pathname.endsWith(`/settings/${file}`) && probe && !probe.disabled &&
    document.body.style.visibility === 'visible' ? true : undefined;
}

// Page side: changes a control as the user does; refuses one that already shows the value, so
// that every step is a change.
function changeControl(id, value) {
  const input = document.getElementById(id);
  if (!input || input.disabled) throw new Error(`${id} cannot be changed`);
  if (input.type === 'text') {
    if (input.value === value) throw new Error(`${id} already holds ${value}`);
    input.value = value;
    input.dispatchEvent(new Event('input'));
  } else {
    const checked = input.type === 'radio' ? true : value;
    if (input.checked === checked) throw new Error(`${id} is already ${checked}`);
    input.checked = checked;
    input.dispatchEvent(new Event('change'));
  }
}

function controlStates(ids) {
  return Object.fromEntries(ids.map((id) => {
    const input = document.getElementById(id);
    return [id, input.type === 'text' ? input.value : input.checked];
  }));
}

function replyBytes(reply) {
  const data = reply.split('\n').slice(2).join('\n');
  return data.trim().split(/\s+/).map((byte) => parseInt(byte, 16));
}

async function unitPage(app, page) {
  return replyBytes(await app.bridge.exchange(`v ${page.toString(16).toUpperCase()} 00 0100\r\n`));
}

async function change(app, steps) {
  for (const [id, value] of steps) await app.page.evaluate(changeControl, id, value);
}

// Each card: its stack tile and screens, what the technician changes on both cards, what the
// unit then holds (page -> check of its bytes) and what the status screen shows.
const CARDS = [
  {
    card: 'DX', tile: 'local_slot2_card1', status: 'DX-status.html', settings: 'DX-settings.html',
    chosen: [
      ['local_DXCH1_RS485', true], ['local_DXCH1_Prog', true], ['local_DXCH1_ProgramValue', '250'],
      ['local_DXCH1_120Term', true], ['remote_DXCH2_RS232', true], ['local_panelconfig_panel', true],
      // Below 2 μs the card takes its smallest count, 2 (0.53 μs, shown as 1).
      ['local_DXCH4_ProgramValue', '1'],
    ],
    followed: { remote_panelconfig_panel: true },
    unit: {
      0x46: (b) => {
        assert.equal(b[0x10] & 0x57, 0x47, 'near channel 1 RS-485 terminated');
        assert.equal(b[0x13], 0x02, 'near channel 1 custom time-out');
        assert.equal(b[0x11] | (b[0x12] << 8), 937, 'near channel 1 count for 250 μs');
        assert.equal(b[0x83] | (b[0x84] << 8), 2, 'near channel 4 count for 1 μs');
        assert.equal(b[0x1C] & 0x56, 0x40, 'far channel 2 RS-232');
        assert.equal(b[0xB8] & 0x01, 0x01, 'LED panel option');
        assert.equal(b[0xC5], 0x00, 'locked again');
      },
      0x66: (b) => {
        assert.equal(b[0x1C] & 0x56, 0x40, 'the far card runs channel 2 as RS-232');
        assert.equal(b[0xB8] & 0x01, 0x01, 'the far card shows the LED panel option');
      },
    },
    statusTexts: { local_serial1_protocol: 'RS-485', local_serial1_timeout: '250 µs', local_serial4_timeout: '1 µs',
      remote_serial2_protocol: 'RS-232' },
  },
  {
    card: 'EX', tile: 'local_slot1_card2', status: 'EX-status.html', settings: 'EX-settings.html',
    chosen: [
      ['local_expansion_single', true], ['remote_expansion_single', true], ['RLSS_enabled_CU2', true],
      ['remote_1000BTHALF_enabled_CU2', false],
      // The far CU1, linked at 1000BASE-T full duplex, stops offering 1000BASE-T.
      ['remote_1000BTFULL_enabled_CU1', false], ['remote_1000BTHALF_enabled_CU1', false],
    ],
    followed: {},
    unit: {
      0x4C: (b) => {
        assert.equal(b[0x09] & 0x10, 0x00, 'near single expansion');
        assert.equal(b[0x88] & 0xC0, 0xC0, 'near CU2 Remote Link Speed Sync');
      },
      0x6C: (b) => {
        assert.equal(b[0x09] & 0x10, 0x00, 'far single expansion');
        assert.equal(b[0x97] & 0x01, 0x00, 'far CU2 without 1000BT half');
        assert.equal(b[0x69] & 0x03, 0x00, 'far CU1 offers no 1000BT');
        assert.equal(b[0x6F], 0x64, 'far CU1 linked again at 100BASE-Tx full duplex');
      },
      0x4D: (b) => assert.equal(b[0x06], 0x00, 'locked again'),
    },
    statusTexts: { local_expansion_mode: 'SINGLE', remote_expansion_mode: 'SINGLE', local_cu2_speed_sync: 'ENABLED',
      remote_cu1_link_speed: '100BASE-Tx', remote_cu1_link_duplex: 'FULL DUPLEX', local_cu1_link_speed: '1000BASE-T' },
  },
  {
    card: 'VDX', tile: 'local_slot1_card1', status: 'VDX-status.html', settings: 'VDX-settings.html',
    chosen: [
      ['local_video2_enabled', false], ['remote_direction1_input', true], ['remote_header_b', true],
      ['local_VDXCH3_RS422', true], ['local_VDXCH3_120Term', true], ['remote_VDXCH1_TX', true],
    ],
    followed: {},
    unit: {
      0x4A: (b) => {
        assert.equal(b[0x09] & 0x08, 0x00, 'near video 2 disabled');
        assert.equal(b[0x8A] & 0x47, 0x06, 'near channel 3 RS-422 terminated');
      },
      0x6A: (b) => {
        assert.equal(b[0x09] & 0x46, 0x46, 'far video 1 enabled input, Option B');
        assert.equal(b[0x0B] & 0x03, 0x02, 'far serial 1 activity Tx');
      },
      0x4B: (b) => assert.equal(b[0x06], 0x00, 'locked again'),
    },
    statusTexts: { local_video2_direction: 'DISABLED', remote_video1_direction: 'ENABLED INPUT',
      local_serial3_protocol: 'RS-422' },
  },
];

async function openSettings(app, entry) {
  await ensureStack(app);
  await app.page.click(`#${entry.tile}`);
  await waitForScreen(app, entry.status, ['local_card_mode', 'remote_card_mode']);
  await app.page.waitFor(() => (document.getElementById('settings_button').className === 'btn primary vertical-center' ?
    true : undefined), { what: 'a live settings button', timeoutMs: 60000 });
  await app.page.click('#settings_button');
  await app.page.waitFor(settingsReady, { what: `the filled ${entry.settings}`, timeoutMs: 120000 }, entry.settings);
}

describe('card settings: a save on both cards of each kind, and a unit that refuses', { timeout: 1500000 }, () => {
  let app;

  before(async () => {
    app = await launchQmrStack(SCENARIO, { com: COM, dialogScript: ['confirm yes', 'confirm yes', 'confirm yes'] });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  for (const entry of CARDS) {
    test(`${entry.card}: saved on both cards, shown after the reload, in the unit and on the status screen`, async () => {
      await openSettings(app, entry);
      const frame = await app.page.evaluate(() => ({
        title: document.getElementById('cardName').textContent,
        slot: document.getElementById('slot_card').textContent,
        columns: [...document.querySelectorAll('.settings-column h2')].map((h) => h.textContent),
        save: document.getElementById('save_button').className,
        overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
      }));
      assert.equal(frame.title, `${entry.card} Settings:`);
      assert.deepEqual(frame.columns, ['Near Card', 'Far Card']);
      assert.equal(frame.save, 'btn_unavailable vertical-center');
      assert.equal(frame.overflow, 0, 'no sideways scrolling at 1024 pixels');
      await screenshotsDown(app, `${entry.card}-settings-loaded`);

      await change(app, entry.chosen);
      await app.page.screenshot(`${entry.card}-settings-changed`);
      const alertsBefore = app.dialogsAsked().filter((d) => d.kind === 'alert').length;
      await app.page.click('#save_button');
      await app.page.waitFor(() => (document.getElementById('save_button') &&
        performance.getEntriesByType('navigation')[0].type === 'reload' ? true : undefined),
      { what: 'the reloaded screen', timeoutMs: 300000 });
      await app.page.waitFor(settingsReady, { what: 'the refilled settings', timeoutMs: 120000 }, entry.settings);
      assert.equal(app.dialogsAsked().filter((d) => d.kind === 'alert').length, alertsBefore, 'no failure reported');
      const expected = { ...Object.fromEntries(entry.chosen), ...entry.followed };
      assert.deepEqual(await app.page.evaluate(controlStates, Object.keys(expected)), expected);
      assert.equal(await app.page.evaluate(() => document.querySelectorAll('.option-altered').length), 0);
      await screenshotsDown(app, `${entry.card}-settings-reloaded`);

      for (const [page, check] of Object.entries(entry.unit)) check(await unitPage(app, Number(page)));

      await app.page.click('#return_option');
      await waitForScreen(app, entry.status, ['local_card_mode', 'remote_card_mode']);
      await app.page.waitFor((ids) => (ids.every((id) => document.getElementById(id) &&
        document.getElementById(id).textContent !== 'ND') ? true : undefined),
      { what: 'the status rows', timeoutMs: 60000 }, Object.keys(entry.statusTexts));
      assertTexts(await readScreen(app), entry.statusTexts);
    });
  }

  // The unlock and the lock are taken, every setting between them refused; the page names them.
  test('a unit whose card locks stay shut refuses the DX save, and the page says so', async () => {
    await app.addUnit({ board: 'qmr', com: LOCKED_COM,
      args: ['--scenario', path.resolve(SCENARIOS_DIR, SCENARIO), '--refuse-unlock'] });
    await app.bridge.choosePort(`COM${LOCKED_COM}`);
    const unitBefore = await unitPage(app, 0x46);
    await ensureStack(app);
    await openSettings(app, CARDS[0]);
    app.appendDialogAnswers(['confirm yes', 'alert ok']);
    await change(app, [['local_DXCH2_RS232', true]]);
    // Only what the save asks counts: switching units may have told of the port change before.
    const askedBefore = app.dialogsAsked().length;
    await app.page.click('#save_button');
    await app.page.waitFor(() => {
      const status = document.getElementById('save_status');
      return status && !status.classList.contains('hidden') ? true : undefined;
    }, { what: 'the save report', timeoutMs: 120000 });
    const expected = 'Some settings were not saved.\n' +
      'Refused by the unit: Near serial channel 2; Near serial channels';
    const view = await app.page.evaluate(() => ({
      report: document.getElementById('save_status').textContent,
      marked: [...document.querySelectorAll('input.option-altered')].map((input) => input.id),
      save: document.getElementById('save_button').className,
      back: document.getElementById('return_option').className,
    }));
    assert.equal(view.report, expected);
    assert.deepEqual(view.marked, ['local_DXCH2_RS232'], 'the choice stays marked');
    assert.equal(view.save, LIVE);
    assert.equal(view.back, LIVE);
    const alerts = app.dialogsAsked().slice(askedBefore).filter((d) => d.kind === 'alert');
    assert.deepEqual(alerts.map(({ title, text }) => ({ title, text })), [{ title: 'ERROR', text: expected }]);
    await screenshotsDown(app, 'DX-settings-refused-by-a-locked-unit');
    const unitAfter = await unitPage(app, 0x46);
    assert.equal(unitAfter[0x18], unitBefore[0x18], 'near channel 2 unchanged');
    assert.equal(unitAfter[0xC5], 0x00, 'the closing lock was taken');
  });
});
