'use strict';
// Work on the advanced screen cut short by a lost unit, in the real application: the simulated
// unit is stopped (its port goes, as when a cable is pulled) in the middle of a system snapshot's
// reads and in the middle of a stack configuration's writes. The technician must be told what
// happened in words, the snapshot file already on disk must be left exactly as it was, and the
// load must say how much of the configuration reached the unit and which locks stay open.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchQmrStack, waitUntil, SCENARIOS_DIR } = require('./harness');

const COM_SNAPSHOT = 51;
const COM_LOAD = 52;
const SCENARIO = 'qmr-stack-config-a.json';
const ADVANCED = 'qrc:/html/K57-QMR/advanced.html';

function advancedReady() {
  return location.href.endsWith('/K57-QMR/advanced.html') && document.body.style.visibility === 'visible' &&
    document.getElementById('255') ? true : undefined;
}

async function openAdvanced(app) {
  await app.page.evaluate((address) => { location.href = address; }, ADVANCED);
  await app.page.waitFor(advancedReady, { what: 'the advanced screen', timeoutMs: 60000 });
}

function waitForProcessing(app, text) {
  return app.page.waitFor((wanted) => (document.getElementById('processing_data').textContent === wanted ? true : undefined),
    { what: `"${text}" on the screen`, timeoutMs: 180000 }, text);
}

function operationOver() {
  const line = document.getElementById('processing_data');
  return line && line.textContent === '' && !document.getElementById('saveQMR').disabled ? true : undefined;
}

function alertsAsked(app) {
  return app.dialogsAsked().filter((dialog) => dialog.kind === 'alert');
}

// The operation's own message (the page runtime also tells of the lost port, in a box of its own).
// The unit is started again on its port once the message is read. The advanced screen does not
// poll: the unit counts as back when the board is connected again (the figure printed), and the
// screen must then take a whole snapshot from it.
async function unitBack(app, com, file, t) {
  const since = await app.bridge.mark();
  const back = Date.now();
  await app.addUnit({ board: 'qmr', com, args: ['--scenario', path.resolve(SCENARIOS_DIR, SCENARIO)] });
  await app.bridge.waitForSignal('board_status', { since, where: (status) => status === 2, timeoutMs: 60000 });
  t.diagnostic(`figure: advanced screen, port back -> board connected ${Date.now() - back} ms`);
  await app.page.waitFor(advancedReady, { what: 'the advanced screen with the unit back', timeoutMs: 60000 });
  app.appendDialogAnswers([`save ${file}`]);
  await app.page.click('#save-button');
  await waitUntil(() => fs.existsSync(file), { timeoutMs: 180000, what: 'a snapshot of the unit back' });
  await app.page.waitFor(operationOver, { what: 'the snapshot over', timeoutMs: 60000 });
  assert.equal(JSON.parse(fs.readFileSync(file, 'utf8')).fileType, 'Data Snapshot: QMR');
}

async function waitForLossMessage(app) {
  const ours = () => alertsAsked(app).find((dialog) => dialog.text.startsWith('The unit '));
  await waitUntil(ours, { timeoutMs: 120000, what: 'the message to the technician' });
  return ours();
}

