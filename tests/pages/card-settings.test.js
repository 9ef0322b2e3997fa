'use strict';
// The DX, EX and VDX card settings screens with their real scripts against a small unit model:
// loading, the controls they fill, the interaction rules (card mode pairs, far radios following
// the near choice, locking by protocol and by video channel, Remote Link Speed Sync), the write
// list of a save as tables of worked cases, refused custom time-outs, and writes the unit
// refuses or leaves unanswered.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openScreen, offlineCache, assertNoPageErrors } = require('./support/statusscreen');
const { recordNavigation } = require('./support/navigation');
const { SettingsUnit } = require('./support/settingsunit');

const LIVE = 'btn primary vertical-center';
const VALID = 'w 43 01 01 01\r\n';

// DX in LS1 (page 0x46, far 0x66): near Console, far Remote, LED default. Near channels (the
// console blocks of page 0x46): 1 RS-232, 2 RS-422 terminated with a count of 0x0100, 3 RS-485
// 1ms, 4 RS-485 custom (375 counts, 100 μs), 5 TTL, 6 disabled. The far card shows its own
// channels in its remote blocks (+4) of page 0x66; page 0x46's remote blocks hold the counts a
// far write keeps.
const DX = {
  card: 'DX', query: '?module=local&slot=2&card=1',
  reads: ['v 46 00 0100\r\n', 'v 66 00 0100\r\n'],
  unlock: 'w 46 01 3C C5\r\n', lock: 'w 46 01 00 C5\r\n',
  pages: {
    0x46: { 0x09: 0x01, 0xB8: 0x00, 0x10: 0x48, 0x18: 0x45, 0x19: 0x00, 0x1A: 0x01, 0x20: 0x4E, 0x23: 0x01,
      0x82: 0x4E, 0x83: 0x77, 0x84: 0x01, 0x85: 0x02, 0x8A: 0x5C, 0x92: 0x00, 0x86: 0x45, 0x87: 0x34, 0x88: 0x12 },
    0x66: { 0x09: 0x00, 0xB8: 0x00, 0x14: 0x48, 0x1C: 0x48, 0x24: 0x48, 0x86: 0x45, 0x8E: 0x48, 0x96: 0x48 },
  },
};

// EX in MS2 (status 0x4C, settings 0x4D, far status 0x6C): near Console, far Remote, single
// expansion; both ports advertise every link, automatic master/slave with Slave preference,
// auto-negotiated, Remote Link Speed Sync off.
const EX_PORT = { 0x66: 0xE0, 0x67: 0x01, 0x69: 0x03, 0x94: 0xE0, 0x95: 0x01, 0x97: 0x03 };
const EX = {
  card: 'EX', query: '?module=local&slot=1&card=2',
  reads: ['v 4C 00 0100\r\n', 'v 6C 00 0100\r\n', 'v 4D 00 0100\r\n'],
  unlock: 'w 4D 01 3C 06\r\n', lock: 'w 4D 01 00 06\r\n',
  pages: { 0x4C: { 0x06: 0x00, 0x09: 0x00, ...EX_PORT }, 0x6C: { 0x06: 0x10, 0x09: 0x00, ...EX_PORT }, 0x4D: {} },
};

// VDX in MS1 (status 0x4A, settings 0x4B, far status 0x6A): hardware code 0x10, near Console,
// far Remote, both videos enabled as outputs, Option A, every activity LED Tx/Rx. Serial
// channels 1 RS-485 custom (977 counts, 500 μs), 2 RS-422 terminated, 3 RS-232 with a count of
// 2, 4 RS-485 1ms.
const VDX_SERIAL = { 0x84: 0x90, 0x85: 0xD1, 0x86: 0x03, 0x87: 0x96, 0x8A: 0x91, 0x8B: 0x02, 0x8D: 0xB8 };
const VDX = {
  card: 'VDX', query: '?module=local&slot=1&card=1',
  reads: ['v 4A 00 0100\r\n', 'v 6A 00 0100\r\n', 'v 4B 00 0100\r\n'],
  unlock: 'w 4B 01 3C 06\r\n', lock: 'w 4B 01 00 06\r\n',
  pages: {
    0x4A: { 0x05: 0x13, 0x06: 0x00, 0x09: 0x0A, 0x0B: 0x00, ...VDX_SERIAL },
    0x6A: { 0x05: 0x13, 0x06: 0x10, 0x09: 0x0A, 0x0B: 0x00, ...VDX_SERIAL },
    0x4B: {},
  },
};

