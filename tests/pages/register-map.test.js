'use strict';
// The pages' register constants against the simulated unit's board models: every page address,
// register and value the simulator's models work with (varen-unitsim --print-register-map) must
// be declared by the constants scripts of the pages that talk to that board, with the same
// value. A model change that the pages do not follow, or the reverse, fails here instead of
// showing wrong values on a screen.
//
// Agreeing names and values could still both be wrong. The writes that matter most (the unlock,
// the settings-valid flag, the far motherboard's staging window and its trigger, every card's
// lock) are therefore also written out below as the unit's documented bytes, and checked against
// the write list the engineering settings screen builds and against a running simulator.
//
// The simulator's path comes in VAREN_UNITSIM (CTest sets it); without it the tests that need it
// are skipped.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync, spawn } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const readline = require('node:readline');
const tty = require('node:tty');
const { openPage, HTML_ROOT } = require('./support/pagewindow');
const { openScreen, assertNoPageErrors } = require('./support/statusscreen');
const { SettingsUnit } = require('./support/settingsunit');

const UNITSIM = process.env.VAREN_UNITSIM;
const SKIP = UNITSIM ? false
  : 'VAREN_UNITSIM is not set: give it the path of varen-unitsim (ctest sets it) to compare the maps';

const QMR_CONSTANTS = 'K57-QMR/scripts/enumerations.js';

// The constants scripts loaded by the pages of each board the simulator prints a map for.
const SCRIPTS_OF_MAP = {
  qmr: [QMR_CONSTANTS, 'K57-QMR/scripts/EX-enumerations.js', 'K57-QMR/scripts/VDX-enumerations.js',
    'K57-QMR/scripts/DX-enumerations.js'],
  qms2: [QMR_CONSTANTS, 'K57-QMS2/scripts/QMS-enumerations.js'],
  xfp: [QMR_CONSTANTS, 'K57-XFP/scripts/XFP-enumerations.js'],
  sfp: [QMR_CONSTANTS],
};

function printedMaps() {
  return JSON.parse(execFileSync(UNITSIM, ['--print-register-map'], { encoding: 'utf8' }));
}

function declaredNames(script) {
  const source = fs.readFileSync(path.join(HTML_ROOT, script), 'utf8');
  return [...source.matchAll(/^var\s+([A-Za-z_$][\w$]*)/gm)].map((match) => match[1]);
}

// Each name once across a board's scripts, else the comparison would see only the last one.
function namesDeclaredTwice(scripts) {
  const seen = new Map();
  const twice = [];
  for (const script of scripts) {
    for (const name of declaredNames(script)) {
      if (seen.has(name)) twice.push(`${name} (${seen.get(name)}, ${script})`);
      seen.set(name, script);
    }
  }
  return twice;
}

test('the simulator prints a map for every board the pages hold constants of', { skip: SKIP }, () => {
  const maps = printedMaps();
  assert.deepEqual(Object.keys(maps).sort(), Object.keys(SCRIPTS_OF_MAP).sort());
  for (const [board, map] of Object.entries(maps)) {
    assert.ok(Object.keys(map).length > 0, `the ${board} map is empty`);
  }
});

for (const [board, scripts] of Object.entries(SCRIPTS_OF_MAP)) {
  test(`the ${board} constants match the simulator's model`, { skip: SKIP }, async () => {
    assert.deepEqual(namesDeclaredTwice(scripts), []);
    const expected = printedMaps()[board] || {};
    const page = await openPage({ path: '/html/register-map.html', scripts, host: false });
    try {
      const declared = new Set(scripts.flatMap(declaredNames));
      const missing = Object.keys(expected).filter((name) => !declared.has(name));
      assert.deepEqual(missing, [], `names the ${board} model uses that ${scripts.join(', ')} lack`);
      const differing = Object.entries(expected)
        .filter(([name, value]) => page.window[name] !== value)
        .map(([name, value]) => `${name}: pages ${page.window[name]}, simulator ${value}`);
      assert.deepEqual(differing, [], `values that differ between the pages and the ${board} model`);
      assert.deepEqual(page.errors, []);
    } finally {
      page.close();
    }
  });
}

