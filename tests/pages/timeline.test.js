'use strict';
// Replay of a session recording: opening one (the header's "Open Recording…" and the host's
// replay_opened), the timeline bar under the ribbon, the moments the host's player sends
// (the register cache replaced, the screen recomputed), the bar's controls, and the way back.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage, scriptText } = require('./support/pagewindow');
const { addHeaderFrame, htmlBody, RIBBONS } = require('./support/headerframe');
const { recordNavigation } = require('./support/navigation');
const { assertNoPageErrors } = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js'];
const STACK_VIEW = '/html/K57-QMR/stack-view.html';
const START = Date.UTC(2026, 11, 13, 10, 40, 0);
const HOUR = 3600 * 1000;
const INFO = {
  ok: true, path: '/home/tech/recs/K57-QMR-COM3-20261213-114000.vdrec', board: 'K57-QMR',
  startMs: START, endMs: START + HOUR, start: '2026-12-13 11:40:00.000', end: '2026-12-13 12:40:00.000',
  gaps: [[START + 0.25 * HOUR, START + 0.5 * HOUR]], damage: '',
};

function hex2(value) {
  return value.toString(16).toUpperCase().padStart(2, '0');
}

// A record entry of page `page` (module "local", memory space 0) with registers {register: value}.
function entry(page, registers = {}) {
  const reg = Array.from({ length: 256 }, (_, r) => hex2(registers[r] ?? 0));
  return { module: 'local', memoryspace: 0, page: `0x${page.toString(16)}`, reg };
}

function state(entries, { positionMs = START, status = 'Connected', playing = false, speed = 1 } = {}) {
  return JSON.stringify({ positionMs, datetime: '', status, playing, speed, state: entries });
}

// A status screen whose one element shows register 6 of page 0x42 (and counts its recomputing).
const SCREEN_SPECS = `var specs = {
  dataset: { oneshot: { local: [[0x42]], remote: [] }, refresh: { local: [[0x42, 0x43]], remote: [] } },
  elements: [{ id: 'value', page: 0x42, translate: function () {
    window.recomputed = (window.recomputed || 0) + 1;
    return { innerHTML: String(registerByte(0x42, 6)) };
  } }]
};`;

// A screen that loads in offline mode while the host replays `info`, at the moment `moment`.
async function openReplayScreen({ info = INFO, moment = state([entry(0x42, { 6: 1 })]), session = {},
  active = true, board = 'QMR' } = {}) {
  const page = await openPage({ path: STACK_VIEW, body: '<div id="value"></div>', scripts: SCRIPTS,
    session: { offline_mode: 'true', preOfflineCOM: 'COM3', ...session } });
  page.bridge.answers.replay_info = JSON.stringify(active ? { ...info, active: true } : { active: false });
  page.bridge.answers.replay_state = moment;
  const visits = recordNavigation(page.window);
  page.run(`${SCREEN_SPECS} startStatusScreen();`);
  await page.settle();
  const header = addHeaderFrame(page, RIBBONS[board]);
  return { page, header, visits };
}

const barShown = (header) => !header.byId('timeline').classList.contains('hidden');
const ribbonRoom = (page) => page.document.documentElement.style.getPropertyValue('--ribbon-height');
const cachedPages = (page) => page.run(`i2c.local[0].map(function (c, p) { return c ? p : -1; }).filter(function (p) { return p >= 0; })`);

