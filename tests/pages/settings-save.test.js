'use strict';
// The save sequence the settings pages share (scripts/settings-save.js), on a bare page with the
// real runtime: confirmation, project-held values, the pause after each send, the cache updates
// of acknowledged writes, refused writes, a write list that times out, and the reload.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { recordNavigation } = require('./support/navigation');
const { SettingsUnit } = require('./support/settingsunit');
const { MODEL } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js', 'scripts/settings-save.js'];
const BODY = `
  <button id="save_button"></button><button id="return_option"></button>
  <div id="save_status" class="hidden"></div>
  <input type="text" id="cpp_value" name="{cpp}" data-setting="serial_label" value="Bay 4">
  <input type="text" id="plain" value="x">`;

const UNLOCK = 'w 43 01 3C 06\r\n';
const VALID = 'w 43 01 01 01\r\n';
const FOS = 'w 40 01 05 19\r\n';
const THRESHOLD = 'x 40 02 40 E8,03.\r\n';
const LOCK = 'w 43 01 00 06\r\n';

// The page under test saves this list: unlock, settings valid, two writes, lock.
const BUILD = `() => {
  const list = [];
  load_singlecmd(list, consoleFPGA1, Unlock_Offs, WRITE_UNLOCK_VALUE);
  load_singlecmd(list, consoleFPGA1, fpga1_SETTINGS_VALID, SETTINGS_VALID);
  load_singlecmd(list, consoleEEPROM6, eeprom6_FOS_SETTINGS, 0x05);
  list[2].setting = "FOS mode";
  load_doublecmd(list, consoleEEPROM6, eeprom6_THRESHOLD_ERR, 1000);
  list[3].setting = "Video error threshold";
  load_singlecmd(list, consoleFPGA1, Unlock_Offs, WRITE_LOCK_VALUE);
  list[4] = settingsClosingEntry(list[4]);
  return list;
}`;

async function openSavePage({ confirm = 'true' } = {}) {
  const page = await openPage({ path: '/html/test/settings.html', body: BODY, scripts: SCRIPTS,
    session: { board_status: '2' } });
  page.visits = recordNavigation(page.window);
  page.bridge.answers.confirm_dialog = confirm;
  page.run('init_qtcomms(() => {})');
  await page.settle();
  // What the unit held before: the cache has both pages.
  page.run(`i2c.local[0][consoleEEPROM6] = new Array(256).fill("00");
            i2c.local[0][consoleFPGA1] = new Array(256).fill("00");`);
  page.bridge.clear();
  return page;
}

async function save(page, options = '{}') {
  page.run(`runSettingsSave(${BUILD}, ${options})`);
  await page.settle();
}

const cell = (page, pageAddress, reg) => page.run(`i2c.local[0][${pageAddress}][${reg}]`);
const alerts = (page) => page.bridge.callsOf('alert_dialog');

