'use strict';
// The header's "Record" control on the three boards' ribbons: the file name it proposes, what the
// ribbon shows while a recording runs (on every screen), stopping, and offline mode.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { addHeaderFrame, RIBBONS } = require('./support/headerframe');
const { MODEL, pageReply, dataText } = require('./support/replies');

const RUNTIME = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js'];
const AFTER = ['scripts/misc.js', 'scripts/qtcomms.js'];
const SCREENS = {
  QMR: { path: '/html/K57-QMR/stack-view.html', scripts: [...RUNTIME, ...AFTER] },
  QMS2: { path: '/html/K57-QMS2/main-view.html', scripts: [...RUNTIME, 'K57-QMS2/scripts/QMS-enumerations.js', ...AFTER] },
  XFP: { path: '/html/K57-XFP/XFP-main-view.html', scripts: [...RUNTIME, 'K57-XFP/scripts/XFP-enumerations.js', ...AFTER] },
};
const PATH = '/home/tech/recording.vdrec';
const HANDLE = 6;

function ports(selected) {
  return JSON.stringify({ selected, baudrate: '115200', ports: ['<None>', 'COM3', 'COM12'] });
}

async function openScreen(board = 'QMR', { session = {} } = {}) {
  const page = await openPage({ ...SCREENS[board], session: { board_status: '2', ...session } });
  page.bridge.answers.save_file_dialog = PATH;
  page.bridge.answers.open_recording_file = HANDLE;
  page.bridge.answers.fwrite = true;
  page.bridge.answers.file_size = 0;
  page.run('init_qtcomms(function () {})');
  await page.settle();
  const header = addHeaderFrame(page, RIBBONS[board]);
  return { page, header };
}

function text(bytes) {
  return [...bytes].map((c) => c.charCodeAt(0));
}

// The reply that puts the near unit's identity where each board keeps it.
const SERIAL_REPLIES = {
  QMR: (serial) => pageReply(0x41, Object.fromEntries(text(serial).map((b, k) => [k, b]))),
  QMS2: (serial) => pageReply(0x57, Object.fromEntries(text(serial).map((b, k) => [k, b]))),
  XFP: (serial) => {
    const bytes = new Array(63).fill(0);
    text(serial.padEnd(16, '*')).forEach((b, k) => { bytes[45 + k] = b; });
    return `${MODEL}i\r\n${dataText(bytes)}`;
  },
};