function scriptsOf(card) {
  return ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', `K57-QMR/scripts/${card}-enumerations.js`,
    'scripts/misc.js', 'scripts/qtcomms.js', 'scripts/settings-save.js', 'K57-QMR/scripts/card-settings.js',
    `K57-QMR/scripts/${card}-settings.js`];
}

function pagesWith(screen, changes = {}) {
  const pages = {};
  for (const page of new Set([...Object.keys(screen.pages), ...Object.keys(changes)])) {
    pages[page] = { ...screen.pages[page], ...changes[page] };
  }
  return pages;
}

// The screen opened on a connected board; the unit answers its reads.
async function openCard(screen, changes = {}, { configure = () => {}, session = {}, quietMs = 500 } = {}) {
  const html = `K57-QMR/settings/${screen.card}-settings.html`;
  const page = await openScreen({ html, path: `/html/${html}`, scripts: scriptsOf(screen.card), query: screen.query,
    session: { board_status: '2', ...session } });
  page.visits = recordNavigation(page.window);
  const unit = new SettingsUnit(pagesWith(screen, changes));
  configure(unit);
  page.reads = unit.serve(page, { quietMs });
  page.bridge.clear();
  unit.answered = 0;
  return { page, unit };
}

function change(page, id, value) {
  const input = page.byId(id);
  assert.ok(input, `control ${id} exists`);
  assert.equal(input.disabled, false, `${id} can be changed`);
  if (input.type === 'text') {
    input.value = value;
    input.dispatchEvent(new page.window.Event('input'));
  } else {
    input.checked = input.type === 'radio' ? true : value;
    input.dispatchEvent(new page.window.Event('change'));
  }
}

async function saveWith(page, unit, quietMs = 3000) {
  page.run('saveSettings()');
  await page.settle();
  return unit.serve(page, { quietMs });
}

const marked = (page, id) => page.byId(id).classList.contains('option-altered');

describe('loading', () => {
  for (const screen of [DX, EX, VDX]) {
    test(`${screen.card}: reads its pages, fills both columns and unlocks with Save grey`, async () => {
      const { page } = await openCard(screen);
      assert.deepEqual(page.reads, screen.reads);
      assert.equal(page.byId('cardName').textContent, `${screen.card} Settings:`);
      assert.deepEqual([...page.document.querySelectorAll('.settings-column h2')].map((h) => h.textContent),
        ['Near Card', 'Far Card']);
      assert.equal(page.byId('local_boardconfig_console').checked, true);
      assert.equal(page.byId('remote_boardconfig_remote').checked, true);
      assert.equal(page.byId('local_boardconfig_remote').disabled, false);
      assert.equal(page.byId('save_button').className, 'btn_unavailable vertical-center');
      assert.equal(page.document.querySelectorAll('.option-altered').length, 0);
      assertNoPageErrors(page);
    });
  }

  test('the slot name kept in the page store goes into the title', async () => {
    const { page } = await openCard(EX, {}, { session: { MS2: 'Office link' } });
    assert.equal(page.byId('cardName').textContent, 'EX Office link Settings:');
    assert.equal(page.byId('slot_card').textContent, 'MS2');
  });

  test('a read that is not answered starts the loading again from its first read', async () => {
    let silentOnce = true;
    const { page } = await openCard(VDX, {}, { configure: (unit) => {
      unit.silent = (command) => {
        const silent = silentOnce && command === VDX.reads[1];
        if (silent) silentOnce = false;
        return silent;
      };
    }, quietMs: 6000 });
    assert.deepEqual(page.reads, [VDX.reads[0], VDX.reads[1], ...VDX.reads]);
    assert.equal(page.byId('local_boardconfig_console').disabled, false);
  });

  test('a page read without data leaves the page locked and says which', async () => {
    const { page } = await openCard(DX, {}, { configure: (unit) => {
      unit.empty = (command) => command === DX.reads[1];
    } });
    assert.match(page.byId('save_status').textContent, /Page 0x66 of the unit could not be read/);
    assert.equal(page.byId('local_boardconfig_console').disabled, true);
    assert.equal(page.byId('return_option').className, LIVE);
  });

  test('offline it shows the cached cards with the whole page locked and reads nothing', async () => {
    const html = 'K57-QMR/settings/VDX-settings.html';
    const page = await openScreen({ html, path: `/html/${html}`, scripts: scriptsOf('VDX'), query: VDX.query,
      session: { offline_mode: 'true', i2c: offlineCache(VDX.pages) } });
    assert.deepEqual(page.bridge.sent(), []);
    assert.equal(page.byId('local_VDXCH2_RS422').checked, true);
    assert.equal(page.byId('remote_boardconfig_remote').checked, true);
    assert.equal(page.byId('local_boardconfig_console').disabled, true);
    assert.equal(page.document.body.style.visibility, 'visible');
    assertNoPageErrors(page);
  });

  test('opened without a card position it reads nothing and says why', async () => {
    const { page } = await openCard({ ...EX, query: '?module=local&slot=1' });
    assert.deepEqual(page.reads, []);
    assert.match(page.byId('save_status').textContent, /No card slot was given/);
    assert.equal(page.byId('local_boardconfig_console').disabled, true);
    assertNoPageErrors(page);
  });

  test('Return to Status Page goes back to the card status screen with the same query', async () => {
    const { page } = await openCard(DX);
    page.byId('return_option').click();
    assert.deepEqual(page.visits, ['qrc:/html/K57-QMR/DX-status.html?module=local&slot=2&card=1']);
  });
});

