'use strict';
// The motherboard settings screen with its real scripts against a small unit model: loading,
// the controls it fills, the interaction rules, the write list of a save (as tables of worked
// cases) and the refusal of input that cannot be written.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openScreen, offlineCache, assertNoPageErrors } = require('./support/statusscreen');
const { recordNavigation } = require('./support/navigation');
const { SettingsUnit } = require('./support/settingsunit');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js', 'scripts/settings-save.js', 'K57-QMR/scripts/motherboard-settings.js'];
const PAGE_PATH = '/html/K57-QMR/settings/motherboard-settings.html';

const UNLOCK = 'w 43 01 3C 06\r\n';
const VALID = 'w 43 01 01 01\r\n';
const LOCK = 'w 43 01 00 06\r\n';
const FAR_COPY = ['w 43 01 00 83\r\n', 'w 43 01 01 83\r\n'];
const READS = ['v 40 00 0100\r\n', 'v 60 00 0100\r\n', 'v 42 01 0003\r\n'];

// FPGA revision 0xC2, firmware 3 on a revision 6 board (PCBA code 0x10): settings lock, new
// configuration layout, TTL available, no fibre switch. Near card Console, far card Remote,
// serial channels RS-485 with a programmable time-out, LSE all K57-AX, all links advertised.
const FPGA = { 0x02: 0xC2, 0x05: 0x13 };
const BASE = {
  0x40: { 0x01: 0x00, 0x10: 0x90, 0x13: 0x90, 0x20: 0x90, 0x23: 0x90 },
  0x60: { 0x01: 0x01 },
  0x42: FPGA,
  0x62: FPGA,
};

function pagesWith(changes = {}) {
  const pages = {};
  for (const page of new Set([...Object.keys(BASE), ...Object.keys(changes)])) {
    pages[page] = { ...BASE[page], ...changes[page] };
  }
  return pages;
}

// The screen as the status screen leaves it: pages 0x42 and 0x62 cached, board connected; the
// unit answers the screen's reads.
async function openSettings(changes = {}, { cached = [0x42, 0x62], configure = () => {} } = {}) {
  const pages = pagesWith(changes);
  const cache = Object.fromEntries(cached.map((page) => [page, pages[page]]));
  const page = await openScreen({ html: 'K57-QMR/settings/motherboard-settings.html', path: PAGE_PATH,
    scripts: SCRIPTS, query: '?module=local', session: { board_status: '2', i2c: offlineCache(cache) } });
  page.visits = recordNavigation(page.window);
  const unit = new SettingsUnit(pages);
  configure(unit);
  page.reads = unit.serve(page, { quietMs: 500 });
  page.bridge.clear();
  unit.answered = 0;
  return { page, unit };
}

function change(page, id, value) {
  const input = page.byId(id);
  assert.ok(input, `control ${id} exists`);
  assert.equal(input.disabled, false, `${id} can be changed`);
  const window = page.window;
  if (input.type === 'text') {
    input.value = value;
    input.dispatchEvent(new window.Event('input'));
  } else {
    input.checked = input.type === 'radio' ? true : value;
    input.dispatchEvent(new window.Event('change'));
  }
}

async function saveWith(page, unit) {
  page.run('saveSettings()');
  await page.settle();
  return unit.serve(page, { quietMs: 3000 });
}

const marked = (page, id) => page.byId(id).classList.contains('option-altered');

