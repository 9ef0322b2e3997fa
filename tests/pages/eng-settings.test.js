'use strict';
// The engineering settings screen with its real scripts (and the shared save sequence), driven
// through the fake bridge by a small unit model that answers reads from a table of register
// values and acknowledges writes. Tables hold the population rules, the generator combinations
// and the equalization byte as write lists, and the lock toggles' commands.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openScreen, offlineCache, assertNoPageErrors } = require('./support/statusscreen');
const { MODEL, dataText, pageBytes } = require('./support/replies');
const { recordNavigation } = require('./support/navigation');
const { SettingsUnit } = require('./support/settingsunit');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js',
  'scripts/settings-save.js', 'K57-QMR/scripts/eng-settings.js'];
const PAGE_PATH = '/html/K57-QMR/settings/eng-settings.html';
const READS = ['v 40 00 100', 'v 60 00 100', 'v 43 00 100', 'v 46 00 0100', 'v 47 00 0100', 'v 48 00 0100',
  'v 49 00 0100', 'v 4A 01 01', 'v 4C 01 01', 'v 4E 01 01', 'v 50 01 01', 'v 66 01 01', 'v 67 01 01',
  'v 68 01 01', 'v 69 01 01', 'v 6A 01 01', 'v 6C 01 01', 'v 6E 01 01', 'v 70 01 01', 'v 4B 01 06',
  'v 4D 01 06', 'v 4F 01 06', 'v 51 01 06'].map((command) => `${command}\r\n`);
const UNLOCK = 'w 43 01 3C 06\r\n';
const VALID = 'w 43 01 01 01\r\n';
const LOCK = 'w 43 01 00 06\r\n';
const EX = 0x16;
const VDX = 0x17;
const DX = 0x18;

// A locked unit: EX in MS1 (locked), VDX in MS3 (unlocked), DX in LS1 (locked), nothing else.
function basePages(changes = {}) {
  const pages = {
    0x40: { 0x01: 0x01 }, 0x60: {}, 0x43: { 0x06: 0x00 },
    0x46: { 0x01: DX, 0xC5: 0x00 }, 0x47: {}, 0x48: {}, 0x49: {},
    0x4A: { 0x01: EX }, 0x4B: { 0x06: 0x00 }, 0x4C: {}, 0x4D: {}, 0x4E: { 0x01: VDX }, 0x4F: { 0x06: 0x3C },
    0x50: {}, 0x51: {},
  };
  for (const [page, registers] of Object.entries(changes)) pages[page] = { ...pages[page], ...registers };
  return pages;
}

// Answers "v PP RR NNNN" from the table; `empty` pages answer with no data (not read).
function readReply(command, pages, empty = []) {
  const [, page, start, count] = /^v ([0-9A-F]{2}) ([0-9A-F]{2}) ([0-9A-F]+)\r\n$/.exec(command).map((f) => parseInt(f, 16));
  if (empty.includes(page)) return MODEL + command;
  return MODEL + command + dataText(pageBytes(pages[page]).slice(start, start + count));
}

class SettingsScreen {
  constructor(page, pages) {
    this.page = page;
    this.pages = pages;
    this.answered = 0;
  }

  static async open(pages, { session = { board_status: '2' }, empty = [] } = {}) {
    const page = await openScreen({ html: 'K57-QMR/settings/eng-settings.html', path: PAGE_PATH, scripts: SCRIPTS,
      session });
    const screen = new SettingsScreen(page, pages);
    screen.answerReads(empty);
    return screen;
  }

  // Answers every read sent since the last answer.
  answerReads(empty = []) {
    for (;;) {
      const sent = this.page.bridge.sent();
      if (this.answered >= sent.length) return;
      const command = sent[this.answered];
      this.answered += 1;
      if (command.startsWith('v ')) this.page.bridge.emit('replyrecvd', readReply(command, this.pages, empty));
    }
  }

  byId(id) {
    const element = this.page.byId(id);
    assert.ok(element, `element ${id} exists`);
    return element;
  }

  // The user's click on a radio button or toggle.
  click(id) {
    const input = this.byId(id);
    assert.ok(!input.disabled, `${id} is not locked`);
    input.checked = input.type === 'radio' ? true : !input.checked;
    input.dispatchEvent(new this.page.window.Event('change'));
  }

  saveLive() {
    return this.byId('save_button').className === 'btn primary vertical-center';
  }

