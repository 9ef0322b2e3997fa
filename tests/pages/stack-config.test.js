'use strict';
// Stack configuration files (K57-QMR/scripts/stack-config.js) on a bare advanced page with the
// real runtime and register access scripts, against a small unit that answers the page's reads
// and writes: the checksum, the data string a save writes for the worked stacks, the questions
// and refusals of each load stage, the write list with its TTL substitution, and how the list is
// sent (pauses, refused and unanswered commands, locks).
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { recordNavigation } = require('./support/navigation');
const { SettingsUnit } = require('./support/settingsunit');
const { hex2 } = require('./support/replies');
const { loadedFile } = require('./support/fakebridge');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'K57-QMR/scripts/EX-enumerations.js', 'K57-QMR/scripts/VDX-enumerations.js',
  'K57-QMR/scripts/DX-enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js',
  'scripts/register-access.js', 'K57-QMR/scripts/stack-config.js'];
const BODY = `<div id="serial_data"></div><div id="processing_data"></div>
  <button id="saveQMR"></button><button id="loadQMR"></button>`;

const PATH = '/home/tech/stack.json';
const MS_STATUS = [0x4A, 0x4C, 0x4E, 0x50];
const LS_PAGES = [0x46, 0x47, 0x48, 0x49];
const PART = { 1: 0x16, 2: 0x17, 3: 0x18 };
const FAR = 0x20;

// A unit whose stack is given as a stack code (near MS1-4, LS1-4, far MS1-4, LS1-4). Every
// register holds a value that tells its page and register apart; the registers that choose
// paths (part numbers, revisions, serial configuration bytes) are set plainly, and a test
// overrides what it needs ({page: {register: value}}).
function stackUnit(code, overrides = {}) {
  const unit = new SettingsUnit();
  for (let page = 0x40; page <= 0x71; page += 1) {
    unit.set(page, Object.fromEntries(Array.from({ length: 256 }, (_, reg) => [reg, (page * 7 + reg * 3) & 0xFF])));
  }
  const statusPages = [...MS_STATUS, ...LS_PAGES];
  [...code].forEach((card, k) => {
    const page = statusPages[k % 8] + (k < 8 ? 0 : FAR);
    unit.set(page, { 0x01: PART[card] || 0, 0x05: 0x10 });
  });
  unit.set(0x40, { 0x10: 0x01, 0x13: 0x01, 0x20: 0x01, 0x23: 0x01 });
  unit.set(0x42, { 0x05: 0x10 });
  unit.set(0x62, { 0x05: 0x10 });
  for (const [page, registers] of Object.entries(overrides)) unit.set(Number(page), registers);
  return unit;
}

async function openStackPage(unit, { connected = true } = {}) {
  const page = await openPage({ path: '/html/K57-QMR/advanced.html', body: BODY, scripts: SCRIPTS,
    session: { board_status: connected ? '2' : '1' } });
  page.visits = recordNavigation(page.window);
  page.run('init_qtcomms(() => {})');
  await page.settle();
  page.bridge.clear();
  page.unit = unit;
  Object.assign(page.bridge.answers, { save_file_dialog: PATH, open_replacing_file: 3, fwrite: true,
    fcommit: '', confirm_dialog: 'true', alert_dialog: 'true' });
  return page;
}

// Lets the page run to its end: dialog answers, the unit's replies and the pauses between
// writes, until the page sends nothing more.
async function runToEnd(page) {
  for (let round = 0; round < 6; round += 1) {
    await page.settle();
    page.unit.serve(page, { stepMs: 250, limit: 4000 });
  }
  await page.settle();
}

const dialogs = (page, method) => page.bridge.callsOf(method);
const writes = (page) => page.bridge.sent().filter((command) => !command.startsWith('v '));

// ---------------------------------------------------------------------------------------------
// Building expected data strings straight from the registers of the unit, in the file's order.

function bytesOf(unit, page, registers) {
  return registers.map((reg) => hex2(unit.byte(page, reg)).toLowerCase()).join('');
}

const range = (first, count) => Array.from({ length: count }, (_, k) => first + k);

function qmrBlock(unit) {
  return bytesOf(unit, 0x40, range(0, 0x46)) + bytesOf(unit, 0x60, [0x01]);
}