describe('loading', () => {
  test('reads both settings memories and the console revision, then unlocks with Save grey', async () => {
    const { page } = await openSettings();
    assert.deepEqual(page.reads, READS);
    assert.equal(page.byId('local_boardconfig_console').disabled, false);
    assert.equal(page.byId('save_button').className, 'btn_unavailable vertical-center');
    assert.equal(page.document.body.style.visibility, 'visible');
    assert.deepEqual(page.bridge.callsOf('stop_data_refresh').length, 0, 'cleared after start');
    assertNoPageErrors(page);
  });

  test('a read that is not answered starts the loading again from its first read', async () => {
    const { page } = await openSettings({}, { cached: [0x42, 0x62] });
    page.run('populateMotherboardSettings(true)');
    const unit = new SettingsUnit(pagesWith());
    let silentOnce = true;
    unit.silent = (command) => {
      if (command === READS[1] && silentOnce) {
        silentOnce = false;
        return true;
      }
      return false;
    };
    assert.deepEqual(unit.serve(page), [READS[0], READS[1], READS[0], READS[1], READS[2]]);
    assert.equal(page.byId('local_boardconfig_console').disabled, false);
  });

  test('a page missing from the cache is read whole and the controls filled', async () => {
    const { page } = await openSettings({}, { cached: [0x42] });
    assert.deepEqual(page.reads, [...READS, ...READS, 'v 62 00 0100\r\n']);
    assert.equal(page.byId('remote_boardconfig_remote').checked, true);
    assert.equal(page.byId('local_boardconfig_console').disabled, false);
    assert.ok(page.byId('save_status').classList.contains('hidden'));
  });

  test('a page the unit never gives is named after a bounded number of attempts', async () => {
    const { page } = await openSettings({}, { cached: [0x42],
      configure: (unit) => { unit.empty = (command) => command === 'v 62 00 0100\r\n'; } });
    assert.deepEqual(page.reads, [...READS, ...READS, 'v 62 00 0100\r\n',
      ...READS, 'v 62 00 0100\r\n']);
    assert.match(page.byId('save_status').textContent, /Page 0x62 of the unit could not be read/);
    assert.equal(page.byId('return_option').className, 'btn primary vertical-center');
    assert.equal(page.byId('local_boardconfig_console').disabled, true, 'nothing to edit');
  });
});

