'use strict';
// Page controls and settings forms of misc.js: locking a page, the save confirmation, change
// tracking with the save button, small form helpers and the video generator tables.
const { test, describe, before, after, beforeEach, afterEach } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');

const LIVE = 'btn primary vertical-center';
const GREY = 'btn_unavailable vertical-center';

describe('setPageDisabled', () => {
  const BODY = `<iframe id="headerQMR"></iframe>
    <i id="preload_data" class="initial"></i>
    <button id="backButton" class="${LIVE}"></button>
    <button id="settings_button" class="${LIVE}"></button>
    <button id="reset_local_statistics" class="${LIVE}"></button>
    <button id="reset_remote_statistics" class="${LIVE}"></button>
    <input id="plain"><input id="fixed" data-shouldbedisabled="true" disabled>
    <select id="list"></select><textarea id="notes"></textarea>`;
  const HEADER_LINKS = ['Stack', 'Optical', 'Advanced', 'Exit Offline Mode', 'Hardware Connection'];
  let page;
  let hookCalls;

  async function open(session) {
    page = await openPage({ body: BODY, scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js'], session });
    page.byId('headerQMR').contentDocument.body.innerHTML = HEADER_LINKS.map((text) => `<a href="#">${text}</a>`).join('');
    hookCalls = [];
    page.window.on_page_disabled = (flag) => hookCalls.push(flag);
  }
  afterEach(() => {
    assert.deepEqual(page.errors, []);
    page.close();
  });

  const links = () => [...page.byId('headerQMR').contentDocument.getElementsByTagName('a')];
  const disabledStates = () => ['plain', 'fixed', 'list', 'notes', 'backButton'].map((id) => page.byId(id).disabled);
  const looks = () => ['backButton', 'settings_button', 'reset_local_statistics', 'reset_remote_statistics']
    .map((id) => page.byId(id).className);

  test('locking and unlocking online', async () => {
    await open({});
    page.window.setPageDisabled(true);
    assert.equal(page.byId('preload_data').className, 'fa fa-refresh fa-spin');
    assert.deepEqual(looks(), [GREY, GREY, GREY, GREY]);
    assert.equal(page.byId('backButton').onclick, null);
    assert.deepEqual(links().map((link) => [link.classList.contains('disabled'), link.style.opacity]),
      [[true, '0.4'], [true, '0.4'], [true, '0.4'], [false, ''], [false, '']]);
    assert.deepEqual(disabledStates(), [true, true, true, true, true]);

    page.window.setPageDisabled(false);
    assert.equal(page.byId('preload_data').className, 'initial');
    assert.deepEqual(looks(), [LIVE, LIVE, LIVE, LIVE]);
    assert.deepEqual(links().slice(0, 3).map((link) => [link.classList.contains('disabled'), link.style.opacity]),
      [[false, 'initial'], [false, 'initial'], [false, 'initial']]);
    assert.deepEqual(disabledStates(), [false, true, false, false, false], 'shouldbedisabled stays disabled');
    assert.deepEqual(hookCalls, [true, false]);

    assert.equal(typeof page.byId('backButton').onclick, 'function');
  });

  test('offline mode locks only the controls', async () => {
    await open({ offline_mode: 'true' });
    page.window.setPageDisabled(true);
    assert.equal(page.byId('preload_data').className, 'initial');
    assert.deepEqual(looks(), [LIVE, LIVE, LIVE, LIVE]);
    assert.ok(links().every((link) => !link.classList.contains('disabled')));
    assert.deepEqual(disabledStates(), [true, true, true, true, true]);
    page.window.setPageDisabled(false);
    assert.deepEqual(disabledStates(), [false, true, false, false, false]);
    assert.deepEqual(hookCalls, [true, false]);
  });

  test('a page without header frame and without qtcomms still locks its controls', async () => {
    page = await openPage({ body: '<input id="plain"><button id="go"></button>', scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
    page.window.setPageDisabled(true);
    assert.equal(page.byId('plain').disabled, true);
    assert.equal(page.byId('go').disabled, true);
    page.window.setPageDisabled(false);
    assert.equal(page.byId('go').disabled, false);
  });
});

describe('settings forms', () => {
  const BODY = `<button id="save_button" class="${GREY}"></button><a id="return_option" class="${LIVE}"></a>
    <label for="r1">One</label><input type="radio" name="g" id="r1" checked>
    <label for="r2">Two</label><input type="radio" name="g" id="r2">
    <label for="r3">Three</label><input type="radio" name="g" id="r3">
    <label class="switch"><input type="checkbox" id="c1"><span class="slider"></span></label>
    <input type="text" id="t1" value="12"><input type="text" id="t2" value="5">
    <select id="s1"></select>`;
  const SAVED = { r1: true, r2: false, r3: false, c1: false, t1: '12', t2: 5 };
  let page;
  let w;
  let glow;
  let saves;

  beforeEach(async () => {
    page = await openPage({ body: BODY, scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
    w = page.window;
    w.savedSettings = w.JSON.parse(JSON.stringify(SAVED));
    saves = 0;
    w.saveSettings = () => { saves += 1; };
    // The glow as this DOM writes it back.
    const probe = page.document.createElement('div');
    probe.style.boxShadow = '0 0 5px 2px #FF1010';
    glow = probe.style.boxShadow;
  });
  afterEach(() => page.close());

  const el = (id) => page.byId(id);
  const altered = (id) => el(id).classList.contains('option-altered');
  const labelGlow = (id) => w.findLabelofInput(el(id)).style.boxShadow;
  const update = (id, ...siblings) => w.elementUpdated(el(id), ...siblings);

  test('a text input changed and changed back leaves no mark and a grey save button', () => {
    el('t1').value = '13';
    update('t1');
    assert.equal(altered('t1'), true);
    assert.equal(el('t1').style.boxShadow, glow);
    assert.equal(el('save_button').className, LIVE);
    el('t1').value = '12';
    update('t1');
    assert.equal(altered('t1'), false);
    assert.equal(el('t1').style.boxShadow, '');
    assert.equal(el('save_button').className, GREY);
    assert.equal(el('save_button').onclick, null);
  });

  test('a saved number compares with the text of the input', () => {
    update('t2');
    assert.equal(altered('t2'), false);
    el('t2').value = '6';
    update('t2');
    assert.equal(altered('t2'), true);
  });

  test('a check box glows its slider while changed', () => {
    const slider = w.findLabelofSlider(el('c1'));
    el('c1').checked = true;
    update('c1');
    assert.equal(altered('c1'), true);
    assert.equal(slider.style.boxShadow, glow);
    el('c1').checked = false;
    update('c1');
    assert.equal(altered('c1'), false);
    assert.equal(slider.style.boxShadow, '');
  });

  test('in a radio group only the changed, checked button stays marked', () => {
    el('r2').checked = true;
    update('r2', 'r1', 'r3');
    assert.deepEqual(['r1', 'r2', 'r3'].map(altered), [false, true, false]);
    assert.equal(labelGlow('r2'), glow);
    el('r3').checked = true;
    update('r3', 'r1', 'r2');
    assert.deepEqual(['r1', 'r2', 'r3'].map(altered), [false, false, true]);
    assert.deepEqual(['r2', 'r3'].map(labelGlow), ['', glow]);
    assert.equal(el('save_button').className, LIVE);
    el('r1').checked = true;
    update('r1', 'r3');
    assert.deepEqual(['r1', 'r2', 'r3'].map(altered), [false, false, false]);
    assert.deepEqual(['r1', 'r2', 'r3'].map(labelGlow), ['', '', '']);
    assert.equal(el('save_button').className, GREY);
  });

  test('with one sibling, only a return to the saved state clears the sibling', () => {
    el('c1').checked = true;
    update('c1');
    el('t1').value = '13';
    update('t1', 'c1');
    assert.deepEqual([altered('c1'), altered('t1')], [true, true]);
    el('t1').value = '12';
    update('t1', 'c1');
    assert.deepEqual([altered('c1'), altered('t1')], [false, false]);
  });

  test('the save button stays live while another input is still changed', () => {
    el('c1').checked = true;
    update('c1');
    el('t1').value = '99';
    update('t1');
    el('t1').value = '12';
    update('t1');
    assert.equal(el('save_button').className, LIVE);
  });

  test('the live save button greys itself before saving, once', () => {
    w.setSaveButtonEnabled(true);
    el('save_button').click();
    assert.equal(saves, 1);
    assert.equal(el('save_button').className, GREY);
    el('save_button').click();
    assert.equal(saves, 1);
  });

  test('save confirmation through the bridge', async () => {
    const answers = [['true', 1, GREY, null], ['false', 0, LIVE, 'kept']];
    for (const [answer, runs, returnLook, returnAction] of answers) {
      let continued = 0;
      w.qtobj = page.bridge.qtobj;
      page.bridge.answers.confirm_dialog = answer;
      el('return_option').className = LIVE;
      el('return_option').onclick = () => 'kept';
      w.setSaveButtonEnabled(false);
      w.saveSettingsPrompt(() => { continued += 1; });
      await page.settle();
      assert.equal(continued, runs, answer);
      assert.equal(el('return_option').className, returnLook);
      assert.equal(el('return_option').onclick && el('return_option').onclick(), returnAction);
      assert.equal(el('save_button').className, answer === 'true' ? GREY : LIVE);
    }
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['SAVE SETTINGS', 'Are you sure?'], ['SAVE SETTINGS', 'Are you sure?']]);
  });

  test('setValues checks the chosen radio button and records both', () => {
    w.setValues('r2', 'r1');
    assert.equal(el('r2').checked, true);
    assert.equal(el('r1').checked, false);
    assert.deepEqual([w.savedSettings.r2, w.savedSettings.r1], [true, false]);
    assert.doesNotThrow(() => w.setValues('absent', 'r3'));
  });

  test('labels, sliders and drop-down lists', () => {
    assert.equal(w.findLabelofInput(el('r3')).textContent, 'Three');
    assert.equal(w.findLabelofInput(el('t1')), null);
    assert.equal(w.findLabelofSlider(el('c1')), el('c1').parentElement.querySelector('span.slider'));
    assert.equal(w.findLabelofSlider(page.document.createElement('input')), null);
    w.addSelectOption(el('s1'), 'HD_SDI');
    w.addSelectOption(el('s1'), 'SD_SDI');
    assert.deepEqual([...el('s1').options].map((option) => [option.text, option.value]),
      [['HD_SDI', 'HD_SDI'], ['SD_SDI', 'SD_SDI']]);
    w.clearSelectOptions(el('s1'));
    assert.equal(el('s1').options.length, 0);
  });
});

describe('video generator tables', () => {
  let page;
  let w;
  before(async () => {
    page = await openPage({ scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
    w = page.window;
  });
  after(() => page.close());

  // Rows: quality byte 0..7; columns: speed index SD, HD1, HD2, G31, G32.
  const QUALITY = [
    [0, 0, 7, 7, 7],
    [1, 2, 2, 7, 7],
    [0, 6, 3, 7, 7],
    [1, 5, 7, 7, 7],
    [0, 4, 1, 1, 0],
    [1, 3, 7, 0, 7],
    [0, 2, 2, 7, 7],
    [1, 1, 0, 7, 7],
  ];
  test('getArrayIndex over every quality byte and speed', () => {
    const got = QUALITY.map((row, quality) => row.map((_, speed) => w.getArrayIndex(quality, speed)));
    assert.deepEqual(got, QUALITY);
  });
  test('getArrayIndex outside the table is 7', () => {
    assert.deepEqual([w.getArrayIndex(8, 0), w.getArrayIndex(0, 5), w.getArrayIndex(-1, 1)], [7, 7, 7]);
  });

  const patterns = [[3, 0x08, 3], [3, 0x0A, 3], [3, 0x02, 2], [7, 0x02, 2], [3, 0x24, 6], [3, 0x04, 5],
    [3, 0x20, 5], [3, 0x00, 7], [3, 0x01, 7], [0, 0xFF, 0], [1, 0x00, 1], [2, 0x08, 4], [4, 0x00, 7], [5, 0x02, 7]];
  for (const [byte1, byte2, want] of patterns) {
    test(`getPatternIndex(${byte1}, 0x${byte2.toString(16)}) = ${want}`, () => {
      assert.equal(w.getPatternIndex(byte1, byte2), want);
    });
  }

  const setups = [
    [['SD_SDI', 'SD_SDI_270', 'SD_PAL', 'ColorBars'], true],
    [['SD_SDI', 'SD_SDI_270', 'SD_NTSC', 'Checkfield'], true],
    [['SD_SDI', 'SD_SDI_270', 'SD_PAL', 'BlackScreen'], false],
    [['HD_SDI', 'HD_SDI_1485', 'HD_1080_25', 'BlackScreen'], true],
    [['HD_SDI', 'HD_SDI_1485', 'HD_720_59', 'ColorBars'], false],
    [['HD_SDI', 'HD_SDI_1485_1001', 'HD_720_59', 'ColorBars'], true],
    [['HD_SDI', 'HD_SDI_1485_1001', 'HD_1080_23', 'Logo'], true],
    [['G3_SDI', 'G3_SDI_297', 'G3_1080_60', 'Logo'], true],
    [['G3_SDI', 'G3_SDI_297', 'G3_1080_59', 'ColorBars'], false],
    [['G3_SDI', 'G3_SDI_297_1001', 'G3_1080_59', 'ColorBars'], true],
    [['SD_SDI', 'HD_SDI_1485', 'HD_720_50', 'ColorBars'], false],
    [['HD_SDI', 'HD_SDI_1485', 'HD_720_50', undefined], false],
    [['HD_SDI', 'HD_SDI_1485', '', 'ColorBars'], false],
  ];
  for (const [args, want] of setups) {
    test(`isValidConfiguration(${args.join(', ')}) = ${want}`, () => {
      assert.equal(w.isValidConfiguration(...args), want);
    });
  }

});