describe('work cut short by a lost unit', { timeout: 900000 }, () => {
  let dir;

  before(() => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-interrupted-'));
  });

  after(() => {
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a snapshot whose unit goes during the reads writes nothing, and says so', async (t) => {
    // A unit that takes its time over each answer: the refresh lasts long enough to be cut short
    // however fast or slow the machine.
    const app = await launchQmrStack(SCENARIO, { com: COM_SNAPSHOT, unitArgs: ['--reply-delay', '150'] });
    await openAdvanced(app);
    // A snapshot the technician saved before: it must survive the failed save untouched.
    const file = path.join(dir, 'unit.json');
    const old = JSON.stringify({ software: 'A4', timeOfSnapshot: '2026-01-02 03:04:05.678',
      fileType: 'Data Snapshot: QMR', I2CData: { local: [[], [], []], remote: [[], [], []] } });
    fs.writeFileSync(file, old);

    app.appendDialogAnswers([`save ${file}`, 'alert ok', 'alert ok']);
    const since = await app.bridge.mark();
    await app.page.click('#save-button');
    await waitForProcessing(app, 'Refreshing register data...');
    // A few pages in (the whole refresh of 64 pages takes some 15 s from this unit), the unit goes.
    await app.bridge.waitForEvents('replyrecvd', { since, count: 5, timeoutMs: 60000 });
    await app.page.screenshot('snapshot-reading');
    const stopped = Date.now();
    await app.unit(COM_SNAPSHOT).stop();

    const alert = await waitForLossMessage(app);
    t.diagnostic(`loss told ${((Date.now() - stopped) / 1000).toFixed(1)} s after the unit stopped: ${alert.text}`);
    assert.equal(alert.title, 'ERROR');
    const told = alert.text.match(/^The unit was lost \((board status \w+)\) after (\d+) of 64 pages had been read\. The snapshot was not saved: nothing was written to '(.*)'\.$/);
    assert.ok(told, `the message: ${alert.text}`);
    assert.equal(told[3], file);
    assert.ok(Number(told[2]) > 0 && Number(told[2]) < 64, `pages read: ${told[2]}`);
    await app.page.waitFor(() => (document.getElementById('processing_data').textContent === '' &&
      !document.getElementById('save-button').disabled ? true : undefined), { what: 'the screen live again' });
    await app.page.screenshot('snapshot-lost');
    assert.equal(fs.readFileSync(file, 'utf8'), old, 'the old snapshot is untouched');
    assert.deepEqual(fs.readdirSync(dir), ['unit.json'], 'nothing is left beside it');
    // Besides it, only the runtime's word on the port, which may come first or second.
    assert.deepEqual(alertsAsked(app).map(({ text }) => text).sort(),
      [`COM port 'COM${COM_SNAPSHOT}' has been lost`, alert.text].sort());
    await unitBack(app, COM_SNAPSHOT, path.join(dir, 'unit-back.json'), t);
    await app.close();
  });

  test('a configuration load whose unit goes during the writes says what reached the unit', async (t) => {
    const app = await launchQmrStack(SCENARIO, { com: COM_LOAD });
    await openAdvanced(app);
    const file = path.join(dir, 'stack.json');
    app.appendDialogAnswers([`save ${file}`]);
    await app.page.click('#saveQMR');
    await waitUntil(() => fs.existsSync(file), { timeoutMs: 180000, what: 'the configuration saved' });
    await app.page.waitFor(operationOver, { what: 'the save over', timeoutMs: 180000 });

    app.appendDialogAnswers([`open ${file}`, 'alert ok', 'alert ok']);
    await app.page.click('#loadQMR');
    await waitForProcessing(app, 'Writing...');
    // Each write waits a second for the cards: a few have gone out by now.
    await new Promise((resolve) => setTimeout(resolve, 8000));
    await app.page.screenshot('load-writing');
    const stopped = Date.now();
    await app.unit(COM_LOAD).stop();

    const alert = await waitForLossMessage(app);
    t.diagnostic(`loss told ${((Date.now() - stopped) / 1000).toFixed(1)} s after the unit stopped: ${alert.text}`);
    assert.equal(alert.title, 'ERROR');
    const lines = alert.text.split('\n');
    const head = lines[0].match(/^The unit was lost during the load \((board status \w+)\)\. (\d+) of (\d+) writes reached the unit; the unit is partly configured:$/);
    assert.ok(head, `the message: ${alert.text}`);
    const [reached, total] = [Number(head[2]), Number(head[3])];
    assert.ok(reached >= 1 && reached < total, `${reached} of ${total}`);
    // The stack of this scenario: the QMR pair, a VDX in MS1, an EX in MS2, DX cards in LS1 and LS3.
    const parts = ['QMR motherboard', 'MS1 VDX card', 'MS2 EX card', 'LS1 DX card', 'LS3 DX card'];
    assert.deepEqual(lines.slice(1, 6).map((line) => line.split(':')[0]), parts);
    assert.match(lines[parts.length], /^[^:]+: nothing reached the unit$/, 'the last card got nothing');
    assert.match(lines[parts.length + 1], /^The locks could not be sent: .+ may be left unlocked\.$/);
    await app.page.waitFor(() => (performance.getEntriesByType('navigation')[0].type === 'reload' &&
      document.body.style.visibility === 'visible' ? true : undefined), { what: 'the screen reloaded', timeoutMs: 60000 });
    await app.page.screenshot('load-lost');
    // Besides it, only the runtime's word on the port, which may come first or second.
    assert.deepEqual(alertsAsked(app).map(({ text }) => text).sort(),
      [`COM port 'COM${COM_LOAD}' has been lost`, alert.text].sort());
    await unitBack(app, COM_LOAD, path.join(dir, 'load-back.json'), t);
    await app.close();
  });
});
