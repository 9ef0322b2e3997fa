'use strict';
// Recording a session and replaying it in the real application, against a simulated K57-QMR
// link whose near received power falls (a dirty connector, an hour of it a minute): the header's
// "Record" across a screen change and a unit restarted on its port, the file it leaves, then
// File → "Open Recording…": the timeline bar under the header, the optical screen at two chosen
// moments showing what it showed live then (and what the simulated unit served, from its own
// log), the gap of the restart, play and seek, "Exit Replay", and a truncated copy replayed up to
// its damage with the message. Screenshots of the bar at 1024x768 on three screens.
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  launchApp, waitForStack, waitForScreen, waitForPass, clickInHeader, sleep, SCENARIOS_DIR,
} = require('./harness');
const { typeKeys } = require('./harness/keyboard');

const COM = 15;
const UNIT_ARGS = ['--scenario', path.resolve(SCENARIOS_DIR, 'qmr-dirty-connector.json'),
  '--time-scale', '60', '--log-values'];

// The header frame of the screen shown: the QMR one unless the XFP's is there.
const HEADER_FRAME = "(document.getElementById('headerQMR') || document.getElementById('headerXFP'))";

function inHeader(app, fn, ...args) {
  return app.page.evaluate(`(${fn})(${HEADER_FRAME}.contentDocument, ...${JSON.stringify(args)})`);
}

function waitInHeader(app, fn, what, timeoutMs = 60000, ...args) {
  return app.page.waitFor((source, extra) => {
    const frame = document.getElementById('headerQMR') || document.getElementById('headerXFP');
    const doc = frame && frame.contentDocument;
    return doc ? new Function('doc', 'args', `return (${source})(doc, ...args)`)(doc, extra) : undefined;
  }, { what, timeoutMs }, fn.toString(), args);
}

function waitForOptical(app) {
  return waitForScreen(app, 'optical.html', ['local_sfp1_voltage'], { timeoutMs: 120000 });
}

// What the optical screen shows 20 ms after a reply (the next one is 70 ms away at the line
// rate), with the page's own clock, which also stamps the records.
function sampleOptical(app) {
  return app.page.evaluate(() => new Promise((resolve) => {
    const take = () => {
      qtobj.replyrecvd.disconnect(take);
      setTimeout(() => resolve({
        near: document.getElementById('local_sfp1_rx_power').textContent.trim(),
        far: document.getElementById('remote_sfp1_rx_power').textContent.trim(),
        time: Date.now(),
      }), 20);
    };
    qtobj.replyrecvd.connect(take);
  }));
}

// The simulated unit's own account: each read of a transceiver page, with its time and values.
function followUnitValues(unit, into) {
  unit.process.on('line', (line) => {
    // Only reads of the near diagnostics page: the near cells come from it.
    const match = /^values (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) .*?page=0x39 near\.rxDbm=(-?[\d.]+)/.exec(line);
    if (match) into.push({ time: new Date(match[1].replace(' ', 'T')).getTime(), nearRx: Number(match[2]) });
  });
}

function readRecords(file) {
  const text = zlib.gunzipSync(fs.readFileSync(file)).toString('utf8');
  assert.ok(text.endsWith('\r\n'), 'the file ends with a complete record');
  return text.split('\r\n').filter(Boolean).map((line) => JSON.parse(line));
}

// The header may be loading again after an earlier seek: the slider is moved once it is there.
async function seekTo(app, moment) {
  await waitInHeader(app, (doc, at) => {
    const slider = doc.getElementById('replay-slider');
    if (!slider) return undefined;
    slider.value = String(at);
    slider.dispatchEvent(new Event('change'));
    return true;
  }, `the replay slider to ${moment} ms`, 60000, moment);
}

function waitForOpticalText(app, expected, what) {
  return app.page.waitFor((want) => {
    const near = document.getElementById('local_sfp1_rx_power');
    const far = document.getElementById('remote_sfp1_rx_power');
    return near && far && near.textContent.trim() === want.near && far.textContent.trim() === want.far
      ? true : undefined;
  }, { what, timeoutMs: 30000 }, expected);
}

