'use strict';
// The engineering screen and its settings in the real application against a simulated K57-QMR
// link with an EX card in MS2 on both stacks, one launch: opened from the header's "Engineering"
// entry, the statistics are read and shown; the settings page then changes the near equalization
// and the default video generator, saves them with the confirmation answered through the dialog
// seam, and the unit's registers (read through the page's bridge) and the reloaded page must both
// hold the new values, with the board locked again. Screenshots at 1024x768 are kept.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchQmrStack, waitForScreen, waitForPass, readScreen, screenshotsDown, clickInHeader } =
  require('./harness');

const COM = 14;
const LIVE = 'btn primary vertical-center';

// Page side: the value cells still reading ND, and those whose text runs past their box.
function valueCellsInPage() {
  const values = [...document.querySelectorAll('td[id].value')];
  return {
    ndCells: values.filter((element) => element.textContent === 'ND').map((element) => element.id),
    overflowing: values.filter((element) => element.scrollWidth > element.clientWidth + 1).map((element) => element.id),
    exTablesShown: !document.getElementById('eng_ex_tables').classList.contains('hidden'),
  };
}

// Page side: the texts of the given cells.
function textsInPage(ids) {
  return Object.fromEntries(ids.map((id) => [id, document.getElementById(id).textContent]));
}

// Page side: the cells among `ids` that show another text than in `earlier`; none while the next
// poll has not changed them.
function changedInPage(earlier) {
  const changed = Object.keys(earlier).filter((id) => document.getElementById(id).textContent !== earlier[id]);
  return changed.length === Object.keys(earlier).length ? changed : undefined;
}

// Page side: how far each slot heading of the EX tables sits from the middle of the columns it
// spans (its text's centre against the centre of its cell), in pixels.
function slotHeadingOffsetsInPage() {
  return [...document.querySelectorAll('.eng-ex-table thead tr:first-child th')]
    .filter((th) => /^MS\d$/.test(th.textContent))
    .map((th) => {
      const range = document.createRange();
      range.selectNodeContents(th);
      const text = range.getBoundingClientRect();
      const cell = th.getBoundingClientRect();
      return { slot: th.textContent, span: th.colSpan,
        offset: Math.round(Math.abs((text.left + text.right) / 2 - (cell.left + cell.right) / 2)) };
    });
}

// Cells that move on a working unit whatever its traffic: clocks, buffer levels, packet counts.
const MOVING = ['local_clockCount', 'remote_clockCount', 'local_video_rxFill', 'remote_video_txFill',
  'local_serial_rxFill', 'remote_eth_txFill', 'local_eth_OpticsCount', 'remote_eth_PacketCount'];

// Page side: the settings page has read the unit and filled its controls.
function settingsFilled() {
  if (!location.pathname.endsWith('/K57-QMR/settings/eng-settings.html')) return undefined;
  const auto = document.getElementById('local_eq_auto');
  const back = document.getElementById('return_option');
  return auto && !auto.disabled && back.className === 'btn primary vertical-center' ? true : undefined;
}

function checkedInPage(ids) {
  return Object.fromEntries(ids.map((id) => [id, document.getElementById(id).checked]));
}

// The unit's register, read with a console command through the page's bridge.
async function unitRegister(app, page, register) {
  const hex = (value) => value.toString(16).toUpperCase().padStart(2, '0');
  const command = `v ${hex(page)} ${hex(register)} 01\r\n`;
  const reply = await app.bridge.exchange(command);
  const data = reply.split('\r\n')[2] || '';
  assert.match(data, /^[0-9A-F]{2}/, `the unit answers ${command.trim()}: ${JSON.stringify(reply)}`);
  return parseInt(data.slice(0, 2), 16);
}

async function settingsLoaded(app) {
  await app.page.waitFor(settingsFilled, { what: 'the filled engineering settings', timeoutMs: 120000 });
}