// Write lists of a save: the unit's registers before (changes to BASE), what the user changes
// ([control id, value] in order), and the commands between the settings-valid flag and the lock.
const SAVE_CASES = [
  { name: 'threshold 1000', steps: [['local_video_threshold', '1000']],
    writes: ['x 40 02 40 E8,03.\r\n'] },
  { name: 'empty threshold writes 0', unit: { 0x40: { 0x40: 0x10 } },
    steps: [['local_video_threshold', '']], writes: ['x 40 02 40 00,00.\r\n'] },
  { name: 'threshold 65535, the largest', steps: [['local_video_threshold', '65535']],
    writes: ['x 40 02 40 FF,FF.\r\n'] },
  { name: 'near channel 1 custom time-out 1000 us (3715 units)', steps: [['local_CH1_ProgramValue', '1000']],
    writes: ['x 40 02 11 83,0E.\r\n'] },
  { name: 'custom time-out 0 writes 1 unit', unit: { 0x40: { 0x11: 0x10 } },
    steps: [['local_CH1_ProgramValue', '0']], writes: ['x 40 02 11 01,00.\r\n'] },
  { name: 'custom time-out 17642 us, the longest', steps: [['remote_CH2_ProgramValue', '17642']],
    writes: ['x 40 02 24 FF,FF.\r\n'] },
  { name: 'far card mode on REV 0xA5 or higher', steps: [['remote_boardconfig_console', true]],
    writes: ['w 43 01 00 82\r\n', ...FAR_COPY] },
  { name: 'far card mode below REV 0xA5 (no unlock, no lock)', locks: false,
    unit: { 0x42: { 0x02: 0xA4 }, 0x62: { 0x02: 0xA4, 0x08: 0x01 } },
    steps: [['remote_boardconfig_console', true]], writes: ['w 43 01 00 82\r\n', ...FAR_COPY] },
  { name: 'far video direction keeps the card mode bit', steps: [['remote_viddir_input', true]],
    writes: ['w 43 01 03 82\r\n', ...FAR_COPY] },
  { name: 'near card mode and video direction', steps: [['local_boardconfig_remote', true],
    ['local_viddir_input', true]], writes: ['w 40 01 03 01\r\n'] },
  { name: 'K57-DX on near channel 3', steps: [['local_lse3_dx', true]], writes: ['x 40 02 0E 04,04.\r\n'] },
  { name: 'termination off, PCBA code 0x00: no bit7 added', unit: { 0x40: { 0x10: 0x14 }, 0x42: { 0x05: 0x03 } },
    steps: [['local_CH1_120Term', false]], writes: ['w 40 01 10 10\r\n'] },
  { name: 'termination on, PCBA code 0x00: a bit7 already there stays', unit: { 0x40: { 0x10: 0x90 }, 0x42: { 0x05: 0x03 } },
    steps: [['local_CH1_120Term', true]], writes: ['w 40 01 94 10\r\n'] },
  { name: 'RS-232 on near channel 2 (PCBA code 0x10)', steps: [['local_CH2_RS232', true]],
    writes: ['w 40 01 91 13\r\n'] },
  { name: 'TTL on far channel 1', steps: [['remote_CH1_TTL', true]], writes: ['w 40 01 D2 20\r\n'] },
  { name: 'RS-422 with termination', unit: { 0x40: { 0x23: 0x91 } },
    steps: [['remote_CH2_RS422', true], ['remote_CH2_120Term', true]], writes: ['w 40 01 96 23\r\n'] },
  { name: 'RS-485 1ms keeps termination', unit: { 0x40: { 0x10: 0x94 } },
    steps: [['local_CH1_1ms', true]], writes: ['w 40 01 BC 10\r\n'] },
  { name: 'RS-485 2us', steps: [['local_CH1_2us', true]], writes: ['w 40 01 B0 10\r\n'] },
  { name: 'FOS on forces the near LED headers', unit: { 0x42: { 0x02: 0xE2 }, 0x40: { 0x19: 0x02 } },
    steps: [['local_FOSMode', true]], writes: ['w 40 01 03 19\r\n', 'w 40 01 CF 0A\r\n'] },
  { name: 'FOS fibre choice', unit: { 0x42: { 0x02: 0xE2 }, 0x40: { 0x19: 0x03, 0x0A: 0xCF } },
    steps: [['local_FOS_FiberA', true]], writes: ['w 40 01 07 19\r\n'] },
  { name: 'FOS switch in manual mode keeps the stored choice bits', unit: { 0x42: { 0x02: 0xE2, 0x03: 0xC0 },
    0x40: { 0x19: 0x06, 0x0A: 0x00 } }, steps: [['local_FOSMode', true]],
  writes: ['w 40 01 07 19\r\n', 'w 40 01 CF 0A\r\n'] },
  { name: 'forced negotiation to Automatic', unit: { 0x40: { 0x0D: 0x18 } },
    steps: [['remote_autonegotiate', true]], writes: ['w 40 01 08 0D\r\n'] },
  { name: 'Trade HD for GbE on a low-speed card', steps: [['local_HDGBE', true]], writes: ['w 40 01 08 0C\r\n'] },
  { name: 'Remote Link Speed Sync on', steps: [['local_RLSSMode', true]], writes: ['w 40 01 03 0C\r\n'] },
  { name: 'advertising and master/slave', steps: [['local_10BTHALF_enabled', false],
    ['local_masterslave_manual', true], ['local_masterpref', true]], writes: ['w 40 01 38 08\r\n'] },
  { name: 'far advertising', unit: { 0x40: { 0x09: 0x04 } }, steps: [['remote_1000BTFULL_enabled', true]],
    writes: ['w 40 01 00 09\r\n'] },
  { name: 'advertising changed, then RLSS on: no Ethernet write', steps: [['local_100BTFULL_enabled', false],
    ['local_RLSSMode', true]], writes: ['w 40 01 03 0C\r\n'] },
  { name: 'LED header of the far card', steps: [['remote_J92_output', true]], writes: ['w 40 01 01 0B\r\n'] },
  { name: 'near then far, in order', steps: [['remote_J99_output', true], ['local_J93_output', true],
    ['remote_boardconfig_console', true], ['local_video_threshold', '7']],
  writes: ['x 40 02 40 07,00.\r\n', 'w 40 01 02 0A\r\n', 'w 43 01 00 82\r\n', 'w 40 01 80 0B\r\n', ...FAR_COPY] },
];