// Controls filled from the unit: [screen, control id, checked / text / disabled].
const FILLED = [
  [DX, 'local_DXCH1_RS232', 'checked', true],
  [DX, 'local_DXCH1_120Term', 'disabled', true],
  [DX, 'local_DXCH2_RS422', 'checked', true],
  [DX, 'local_DXCH2_120Term', 'checked', true],
  [DX, 'local_DXCH2_1ms', 'disabled', true],
  [DX, 'local_DXCH3_1ms', 'checked', true],
  [DX, 'local_DXCH3_ProgramValue', 'disabled', true],
  [DX, 'local_DXCH4_Prog', 'checked', true],
  [DX, 'local_DXCH4_ProgramValue', 'value', '100'],
  [DX, 'local_DXCH4_ProgramValue', 'disabled', false],
  [DX, 'local_DXCH5_TTL', 'checked', true],
  [DX, 'local_DXCH6_RS232', 'checked', false],
  [DX, 'local_DXCH6_2us', 'disabled', true],
  [DX, 'remote_DXCH4_RS422', 'checked', true],
  [DX, 'remote_boardconfig_console', 'disabled', true],
  [DX, 'remote_panelconfig_panel', 'disabled', true],
  [DX, 'local_panelconfig_default', 'checked', true],
  [EX, 'local_expansion_single', 'checked', true],
  [EX, 'local_10BTHALF_enabled_CU1', 'checked', true],
  [EX, 'remote_1000BTFULL_enabled_CU2', 'checked', true],
  [EX, 'local_masterslave_auto_CU1', 'checked', true],
  [EX, 'local_masterslave_slave_CU2', 'checked', true],
  [EX, 'RLSS_enabled_CU1', 'checked', false],
  [EX, 'localAutomaticCU1', 'checked', true],
  [VDX, 'local_VDXCH1_Prog', 'checked', true],
  [VDX, 'local_VDXCH1_ProgramValue', 'value', '500'],
  [VDX, 'local_VDXCH2_RS422', 'checked', true],
  [VDX, 'local_VDXCH2_120Term', 'checked', true],
  [VDX, 'local_VDXCH4_1ms', 'checked', true],
  [VDX, 'local_VDXCH3_TTL', 'disabled', false],
  [VDX, 'local_video1_enabled', 'checked', true],
  [VDX, 'local_direction2_output', 'checked', true],
  [VDX, 'local_header_a', 'checked', true],
  [VDX, 'remote_VDXCH3_TXRX', 'checked', true],
];

