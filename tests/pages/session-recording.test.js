'use strict';
// Session recording in the page runtime: the records it writes, byte for byte, beside the
// communication log (one writer, two page sets), the board status records, a failed write and
// offline mode.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { MODEL, pageReply, dataText } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];
const TIME = '2024-05-15 13:02:07.041';
const PATH = '/home/tech/K57-QMR-COM3-20240515-130207.vdrec';
const SESSION = { board: 'K57-QMR', port: 'COM3', unit: 'QMR2401A' };
const LOG = 4;
const RECORDING = 5;

async function openRecordingPage({ session = {}, fwrite } = {}) {
  const page = await openPage({ scripts: SCRIPTS, session: { board_status: '2', ...session } });
  page.bridge.answers.open_recording_file = RECORDING;
  page.bridge.answers.fwrite = fwrite ?? true;
  page.run(`window.reloads = 0; reloadScreen = function () { reloads += 1; };
    window.recordingHook = []; window.on_session_recording = function (flag) { recordingHook.push(flag); };
    // A fixed clock reading keeps the records comparable.
    getCurrentTimeString = function () { return ${JSON.stringify(TIME)}; };
    init_qtcomms(function () {});`);
  await page.settle();
  return page;
}

async function startRecording(page, session = SESSION) {
  page.run(`startSessionRecording(${JSON.stringify(PATH)}, ${JSON.stringify(session)})`);
  await page.settle();
}

// The lines written to a handle, in order.
function linesTo(page, handle) {
  return page.bridge.callsOf('fwrite').filter(([h]) => h === handle).map(([, text]) => text);
}

function cells(registers = {}) {
  return Array.from({ length: 256 }, (_, r) => (r in registers ? registers[r] : '00'));
}

const entryText = (page, reg) => `{"module":"local","memoryspace":0,"page":"${page}","reg":${JSON.stringify(reg)}}`;

describe('session recording records', () => {
  test('each kind of record, members in order, one line each', async () => {
    const page = await openRecordingPage();
    page.bridge.emit('replyrecvd', pageReply(0x43, { 5: 0x7F }));
    await startRecording(page);
    page.bridge.emit('replyrecvd', pageReply(0x42, { 6: 0x10 }));
    page.bridge.emit('replyrecvd', `${MODEL}i\r\n${dataText([1, 2, 3, 4, 5, 6, 7])}`);
    page.bridge.emit('board_status', 3);
    page.run('stopSessionRecording()');
    await page.settle();

    const idata = Array.from({ length: 256 }, (_, r) => (r < 7 ? `0${r + 1}` : null));
    const expected = [
      { kind: 'header', line: `{"description":"header","datetime":"${TIME}","state":[${entryText('0x43', cells({ 5: '7F' }))}]}` },
      { kind: 'session', line: `{"description":"session","datetime":"${TIME}","state":[],"board":"K57-QMR","port":"COM3","unit":"QMR2401A"}` },
      { kind: 'status', line: `{"description":"status","datetime":"${TIME}","state":[],"board":"Connected"}` },
      { kind: 'delta', line: `{"description":"delta","datetime":"${TIME}","state":[${entryText('0x42', cells({ 6: '10' }))}]}` },
      { kind: 'delta of a pseudo-page', line: `{"description":"delta","datetime":"${TIME}","state":[${entryText('0x55', idata)}]}` },
      { kind: 'status change', line: `{"description":"status","datetime":"${TIME}","state":[],"board":"Lost"}` },
      { kind: 'end', line: `{"description":"end","datetime":"${TIME}","state":[]}` },
    ];
    const lines = linesTo(page, RECORDING);
    assert.equal(lines.length, expected.length);
    expected.forEach(({ kind, line }, k) => assert.equal(lines[k], `${line}\r\n`, kind));
    assert.deepEqual(page.bridge.callsOf('open_recording_file'), [[PATH]]);
    assert.deepEqual(page.bridge.callsOf('fclose'), [[RECORDING]]);
    assert.deepEqual(page.run('recordingHook'), [true, false]);
    assert.equal(page.run('reloads'), 0, 'recording needs no reload');
    assert.equal(page.session().session_record_handle, '-1');
  });

  test('the header record holds every cached page: local then remote, memory space by memory space, by address', async () => {
    const page = await openRecordingPage();
    for (const p of [0x62, 0x38, 0x43]) page.bridge.emit('replyrecvd', pageReply(p));
    page.run(`i2c.remote[0][0x10] = new Array(256).fill("01");
      i2c.local[2][0x02] = new Array(256).fill("02");
      i2c.local[1][0x7F] = new Array(256).fill(null);`);
    await startRecording(page);
    const header = JSON.parse(linesTo(page, RECORDING)[0]);
    assert.deepEqual(header.state.map((e) => `${e.module}/${e.memoryspace}/${e.page}`),
      ['local/0/0x38', 'local/0/0x43', 'local/0/0x62', 'local/1/0x7f', 'local/2/0x2', 'remote/0/0x10']);
    assert.ok(header.state.every((e) => e.reg.length === 256));
  });

  test('an empty cache starts with an empty header; no unit gives an empty unit', async () => {
    const page = await openRecordingPage({ session: { board_status: '0' } });
    await startRecording(page, { board: 'K57-XFP', port: '<None>', unit: '' });
    const [header, session, status] = linesTo(page, RECORDING).map((line) => JSON.parse(line));
    assert.deepEqual(header.state, []);
    assert.deepEqual([session.board, session.port, session.unit], ['K57-XFP', '<None>', '']);
    assert.equal(status.board, 'None');
  });
});