function exBlock(unit, near) {
  const far = near + FAR;
  const ports = [0x84, 0x85, 0x87, 0x88, ...range(0x8A, 6)];
  return bytesOf(unit, near, [0x09, 0x0A, 0x0B]) + bytesOf(unit, far, [0x09, 0x0A, 0x0B]) +
    bytesOf(unit, near, ports) + bytesOf(unit, far, ports) + bytesOf(unit, near, [0x86, 0x89]) +
    bytesOf(unit, far, [0x86, 0x89]);
}

function dxBlock(unit, page) {
  const groups = [0x10, 0x14, 0x18, 0x1C, 0x20, 0x24, 0x82, 0x86, 0x8A, 0x8E, 0x92, 0x96];
  // Groups alternate between the near card's page and the far card's.
  return bytesOf(unit, page, [0x09]) +
    groups.map((first, k) => bytesOf(unit, page + (k % 2) * FAR, range(first, 4))).join('') +
    bytesOf(unit, page, [0xB8]);
}

async function savedFile(page) {
  page.run('saveStackConfig()');
  await runToEnd(page);
  const written = dialogs(page, 'fwrite');
  assert.equal(written.length, 1, 'one file written');
  return written[0][1];
}

describe('checksum', () => {
  test('the program\'s 16-bit CRC, four lower-case digits, zero-padded', async () => {
    const page = await openStackPage(stackUnit('0'.repeat(16)));
    const cases = [['', 'ffff'], ['abc', '1594'], ['0', '0276'], ['1000000010000000', '8e1e']];
    for (const [text, sum] of cases) {
      assert.equal(page.run(`calculateChecksum(${JSON.stringify(text)})`), sum, text);
    }
  });
});

describe('saving', () => {
  test('an EX in MS1 on both sides: stack code, QMR block, EX block, checksum', async () => {
    const unit = stackUnit('1000000010000000');
    const page = await openStackPage(unit);
    const text = await savedFile(page);
    const file = JSON.parse(text);
    assert.deepEqual(Object.keys(file), ['software', 'timeOfSnapshot', 'fileType', 'data']);
    assert.equal(text, JSON.stringify(file), 'written without spaces or line breaks');
    assert.equal(file.software, 'A4');
    assert.equal(file.fileType, 'Stack Configuration');
    assert.match(file.timeOfSnapshot, /^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}$/);
    const body = '1000000010000000' + qmrBlock(unit) + exBlock(unit, 0x4A);
    assert.equal(file.data.length, 16 + 142 + 60 + 4);
    assert.equal(file.data, body + page.run(`calculateChecksum(${JSON.stringify(body)})`));
    assert.deepEqual(dialogs(page, 'fcommit'), [[3]], 'the file is put in place');
    assert.deepEqual(dialogs(page, 'show_directory'), [[PATH]]);
    assert.equal(page.byId('processing_data').textContent, '');
    assert.deepEqual(page.errors, []);
  });

  test('a DX in LS1 on both sides: card mode, channels near and far in turn, LED option', async () => {
    const unit = stackUnit('0000300000003000');
    const page = await openStackPage(unit);
    const file = JSON.parse(await savedFile(page));
    assert.equal(file.data.slice(0, 16 + 142 + 100), '0000300000003000' + qmrBlock(unit) + dxBlock(unit, 0x46));
    assert.equal(file.data.length, 16 + 142 + 100 + 4);
  });

  test('a VDX in MS3 on the near side only: the warning, then a file without it', async () => {
    const unit = stackUnit('0010000000000000');
    const page = await openStackPage(unit);
    const file = JSON.parse(await savedFile(page));
    assert.deepEqual(dialogs(page, 'confirm_dialog'), [['WARNING', 'Cards on stack do not match: ' +
      'MS3.\nDo you want to proceed? Their settings will not be saved.\n']]);
    assert.equal(file.data.slice(0, 16), '0'.repeat(16));
    assert.equal(file.data.length, 16 + 142 + 4);
  });

  test('declining the mismatch warning leaves no file behind', async () => {
    const page = await openStackPage(stackUnit('0010000000000000'));
    page.bridge.answers.confirm_dialog = 'false';
    page.run('saveStackConfig()');
    await runToEnd(page);
    assert.equal(dialogs(page, 'confirm_dialog').length, 1);
    assert.deepEqual(dialogs(page, 'open_replacing_file'), [], 'the file is never opened');
    assert.equal(page.byId('processing_data').textContent, '');
  });

  test('files that cannot be opened or written are reported; the old file stays', async () => {
    const cases = [
      { open: -1, alert: `Unable to save configuration data at '${PATH}'`, committed: [] },
      { open: 3, fwrite: false, fcommit: 'No space left on device',
        alert: `Unable to write configuration data to '${PATH}' (No space left on device). ` +
          'Any file already there is unchanged.', committed: [[3]] },
    ];
    for (const { open, fwrite, fcommit, alert, committed } of cases) {
      const page = await openStackPage(stackUnit('0'.repeat(16)));
      Object.assign(page.bridge.answers, { open_replacing_file: open, fwrite, fcommit });
      page.run('saveStackConfig()');
      await runToEnd(page);
      assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', alert]], alert);
      assert.deepEqual(dialogs(page, 'fcommit'), committed, alert);
      assert.deepEqual(dialogs(page, 'show_directory'), [], alert);
      assert.equal(page.byId('processing_data').textContent, '');
    }
  });

  test('a page the unit does not answer stops the save before the file is opened', async () => {
    const unit = stackUnit('1000000010000000');
    unit.silent = (command) => command === 'v 4A 00 100\r\n';
    const page = await openStackPage(unit);
    page.run('saveStackConfig()');
    await runToEnd(page);
    assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', 'Unable to read the stack: page 0x4A could not be read']]);
    assert.deepEqual(dialogs(page, 'open_replacing_file'), []);
  });

  test('an empty path ends the save before anything is read', async () => {
    const page = await openStackPage(stackUnit('0'.repeat(16)));
    page.bridge.answers.save_file_dialog = '';
    page.run('saveStackConfig()');
    await runToEnd(page);
    assert.deepEqual(page.bridge.sent(), []);
    assert.deepEqual(dialogs(page, 'open_replacing_file'), []);
  });
});