describe('filling the controls', () => {
  for (const screen of [DX, EX, VDX]) {
    test(`${screen.card}`, async () => {
      const { page } = await openCard(screen);
      for (const [, id, property, expected] of FILLED.filter((row) => row[0] === screen)) {
        assert.equal(page.byId(id)[property], expected, `${id}.${property}`);
      }
    });
  }

  test('a forced EX port shows its Forced row, Forced chosen and locked', async () => {
    const { page } = await openCard(EX, { 0x4C: { 0x85: 0x02 } });
    assert.equal(page.byId('localForcedCU1row').classList.contains('hidden'), false);
    assert.equal(page.byId('localForcedCU1').checked, true);
    assert.equal(page.byId('localForcedCU1').disabled, true);
    assert.equal(page.byId('localForcedCU2row').classList.contains('hidden'), true);
  });

  test('EX Remote Link Speed Sync on locks that port\'s near link choices', async () => {
    const { page } = await openCard(EX, { 0x4C: { 0x88: 0xC0 } });
    assert.equal(page.byId('RLSS_enabled_CU2').checked, true);
    assert.equal(page.byId('local_100BTFULL_enabled_CU2').disabled, true);
    assert.equal(page.byId('local_masterslave_master_CU2').disabled, true);
    assert.equal(page.byId('local_100BTFULL_enabled_CU1').disabled, false);
  });

  test('a VDX card below hardware code 0x10 has no TTL; a disabled video no direction', async () => {
    const { page } = await openCard(VDX, { 0x4A: { 0x05: 0x03, 0x09: 0x02 } });
    assert.equal(page.byId('local_VDXCH1_TTL').disabled, true);
    assert.equal(page.byId('remote_VDXCH1_TTL').disabled, false);
    assert.equal(page.byId('local_direction2_input').disabled, true);
    assert.equal(page.byId('local_direction1_input').disabled, false);
  });
});

describe('interaction rules', () => {
  // [screen, unit changes, steps, {id: checked}, ids marked]
  const CASES = [
    ['DX near Remote moves a far Console to Remote', DX, { 0x66: { 0x09: 0x01 } },
      [['local_boardconfig_remote', true]], { remote_boardconfig_remote: true, remote_boardconfig_console: false },
      ['local_boardconfig_remote', 'remote_boardconfig_remote']],
    ['DX near change leaves a far Remote as it is', DX, {}, [['local_boardconfig_remote', true]],
      { remote_boardconfig_remote: true }, ['local_boardconfig_remote']],
    ['DX far Remote moves the near card to Console', DX, { 0x46: { 0x09: 0x00 }, 0x66: { 0x09: 0x01 } },
      [['remote_boardconfig_remote', true]], { local_boardconfig_console: true, local_boardconfig_remote: false },
      ['local_boardconfig_console', 'remote_boardconfig_remote']],
    ['DX far LED radios follow the near choice', DX, {}, [['local_panelconfig_panel', true]],
      { remote_panelconfig_panel: true, remote_panelconfig_default: false },
      ['local_panelconfig_panel', 'remote_panelconfig_panel']],
    ['DX LED back to the populated choice clears both marks', DX, {},
      [['local_panelconfig_panel', true], ['local_panelconfig_default', true]],
      { remote_panelconfig_default: true }, []],
    ['EX card mode marks only itself', EX, {}, [['local_boardconfig_remote', true]],
      { remote_boardconfig_remote: true }, ['local_boardconfig_remote']],
  ];
  for (const [name, screen, unitChanges, steps, checked, marks] of CASES) {
    test(name, async () => {
      const { page } = await openCard(screen, unitChanges);
      for (const [id, value] of steps) change(page, id, value);
      for (const [id, state] of Object.entries(checked)) assert.equal(page.byId(id).checked, state, id);
      assert.deepEqual([...page.document.querySelectorAll('.option-altered')].map((input) => input.id).sort(),
        [...marks].sort());
      assert.equal(page.byId('save_button').className, marks.length ? LIVE : 'btn_unavailable vertical-center');
    });
  }

  // Locks of a serial channel after a choice: [choice, termination, 1ms radio, custom value].
  const SERIAL_LOCKS = [
    ['TTL', true, true, true],
    ['RS232', true, true, true],
    ['RS422', false, true, true],
    ['RS485', false, false, true],
  ];
  for (const [screen, prefix] of [[DX, 'local_DXCH1_'], [VDX, 'remote_VDXCH3_']]) {
    for (const [choice, termination, timeout, custom] of SERIAL_LOCKS) {
      test(`${screen.card} ${prefix}${choice} locks by protocol`, async () => {
        const { page } = await openCard(screen);
        change(page, `${prefix}${choice}`, true);
        assert.deepEqual([page.byId(`${prefix}120Term`).disabled, page.byId(`${prefix}1ms`).disabled,
          page.byId(`${prefix}ProgramValue`).disabled], [termination, timeout, custom]);
      });
    }
    test(`${screen.card} ${prefix}: the custom value opens only for Custom`, async () => {
      const { page } = await openCard(screen);
      change(page, `${prefix}RS485`, true);
      change(page, `${prefix}Prog`, true);
      assert.equal(page.byId(`${prefix}ProgramValue`).disabled, false);
      change(page, `${prefix}2us`, true);
      assert.equal(page.byId(`${prefix}ProgramValue`).disabled, true);
    });
  }

  test('EX Remote Link Speed Sync takes the near port choices back, and gives them free again', async () => {
    const { page } = await openCard(EX);
    change(page, 'local_10BTFULL_enabled_CU1', false);
    change(page, 'local_masterslave_manual_CU1', true);
    change(page, 'RLSS_enabled_CU1', true);
    assert.equal(page.byId('local_10BTFULL_enabled_CU1').checked, true);
    assert.equal(page.byId('local_masterslave_manual_CU1').checked, false);
    assert.equal(page.byId('local_10BTFULL_enabled_CU1').disabled, true);
    assert.equal(marked(page, 'local_10BTFULL_enabled_CU1'), false);
    assert.equal(page.byId('local_10BTFULL_enabled_CU2').disabled, false, 'the other port stays free');
    change(page, 'RLSS_enabled_CU1', false);
    assert.equal(page.byId('local_10BTFULL_enabled_CU1').disabled, false);
    assert.equal(page.byId('save_button').className, 'btn_unavailable vertical-center');
  });

  test('VDX video toggle locks and unlocks its direction at once', async () => {
    const { page } = await openCard(VDX);
    change(page, 'local_video2_enabled', false);
    assert.equal(page.byId('local_direction2_input').disabled, true);
    change(page, 'local_video2_enabled', true);
    assert.equal(page.byId('local_direction2_input').disabled, false);
  });
});