test('a recorded session replays on the screens, with its gap, and a damaged copy to the damage', { timeout: 900000 }, async () => {
  const folder = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'varen-recording-'));
  const file = path.join(folder, 'dirty-connector.vdrec');
  const app = await launchApp({ units: [{ board: 'qmr', com: COM, args: UNIT_ARGS }], dialogScript: [`save ${file}`] });
  const served = [];
  followUnitValues(app.unit(COM), served);
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await waitForStack(app, { timeoutMs: 120000 });
  await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  let since;

  // Record, from the stack view.
  await clickInHeader(app, '#record-button');
  await waitInHeader(app, (doc) => (!doc.getElementById('recording').classList.contains('hidden')
    && doc.getElementById('record-size').textContent !== '0 B' ? true : undefined), 'the header recording, with a size');
  assert.equal(await inHeader(app, (doc) => doc.getElementById('record-button').textContent.trim()), 'Stop');
  await app.page.screenshot('recording-stack-view');

  // A screen change: the recording goes on, on the optical screen.
  await clickInHeader(app, '#Nav-Optical');
  await waitForOptical(app);
  // Two passes of its six pages: every cell shows this unit's readings.
  await waitForPass(app, 12);
  const first = await sampleOptical(app);
  await waitForPass(app, 60);
  const later = await sampleOptical(app);
  await waitInHeader(app, (doc) => (!doc.getElementById('recording').classList.contains('hidden') ? true : undefined),
    'the recording shown on the optical screen');

  // The unit restarts on its port: the file keeps the gap.
  since = await app.bridge.mark();
  await app.unit(COM).stop();
  await app.bridge.waitForEvents('board_status', { since, where: (s) => s !== 2, what: 'the unit lost', timeoutMs: 60000 });
  await sleep(3000);
  followUnitValues(await app.addUnit({ board: 'qmr', com: COM, args: UNIT_ARGS }), served);
  await app.bridge.waitForEvents('board_status', { since, where: (s) => s === 2, what: 'the unit back', timeoutMs: 60000 });
  await waitForOptical(app);
  // The screen shows the last unit's readings until the new one's pages are in.
  await waitForPass(app, 12);
  const second = await sampleOptical(app);
  await waitForPass(app, 1);

  await clickInHeader(app, '#record-button');
  await waitInHeader(app, (doc) => (doc.getElementById('recording').classList.contains('hidden') ? true : undefined),
    'the recording stopped');

  // The file: a header, the session, status changes with the restart, deltas of the optical
  // screen's pages, a clean end; every line a complete record.
  const records = readRecords(file);
  assert.equal(records[0].description, 'header');
  assert.deepEqual(Object.keys(records[0]), ['description', 'datetime', 'state']);
  const session = records.find((r) => r.description === 'session');
  assert.equal(session.board, 'K57-QMR');
  const statuses = records.filter((r) => r.description === 'status').map((r) => r.board);
  assert.ok(statuses.some((s) => s !== 'Connected'), `a lost unit in ${statuses}`);
  assert.equal(statuses[statuses.length - 1], 'Connected');
  assert.ok(records.some((r) => r.description === 'delta' && r.state[0].page === '0x39'), 'near transceiver pages recorded');
  assert.equal(records[records.length - 1].description, 'end');

  // Replay, from the window's File menu.
  app.appendDialogAnswers([`open ${file}`]);
  await typeKeys(app, ['alt+f', 'Down', 'Down', 'Down', 'Down', 'Return']);
  await waitInHeader(app, (doc) => (!doc.getElementById('timeline').classList.contains('hidden') ? true : undefined),
    'the timeline bar', 120000);
  const info = await app.bridge.call('replay_info').then(JSON.parse);
  assert.equal(info.damage, '');
  assert.ok(info.gaps.length >= 1, 'the restart is a gap');
  assert.ok(await inHeader(app, (doc) => doc.getElementById('replay-gaps').children.length) >= 1, 'the gap drawn on the track');
  await waitForOptical(app);

  // At chosen moments the screen shows what it showed live then, and what the unit served.
  for (const [name, moment] of [['first', first], ['later', later], ['second', second]]) {
    await seekTo(app, moment.time - info.startMs);
    await waitForOpticalText(app, moment, `the ${name} moment replayed`);
    // One of the unit's last reads before the moment is the one shown (on a loaded machine the
    // answers queue, so not always the very last).
    const servedBefore = served.filter((v) => v.time <= moment.time).slice(-4);
    assert.ok(servedBefore.length > 0, `the unit logged a read before the ${name} moment`);
    assert.ok(servedBefore.some((v) => Math.abs(Number.parseFloat(moment.near) - v.nearRx) <= 0.011),
      `${moment.near} shown, ${servedBefore.map((v) => v.nearRx).join(', ')} dBm served last`);
    await app.page.screenshot(`replay-optical-${name}`);
  }
  assert.ok(Number.parseFloat(later.near) < Number.parseFloat(first.near),
    `the received power fell: ${first.near}, then ${later.near}`);

  // Play from the start at 10x: the moment moves on.
  await seekTo(app, 0);
  // The screen and its header load again after a seek: the time is read from the header showing
  // the start.
  const before = await waitInHeader(app, (doc) => {
    const slider = doc.getElementById('replay-slider');
    const now = doc.getElementById('replay-now');
    return slider && now && Number(slider.value) < 1000 && now.textContent ? now.textContent : undefined;
  }, 'the replay at its start');
  await clickInHeader(app, '#replay-speed-10');
  await clickInHeader(app, '#replay-play');
  await waitInHeader(app, (doc, was) => (doc.getElementById('replay-now').textContent !== was ? true : undefined),
    'the replay moving on', 30000, before);
  await clickInHeader(app, '#replay-play');

  // The bar on two more screens.
  await clickInHeader(app, '#Nav-Stack');
  await app.page.waitFor(() => (location.pathname.endsWith('/K57-QMR/stack-view.html') ? true : undefined), { what: 'the stack view' });
  await waitInHeader(app, (doc) => (!doc.getElementById('timeline').classList.contains('hidden') ? true : undefined), 'the bar on the stack view');
  await sleep(1000);
  await app.page.screenshot('replay-stack-view');
  await clickInHeader(app, '#Nav-Varen');
  await app.page.waitFor(() => (location.pathname.endsWith('/K57-QMR/eng.html') ? true : undefined), { what: 'the engineering screen' });
  await sleep(1000);
  await app.page.screenshot('replay-engineering');

  // A truncated copy replays up to its damage and says where it stopped.
  const cut = path.join(folder, 'cut.vdrec');
  const bytes = fs.readFileSync(file);
  fs.writeFileSync(cut, bytes.subarray(0, Math.floor(bytes.length * 0.6)));
  app.appendDialogAnswers([`open ${cut}`]);
  await clickInHeader(app, '#open-recording');
  await waitInHeader(app, (doc) => (/^Recording damaged at line \d+: /.test(doc.getElementById('replay-damage').textContent) ? true : undefined),
    'the damage named in the bar');
  await app.page.screenshot('replay-damaged');

  // "Exit Replay" returns to live data on the port used before.
  app.appendDialogAnswers(['confirm yes']);
  await clickInHeader(app, '#replay-exit');
  await app.page.waitFor(() => (!offlineModeEnabled() ? true : undefined), { what: 'live data again', timeoutMs: 60000 });
  await app.bridge.waitForEvents('board_status', { where: (s) => s === 2, what: 'the unit live again', timeoutMs: 60000 });
  assert.equal(JSON.parse(await app.bridge.call('replay_info')).active, false);
  // The messages seen: the unit lost at its restart, and the damaged copy.
  const alerts = app.dialogsAsked().filter((d) => d.kind === 'alert').map((d) => `${d.title}: ${d.text}`);
  assert.equal(alerts.length, 2, JSON.stringify(alerts));
  assert.equal(alerts[0], `ERROR: COM port 'COM${COM}' has been lost`);
  assert.match(alerts[1], /^Recording damaged: Recording damaged at line \d+: /);

  // A recording still running when the program closes ends with complete records.
  const unfinished = path.join(folder, 'closed-while-recording.vdrec');
  app.appendDialogAnswers([`save ${unfinished}`]);
  await clickInHeader(app, '#record-button');
  await waitInHeader(app, (doc) => (!doc.getElementById('recording').classList.contains('hidden') ? true : undefined),
    'recording again');
  await waitForPass(app, 12);
  const closed = await app.close();
  assert.equal(closed.how, 'exit_application');
  const kept = readRecords(unfinished);
  assert.equal(kept[0].description, 'header');
  assert.ok(kept.some((r) => r.description === 'delta'), 'the replies before closing are in the file');
  await app.dispose();
});