// ---------------------------------------------------------------------------------------------
// Loading

// A file's data: stack code, QMR block (register k holds k, serial bytes RS-232, far byte 0x5A),
// card blocks (byte k of a card block holds `first` + k), checksum.
function qmrFileBlock(serial = {}) {
  const bytes = range(0, 0x46);
  for (const reg of [0x10, 0x13, 0x20, 0x23]) bytes[reg] = serial[reg] ?? 0x01;
  return bytes.map(hex2).join('').toLowerCase() + '5a';
}

function cardFileBlock(length, first) {
  return range(first, length).map((value) => hex2(value & 0xFF)).join('').toLowerCase();
}

const BLOCK_LENGTH = { 1: 30, 2: 30, 3: 50 };

function fileData(code, { serial, cards = {} } = {}) {
  let data = code + qmrFileBlock(serial);
  [...code.slice(0, 8)].forEach((card, k) => {
    if (card !== '0') data += cards[k + 1] ?? cardFileBlock(BLOCK_LENGTH[card], 0x10 * (k + 1));
  });
  return data;
}

function withChecksum(page, data) {
  return data + page.run(`calculateChecksum(${JSON.stringify(data)})`);
}

function fileText(data, extra = {}) {
  return JSON.stringify({ software: 'A4', timeOfSnapshot: '2026-12-01 10:00:00.000',
    fileType: 'Stack Configuration', data, ...extra });
}

const LOADED = '/home/tech/loaded.json';

// The host names the chosen file before handing its text over, as the application does.
async function load(page, text) {
  page.bridge.answers.load_text_file = () => {
    page.bridge.emit('updateFileName', LOADED);
    return loadedFile(text, { path: LOADED });
  };
  page.run('attemptStackLoad()');
  await runToEnd(page);
}

const QMR_COMMANDS = (settings = range(0, 0x46).map((v, reg) => ([0x10, 0x13, 0x20, 0x23].includes(reg) ? 1 : v))) => [
  'w 43 01 3C 06\r\n',
  'w 43 01 01 01\r\n',
  `x 40 46 00 ${settings.map(hex2).join(',')}.\r\n`,
  'x 43 02 82 5A,00.\r\n',
  'w 43 01 01 83\r\n',
  'w 43 01 00 06\r\n',
];