function localText(ms) {
  const d = new Date(ms);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())} ${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

describe('opening a recording', () => {
  async function openLive() {
    const page = await openPage({ path: STACK_VIEW, scripts: SCRIPTS, session: { board_status: '2', lastRecv: '1000' } });
    const visits = recordNavigation(page.window);
    page.run('init_qtcomms(function () {})');
    await page.settle();
    page.bridge.emit('ports_updated', JSON.stringify({ selected: 'COM3', baudrate: '115200', ports: ['<None>', 'COM3'] }));
    return { page, visits };
  }

  test('from the File menu while live: the port is remembered and let go, offline mode, the screen reloads', async () => {
    const { page, visits } = await openLive();
    page.bridge.emit('replay_opened', JSON.stringify(INFO));
    assert.equal(page.session().preOfflineCOM, 'COM3');
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), [['<None>']]);
    assert.equal(page.run('portinfo.selected'), '<None>');
    assert.equal(page.session().offline_mode, 'true');
    assert.deepEqual(JSON.parse(page.session().replay_info), INFO);
    assert.equal(page.session().lastRecv, undefined, 'the live silence does not darken the replay');
    assert.deepEqual(visits, ['reload']);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), []);
  });

  test('from the header while offline: the dialog, the load, and the port left as it is', async () => {
    const { page, header, visits } = await openReplayScreen({ active: false, session: { preOfflineCOM: 'COM7' } });
    page.bridge.answers.open_file_dialog = '/media/usb/field.vdrec';
    page.bridge.answers.load_recording = JSON.stringify(INFO);
    header.byId('open-recording').click();
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('open_file_dialog'),
      [['Open Recording', 'Recordings (*.vdrec);;All files (*)', '', 'recordings']]);
    assert.deepEqual(page.bridge.callsOf('load_recording'), [['/media/usb/field.vdrec']]);
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), []);
    assert.equal(page.session().preOfflineCOM, 'COM7');
    assert.deepEqual(visits, ['reload']);
  });

  const REFUSED = [
    { name: 'a file that is not a recording', answer: JSON.stringify({ ok: false, error: 'Not a recording: /tmp/x.txt' }),
      message: 'Not a recording: /tmp/x.txt' },
    { name: 'an answer that is not JSON', answer: 'garbage', message: 'The file could not be read as a recording.' },
  ];
  for (const c of REFUSED) {
    test(`refused: ${c.name}`, async () => {
      const { page, visits } = await openLive();
      page.bridge.emit('replay_opened', c.answer);
      assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', c.message]]);
      assert.equal(page.session().offline_mode, 'false');
      assert.deepEqual(page.bridge.callsOf('update_port_selection'), []);
      assert.deepEqual(visits, []);
    });
  }

  test('a cancelled dialog loads nothing', async () => {
    const { page, header } = await openReplayScreen({ active: false });
    page.bridge.answers.open_file_dialog = '';
    header.byId('open-recording').click();
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('load_recording'), []);
  });

  test('damage is told once, and shown in the bar as text', async () => {
    const damage = 'Recording damaged at line 812: <b>unexpected</b> end of data';
    const { page } = await openLive();
    page.bridge.emit('replay_opened', JSON.stringify({ ...INFO, damage }));
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['Recording damaged', damage]]);

    const next = await openReplayScreen({ info: { ...INFO, damage }, session: page.session() });
    assert.equal(next.header.byId('replay-damage').textContent, damage);
    assert.equal(next.header.byId('timeline').querySelector('b'), null);
    assert.deepEqual(next.page.bridge.callsOf('alert_dialog'), [], 'not told again on the next screen');
  });
});

describe('the bar at a screen load', () => {
  test('shown under the ribbon with the recording\'s times, file and gaps, the screen making room', async () => {
    const { page, header } = await openReplayScreen();
    assert.equal(barShown(header), true);
    assert.equal(ribbonRoom(page), '116px');
    assert.equal(header.byId('replay-start').textContent, localText(START));
    assert.equal(header.byId('replay-end').textContent, localText(START + HOUR));
    assert.equal(header.byId('replay-now').textContent, localText(START));
    assert.equal(header.byId('replay-file').textContent, 'K57-QMR-COM3-20261213-114000.vdrec');
    assert.equal(header.byId('replay-file').title, INFO.path);
    assert.equal(header.byId('replay-slider').max, String(HOUR));
    const gaps = [...header.byId('replay-gaps').children];
    assert.deepEqual(gaps.map((gap) => [gap.style.left, gap.style.width]), [['25%', '25%']]);
    assert.equal(page.byId('value').textContent, '1');
    assertNoPageErrors(page);
  });

  test('the last moment shown comes up before the host answers, so nothing moves', async () => {
    const page = await openPage({ path: STACK_VIEW, scripts: SCRIPTS,
      session: { offline_mode: 'true', replay_info: JSON.stringify(INFO),
        replay_position: JSON.stringify({ positionMs: START + 0.75 * HOUR, status: 'Lost', playing: true, speed: 60 }) } });
    const header = addHeaderFrame(page);
    assert.equal(barShown(header), true);
    assert.equal(ribbonRoom(page), '116px');
    assert.equal(header.byId('replay-now').textContent, localText(START + 0.75 * HOUR));
    assert.equal(header.byId('replay-status-text').textContent, 'Lost');
    assert.equal(header.byId('replay-play-text').textContent, 'Pause');
    assert.equal(header.byId('replay-speed-60').getAttribute('aria-pressed'), 'true');
  });

  test('a replay the host has ended leaves the screen as a snapshot, without the bar', async () => {
    const { page, header } = await openReplayScreen({ active: false, session: { replay_info: JSON.stringify(INFO) } });
    assert.equal(barShown(header), false);
    assert.equal(ribbonRoom(page), '');
    assert.equal(page.session().replay_info, undefined);
    assert.equal(page.session().offline_mode, 'true');
  });

  test('a live screen asks nothing of a replay and shows no bar', async () => {
    const page = await openPage({ path: STACK_VIEW, scripts: SCRIPTS });
    page.run('init_qtcomms(function () {})');
    await page.settle();
    const header = addHeaderFrame(page);
    page.bridge.emit('replay_position', state([entry(0x42)]));
    assert.deepEqual(page.bridge.callsOf('replay_info'), []);
    assert.equal(barShown(header), false);
    assert.equal(page.run('i2c.local[0][0x42]'), null);
  });
});

