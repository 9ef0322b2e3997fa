'use strict';
// The motherboard status screen with its real scripts, driven through the fake bridge by a small
// unit model: each of the 14 pages the screen polls is built from a few register values, and the
// test plays the host's part (one polling pass at a time). The tables hold the decoding rules with
// their worked values; each case changes only the registers it is about.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { MODEL } = require('./support/replies');
const { recordNavigation } = require('./support/navigation');
const {
  openScreen, pollingList, readAnswer, answerPass, offlineCache, assertNoPageErrors, le16, textAt,
} = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js',
  'scripts/qtcomms.js', 'K57-QMR/scripts/common.js', 'K57-QMR/scripts/motherboard.js'];
const PAGE_PATH = '/html/K57-QMR/motherboard.html';
const POLLED = [0x38, 0x39, 0x58, 0x59, 0x40, 0x41, 0x42, 0x43, 0x44, 0x60, 0x61, 0x62, 0x63, 0x64];

const at = (start, registers) => Object.fromEntries(
  Object.entries(registers).map(([k, v]) => [start + Number(k), v]));

// A healthy console/remote pair: FPGA revision 0xC2 with firmware 3 on a revision 6 board
// (PCBA code 0x10), linked, video present, rails and temperatures on their nominal values,
// Ethernet linked at 1000BASE-T full duplex as master, internally calibrated transceivers at
// 35.0 degrees C with limits -40/+85 (alarm) and -35/+80 (warning).
function healthyFpga0() {
  return { 0x02: 0xC2, 0x05: 0x13, 0x06: 0x30, 0x1F: 0xFF, ...le16(0xA8, 2586 << 4),
    ...le16(0xAA, 1365 << 4), ...le16(0xAC, 2458 << 4), ...le16(0xAE, 1365 << 4) };
}
function healthyFpga1() {
  // 3.30, 2.50, 1.20, 1.00 V and VIN 12.0 V (791 counts).
  return { 0x40: 0xA0, ...le16(0x51, 1023), ...le16(0x47, 775), ...le16(0x45, 372),
    ...le16(0x43, 310), ...le16(0x49, 791) };
}
const SFP_A0 = { 0: 0x03, 92: 0x68 };
const SFP_A2 = { 0: 85, 1: 0, 2: 0xD8, 3: 0, 4: 80, 5: 0, 6: 0xDD, 7: 0, 96: 35, 97: 0 };
// Zeros over every register the transceivers above set: an empty cage.
const zeros = (registers) => Object.fromEntries(Object.keys(registers).map((k) => [k, 0]));
const EMPTY_CAGE_A0 = zeros(SFP_A0);
const EMPTY_CAGE_A2 = zeros(SFP_A2);
const PHY_LINKED = { 0x01: 0x00, 0x02: 0x04, 0x3E: 0x4C };

const BASE = {
  0x38: SFP_A0, 0x39: SFP_A2, 0x58: SFP_A0, 0x59: SFP_A2,
  0x40: { 0x0E: 0x0F, 0x0F: 0x0F },
  0x41: { ...textAt(0x20, '3852-ASY-0001'), ...textAt(0x00, 'QMR0001234') },
  0x42: healthyFpga0(), 0x43: healthyFpga1(), 0x44: PHY_LINKED,
  0x60: { 0x01: 0x01 }, 0x61: {}, 0x62: healthyFpga0(), 0x63: healthyFpga1(), 0x64: PHY_LINKED,
};

function withRegisters(changes) {
  const registers = {};
  for (const page of new Set([...Object.keys(BASE), ...Object.keys(changes)])) {
    registers[page] = { ...BASE[page], ...changes[page] };
  }
  return registers;
}

// Answers whole-page reads from its registers, and writes with their echo; `short` cuts a
// page's answer after so many bytes.
class Unit {
  constructor(registers, short = {}) {
    this.registers = registers;
    this.short = short;
  }

  reply(command) {
    return /^v /.test(command) ? readAnswer(command, this.registers, this.short) : `${MODEL}${command}`;
  }
}