describe('loading: refusals before anything is written', () => {
  test('each refused file names why, and no command goes out', async () => {
    const page0 = await openStackPage(stackUnit('0'.repeat(16)));
    const good = withChecksum(page0, fileData('1000000010000000'));
    const parseMessage = (() => { try { JSON.parse('{"data": '); } catch (e) { return e.message; } return ''; })();
    const cases = [
      { name: 'not JSON', text: '{"data": ',
        alert: `This is not a stack configuration file (it is not JSON text): ${parseMessage}` },
      { name: 'no data', text: JSON.stringify({ fileType: 'Stack Configuration' }), alert: 'No valid data found' },
      { name: 'a snapshot', text: JSON.stringify({ fileType: 'Data Snapshot: QMR', I2CData: {} }),
        alert: 'No valid data found' },
      { name: 'near and far differ', text: fileText(withChecksum(page0, fileData('1000000000000000'))),
        alert: ' stack data in file has been changed - console no longer matches remote' },
      { name: 'a character that is not a digit',
        text: fileText(good.slice(0, 40) + 'g' + good.slice(41)),
        alert: 'The configuration file is damaged: character \'g\' at position 41 is not a ' +
          'hexadecimal digit. Nothing was written.' },
      { name: 'a block cut short', text: fileText(good.slice(0, 100) + good.slice(102)),
        alert: 'The configuration file is damaged: stack code 1000000010000000 needs 222 ' +
          'characters, the file has 220. Nothing was written.' },
      { name: 'a block too many', text: fileText(good.slice(0, 200) + 'abcd' + good.slice(200)),
        alert: 'The configuration file is damaged: stack code 1000000010000000 needs 222 ' +
          'characters, the file has 226. Nothing was written.' },
      { name: 'an unknown card', text: fileText('5'.repeat(1) + good.slice(1, 8) + '5' + good.slice(9)),
        alert: 'The configuration file is damaged: unknown card code \'5\' at MS1. Nothing was written.' },
      { name: 'empty file', text: '', alert: 'No file selected || File was empty' },
    ];
    for (const { name, text, alert } of cases) {
      const page = await openStackPage(stackUnit('1000000010000000'));
      page.window.sessionStorage.setItem('fileName', PATH);
      await load(page, text);
      assert.equal(page.session().fileName, PATH, `${name}: the name of the file loaded before stays`);
      assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', alert]], name);
      assert.deepEqual(dialogs(page, 'confirm_dialog'), [], name);
      assert.deepEqual(writes(page), [], name);
      assert.equal(page.byId('processing_data').textContent, '', name);
    }
  });

  test('without a connected board nothing is read or written', async () => {
    const page = await openStackPage(stackUnit('0'.repeat(16)), { connected: false });
    await load(page, fileText(withChecksum(page, fileData('0'.repeat(16)))));
    assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', 'No stack present to configure']]);
    assert.deepEqual(page.bridge.sent(), []);
  });
});

describe('loading: the checksum warning', () => {
  const MANUAL = 'This configuration file has been manually updated. Are you sure you want to proceed?\n';
  const edits = [
    ['one data character changed', (data) => data.slice(0, 30) + (data[30] === '0' ? '1' : '0') + data.slice(31)],
    ['the checksum in upper case', (data) => data.slice(0, -4) + data.slice(-4).toUpperCase()],
  ];
  for (const [name, edit] of edits) {
    test(`${name}: asks; declining writes nothing, accepting writes`, async () => {
      for (const answer of ['false', 'true']) {
        const page = await openStackPage(stackUnit('0'.repeat(16)));
        let data = withChecksum(page, fileData('0'.repeat(16)));
        // An upper-case checksum needs letters to differ from the written one.
        while (edit(data) === data) data = withChecksum(page, fileData('0'.repeat(16), { serial: { 0x10: data.length } }));
        page.bridge.answers.confirm_dialog = answer;
        await load(page, fileText(edit(data)));
        assert.deepEqual(dialogs(page, 'confirm_dialog'), [['WARNING', MANUAL]], name);
        assert.equal(writes(page).length, answer === 'true' ? 6 : 0, `${name}, ${answer}`);
      }
    });
  }

  test('an untouched file is written without a question', async () => {
    const page = await openStackPage(stackUnit('0'.repeat(16)));
    await load(page, fileText(withChecksum(page, fileData('0'.repeat(16)))));
    assert.deepEqual(dialogs(page, 'confirm_dialog'), []);
    assert.deepEqual(writes(page), QMR_COMMANDS());
    assert.deepEqual(page.visits, ['reload']);
    assert.equal(page.session().wroteCommands, 'true');
    assert.equal(page.session().fileName, LOADED);
    assert.deepEqual([page.session().fileType, page.session().fileTime, page.session().fileRevision],
      ['Stack Configuration', '2026-12-01 10:00:00.000', 'A4']);
  });
});