// Write lists of a save: [name, screen, unit changes, steps, writes between the settings-valid
// flag and the lock].
const SAVE_CASES = [
  ['DX near channel 2 RS-485 1ms terminated keeps its count', DX, {},
    [['local_DXCH2_RS485', true], ['local_DXCH2_1ms', true]],
    ['x 46 04 D0 6F,00,01,01.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 02,00.\r\n']],
  ['DX far channel 4 RS-232 at 0xE4, trigger bit 11', DX, {}, [['remote_DXCH4_RS232', true]],
    ['x 46 04 E4 48,34,12,00.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 00,08.\r\n']],
  ['DX custom time-out 1000 μs is 3750 counts', DX, {}, [['local_DXCH4_ProgramValue', '1000']],
    ['x 46 04 E0 6E,A6,0E,02.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 08,00.\r\n']],
  ['DX custom time-out 0 μs writes the smallest count, 2', DX, {}, [['local_DXCH4_ProgramValue', '0']],
    ['x 46 04 E0 6E,02,00,02.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 08,00.\r\n']],
  ['DX custom time-out 17478 μs, the longest', DX, {}, [['local_DXCH4_ProgramValue', '17478']],
    ['x 46 04 E0 6E,FE,FF,02.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 08,00.\r\n']],
  // 377 counts show as 101 μs, which would convert back to 379 (VDX: 978 as 501 μs, back to 979).
  ['DX custom channel with only its termination changed keeps its count', DX, { 0x46: { 0x83: 0x79 } },
    [['local_DXCH4_120Term', true]],
    ['x 46 04 E0 6F,79,01,02.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 08,00.\r\n']],
  ['VDX custom channel with only its termination changed keeps its count', VDX, { 0x4A: { 0x85: 0xD2 } },
    [['local_VDXCH1_120Term', true]], ['x 4B 03 10 94,D2,03.\r\n', 'w 4B 01 00 0E\r\n', 'w 4B 01 01 0E\r\n']],
  ['DX RS-422 without termination clears bit 0 of its default', DX, {}, [['local_DXCH2_120Term', false]],
    ['x 46 04 D0 44,00,01,00.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 02,00.\r\n']],
  ['DX TTL on two near channels, one trigger', DX, {}, [['local_DXCH1_TTL', true], ['local_DXCH3_TTL', true]],
    ['x 46 04 C8 5C,00,00,00.\r\n', 'x 46 04 D8 5C,00,00,00.\r\n', 'x 46 02 C6 00,00.\r\n',
      'x 46 02 C6 05,00.\r\n']],
  ['DX LED panel option', DX, {}, [['local_panelconfig_panel', true]],
    ['w 46 01 01 F8\r\n', 'w 46 01 00 C6\r\n', 'w 46 01 40 C6\r\n', 'w 46 01 00 C6\r\n']],
  // One card mode register serves both cards: a far write after the near one would undo it.
  ['DX near Remote with a far Console writes the near card mode alone', DX, { 0x66: { 0x09: 0x01 } },
    [['local_boardconfig_remote', true]], ['w 46 01 FE C1\r\n', 'w 46 01 00 C0\r\n', 'w 46 01 01 C0\r\n']],
  ['DX far card Remote alone', DX, { 0x46: { 0x09: 0x01 }, 0x66: { 0x09: 0x01 } },
    [['remote_boardconfig_remote', true]], ['w 46 01 01 C1\r\n', 'w 46 01 00 C0\r\n', 'w 46 01 01 C0\r\n']],
  ['DX near card in Remote mode keeps each card\'s own count', DX,
    { 0x46: { 0x09: 0x00, 0x14: 0x4E, 0x15: 0x22, 0x16: 0x11, 0x11: 0x44, 0x12: 0x33 } },
    [['local_DXCH1_RS232', true], ['remote_DXCH1_RS422', true]],
    ['x 46 04 C8 48,22,11,00.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 01,00.\r\n',
      'x 46 04 CC 44,44,33,00.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 00,01.\r\n']],
  ['DX near then far, in order', DX, {}, [['remote_DXCH1_RS422', true], ['local_DXCH1_RS422', true]],
    ['x 46 04 C8 44,00,00,00.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 01,00.\r\n',
      'x 46 04 CC 44,00,00,00.\r\n', 'x 46 02 C6 00,00.\r\n', 'x 46 02 C6 00,01.\r\n']],
  ['EX near Dual expansion', EX, {}, [['local_expansion_dual', true]],
    ['w 4D 01 1E 02\r\n', 'x 4D 02 03 08,00.\r\n', 'w 4D 01 00 05\r\n', 'w 4D 01 01 05\r\n']],
  ['EX far Console and Dual', EX, {}, [['remote_boardconfig_console', true], ['remote_expansion_dual', true]],
    ['w 4D 01 1E 08\r\n', 'x 4D 02 09 08,00.\r\n', 'w 4D 01 00 0B\r\n', 'w 4D 01 01 0B\r\n']],
  ['EX Remote Link Speed Sync on CU2 rewrites both sides of the port', EX, {}, [['RLSS_enabled_CU2', true]],
    ['w 4D 01 00 13\r\n', 'w 4D 01 C0 14\r\n', 'w 4D 01 00 0E\r\n', 'w 4D 01 02 0E\r\n',
      'w 4D 01 00 23\r\n', 'w 4D 01 00 24\r\n', 'w 4D 01 00 0F\r\n', 'w 4D 01 02 0F\r\n']],
  ['EX Remote Link Speed Sync on a forced CU2', EX, { 0x4C: { 0x88: 0x02 }, 0x6C: { 0x88: 0x02 } },
    [['RLSS_enabled_CU2', true]],
    ['w 4D 01 00 13\r\n', 'w 4D 01 C2 14\r\n', 'w 4D 01 00 0E\r\n', 'w 4D 01 02 0E\r\n',
      'w 4D 01 00 23\r\n', 'w 4D 01 02 24\r\n', 'w 4D 01 00 0F\r\n', 'w 4D 01 02 0F\r\n']],
  ['EX far CU1 without 1000BT full', EX, {}, [['remote_1000BTFULL_enabled_CU1', false]],
    ['w 4D 01 04 20\r\n', 'w 4D 01 00 21\r\n', 'w 4D 01 00 0F\r\n', 'w 4D 01 01 0F\r\n']],
  ['EX far CU1 manual master, 10BT half off', EX, {}, [['remote_masterslave_manual_CU1', true],
    ['remote_masterslave_master_CU1', true], ['remote_10BTHALF_enabled_CU1', false]],
  ['w 4D 01 38 20\r\n', 'w 4D 01 00 21\r\n', 'w 4D 01 00 0F\r\n', 'w 4D 01 01 0F\r\n']],
  ['EX a forced port set to Automatic', EX, { 0x4C: { 0x85: 0x02 } }, [['localAutomaticCU1', true]],
    ['w 4D 01 00 10\r\n', 'w 4D 01 00 11\r\n', 'w 4D 01 00 0E\r\n', 'w 4D 01 01 0E\r\n']],
  ['EX both near ports, one trigger', EX, {}, [['local_100BTHALF_enabled_CU1', false],
    ['local_100BTHALF_enabled_CU2', false]],
  ['w 4D 01 40 10\r\n', 'w 4D 01 00 11\r\n', 'w 4D 01 40 13\r\n', 'w 4D 01 00 14\r\n',
    'w 4D 01 00 0E\r\n', 'w 4D 01 03 0E\r\n']],
  ['VDX near channel 3 RS-422 terminated keeps its count', VDX, {},
    [['local_VDXCH3_RS422', true], ['local_VDXCH3_120Term', true]],
    ['x 4B 03 16 96,02,00.\r\n', 'w 4B 01 00 0E\r\n', 'w 4B 01 04 0E\r\n']],
  ['VDX custom time-out 1000 μs is 1953 counts', VDX, {}, [['local_VDXCH1_ProgramValue', '1000']],
    ['x 4B 03 10 90,A1,07.\r\n', 'w 4B 01 00 0E\r\n', 'w 4B 01 01 0E\r\n']],
  ['VDX custom time-out 33554 μs, the longest', VDX, {}, [['remote_VDXCH1_ProgramValue', '33554']],
    ['x 4B 03 20 90,FF,FF.\r\n', 'w 4B 01 00 0F\r\n', 'w 4B 01 01 0F\r\n']],
  ['VDX TTL and RS-485 2μs', VDX, {}, [['local_VDXCH3_TTL', true], ['local_VDXCH4_2us', true]],
    ['x 4B 03 16 D2,02,00.\r\n', 'x 4B 03 19 B0,00,00.\r\n', 'w 4B 01 00 0E\r\n', 'w 4B 01 0C 0E\r\n']],
  ['VDX near video 1 input, video 2 off', VDX, {}, [['local_direction1_input', true],
    ['local_video2_enabled', false]],
  ['x 4B 03 02 26,08,00.\r\n', 'w 4B 01 00 05\r\n', 'w 4B 01 01 05\r\n']],
  ['VDX far Option B and serial 2 activity Tx', VDX, {}, [['remote_header_b', true], ['remote_VDXCH2_TX', true]],
    ['x 4B 03 08 6B,08,08.\r\n', 'w 4B 01 00 0B\r\n', 'w 4B 01 01 0B\r\n']],
];