describe('moments of the recording', () => {
  test('each moment replaces the cache and the screen recomputes; the same pages again redraw nothing', async () => {
    const { page, header, visits } = await openReplayScreen({ moment: state([entry(0x42, { 6: 1 }), entry(0x43)]) });
    page.run('window.recomputed = 0');
    page.bridge.emit('replay_position', state([entry(0x42, { 6: 7 }), entry(0x43, { 1: 2 })], { positionMs: START + 60000 }));
    assert.equal(page.byId('value').textContent, '7');
    assert.equal(JSON.parse(page.session().i2c).local[0][0x43][1], '02', 'persisted for the next screen');
    assert.equal(header.byId('replay-now').textContent, localText(START + 60000));
    const recomputed = page.run('recomputed');
    assert.ok(recomputed > 0);
    page.bridge.emit('replay_position', state([entry(0x42, { 6: 7 }), entry(0x43, { 1: 2 })], { positionMs: START + 60000, playing: true }));
    assert.equal(page.run('recomputed'), recomputed);
    assert.equal(header.byId('replay-play-text').textContent, 'Pause');
    assert.deepEqual(visits, []);
    assert.deepEqual(JSON.parse(page.session().replay_position),
      { positionMs: START + 60000, datetime: '', status: 'Connected', playing: true, speed: 1 });
  });

  test('a page the unit had not given yet is gone, and the screen starts again from its initial texts', async () => {
    const { page, visits } = await openReplayScreen({ moment: state([entry(0x42, { 6: 1 }), entry(0x43)]) });
    page.bridge.emit('replay_position', state([entry(0x42, { 6: 1 })], { positionMs: START + 1000 }));
    assert.deepEqual(cachedPages(page), [0x42]);
    assert.deepEqual(JSON.parse(page.session().i2c).local[0][0x43], null);
    assert.deepEqual(visits, ['reload']);
  });

  test('entries from the file are checked: foreign cells, pages, modules and spaces are left out', async () => {
    const bad = entry(0x43);
    bad.reg[0] = '<b>';
    bad.reg[1] = 7;
    bad.reg.length = 300;
    const moment = state([entry(0x42), bad,
      { ...entry(0x44), page: '0x80' }, { ...entry(0x45), page: 'zz' }, { ...entry(0x46), module: 'elsewhere' },
      { ...entry(0x47), memoryspace: 3 }, { ...entry(0x48), reg: null }, null]);
    const { page } = await openReplayScreen({ moment });
    assert.deepEqual(cachedPages(page), [0x42, 0x43]);
    const cells = page.run('i2c.local[0][0x43]');
    assert.equal(cells.length, 256);
    assert.deepEqual(cells.slice(0, 3), [null, null, '00']);
    assertNoPageErrors(page);
  });

  test('the near transceiver\'s presence follows the pages replayed', async () => {
    const { page } = await openReplayScreen({ session: { A0Exists: 'false', A2Exists: 'false' } });
    page.bridge.emit('replay_position', state([entry(0x42), entry(0x38, { 0: 3 }), entry(0x39)]));
    assert.deepEqual([page.session().A0Exists, page.session().A2Exists], ['true', 'false']);
  });

  test('a settings screen fills its form from each moment', async () => {
    const page = await openPage({ path: '/html/K57-QMR/settings/motherboard-settings.html', scripts: SCRIPTS,
      session: { offline_mode: 'true', replay_info: JSON.stringify(INFO) } });
    page.bridge.answers.replay_info = JSON.stringify({ ...INFO, active: true });
    page.bridge.answers.replay_state = state([entry(0x40, { 1: 5 })]);
    page.run(`window.filled = [];
      function populateCachedSettings() { filled.push(isPageCached(0x40) ? registerByte(0x40, 1) : null); }
      init_qtcomms(function () { populateCachedSettings(); });`);
    await page.settle();
    page.bridge.emit('replay_position', state([entry(0x40, { 1: 9 })]));
    assert.deepEqual(page.run('filled'), [null, 5, 9]);
  });

  test('the XFP screen shows the module as it was', async () => {
    const scripts = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'K57-XFP/scripts/XFP-enumerations.js',
      'scripts/misc.js', 'scripts/qtcomms.js', 'K57-XFP/scripts/XFP-main-view.js'];
    const status = (temperature) => ({ module: 'local', memoryspace: 0, page: '0x55',
      reg: Array.from({ length: 256 }, (_, r) => (r === 0 ? hex2(temperature) : r < 63 ? '00' : null)) });
    const page = await openPage({ path: '/html/K57-XFP/XFP-main-view.html', body: htmlBody('K57-XFP/XFP-main-view.html'),
      scripts: [], session: { offline_mode: 'true', replay_info: JSON.stringify(INFO) } });
    page.bridge.answers.replay_info = JSON.stringify({ ...INFO, active: true });
    page.bridge.answers.replay_state = state([status(40)]);
    for (const script of scripts) page.window.eval(scriptText(script));
    await page.settle();
    assert.equal(page.byId('xfp_core_temperature').textContent, '40');
    page.bridge.emit('replay_position', state([status(57)], { positionMs: START + 5000 }));
    assert.equal(page.byId('xfp_core_temperature').textContent, '57');
    assertNoPageErrors(page);
  });
});