describe('loading: discrepancies between file and stack', () => {
  const DISCREPANCY_CASES = [
    { name: 'an EX in MS2 the unit lacks: skipped, the DX after it goes to its own card',
      file: '0100300001003000', unit: '0000300000003000',
      lines: 'Near MS2 board is not present - MS2 will not be configured\n' +
        'Far MS2 board is not present - MS2 will not be configured\n',
      pages: ['43', '40', '46'] },
    { name: 'a DX in LS1 the file lacks: nothing skipped',
      file: '1000000010000000', unit: '1000300010003000',
      lines: 'Near LS1 board detected - LS1 will not be configured\n' +
        'Far LS1 board detected - LS1 will not be configured\n',
      pages: ['43', '40', '4B'] },
    { name: 'a VDX in the unit where the file has an EX, one side only',
      file: '1000300010003000', unit: '2000300010003000',
      lines: 'Near MS1 in file does not match MS1 on stack - MS1 will not be configured\n',
      pages: ['43', '40', '46'] },
    { name: 'a VDX in the unit where the file has an EX, far side only: the near card is skipped too',
      file: '1000300010003000', unit: '1000300020003000',
      lines: 'Far MS1 in file does not match MS1 on stack - MS1 will not be configured\n',
      pages: ['43', '40', '46'] },
  ];
  for (const { name, file, unit, lines, pages } of DISCREPANCY_CASES) {
    test(name, async () => {
      const page = await openStackPage(stackUnit(unit));
      await load(page, fileText(withChecksum(page, fileData(file))));
      assert.deepEqual(dialogs(page, 'confirm_dialog'),
        [['WARNING', `Discrepancies detected!\n${lines}Do you want to continue?`]]);
      const written = [...new Set(writes(page).map((command) => command.split(' ')[1]))];
      assert.deepEqual(written, pages);
    });
  }

  test('the DX block after a skipped EX block carries the DX data', async () => {
    const page = await openStackPage(stackUnit('0000300000003000'));
    await load(page, fileText(withChecksum(page, fileData('0100300001003000'))));
    const block = writes(page).find((command) => command.startsWith('x 46 33'));
    assert.equal(block, `x 46 33 C6 00,00,${range(0x51, 49).map(hex2).join(',')}.\r\n`);
  });

  test('declining the discrepancy warning writes nothing', async () => {
    const page = await openStackPage(stackUnit('0000000000000000'));
    page.bridge.answers.confirm_dialog = 'false';
    await load(page, fileText(withChecksum(page, fileData('1000000010000000'))));
    assert.equal(dialogs(page, 'confirm_dialog').length, 1);
    assert.deepEqual(writes(page), []);
    assert.equal(page.byId('processing_data').textContent, '');
  });
});

