'use strict';
// The DX, EX and VDX status screens with their real scripts: a connected screen polls the near
// and far card pages, the test answers them as the unit would, and reads what the technician
// sees (texts and lamp classes).
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { recordNavigation } = require('./support/navigation');
const { MODEL, readCommand, pageBytes, dataText } = require('./support/replies');
const { openScreen, pollingList, answerPass, offlineCache, le16, le32, textAt } = require('./support/statusscreen');

const CARDS = {
  DX: { path: '/html/K57-QMR/DX-status.html', slot: 2 },
  EX: { path: '/html/K57-QMR/EX-status.html', slot: 1 },
  VDX: { path: '/html/K57-QMR/VDX-status.html', slot: 1 },
};

function scriptsOf(card) {
  return ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
    `K57-QMR/scripts/${card}-enumerations.js`, 'scripts/misc.js', 'scripts/qtcomms.js',
    'K57-QMR/scripts/common.js', 'K57-QMR/scripts/card-status.js', `K57-QMR/scripts/${card}-status.js`];
}

class CardScreen {
  // `pages`: page -> {register: value}; `lengths`: page -> number of bytes the unit answers.
  static async open(card, { module = 'local', position = 1, slot = CARDS[card].slot, session = {},
    connect = true } = {}) {
    const screen = new CardScreen();
    screen.page = await openScreen({
      html: `K57-QMR/${card}-status.html`,
      path: CARDS[card].path,
      query: `?module=${module}&slot=${slot}&card=${position}`,
      scripts: scriptsOf(card),
      session,
    });
    if (connect) screen.page.bridge.emit('board_status', 2);
    return screen;
  }

  pollingList() {
    return pollingList(this.page);
  }

  // One pass of the host over the polling list.
  poll(pages, lengths = {}) {
    answerPass(this.page, pages, { lengths });
  }

  text(id) {
    return this.page.byId(id).textContent;
  }

  className(id) {
    return this.page.byId(id).className;
  }
}

async function shownCard(card, pages, options = {}) {
  const screen = await CardScreen.open(card, options);
  screen.poll(pages, options.lengths);
  assert.deepEqual(screen.page.errors, []);
  return screen;
}