describe('the bar\'s controls', () => {
  test('play and pause follow the host\'s state; each speed is asked for and shown pressed', async () => {
    const { page, header } = await openReplayScreen();
    header.byId('replay-play').click();
    page.bridge.emit('replay_position', state([entry(0x42, { 6: 1 })], { playing: true, speed: 10 }));
    header.byId('replay-play').click();
    assert.deepEqual(page.bridge.callsOf('replay_play'), [[true], [false]]);
    for (const factor of [1, 10, 60, 600]) header.byId(`replay-speed-${factor}`).click();
    assert.deepEqual(page.bridge.callsOf('replay_speed'), [[1], [10], [60], [600]]);
    const pressed = [1, 10, 60, 600].filter((f) => header.byId(`replay-speed-${f}`).getAttribute('aria-pressed') === 'true');
    assert.deepEqual(pressed, [10], 'the speed the host plays at, until it says otherwise');
    assert.equal(header.byId('replay-speed-10').textContent, '10×');
  });

  test('the slider seeks where it is let go; meanwhile the knob stays in the hand', async () => {
    const { page, header } = await openReplayScreen();
    const slider = header.byId('replay-slider');
    slider.value = String(0.4 * HOUR);
    slider.dispatchEvent(new header.window.Event('input'));
    assert.equal(header.byId('replay-now').textContent, localText(START + 0.4 * HOUR));
    page.bridge.emit('replay_position', state([entry(0x42)], { positionMs: START + 2000, playing: true }));
    assert.equal(slider.value, String(0.4 * HOUR));
    assert.equal(header.byId('replay-now').textContent, localText(START + 0.4 * HOUR));
    slider.dispatchEvent(new header.window.Event('change'));
    assert.deepEqual(page.bridge.callsOf('replay_seek'), [[START + 0.4 * HOUR]]);
    page.bridge.emit('replay_position', state([entry(0x42)], { positionMs: START + 0.4 * HOUR }));
    page.bridge.emit('replay_position', state([entry(0x42)], { positionMs: START + 0.41 * HOUR }));
    assert.equal(slider.value, String(0.41 * HOUR));
  });

  const STATUS_CASES = [
    { name: 'connected', at: 0.1, status: 'Connected', text: 'Connected', lamp: 'status good' },
    { name: 'connecting', at: 0.1, status: 'Connecting', text: 'Connecting', lamp: 'status partial' },
    { name: 'lost', at: 0.2, status: 'Lost', text: 'Lost', lamp: 'status error' },
    { name: 'in a gap', at: 0.3, status: 'Lost', text: 'No data (Lost)', lamp: 'status off' },
    { name: 'at the end of a gap', at: 0.5, status: 'Connected', text: 'Connected', lamp: 'status good' },
    { name: 'a word the bar does not know', at: 0.1, status: '<i>odd</i>', text: '<i>odd</i>', lamp: 'status off' },
  ];
  for (const c of STATUS_CASES) {
    test(`the board status at the moment: ${c.name}`, async () => {
      const { page, header } = await openReplayScreen();
      page.bridge.emit('replay_position', state([entry(0x42, { 6: 1 })], { positionMs: START + c.at * HOUR, status: c.status }));
      assert.equal(header.byId('replay-status-text').textContent, c.text);
      assert.equal(header.byId('replay-lamp').className, c.lamp);
      assert.ok(header.byId('replay-status').title.length > 0, 'never the lamp alone');
      assert.equal(header.byId('replay-status').querySelector('i'), null);
    });
  }

  test('file text stays text', async () => {
    const path = '/tmp/<img src=x onerror="window.hacked=1">.vdrec';
    const { page, header } = await openReplayScreen({ info: { ...INFO, path, damage: '<script>x()</script>' } });
    assert.equal(header.byId('replay-file').textContent, '<img src=x onerror="window.hacked=1">.vdrec');
    assert.equal(header.byId('replay-damage').textContent, '<script>x()</script>');
    assert.equal(header.byId('timeline').querySelector('img, script'), null);
    assert.equal(page.window.hacked, undefined);
  });
});

