'use strict';
// The QMS2 advanced screen with its real scripts: the factory status table from the card's "i"
// and "t" bytes, reading cached slots without a command, and system snapshots of the QMS2 kind.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { MODEL, dataText, pageBytes } = require('./support/replies');
const { openScreen, assertNoPageErrors, offlineCache } = require('./support/statusscreen');
const { loadedFile } = require('./support/fakebridge');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'K57-QMS2/scripts/QMS-enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js', 'scripts/register-access.js', 'K57-QMS2/scripts/qms2-slots.js',
  'K57-QMS2/scripts/advanced.js'];
const PAGE_PATH = '/html/K57-QMS2/advanced.html';

const HEALTHY_I = [0x77, 0x00, 0x02, 0x15, 0x01, 0x00, 0x00];
const POWER_UP_T = [0x21, 0x82, 0x00, 0, 0, 0xDB, 0x00, 0xFC, 0x03, 0x00, 0x02, 0x00];

function answer(command, unit) {
  const line = command.replace(/\r\n$/, '');
  if (line === 'i') return dataText(unit.i);
  if (line === 't') return dataText(unit.t);
  const read = /^v ([0-9A-F]{2}) 00 0100$/.exec(line);
  return read ? dataText(pageBytes({ 0: parseInt(read[1], 16) })) : '';
}

async function openAdvanced({ i = HEALTHY_I, t = POWER_UP_T, session = {}, connect = true } = {}) {
  const page = await openScreen({ html: 'K57-QMS2/advanced.html', path: PAGE_PATH, scripts: SCRIPTS, session });
  if (connect) {
    page.bridge.emit('board_status', 2);
    const [list] = page.bridge.callsOf('start_MediaConverter_data_refresh').map((args) => args[0].split('q'));
    for (const command of list) page.bridge.emit('replyrecvd', MODEL + command + answer(command, { i, t }));
  }
  return page;
}

const text = (page, id) => page.byId(id).textContent;
const FACTORY_IDS = ['uC_Diag_Status', 'EEPROM_WP_Status', 'PullDown_Resistor', 'Cause_LastReset', 'Reset_Code',
  'Mux_Address'];
const factoryStatus = (page) => Object.fromEntries(FACTORY_IDS.map((id) => [id, text(page, id)]));

describe('factory status', () => {
  const CASES = [
    { name: 'a healthy card after a power-up', i: HEALTHY_I, t: POWER_UP_T,
      shown: ['No Errors Detected', 'Disabled', 'Installed', 'Power-Up', '0x0082', '0x77'] },
    { name: 'first reset byte 0xFF: the second names it', t: [0x21, 0xFF, 0x04],
      shown: ['No Errors Detected', 'Disabled', 'Installed', 'SW Power-Up', '0x04ff', '0x77'] },
    { name: 'no cause in either byte', t: [0x21, 0x00, 0x00],
      shown: ['No Errors Detected', 'Disabled', 'Installed', 'Unknown', '0x0000', '0x77'] },
    { name: 'diagnostic 0x07, write protect, pull-down fitted', i: [0x70, 0x07, 0, 0, 0, 0x02, 0],
      shown: ['Unknown Error Occured', 'Enabled', 'Installed', 'Power-Up', '0x0082', '0x70'] },
    { name: 'diagnostic 0x04, no pull-down, watchdog', i: [0x77, 0x04, 0, 0, 0, 0x04, 0], t: [0x21, 0x20, 0x00],
      shown: ['Error: SFP B2 is not Responding', 'Disabled', 'Not Installed', 'Watchdog', '0x0020', '0x77'] },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const page = await openAdvanced({ i: c.i, t: c.t });
      assert.deepEqual(Object.values(factoryStatus(page)), c.shown);
      assert.equal(page.byId('read-btn').disabled, false);
      assert.equal(page.byId('save-button').disabled, false);
      assertNoPageErrors(page);
    });
  }
});

test('before the first load the table reads ND and reading and saving wait', async () => {
  const page = await openAdvanced({ connect: false });
  assert.deepEqual(Object.values(factoryStatus(page)), FACTORY_IDS.map(() => 'ND'));
  assert.equal(page.byId('read-btn').disabled, true);
  assert.equal(page.byId('save-button').disabled, true);
});

test('reading shows the cached slot and sends nothing; an uncached slot shows only its number', async () => {
  const page = await openAdvanced();
  page.bridge.clear();
  page.byId('i2c_addr').value = '57';
  page.byId('read-btn').click();
  assert.equal(text(page, 'location'), '57');
  assert.equal(text(page, '0'), '57');
  page.byId('i2c_addr').value = '58';
  page.byId('read-btn').click();
  assert.equal(text(page, 'location'), '58');
  assert.equal(text(page, '0'), '57', 'the grid keeps what it showed');
  assert.deepEqual(page.bridge.sent(), []);
  assert.deepEqual(page.bridge.callsOf('alert_dialog'), []);
});

test('a snapshot is saved as a QMS2 snapshot without reading the unit again', async () => {
  const page = await openAdvanced();
  page.bridge.clear();
  page.bridge.answers.save_file_dialog = '/tmp/qms2.json';
  page.bridge.answers.fwrite = true;
  page.byId('save-button').click();
  await page.settle();
  assert.deepEqual(page.bridge.sent(), []);
  const [[handle, json]] = page.bridge.callsOf('fwrite');
  assert.equal(handle, 3);
  const snapshot = JSON.parse(json);
  assert.equal(snapshot.fileType, 'Data Snapshot: QMS2');
  assert.equal(snapshot.I2CData.local[0][0x56][1], '82');
});

describe('loading a snapshot', () => {
  function snapshotText(fileType) {
    return JSON.stringify({ software: 'A4', timeOfSnapshot: '2026-12-13 00:10:00.000', fileType,
      I2CData: JSON.parse(offlineCache({ 0x55: Object.fromEntries(HEALTHY_I.map((b, k) => [k, b])),
        0x56: Object.fromEntries([0x21, 0xFF, 0x04].map((b, k) => [k, b])), 0x57: { 0: 0x51 } })) });
  }

  test('a QMR snapshot is refused', async () => {
    const page = await openAdvanced();
    page.bridge.answers.load_text_file = loadedFile(snapshotText('Data Snapshot: QMR'));
    page.byId('loadSnapshot').click();
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', ' Snapshot is not for an QMS system']]);
    assert.equal(page.session().offline_mode, 'false');
  });

  test('a QMS2 snapshot shows offline, its factory status and metadata', async () => {
    const page = await openAdvanced();
    page.bridge.answers.load_text_file = loadedFile(snapshotText('Data Snapshot: QMS2'));
    page.byId('loadSnapshot').click();
    await page.settle();
    assert.equal(page.session().offline_mode, 'true');
    const offline = await openAdvanced({ connect: false, session: page.session() });
    assert.equal(text(offline, 'Cause_LastReset'), 'SW Power-Up');
    assert.equal(text(offline, 'fileType'), 'Data Snapshot: QMS2');
    assert.equal(text(offline, 'fileRevision'), 'A4');
    assert.deepEqual(offline.bridge.callsOf('start_MediaConverter_data_refresh'), []);
  });
});