describe('saving: the write list', () => {
  for (const [name, screen, unitChanges, steps, writes] of SAVE_CASES) {
    test(name, async () => {
      const { page, unit } = await openCard(screen, unitChanges);
      for (const [id, value] of steps) change(page, id, value);
      assert.equal(page.byId('save_button').className, LIVE);
      const sent = await saveWith(page, unit);
      assert.deepEqual(sent, [screen.unlock, VALID, ...writes, screen.lock]);
      assert.deepEqual(page.visits, ['reload']);
      assertNoPageErrors(page);
    });
  }

  test('the cards get a 1000 ms pause after each write', async () => {
    const { page, unit } = await openCard(EX);
    change(page, 'local_expansion_dual', true);
    page.run('saveSettings()');
    await page.settle();
    const sentAfter = (ms) => {
      unit.serve(page, { stepMs: 0, quietMs: 1, limit: 1 });
      page.clock.tick(ms);
      return page.bridge.sent().length;
    };
    assert.equal(sentAfter(999), 1, 'the second write waits');
    assert.equal(sentAfter(1), 2);
  });

  test('a saved VDX custom time-out reads back as typed', async () => {
    const { page, unit } = await openCard(VDX);
    change(page, 'local_VDXCH1_ProgramValue', '1000');
    await saveWith(page, unit);
    const count = unit.byte(0x4B, 0x11) | (unit.byte(0x4B, 0x12) << 8);
    const reopened = await openCard(VDX, { 0x4A: { 0x85: count & 0xFF, 0x86: count >> 8 } });
    assert.equal(reopened.page.byId('local_VDXCH1_ProgramValue').value, '1000');
  });
});

