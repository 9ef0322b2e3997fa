'use strict';
// The QMR advanced screen with its own markup and real scripts: the hexadecimal entry rules of
// its four boxes, reading a page into the grid, writing a register and reading it back, the
// time-outs, and the screen offline with a loaded snapshot.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { htmlBody } = require('./support/headerframe');
const { recordNavigation } = require('./support/navigation');
const { MODEL, dataText, pageBytes } = require('./support/replies');
const { loadedFile } = require('./support/fakebridge');
const { offlineCache, assertNoPageErrors } = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'K57-QMR/scripts/EX-enumerations.js', 'K57-QMR/scripts/VDX-enumerations.js',
  'K57-QMR/scripts/DX-enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js',
  'scripts/register-access.js', 'K57-QMR/scripts/stack-config.js', 'K57-QMR/scripts/advanced.js'];

async function openAdvanced(session = { board_status: '2' }) {
  const page = await openPage({ path: '/html/K57-QMR/advanced.html',
    body: htmlBody('K57-QMR/advanced.html'), scripts: SCRIPTS, session });
  page.visits = recordNavigation(page.window);
  await page.settle();
  return page;
}

const cellTexts = (page, from, to) => {
  const texts = [];
  for (let r = from; r < to; r += 1) texts.push(page.byId(String(r)).textContent);
  return texts;
};

// Presses a key in a box whose text and selection are set first; true when the key goes in.
function press(page, id, { value = '', start = value.length, end = start, key }) {
  const box = page.byId(id);
  box.value = value;
  box.setSelectionRange(start, end);
  const event = new page.window.KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  return box.dispatchEvent(event);
}