describe('saving: the write list', () => {
  for (const c of SAVE_CASES) {
    test(c.name, async () => {
      const { page, unit } = await openSettings(c.unit);
      for (const [id, value] of c.steps) change(page, id, value);
      assert.equal(page.byId('save_button').className, 'btn primary vertical-center');
      const sent = await saveWith(page, unit);
      const frame = c.locks === false ? [VALID, ...c.writes] : [UNLOCK, VALID, ...c.writes, LOCK];
      assert.deepEqual(sent, frame);
      assert.deepEqual(page.visits, ['reload']);
      assertNoPageErrors(page);
    });
  }

  test('a saved custom time-out of 1000 us reads back as 1000', async () => {
    const { page, unit } = await openSettings();
    change(page, 'local_CH1_ProgramValue', '1000');
    await saveWith(page, unit);
    const reopened = await openSettings({ 0x40: { ...BASE[0x40], 0x11: unit.byte(0x40, 0x11), 0x12: unit.byte(0x40, 0x12) } });
    assert.equal(reopened.page.byId('local_CH1_ProgramValue').value, '1000');
  });

  test('a marked near advertising toggle writes nothing while RLSS is on', async () => {
    const { page, unit } = await openSettings({ 0x40: { ...BASE[0x40], 0x0C: 0x03 } });
    assert.equal(page.byId('local_10BTFULL_enabled').disabled, true);
    page.byId('local_10BTFULL_enabled').classList.add('option-altered');
    change(page, 'local_HDGBE', true);
    assert.deepEqual(await saveWith(page, unit), [UNLOCK, VALID, 'w 40 01 0B 0C\r\n', LOCK]);
  });
});

// Input that cannot be written: the message beside the field, nothing asked, nothing written.
const REFUSED = [
  ['local_video_threshold', '70000', /The largest threshold is 65535; 70000 is not written\./],
  ['local_video_threshold', '12a', /Enter a whole number from 0 to 65535\./],
  ['local_video_threshold', '-5', /whole number/],
  ['local_video_threshold', '1.5', /whole number/],
  ['local_CH1_ProgramValue', '17643', /The longest time-out is 17642 μs; 17643 is not written\./],
  ['remote_CH2_ProgramValue', 'abc', /Enter a whole number of μs from 0 to 17642\./],
  ['local_CH2_ProgramValue', ' 2.5', /whole number/],
];

describe('refused input', () => {
  for (const [id, text, message] of REFUSED) {
    test(`${id} "${text}"`, async () => {
      const { page, unit } = await openSettings();
      change(page, id, text);
      assert.match(page.byId(`${id}_error`).textContent, message, 'shown while typing');
      assert.equal(page.byId(`${id}_error`).classList.contains('hidden'), false);
      change(page, 'local_J92_output', true);
      assert.deepEqual(await saveWith(page, unit), []);
      assert.deepEqual(page.bridge.callsOf('confirm_dialog'), []);
      assert.equal(page.byId('save_button').className, 'btn primary vertical-center');
      change(page, id, '10');
      assert.equal(page.byId(`${id}_error`).classList.contains('hidden'), true);
    });
  }
});

