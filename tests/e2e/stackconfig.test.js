'use strict';
// Stack configuration files in the real application against simulated K57-QMR links, from the
// advanced screen's two buttons with the dialog seam answering: a configuration saved from one
// unit and loaded into a second with the same cards and different settings leaves the second
// unit's settings equal to the first's; a unit whose stack differs is told so and only the
// matching slots are written; a hand-edited file raises the checksum warning; a damaged file
// writes nothing. One application launch, screenshots at 1024x768.
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { launchQmrStack, waitUntil } = require('./harness');

const COM_A = 41;
const COM_B = 42;
const COM_MISMATCH = 43;
const COM_NO_TTL = 44;
const SCENARIOS = path.resolve(__dirname, '../../tools/unitsim/scenarios');
const ADVANCED = 'qrc:/html/K57-QMR/advanced.html';

// Block lengths in characters of the data string: stack code, QMR block, cards by code.
const CODE_LENGTH = 16;
const QMR_LENGTH = 142;
const CARD_LENGTH = { 1: 60, 2: 60, 3: 100 };

// The data string cut into its blocks: { code, qmr, cards: {position: block}, checksum }.
function blocksOf(data) {
  const code = data.slice(0, CODE_LENGTH);
  const qmr = data.slice(CODE_LENGTH, CODE_LENGTH + QMR_LENGTH);
  let at = CODE_LENGTH + QMR_LENGTH;
  const cards = {};
  [...code.slice(0, 8)].forEach((card, k) => {
    if (card === '0') return;
    cards[k + 1] = data.slice(at, at + CARD_LENGTH[card]);
    at += CARD_LENGTH[card];
  });
  return { code, qmr, cards, checksum: data.slice(at) };
}

// Bytes of a "v" reply's data line.
function replyBytes(reply) {
  return reply.split('\n').slice(2).join('\n').trim().split(/\s+/).map((byte) => parseInt(byte, 16));
}

function advancedReady() {
  return location.href.endsWith('/K57-QMR/advanced.html') && document.body.style.visibility === 'visible' &&
    document.getElementById('255') ? true : undefined;
}

async function openAdvanced(app) {
  await app.page.evaluate((address) => { location.href = address; }, ADVANCED);
  await app.page.waitFor(advancedReady, { what: 'the advanced screen', timeoutMs: 60000 });
}

// The operation has ended when the processing line is empty and the page live again.
function operationOver() {
  const line = document.getElementById('processing_data');
  return line && line.textContent === '' && !document.getElementById('saveQMR').disabled ? true : undefined;
}

// Until the scripted questions from `count` on have all been asked.
function questionsAsked(app, count, answers) {
  return waitUntil(() => app.dialogsAsked().length >= count + answers.length,
    { timeoutMs: 180000, what: `the questions answered by ${answers.join(', ')}` });
}

async function saveConfiguration(app, file, extraAnswers = []) {
  const answers = [`save ${file}`, ...extraAnswers];
  const asked = app.dialogsAsked().length;
  app.appendDialogAnswers(answers);
  await app.page.click('#saveQMR');
  await questionsAsked(app, asked, answers);
  await app.page.waitFor(operationOver, { what: 'the save over', timeoutMs: 180000 });
  return JSON.parse(fs.readFileSync(file, 'utf8'));
}

// Loads a file that is written: the page says so while the list goes out, then reloads.
async function loadAndWrite(app, file, answers, screenshot) {
  app.appendDialogAnswers([`open ${file}`, ...answers]);
  await app.page.click('#loadQMR');
  await app.page.waitFor(() => (document.getElementById('processing_data').textContent === 'Writing...' ? true : undefined),
    { what: 'the write list under way', timeoutMs: 180000 });
  await app.page.screenshot(screenshot);
  await app.page.waitFor(() => (performance.getEntriesByType('navigation')[0].type === 'reload' &&
    document.body.style.visibility === 'visible' ? true : undefined), { what: 'the reloaded screen', timeoutMs: 600000 });
}

async function switchUnit(app, com) {
  await app.bridge.choosePort(`COM${com}`);
  await app.page.waitFor(() => (board_status === 2 ? true : undefined), { what: 'a connected board' });
}

function questionsSince(app, count) {
  return app.dialogsAsked().slice(count).map(({ kind, title, text, answer }) => ({ kind, title, text, answer }));
}