  // Clicks Save, confirms, and plays the unit for the write list: each write is answered (as
  // "COMMAND FAILED" when `fails` says so), and `silent` writes are never answered.
  async save({ fails = () => false, silent = () => false } = {}) {
    this.page.bridge.clear();
    this.answered = 0;
    this.byId('save_button').click();
    await this.page.settle();
    for (let guard = 0; guard < 100; guard += 1) {
      const sent = this.page.bridge.sent();
      if (this.answered < sent.length) {
        const command = sent[this.answered];
        this.answered += 1;
        if (!silent(command)) {
          this.page.bridge.emit('updatemoduledata', fails(command) ? 'COMMAND FAILED' : 'COMMAND SUCCESSFUL');
          this.page.bridge.emit('replyrecvd', MODEL + command);
        }
      }
      this.page.clock.tick(100);
      await this.page.settle();
    }
    this.page.clock.tick(5000);
    await this.page.settle();
    return this.page.bridge.sent();
  }
}

describe('loading', () => {
  test('reads the 23 commands one at a time, then enables the page with Save grey', async () => {
    const screen = await SettingsScreen.open(basePages(), { session: { board_status: '2' } });
    assert.deepEqual(screen.page.bridge.sent(), READS);
    assert.equal(screen.byId('local_eq_auto').disabled, false);
    assert.equal(screen.saveLive(), false);
    assert.deepEqual(screen.page.bridge.callsOf('stop_data_refresh').length, 1);
    assertNoPageErrors(screen.page);
  });

  test('a read that times out shows COMMAND TIMED OUT and starts the list again', async () => {
    const page = await openScreen({ html: 'K57-QMR/settings/eng-settings.html', path: PAGE_PATH, scripts: SCRIPTS,
      session: { board_status: '2' } });
    assert.deepEqual(page.bridge.sent(), [READS[0]]);
    page.clock.tick(5000);
    assert.deepEqual(page.bridge.sent(), [READS[0], READS[0]]);
    assert.equal(page.bridge.callsOf('flush').length, 1);
    assert.equal(page.byId('local_eq_auto').disabled, true, 'still loading');
  });

  test('a page the unit never gives is read again, then named, and the technician can leave', async () => {
    const screen = await SettingsScreen.open(basePages(), { empty: [0x60] });
    const readsOf60 = screen.page.bridge.sent().filter((command) => command === READS[1]);
    assert.equal(readsOf60.length, 3, 'three attempts in all');
    assert.deepEqual(screen.page.bridge.callsOf('alert_dialog'),
      [['ERROR', 'Unable to read page 0x60 of the unit: the engineering settings cannot be shown.']]);
    assert.match(screen.byId('populate_status').textContent, /page 0x60/);
    assert.equal(screen.byId('local_eq_auto').disabled, true, 'controls stay locked');
    assert.equal(screen.byId('return_option').className, 'btn primary vertical-center');
    const visits = recordNavigation(screen.page.window);
    screen.byId('return_option').click();
    assert.deepEqual(visits, ['qrc:/html/K57-QMR/eng.html']);
  });

  test('offline: filled from the cache, nothing read, everything locked', async () => {
    const pages = basePages({ 0x40: { 0x01: 0x11 } });
    for (const page of [0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6E, 0x70]) pages[page] = {};
    const screen = await SettingsScreen.open(pages, { session: { offline_mode: 'true', i2c: offlineCache(pages) } });
    assert.deepEqual(screen.page.bridge.sent(), []);
    assert.equal(screen.byId('local_eq_boost').checked, true);
    assert.equal(screen.byId('local_eq_boost').disabled, true);
    assert.equal(screen.saveLive(), false);
  });
});