class MotherboardScreen {
  constructor(page, unit) {
    this.page = page;
    this.unit = unit;
  }

  static async open(unit, { session = {}, query = '?module=local' } = {}) {
    const page = await openScreen({ html: 'K57-QMR/motherboard.html', path: PAGE_PATH, scripts: SCRIPTS, query, session });
    return new MotherboardScreen(page, unit);
  }

  // Connected, with one polling pass answered: the preload completes on its last page.
  static async polled(registers, short) {
    const screen = await MotherboardScreen.open(new Unit(registers, short));
    screen.page.bridge.emit('board_status', 2);
    screen.poll();
    return screen;
  }

  pollingList() {
    return pollingList(this.page);
  }

  reply(command) {
    this.page.bridge.emit('replyrecvd', this.unit.reply(command));
  }

  poll(unit = this.unit) {
    this.unit = unit;
    answerPass(this.page, unit.registers, { lengths: unit.short });
  }

  text(id) {
    const element = this.page.byId(id);
    assert.ok(element, `element ${id} exists`);
    return element.textContent.trim();
  }

  className(id) {
    return this.page.byId(id).className;
  }

  assertNoErrors() {
    assertNoPageErrors(this.page);
  }
}

// Runs each case on a freshly polled screen and compares the texts and classes it names.
function runCases(cases) {
  for (const { name, registers, short, texts = {}, classes = {} } of cases) {
    test(name, async () => {
      const screen = await MotherboardScreen.polled(withRegisters(registers || {}), short);
      for (const [id, text] of Object.entries(texts)) assert.equal(screen.text(id), text, id);
      for (const [id, look] of Object.entries(classes)) assert.equal(screen.className(id), look, id);
      screen.assertNoErrors();
    });
  }
}