function stampAt(page) {
  const date = new page.window.Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${date.getFullYear()}${two(date.getMonth() + 1)}${two(date.getDate())}-${two(date.getHours())}${two(date.getMinutes())}${two(date.getSeconds())}`;
}

function sessionRecord(page) {
  const lines = page.bridge.callsOf('fwrite').map(([, line]) => JSON.parse(line));
  return lines.find((record) => record.description === 'session');
}

describe('the proposed file and the session record', () => {
  const CASES = [
    { name: 'QMR with its serial cached', board: 'QMR', port: 'COM3', serial: 'QMR-2401-0042', part: 'QMR-2401-0042' },
    { name: 'QMR before its identity is read: the port', board: 'QMR', port: 'COM12', serial: null, part: 'COM12' },
    { name: 'QMR without a port list', board: 'QMR', port: null, serial: null, part: 'None' },
    { name: 'a serial with characters a file name cannot take', board: 'QMR', port: 'COM3', serial: 'AB/12:3', part: 'AB_12_3' },
    { name: 'QMS2', board: 'QMS2', port: 'COM3', serial: 'QMS2-7781', part: 'QMS2-7781' },
    { name: 'XFP, its padding left out', board: 'XFP', port: 'COM3', serial: 'XA2401009', part: 'XA2401009' },
  ];
  for (const c of CASES) {
    test(c.name, async () => {
      const { page, header } = await openScreen(c.board);
      if (c.port) page.bridge.emit('ports_updated', ports(c.port));
      if (c.serial) page.bridge.emit('replyrecvd', SERIAL_REPLIES[c.board](c.serial));
      header.byId('record-button').click();
      await page.settle();
      const name = `K57-${c.board}-${c.part}-${stampAt(page)}.vdrec`;
      assert.deepEqual(page.bridge.callsOf('save_file_dialog'), [['Record Session', 'Recordings (*.vdrec)', name, 'recordings']]);
      assert.deepEqual(page.bridge.callsOf('open_recording_file'), [[PATH]]);
      const session = sessionRecord(page);
      assert.deepEqual([session.board, session.port, session.unit],
        [`K57-${c.board}`, c.port || '<None>', c.serial || '']);
      assert.deepEqual(page.errors, []);
    });
  }

  test('a cancelled dialog starts nothing', async () => {
    const { page, header } = await openScreen();
    page.bridge.answers.save_file_dialog = '';
    header.byId('record-button').click();
    await page.settle();
    assert.deepEqual(page.bridge.callsOf('open_recording_file'), []);
    assert.equal(header.byId('record-button').textContent, 'Record');
  });
});

describe('while recording', () => {
  const shown = (header) => !header.byId('recording').classList.contains('hidden');

  test('the red dot with its letter and file, the time and the size each second; "Stop" ends it', async () => {
    const { page, header } = await openScreen();
    const sizes = [1234567, 999, 1000, 5e9];
    page.bridge.answers.file_size = () => sizes.shift() ?? 5e9;
    assert.equal(shown(header), false);
    header.byId('record-button').click();
    await page.settle();
    assert.equal(shown(header), true);
    assert.equal(header.byId('record-button').textContent, 'Stop');
    assert.equal(header.byId('record-dot').textContent, 'R');
    assert.equal(header.byId('record-dot').title, `Recording to ${PATH}`);
    const steps = [
      { tickMs: 0, elapsed: '0:00:00', size: '1.2 MB' },
      { tickMs: 1000, elapsed: '0:00:01', size: '999 B' },
      { tickMs: 1000, elapsed: '0:00:02', size: '1.0 kB' },
      { tickMs: 3659 * 1000, elapsed: '1:01:01', size: '5.0 GB' },
    ];
    for (const { tickMs, elapsed, size } of steps) {
      page.clock.tick(tickMs);
      await page.settle();
      assert.deepEqual([header.byId('record-elapsed').textContent, header.byId('record-size').textContent], [elapsed, size]);
    }
    assert.ok(page.bridge.callsOf('file_size').every(([handle]) => handle === HANDLE));

    header.byId('record-button').click();
    assert.equal(JSON.parse(page.bridge.callsOf('fwrite').at(-1)[1]).description, 'end');
    assert.deepEqual(page.bridge.callsOf('fclose'), [[HANDLE]]);
    assert.equal(shown(header), false);
    assert.equal(header.byId('record-button').textContent, 'Record');
    const asked = page.bridge.callsOf('file_size').length;
    page.clock.tick(5000);
    assert.equal(page.bridge.callsOf('file_size').length, asked, 'the size is no longer asked');
  });

  test('the next screen shows the recording at once, its time counted from the start', async () => {
    const first = await openScreen();
    first.header.byId('record-button').click();
    await first.page.settle();
    const carried = first.page.session();
    carried.session_record_start = String(Number(carried.session_record_start) - 65000);
    const { page, header } = await openScreen('QMS2', { session: carried });
    assert.equal(shown(header), true);
    assert.equal(header.byId('record-button').textContent, 'Stop');
    assert.equal(header.byId('record-elapsed').textContent, '0:01:05');
    assert.deepEqual(page.errors, []);
  });

  test('a header that loads before the screen\'s bridge shows the recording and asks the size once it is open', async () => {
    const first = await openScreen();
    first.header.byId('record-button').click();
    await first.page.settle();
    const page = await openPage({ ...SCREENS.QMR, session: first.page.session() });
    page.bridge.answers.file_size = 2500;
    const header = addHeaderFrame(page);
    assert.equal(shown(header), true);
    page.run('init_qtcomms(function () {})');
    await page.settle();
    page.clock.tick(1000);
    await page.settle();
    assert.equal(header.byId('record-size').textContent, '2.5 kB');
    assert.deepEqual(page.errors, []);
  });

  test('a recording stopped by a failed write shows "Record" again', async () => {
    const { page, header } = await openScreen('XFP');
    page.bridge.answers.fwrite = false;
    header.byId('record-button').click();
    await page.settle();
    assert.equal(shown(header), false);
    assert.equal(header.byId('record-button').textContent, 'Record');
  });
});

describe('offline', () => {
  test('the recording control gives way to "Open Recording…"', async () => {
    for (const offline of [false, true]) {
      for (const board of ['QMR', 'QMS2', 'XFP']) {
        const { header } = await openScreen(board, { session: { offline_mode: String(offline) } });
        const hidden = (id) => header.byId(id).classList.contains('hidden');
        assert.equal(hidden('record-control'), offline, `${board} offline=${offline}`);
        assert.equal(hidden('open-recording'), !offline, `${board} offline=${offline}`);
      }
    }
  });
});
