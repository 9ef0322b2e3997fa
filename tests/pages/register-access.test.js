'use strict';
// Register access and system snapshots as the QMR and QMS2 advanced screens share them
// (scripts/register-access.js), on a bare page with the real runtime: the snapshot file the
// screens write, the refresh before a QMR save, and what a loaded snapshot must be before it
// replaces the cache.
process.env.TZ = 'UTC'; // the snapshot's time is local time; the fake clock starts at 11:02:07.041 UTC
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { recordNavigation } = require('./support/navigation');
const { MODEL, dataText, pageBytes } = require('./support/replies');
const { loadedFile } = require('./support/fakebridge');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js', 'scripts/register-access.js'];
const BODY = `<div id="processing_data"></div><span id="location">ND</span>
  <button id="some_button"></button>`;
const QMR_PATH = '/html/K57-QMR/advanced.html';
const QMS2_PATH = '/html/K57-QMS2/advanced.html';
const PATH = '/tmp/snapshots/unit.json';

async function openAccessPage({ path = QMR_PATH, session = {} } = {}) {
  const page = await openPage({ path, body: BODY, scripts: SCRIPTS,
    session: { board_status: '2', ...session } });
  page.visits = recordNavigation(page.window);
  page.run('init_qtcomms(() => {})');
  await page.settle();
  page.bridge.emit('ports_updated', JSON.stringify({ ports: ['<None>', 'COM3'], selected: 'COM3' }));
  page.bridge.clear();
  return page;
}

const hex2 = (value) => value.toString(16).toUpperCase().padStart(2, '0');
const space = () => new Array(128).fill(null);

// A snapshot as a QMR screen writes it, holding page 0x42 with register 0x10 = 0x5A.
function validSnapshot(fileType = 'Data Snapshot: QMR') {
  const local = [space(), space(), space()];
  local[0][0x42] = pageBytes({ 0x10: 0x5A }).map(hex2);
  return { software: 'A4', timeOfSnapshot: '2024-05-15 13:02:07.041', fileType,
    I2CData: { local, remote: [space(), space(), space()] } };
}

const alerts = (page) => page.bridge.callsOf('alert_dialog');

async function load(page, text, boardType = 'QMR') {
  page.bridge.answers.load_text_file = loadedFile(text, { path: PATH });
  page.run(`restore_register_data("${boardType}")`);
  await page.settle();
}

describe('system snapshot file', () => {
  test('is one line of JSON, members in order, the cache as it is, the local time of writing', async () => {
    const page = await openAccessPage();
    page.bridge.emit('replyrecvd', `${MODEL}v 42 00 0004\r\n01 02 0A FF `);
    const text = page.run('get_register_save_file("QMR")');
    const cache = JSON.parse(page.run('JSON.stringify(i2c)'));
    assert.equal(text, `{"software":"A4","timeOfSnapshot":"2024-05-15 11:02:07.041",` +
      `"fileType":"Data Snapshot: QMR","I2CData":${JSON.stringify(cache)}}`);
    assert.deepEqual(JSON.parse(text).I2CData.local[0][0x42].slice(0, 5), ['01', '02', '0A', 'FF', null]);
    assert.equal(JSON.parse(page.run('get_register_save_file("QMS2")')).fileType, 'Data Snapshot: QMS2');
  });
});