describe('loading: the write list', () => {
  test('QMR, EX in MS1, VDX in MS2 and DX in LS1, each card framed by its unlock and lock', async () => {
    const page = await openStackPage(stackUnit('1200300012003000'));
    await load(page, fileText(withChecksum(page, fileData('1200300012003000'))));
    const ex = range(0x10, 30).map(hex2);
    const vdx = range(0x20, 30).map(hex2);
    const dx = range(0x50, 50).map(hex2);
    assert.deepEqual(writes(page), [
      ...QMR_COMMANDS(),
      'w 4B 01 3C 06\r\n',
      `x 4B 04 02 ${ex.slice(0, 3).join(',')},00.\r\n`, 'w 4B 01 01 05\r\n',
      `x 4B 04 08 ${ex.slice(3, 6).join(',')},00.\r\n`, 'w 4B 01 01 0B\r\n',
      `x 4B 0C 10 ${ex.slice(6, 8).join(',')},FF,${ex.slice(8, 10).join(',')},FF,${ex.slice(10, 16).join(',')}.\r\n`,
      `x 4B 0C 20 ${ex.slice(16, 18).join(',')},FF,${ex.slice(18, 20).join(',')},FF,${ex.slice(20, 26).join(',')}.\r\n`,
      `w 4B 01 ${ex[26]} 38\r\n`, `w 4B 01 ${ex[27]} 3B\r\n`, `w 4B 01 ${ex[28]} 3E\r\n`,
      `w 4B 01 ${ex[29]} 41\r\n`,
      'x 4B 04 0C 00,00,00,00.\r\n', 'x 4B 04 0C 03,03,0F,0F.\r\n', 'w 4B 01 00 06\r\n',
      'w 4D 01 3C 06\r\n',
      `x 4D 04 02 ${vdx.slice(0, 3).join(',')},00.\r\n`, 'w 4D 01 01 05\r\n',
      `x 4D 04 08 ${vdx.slice(3, 6).join(',')},00.\r\n`, 'w 4D 01 01 0B\r\n',
      `x 4D 0C 10 ${vdx.slice(6, 18).join(',')}.\r\n`, `x 4D 0C 20 ${vdx.slice(18, 30).join(',')}.\r\n`,
      'x 4D 02 0E 00,00.\r\n', 'x 4D 02 0E 0F,0F.\r\n', 'w 4D 01 00 06\r\n',
      'w 46 01 3C C5\r\n',
      `x 46 02 C0 00,${dx[0]}.\r\n`, 'w 46 01 01 C0\r\n',
      `x 46 33 C6 00,00,${dx.slice(1).join(',')}.\r\n`,
      'x 46 02 C6 FF,FF.\r\n', 'w 46 01 00 C5\r\n',
    ]);
    assert.deepEqual(dialogs(page, 'alert_dialog'), []);
  });

  test('each command waits 1000 ms after its send, with the page alive', async () => {
    const page = await openStackPage(stackUnit('0'.repeat(16)));
    page.bridge.answers.load_text_file = loadedFile(fileText(withChecksum(page, fileData('0'.repeat(16)))));
    page.run('attemptStackLoad()');
    await page.settle();
    page.unit.serve(page, { stepMs: 0, limit: 22 }); // the refresh reads
    assert.equal(writes(page).length, 1, 'the unlock went out');
    page.unit.serve(page, { stepMs: 0, limit: 1 });
    page.clock.tick(999);
    assert.equal(writes(page).length, 1, 'the next waits for the pause');
    page.clock.tick(1);
    assert.equal(writes(page).length, 2);
    assert.equal(page.byId('processing_data').textContent, 'Writing...');
  });
});