describe('settings save sequence', () => {
  test('a declined confirmation writes nothing and makes Save live again', async () => {
    const page = await openSavePage({ confirm: 'false' });
    await save(page);
    page.clock.tick(10000);
    assert.deepEqual(page.bridge.sent(), []);
    assert.deepEqual(page.bridge.callsOf('save_project'), []);
    assert.equal(page.byId('save_button').className, 'btn primary vertical-center');
    assert.equal(page.byId('plain').disabled, false);
  });

  test('a confirmed save sends project-held values, writes the list and reloads', async () => {
    const page = await openSavePage();
    page.byId('cpp_value').classList.add('option-altered');
    await save(page);
    assert.deepEqual(page.bridge.callsOf('confirm_dialog')[0], ['SAVE SETTINGS', 'Are you sure?']);
    assert.deepEqual(page.bridge.callsOf('update_setting'), [['serial_label', 'Bay 4']]);
    assert.deepEqual(page.bridge.callsOf('save_project'), [['false']]);
    assert.equal(page.byId('cpp_value').classList.contains('option-altered'), false);
    assert.equal(page.byId('plain').disabled, true, 'the page is locked while writing');
    assert.equal(page.byId('return_option').className, 'btn_unavailable vertical-center');
    const unit = new SettingsUnit();
    assert.deepEqual(unit.serve(page, { quietMs: 1000 }), [UNLOCK, VALID, FOS, THRESHOLD, LOCK]);
    assert.deepEqual(page.visits, [], 'the unit is given time to settle first');
    page.clock.tick(1000);
    assert.deepEqual(page.visits, ['reload']);
  });

  test('each send is followed by a pause before the next; a reply in the pause waits', async () => {
    const page = await openSavePage();
    await save(page);
    assert.deepEqual(page.bridge.sent(), [UNLOCK]);
    page.clock.tick(40);
    page.bridge.emit('updatemoduledata', 'COMMAND SUCCESSFUL');
    page.bridge.emit('replyrecvd', MODEL + UNLOCK);
    page.clock.tick(59);
    assert.deepEqual(page.bridge.sent(), [UNLOCK], 'still pausing after the send');
    page.clock.tick(1);
    assert.deepEqual(page.bridge.sent(), [UNLOCK, VALID]);
  });

  test('acknowledged writes go into the register cache', async () => {
    const page = await openSavePage();
    await save(page);
    new SettingsUnit().serve(page);
    assert.equal(cell(page, 0x40, 0x19), '05');
    assert.equal(cell(page, 0x40, 0x40), 'E8');
    assert.equal(cell(page, 0x40, 0x41), '03');
    assert.equal(cell(page, 0x43, 0x06), '00');
  });

  test('a refused write is reported by name, the rest and the lock are still sent', async () => {
    const page = await openSavePage();
    await save(page, '{ onFailed: () => { window.failedCalled = true; } }');
    const unit = new SettingsUnit();
    unit.fails = (command) => command === FOS;
    assert.deepEqual(unit.serve(page), [UNLOCK, VALID, FOS, THRESHOLD, LOCK]);
    page.clock.tick(5000);
    assert.deepEqual(page.visits, [], 'no reload over the report');
    assert.equal(alerts(page).length, 1);
    assert.equal(alerts(page)[0][0], 'ERROR');
    assert.match(alerts(page)[0][1], /Refused by the unit: FOS mode$/);
    assert.doesNotMatch(alerts(page)[0][1], /threshold/);
    assert.equal(cell(page, 0x40, 0x19), '00', 'a refused write is not cached');
    assert.equal(cell(page, 0x40, 0x40), 'E8');
    assert.equal(page.byId('plain').disabled, false, 'the page is unlocked again');
    assert.match(page.byId('save_status').textContent, /FOS mode/);
    assert.equal(page.run('window.failedCalled'), true);
  });

  test('a setting written by several commands is named once', async () => {
    const page = await openSavePage();
    page.run(`runSettingsSave(${BUILD.replace('"Video error threshold"', '"FOS mode"')}, {})`);
    await page.settle();
    const unit = new SettingsUnit();
    unit.fails = (command) => command === FOS || command === THRESHOLD;
    unit.serve(page);
    assert.match(alerts(page)[0][1], /\nRefused by the unit: FOS mode$/);
  });

  test('a refused unlock reports every write the locked unit refused', async () => {
    const page = await openSavePage();
    await save(page);
    const unit = new SettingsUnit();
    unit.fails = (command) => command !== LOCK;
    unit.serve(page);
    assert.match(alerts(page)[0][1],
      /Refused by the unit: w 43 01 3C 06; w 43 01 01 01; FOS mode; Video error threshold$/);
  });

  test('a time-out gives up the list, sends the lock and names what was not confirmed', async () => {
    const page = await openSavePage();
    await save(page);
    const unit = new SettingsUnit();
    unit.silent = (command) => command === FOS;
    const served = unit.serve(page);
    assert.deepEqual(served, [UNLOCK, VALID, FOS, LOCK], 'the threshold is not sent, the lock is');
    assert.equal(page.bridge.callsOf('flush').length, 1, 'the host forgets the unanswered write');
    assert.equal(alerts(page).length, 1);
    const [title, text] = alerts(page)[0];
    assert.equal(title, 'ERROR');
    assert.equal(text, 'Unable to save settings, please try again!\n' +
      'Reached the unit: w 43 01 3C 06; w 43 01 01 01\n' +
      'Not confirmed by the unit: FOS mode; Video error threshold');
    assert.equal(page.byId('plain').disabled, false);
    // The write's answer comes after all: nothing is sent again.
    page.bridge.emit('updatemoduledata', 'COMMAND SUCCESSFUL');
    page.bridge.emit('replyrecvd', MODEL + FOS);
    page.clock.tick(10000);
    assert.deepEqual(page.bridge.sent(), [UNLOCK, VALID, FOS, LOCK]);
    assert.deepEqual(page.visits, []);
  });

  test('a lock that is not answered either is named in the report', async () => {
    const page = await openSavePage();
    await save(page);
    const unit = new SettingsUnit();
    unit.silent = (command) => command === THRESHOLD || command === LOCK;
    unit.serve(page);
    assert.match(alerts(page)[0][1],
      /\nReached the unit: w 43 01 3C 06; w 43 01 01 01; FOS mode\nNot confirmed by the unit: Video error threshold; w 43 01 00 06$/);
  });

  test('input refused by the page: nothing is asked or written', async () => {
    const page = await openSavePage();
    await save(page, '{ validate: () => false }');
    page.clock.tick(10000);
    assert.deepEqual(page.bridge.callsOf('confirm_dialog'), []);
    assert.deepEqual(page.bridge.sent(), []);
  });
});