describe('engineering screen and settings', () => {
  let app;
  before(async () => {
    app = await launchQmrStack('qmr-matched-stacks.json', { com: COM, dialogScript: ['confirm yes'] });
  });
  after(async () => {
    if (app) await app.close();
  });

  test('the header entry opens the live statistics of both QMR cards and the EX ports', { timeout: 240000 }, async () => {
    await clickInHeader(app, '#Nav-Varen');
    await waitForScreen(app, 'eng.html', ['local_clockCount', 'remote_clockCount']);
    await waitForPass(app, 30);
    const view = { ...await readScreen(app), ...await app.page.evaluate(valueCellsInPage) };
    assert.equal(view.path, '/html/K57-QMR/eng.html');
    assert.deepEqual(view.ndCells, [], 'every statistic has been read');
    assert.deepEqual(view.overflowing, [], 'every value fits its cell');
    assert.ok(view.pageWidth <= 1024, `no sideways scrolling (${view.pageWidth} px)`);
    assert.ok(view.exTablesShown, 'the EX tables are shown for the EX in MS2');
    assert.match(view.texts.local_EX_MS2CU1_rxBFL, /^\d+$/);
    assert.match(view.texts.remote_EX_MS2CU2_PD, /^\d+$/);
    assert.equal(view.texts.local_EX_MS1CU1_rxBFL, 'N/A');
    assert.match(view.texts.local_eq_gain, /^(AUTO|BOOST)$/);
    assert.match(view.texts.local_xoCount, /^-?\d+$/);
    for (const id of ['settings_button', 'reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(view.classes[id], LIVE, id);
    }
    // Statistics are live: each of these shows a new value once a later poll has read the unit.
    const first = await app.page.evaluate(textsInPage, MOVING);
    await app.page.waitFor(changedInPage, { what: `new values in ${MOVING.join(', ')}`, timeoutMs: 60000 }, first);
    // The error counters of a healthy link stay where they are.
    assert.deepEqual(await app.page.evaluate(textsInPage, ['local_rxErrors', 'remote_rxErrors']),
      { local_rxErrors: '0', remote_rxErrors: '0' });
    const slots = await app.page.evaluate(slotHeadingOffsetsInPage);
    assert.equal(slots.length, 8, 'MS1-MS4 over each side\'s table');
    for (const { slot, span, offset } of slots) {
      assert.equal(span, 2, `${slot} spans CU1 and CU2`);
      assert.ok(offset <= 2, `${slot} is centred over its pair (${offset} px off)`);
    }
    const polled = await app.page.evaluate(() => window.specs.dataset.refresh.local[0].length);
    assert.equal(polled, 28, 'both EX status pages were already polled: nothing added');
    await screenshotsDown(app, 'eng');
  });

  test('settings: equalization and the default generator saved, read back from the unit', { timeout: 300000 }, async () => {
    await app.page.click('#settings_button');
    await settingsLoaded(app);
    await app.page.screenshot('eng-settings-loaded');
    // What the page read from the unit (a console read through the bridge would take the page's
    // own traffic over for the rest of this document).
    const before = await app.page.evaluate(() => ({
      config: parseInt(i2c.local[0][0x40][0x01], 16),
      byte2: parseInt(i2c.local[0][0x40][0x03], 16),
    }));
    const boost = (before.config & 0x10) === 0;
    await app.page.click(boost ? 'label[for=local_eq_boost]' : 'label[for=local_eq_auto]');
    for (const id of ['default_G3_SDI', 'default_G3_SDI_297', 'default_G3_1080_60', 'default_ColorBars']) {
      await app.page.click(`label[for=${id}]`);
    }
    assert.equal(await app.page.evaluate(() => document.getElementById('save_button').className), LIVE);
    await app.page.screenshot('eng-settings-changed');
    // The document the save starts in is marked: the reloaded page locks itself too while it
    // reads the unit, and that lock must not pass for the one of the save.
    await app.page.evaluate(() => { window.__savingDocument = true; });
    await app.page.click('#save_button');
    await app.page.waitFor(() => (window.__savingDocument && document.getElementById('local_eq_auto').disabled ?
      true : undefined), { what: 'the page locked while saving', timeoutMs: 30000 });
    // The page reloads after the save and reads the unit again.
    await app.page.waitFor(() => (performance.getEntriesByType('navigation')[0].type === 'reload' ? true : undefined),
      { what: 'the reloaded settings page', timeoutMs: 60000 });
    await settingsLoaded(app);
    const asked = app.dialogsAsked().map(({ kind, title, text }) => ({ kind, title, text }));
    assert.deepEqual(asked, [{ kind: 'confirm', title: 'SAVE SETTINGS', text: 'Are you sure?' }]);

    const config = await unitRegister(app, 0x40, 0x01);
    assert.equal(config, boost ? before.config | 0x10 : before.config & ~0x10, 'near equalization gain');
    assert.equal(await unitRegister(app, 0x40, 0x02), 0xA1, 'default generator byte 1');
    assert.equal(await unitRegister(app, 0x40, 0x03), before.byte2 & ~0x0F, 'default generator byte 2');
    assert.equal(await unitRegister(app, 0x43, 0x06), 0x00, 'the board is locked again');

    const shown = await app.page.evaluate(checkedInPage, ['local_eq_boost', 'local_eq_auto', 'default_G3_SDI',
      'default_G3_SDI_297', 'default_G3_1080_60', 'default_ColorBars', 'lockStatusQMR']);
    assert.deepEqual(shown, { local_eq_boost: boost, local_eq_auto: !boost, default_G3_SDI: true,
      default_G3_SDI_297: true, default_G3_1080_60: true, default_ColorBars: true, lockStatusQMR: true });
    const status = await app.page.evaluate(() => ({
      save: document.getElementById('save_button').className,
      failureHidden: document.getElementById('save_status').classList.contains('hidden'),
      width: document.documentElement.scrollWidth,
    }));
    assert.equal(status.save, 'btn_unavailable vertical-center', 'nothing left to save');
    assert.equal(status.failureHidden, true, 'no failure reported');
    assert.ok(status.width <= 1024, `no sideways scrolling (${status.width} px)`);
    await app.page.screenshot('eng-settings-reloaded');
  });
});