describe('filling the controls', () => {
  const FILL_CASES = [
    { name: 'new layout: card mode and direction from the settings memory', unit: { 0x40: { 0x01: 0x03 } },
      checked: ['local_boardconfig_remote', 'local_viddir_input', 'remote_boardconfig_remote', 'remote_viddir_output'] },
    { name: 'REV 0xA0 or higher, old layout: qualifier set means Console', unit: { 0x62: { 0x02: 0xA4, 0x05: 0x13, 0x08: 0x01, 0x09: 0x01, 0x0E: 0x01 } },
      checked: ['remote_boardconfig_console', 'remote_viddir_input'] },
    { name: 'below REV 0xA0: FPGA bit alone', unit: { 0x62: { 0x02: 0x9F, 0x05: 0x13, 0x08: 0x01, 0x0E: 0x01 } },
      checked: ['remote_boardconfig_remote', 'remote_viddir_output'] },
    { name: 'serial settings', unit: { 0x40: { 0x10: 0x42, 0x13: 0x3C, 0x20: 0x01, 0x23: 0x24, 0x24: 0x0E, 0x25: 0x00 } },
      checked: ['local_CH1_TTL', 'local_CH2_RS485', 'local_CH2_1ms', 'local_CH2_120Term', 'remote_CH1_RS232', 'remote_CH2_RS485', 'remote_CH2_2us'],
      unchecked: ['local_CH1_2us', 'local_CH1_1ms', 'local_CH1_Prog', 'local_CH1_120Term'] },
    { name: 'ethernet and LSE', unit: { 0x40: { 0x08: 0x19, 0x0E: 0x05, 0x0F: 0x05, 0x0B: 0x81 } },
      checked: ['local_masterslave_manual', 'local_masterpref', 'local_100BTFULL_enabled', 'local_lse1_dx', 'local_lse2_ax', 'remote_lse3_dx', 'remote_J92_output', 'remote_J99_output', 'remote_J93_input'],
      unchecked: ['local_10BTFULL_enabled'] },
  ];
  for (const c of FILL_CASES) {
    test(c.name, async () => {
      const { page } = await openSettings(c.unit);
      for (const id of c.checked) assert.equal(page.byId(id).checked, true, id);
      for (const id of c.unchecked || []) assert.equal(page.byId(id).checked, false, id);
    });
  }

  test('threshold and custom time-out values', async () => {
    const { page } = await openSettings({ 0x40: { ...BASE[0x40], 0x40: 0x34, 0x41: 0x12, 0x21: 0x83, 0x22: 0x0E } });
    assert.equal(page.byId('local_video_threshold').value, String(0x1234));
    assert.equal(page.byId('remote_CH1_ProgramValue').value, '1000');
  });

  const LOCK_CASES = [
    { name: 'no fibre switch on this revision', locked: ['local_FOSMode', 'local_FOS_AutoMode', 'local_FOS_FiberA', 'local_FOS_ManualMode'] },
    { name: 'fibre switch off', unit: { 0x42: { 0x02: 0xE2 } }, unlocked: ['local_FOSMode'],
      locked: ['local_FOS_AutoMode', 'local_FOS_OverrideMode', 'local_FOS_FiberA', 'local_FOS_FiberB', 'local_FOS_ManualMode'] },
    { name: 'fibre switch on', unit: { 0x42: { 0x02: 0xE2 }, 0x40: { 0x19: 0x01 } },
      unlocked: ['local_FOS_AutoMode', 'local_FOS_FiberB'], locked: ['local_FOS_ManualMode', 'local_J92_output', 'local_J96_input'],
      checked: ['local_FOSMode', 'local_FOS_OverrideMode', 'local_FOS_FiberB'] },
    { name: 'fibre switch in manual mode', unit: { 0x42: { 0x02: 0xE2, 0x03: 0xC0 }, 0x40: { 0x19: 0x01 } },
      locked: ['local_FOS_AutoMode', 'local_FOS_FiberA'], checked: ['local_FOS_ManualMode', 'local_FOS_FiberA'] },
    { name: 'FW 4 with REV 0xB4 has the switch', unit: { 0x42: { 0x02: 0xB4, 0x05: 0x14 } }, unlocked: ['local_FOSMode'] },
    { name: 'RLSS on locks the near links', unit: { 0x40: { 0x0C: 0x03 } },
      locked: ['local_10BTFULL_enabled', 'local_1000BTHALF_enabled', 'local_masterslave_manual', 'local_slavepref'],
      unlocked: ['remote_10BTFULL_enabled', 'remote_masterpref'] },
    { name: 'PCBA code 0x00 has no TTL', unit: { 0x42: { 0x05: 0x03 } }, locked: ['local_CH1_TTL', 'local_CH2_TTL'], unlocked: ['remote_CH1_TTL'] },
    { name: 'high-speed card cannot trade HD', unit: { 0x62: { 0x08: 0x10 } }, locked: ['remote_HDGBE'], unlocked: ['local_HDGBE'] },
    { name: 'far LSE radios are display only', locked: ['remote_lse1_dx', 'remote_lse4_ax'], unlocked: ['local_lse1_dx'] },
    { name: 'RS-232 channel: time-out and termination locked', unit: { 0x40: { 0x10: 0x91 } },
      locked: ['local_CH1_2us', 'local_CH1_Prog', 'local_CH1_ProgramValue', 'local_CH1_120Term'] },
    { name: 'RS-485 fixed time-out: custom value locked', unit: { 0x40: { 0x10: 0xB0 } },
      locked: ['local_CH1_ProgramValue'], unlocked: ['local_CH1_Prog', 'local_CH1_120Term'] },
    { name: 'forced row', unit: { 0x40: { 0x0C: 0x10 } }, locked: ['local_forced'], checked: ['local_forced'] },
  ];
  for (const c of LOCK_CASES) {
    test(`locks: ${c.name}`, async () => {
      const { page } = await openSettings(c.unit);
      for (const id of c.locked || []) assert.equal(page.byId(id).disabled, true, `${id} locked`);
      for (const id of c.unlocked || []) assert.equal(page.byId(id).disabled, false, `${id} unlocked`);
      for (const id of c.checked || []) assert.equal(page.byId(id).checked, true, `${id} checked`);
    });
  }

  test('the forced row shows only when the negotiation is forced', async () => {
    const forced = await openSettings({ 0x40: { ...BASE[0x40], 0x0D: 0x10 } });
    assert.equal(forced.page.byId('remote_forced_row').classList.contains('hidden'), false);
    assert.equal(forced.page.byId('local_forced_row').classList.contains('hidden'), true);
  });

  test('offline mode shows the cached settings with the whole page locked', async () => {
    const pages = pagesWith();
    const page = await openScreen({ html: 'K57-QMR/settings/motherboard-settings.html', path: PAGE_PATH,
      scripts: SCRIPTS, session: { offline_mode: 'true', i2c: offlineCache(pages) } });
    assert.deepEqual(page.bridge.sent(), []);
    assert.equal(page.byId('remote_boardconfig_remote').checked, true);
    assert.equal(page.byId('local_J92_input').disabled, true);
  });
});

