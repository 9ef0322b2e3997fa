'use strict';
// The engineering screen with its real scripts, driven through the fake bridge: the host's part
// is played by answering the one-shot reads and then whole polling passes from a table of
// register values. The decoding table holds each statistic with a worked value.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { recordNavigation } = require('./support/navigation');
const {
  openScreen, pollingList, pageOfCommand, readAnswer, answerPass, offlineCache, assertNoPageErrors, le16, le32,
} = require('./support/statusscreen');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'K57-QMR/scripts/EX-enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js', 'K57-QMR/scripts/common.js', 'K57-QMR/scripts/eng.js'];
const PAGE_PATH = '/html/K57-QMR/eng.html';
const ONESHOT = [0x4A, 0x4C, 0x4E, 0x50];
const REFRESH = [0x40, 0x41, 0x42, 0x43, 0x46, 0x47, 0x48, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x4F, 0x50, 0x51,
  0x60, 0x61, 0x62, 0x63, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6E, 0x71];
const EX = { 0x01: 0x16 };
const VDX = { 0x01: 0x17 };

function withPages(changes = {}) {
  const pages = {};
  for (const page of [...REFRESH, 0x70]) pages[page] = { ...(changes[page] || {}) };
  return pages;
}

class EngScreen {
  constructor(page, pages) {
    this.page = page;
    this.pages = pages;
  }

  static async open(pages, session = {}) {
    const page = await openScreen({ html: 'K57-QMR/eng.html', path: PAGE_PATH, scripts: SCRIPTS, session });
    return new EngScreen(page, pages);
  }

  // Connected: the one-shot reads are answered, then one polling pass.
  static async polled(pages) {
    const screen = await EngScreen.open(pages);
    screen.page.bridge.emit('board_status', 2);
    screen.answerOneShots();
    answerPass(screen.page, pages);
    return screen;
  }

  // Answers every read the page sent with execcmd since the last call.
  answerOneShots() {
    let answered = 0;
    for (;;) {
      const sent = this.page.bridge.sent();
      if (answered >= sent.length) return;
      const command = sent[answered];
      answered += 1;
      this.page.bridge.emit('replyrecvd', readAnswer(command, this.pages));
    }
  }

  text(id) {
    const element = this.page.byId(id);
    assert.ok(element, `element ${id} exists`);
    return element.textContent.trim();
  }

  pollingPages() {
    return pollingList(this.page).map(pageOfCommand);
  }
}