describe('one writer, two page sets', () => {
  // With the communication log and a session recording both running: which file gets a delta.
  const CASES = [
    { name: 'a page of both sets', reply: pageReply(0x42), log: 1, recording: 1 },
    { name: 'a page the log leaves out', reply: pageReply(0x38), log: 0, recording: 1 },
    { name: 'a QMR status reply ("i")', reply: `${MODEL}i\r\n${dataText([1, 2, 3, 4, 5, 6, 7])}`, log: 0, recording: 1 },
    { name: 'a log page read without data', reply: `${MODEL}v 42 00 0100\r\n`, log: 1, recording: 0 },
    { name: 'a write to a log page', reply: `${MODEL}w 42 01 3C 06\r\n`, log: 1, recording: 0 },
    { name: 'the XFP probe', reply: `${MODEL}z\r\n01 `, log: 0, recording: 0 },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const page = await openRecordingPage({ session: { clog_file_handle: String(LOG), clog_file_path: '/tmp/log.txt' } });
      await startRecording(page);
      const before = { log: linesTo(page, LOG).length, recording: linesTo(page, RECORDING).length };
      page.bridge.emit('replyrecvd', c.reply);
      assert.equal(linesTo(page, LOG).length - before.log, c.log, 'log');
      assert.equal(linesTo(page, RECORDING).length - before.recording, c.recording, 'recording');
      if (c.log && c.recording) assert.equal(linesTo(page, LOG).at(-1), linesTo(page, RECORDING).at(-1));
    });
  }

  test('the log keeps its page set and its own start and stop', async () => {
    const page = await openRecordingPage();
    page.bridge.answers.fopen = LOG;
    await startRecording(page);
    page.run('startRecordingCLog("/tmp/log.txt")');
    await page.settle();
    assert.equal(JSON.parse(linesTo(page, LOG)[0]).state.length, 33);
    assert.equal(page.run('reloads'), 1, 'the log reloads the screen');
    page.run('stopRecordingCLog()');
    assert.deepEqual(page.bridge.callsOf('fclose'), [[LOG]]);
    assert.equal(page.run('sessionRecordingActive()'), true);
    page.bridge.emit('replyrecvd', pageReply(0x42));
    assert.equal(linesTo(page, LOG).length, 1);
  });
});