describe('stack configuration files', { timeout: 1800000 }, () => {
  let app;
  let dir;
  let fileA;
  let fileBBefore;

  before(async () => {
    dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-stackconfig-'));
    app = await launchQmrStack('qmr-stack-config-a.json', { com: COM_A });
    await app.addUnit({ board: 'qmr', com: COM_B, args: ['--scenario', path.join(SCENARIOS, 'qmr-stack-config-b.json')] });
    await app.addUnit({ board: 'qmr', com: COM_MISMATCH,
      args: ['--scenario', path.join(SCENARIOS, 'qmr-stack-config-mismatch.json')] });
    await app.addUnit({ board: 'qmr', com: COM_NO_TTL,
      args: ['--scenario', path.join(SCENARIOS, 'qmr-stack-config-no-ttl.json')] });
    await openAdvanced(app);
  });

  after(async () => {
    if (app) await app.dispose();
    if (dir) fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a configuration saved from one unit and loaded into another leaves both alike', async () => {
    fileA = path.join(dir, 'unit-a.json');
    const a = await saveConfiguration(app, fileA);
    assert.deepEqual(Object.keys(a), ['software', 'timeOfSnapshot', 'fileType', 'data']);
    assert.equal(a.fileType, 'Stack Configuration');
    const blocksA = blocksOf(a.data);
    assert.equal(blocksA.code, '2100303021003030', 'VDX MS1, EX MS2, DX LS1 and LS3 on both sides');
    assert.equal(blocksA.checksum.length, 4);

    await switchUnit(app, COM_B);
    fileBBefore = path.join(dir, 'unit-b-before.json');
    const before = blocksOf((await saveConfiguration(app, fileBBefore)).data);
    assert.equal(before.code, blocksA.code);
    // Every block the file carries differs on the second unit, so each one's write is seen.
    assert.notEqual(before.qmr, blocksA.qmr, 'QMR settings differ');
    for (const position of Object.keys(blocksA.cards)) {
      assert.notEqual(before.cards[position], blocksA.cards[position], `position ${position} differs`);
    }

    const asked = app.dialogsAsked().length;
    await loadAndWrite(app, fileA, [], 'stackconfig-writing');
    assert.deepEqual(questionsSince(app, asked).map(({ kind }) => kind), ['open'], 'no warning, no error');
    const view = await app.page.evaluate(() => ({
      name: document.getElementById('fileName').textContent,
      type: document.getElementById('fileType').textContent,
      revision: document.getElementById('fileRevision').textContent,
    }));
    assert.deepEqual(view, { name: fileA, type: 'Stack Configuration', revision: 'A4' });
    await app.page.screenshot('stackconfig-loaded');

    const after = blocksOf((await saveConfiguration(app, path.join(dir, 'unit-b-after.json'))).data);
    assert.deepEqual(after, blocksA, 'the second unit now holds the first one\'s settings');
    // The near settings memory as the unit answers it, against the file's bytes.
    const near = replyBytes(await app.bridge.exchange('v 40 00 0100\r\n')).slice(0, 0x46);
    assert.deepEqual(near, blocksA.qmr.match(/../g).slice(0, 0x46).map((byte) => parseInt(byte, 16)));
    const locks = ['v 43 06 0001\r\n', 'v 4B 06 0001\r\n', 'v 4D 06 0001\r\n', 'v 46 C5 0001\r\n', 'v 48 C5 0001\r\n'];
    for (const lock of locks) assert.deepEqual(replyBytes(await app.bridge.exchange(lock)), [0], `${lock.trim()}: locked`);
  });

  test('a stack that differs is told, and only its matching slots are written', async () => {
    await switchUnit(app, COM_MISMATCH);
    await openAdvanced(app);
    const mismatchSave = ['confirm yes'];
    const before = blocksOf((await saveConfiguration(app, path.join(dir, 'mismatch-before.json'), mismatchSave)).data);
    const asked = app.dialogsAsked().length;
    await loadAndWrite(app, fileA, ['confirm yes'], 'stackconfig-mismatch-writing');
    const questions = questionsSince(app, asked);
    assert.deepEqual(questions.slice(1), [{ kind: 'confirm', title: 'WARNING', answer: 'yes',
      text: 'Discrepancies detected!\n' +
        'Near MS2 board is not present - MS2 will not be configured\n' +
        'Far LS3 board is not present - LS3 will not be configured\n' +
        'Do you want to continue?' }]);

    // The near EX and the far DX are not in the file the unit would save now: the saved file
    // carries only MS1 and LS1, which must be the first unit's; the skipped cards keep theirs.
    const after = blocksOf((await saveConfiguration(app, path.join(dir, 'mismatch-after.json'), mismatchSave)).data);
    const fileBlocks = blocksOf(JSON.parse(fs.readFileSync(fileA, 'utf8')).data);
    assert.equal(after.qmr, fileBlocks.qmr);
    assert.deepEqual(after.cards, { 1: fileBlocks.cards[1], 5: fileBlocks.cards[5] });
    assert.notDeepEqual(before.cards, after.cards);
    const farEx = replyBytes(await app.bridge.exchange('v 6C 09 0003\r\n'));
    const nearDx = replyBytes(await app.bridge.exchange('v 48 10 0004\r\n'));
    assert.deepEqual(farEx, [0x0F, 0x08, 0x00], 'the far EX in MS2 keeps its configuration');
    assert.deepEqual(nearDx, [0x6E, 0x2C, 0x01, 0x02], 'the near DX in LS3 keeps its channel 1');
  });

  test('a hand-edited file asks first; a damaged one is refused and writes nothing', async () => {
    await switchUnit(app, COM_B);
    await openAdvanced(app);
    // The files carry the second unit's first settings; it now holds the first unit's, so
    // anything written from them would show.
    const held = blocksOf((await saveConfiguration(app, path.join(dir, 'held.json'))).data);
    const good = JSON.parse(fs.readFileSync(fileBBefore, 'utf8'));
    assert.notEqual(blocksOf(good.data).qmr, held.qmr);
    const edited = path.join(dir, 'edited.json');
    const flip = (data, at) => data.slice(0, at) + (data[at] === '0' ? '1' : '0') + data.slice(at + 1);
    fs.writeFileSync(edited, JSON.stringify({ ...good, data: flip(good.data, 40) }));
    const damaged = path.join(dir, 'damaged.json');
    fs.writeFileSync(damaged, JSON.stringify({ ...good, data: good.data.slice(0, 40) + 'zz' + good.data.slice(42) }));

    const asked = app.dialogsAsked().length;
    for (const answers of [[`open ${edited}`, 'confirm cancel'], [`open ${damaged}`, 'alert ok']]) {
      const count = app.dialogsAsked().length;
      app.appendDialogAnswers(answers);
      await app.page.click('#loadQMR');
      await questionsAsked(app, count, answers);
      await app.page.waitFor(operationOver, { what: 'the page live again', timeoutMs: 120000 });
    }
    await app.page.screenshot('stackconfig-refused');
    const questions = questionsSince(app, asked);
    assert.deepEqual(questions, [
      { kind: 'open', title: 'Open File', text: dir, answer: edited },
      { kind: 'confirm', title: 'WARNING', answer: 'cancel',
        text: 'This configuration file has been manually updated. Are you sure you want to proceed?\n' },
      { kind: 'open', title: 'Open File', text: dir, answer: damaged },
      { kind: 'alert', title: 'ERROR', answer: 'ok',
        text: 'The configuration file is damaged: character \'z\' at position 41 is not a hexadecimal digit. ' +
          'Nothing was written.' },
    ]);
    const now = blocksOf((await saveConfiguration(app, path.join(dir, 'held-after.json'))).data);
    assert.deepEqual(now, held, 'the unit\'s settings are as they were');
    const near = replyBytes(await app.bridge.exchange('v 40 00 0100\r\n')).slice(0, 0x46);
    assert.deepEqual(near, held.qmr.match(/../g).slice(0, 0x46).map((byte) => parseInt(byte, 16)));
  });

  test('TTL asked of hardware without it is written as RS-485 after the warning', async () => {
    await switchUnit(app, COM_NO_TTL);
    await openAdvanced(app);
    // The first unit's file with TTL on near motherboard channel 1 and near VDX channel 1.
    const good = JSON.parse(fs.readFileSync(fileA, 'utf8'));
    const qmrChannel1 = CODE_LENGTH + 2 * 0x10;
    const vdxChannel1 = CODE_LENGTH + QMR_LENGTH + 2 * 6;
    const body = good.data.slice(0, -4);
    const ttlBody = body.slice(0, qmrChannel1) + '53' + body.slice(qmrChannel1 + 2, vdxChannel1) + '50' +
      body.slice(vdxChannel1 + 2);
    const checksum = await app.page.evaluate(`calculateChecksum(${JSON.stringify(ttlBody)})`);
    const ttl = path.join(dir, 'ttl.json');
    fs.writeFileSync(ttl, JSON.stringify({ ...good, data: ttlBody + checksum }));

    const asked = app.dialogsAsked().length;
    await loadAndWrite(app, ttl, ['confirm yes'], 'stackconfig-ttl-writing');
    assert.deepEqual(questionsSince(app, asked).slice(1), [{ kind: 'confirm', title: 'WARNING', answer: 'yes',
      text: 'One or more cards in your hardware assembly are incompatible with TTL:\nQMR\nMS1 - VDX\n' +
        'Incompatible hardware will be reconfigured as RS-485. Do you want to continue?' }]);
    const motherboard = replyBytes(await app.bridge.exchange('v 40 10 0001\r\n'));
    const vdx = replyBytes(await app.bridge.exchange('v 4A 84 0001\r\n'));
    assert.deepEqual([motherboard, vdx], [[0x30], [0x30]], 'RS-485 with the fixed 2 us turn-around');
  });
});