describe('the shared frame', () => {
  test('title, slot label, columns and the two status pages polled for each card', async () => {
    const cases = [
      { card: 'DX', position: 1, slotLabel: 'LS1', pages: [0x46, 0x66], resets: false },
      { card: 'DX', position: 4, slotLabel: 'LS4', pages: [0x49, 0x69], resets: false },
      { card: 'EX', position: 3, slotLabel: 'MS3', pages: [0x4E, 0x6E], resets: true },
      { card: 'VDX', position: 2, slotLabel: 'MS2', pages: [0x4C, 0x6C], resets: true },
    ];
    for (const c of cases) {
      const screen = await CardScreen.open(c.card, { position: c.position });
      assert.equal(screen.text('cardName'), `${c.card}:`);
      assert.equal(screen.text('slot_card'), c.slotLabel);
      const headings = [...screen.page.document.querySelectorAll('.card-column h2')].map((h) => h.textContent);
      assert.deepEqual(headings, [`Near ${c.card}`, `Far ${c.card}`]);
      assert.deepEqual(screen.pollingList(),
        [...c.pages, 0x42, 0x62].map((page) => readCommand(page)), c.card);
      assert.equal(screen.page.byId('remote_statistics').querySelector('h2').textContent, `Far ${c.card}`);
      assert.equal(screen.text('settings_button'), `Modify ${c.card} Settings`);
      if (c.resets) {
        assert.equal(screen.text('reset_local_statistics'), `Reset All ${c.card} Console Stats`);
        assert.equal(screen.text('reset_remote_statistics'), `Reset All ${c.card} Remote Stats`);
      } else {
        assert.equal(screen.page.byId('reset_local_statistics'), null);
      }
    }
  });

  test('initial texts and grey buttons until both pages are in, then live buttons and values', async () => {
    const screen = await CardScreen.open('EX');
    assert.equal(screen.text('local_vin'), 'ND');
    assert.equal(screen.text('remote_cu1_link_speed'), 'ND');
    assert.equal(screen.className('local_link1_ready'), 'status off');
    assert.equal(screen.className('settings_button'), 'btn_unavailable vertical-center');
    assert.equal(screen.className('reset_local_statistics'), 'btn_unavailable vertical-center');
    assert.equal(screen.className('preload_data'), 'fa fa-refresh fa-spin');

    // The near page alone completes nothing.
    const near = MODEL + readCommand(0x4A) + dataText(pageBytes(le16(0xA9, 791)));
    screen.page.bridge.emit('replyrecvd', near);
    assert.equal(screen.text('local_vin'), 'ND');

    screen.poll({ 0x4A: le16(0xA9, 791), 0x6A: le16(0xA9, 330) });
    assert.equal(screen.text('local_vin'), '12.00 V');
    assert.equal(screen.text('remote_vin'), '5.01 V');
    assert.equal(screen.page.document.querySelector('.card-name .fa').className, 'fa fa-fw');
    assert.equal(screen.page.byId('preload_data'), null, 'the indicator is never found again');
    for (const id of ['settings_button', 'reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.className(id), 'btn primary vertical-center', id);
    }
    // Values follow the next refresh.
    screen.poll({ 0x4A: le16(0xA9, 800), 0x6A: le16(0xA9, 330) });
    assert.equal(screen.text('local_vin'), '12.14 V');
  });

  test('the settings button opens the card settings with the same query', async () => {
    const screen = await shownCard('VDX', {}, { module: 'remote', position: 2 });
    const visits = recordNavigation(screen.page.window);
    screen.page.byId('settings_button').click();
    screen.page.byId('backButton').click();
    assert.equal(visits.length, 2);
    assert.match(visits[0], /\/K57-QMR\/settings\/VDX-settings\.html\?module=remote&slot=1&card=2$/);
    assert.match(visits[1], /\/K57-QMR\/stack-view\.html$/);
  });

  test('offline mode shows the cached pages and keeps the reset buttons grey', async () => {
    const cache = offlineCache({ 0x4A: le16(0xA9, 791), 0x6A: le16(0xA9, 330) });
    const screen = await CardScreen.open('EX', {
      session: { offline_mode: 'true', i2c: cache, board_status: '2' }, connect: false });
    assert.equal(screen.text('local_vin'), '12.00 V');
    assert.equal(screen.className('settings_button'), 'btn primary vertical-center');
    assert.equal(screen.className('reset_local_statistics'), 'btn_unavailable vertical-center');
    assert.equal(screen.className('reset_remote_statistics'), 'btn_unavailable vertical-center');
    assert.equal(screen.page.bridge.callsOf('start_data_refresh').length, 0);
  });

  test('a screen opened without a valid position polls nothing and shows ND', async () => {
    const screen = await CardScreen.open('DX', { position: 7 });
    assert.equal(screen.text('slot_card'), 'ND');
    assert.equal(screen.page.bridge.callsOf('start_data_refresh').length, 0);
    assert.deepEqual(screen.page.errors, []);
  });
});

describe('statistics reset', () => {
  const cases = [
    { card: 'EX', position: 3, button: 'reset_remote_statistics', page: '4F', register: '87' },
    { card: 'EX', position: 1, button: 'reset_local_statistics', page: '4B', register: '07' },
    { card: 'VDX', position: 2, button: 'reset_local_statistics', page: '4D', register: '07' },
  ];
  for (const c of cases) {
    test(`${c.card} ${c.position} ${c.button} writes the card's settings page ${c.page}`, async () => {
      const screen = await shownCard(c.card, {}, { position: c.position });
      screen.page.bridge.clear();
      screen.page.byId(c.button).click();
      await screen.page.settle();
      assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog'), [['RESET STATISTICS', 'Are you sure?']]);
      const expected = ['w 43 01 01 01\r\n', `w ${c.page} 01 00 ${c.register}\r\n`,
        `w ${c.page} 01 01 ${c.register}\r\n`, `w ${c.page} 01 00 ${c.register}\r\n`];
      for (let k = 0; k < expected.length; k += 1) {
        screen.page.clock.tick(1000);
        const sent = screen.page.bridge.sent();
        assert.equal(sent.length, k + 1);
        screen.page.bridge.emit('replyrecvd', MODEL + sent[k]);
      }
      assert.deepEqual(screen.page.bridge.sent(), expected);
      // Back to polling with the buttons live.
      assert.equal(screen.page.bridge.callsOf('start_data_refresh').length, 1);
      assert.equal(screen.className(c.button), 'btn primary vertical-center');
    });
  }
});

describe('identification rows', () => {
  test('texts per card, printable characters only, markup as text, empty as ND', async () => {
    const cases = [
      { card: 'DX', registers: { ...textAt(0x50, 'K57-2018-00\x01'), ...textAt(0x30, 'DX<b>1</b>'), 0x02: 0x1A, 0xA0: 0xB3, 0x05: 0x70 },
        expect: { assembly_part_number: 'K57-2018-00', serial_number: 'DX<b>1</b>', pcb_part_number: 'ND',
          fpga_firmware: 'K57-1018-00', fpga_firmware_rev: '1A', micro_firmware: 'B3', hardware_revision: 'Rev 6' } },
      { card: 'DX', registers: { 0x05: 0x20 }, expect: { hardware_revision: 'Rev Unknown', date_code: 'ND' } },
      { card: 'DX', registers: { 0x05: 0x00 }, expect: { hardware_revision: 'Rev 3 or Less' } },
      { card: 'EX', registers: { ...textAt(0xD0, '20240115'), 0x05: 0x10, 0x02: 0x0C },
        expect: { date_code: '20240115', fpga_firmware: 'K57-1016-01', hardware_revision: 'Rev 5 or 6', fpga_firmware_rev: '0C' } },
      { card: 'EX', registers: { 0x05: 0x00 }, expect: { fpga_firmware: 'K57-1016-00', hardware_revision: 'Rev 4 or Earlier' } },
      { card: 'EX', registers: { 0x05: 0x50 }, expect: { fpga_firmware: 'K57-1016-01', hardware_revision: 'Rev Unknown' } },
      { card: 'EX', registers: { 0x05: 0x20 }, expect: { hardware_revision: 'Rev 7 or 8' } },
      { card: 'VDX', registers: { ...textAt(0xE0, 'K57-2017-00'), 0x05: 0x30 },
        expect: { assembly_part_number: 'K57-2017-00', fpga_firmware: 'K57-1017-00', hardware_revision: 'Rev 5' } },
      { card: 'VDX', registers: { 0x05: 0x00 }, expect: { hardware_revision: 'Rev 3 Or Earlier' } },
      { card: 'VDX', registers: { 0x05: 0x20 }, expect: { hardware_revision: 'Rev Unknown' } },
    ];
    for (const c of cases) {
      const near = CARDS[c.card].slot === 2 ? 0x46 : 0x4A;
      const screen = await shownCard(c.card, { [near]: c.registers, [near + 0x20]: {} });
      for (const [id, value] of Object.entries(c.expect)) {
        assert.equal(screen.text(`local_${id}`), value, `${c.card} ${id}`);
      }
      assert.equal(screen.page.document.querySelector('.card-column b'), null, 'no markup from the unit');
    }
  });

  test('card mode per card', async () => {
    const cases = [
      { card: 'DX', registers: { 0x09: 0x01 }, mode: 'CONSOLE' },
      { card: 'DX', registers: { 0x09: 0x00 }, mode: 'REMOTE' },
      { card: 'EX', registers: { 0x06: 0x10 }, mode: 'REMOTE' },
      { card: 'VDX', registers: { 0x06: 0x00 }, mode: 'CONSOLE' },
    ];
    for (const c of cases) {
      const near = CARDS[c.card].slot === 2 ? 0x46 : 0x4A;
      const screen = await shownCard(c.card, { [near]: c.registers, [near + 0x20]: c.registers });
      assert.equal(screen.text('local_card_mode'), c.mode, c.card);
      assert.equal(screen.text('remote_card_mode'), c.mode, c.card);
    }
  });
});

describe('supply rails and temperature', () => {
  test('values, lamps and hidden rails', async () => {
    const cases = [
      // A DX of hardware revision 6 with firmware 0xB0: the hidden rails are N/A and dark, and
      // +3.3 V comes from 0xB1.
      { card: 'DX', registers: { 0x05: 0x70, 0xA0: 0xB0, ...le16(0xB1, 1023), ...le16(0xA9, 791) },
        expect: { vin: ['N/A', 'status off'], rail_1v8: ['N/A', 'status off'], rail_1v0: ['N/A', 'status off'],
          rail_3v3: ['3.30 V', 'status good'] } },
      // Older microcontroller firmware still reports them: a fault.
      { card: 'DX', registers: { 0x05: 0x70, 0xA0: 0xA7 }, expect: { vin: ['N/A', 'status error'] } },
      // Revision 5: every rail from its own register; +3.3 V at 0.012196984 V per count.
      { card: 'DX', registers: { 0x05: 0x30, ...le16(0xA5, 271), ...le16(0xA7, 558), ...le16(0xA3, 310), ...le16(0xA9, 296) },
        expect: { rail_3v3: ['3.31 V', 'status good'], rail_1v8: ['1.80 V', 'status good'],
          rail_1v0: ['1.00 V', 'status good'], vin: ['4.49 V', 'status error'] } },
      // EX of revision 7 hides +1.8 V and +1.0 V but not VIN; the FPGA monitor values.
      { card: 'EX', registers: { 0x05: 0x20, 0xA0: 0xB1, ...le16(0xA9, 791), ...le16(0x7E, 2458 << 4),
        ...le16(0x7C, 1365 << 4), ...le16(0x80, 1300 << 4), ...le16(0xA5, 372) },
        expect: { vin: ['12.00 V', 'status good'], rail_1v8: ['N/A', 'status off'], rail_1v0: ['N/A', 'status off'],
          vccaux: ['1.80 V', 'status good'], vccint: ['1.00 V', 'status good'], vccbram: ['0.95 V', 'status error'],
          rail_1v2: ['1.20 V', 'status good'] } },
      // Temperature: (counts >> 4) x 503.975 / 4096 - 273.15.
      { card: 'VDX', registers: { ...le16(0x7A, 2586 << 4), ...le16(0xA7, 558), ...le16(0xB1, 1023) },
        expect: { fpga_junction: ['45.0°C', 'status good'], rail_1v8: ['1.80 V', 'status good'],
          rail_3v3: ['3.30 V', 'status good'] } },
      { card: 'VDX', registers: { ...le16(0x7A, 3040 << 4) }, expect: { fpga_junction: ['100.9°C', 'status error'] } },
    ];
    for (const c of cases) {
      const near = CARDS[c.card].slot === 2 ? 0x46 : 0x4A;
      const screen = await shownCard(c.card, { [near]: c.registers, [near + 0x20]: {} });
      for (const [id, [value, lamp]] of Object.entries(c.expect)) {
        assert.equal(screen.text(`local_${id}`), value, `${c.card} ${id}`);
        assert.equal(screen.className(`local_${id}_status`), lamp, `${c.card} ${id} lamp`);
      }
    }
  });

  test('limit columns show the alarm limits', async () => {
    const screen = await shownCard('EX', {});
    const rows = [...screen.page.document.querySelectorAll('#remote_statistics tr')]
      .map((tr) => [...tr.children].map((td) => td.textContent));
    assert.deepEqual(rows.find((row) => row[0] === 'VIN').slice(3), ['4.50 V', '13.00 V']);
    assert.deepEqual(rows.find((row) => row[0] === '+3.3 V').slice(3), ['3.20 V', '3.40 V']);
    assert.deepEqual(rows.find((row) => row[0] === 'FPGA VCCAUX').slice(3), ['1.75 V', '1.85 V']);
    assert.deepEqual(rows.find((row) => row[0] === 'FPGA Junction').slice(3), ['-40.0°C', '100.0°C']);
  });

  test('a page too short to hold a register shows ND and a dark lamp', async () => {
    const screen = await shownCard('EX', { 0x4A: { 0x05: 0x20, ...le16(0x14, 7) } }, { lengths: { 0x4A: 0x20 } });
    assert.equal(screen.text('local_vin'), 'ND');
    assert.equal(screen.className('local_vin_status'), 'status off');
    assert.equal(screen.text('local_cu1_tx_dropped'), 'ND');
    assert.equal(screen.text('local_link1_loss_count'), '7');
    assert.equal(screen.text('local_micro_firmware'), 'ND');
    assert.equal(screen.className('local_cu1_link'), 'status off');
  });
});

describe('DX serial channels', () => {
  // Near channel c at 0x10, 0x18, 0x20, 0x82, 0x8A, 0x92; far the same plus 4.
  const cases = [
    { module: 'local', channel: 1, config: 0x10, bytes: { 0x10: 0x48 }, expect: ['RS-232', 'N/A', 'N/A'] },
    { module: 'local', channel: 2, config: 0x18, bytes: { 0x18: 0x45 }, expect: ['RS-422', 'ENABLED', 'N/A'] },
    { module: 'local', channel: 3, config: 0x20, bytes: { 0x20: 0x44 }, expect: ['RS-422', 'DISABLED', 'N/A'] },
    { module: 'local', channel: 4, config: 0x82, bytes: { 0x82: 0x4E, 0x85: 0x01 }, expect: ['RS-485', 'DISABLED', '1000 µs'] },
    { module: 'local', channel: 5, config: 0x8A, bytes: { 0x8A: 0x47, 0x8D: 0x00 }, expect: ['RS-485', 'ENABLED', '2 µs'] },
    { module: 'local', channel: 6, config: 0x92, bytes: { 0x92: 0x5C }, expect: ['TTL', 'N/A', 'N/A'] },
    { module: 'local', channel: 1, config: 0x10, bytes: { 0x10: 0x00 }, expect: ['DISABLED', 'N/A', 'N/A'] },
    // Far channel 4 at 0x86; a programmable time-out of 1000 counts x 0.2667 us = 266.7 -> 267.
    { module: 'remote', channel: 4, config: 0x86, bytes: { 0x86: 0x4E, ...le16(0x87, 1000), 0x89: 0x02 }, expect: ['RS-485', 'DISABLED', '267 µs'] },
    { module: 'remote', channel: 1, config: 0x14, bytes: { 0x14: 0x4E, ...le16(0x15, 7), 0x17: 0x03 }, expect: ['RS-485', 'DISABLED', '2 µs'] },
    { module: 'remote', channel: 6, config: 0x96, bytes: { 0x96: 0x4F, ...le16(0x97, 65535), 0x99: 0x02 }, expect: ['RS-485', 'ENABLED', '17478 µs'] },
  ];
  test('protocol, termination and time-out from the channel configuration register', async () => {
    for (const c of cases) {
      const page = c.module === 'local' ? 0x46 : 0x66;
      // Decoys: the other side's register of the same channel holds something else.
      const decoy = c.module === 'local' ? c.config + 4 : c.config - 4;
      const screen = await shownCard('DX', { [page]: { ...c.bytes, [decoy]: 0x5C } });
      const id = `${c.module}_serial${c.channel}`;
      assert.deepEqual([screen.text(`${id}_protocol`), screen.text(`${id}_termination`), screen.text(`${id}_timeout`)],
        c.expect, `${c.module} channel ${c.channel}`);
    }
  });

  test('cells start as PROTOCOL, TERMINATION, TIMEOUT; Tx and Rx lamps are active low', async () => {
    const screen = await CardScreen.open('DX');
    assert.deepEqual(['protocol', 'termination', 'timeout'].map((cell) => screen.text(`local_serial1_${cell}`)),
      ['PROTOCOL', 'TERMINATION', 'TIMEOUT']);
    screen.poll({ 0x46: { 0x07: 0b111110, 0x06: 0b111101 } });
    assert.equal(screen.className('local_serial1_tx'), 'status good');
    assert.equal(screen.className('local_serial2_tx'), 'status off');
    assert.equal(screen.className('local_serial1_rx'), 'status off');
    assert.equal(screen.className('local_serial2_rx'), 'status good');
  });

  test('expansion link lamps', async () => {
    const cases = [
      { value: 0x00, ready: 'status good', fault: 'status error' },
      { value: 0xC0, ready: 'status off', fault: 'status off' },
      { value: 0x80, ready: 'status good', fault: 'status off' },
    ];
    for (const c of cases) {
      const screen = await shownCard('DX', { 0x46: { 0x06: c.value } });
      assert.equal(screen.className('local_link_ready'), c.ready);
      assert.equal(screen.className('local_link_fault'), c.fault);
    }
  });
});

describe('LED headers', () => {
  function ledState(screen, module = 'local') {
    return [2, 3, 4, 5, 6, 7, 8, 9].map((pin) => {
      const nameCell = screen.page.byId(`${module}_led_j9_${pin}_name`);
      const name = nameCell ? nameCell.textContent : screen.page.byId(`${module}_led_j9_${pin}`)
        .closest('tr').firstChild.textContent;
      return `${name}=${screen.className(`${module}_led_j9_${pin}`).replace('status ', '')}`;
    });
  }

  const cases = [
    { card: 'DX', registers: { 0xB8: 0x00, 0x03: 0x00 }, expect: [
      'J9:2: Serial Channel 1 Act.=good', 'J9:3: Serial Channel 2 Act.=good', 'J9:4: Serial Channel 3 Act.=good',
      'J9:5: Serial Channel 4 Act.=good', 'J9:6: Serial Channel 5 Act.=good', 'J9:7: Serial Channel 6 Act.=good',
      'J9:8: Expansion Link=good', 'J9:9: Expansion Fault=error'] },
    { card: 'DX', registers: { 0xB8: 0x01, 0x03: 0xFC }, expect: [
      'J9:2: Expansion Link=good', 'J9:3: Expansion Fault=error', 'J9:4: Serial Channel 1 Act.=off',
      'J9:5: Serial Channel 2 Act.=off', 'J9:6: Serial Channel 3 Act.=off', 'J9:7: Serial Channel 4 Act.=off',
      'J9:8: Serial Channel 5 Act.=off', 'J9:9: Serial Channel 6 Act.=off'] },
    { card: 'VDX', registers: { 0x09: 0x00, 0x03: 0x7F }, expect: [
      'J9:2: Video 1 Present=off', 'J9:3: Video 2 Present=off', 'J9:4: Serial Channel 1 Act.=off',
      'J9:5: Serial Channel 2 Act.=off', 'J9:6: Serial Channel 3 Act.=off', 'J9:7: Serial Channel 4 Act.=off',
      'J9:8: Expansion Link=off', 'J9:9: Expansion Fault=error'] },
    { card: 'VDX', registers: { 0x09: 0x40, 0x03: 0xFD }, expect: [
      'J9:2: Expansion Link=off', 'J9:3: Expansion Fault=error', 'J9:4: Video 1 Present=off',
      'J9:5: Video 2 Present=off', 'J9:6: Serial Channel 1 Act.=off', 'J9:7: Serial Channel 2 Act.=off',
      'J9:8: Serial Channel 3 Act.=off', 'J9:9: Serial Channel 4 Act.=off'] },
    // EX: fixed names, each on its own bit.
    { card: 'EX', registers: { 0x03: 0b01010101 }, expect: [
      'J9:2: Expansion 1 Link=off', 'J9:3: Expansion 1 Fault=error', 'J9:4: Expansion 2 Link=off',
      'J9:5: Expansion 2 Fault=error', 'J9:6: CU1 Activity=good', 'J9:7: CU1 Link=off',
      'J9:8: CU2 Activity=good', 'J9:9: CU2 Link=off'] },
  ];
  test('names by option and lamps per pin', async () => {
    for (const c of cases) {
      const near = CARDS[c.card].slot === 2 ? 0x46 : 0x4A;
      const screen = await shownCard(c.card, { [near]: c.registers });
      assert.deepEqual(ledState(screen), c.expect, `${c.card} ${JSON.stringify(c.registers)}`);
    }
  });

  test('names follow the option register on every refresh', async () => {
    const screen = await shownCard('DX', { 0x46: { 0xB8: 0x00 } });
    assert.equal(screen.text('local_led_j9_2_name'), 'J9:2: Serial Channel 1 Act.');
    screen.poll({ 0x46: { 0xB8: 0x01 } });
    assert.equal(screen.text('local_led_j9_2_name'), 'J9:2: Expansion Link');
  });
});

describe('EX card', () => {
  function ports(screen, module = 'local') {
    return [1, 2].map((port) => ['link_speed', 'link_duplex', 'master_slave']
      .map((cell) => screen.text(`${module}_cu${port}_${cell}`)).join(' / ')
      + ` link=${screen.className(`${module}_cu${port}_link`).replace('status ', '')}`);
  }

  const cases = [
    // Hardware code 0x10: link at 0x64 (CU1) and 0x92 (CU2), speed and duplex at 0x70 and 0x9E.
    { name: 'code 0x10', registers: { 0x05: 0x10, 0x64: 0x04, 0x70: 0x1C, 0x6B: 0x40, 0x92: 0x04, 0x9E: 0x08, 0x6F: 0x00 },
      expect: ['1000BASE-T / FULL DUPLEX / MASTER link=good', '100BASE-Tx / HALF DUPLEX / SLAVE link=good'] },
    { name: 'code 0x10, 10BASE-T and no link on CU2', registers: { 0x05: 0x10, 0x64: 0x04, 0x70: 0x10, 0x92: 0x00, 0x9D: 0x04 },
      expect: ['10BASE-T / FULL DUPLEX / SLAVE link=good', 'UNKNOWN / UNKNOWN / UNKNOWN link=off'] },
    // Any other code: link, speed and duplex at 0x6F (CU1) and 0x9D (CU2).
    { name: 'code 0x20', registers: { 0x05: 0x20, 0x6F: 0xA4, 0x64: 0x00, 0x9D: 0x44, 0x99: 0x40 },
      expect: ['1000BASE-T / FULL DUPLEX / SLAVE link=good', '100BASE-Tx / HALF DUPLEX / MASTER link=good'] },
    { name: 'code 0x00', registers: { 0x05: 0x00, 0x6F: 0x24, 0x64: 0x04, 0x70: 0x1C },
      expect: ['10BASE-T / FULL DUPLEX / SLAVE link=good', 'UNKNOWN / UNKNOWN / UNKNOWN link=off'] },
  ];
  test('Ethernet ports by hardware code', async () => {
    for (const c of cases) {
      const screen = await shownCard('EX', { 0x4A: c.registers, 0x6A: c.registers });
      assert.deepEqual(ports(screen), c.expect, c.name);
      assert.deepEqual(ports(screen, 'remote'), c.expect, `${c.name} far`);
    }
  });

  test('remote link speed sync on the near column only', async () => {
    const cases = [{ cu1: 0xC0, cu2: 0x80, expect: ['ENABLED', 'DISABLED'] }, { cu1: 0x40, cu2: 0xFF, expect: ['DISABLED', 'ENABLED'] }];
    for (const c of cases) {
      const screen = await shownCard('EX', { 0x4A: { 0x85: c.cu1, 0x88: c.cu2 }, 0x6A: { 0x85: 0xC0 } });
      assert.deepEqual([screen.text('local_cu1_speed_sync'), screen.text('local_cu2_speed_sync')], c.expect);
      assert.equal(screen.page.byId('remote_cu1_speed_sync'), null);
    }
  });

  test('links, counters and expansion mode', async () => {
    const registers = { 0x06: 0x08, 0x03: 0x40, ...le32(0x14, 0x01020304), 0xBD: 0x05, 0xBE: 0x00, 0xBF: 0x00, 0x82: 0x01,
      ...le32(0xB5, 0xFFFFFFFE), ...le32(0x3E, 12), ...le32(0xB9, 3), ...le32(0x42, 4), 0x09: 0x10 };
    const screen = await shownCard('EX', { 0x4A: registers, 0x6A: { 0x06: 0x04, 0x03: 0x80 } });
    const state = (module) => ['link1_ready', 'link1_fault', 'link2_ready', 'link2_fault']
      .map((id) => screen.className(`${module}_${id}`).replace('status ', ''));
    assert.deepEqual(state('local'), ['good', 'off', 'off', 'error']);
    assert.deepEqual(state('remote'), ['off', 'error', 'good', 'off']);
    assert.equal(screen.text('local_link1_loss_count'), String(0x01020304));
    assert.equal(screen.text('local_link2_loss_count'), String(0x01000005));
    assert.equal(screen.text('local_cu1_tx_dropped'), '4294967294', 'unsigned');
    assert.deepEqual(['cu1_rx_dropped', 'cu2_tx_dropped', 'cu2_rx_dropped'].map((id) => screen.text(`local_${id}`)),
      ['12', '3', '4']);
    assert.equal(screen.text('local_expansion_mode'), 'DUAL');
    assert.equal(screen.text('remote_expansion_mode'), 'SINGLE');
  });

  test('port activity lamps are active low on the LED header register', async () => {
    const screen = await shownCard('EX', { 0x4A: { 0x03: 0x08 } });
    assert.equal(screen.className('local_cu1_activity'), 'status good');
    assert.equal(screen.className('local_cu2_activity'), 'status off');
  });
});

describe('VDX card', () => {
  test('video channels', async () => {
    const cases = [
      { registers: { 0x09: 0x06, 0x06: 0x02 }, expect: ['good', 'ENABLED INPUT', 'off', 'DISABLED'] },
      { registers: { 0x09: 0x0A, 0x06: 0x01 }, expect: ['off', 'ENABLED OUTPUT', 'good', 'ENABLED OUTPUT'] },
      { registers: { 0x09: 0x18, 0x06: 0x00 }, expect: ['good', 'DISABLED', 'good', 'ENABLED INPUT'] },
    ];
    for (const c of cases) {
      const screen = await shownCard('VDX', { 0x4A: c.registers });
      assert.deepEqual([screen.className('local_video1').replace('status ', ''), screen.text('local_video1_direction'),
        screen.className('local_video2').replace('status ', ''), screen.text('local_video2_direction')], c.expect);
    }
  });

  test('serial channels at 0x84 + 3 x (channel - 1), activity active high', async () => {
    const registers = {
      0x84: 0x01, // RS-232
      0x87: 0x06, // RS-422 with termination
      0x8A: 0x28, // RS-485, fixed 1 ms
      0x8D: 0x04, ...le16(0x8E, 1000), // RS-485 programmed: 1000 x 0.512 = 512
      0x07: 0x21, // Rx 1, Tx 2
    };
    const screen = await shownCard('VDX', { 0x4A: registers, 0x6A: { 0x84: 0x40 } });
    const row = (n) => ['protocol', 'termination', 'timeout'].map((cell) => screen.text(`local_serial${n}_${cell}`));
    assert.deepEqual(row(1), ['RS-232', 'N/A', 'N/A']);
    assert.deepEqual(row(2), ['RS-422', 'ENABLED', 'N/A']);
    assert.deepEqual(row(3), ['RS-485', 'DISABLED', '1000 µs']);
    assert.deepEqual(row(4), ['RS-485', 'ENABLED', '512 µs']);
    assert.equal(screen.text('remote_serial1_protocol'), 'TTL');
    assert.deepEqual(['serial1_rx', 'serial1_tx', 'serial2_rx', 'serial2_tx']
      .map((id) => screen.className(`local_${id}`).replace('status ', '')), ['good', 'off', 'off', 'good']);
  });

  test('expansion link', async () => {
    const screen = await shownCard('VDX', { 0x4A: { 0x06: 0x08, ...le32(0x14, 42) }, 0x6A: { 0x06: 0x04 } });
    assert.equal(screen.className('local_link_ready'), 'status good');
    assert.equal(screen.className('local_link_fault'), 'status off');
    assert.equal(screen.className('remote_link_ready'), 'status off');
    assert.equal(screen.className('remote_link_fault'), 'status error');
    assert.equal(screen.text('local_link_loss_count'), '42');
  });
});