describe('saving a system snapshot', () => {
  // Answers every refresh read at once, except the pages in `silent`.
  function answerRefresh(page, silent = []) {
    for (let round = 0; round < 64; round += 1) {
      const sent = page.bridge.sent();
      const last = sent[sent.length - 1];
      const pageAddress = parseInt(last.substring(2, 4), 16);
      if (silent.includes(pageAddress)) page.clock.tick(5000);
      else page.bridge.emit('replyrecvd', MODEL + last + dataText(pageBytes({ 0: pageAddress })));
    }
  }

  test('on a QMR screen refreshes pages 38 to 77 one at a time, skips an unanswered one, writes and closes', async () => {
    const page = await openAccessPage();
    page.bridge.answers.save_file_dialog = PATH;
    page.bridge.answers.fwrite = true;
    page.run('save_register_data()');
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('save_file_dialog'),
      [['Save File', 'K57-X Register Data (*.json)', '', 'logging']]);
    assert.deepEqual(page.bridge.callsOf('open_replacing_file'), [[PATH]]);
    assert.equal(page.byId('processing_data').textContent, 'Refreshing register data...');
    assert.equal(page.byId('some_button').disabled, true);
    assert.deepEqual(page.bridge.sent(), ['v 38 00 100\r\n'], 'one read at a time');
    answerRefresh(page, [0x45]);
    await page.settle();
    const expected = [];
    for (let p = 0x38; p <= 0x77; p += 1) expected.push(`v ${hex2(p)} 00 100\r\n`);
    assert.deepEqual(page.bridge.sent(), expected);
    assert.equal(page.bridge.callsOf('flush').length, 1, 'the unanswered read is flushed');
    const [[handle, text]] = page.bridge.callsOf('fwrite');
    assert.equal(handle, 3);
    const written = JSON.parse(text);
    assert.equal(written.fileType, 'Data Snapshot: QMR');
    assert.equal(written.I2CData.local[0][0x77][0], '77');
    assert.equal(written.I2CData.local[0][0x45], null, 'the skipped page is not invented');
    assert.deepEqual(page.bridge.callsOf('fcommit'), [[3]], 'the file is put in place');
    assert.deepEqual(page.bridge.callsOf('fclose'), []);
    assert.deepEqual(page.bridge.callsOf('show_directory'), [[PATH]]);
    assert.equal(page.byId('processing_data').textContent, '');
    assert.equal(page.byId('some_button').disabled, false);
    assert.deepEqual(alerts(page), []);
  });

  test('on a QMS2 screen writes the cache at once', async () => {
    const page = await openAccessPage({ path: QMS2_PATH });
    page.bridge.answers.save_file_dialog = PATH;
    page.bridge.answers.fwrite = true;
    page.run('save_register_data()');
    await page.settle();
    assert.deepEqual(page.bridge.sent(), []);
    assert.equal(JSON.parse(page.bridge.callsOf('fwrite')[0][1]).fileType, 'Data Snapshot: QMS2');
  });

  // The unit lost during the reads: the reading stops there and the chosen file is dropped, so
  // that pages from before the loss never pass for a snapshot.
  const LOSSES = [
    { name: 'the board leaves Connected after 5 pages', answered: 5,
      lose: (page) => page.bridge.emit('board_status', 3), reads: 6,
      message: 'The unit was lost (board status Lost) after 5 of 64 pages had been read.' },
    { name: 'two reads in a row go unanswered after 5 pages', answered: 5,
      lose: (page) => page.clock.tick(2 * 5000), reads: 7,
      message: 'The unit was lost (the unit stopped answering) after 5 of 64 pages had been read.' },
    { name: 'the board is not connected when the save begins', board: '4', answered: 0,
      lose: () => {}, reads: 0, message: 'The unit is not connected (board status Unavailable).' },
    { name: 'a QMS2 screen whose board is lost', path: QMS2_PATH, board: '3', answered: 0,
      lose: () => {}, reads: 0, message: 'The unit is not connected (board status Lost).' },
  ];
  for (const loss of LOSSES) {
    test(`${loss.name}: nothing is written, the user is told`, async () => {
      const page = await openAccessPage({ path: loss.path, session: loss.board ? { board_status: loss.board } : {} });
      page.bridge.answers.save_file_dialog = PATH;
      page.run('save_register_data()');
      await page.settle();
      for (let k = 0; k < loss.answered; k += 1) {
        const last = page.bridge.sent().at(-1);
        page.bridge.emit('replyrecvd', MODEL + last + dataText(pageBytes({ 0: k })));
      }
      loss.lose(page);
      await page.settle();
      page.clock.tick(60000);
      await page.settle();
      assert.equal(page.bridge.sent().length, loss.reads, 'no read after the loss');
      assert.deepEqual(alerts(page), [['ERROR', `${loss.message} The snapshot was not saved: ` +
        `nothing was written to '${PATH}'.`]]);
      assert.deepEqual(page.bridge.callsOf('fwrite'), []);
      assert.deepEqual(page.bridge.callsOf('fcommit'), []);
      assert.deepEqual(page.bridge.callsOf('fclose'), [[3]], 'the replacing file is dropped');
      assert.deepEqual(page.bridge.callsOf('show_directory'), []);
      if (loss.reads > 0) assert.ok(page.bridge.callsOf('flush').length >= 1, 'the outstanding read is forgotten');
      assert.equal(page.byId('processing_data').textContent, '');
      assert.equal(page.byId('some_button').disabled, false);
    });
  }

  test('after a loss the board coming back starts nothing', async () => {
    const page = await openAccessPage();
    page.bridge.answers.save_file_dialog = PATH;
    page.run('save_register_data()');
    await page.settle();
    page.bridge.emit('board_status', 3);
    page.bridge.emit('board_status', 2);
    page.clock.tick(60000);
    await page.settle();
    assert.equal(page.bridge.sent().length, 1);
    assert.equal(alerts(page).length, 1);
  });

  // What the user is told when the file cannot be written, and that the page comes back. The
  // host commits the file only when every write reached the disk, else answers the reason.
  const FAILURES = [
    { name: 'no file chosen', dialog: '', open: 3, commit: '', alert: null, committed: [] },
    { name: 'a file that cannot be created', dialog: PATH, open: -1, commit: '',
      alert: ['ERROR', `Unable to save register data at '${PATH}'`], committed: [] },
    { name: 'a full disk', dialog: PATH, open: 4, commit: 'No space left on device',
      alert: ['ERROR', `Unable to write register data to '${PATH}' (No space left on device). ` +
        'Any file already there is unchanged.'], committed: [[4]] },
  ];
  for (const failure of FAILURES) {
    test(`${failure.name}: reported, the page live again`, async () => {
      const page = await openAccessPage({ path: QMS2_PATH });
      Object.assign(page.bridge.answers, { save_file_dialog: failure.dialog,
        open_replacing_file: failure.open, fwrite: !failure.commit, fcommit: failure.commit });
      page.run('save_register_data()');
      await page.settle();
      assert.deepEqual(alerts(page), failure.alert ? [failure.alert] : []);
      assert.deepEqual(page.bridge.callsOf('fcommit'), failure.committed);
      assert.deepEqual(page.bridge.callsOf('show_directory'), []);
      assert.equal(page.byId('processing_data').textContent, '');
      assert.equal(page.byId('some_button').disabled, false);
    });
  }
});