describe('loading: TTL on hardware without it', () => {
  const TTL_WARNING = (list) => 'One or more cards in your hardware assembly are incompatible with TTL:\n' +
    `${list}Incompatible hardware will be reconfigured as RS-485. Do you want to continue?`;
  const TTL_CASES = [
    { name: 'near channel 1 TTL into a revision 5 near motherboard',
      serial: { 0x10: 0x53 }, unit: { 0x42: { 0x05: 0x00 } }, list: 'QMR\n', near1: '30', far1: '01' },
    { name: 'near channel 1 TTL into a revision 6 motherboard',
      serial: { 0x10: 0x53 }, unit: {}, list: null, near1: '53', far1: '01' },
    { name: 'far channel 1 TTL into a revision 5 far motherboard, the near one keeps its TTL',
      serial: { 0x10: 0x53, 0x20: 0x43 }, unit: { 0x62: { 0x05: 0x00 } }, list: 'QMR\n', near1: '53', far1: '30' },
  ];
  for (const { name, serial, unit, list, near1, far1 } of TTL_CASES) {
    test(name, async () => {
      const page = await openStackPage(stackUnit('0'.repeat(16), unit));
      await load(page, fileText(withChecksum(page, fileData('0'.repeat(16), { serial }))));
      assert.deepEqual(dialogs(page, 'confirm_dialog'), list ? [['WARNING', TTL_WARNING(list)]] : []);
      const block = writes(page)[2].split(' ')[4].split(',');
      assert.deepEqual([block[0x10], block[0x20]], [near1, far1]);
    });
  }

  test('a VDX in MS2 without TTL drivers: its TTL channels become RS-485', async () => {
    const vdx = range(0x20, 30);
    vdx[6] = 0x50; vdx[9] = 0x02; vdx[18] = 0x50; // near channels 1 (TTL), 2; far channel 1 (TTL, far card has it)
    const cards = { 2: vdx.map(hex2).join('').toLowerCase() };
    const page = await openStackPage(stackUnit('0200000002000000', { 0x4C: { 0x05: 0x00 } }));
    await load(page, fileText(withChecksum(page, fileData('0200000002000000', { cards }))));
    assert.deepEqual(dialogs(page, 'confirm_dialog'), [['WARNING', TTL_WARNING('MS2 - VDX\n')]]);
    const near = writes(page).find((command) => command.startsWith('x 4D 0C 10')).split(' ')[4].split(',');
    const far = writes(page).find((command) => command.startsWith('x 4D 0C 20')).split(' ')[4].split(',');
    assert.deepEqual([near[0], near[3], far[0]], ['30', '02', '50']);
  });

  test('declining the TTL warning writes nothing', async () => {
    const page = await openStackPage(stackUnit('0'.repeat(16), { 0x42: { 0x05: 0x00 } }));
    page.bridge.answers.confirm_dialog = 'false';
    await load(page, fileText(withChecksum(page, fileData('0'.repeat(16), { serial: { 0x13: 0x40 } }))));
    assert.equal(dialogs(page, 'confirm_dialog').length, 1);
    assert.deepEqual(writes(page), []);
  });
});

describe('loading: commands the unit refuses or does not answer', () => {
  const FAILURE_CASES = [
    { name: 'refused', set: (unit) => { unit.fails = (command) => command === 'x 4B 04 02 10,11,12,00.\r\n'; },
      message: 'Command \'x 4B 04 02 10,11,12,00.\' failed\n' },
    { name: 'unanswered', set: (unit) => { unit.silent = (command) => command === 'w 4B 01 01 05\r\n'; },
      message: 'Command \'w 4B 01 01 05\' timed out\n' },
  ];
  for (const { name, set, message } of FAILURE_CASES) {
    test(`a ${name} command is reported at the end; the rest, locks included, still goes out`, async () => {
      const unit = stackUnit('1000000010000000');
      const page = await openStackPage(unit);
      set(unit);
      await load(page, fileText(withChecksum(page, fileData('1000000010000000'))));
      const sent = writes(page);
      assert.equal(sent.length, 6 + 14, 'every command sent');
      assert.equal(sent[sent.length - 1], 'w 4B 01 00 06\r\n', 'the card is locked last');
      assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', message]]);
      assert.deepEqual(page.visits, ['reload'], 'reloaded once the error is read');
    });
  }
});