describe('engineering screen start-up', () => {
  test('reads the MS status pages once, then polls the 28 pages in order', async () => {
    const screen = await EngScreen.open(withPages());
    screen.page.bridge.emit('board_status', 2);
    screen.answerOneShots();
    assert.deepEqual(screen.page.bridge.sent().map(pageOfCommand), ONESHOT);
    assert.deepEqual(screen.pollingPages(), REFRESH);
    assertNoPageErrors(screen.page);
  });

  test('every cell reads ND and the buttons are grey until every polled page has been read', async () => {
    const pages = withPages({ 0x42: le16(0x52, 1234) });
    const screen = await EngScreen.open(pages);
    screen.page.bridge.emit('board_status', 2);
    screen.answerOneShots();
    for (const command of pollingList(screen.page).slice(0, -1)) {
      screen.page.bridge.emit('replyrecvd', readAnswer(command, pages));
    }
    for (const id of ['local_eq_gain', 'local_clockCount', 'remote_eth_PacketCount', 'local_EX_MS1CU1_rxBFL']) {
      assert.equal(screen.text(id), 'ND', id);
    }
    for (const id of ['settings_button', 'reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.page.byId(id).className, 'btn_unavailable vertical-center', id);
    }
    screen.page.bridge.emit('replyrecvd', readAnswer(pollingList(screen.page).at(-1), pages));
    assert.equal(screen.text('local_clockCount'), '1234');
    for (const id of ['settings_button', 'reset_local_statistics', 'reset_remote_statistics']) {
      assert.equal(screen.page.byId(id).className, 'btn primary vertical-center', id);
    }
    assert.equal(screen.page.byId('preload_data'), null, 'the indicator has rested');
    assertNoPageErrors(screen.page);
  });

  test('offline: the cached pages are shown, nothing is read, resets stay grey', async () => {
    const pages = withPages({ 0x62: le16(0x50, 77) });
    const screen = await EngScreen.open(pages, { offline_mode: 'true', board_status: '2', i2c: offlineCache(pages) });
    assert.equal(screen.text('remote_clockCount'), '77');
    assert.deepEqual(screen.page.bridge.sent(), []);
    assert.equal(screen.page.byId('reset_local_statistics').className, 'btn_unavailable vertical-center');
    assert.equal(screen.page.byId('settings_button').className, 'btn primary vertical-center');
    assertNoPageErrors(screen.page);
  });
});

describe('statistics decoding', () => {
  // Each row: registers changed from an all-zero unit, and the texts they give.
  const CASES = [
    { name: 'equalization flags of each side from its settings memory register 0x01',
      pages: { 0x40: { 0x01: 0x10 }, 0x60: { 0x01: 0x60 } },
      texts: { local_eq_gain: 'BOOST', local_eq_bypass: 'DISABLED', local_squelch: 'DISABLED',
        remote_eq_gain: 'AUTO', remote_eq_bypass: 'ENABLED', remote_squelch: 'ENABLED' } },
    { name: 'video buffer: Rx from the near card, Tx from the far card',
      pages: { 0x42: { ...le16(0x32, 0x1234), ...le16(0x30, 9) }, 0x62: { ...le16(0x30, 513), ...le16(0x32, 8) } },
      texts: { local_video_rxFill: '4660', remote_video_txFill: '513' } },
    { name: 'near-only video counters: Rx after write and Rx EOP count',
      pages: { 0x42: { ...le16(0x42, 300), ...le16(0xBA, 65535) } },
      texts: { local_video_rxAfterWrite: '300', local_video_rxEOP: '65535' } },
    { name: 'clock counts come from the console and remote registers of each side',
      pages: { 0x42: { ...le16(0x52, 1000), ...le16(0x50, 1) }, 0x62: { ...le16(0x50, 2000), ...le16(0x52, 3) } },
      texts: { local_clockCount: '1000', remote_clockCount: '2000' } },
    { name: 'Rx errors of both sides', pages: { 0x42: le16(0xC2, 5), 0x62: le16(0xC2, 6) },
      texts: { local_rxErrors: '5', remote_rxErrors: '6' } },
    { name: 'XO count: the low 21 bits as a signed number (negative)',
      pages: { 0x42: le32(0x5C, 0xFFE00000 | 0x1FFFFE) }, texts: { local_xoCount: '-2' } },
    { name: 'XO count: bits above 21 are ignored (positive)',
      pages: { 0x42: le32(0x5C, 0xFFE00010) }, texts: { local_xoCount: '16' } },
    { name: 'serial FIFO counters of both sides',
      pages: { 0x42: { ...le16(0x2C, 1), ...le16(0x2E, 2), ...le16(0x40, 3), ...le16(0xB8, 4), ...le16(0xD0, 5), ...le16(0xD2, 6) },
        0x62: { ...le16(0x2C, 0x0100), ...le16(0xD2, 0xFFFF) } },
      texts: { local_serial_txFill: '1', local_serial_rxFill: '2', local_serial_rxAfterWrite: '3',
        local_serial_rxEOP: '4', local_serial_txDisable: '5', local_serial_rxReadAllowed: '6',
        remote_serial_txFill: '256', remote_serial_rxReadAllowed: '65535' } },
    { name: 'Ethernet FIFO levels and 32-bit packet counts, unsigned past 2^31',
      pages: { 0x42: { ...le16(0x3C, 7), ...le16(0x3E, 8), ...le32(0x48, 0x01020304), ...le32(0x4C, 0xFFFFFFFF) } },
      texts: { local_eth_txFill: '7', local_eth_rxFill: '8', local_eth_OpticsCount: '16909060',
        local_eth_PacketCount: '4294967295' } },
    { name: 'EX ports of an EX in MS2 (near) and its far partner; other slots N/A',
      pages: { 0x4C: { ...EX, ...le16(0x20, 11), ...le16(0x22, 12), ...le16(0x24, 13), ...le16(0x26, 14),
        ...le16(0x2A, 15), ...le16(0x2C, 16), ...le32(0xB5, 0x80000000), ...le32(0xB9, 18) },
      0x6C: { ...EX, ...le16(0x20, 21) }, 0x4A: VDX },
      texts: { local_EX_MS2CU1_rxBFL: '11', local_EX_MS2CU2_rxBFL: '12', local_EX_MS2CU1_txBFL: '13',
        local_EX_MS2CU2_txBFL: '14', local_EX_MS2CU1_PC: '15', local_EX_MS2CU2_PC: '16',
        local_EX_MS2CU1_PD: '2147483648', local_EX_MS2CU2_PD: '18', remote_EX_MS2CU1_rxBFL: '21',
        local_EX_MS1CU1_rxBFL: 'N/A', remote_EX_MS3CU2_PD: 'N/A' } },
  ];
  for (const { name, pages, texts } of CASES) {
    test(name, async () => {
      const screen = await EngScreen.polled(withPages(pages));
      for (const [id, text] of Object.entries(texts)) assert.equal(screen.text(id), text, id);
      assertNoPageErrors(screen.page);
    });
  }

  test('values follow later polling passes', async () => {
    const screen = await EngScreen.polled(withPages());
    assert.equal(screen.text('remote_rxErrors'), '0');
    answerPass(screen.page, withPages({ 0x62: le16(0xC2, 42) }));
    assert.equal(screen.text('remote_rxErrors'), '42');
    assertNoPageErrors(screen.page);
  });
});

describe('EX cards', () => {
  test('without an EX the EX tables stay hidden and the polling list stays as it is', async () => {
    const screen = await EngScreen.polled(withPages({ 0x4A: VDX }));
    assert.ok(screen.page.byId('eng_ex_tables').classList.contains('hidden'));
    assert.equal(screen.page.bridge.callsOf('start_data_refresh').length, 1);
  });

  test('an EX in MS4 shows the tables and adds page 0x70 to the polling, once', async () => {
    const pages = withPages({ 0x50: { ...EX, ...le16(0x24, 99) }, 0x70: { ...EX, ...le16(0x26, 98) } });
    const screen = await EngScreen.polled(pages);
    assert.ok(!screen.page.byId('eng_ex_tables').classList.contains('hidden'));
    screen.answerOneShots();
    assert.deepEqual(screen.pollingPages(), [...REFRESH, 0x70]);
    answerPass(screen.page, pages);
    assert.equal(screen.text('local_EX_MS4CU1_txBFL'), '99');
    assert.equal(screen.text('remote_EX_MS4CU2_txBFL'), '98');
    answerPass(screen.page, pages);
    assert.equal(screen.page.bridge.callsOf('start_data_refresh').length, 2, 'the list switches once');
    assertNoPageErrors(screen.page);
  });
});

describe('buttons', () => {
  const RESETS = [
    { id: 'reset_local_statistics', register: '07' },
    { id: 'reset_remote_statistics', register: '87' },
  ];
  for (const { id, register } of RESETS) {
    test(`${id} resets that side's statistics after confirmation`, async () => {
      const screen = await EngScreen.polled(withPages());
      screen.page.bridge.clear();
      screen.page.byId(id).click();
      await screen.page.settle();
      assert.deepEqual(screen.page.bridge.callsOf('confirm_dialog')[0], ['RESET STATISTICS', 'Are you sure?']);
      for (let k = 0; k < 4; k += 1) {
        screen.page.clock.tick(1000);
        const sent = screen.page.bridge.sent();
        screen.page.bridge.emit('replyrecvd', `K57-QMR\r\n${sent.at(-1)}`);
      }
      assert.deepEqual(screen.page.bridge.sent(), ['w 43 01 01 01\r\n', `w 43 01 00 ${register}\r\n`,
        `w 43 01 01 ${register}\r\n`, `w 43 01 00 ${register}\r\n`, 'v 4A 00 0100\r\n'],
        'the four reset writes, then the reads start again');
      assertNoPageErrors(screen.page);
    });
  }

  test('Modify Settings opens the engineering settings; Back the stack view', async () => {
    const screen = await EngScreen.polled(withPages());
    const visits = recordNavigation(screen.page.window);
    screen.page.byId('settings_button').click();
    screen.page.byId('backButton').click();
    assert.deepEqual(visits, ['qrc:/html/K57-QMR/settings/eng-settings.html', 'qrc:/html/K57-QMR/stack-view.html']);
  });

  test('Modify Settings does nothing while grey', async () => {
    const screen = await EngScreen.open(withPages());
    const visits = recordNavigation(screen.page.window);
    screen.page.byId('settings_button').click();
    assert.deepEqual(visits, []);
  });
});