// The count a typed custom time-out is written as, the same rule on both cards: below 2 μs the
// smallest count (2), else the nearest count (0.2667 μs a DX count, 0.512 μs a VDX count).
// [screen, typed μs, count]
const CUSTOM_COUNTS = [
  [DX, '0', 2], [DX, '1', 2], [DX, '2', 7], [DX, '3', 11], [DX, '101', 379], [DX, '1000', 3750],
  [DX, '17478', 0xFFFE],
  [VDX, '0', 2], [VDX, '1', 2], [VDX, '2', 4], [VDX, '3', 6], [VDX, '1000', 1953], [VDX, '33554', 0xFFFF],
];

describe('custom time-out counts', () => {
  const control = { DX: 'local_DXCH4_ProgramValue', VDX: 'local_VDXCH1_ProgramValue' };
  // The count bytes (low, high) of the channel's block write: DX 0xE0 (config, low, high, mode),
  // VDX 0x10 (config, low, high).
  const written = { DX: /^x 46 04 E0 [0-9A-F]{2},([0-9A-F]{2}),([0-9A-F]{2}),/, VDX: /^x 4B 03 10 [0-9A-F]{2},([0-9A-F]{2}),([0-9A-F]{2})\./ };
  for (const screen of [DX, VDX]) {
    test(`${screen.card}: typed μs -> written count`, async () => {
      const { page } = await openCard(screen);
      const counts = [];
      for (const [, typed] of CUSTOM_COUNTS.filter((row) => row[0] === screen)) {
        change(page, control[screen.card], typed);
        const block = page.run('getSaveCmds().map((entry) => entry.cmd)').map((cmd) => written[screen.card].exec(cmd))
          .find(Boolean);
        counts.push([typed, block ? parseInt(block[2] + block[1], 16) : null]);
      }
      assert.deepEqual(counts, CUSTOM_COUNTS.filter((row) => row[0] === screen).map(([, typed, count]) => [typed, count]));
    });
  }
});