describe('motherboard screen start-up', () => {
  test('after a new connection every page is redrawn as it comes back, none waiting on another', async () => {
    const screen = await MotherboardScreen.polled(BASE);
    screen.page.clock.tick(20);
    screen.page.bridge.emit('board_status', 3);
    screen.page.bridge.emit('board_status', 2);
    for (const page of POLLED) {
      answerPass(screen.page, BASE, { only: [page] });
      screen.page.clock.tick(20);
    }
    const failures = screen.page.bridge.callsOf('qdebug').map(([text]) => text.split('\n')[0])
      .filter((text) => text.startsWith('Reply handling failed'));
    assert.deepEqual(failures, []);
    assert.equal(screen.text('local_vin_value'), '12.00 V');
    screen.assertNoErrors();
  });

  test('polls the 14 pages of both motherboards, in order, with no one-shot reads', async () => {
    const screen = await MotherboardScreen.polled(BASE);
    const pages = screen.pollingList().map((command) => parseInt(command.slice(2, 4), 16));
    assert.deepEqual(pages, POLLED);
    assert.deepEqual(screen.page.bridge.sent(), []);
  });

  test('every cell reads ND and the buttons are grey until every page has been read', async () => {
    const screen = await MotherboardScreen.open(new Unit(BASE));
    screen.page.bridge.emit('board_status', 2);
    for (const command of screen.pollingList().slice(0, -1)) screen.reply(command);
    for (const id of ['local_vin_value', 'remote_crc_count_value', 'local_serial_number_value',
      'remote_ethernet1_speed', 'local_video1_format']) {
      assert.equal(screen.text(id), 'ND', id);
    }
    assert.equal(screen.className('local_link_present_value'), 'status off');
    assert.equal(screen.className('preload_data'), 'fa fa-refresh fa-spin');
    for (const id of ['settings_button', 'reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.className(id), 'btn_unavailable vertical-center', id);
    }
    screen.reply(screen.pollingList().at(-1));
    assert.equal(screen.text('local_vin_value'), '12.00 V');
    assert.equal(screen.page.byId('preload_data'), null, 'the indicator has rested and lost its id');
    assert.equal(screen.page.document.querySelector('h1 i').className, 'fa fa-fw');
    for (const id of ['settings_button', 'reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.className(id), 'btn primary vertical-center', id);
    }
    screen.assertNoErrors();
  });

  test('offline mode shows the cached pages and keeps the reset buttons grey', async () => {
    const screen = await MotherboardScreen.open(new Unit(BASE), { session: {
      offline_mode: 'true', board_status: '2', i2c: offlineCache(BASE) } });
    assert.equal(screen.text('local_vin_value'), '12.00 V');
    assert.equal(screen.text('remote_serial_number_value'), 'ND');
    assert.equal(screen.text('local_serial_number_value'), 'QMR0001234');
    assert.equal(screen.className('settings_button'), 'btn primary vertical-center');
    assert.equal(screen.className('reset_local_statistics'), 'btn_unavailable vertical-center');
    assert.equal(screen.className('reset_remote_statistics'), 'btn_unavailable vertical-center');
    assert.deepEqual(screen.page.bridge.callsOf('start_data_refresh'), []);
    screen.page.byId('reset_local_statistics').click();
    await screen.page.settle();
    assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog'), []);
    screen.assertNoErrors();
  });

  test('values follow every polling pass', async () => {
    const screen = await MotherboardScreen.polled(BASE);
    assert.equal(screen.text('local_link_loss_count_value'), '0');
    screen.poll(new Unit(withRegisters({ 0x42: { 0x28: 7 }, 0x63: le16(0x51, 992) })));
    assert.equal(screen.text('local_link_loss_count_value'), '7');
    assert.equal(screen.text('remote_3v3_value'), '3.20 V');
    assert.equal(screen.className('remote_3v3_status'), 'status error');
    screen.assertNoErrors();
  });
});

describe('identification rows', () => {
  runCases([
    {
      name: 'identity texts skip bytes outside 0x2D-0x7A; an empty text reads ND',
      registers: { 0x41: { ...textAt(0x20, '3852 ASY+0001'), ...at(0x30, { 0: 0x07, 1: 0x20 }),
        ...textAt(0x10, '20240115') } },
      texts: { local_assembly_value: '3852ASY0001', local_pcb_value: 'ND',
        local_date_code_value: '20240115', remote_assembly_value: 'ND' },
    },
    {
      name: 'firmware 4 on FPGA revision 0xB4 with micro firmware 0xB0 on a revision 9 board',
      registers: { 0x42: { 0x02: 0xB4, 0x05: 0x34 }, 0x43: { 0x40: 0xB0 } },
      texts: { local_fpga_firmware_value: 'K57-1012-04', local_fpga_revision_value: 'B4',
        local_micro_firmware_value: 'B0', local_hardware_revision_value: 'Rev 9' },
    },
    {
      name: 'hardware revision codes in their own words',
      registers: { 0x42: { 0x05: 0x03 }, 0x62: { 0x05: 0x53 } },
      texts: { local_hardware_revision_value: 'Rev 5 Or Earlier', remote_hardware_revision_value: 'Unknown',
        local_fpga_firmware_value: 'K57-1012-03' },
    },
    {
      name: 'a firmware number of A-F is no decimal part number: ND',
      registers: { 0x42: { 0x05: 0x1B } },
      texts: { local_fpga_firmware_value: 'ND', remote_fpga_firmware_value: 'K57-1012-03' },
    },
    {
      name: 'speed grade and device DNA (last register first)',
      registers: { 0x42: { 0x08: 0x10, ...at(0xA0, [0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF]) },
        0x62: { 0x08: 0x30 } },
      texts: { local_speed_value: 'M1', remote_speed_value: 'UNKNOWN', local_device_dna_value: 'EFCDAB8967452301' },
    },
    {
      name: 'a short FPGA0 page gives ND, not a made-up DNA',
      short: { 0x62: 0xA4 },
      texts: { remote_device_dna_value: 'ND', local_device_dna_value: '0000000000000000' },
    },
  ]);
});

describe('card mode', () => {
  runCases([
    { name: 'settings bit on firmware with the settings layout', registers: { 0x40: { 0x01: 0x00 } },
      texts: { local_card_mode_value: 'CONSOLE', remote_card_mode_value: 'REMOTE' } },
    { name: 'older firmware: FPGA mode bit qualified by register 0x0E',
      registers: { 0x42: { 0x02: 0xA2, 0x08: 0x01, 0x0E: 0x00 }, 0x62: { 0x02: 0xA2, 0x08: 0x01, 0x0E: 0x01 } },
      texts: { local_card_mode_value: 'REMOTE', remote_card_mode_value: 'CONSOLE' } },
    { name: 'oldest firmware: the FPGA mode bit alone', registers: { 0x42: { 0x02: 0x90, 0x08: 0x01, 0x0E: 0x01 } },
      texts: { local_card_mode_value: 'REMOTE' } },
  ]);
});

describe('supply rails and temperatures', () => {
  runCases([
    {
      name: 'nominal rails are green, with their alarm limits',
      texts: { local_vin_value: '12.00 V', local_vin_low: '4.50 V', local_vin_high: '13.00 V',
        local_3v3_value: '3.30 V', local_3v3_low: '3.20 V', local_3v3_high: '3.40 V',
        local_2v5_value: '2.50 V', local_1v2_value: '1.20 V', local_1v0_value: '1.00 V',
        local_vccaux_value: '1.80 V', local_vccint_value: '1.00 V', local_vccbram_value: '1.00 V',
        local_junction_value: '45.0°C', local_junction_low: '-40.0°C', local_junction_high: '100.0°C' },
      classes: { local_vin_status: 'status good', local_3v3_status: 'status good',
        local_vccaux_status: 'status good', local_junction_status: 'status good' },
    },
    {
      // 45.40 and 44.66 degrees: the near side once read "45.4°C" beside a far "44.66°C".
      name: 'both sides show a temperature with the same decimals',
      registers: { 0x42: le16(0xA8, 2589 << 4), 0x62: le16(0xA8, 2583 << 4) },
      texts: { local_junction_value: '45.4°C', remote_junction_value: '44.7°C',
        remote_junction_low: '-40.0°C', remote_junction_high: '100.0°C' },
    },
    {
      name: 'a rail on its alarm limit is red, a rail inside its warning band is green',
      registers: { 0x43: { ...le16(0x51, 992), ...le16(0x49, 296), ...le16(0x47, 766) } },
      texts: { local_3v3_value: '3.20 V', local_vin_value: '4.49 V', local_2v5_value: '2.47 V' },
      classes: { local_3v3_status: 'status error', local_vin_status: 'status error',
        local_2v5_status: 'status good' },
    },
    {
      name: 'revision 9 (code 0x30, micro 0xB0) hides +1.2 V and +1.0 V with dark lamps',
      registers: { 0x42: { 0x05: 0x33 }, 0x43: { 0x40: 0xB0 } },
      texts: { local_1v2_value: 'N/A', local_1v0_value: 'N/A', remote_1v2_value: '1.20 V' },
      classes: { local_1v2_status: 'status off', local_1v0_status: 'status off',
        remote_1v0_status: 'status good' },
    },
    {
      name: 'revision 10 on micro firmware before 0xB0: hidden rails are an error',
      registers: { 0x62: { 0x05: 0x73 } },
      texts: { remote_1v2_value: 'N/A', remote_1v0_value: 'N/A' },
      classes: { remote_1v2_status: 'status error', remote_1v0_status: 'status error' },
    },
    {
      name: 'the transceiver temperature with its own limits, amber in the warning band',
      registers: { 0x59: { 96: 82, 97: 0x80 } },
      texts: { local_transceiver_value: '35.0°C', local_transceiver_low: '-40.0°C',
        local_transceiver_high: '85.0°C', remote_transceiver_value: '82.5°C' },
      classes: { local_transceiver_status: 'status good', remote_transceiver_status: 'status partial' },
    },
    {
      name: 'empty transceiver cages read N/A with dark lamps',
      registers: { 0x38: EMPTY_CAGE_A0, 0x39: EMPTY_CAGE_A2, 0x58: EMPTY_CAGE_A0, 0x59: EMPTY_CAGE_A2 },
      texts: { local_transceiver_value: 'N/A', remote_transceiver_value: 'N/A' },
      classes: { local_transceiver_status: 'status off', remote_transceiver_status: 'status off' },
    },
  ]);
});

describe('optics and fibre switch', () => {
  runCases([
    {
      name: 'CRC count from 0x13 (least significant) to 0x67; link loss count unsigned',
      registers: { 0x42: { 0x13: 0x01, 0x5F: 0x02, 0x63: 0x03, 0x67: 0x04 },
        0x62: { 0x28: 0xFF, 0x29: 0xFF, 0x2A: 0xFF, 0x2B: 0xFF } },
      texts: { local_crc_count_value: String(0x04030201), remote_link_loss_count_value: '4294967295' },
    },
    {
      name: 'link lamps: no light and a link fault on the far side',
      registers: { 0x62: { 0x06: 0x08 } },
      classes: { local_link_present_value: 'status good', local_link_fault_value: 'status off',
        remote_link_present_value: 'status off', remote_link_fault_value: 'status error' },
    },
    {
      name: 'FOS off on firmware that has it: three rows N/A',
      registers: { 0x42: { 0x02: 0xE2 } },
      texts: { local_fos_mode_value: 'N/A', local_fos_fiber_value: 'N/A', local_fos_errors_value: 'N/A' },
    },
    {
      name: 'FOS on, manual, fibre A',
      registers: { 0x40: { 0x19: 0x01 }, 0x42: { 0x02: 0xE2, 0x03: 0xC0, 0x64: 0x34, 0x65: 0x12 } },
      texts: { local_fos_mode_value: 'MANUAL', local_fos_fiber_value: 'FIBER A',
        local_fos_errors_value: String(0x1234), remote_fos_mode_value: 'N/A' },
    },
    {
      name: 'FOS on, automatic, fibre B (firmware 4 from revision 0xB4)',
      registers: { 0x40: { 0x19: 0x03 }, 0x42: { 0x02: 0xB4, 0x05: 0x34 } },
      texts: { local_fos_mode_value: 'AUTOMATIC', local_fos_fiber_value: 'FIBER B' },
    },
    {
      name: 'FOS on, override, fibre A',
      registers: { 0x40: { 0x19: 0x05 }, 0x42: { 0x02: 0xE2 } },
      texts: { local_fos_mode_value: 'OVERRIDE', local_fos_fiber_value: 'FIBER A' },
    },
    {
      name: 'FOS setting on firmware without the switch (0xB3 with firmware 4) counts as off',
      registers: { 0x40: { 0x19: 0x01 }, 0x42: { 0x02: 0xB3, 0x05: 0x34 } },
      texts: { local_fos_mode_value: 'N/A', local_J93_name: 'J9:3: Optical Link Fault' },
    },
  ]);
});

describe('LED headers', () => {
  const plain = { J92: 'J9:2: Optical Link Valid', J93: 'J9:3: Optical Link Fault',
    J94: 'J9:4: Video 1 Present', J95: 'J9:5: Ethernet Link', J96: 'J9:6: Serial Ch1 Rx Activity',
    J97: 'J9:7: Serial Ch1 Tx Activity', J98: 'J9:8: Serial Ch2 Rx Activity', J99: 'J9:9: Serial Ch2 Tx Activity' };
  const fos = { ...plain, J93: 'J9:3: External Control', J96: 'J9:6: Auto/Switch Mode',
    J97: 'J9:7: Fiber A/B Selection', J98: 'J9:8: Serial Ch1 Activity', J99: 'J9:9: Serial Ch2 Activity' };
  const names = (side, set) => Object.fromEntries(Object.entries(set).map(([k, v]) => [`${side}_${k}_name`, v]));
  runCases([
    {
      name: 'FOS on (0x05 = 0x34, 0x02 = 0xB4, 0x40:0x19 bit 0): the near names of the FOS set',
      registers: { 0x40: { 0x19: 0x01 }, 0x42: { 0x02: 0xB4, 0x05: 0x34, 0x1F: 0xFD }, 0x62: { 0x06: 0x20 } },
      texts: { ...names('local', fos), ...names('remote', plain) },
      // The far pin keeps its plain meaning: a link fault there is red whatever the switch does.
      classes: { local_J93_status: 'status good', remote_J93_status: 'status error' },
    },
    {
      name: 'FOS off: both columns show the plain names; an active J9:3 is red',
      registers: { 0x42: { 0x1F: 0xFD } },
      texts: { ...names('local', plain), ...names('remote', plain) },
      classes: { local_J93_status: 'status error' },
    },
    {
      name: 'far J9:3 follows its link fault bit; other pins are active low; directions',
      registers: { 0x62: { 0x06: 0x20, 0x1F: 0xFE }, 0x40: { 0x0A: 0x01, 0x0B: 0x80 } },
      texts: { local_J92_direction: 'OUTPUT', local_J99_direction: 'INPUT',
        remote_J92_direction: 'INPUT', remote_J99_direction: 'OUTPUT' },
      classes: { remote_J93_status: 'status error', remote_J92_status: 'status good',
        remote_J94_status: 'status off', local_J93_status: 'status off' },
    },
  ]);
});

describe('serial channels', () => {
  runCases([
    {
      name: 'protocols, termination and time-outs of the four channels',
      registers: { 0x40: { 0x10: 0x40, 0x13: 0x05, 0x20: 0x06, 0x23: 0x00, ...le16(0x24, 3715) } },
      texts: { local_serial1_format: 'TTL', local_serial1_termination: 'N/A', local_serial1_timeout: 'N/A',
        local_serial2_format: 'RS-232', remote_serial1_format: 'RS-422',
        remote_serial1_termination: 'ENABLED', remote_serial1_timeout: 'N/A',
        remote_serial2_format: 'RS-485', remote_serial2_termination: 'DISABLED',
        remote_serial2_timeout: '1000 µs' },
    },
    {
      name: 'RS-485 fixed turn-around times: 1 ms and 2 us',
      registers: { 0x40: { 0x10: 0x28, 0x13: 0x24 } },
      texts: { local_serial1_timeout: '1000 µs', local_serial2_timeout: '2 µs',
        local_serial2_termination: 'ENABLED' },
    },
    {
      name: 'activity lamps from FPGA0 register 0x07',
      registers: { 0x42: { 0x07: 0x11 }, 0x62: { 0x07: 0x22 } },
      classes: { local_serial1_tx: 'status good', local_serial1_rx: 'status good',
        local_serial2_tx: 'status off', remote_serial2_tx: 'status good', remote_serial2_rx: 'status good',
        remote_serial1_rx: 'status off' },
    },
  ]);
});

describe('video channel', () => {
  // Output blocks at 0xC0 (firmware 3 on revision 0xC2: direction from EEPROM6 0x01 bit 1).
  runCases([
    { name: 'output 1080p 59.94Hz', registers: { 0x42: { 0xC0: 0x40, 0xC1: 0xA0 } },
      texts: { local_video1_direction: 'OUTPUT', local_video1_format: 'HD-SDI 1080p 59.94Hz' },
      classes: { local_video1_link: 'status good' } },
    { name: 'an unknown progressive rate', registers: { 0x42: { 0xC0: 0x40, 0xC1: 0xC0 } },
      texts: { local_video1_format: 'HD-SDI UNKNOWN' } },
    { name: 'input block, interlaced 1080i 50Hz and SD PAL',
      registers: { 0x40: { 0x01: 0x02 }, 0x42: { 0x10: 0x00, 0x11: 0x50 }, 0x60: { 0x01: 0x03 },
        0x62: { 0x10: 0x10, 0x11: 0x09 } },
      texts: { local_video1_direction: 'INPUT', local_video1_format: 'HD-SDI 1080i 50Hz',
        remote_video1_format: 'SD-SDI PAL' } },
    { name: '720p 60Hz and NTSC; unknown mode shows no format',
      registers: { 0x42: { 0x08: 0x20, 0xC0: 0x60, 0xC1: 0xB1 }, 0x62: { 0xC0: 0x30, 0xC1: 0x08 } },
      texts: { local_video1_format: '3G-SDI 720p 60Hz', remote_video1_format: 'UNKNOWN' } },
    { name: 'level B flagged by the output block, and by the far input block for the far output',
      registers: { 0x42: { 0xC0: 0x60, 0xC1: 0x90, 0xC2: 0x10, 0x12: 0x20, 0x08: 0x20 }, 0x62: { 0xC0: 0x60, 0xC1: 0x90 } },
      texts: { local_video1_format: '3G-SDI LEVEL B 1080p 50Hz', remote_video1_format: '3G-SDI LEVEL B 1080p 50Hz' } },
    { name: 'level B on firmware that cannot tell it', registers: { 0x42: { 0x02: 0xA2, 0xC0: 0x40, 0xC1: 0x90, 0xC2: 0x10, 0x08: 0x20 } },
      texts: { local_video1_format: 'UNKNOWN' } },
    { name: '3G video on an L1 near board gets the upgrade note; the far board does not',
      registers: { 0x42: { 0xC0: 0x60, 0xC1: 0x90 }, 0x62: { 0xC0: 0x60, 0xC1: 0x90 } },
      texts: { local_video1_format: '3G-SDI video is not compatible with L1 versions of the K57-QMR due to ' +
        'optical bandwidth limitations, please contact Rusk Varen for upgrade options.',
      remote_video1_format: '3G-SDI 1080p 50Hz' } },
    { name: 'no video', registers: { 0x62: { 0x06: 0x31 } },
      texts: { remote_video1_format: 'NOT LINKED' }, classes: { remote_video1_link: 'status off' } },
  ]);
});

describe('Ethernet', () => {
  runCases([
    {
      name: 'linked at 1000BASE-T full duplex master, and not linked',
      registers: { 0x64: { 0x01: 0x00, 0x02: 0x00, 0x3E: 0x4C }, 0x62: { 0x06: 0x10 } },
      texts: { local_ethernet1_speed: '1000BASE-T', local_ethernet1_duplex: 'FULL DUPLEX',
        local_ethernet1_master: 'MASTER', remote_ethernet1_speed: 'NOT LINKED',
        remote_ethernet1_duplex: 'NOT LINKED', remote_ethernet1_master: 'NOT LINKED' },
      classes: { local_ethernet1_link: 'status good', remote_ethernet1_link: 'status off',
        local_ethernet1_dropped: 'status off', remote_ethernet1_dropped: 'status error' },
    },
    {
      name: '100BASE-Tx half duplex slave; a powered-down PHY is not linked',
      registers: { 0x44: { 0x3E: 0x20 }, 0x64: { 0x01: 0x08 } },
      texts: { local_ethernet1_speed: '100BASE-Tx', local_ethernet1_duplex: 'HALF DUPLEX',
        local_ethernet1_master: 'SLAVE', remote_ethernet1_speed: 'NOT LINKED' },
      classes: { remote_ethernet1_link: 'status off' },
    },
    {
      name: 'packets dropped, 32 bits little-endian; 10BASE-T full duplex slave; a short PHY page reads ND',
      registers: { 0x42: { 0x80: 0x10, 0x81: 0x27, 0x90: 0x01, 0x93: 0x01 }, 0x44: { 0x3E: 0x18 } },
      short: { 0x64: 0x10 },
      texts: { local_ethernet1_tx_dropped: '10000', local_ethernet1_rx_dropped: String(0x01000001),
        local_ethernet1_speed: '10BASE-T', local_ethernet1_duplex: 'FULL DUPLEX', local_ethernet1_master: 'SLAVE',
        remote_ethernet1_speed: 'ND', remote_ethernet1_duplex: 'ND' },
    },
  ]);
});

describe('low-speed expansion channels', () => {
  runCases([
    {
      name: 'activity lamps and card types of the four channels',
      registers: { 0x42: { 0x07: 0x44, 0x9C: 0x09 }, 0x40: { 0x0E: 0x05, 0x0F: 0x0A } },
      texts: { local_lse1_set_as: 'K57-DX', local_lse2_set_as: 'K57-AX', local_lse3_set_as: 'K57-DX',
        remote_lse1_set_as: 'K57-AX', remote_lse4_set_as: 'K57-DX' },
      classes: { local_lse1_rx: 'status good', local_lse1_tx: 'status good', local_lse2_rx: 'status off',
        local_lse3_rx: 'status good', local_lse4_tx: 'status good', local_lse4_rx: 'status off' },
    },
  ]);
});

describe('screen controls', () => {
  test('detail rows start hidden and a click on their row opens them in both columns', async () => {
    const screen = await MotherboardScreen.polled(BASE);
    const details = () => [...screen.page.document.querySelectorAll("tr.detail[data-detail-of='ethernet1']")];
    assert.equal(details().length, 8);
    assert.ok(details().every((tr) => tr.classList.contains('hidden')));
    screen.page.document.querySelector("tr.expandable[data-key='ethernet1']").click();
    assert.ok(details().every((tr) => !tr.classList.contains('hidden')));
    assert.ok([...screen.page.document.querySelectorAll("tr.detail[data-detail-of='serial1']")]
      .every((tr) => tr.classList.contains('hidden')));
    screen.page.document.querySelector("tr.expandable[data-key='ethernet1']").click();
    assert.ok(details().every((tr) => tr.classList.contains('hidden')));
  });

  test('unit text goes in as text, never as markup', async () => {
    const screen = await MotherboardScreen.polled(withRegisters({ 0x41: textAt(0x20, '<b>x</b>') }));
    assert.equal(screen.text('local_assembly_value'), '<b>x</b>-0001');
    assert.equal(screen.page.byId('local_assembly_value').children.length, 0);
  });

  const resets = [
    { button: 'reset_local_statistics', register: '07' },
    { button: 'reset_remote_statistics', register: '87' },
  ];
  for (const { button, register } of resets) {
    test(`${button} resets after confirmation and polls again`, async () => {
      const screen = await MotherboardScreen.polled(BASE);
      const refreshes = screen.page.bridge.callsOf('start_data_refresh').length;
      screen.page.byId(button).click();
      await screen.page.settle();
      assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog'), [['RESET STATISTICS', 'Are you sure?']]);
      for (let k = 0; k < 4; k += 1) {
        screen.page.clock.tick(1000);
        const sent = screen.page.bridge.sent();
        screen.reply(sent[sent.length - 1]);
      }
      assert.deepEqual(screen.page.bridge.sent(), ['w 43 01 01 01\r\n', `w 43 01 00 ${register}\r\n`,
        `w 43 01 01 ${register}\r\n`, `w 43 01 00 ${register}\r\n`]);
      assert.equal(screen.page.bridge.callsOf('start_data_refresh').length, refreshes + 1);
      assert.equal(screen.className(button), 'btn primary vertical-center');
      screen.assertNoErrors();
    });
  }

  test('the settings button opens the settings of the side the screen was opened for', async () => {
    const screen = await MotherboardScreen.open(new Unit(BASE), { query: '?module=remote' });
    screen.page.bridge.emit('board_status', 2);
    screen.poll();
    const visits = recordNavigation(screen.page.window);
    screen.page.byId('settings_button').click();
    screen.page.byId('backButton').click();
    assert.deepEqual(visits, ['qrc:/html/K57-QMR/settings/motherboard-settings.html?module=remote',
      'qrc:/html/K57-QMR/stack-view.html']);
  });
});