describe('loading a system snapshot', () => {
  test('a valid snapshot replaces the cache, keeps the metadata and goes offline', async () => {
    const page = await openAccessPage({ session: { fileName: PATH } });
    const snapshot = validSnapshot();
    delete snapshot.software;
    snapshot.I2CData.local[0] = snapshot.I2CData.local[0].slice(0, 0x43); // a file from a smaller cache
    snapshot.I2CData.local[2] = null;
    await load(page, JSON.stringify(snapshot));
    assert.deepEqual(page.bridge.callsOf('load_text_file')[0],
      ['Open File', 'K57-X Register Data (*.json)', '', 'logging']);
    const stored = JSON.parse(page.session().i2c);
    assert.equal(stored.local[0].length, 128);
    assert.equal(stored.local[2].length, 128);
    assert.equal(stored.local[0][0x42][0x10], '5A');
    assert.equal(page.run('isPageCached(0x42)'), true);
    const session = page.session();
    assert.deepEqual([session.fileType, session.fileTime, session.fileRevision],
      ['Data Snapshot: QMR', '2024-05-15 13:02:07.041', 'N/A']);
    assert.equal(session.preOfflineCOM, 'COM3');
    assert.equal(session.offline_mode, 'true');
    assert.equal(page.run('portinfo.selected'), '<None>');
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), [['<None>']]);
    assert.deepEqual(alerts(page),
      [['Entered OFFLINE data mode', "Press 'Exit Offline Mode' to return to LIVE data"]]);
    assert.deepEqual(page.visits, ['reload']);
  });

  test('while offline, a new snapshot replaces the data and reloads after the dialog, port untouched', async () => {
    const page = await openAccessPage({ session: { offline_mode: 'true', preOfflineCOM: 'COM3' } });
    page.bridge.answers.alert_dialog = 'ok';
    await load(page, JSON.stringify(validSnapshot()));
    assert.deepEqual(alerts(page),
      [['Loaded new snapshot', "Press 'Exit Offline Mode' to return to LIVE data"]]);
    assert.deepEqual(page.bridge.callsOf('update_port_selection'), []);
    assert.equal(page.session().preOfflineCOM, 'COM3');
    assert.deepEqual(page.visits, ['reload']);
  });

  test('a QMS2 screen takes only QMS2 snapshots', async () => {
    const page = await openAccessPage({ path: QMS2_PATH });
    await load(page, JSON.stringify(validSnapshot()), 'QMS2');
    assert.deepEqual(alerts(page), [['ERROR', ' Snapshot is not for an QMS system']]);
    await load(page, JSON.stringify(validSnapshot('Data Snapshot: QMS2')), 'QMS2');
    assert.equal(page.session().offline_mode, 'true');
  });

  // Each case damages a valid snapshot; the message names the first bad place.
  const REFUSED = [
    { name: 'an empty file', text: '', message: 'No file selected // File was empty' },
    // Refused by the host before reading: the size, or the system's reason, is named.
    { name: 'a file of 200 MB', text: '', host: { tooLarge: true, size: 200 * 1024 * 1024 },
      message: "'/new.json' is 200.0 MB (209715200 bytes), larger than any snapshot file can be " +
        '(at most 4.0 MB); it was not read.' },
    { name: 'a file that cannot be read', text: '', host: { error: 'Permission denied' },
      message: "Unable to read '/new.json': Permission denied" },
    { name: 'text that is not JSON', text: '{"I2CData":',
      message: /^This is not a snapshot file \(it is not JSON text\): .*JSON/ },
    { name: 'text with bytes that are not text', text: '\u0000\u0001PK\u0003\u0004',
      message: /^This is not a snapshot file \(it is not JSON text\): Unexpected token/ },
    { name: 'JSON that is not an object', text: '[1,2]', message: 'No valid data found' },
    { name: 'no I2CData', edit: (s) => { delete s.I2CData; }, message: 'No valid data found' },
    { name: 'no local side', edit: (s) => { delete s.I2CData.local; }, message: 'No valid data found' },
    { name: 'a QMS2 snapshot', edit: (s) => { s.fileType = 'Data Snapshot: QMS2'; },
      message: ' Snapshot is not for an QMR system' },
    { name: 'no file type', edit: (s) => { delete s.fileType; }, message: ' Snapshot is not for an QMR system' },
    { name: '129 page slots', edit: (s) => { s.I2CData.local[0].push(null); },
      message: " memory space '0' has too many entries: 129" },
    { name: 'a memory space that is an object', edit: (s) => { s.I2CData.local[0] = { 66: [] }; },
      message: " memory space '0' is not an array" },
    { name: 'a second memory space that is text', edit: (s) => { s.I2CData.local[1] = '00'; },
      message: " memory space '1' is not an array" },
    { name: 'a far memory space too long', edit: (s) => { s.I2CData.remote[2] = new Array(130).fill(null); },
      message: " remote memory space '2' has too many entries: 130" },
    { name: 'two memory spaces', edit: (s) => { s.I2CData.local.pop(); },
      message: 'i2cdata.local is not an array of 3 memory spaces' },
    { name: 'no far side', edit: (s) => { delete s.I2CData.remote; },
      message: 'i2cdata.remote is not an array of 3 memory spaces' },
    { name: 'a page that is text', edit: (s) => { s.I2CData.local[0][0x42] = '5A'; },
      message: 'i2cdata.local[0][66] is not an array' },
    { name: 'a page of 257 registers', edit: (s) => { s.I2CData.local[0][0x42].push('00'); },
      message: 'i2cdata.local[0][66] has too many register entries: 257' },
    ...[['markup', '<img src=x onerror=alert(1)>'], ['one digit', '5'], ['three digits', '05A'],
      ['a number', 90], ['not hexadecimal', 'G1'], ['a prefix', '0x'], ['a list', ['5A']]]
      .map(([what, cell]) => ({ name: `a cell that is ${what}`,
        edit: (s) => { s.I2CData.local[0][0x42][0x10] = cell; },
        message: 'i2cdata.local[0][66][16] is not null or two hexadecimal digits' })),
    { name: 'a bad cell on the far side', edit: (s) => { s.I2CData.remote[1][3] = ['00', 'ZZ']; },
      message: 'i2cdata.remote[1][3][1] is not null or two hexadecimal digits' },
    { name: 'a revision that is not text', edit: (s) => { s.software = { v: 1 }; },
      message: '"software" is not a text' },
  ];

  for (const refused of REFUSED) {
    test(`refuses ${refused.name}; cache, mode, port and metadata stay`, async () => {
      const before = { fileName: '/old.json', fileType: 'Data Snapshot: QMR', fileTime: 'then',
        fileRevision: 'A4' };
      const page = await openAccessPage({ session: before });
      page.bridge.emit('replyrecvd', `${MODEL}v 43 00 0002\r\n11 22 `);
      page.clock.tick(page.run('CACHE_PERSIST_MS'));
      const cacheBefore = page.session().i2c;
      let text = refused.text;
      if (text === undefined) {
        const snapshot = validSnapshot();
        refused.edit(snapshot);
        text = JSON.stringify(snapshot);
      }
      // The host names the chosen file before its text arrives.
      page.bridge.answers.load_text_file = () => {
        page.window.sessionStorage.setItem('fileName', '/new.json');
        return loadedFile(text, { path: '/new.json', ...refused.host });
      };
      page.run('restore_register_data("QMR")');
      await page.settle();
      const shown = alerts(page);
      assert.equal(shown.length, 1);
      assert.equal(shown[0][0], 'ERROR');
      if (refused.message instanceof RegExp) assert.match(shown[0][1], refused.message);
      else assert.equal(shown[0][1], refused.message);
      const session = page.session();
      assert.equal(session.i2c, cacheBefore);
      assert.equal(page.run('JSON.stringify(i2c)'), cacheBefore);
      assert.equal(session.offline_mode, 'false');
      for (const [key, value] of Object.entries(before)) assert.equal(session[key], value, key);
      assert.equal(session.preOfflineCOM, undefined);
      assert.deepEqual(page.bridge.callsOf('update_port_selection'), []);
      assert.deepEqual(page.visits, []);
    });
  }
});