// Custom time-outs that cannot be written: the message beside the field, nothing asked or
// written. [screen, control, text, message]
const REFUSED = [
  [DX, 'local_DXCH4_ProgramValue', '17479', 'The longest time-out is 17478 μs; 17479 is not written.'],
  [DX, 'local_DXCH4_ProgramValue', '1.5', 'Enter a whole number of μs from 0 to 17478.'],
  [DX, 'local_DXCH4_ProgramValue', '-3', 'Enter a whole number of μs from 0 to 17478.'],
  [DX, 'local_DXCH4_ProgramValue', '', 'Enter a whole number of μs from 0 to 17478.'],
  [VDX, 'local_VDXCH1_ProgramValue', '33555', 'The longest time-out is 33554 μs; 33555 is not written.'],
  [VDX, 'local_VDXCH1_ProgramValue', '2e3', 'Enter a whole number of μs from 0 to 33554.'],
];

describe('refused custom time-outs', () => {
  for (const [screen, id, text, message] of REFUSED) {
    test(`${screen.card} "${text}"`, async () => {
      const { page, unit } = await openCard(screen);
      change(page, id, text);
      assert.equal(page.byId(`${id}_error`).textContent, message, 'shown as it is typed');
      const sent = await saveWith(page, unit);
      assert.deepEqual(sent, []);
      assert.deepEqual(page.bridge.callsOf('confirm_dialog'), []);
      assert.equal(page.byId(`${id}_error`).textContent, message);
      assert.equal(page.byId('save_button').className, LIVE);
    });
  }

  test('a bad value in a channel not set to Custom is not written, so not refused', async () => {
    const { page, unit } = await openCard(DX);
    change(page, 'local_DXCH4_ProgramValue', 'abc');
    change(page, 'local_DXCH4_1ms', true);
    const sent = await saveWith(page, unit);
    assert.deepEqual(sent, [DX.unlock, VALID, 'x 46 04 E0 6E,77,01,01.\r\n', 'x 46 02 C6 00,00.\r\n',
      'x 46 02 C6 08,00.\r\n', DX.lock]);
  });
});

describe('writes the unit does not take', () => {
  test('"COMMAND FAILED" is reported by setting, and the lock still goes last', async () => {
    const { page, unit } = await openCard(VDX);
    unit.fails = (command) => command.startsWith('x 4B 03 16');
    change(page, 'local_VDXCH3_RS485', true);
    const sent = await saveWith(page, unit);
    assert.equal(sent[sent.length - 1], VDX.lock);
    const expected = 'Some settings were not saved.\nRefused by the unit: Near serial channel 3';
    assert.equal(page.byId('save_status').textContent, expected);
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', expected]]);
    assert.deepEqual(page.visits, [], 'no reload over the report');
    assert.equal(marked(page, 'local_VDXCH3_RS485'), true, 'the choice stays marked');
    assert.equal(page.byId('return_option').className, LIVE);
  });

  test('a write left unanswered gives the rest up, but the lock is sent', async () => {
    const { page, unit } = await openCard(DX);
    unit.silent = (command) => command === 'x 46 04 C8 44,00,00,00.\r\n';
    change(page, 'local_DXCH1_RS422', true);
    const sent = await saveWith(page, unit, 6000);
    assert.deepEqual(sent, [DX.unlock, VALID, 'x 46 04 C8 44,00,00,00.\r\n', DX.lock]);
    assert.match(page.byId('save_status').textContent, /^Unable to save settings, please try again!/);
    assert.match(page.byId('save_status').textContent, /Near serial channel 1/);
  });
});