describe('population', () => {
  // Registers changed from basePages, and the controls' checked and locked states.
  const CASES = [
    { name: 'equalization of both sides from register 0x01 of 0x40 and 0x60',
      pages: { 0x40: { 0x01: 0x31 }, 0x60: { 0x01: 0x40 } },
      checked: { local_eq_boost: true, local_eq_auto: false, local_Bypass: true, local_Squelch: false,
        remote_eq_auto: true, remote_eq_boost: false, remote_Bypass: false, remote_Squelch: true } },
    { name: 'locks: locked unless the lock register holds 0x3C; empty slots off and locked',
      pages: { 0x43: { 0x06: 0x3C } },
      checked: { lockStatusQMR: false, lockStatusMS1: true, lockStatusMS3: false, lockStatusLS1: true,
        lockStatusMS2: false, lockStatusLS4: false },
      locked: { lockStatusQMR: false, lockStatusMS1: false, lockStatusMS3: false, lockStatusLS1: false,
        lockStatusMS2: true, lockStatusMS4: true, lockStatusLS2: true } },
    { name: 'a lock register with another value than 0x3C counts as locked',
      pages: { 0x43: { 0x06: 0x3D }, 0x46: { 0xC5: 0x01 } },
      checked: { lockStatusQMR: true, lockStatusLS1: true } },
    { name: 'default 3G-SDI 2.97/1.001 1080p 59.94Hz checkfield',
      pages: { 0x40: { 0x02: 0xA3, 0x03: 0x01 } },
      checked: { default_G3_SDI: true, default_G3_SDI_297_1001: true, default_G3_1080_59: true,
        default_Checkfield: true, default_ColorBars: false },
      shown: ['default_G32_QualitiesRow'], hidden: ['default_blankrow', 'default_G31_QualitiesRow'],
      locked: { default_HD_SDI_1485: true, default_G3_SDI_297: false, default_G3_1080_50: true,
        default_G3_1080_59: false, default_ColorBars: false } },
    { name: 'override SD-SDI PAL colour bars, enabled',
      pages: { 0x43: { 0x08: 0x49, 0x10: 0x00 } },
      checked: { ovrride_SD_SDI: true, ovrride_SD_SDI_270: true, ovrride_SD_PAL: true, ovrride_ColorBars: true,
        ovrride_test_enabled: true },
      shown: ['ovrride_SD_QualitiesRow'], locked: { ovrride_test_enabled: false, ovrride_SD_NTSC: false } },
    { name: 'HD-SDI 1.485 with a format code naming no quality: patterns and enable locked',
      pages: { 0x43: { 0x08: 0x18 } },
      checked: { ovrride_HD_SDI: true, ovrride_HD_SDI_1485: true, ovrride_HD_720_50: false, ovrride_HD_720_60: false },
      shown: ['ovrride_H1_QualitiesRow'],
      locked: { ovrride_ColorBars: true, ovrride_Checkfield: true, ovrride_test_enabled: true } },
    { name: 'type 11 shows no type, no speed, the placeholder row',
      pages: { 0x40: { 0x02: 0xC1 } },
      checked: { default_SD_SDI: false, default_HD_SDI: false, default_G3_SDI: false, default_SD_SDI_270: false },
      shown: ['default_blankrow'], hidden: ['default_SD_QualitiesRow', 'default_H1_QualitiesRow'],
      locked: { default_SD_SDI_270: true, default_HD_SDI_1485: true, default_ColorBars: true } },
    { name: 'pattern bits 11 show no pattern; the override enable is locked',
      pages: { 0x43: { 0x08: 0xA7 } },
      checked: { ovrride_G3_1080_60: true, ovrride_ColorBars: false, ovrride_Checkfield: false },
      locked: { ovrride_test_enabled: true, ovrride_ColorBars: false } },
  ];
  for (const { name, pages, checked = {}, locked = {}, shown = [], hidden = [] } of CASES) {
    test(name, async () => {
      const screen = await SettingsScreen.open(basePages(pages));
      for (const [id, value] of Object.entries(checked)) assert.equal(screen.byId(id).checked, value, `${id} checked`);
      for (const [id, value] of Object.entries(locked)) assert.equal(screen.byId(id).disabled, value, `${id} locked`);
      for (const id of shown) assert.ok(!screen.byId(id).classList.contains('hidden'), `${id} shown`);
      for (const id of hidden) assert.ok(screen.byId(id).classList.contains('hidden'), `${id} hidden`);
      assertNoPageErrors(screen.page);
    });
  }
});