describe('advanced screen', () => {
  test('starts with the grid and its headings, and stops the polling', async () => {
    const page = await openAdvanced();
    assert.equal(page.document.body.style.visibility, 'visible');
    assert.equal(page.bridge.callsOf('stop_data_refresh').length, 1);
    const rows = page.document.querySelectorAll('#register_grid tr');
    assert.equal(rows.length, 17);
    assert.deepEqual([...rows[0].children].map((c) => c.textContent).slice(0, 3), ['', '00', '01']);
    assert.equal(rows[0].lastElementChild.textContent, '0F');
    assert.equal(rows[16].firstElementChild.textContent, '0xF0:');
    assert.deepEqual(cellTexts(page, 0, 256), new Array(256).fill('00'));
    assert.equal(page.byId('location').textContent, 'ND');
    assert.deepEqual(['i2c_addr', 'i2c_addrW', 'write_register', 'write_value'].map((id) => page.byId(id).value),
      ['43', '42', '0', '0']);
    assertNoPageErrors(page);
  });

  // Typing into the four boxes: page boxes go up to 80, register and value boxes up to FF.
  const KEYS = [
    { box: 'i2c_addr', value: '', key: '8', accepted: true },
    { box: 'i2c_addr', value: '8', key: '1', accepted: false, why: '81 is above 80' },
    { box: 'i2c_addr', value: '8', key: '0', accepted: true },
    { box: 'i2c_addr', value: '8', start: 0, key: '1', accepted: true, why: '18, typed before the 8' },
    { box: 'i2c_addr', value: '80', start: 0, end: 2, key: 'F', accepted: true, why: 'replaces the selection' },
    { box: 'i2c_addr', value: '80', start: 1, end: 2, key: 'f', accepted: false, why: '8F' },
    { box: 'i2c_addr', value: '43', key: '0', accepted: false, why: 'three digits' },
    { box: 'i2c_addr', value: '', key: 'g', accepted: false },
    { box: 'i2c_addr', value: '', key: ' ', accepted: false },
    { box: 'i2c_addrW', value: 'F', key: 'F', accepted: false, why: 'FF is above 80' },
    { box: 'write_register', value: 'F', key: 'F', accepted: true },
    { box: 'write_value', value: 'a', key: 'B', accepted: true },
    { box: 'write_value', value: '', key: 'Backspace', accepted: true, why: 'editing keys work' },
    { box: 'write_value', value: '5A', key: 'ArrowLeft', accepted: true },
  ];
  for (const entry of KEYS) {
    test(`${entry.box}: "${entry.key}" after "${entry.value}" is ${entry.accepted ? 'taken' : 'refused'}${entry.why ? ` (${entry.why})` : ''}`, async () => {
      const page = await openAdvanced();
      assert.equal(press(page, entry.box, entry), entry.accepted);
    });
  }

  test('pasted text that no key could have typed is put back', async () => {
    const page = await openAdvanced();
    const box = page.byId('i2c_addr');
    for (const [text, kept] of [['7F', '7F'], ['zz', '7F'], ['81', '7F'], ['', ''], ['5', '5']]) {
      box.value = text;
      box.dispatchEvent(new page.window.Event('input', { bubbles: true }));
      assert.equal(box.value, kept, text);
    }
  });

  test('Enter reads the page box, and reading fills the grid from the reply', async () => {
    const page = await openAdvanced();
    page.bridge.clear();
    press(page, 'i2c_addr', { value: '4a', key: 'Enter' });
    assert.deepEqual(page.bridge.sent(), ['v 4A 00 0100\r\n']);
    assert.equal(page.byId('location').textContent, '4A');
    assert.equal(page.byId('write-btn').disabled, true, 'the page waits for the reply');
    // A short answer: the registers it lacks are shown as not read.
    page.bridge.emit('replyrecvd', `${MODEL}v 4A 00 0100\r\n${dataText(pageBytes({ 0: 0x12, 15: 0xAB }).slice(0, 16))}`);
    assert.equal(page.byId('write-btn').disabled, false);
    assert.deepEqual(cellTexts(page, 0, 2), ['12', '00']);
    assert.equal(page.byId('15').textContent, 'AB');
    assert.equal(page.byId('16').textContent, '--');
    assert.equal(page.byId('0').classList.contains('cell-updated'), true);
    page.clock.tick(1000);
    assert.equal(page.byId('0').classList.contains('cell-updated'), false);
    // A later reply belongs to no read.
    page.bridge.emit('replyrecvd', `${MODEL}v 4A 00 0100\r\n${dataText(pageBytes({ 0: 0x99 }))}`);
    assert.equal(page.byId('0').textContent, '12');
    assertNoPageErrors(page);
  });

  test('an unanswered read gives the page back after 5000 ms, the grid unchanged', async () => {
    const page = await openAdvanced();
    page.run('set_show_debug_comms(true)');
    page.byId('read-btn').click();
    page.clock.tick(4999);
    assert.equal(page.byId('read-btn').disabled, true);
    assert.equal(page.bridge.callsOf('flush').length, 0);
    page.clock.tick(1);
    assert.equal(page.byId('read-btn').disabled, false);
    assert.equal(page.bridge.callsOf('flush').length, 1);
    assert.equal(page.byId('serial_data').textContent, 'COMMAND TIMED OUT');
    assert.deepEqual(cellTexts(page, 0, 256), new Array(256).fill('00'));
  });

  test('Enter writes a register, and 1500 ms after the reply the page is read back into the grid', async () => {
    const page = await openAdvanced();
    page.bridge.clear();
    page.byId('write_register').value = '10';
    press(page, 'write_value', { value: '5a', key: 'Enter' });
    assert.deepEqual(page.bridge.sent(), ['w 42 01 5A 10\r\n']);
    page.bridge.emit('replyrecvd', `${MODEL}w 42 01 5A 10\r\n`);
    page.clock.tick(1499);
    assert.equal(page.bridge.sent().length, 1);
    page.clock.tick(1);
    assert.deepEqual(page.bridge.sent(), ['w 42 01 5A 10\r\n', 'v 42 0 0100\r\n']);
    assert.equal(page.byId('location').textContent, '42');
    assert.equal(page.byId('read-btn').disabled, true);
    page.bridge.emit('replyrecvd', `${MODEL}v 42 0 0100\r\n${dataText(pageBytes({ 0x10: 0x5A }))}`);
    assert.equal(page.byId('16').textContent, '5A');
    assert.equal(page.byId('read-btn').disabled, false);
    assertNoPageErrors(page);
  });

  test('a refused read leaves the grid as it was; a refused write is told and still read back', async () => {
    const page = await openAdvanced();
    page.bridge.emit('replyrecvd', `${MODEL}v 42 00 0100\r\n${dataText(pageBytes({ 0: 0x77 }))}`); // cached earlier
    page.byId('i2c_addr').value = '42';
    page.byId('read-btn').click();
    page.bridge.emit('updatemoduledata', 'COMMAND FAILED');
    page.bridge.emit('replyrecvd', `${MODEL}v 42 00 0100\r\n`);
    assert.equal(page.byId('read-btn').disabled, false);
    assert.equal(page.byId('0').textContent, '00', 'the cache is not shown as the answer');
    assert.equal(page.byId('processing_data').textContent, 'COMMAND FAILED');
    page.byId('write-btn').click();
    assert.equal(page.byId('processing_data').textContent, '');
    page.bridge.emit('updatemoduledata', 'COMMAND FAILED');
    page.bridge.emit('replyrecvd', `${MODEL}w 42 01 00 00\r\n`);
    page.clock.tick(1500);
    page.bridge.emit('updatemoduledata', 'COMMAND SUCCESSFUL');
    page.bridge.emit('replyrecvd', `${MODEL}v 42 0 0100\r\n${dataText(pageBytes({ 0: 0x66 }))}`);
    assert.equal(page.byId('0').textContent, '66');
    assert.equal(page.byId('processing_data').textContent, 'COMMAND FAILED');
    assertNoPageErrors(page);
  });

  // Either step of a write left unanswered: the page comes back, the queue is flushed.
  for (const [step, answered, waitMs] of [['the write', 0, 5000], ['the read-back', 1, 1500 + 1000]]) {
    test(`an unanswered ${step} gives the page back`, async () => {
      const page = await openAdvanced();
      page.byId('write-btn').click();
      if (answered) page.bridge.emit('replyrecvd', `${MODEL}w 42 01 00 00\r\n`);
      page.clock.tick(waitMs - 1);
      assert.equal(page.byId('write-btn').disabled, true);
      page.clock.tick(1);
      assert.equal(page.byId('write-btn').disabled, false);
      assert.equal(page.bridge.callsOf('flush').length, 1);
    });
  }

  test('offline, only reading the snapshot is possible, from the cache, with the file metadata shown', async () => {
    const page = await openAdvanced({ board_status: '2', offline_mode: 'true',
      i2c: offlineCache({ 0x43: { 0: 0x3C, 255: 0xEE } }), fileName: '/data/unit <1>.json',
      fileType: 'Data Snapshot: QMR', fileTime: '2024-05-15 13:02:07.041', fileRevision: 'A4' });
    const live = [...page.document.querySelectorAll('main input, main button, .screen-buttons button')]
      .filter((control) => !control.disabled).map((control) => control.id).sort();
    assert.deepEqual(live, ['backButton', 'i2c_addr', 'loadSnapButton', 'read-btn']);
    assert.equal(page.byId('save-button').className, 'btn_unavailable vertical-center');
    assert.deepEqual(['fileName', 'fileType', 'fileTime', 'fileRevision'].map((id) => page.byId(id).textContent),
      ['/data/unit <1>.json', 'Data Snapshot: QMR', '2024-05-15 13:02:07.041', 'A4']);
    page.bridge.clear();
    page.byId('read-btn').click();
    assert.deepEqual(page.bridge.sent(), []);
    assert.equal(page.byId('0').textContent, '3C');
    assert.equal(page.byId('255').textContent, 'EE');
    page.byId('i2c_addr').value = '44';
    page.byId('read-btn').click();
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', 'Data not available in log file']]);
    assert.equal(page.byId('location').textContent, '44');
    page.byId('backButton').click();
    assert.deepEqual(page.visits, ['qrc:/html/K57-QMR/stack-view.html']);
    assertNoPageErrors(page);
  });

  test('offline without metadata says so; online the metadata is left alone', async () => {
    const offline = await openAdvanced({ offline_mode: 'true' });
    assert.equal(offline.byId('fileTable').textContent, 'Metadata Not Available');
    const online = await openAdvanced({ board_status: '2', fileType: 'Data Snapshot: QMR' });
    assert.equal(online.byId('fileType').textContent, 'ND');
    const written = await openAdvanced({ board_status: '2', fileType: 'Stack Configuration',
      wroteCommands: 'true' });
    assert.equal(written.byId('fileType').textContent, 'Stack Configuration');
  });

  test('the snapshot buttons save and load with the QMR board type', async () => {
    const page = await openAdvanced();
    page.byId('save-button').click();
    assert.equal(page.byId('processing_data').textContent, 'Select file...');
    await page.settle(); // no file chosen
    assert.equal(page.byId('processing_data').textContent, '');
    page.bridge.answers.load_text_file = loadedFile(JSON.stringify({ fileType: 'Data Snapshot: QMS2',
      I2CData: { local: [] } }));
    page.byId('loadSnapButton').click();
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', ' Snapshot is not for an QMR system']]);
  });
});