describe('leaving the replay', () => {
  const CASES = [
    { board: 'QMR', answer: 'true', reselected: [['COM3']] },
    { board: 'XFP', answer: 'true', reselected: [] },
    { board: 'QMR', answer: 'false', reselected: [] },
  ];
  for (const c of CASES) {
    test(`${c.board}, ${c.answer === 'true' ? 'confirmed' : 'declined'}`, async () => {
      const { page, header, visits } = await openReplayScreen({ board: c.board });
      page.bridge.answers.confirm_dialog = c.answer;
      header.byId('replay-exit').click();
      await page.settle();
      assert.deepEqual(page.bridge.callsOf('confirm_dialog'), [['Return to LIVE data mode', 'Are you sure?']]);
      const left = c.answer === 'true';
      assert.deepEqual(page.bridge.callsOf('close_recording'), left ? [[]] : []);
      assert.equal(page.session().offline_mode, String(!left));
      assert.deepEqual(page.bridge.callsOf('update_port_selection'), c.reselected);
      assert.deepEqual(visits, left ? ['reload'] : []);
      assert.equal(page.session().replay_info === undefined, left);
      assert.deepEqual(cachedPages(page), left ? [] : [0x42], 'recorded pages never pass for live ones');
    });
  }

  test('"Exit Offline Mode" ends the replay as well; leaving a snapshot closes nothing', async () => {
    const replay = await openReplayScreen();
    replay.header.byId('Nav-Offline').click();
    await replay.page.settle();
    assert.deepEqual(replay.page.bridge.callsOf('close_recording'), [[]]);

    const snapshot = await openReplayScreen({ active: false });
    snapshot.header.byId('Nav-Offline').click();
    await snapshot.page.settle();
    assert.deepEqual(snapshot.page.bridge.callsOf('close_recording'), []);
    assert.equal(snapshot.page.session().offline_mode, 'false');
  });
});