describe('board status records', () => {
  const statuses = (page) => linesTo(page, RECORDING).map((line) => JSON.parse(line))
    .filter((record) => record.description === 'status').map((record) => record.board);

  test('one record at each change the page sees', async () => {
    const page = await openRecordingPage();
    await startRecording(page);
    for (const status of [2, 3, 3, 4, 1, 2, 2]) page.bridge.emit('board_status', status);
    assert.deepEqual(statuses(page), ['Connected', 'Lost', 'Unavailable', 'Connecting', 'Connected']);
  });

  test('the next screen compares with the last status written, at its load and at each signal', async () => {
    const first = await openRecordingPage();
    await startRecording(first);
    const carried = first.session();
    const CASES = [
      // The host's status changed while the screens changed and the page restored it.
      { name: 'changed before the load', session: { board_status: '3' }, signals: [], written: ['Lost'] },
      // The host repeats its status to the new page (request_state).
      { name: 'repeated after the load', session: {}, signals: [2], written: [] },
      { name: 'changed after the load', session: {}, signals: [3, 2], written: ['Lost', 'Connected'] },
    ];
    for (const c of CASES) {
      const page = await openRecordingPage({ session: { ...carried, ...c.session } });
      for (const status of c.signals) page.bridge.emit('board_status', status);
      assert.deepEqual(statuses(page), c.written, c.name);
    }
  });

  test('no status record without a recording', async () => {
    const page = await openRecordingPage({ session: { session_record_handle: '-1', session_record_status: 'Connected' } });
    page.bridge.emit('board_status', 3);
    assert.deepEqual(page.bridge.callsOf('fwrite'), []);
  });
});

describe('starting, stopping, failing', () => {
  test('a failed write stops the recording once, naming the file and the host\'s reason', async () => {
    const page = await openRecordingPage({ fwrite: (handle, text) => !text.startsWith('{"description":"delta"') });
    page.bridge.answers.file_error = 'No space left on device';
    await startRecording(page);
    // Two replies whose writes fail before the first failure is known.
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.bridge.emit('replyrecvd', pageReply(0x43));
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('alert_dialog'),
      [['ERROR', `Recording stopped: could not write ${PATH}: No space left on device`]]);
    const order = page.bridge.calls.map((call) => call.method).filter((m) => m === 'file_error' || m === 'fclose');
    assert.deepEqual(order, ['file_error', 'fclose'], 'the reason is asked before the file closes');
    assert.deepEqual(page.bridge.callsOf('fclose'), [[RECORDING]]);
    assert.equal(page.run('sessionRecordingActive()'), false);
    assert.deepEqual(page.run('recordingHook'), [true, false]);
    const written = linesTo(page, RECORDING).length;
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.bridge.emit('board_status', 3);
    assert.equal(linesTo(page, RECORDING).length, written, 'nothing more is written, not even an end record');
  });

  test('a failure without a reason still names the file', async () => {
    const page = await openRecordingPage({ fwrite: false });
    page.bridge.answers.file_error = '';
    await startRecording(page);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', `Recording stopped: could not write ${PATH}`]]);
  });

  test('a file that cannot be created starts nothing; a second start is refused', async () => {
    const page = await openRecordingPage();
    page.bridge.answers.open_recording_file = -1;
    await startRecording(page);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', `Recording not started: could not create ${PATH}`]]);
    assert.deepEqual(page.bridge.callsOf('fwrite'), []);
    assert.equal(page.run('sessionRecordingActive()'), false);

    page.bridge.answers.open_recording_file = RECORDING;
    await startRecording(page);
    page.bridge.clear();
    await startRecording(page);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', 'Recording is already active']]);
    assert.deepEqual(page.bridge.callsOf('open_recording_file'), []);
  });

  test('the recording carries across screens: the next one writes its deltas and can stop it', async () => {
    const first = await openRecordingPage();
    await startRecording(first);
    const page = await openRecordingPage({ session: first.session() });
    assert.deepEqual(page.run('sessionRecording()'),
      { handle: RECORDING, path: PATH, startMs: page.run('Date.now()') });
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.run('stopSessionRecording()');
    page.run('stopSessionRecording()');
    assert.deepEqual(linesTo(page, RECORDING).map((line) => JSON.parse(line).description), ['delta', 'end']);
    assert.deepEqual(page.bridge.callsOf('fclose'), [[RECORDING]]);
  });

  test('entering offline mode ends a recording cleanly; a snapshot still switches as before', async () => {
    const page = await openRecordingPage();
    await startRecording(page);
    page.run('setOfflineMode(true)');
    assert.equal(JSON.parse(linesTo(page, RECORDING).at(-1)).description, 'end');
    assert.deepEqual(page.bridge.callsOf('fclose'), [[RECORDING]]);
    assert.equal(page.session().offline_mode, 'true');
    assert.equal(page.run('reloads'), 1);
  });
});