describe('generator interaction', () => {
  test('choosing a type clears and locks what depends on it', async () => {
    const screen = await SettingsScreen.open(basePages({ 0x43: { 0x08: 0x49 } }));
    screen.click('ovrride_G3_SDI');
    for (const id of ['ovrride_SD_SDI_270', 'ovrride_SD_PAL', 'ovrride_ColorBars']) {
      assert.equal(screen.byId(id).checked, false, `${id} unselected`);
    }
    assert.equal(screen.byId('ovrride_SD_SDI_270').disabled, true);
    assert.equal(screen.byId('ovrride_G3_SDI_297').disabled, false);
    assert.equal(screen.byId('ovrride_SD_NTSC').disabled, true);
    assert.equal(screen.byId('ovrride_ColorBars').disabled, true);
    assert.equal(screen.byId('ovrride_test_enabled').disabled, true);
    assert.ok(!screen.byId('ovrride_blankrow').classList.contains('hidden'));
    assert.ok(screen.byId('ovrride_SD_QualitiesRow').classList.contains('hidden'));
    assert.ok(screen.byId('ovrride_G3_SDI').classList.contains('option-altered'));
    assert.equal(screen.saveLive(), true);
  });

  test('speed shows its qualities, quality unlocks the patterns, pattern unlocks the enable', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('ovrride_G3_SDI');
    screen.click('ovrride_G3_SDI_297');
    assert.ok(!screen.byId('ovrride_G31_QualitiesRow').classList.contains('hidden'));
    assert.ok(screen.byId('ovrride_blankrow').classList.contains('hidden'));
    assert.equal(screen.byId('ovrride_G3_1080_50').disabled, false);
    assert.equal(screen.byId('ovrride_G3_1080_59').disabled, true);
    assert.equal(screen.byId('ovrride_ColorBars').disabled, true, 'patterns wait for a quality');
    screen.click('ovrride_G3_1080_60');
    assert.equal(screen.byId('ovrride_ColorBars').disabled, false);
    assert.equal(screen.byId('ovrride_test_enabled').disabled, true, 'the enable waits for a pattern');
    screen.click('ovrride_Checkfield');
    assert.equal(screen.byId('ovrride_test_enabled').disabled, false);
    screen.click('ovrride_G3_SDI_297_1001');
    assert.equal(screen.byId('ovrride_G3_1080_60').checked, false, 'the other speed loses its quality');
    assert.ok(screen.byId('ovrride_G31_QualitiesRow').classList.contains('hidden'));
  });

  test('going back to the populated choices leaves nothing marked and Save grey', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('local_eq_boost');
    assert.equal(screen.saveLive(), true);
    screen.click('local_eq_auto');
    assert.equal(screen.saveLive(), false);
    screen.click('lockStatusMS1');
    assert.equal(screen.saveLive(), true);
    screen.click('lockStatusMS1');
    assert.equal(screen.saveLive(), false);
  });
});

// The write list of each change, between the unlock and settings valid at the start and the
// board's lock at the end (unless `lock` is false).
describe('write list', () => {
  const CASES = [
    { name: 'near Boost with Bypass from 0x01', clicks: ['local_eq_boost', 'local_Bypass'],
      writes: ['w 40 01 31 01\r\n'] },
    { name: 'near Auto keeps the other bits', pages: { 0x40: { 0x01: 0xF3 } }, clicks: ['local_eq_auto'],
      writes: ['w 40 01 E3 01\r\n'] },
    { name: 'far squelch through the window and its trigger', pages: { 0x60: { 0x01: 0x21 } },
      clicks: ['remote_Squelch'], writes: ['w 43 01 61 82\r\n', 'w 43 01 00 83\r\n', 'w 43 01 01 83\r\n'] },
    { name: 'default 3G-SDI 2.97 1080p 60Hz colour bars from zero bytes',
      clicks: ['default_G3_SDI', 'default_G3_SDI_297', 'default_G3_1080_60', 'default_ColorBars'],
      writes: ['w 40 01 A1 02\r\n', 'w 40 01 00 03\r\n'] },
    { name: 'override HD-SDI 1.485/1.001 720p 59.94Hz colour bars, enabled, from zero bytes',
      clicks: ['ovrride_HD_SDI', 'ovrride_HD_SDI_1485_1001', 'ovrride_HD_720_59', 'ovrride_ColorBars',
        'ovrride_test_enabled'],
      writes: ['w 43 01 39 08\r\n', 'w 43 01 01 10\r\n'] },
    { name: 'SD-SDI PAL checkfield keeps format bits 5-4 and byte 2 bits above 3',
      pages: { 0x40: { 0x02: 0x30, 0x03: 0xF7 } },
      clicks: ['default_SD_SDI', 'default_SD_SDI_270', 'default_SD_PAL', 'default_Checkfield'],
      writes: ['w 40 01 7B 02\r\n', 'w 40 01 F0 03\r\n'] },
    { name: 'HD-SDI 1.485 720p 60Hz checkfield clears the fractional bit',
      pages: { 0x40: { 0x02: 0xA3, 0x03: 0x01 } },
      clicks: ['default_HD_SDI', 'default_HD_SDI_1485', 'default_HD_720_60', 'default_Checkfield'],
      writes: ['w 40 01 3B 02\r\n', 'w 40 01 00 03\r\n'] },
    { name: 'the override enable alone rewrites the current set-up with bit 0 cleared',
      pages: { 0x43: { 0x08: 0xA1, 0x10: 0x80 } }, clicks: ['ovrride_test_enabled'],
      writes: ['w 43 01 A0 08\r\n', 'w 43 01 80 10\r\n'] },
    { name: 'an incomplete generator (type without speed) is not written; the rest still is',
      clicks: ['default_SD_SDI', 'local_Squelch'], writes: ['w 40 01 41 01\r\n'] },
    { name: 'card locks: MS1 unlocked, MS3 locked, LS1 unlocked, in slot order',
      clicks: ['lockStatusLS1', 'lockStatusMS3', 'lockStatusMS1'],
      writes: ['w 4B 01 3C 06\r\n', 'w 4F 01 00 06\r\n', 'w 46 01 3C C5\r\n'] },
    { name: 'QMR Locked switched off: the board stays unlocked', clicks: ['lockStatusQMR'], writes: [], lock: false },
    { name: 'QMR Locked switched on on an unlocked board: the lock is sent', pages: { 0x43: { 0x06: 0x3C } },
      clicks: ['lockStatusQMR'], writes: [] },
    { name: 'an unlocked board whose toggle was left off stays unlocked when other settings are saved',
      pages: { 0x43: { 0x06: 0x3C } }, clicks: ['local_Bypass'], writes: ['w 40 01 21 01\r\n'], lock: false },
  ];
  for (const { name, pages = {}, clicks, writes, lock = true } of CASES) {
    test(name, async () => {
      const screen = await SettingsScreen.open(basePages(pages));
      for (const id of clicks) screen.click(id);
      assert.deepEqual(screen.page.run('getSaveCmds().map((entry) => entry.cmd)'),
        [UNLOCK, VALID, ...writes, ...(lock ? [LOCK] : [])]);
      assertNoPageErrors(screen.page);
    });
  }
});