// The XFP board records its two short commands' replies and replays them on its own screen.
test('an XFP session replays on the XFP screen', { timeout: 600000 }, async () => {
  const folder = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'varen-recording-'));
  const file = path.join(folder, 'xfp.vdrec');
  const app = await launchApp({
    units: [{ board: 'xfp', com: COM, args: ['--scenario', path.resolve(SCENARIOS_DIR, 'xfp-out-of-range.json')] }],
    dialogScript: [`save ${file}`],
  });
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  await app.page.evaluate(() => { location.href = 'qrc:/html/K57-XFP/XFP-main-view.html'; });
  const filled = () => {
    const cell = document.getElementById('xfp_vendor_serial_number');
    return cell && cell.textContent.trim() === 'XA2401009' ? true : undefined;
  };
  await app.page.waitFor(filled, { what: 'the filled XFP screen', timeoutMs: 120000 });

  await clickInHeader(app, '#record-button', 'headerXFP');
  await waitInHeader(app, (doc) => (!doc.getElementById('recording').classList.contains('hidden') ? true : undefined), 'the XFP header recording');
  await waitForPass(app, 10);
  await clickInHeader(app, '#record-button', 'headerXFP');
  await waitInHeader(app, (doc) => (doc.getElementById('recording').classList.contains('hidden') ? true : undefined), 'the recording stopped');
  const records = readRecords(file);
  assert.equal(records.find((r) => r.description === 'session').board, 'K57-XFP');

  app.appendDialogAnswers([`open ${file}`]);
  await typeKeys(app, ['alt+f', 'Down', 'Down', 'Down', 'Down', 'Return']);
  await waitInHeader(app, (doc) => (!doc.getElementById('timeline').classList.contains('hidden') ? true : undefined), 'the timeline bar', 120000);
  await app.page.waitFor(filled, { what: 'the replayed XFP screen', timeoutMs: 60000 });
  const texts = await app.page.evaluate(() => ['xfp_rx_power', 'xfp_tx_power', 'xfp_vendor_name']
    .map((id) => document.getElementById(id).textContent.trim()));
  assert.deepEqual(texts, ['3.010', '-3.010', 'ACME']);
  await app.page.screenshot('replay-xfp');
  await app.dispose();
});