describe('loading: the unit lost on the way', () => {
  const EX_WRITES = ['near configuration', 'near configuration trigger', 'far configuration',
    'far configuration trigger', 'near port settings', 'far port settings', 'near PHY1 timing',
    'near PHY2 timing', 'far PHY1 timing', 'far PHY2 timing', 'port triggers cleared',
    'port triggers set', 'lock'];
  const QMR_WRITES = ['unlock', 'settings valid', 'settings memory', 'far configuration',
    'far settings copy', 'lock'];
  // The stack: the QMR pair (6 writes) and an EX in MS1 (14). `at` is the write (from 0) during
  // which the unit goes; `lose` how.
  const LOSS_CASES = [
    { name: 'the board is lost while the ninth write is out', at: 8, lose: 'board', sent: 9,
      text: 'The unit was lost during the load (board status Lost). 8 of 20 writes reached the ' +
        'unit; the unit is partly configured:\n' +
        `QMR motherboard: configured (${QMR_WRITES.join(', ')})\n` +
        `MS1 EX card: unlock, near configuration reached the unit; ${EX_WRITES.slice(1).join(', ')} did not\n` +
        'The locks could not be sent: MS1 EX card may be left unlocked.\n' },
    { name: 'the unit stops answering after three writes', at: 3, lose: 'silence', sent: 5,
      text: 'The unit was lost during the load (the unit stopped answering). 3 of 20 writes ' +
        'reached the unit; the unit is partly configured:\n' +
        'QMR motherboard: unlock, settings valid, settings memory reached the unit; far ' +
        'configuration, far settings copy, lock did not\n' +
        'MS1 EX card: nothing reached the unit\n' +
        'The locks could not be sent: QMR motherboard may be left unlocked.\n' },
    { name: 'the board is lost as the card\'s unlock goes out', at: 6, lose: 'board', sent: 7,
      text: 'The unit was lost during the load (board status Lost). 6 of 20 writes reached the ' +
        'unit; the unit is partly configured:\n' +
        `QMR motherboard: configured (${QMR_WRITES.join(', ')})\n` +
        'MS1 EX card: nothing reached the unit\n' +
        'The locks could not be sent: MS1 EX card may be left unlocked.\n' },
  ];
  for (const { name, at, lose, sent, text } of LOSS_CASES) {
    test(`${name}: nothing more is sent, and the user is told what reached the unit`, async () => {
      const unit = stackUnit('1000000010000000');
      const page = await openStackPage(unit);
      let written = 0;
      unit.silent = (command) => {
        if (command.startsWith('v ')) return false;
        written += 1;
        if (written - 1 < at) return false;
        if (lose === 'board' && written - 1 === at) page.bridge.emit('board_status', 3);
        return true;
      };
      await load(page, fileText(withChecksum(page, fileData('1000000010000000'))));
      assert.equal(writes(page).length, sent, 'nothing after the loss');
      assert.ok(dialogs(page, 'flush').length >= 1, 'the outstanding write is forgotten');
      assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', text]]);
      assert.deepEqual(page.visits, ['reload']);
      assert.equal(page.byId('processing_data').textContent, '');
    });
  }

  test('a unit lost while the stack is read before a save or a load: nothing is written', async () => {
    const cases = [
      { run: 'saveStackConfig()', text: 'The unit was lost (board status Lost) after 4 of 22 pages ' +
        `had been read. The configuration was not saved: nothing was written to '${PATH}'.` },
      { run: 'load', text: 'The unit was lost (board status Lost) after 4 of 22 pages had been ' +
        'read. Nothing was written to the unit.' },
    ];
    for (const { run, text } of cases) {
      const unit = stackUnit('1000000010000000');
      const page = await openStackPage(unit);
      let reads = 0;
      unit.silent = () => {
        reads += 1;
        if (reads === 5) page.bridge.emit('board_status', 3);
        return reads >= 5;
      };
      if (run === 'load') await load(page, fileText(withChecksum(page, fileData('1000000010000000'))));
      else {
        page.run(run);
        await runToEnd(page);
      }
      assert.equal(page.bridge.sent().length, 5, `${run}: no read after the loss`);
      assert.deepEqual(writes(page), [], run);
      assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', text]], run);
      assert.deepEqual(dialogs(page, 'open_replacing_file'), [], run);
      assert.equal(page.byId('processing_data').textContent, '', run);
    }
  });

  test('a file the host refuses to read is named with its size or reason', async () => {
    const cases = [
      { host: { tooLarge: true, size: 5 * 1024 * 1024 + 1 },
        text: `'${LOADED}' is 5.0 MB (5242881 bytes), larger than any stack configuration file ` +
          'can be (at most 4.0 MB); it was not read.' },
      { host: { error: 'Is a directory' }, text: `Unable to read '${LOADED}': Is a directory` },
    ];
    for (const { host, text } of cases) {
      const page = await openStackPage(stackUnit('0'.repeat(16)));
      page.window.sessionStorage.setItem('fileName', PATH);
      page.bridge.answers.load_text_file = () => {
        page.bridge.emit('updateFileName', LOADED);
        return loadedFile('', { path: LOADED, ...host });
      };
      page.run('attemptStackLoad()');
      await runToEnd(page);
      assert.deepEqual(dialogs(page, 'alert_dialog'), [['ERROR', text]]);
      assert.deepEqual(page.bridge.sent(), []);
      assert.equal(page.session().fileName, PATH, 'the name of the file loaded before stays');
    }
  });
});