describe('saving', () => {
  test('confirmed save sends the list, caches the writes and reloads', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('local_eq_boost');
    const sent = await screen.save();
    assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog')[0], ['SAVE SETTINGS', 'Are you sure?']);
    assert.deepEqual(sent, [UNLOCK, VALID, 'w 40 01 11 01\r\n', LOCK]);
    assert.equal(screen.page.run('i2c.local[0][0x40][1]'), '11');
    assert.deepEqual(screen.page.bridge.callsOf('alert_dialog'), []);
  });

  // The page's clock stands still: each reply sends the next command at once.
  test('the list goes out without a pause between commands', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('local_eq_boost');
    screen.click('remote_Squelch');
    screen.page.bridge.clear();
    screen.byId('save_button').click();
    await screen.page.settle();
    const unit = new SettingsUnit(basePages());
    assert.deepEqual(unit.serve(screen.page, { stepMs: 0, quietMs: 1, limit: 20 }), [UNLOCK, VALID, 'w 40 01 11 01\r\n',
      'w 43 01 40 82\r\n', 'w 43 01 00 83\r\n', 'w 43 01 01 83\r\n', LOCK]);
  });

  test('a refused write is reported by name and the lock is still sent', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('local_eq_boost');
    const sent = await screen.save({ fails: (command) => command === 'w 40 01 11 01\r\n' });
    assert.equal(sent.at(-1), LOCK);
    const [[title, text]] = screen.page.bridge.callsOf('alert_dialog');
    assert.equal(title, 'ERROR');
    assert.match(text, /Refused by the unit: Near equalization/);
    assert.equal(screen.byId('return_option').className, 'btn primary vertical-center');
  });

  test('a write that times out names what was not confirmed and still sends the lock', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('local_eq_boost');
    screen.click('lockStatusMS1');
    const sent = await screen.save({ silent: (command) => command === 'w 40 01 11 01\r\n' });
    assert.deepEqual(sent, [UNLOCK, VALID, 'w 40 01 11 01\r\n', LOCK]);
    const [[, text]] = screen.page.bridge.callsOf('alert_dialog');
    assert.match(text, /^Unable to save settings, please try again!/);
    assert.match(text, /Near equalization; MS1 write lock/);
  });

  test('a declined save sends nothing and leaves Save live', async () => {
    const screen = await SettingsScreen.open(basePages());
    screen.click('local_eq_boost');
    screen.page.bridge.answers.confirm_dialog = 'false';
    const sent = await screen.save();
    assert.deepEqual(sent, []);
    assert.equal(screen.saveLive(), true);
  });
});
