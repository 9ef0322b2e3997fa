'use strict';
// Communication log records, byte for byte, and offline mode.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { pageReply } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];
const NEAR_LOG_PAGES = [0x08, 0x09, 0x0A, 0x0D, 0x0F, 0x10, 0x11, 0x18, 0x19, 0x21, 0x30, 0x31, 0x32,
  0x33, 0x36, 0x43, 0x40, 0x41, 0x42, 0x45, 0x47, 0x48, 0x49, 0x50, 0x51, 0x59, 0x68, 0x69, 0x6A,
  0x6B, 0x6E];

async function openLoggingPage(options = {}) {
  const page = await openPage({ scripts: SCRIPTS, ...options });
  page.run(`window.reloads = 0; reloadScreen = function () { reloads += 1; };
    window.recording = []; window.on_recording_active = function (flag) { recording.push(flag); };
    // A fixed clock reading keeps the records comparable.
    getCurrentTimeString = function () { return '2024-05-15 13:02:07.041'; };
    init_qtcomms(function () {});`);
  await page.settle();
  return page;
}

function writes(page) {
  return page.bridge.callsOf('fwrite');
}

describe('communication log', () => {
  test('starting writes a header record of 33 entries in table order, uncached pages as null', async () => {
    const page = await openLoggingPage();
    page.bridge.emit('replyrecvd', pageReply(0x42, { 0: 0xAB }));
    page.run('startRecordingCLog("/tmp/log.txt")');
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('fopen'), [['/tmp/log.txt']]);
    assert.equal(page.session().clog_file_handle, '3');
    assert.equal(page.session().clog_file_path, '/tmp/log.txt');
    assert.deepEqual(page.run('recording'), [true]);
    assert.equal(page.run('reloads'), 1);

    const [[handle, text]] = writes(page);
    assert.equal(handle, 3);
    assert.ok(text.endsWith('}\r\n'));
    assert.ok(text.startsWith('{"description":"header","datetime":"2024-05-15 13:02:07.041","state":[{"module":"local","memoryspace":0,"page":"0x8","reg":null}'));
    const record = JSON.parse(text);
    assert.deepEqual(Object.keys(record), ['description', 'datetime', 'state']);
    assert.equal(record.state.length, 33);
    assert.deepEqual(record.state.map((entry) => `${entry.memoryspace}:${entry.page}`),
      [...NEAR_LOG_PAGES.map((p) => `0:0x${p.toString(16)}`), '2:0x1', '2:0x2']);
    assert.ok(record.state.every((entry) => entry.module === 'local'));
    const fpga0 = record.state.find((entry) => entry.page === '0x42');
    assert.deepEqual(Object.keys(fpga0), ['module', 'memoryspace', 'page', 'reg']);
    assert.equal(fpga0.reg.length, 256);
    assert.equal(fpga0.reg[0], 'AB');
  });

  test('a reply for a log page writes one delta record; other pages write none', async () => {
    const page = await openLoggingPage({ session: { clog_file_handle: '4', clog_file_path: '/tmp/l.txt' } });
    page.bridge.emit('replyrecvd', pageReply(0x38));
    assert.deepEqual(writes(page), []);
    page.bridge.emit('replyrecvd', pageReply(0x42, { 1: 0x11 }));
    const cells = Array.from({ length: 256 }, (_, r) => (r === 1 ? '11' : '00'));
    const expected = `{"description":"delta","datetime":"2024-05-15 13:02:07.041","state":[{"module":"local","memoryspace":0,"page":"0x42","reg":${JSON.stringify(cells)}}]}\r\n`;
    assert.deepEqual(writes(page), [[4, expected]]);
  });

  test('while recording the polling list carries the log pages after the screen\'s own', async () => {
    const page = await openLoggingPage({ session: { clog_file_handle: '4' } });
    page.run(`var specs = { dataset: { oneshot: { local: [[]], remote: [] }, refresh: { local: [[0x38, 0x42]], remote: [] } }, elements: [] };
      startDataRefresh();`);
    const [[list]] = page.bridge.callsOf('start_data_refresh');
    const pages = list.split(',').map((cmd) => parseInt(cmd.split(' ')[1], 16));
    assert.deepEqual(pages.slice(0, 2), [0x38, 0x42]);
    assert.equal(pages.filter((p) => p === 0x42).length, 1, 'no page twice');
    assert.deepEqual(pages.slice(-2), [0x01, 0x02], 'memory space 2 pages are read by address');
    assert.equal(pages.length, 2 + 30 + 2);
  });

  test('starting twice shows the error; stopping closes, shows the folder and reloads', async () => {
    const page = await openLoggingPage({ session: { clog_file_handle: '4', clog_file_path: '/tmp/l.txt' } });
    page.run('startRecordingCLog("/tmp/other.txt")');
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', 'Recording is already active']]);
    assert.deepEqual(page.bridge.callsOf('fopen'), []);
    page.run('stopRecordingCLog()');
    assert.deepEqual(page.bridge.callsOf('fclose'), [[4]]);
    assert.deepEqual(page.bridge.callsOf('show_directory'), [['/tmp/l.txt']]);
    assert.equal(page.session().clog_file_handle, '-1');
    assert.equal(page.run('clogRecordingActive()'), false);
    assert.deepEqual(page.run('recording'), [false]);
    page.run('stopRecordingCLog()');
    assert.equal(page.bridge.callsOf('fclose').length, 1, 'a stop without a recording changes nothing');
    assert.equal(page.run('reloads'), 1);
  });

  test('a file that cannot be opened records nothing but still reloads', async () => {
    const page = await openLoggingPage();
    page.bridge.answers.fopen = -1;
    page.run('startRecordingCLog("/nowhere/log.txt")');
    await page.settle();
    assert.equal(page.session().clog_file_handle, undefined);
    assert.deepEqual(writes(page), []);
    assert.equal(page.run('reloads'), 1);
  });

  test('isclogPage knows the log set and refuses unknown modules and memory spaces', async () => {
    const page = await openLoggingPage();
    const cases = [['local', 0, 0x42, true], ['local', 0, 0x38, false], ['local', 2, 0x01, true],
      ['local', 1, 0x42, false], ['remote', 0, 0x42, false], ['elsewhere', 0, 0x42, false], ['local', 7, 0x42, false]];
    for (const [module, space, p, expected] of cases) {
      assert.equal(page.run(`isclogPage(${JSON.stringify(module)}, ${space}, ${p})`), expected, `${module} ${space} ${p}`);
    }
  });
});

describe('offline mode', () => {
  test('off by default and stored on first use; leaving it empties the cache and reloads', async () => {
    const page = await openLoggingPage();
    assert.equal(page.run('offlineModeEnabled()'), false);
    assert.equal(page.session().offline_mode, 'false');
    page.bridge.emit('replyrecvd', pageReply(0x42));
    page.run('window.offlineHook = []; window.on_offline_mode_enabled = function (f) { offlineHook.push(f); }');
    page.run('setOfflineMode(true)');
    assert.equal(page.session().offline_mode, 'true');
    assert.equal(page.run('i2c.local[0][0x42] !== null'), true, 'entering keeps the cache');
    page.run('setOfflineMode(false)');
    assert.equal(page.run('i2c.local[0][0x42]'), null);
    assert.equal(JSON.parse(page.session().i2c).local[0][0x42], null);
    assert.deepEqual(page.run('offlineHook'), [true, false]);
    assert.equal(page.run('reloads'), 2);
  });
});