describe('interaction rules', () => {
  test('switching FOS on forces and locks the near LED headers; off brings them back', async () => {
    const { page } = await openSettings({ 0x42: { ...FPGA, 0x02: 0xE2 }, 0x40: { ...BASE[0x40], 0x0A: 0x41 } });
    change(page, 'local_FOSMode', true);
    for (const header of [2, 3, 4, 5, 8, 9]) assert.equal(page.byId(`local_J9${header}_output`).checked, true);
    for (const header of [6, 7]) assert.equal(page.byId(`local_J9${header}_input`).checked, true);
    assert.equal(marked(page, 'local_J93_output'), true);
    assert.equal(marked(page, 'local_J92_output'), false, 'J9:2 was Output already');
    assert.equal(page.byId('local_J92_input').disabled, true);
    assert.equal(page.byId('local_FOS_AutoMode').disabled, false);
    change(page, 'local_FOSMode', false);
    assert.equal(page.byId('local_J98_output').checked, true, 'J9:8 (bit 6) was Output');
    assert.equal(page.byId('local_J93_input').checked, true);
    assert.equal(marked(page, 'local_J93_output'), false);
    assert.equal(page.byId('local_J92_input').disabled, false);
    assert.equal(page.byId('local_FOS_AutoMode').disabled, true);
    assert.equal(page.byId('save_button').className, 'btn_unavailable vertical-center');
  });

  test('RLSS on returns and locks the near links; off unlocks them', async () => {
    const { page } = await openSettings();
    change(page, 'local_10BTFULL_enabled', false);
    change(page, 'local_masterslave_manual', true);
    change(page, 'local_RLSSMode', true);
    assert.equal(page.byId('local_10BTFULL_enabled').checked, true);
    assert.equal(page.byId('local_masterslave_manual').checked, false);
    assert.equal(marked(page, 'local_10BTFULL_enabled'), false);
    assert.equal(page.byId('local_masterslave_automatic').disabled, true);
    change(page, 'local_RLSSMode', false);
    assert.equal(page.byId('local_masterslave_automatic').disabled, false);
    assert.equal(page.byId('save_button').className, 'btn_unavailable vertical-center');
  });

  const PROTOCOL_CASES = [
    ['RS232', { term: true, timeouts: true, custom: true }],
    ['TTL', { term: true, timeouts: true, custom: true }],
    ['RS422', { term: false, timeouts: true, custom: true }],
  ];
  for (const [protocol, locks] of PROTOCOL_CASES) {
    test(`choosing ${protocol} sets the channel's locks`, async () => {
      const { page } = await openSettings();
      change(page, `remote_CH2_${protocol}`, true);
      assert.equal(page.byId('remote_CH2_120Term').disabled, locks.term);
      assert.equal(page.byId('remote_CH2_2us').disabled, locks.timeouts);
      assert.equal(page.byId('remote_CH2_ProgramValue').disabled, locks.custom);
      assert.equal(page.byId('remote_CH1_2us').disabled, false, 'the other channel is left alone');
    });
  }

  test('back to RS-485 and a time-out choice', async () => {
    const { page } = await openSettings();
    change(page, 'local_CH1_RS422', true);
    change(page, 'local_CH1_RS485', true);
    assert.equal(page.byId('local_CH1_2us').disabled, false);
    assert.equal(page.byId('local_CH1_ProgramValue').disabled, false, 'Programmable is still chosen');
    change(page, 'local_CH1_1ms', true);
    assert.equal(page.byId('local_CH1_ProgramValue').disabled, true);
    change(page, 'local_CH1_Prog', true);
    assert.equal(page.byId('local_CH1_ProgramValue').disabled, false);
  });

  test('a near low speed expansion moves the far radio and its glow', async () => {
    const { page } = await openSettings();
    change(page, 'local_lse3_dx', true);
    assert.equal(page.byId('remote_lse3_dx').checked, true);
    const label = (id) => page.document.querySelector(`label[for="${id}"]`).style.boxShadow;
    assert.notEqual(label('remote_lse3_dx'), '');
    change(page, 'local_lse3_ax', true);
    assert.equal(page.byId('remote_lse3_ax').checked, true);
    assert.equal(label('remote_lse3_dx'), '');
    assert.equal(label('remote_lse3_ax'), '');
  });

  test('changing a value back leaves Save grey', async () => {
    const { page } = await openSettings();
    change(page, 'local_video_threshold', '5');
    assert.equal(page.byId('save_button').className, 'btn primary vertical-center');
    change(page, 'local_video_threshold', '0');
    assert.equal(page.byId('save_button').className, 'btn_unavailable vertical-center');
  });
});