// ---------------------------------------------------------------------------------------------
// A simulated unit spoken to over its pseudo-terminal, one command at a time, as the host does.

const SUCCESSFUL = 'COMMAND SUCCESSFUL';
const FAILED = 'COMMAND FAILED';
const PROMPT = 'ModelK57>';
const ANSWER_TIMEOUT_MS = 10000;

class UnitConsole {
  static async start(scenario) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'varen-register-map-'));
    const scenarioFile = path.join(dir, 'scenario.json');
    fs.writeFileSync(scenarioFile, JSON.stringify(scenario));
    const child = spawn(UNITSIM, ['--com', '1', '--port-dir', dir, '--scenario', scenarioFile, '--baud', '0'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    try {
      const pty = await new Promise((resolve, reject) => {
        const timer = setTimeout(() => reject(new Error('the simulator did not get ready')), ANSWER_TIMEOUT_MS);
        child.once('exit', (code) => reject(new Error(`the simulator ended (${code}) before it was ready`)));
        readline.createInterface({ input: child.stdout }).on('line', (line) => {
          const ready = /^ready COM1 (\S+)/.exec(line);
          if (ready) {
            clearTimeout(timer);
            resolve(ready[1]);
          }
        });
      });
      return new UnitConsole(child, pty, dir);
    } catch (error) {
      child.kill('SIGKILL');
      fs.rmSync(dir, { recursive: true, force: true });
      throw error;
    }
  }

  constructor(child, pty, dir) {
    this.child = child;
    this.dir = dir;
    this.fd = fs.openSync(pty, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
    this.input = new tty.ReadStream(this.fd);
    this.input.setRawMode(true);
    this.input.setEncoding('latin1');
    this.received = '';
    this.input.on('data', (text) => { this.received += text; });
  }

  // { status, data }: the unit's status line and its data line.
  async send(command) {
    this.received = '';
    fs.writeSync(this.fd, `${command}\r\n`);
    const deadline = Date.now() + ANSWER_TIMEOUT_MS;
    while (!this.received.includes(PROMPT)) {
      if (Date.now() > deadline) throw new Error(`no answer to ${command}: ${JSON.stringify(this.received)}`);
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    const lines = this.received.split('\r\n');
    const at = lines.findIndex((line) => line === SUCCESSFUL || line === FAILED);
    assert.ok(at > 0 && lines[at - 1] === command, `the answer to ${command}: ${JSON.stringify(this.received)}`);
    return { status: lines[at], data: lines[at + 1] || '' };
  }

  async read(page, register) {
    const answer = await this.send(`v ${hex(page)} ${hex(register)} 01`);
    assert.equal(answer.status, SUCCESSFUL);
    return parseInt(answer.data, 16);
  }

  // The simulator removes its port link as it ends; its folder goes after that.
  async stop() {
    this.input.destroy();
    const ended = new Promise((resolve) => this.child.once('exit', resolve));
    this.child.kill('SIGTERM');
    await ended;
    fs.rmSync(this.dir, { recursive: true, force: true });
  }
}

// ---------------------------------------------------------------------------------------------
// The unit's documented bytes for the writes that matter most, written out here and nowhere
// taken from the pages' or the simulator's constants.

const UNLOCK_VALUE = 0x3C;
const LOCK_VALUE = 0x00;
const QMR_LOCK = { page: 0x43, register: 0x06 };
const SETTINGS_VALID = { page: 0x43, register: 0x01, value: 0x01 };
// Settings for the far motherboard are staged in the near control page and copied across when
// the trigger goes from 0 to 1; the staged configuration byte lands in the far settings memory.
const FAR_WINDOW = { page: 0x43, register: 0x82, landsAt: { page: 0x60, register: 0x01 } };
const FAR_TRIGGER = { page: 0x43, register: 0x83, clear: 0x00, set: 0x01 };
// Each card's lock: EX and VDX on their settings page, DX on the card's own page; `guarded`, a
// settings register the lock keeps shut.
const CARD_LOCKS = [
  { slot: 'MS1', card: 'VDX', page: 0x4B, register: 0x06, guarded: 0x02 },
  { slot: 'MS2', card: 'EX', page: 0x4D, register: 0x06, guarded: 0x02 },
  { slot: 'MS3', card: 'VDX', page: 0x4F, register: 0x06, guarded: 0x02 },
  { slot: 'MS4', card: 'EX', page: 0x51, register: 0x06, guarded: 0x02 },
  { slot: 'LS1', card: 'DX', page: 0x46, register: 0xC5, guarded: 0xF8 },
  { slot: 'LS2', card: 'DX', page: 0x47, register: 0xC5, guarded: 0xF8 },
  { slot: 'LS3', card: 'DX', page: 0x48, register: 0xC5, guarded: 0xF8 },
  { slot: 'LS4', card: 'DX', page: 0x49, register: 0xC5, guarded: 0xF8 },
];
// A motherboard setting the board's lock keeps shut (the default video generator's first byte).
const QMR_GUARDED = { page: 0x40, register: 0x02 };

const hex = (value) => value.toString(16).toUpperCase().padStart(2, '0');
const write = (page, register, value) => `w ${hex(page)} 01 ${hex(value)} ${hex(register)}`;

describe('the documented bytes of the writes that matter most', () => {
  // A unit with a card in every slot, its board and every card locked (`lockByte`) or unlocked.
  // The card kinds are told by the part number in each status page's register 0x01.
  const PART_NUMBERS = { EX: 0x16, VDX: 0x17, DX: 0x18 };
  const STATUS_PAGE_OF = { MS1: 0x4A, MS2: 0x4C, MS3: 0x4E, MS4: 0x50 };
  function unitPages(lockByte) {
    const pages = { 0x40: { 0x01: 0x00 }, 0x60: { 0x01: 0x00 }, 0x43: { [QMR_LOCK.register]: LOCK_VALUE } };
    for (const lock of CARD_LOCKS) {
      const status = lock.card === 'DX' ? lock.page : STATUS_PAGE_OF[lock.slot];
      pages[status] = { ...pages[status], 0x01: PART_NUMBERS[lock.card] };
      pages[lock.page] = { ...pages[lock.page], [lock.register]: lockByte };
    }
    return pages;
  }

  async function engineeringSettings(lockByte) {
    const html = 'K57-QMR/settings/eng-settings.html';
    const page = await openScreen({ html, path: `/html/${html}`, session: { board_status: '2' },
      scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js',
        'scripts/settings-save.js', 'K57-QMR/scripts/eng-settings.js'] });
    new SettingsUnit(unitPages(lockByte)).serve(page, { quietMs: 500 });
    return page;
  }

  function click(page, id) {
    const input = page.byId(id);
    assert.ok(input && !input.disabled, `${id} can be changed`);
    input.checked = !input.checked;
    input.dispatchEvent(new page.window.Event('change'));
  }

  // [cards locked before, byte each card lock is then written]
  for (const [lockedBefore, written] of [[LOCK_VALUE, UNLOCK_VALUE], [UNLOCK_VALUE, LOCK_VALUE]]) {
    test(`the engineering settings write list, every card ${written === UNLOCK_VALUE ? 'unlocked' : 'locked'}`,
      async () => {
        const page = await engineeringSettings(lockedBefore);
        click(page, 'remote_Squelch');
        for (const lock of CARD_LOCKS) click(page, `lockStatus${lock.slot}`);
        const squelch = 0x40; // bit 6 of the configuration byte
        assert.deepEqual(page.run('getSaveCmds().map((entry) => entry.cmd.trim())'), [
          write(QMR_LOCK.page, QMR_LOCK.register, UNLOCK_VALUE),
          write(SETTINGS_VALID.page, SETTINGS_VALID.register, SETTINGS_VALID.value),
          write(FAR_WINDOW.page, FAR_WINDOW.register, squelch),
          write(FAR_TRIGGER.page, FAR_TRIGGER.register, FAR_TRIGGER.clear),
          write(FAR_TRIGGER.page, FAR_TRIGGER.register, FAR_TRIGGER.set),
          ...CARD_LOCKS.map((lock) => write(lock.page, lock.register, written)),
          write(QMR_LOCK.page, QMR_LOCK.register, LOCK_VALUE),
        ]);
        assertNoPageErrors(page);
        page.close();
      });
  }

  describe('a running simulator', { skip: SKIP }, () => {
    let unit;
    before(async () => {
      unit = await UnitConsole.start({ board: 'qmr', cards: { near: Object.fromEntries(CARD_LOCKS.map((lock) =>
        [lock.slot, lock.card])) } });
    });
    after(async () => {
      if (unit) await unit.stop();
    });

    const status = async (command) => (await unit.send(command)).status;
    const guardedWrite = (page, register) => status(write(page, register, 0x55));

    test('the board opens with the unlock value alone, and shuts with the lock value', async () => {
      assert.equal(await guardedWrite(QMR_GUARDED.page, QMR_GUARDED.register), FAILED, 'the unit starts locked');
      await status(write(QMR_LOCK.page, QMR_LOCK.register, UNLOCK_VALUE + 1));
      assert.equal(await guardedWrite(QMR_GUARDED.page, QMR_GUARDED.register), FAILED, 'another value opens nothing');
      assert.equal(await status(write(QMR_LOCK.page, QMR_LOCK.register, UNLOCK_VALUE)), SUCCESSFUL);
      assert.equal(await guardedWrite(QMR_GUARDED.page, QMR_GUARDED.register), SUCCESSFUL);
      assert.equal(await status(write(QMR_LOCK.page, QMR_LOCK.register, LOCK_VALUE)), SUCCESSFUL);
      assert.equal(await guardedWrite(QMR_GUARDED.page, QMR_GUARDED.register), FAILED);
    });

    test('the settings-valid flag is taken where it is documented', async () => {
      assert.notEqual(await unit.read(SETTINGS_VALID.page, SETTINGS_VALID.register), SETTINGS_VALID.value,
        'the flag starts clear');
      assert.equal(await status(write(SETTINGS_VALID.page, SETTINGS_VALID.register, SETTINGS_VALID.value)),
        SUCCESSFUL);
      assert.equal(await unit.read(SETTINGS_VALID.page, SETTINGS_VALID.register), SETTINGS_VALID.value);
    });

    test('the staged far setting reaches the far motherboard when its trigger is cleared and set', async () => {
      const staged = 0x5A;
      await status(write(QMR_LOCK.page, QMR_LOCK.register, UNLOCK_VALUE));
      assert.notEqual(await unit.read(FAR_WINDOW.landsAt.page, FAR_WINDOW.landsAt.register), staged);
      for (const command of [write(FAR_WINDOW.page, FAR_WINDOW.register, staged),
        write(FAR_TRIGGER.page, FAR_TRIGGER.register, FAR_TRIGGER.clear),
        write(FAR_TRIGGER.page, FAR_TRIGGER.register, FAR_TRIGGER.set)]) {
        assert.equal(await status(command), SUCCESSFUL, command);
      }
      assert.equal(await unit.read(FAR_WINDOW.landsAt.page, FAR_WINDOW.landsAt.register), staged);
      await status(write(QMR_LOCK.page, QMR_LOCK.register, LOCK_VALUE));
    });

    for (const lock of CARD_LOCKS) {
      test(`the ${lock.slot} ${lock.card} lock at ${hex(lock.page)}:${hex(lock.register)}`, async () => {
        assert.equal(await guardedWrite(lock.page, lock.guarded), FAILED, 'the card starts locked');
        assert.equal(await status(write(lock.page, lock.register, UNLOCK_VALUE)), SUCCESSFUL);
        assert.equal(await guardedWrite(lock.page, lock.guarded), SUCCESSFUL);
        assert.equal(await status(write(lock.page, lock.register, LOCK_VALUE)), SUCCESSFUL);
        assert.equal(await guardedWrite(lock.page, lock.guarded), FAILED);
      });
    }
  });
});
