'use strict';
// The stack view with its real scripts, driven through the fake bridge by a small unit model:
// every page the screen reads is built from a few register values, and the test plays the
// host's part (answering one-shot reads and one polling pass at a time).
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { htmlBody } = require('./support/headerframe');
const { assertNoPageErrors } = require('./support/statusscreen');
const { MODEL, readCommand, pageBytes, dataText } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js', 'K57-QMR/scripts/common.js',
  'K57-QMR/scripts/stack-view.js'];
const PAGE_PATH = '/html/K57-QMR/stack-view.html';

// The screen's own markup; the scripts are loaded by the test.
const BODY = htmlBody('K57-QMR/stack-view.html');

const POLLED = [0x38, 0x39, 0x40, 0x41, 0x42, 0x58, 0x59, 0x60, 0x62, 0x46, 0x47, 0x48, 0x49,
  0x4A, 0x4C, 0x4E, 0x50, 0x66, 0x67, 0x68, 0x69, 0x6A, 0x6C, 0x6E, 0x70];

const read = (page) => readCommand(page);

// Near and far stacks with an EX in MS2 and a DX in LS1, both ends set up correctly, good
// links and internally calibrated transceivers (power counts of 0.1 uW).
const MATCHED = {
  0x38: { 92: 0x20 },
  0x39: { 102: 0x27, 103: 0x10, 104: 0x09, 105: 0xC4 }, // sends 1 mW, receives 0.25 mW
  0x58: { 92: 0x20 },
  0x59: { 102: 0x13, 103: 0x88, 104: 0x03, 105: 0xE8 }, // sends 0.5 mW, receives 0.1 mW
  0x40: { 0x01: 0x00, 0x0E: 0x01, 0x0F: 0x01 }, // near console; LS1 DX mode on both sides
  0x60: { 0x01: 0x01 }, // far remote
  0x42: { 0x06: 0x10 },
  0x62: { 0x06: 0x10 },
  0x4C: { 0x01: 0x16, 0x09: 0x00 }, // near MS2 EX, console
  0x46: { 0x01: 0x18, 0x09: 0x01 }, // near LS1 DX, console
  0x6C: { 0x01: 0x16, 0x09: 0x01 }, // far MS2 EX, remote
  0x66: { 0x01: 0x18, 0x09: 0x00 }, // far LS1 DX, remote
};

function withRegisters(base, changes) {
  const registers = {};
  for (const page of new Set([...Object.keys(base), ...Object.keys(changes)])) {
    registers[page] = { ...base[page], ...changes[page] };
  }
  return registers;
}

// Answers reads as a unit would; pages listed in `silent` answer without data.
class Unit {
  constructor(registers, silent = []) {
    this.registers = registers;
    this.silent = new Set(silent);
  }

  reply(command) {
    const match = /^v ([0-9A-F]{2}) 00 0100\r\n$/.exec(command);
    const page = match ? parseInt(match[1], 16) : null;
    const data = page === null || this.silent.has(page) ? '' : dataText(pageBytes(this.registers[page]));
    return `${MODEL}${command}${data}`;
  }
}

class StackScreen {
  constructor(page, unit) {
    this.page = page;
    this.unit = unit;
    this.answered = 0;
  }

  static async open(unit, session = {}) {
    const page = await openPage({ path: PAGE_PATH, body: BODY, scripts: SCRIPTS, session });
    await page.settle();
    return new StackScreen(page, unit);
  }

  // Boots a connected screen through its preload and the restart of the polling.
  static async connected(unit) {
    const screen = await StackScreen.open(unit);
    screen.connect();
    screen.poll();
    return screen;
  }

  connect() {
    this.page.bridge.emit('board_status', 2);
    this.answerCommands();
  }

  send(command) {
    this.page.bridge.emit('replyrecvd', this.unit.reply(command));
  }

  // The one-shot reads, each answered as soon as it is sent.
  answerCommands() {
    for (;;) {
      const sent = this.page.bridge.sent();
      if (this.answered >= sent.length) return;
      this.send(sent[this.answered]);
      this.answered += 1;
    }
  }

  pollingLists() {
    return this.page.bridge.callsOf('start_data_refresh').map((args) => args[0]);
  }

  // One pass of the host over the polling list the page handed over last.
  poll(unit = this.unit) {
    this.unit = unit;
    const lists = this.pollingLists();
    assert.ok(lists.length > 0, 'the screen has started polling');
    for (const command of lists[lists.length - 1].split(',').filter(Boolean)) {
      this.send(command);
      this.answerCommands();
    }
  }

  text(id) {
    return this.page.byId(id).textContent.trim();
  }

  shownMessages() {
    return [...this.page.document.querySelectorAll("[id$='msg']")]
      .filter((element) => element.style.display === 'block')
      .map((element) => element.id)
      .sort();
  }

  shownBoxes() {
    return ['warning_label', 'expansionsTable', 'isAXConfigured', 'isBoardConfiguredWrong']
      .filter((id) => !['', 'none'].includes(this.page.byId(id).style.display))
      .sort();
  }

  // Card tiles that are not hidden, with their texts.
  tiles() {
    const shown = {};
    for (const tile of this.page.document.querySelectorAll("[id*='_slot']")) {
      if (!tile.id.endsWith('_type') && tile.style.visibility !== 'hidden') {
        shown[tile.id] = this.text(`${tile.id}_type`);
      }
    }
    return shown;
  }

  // Script errors are caught by the reply dispatch and logged; either is a fault here.
  assertNoErrors() {
    assertNoPageErrors(this.page);
  }
}

describe('stack view tiles', () => {
  const cases = [
    {
      name: 'matched stacks show four cards and no warning',
      registers: MATCHED,
      tiles: {
        local_slot1_card2: 'MS2 - EX', local_slot2_card1: 'LS1 - DX',
        remote_slot1_card2: 'MS2 - EX', remote_slot2_card1: 'LS1 - DX',
      },
      messages: [],
      boxes: [],
    },
    {
      name: 'an empty far stack shows the missing cards and the differences',
      registers: withRegisters(MATCHED, { 0x6C: { 0x01: 0x00 }, 0x66: { 0x01: 0x00 } }),
      tiles: {
        local_slot1_card2: 'MS2 - EX', local_slot2_card1: 'LS1 - DX',
        remote_slot1_card2: 'MS2 - Not Connected', remote_slot2_card1: 'LS1 - Not Connected',
      },
      messages: ['LS1msg', 'MS2msg'],
      boxes: ['expansionsTable'],
    },
    {
      name: 'VDX cards in MS4 on both sides',
      registers: withRegisters(MATCHED, { 0x50: { 0x01: 0x17 }, 0x70: { 0x01: 0x17, 0x09: 0x01 } }),
      tiles: {
        local_slot1_card2: 'MS2 - EX', local_slot2_card1: 'LS1 - DX',
        remote_slot1_card2: 'MS2 - EX', remote_slot2_card1: 'LS1 - DX',
        local_slot1_card4: 'MS4 - VDX', remote_slot1_card4: 'MS4 - VDX',
      },
      messages: [],
      boxes: [],
    },
  ];

  for (const { name, registers, tiles, messages, boxes } of cases) {
    test(name, async () => {
      const screen = await StackScreen.connected(new Unit(registers));
      assert.deepEqual(screen.tiles(), tiles);
      for (const [id, text] of Object.entries(tiles)) {
        const expected = text.endsWith('Not Connected') ? 'grid-item expansion-loading' : 'grid-item expansion-card';
        assert.equal(screen.page.byId(id).className, expected, id);
      }
      assert.deepEqual(screen.shownMessages(), messages);
      assert.deepEqual(screen.shownBoxes(), boxes);
      for (const id of messages) {
        assert.match(screen.text(id), /^Warning: (MS|LS)\d cards are different\.$/);
      }
      screen.assertNoErrors();
    });
  }

  test('tiles wait for every page of both stacks', async () => {
    const screen = await StackScreen.open(new Unit(MATCHED));
    screen.connect();
    const list = screen.pollingLists()[0].split(',');
    for (const command of list.slice(0, -1)) screen.send(command);
    assert.equal(screen.text('local_slot1_card2_type'), 'Waiting...');
    assert.equal(screen.text('remote_motherboard_header'), 'Waiting...');
    assert.equal(screen.page.byId('local_motherboard').className, 'grid-item motherboard-loading');
    assert.equal(screen.page.byId('optical_table').className, 'optical-loading');
    assert.equal(screen.page.byId('preload_data').className, 'fa fa-refresh fa-spin');
    screen.send(list[list.length - 1]);
    assert.equal(screen.text('local_slot1_card2_type'), 'MS2 - EX');
    assert.equal(screen.page.byId('preload_data'), null, 'the wait indicator has lost its id');
    assert.equal(screen.page.document.querySelector('h1 i').className, 'fa fa-fw');
    for (const side of ['local', 'remote']) {
      assert.equal(screen.page.byId(`${side}_motherboard`).className, 'grid-item motherboard');
      assert.equal(screen.text(`${side}_motherboard_header`), 'QMR');
    }
    assert.equal(screen.page.byId('optical_table').className, 'optical');
    screen.assertNoErrors();
  });

  test('tiles, motherboards and the optical table open their screens', async () => {
    const registers = withRegisters(MATCHED, { 0x6C: { 0x01: 0x00 } });
    const screen = await StackScreen.connected(new Unit(registers));
    const opened = [];
    screen.page.window.specs.openScreen = (address) => opened.push(address);
    const clicks = [
      ['local_slot1_card2', 'qrc:/html/K57-QMR/EX-status.html?module=local&slot=1&card=2'],
      ['remote_slot2_card1', 'qrc:/html/K57-QMR/DX-status.html?module=remote&slot=2&card=1'],
      ['local_motherboard', 'qrc:/html/K57-QMR/motherboard.html?module=local'],
      ['remote_motherboard', 'qrc:/html/K57-QMR/motherboard.html?module=remote'],
      ['optical_table', 'qrc:/html/K57-QMR/optical.html'],
      ['remote_slot1_card2', null], // not connected: nothing to open
      ['local_slot1_card1', null], // empty on both sides
    ];
    for (const [id, address] of clicks) {
      opened.length = 0;
      screen.page.byId(id).click();
      assert.deepEqual(opened, address ? [address] : [], id);
    }
    screen.assertNoErrors();
  });
});

describe('stack view configuration warnings', () => {
  // Each case: the fault, the messages it raises, their box, and the change that rights it.
  const cases = [
    {
      name: 'a DX in near LS3 set up as an AX',
      changes: { 0x48: { 0x01: 0x18, 0x09: 0x01 }, 0x68: { 0x01: 0x18 }, 0x40: { 0x0E: 0x01, 0x0F: 0x05 } },
      messages: { localLS3AXmsg: 'Warning: Near LS3 is configured as an AX.' },
      box: 'isAXConfigured',
      fix: { 0x40: { 0x0E: 0x05 } },
    },
    {
      name: 'a DX in far LS1 set up as an AX',
      changes: { 0x40: { 0x0F: 0x00 } },
      messages: { remoteLS1AXmsg: 'Warning: Far LS1 is configured as an AX.' },
      box: 'isAXConfigured',
      fix: { 0x40: { 0x0F: 0x01 } },
    },
    {
      name: 'the near motherboard set up as a remote',
      changes: { 0x40: { 0x01: 0x01 } },
      messages: { localQMRCFGmsg: 'Warning: Near QMR is configured as a Remote.' },
      box: 'isBoardConfiguredWrong',
      fix: { 0x40: { 0x01: 0x00 } },
    },
    {
      name: 'the far motherboard set up as a console',
      changes: { 0x60: { 0x01: 0x00 } },
      messages: { remoteQMRCFGmsg: 'Warning: Far QMR is configured as a Console.' },
      box: 'isBoardConfiguredWrong',
      fix: { 0x60: { 0x01: 0x01 } },
    },
    {
      name: 'a near EX set up as a remote',
      changes: { 0x4C: { 0x09: 0x01 } },
      messages: { localMS2CFGmsg: 'Warning: Near MS2 is configured as a Remote.' },
      box: 'isBoardConfiguredWrong',
      fix: { 0x4C: { 0x09: 0x00 } },
    },
    {
      name: 'a near DX set up as a remote (clear role bit)',
      changes: { 0x46: { 0x09: 0x00 } },
      messages: { localLS1CFGmsg: 'Warning: Near LS1 is configured as a Remote.' },
      box: 'isBoardConfiguredWrong',
      fix: { 0x46: { 0x09: 0x01 } },
    },
    {
      name: 'a far DX set up as a console (set role bit)',
      changes: { 0x66: { 0x09: 0x01 } },
      messages: { remoteLS1CFGmsg: 'Warning: Far LS1 is configured as a Console.' },
      box: 'isBoardConfiguredWrong',
      fix: { 0x66: { 0x09: 0x00 } },
    },
    {
      name: 'a far VDX set up as a console',
      changes: { 0x6A: { 0x01: 0x17, 0x09: 0x00 }, 0x4A: { 0x01: 0x17 } },
      messages: { remoteMS1CFGmsg: 'Warning: Far MS1 is configured as a Console.' },
      box: 'isBoardConfiguredWrong',
      fix: { 0x6A: { 0x09: 0x01 } },
    },
  ];

  for (const { name, changes, messages, box, fix } of cases) {
    test(`${name} is warned about, and the warning clears once it is set right`, async () => {
      const faulty = withRegisters(MATCHED, changes);
      const screen = await StackScreen.connected(new Unit(faulty));
      assert.deepEqual(screen.shownMessages(), Object.keys(messages).sort());
      for (const [id, text] of Object.entries(messages)) assert.equal(screen.text(id), text);
      assert.deepEqual(screen.shownBoxes(), [box]);
      // The checks run when page 0x40 arrives, which comes before the card pages in a pass:
      // a change to a card or to the far motherboard shows one pass later.
      screen.poll(new Unit(withRegisters(faulty, fix)));
      screen.poll();
      assert.deepEqual(screen.shownMessages(), []);
      assert.deepEqual(screen.shownBoxes(), []);
      screen.assertNoErrors();
    });
  }

  test('an AX message keeps its state while its position holds no DX', async () => {
    const axInLs3 = { 0x48: { 0x01: 0x18, 0x09: 0x01 }, 0x68: { 0x01: 0x18 }, 0x40: { 0x0E: 0x01, 0x0F: 0x05 } };
    const screen = await StackScreen.connected(new Unit(withRegisters(MATCHED, axInLs3)));
    screen.poll(new Unit(withRegisters(MATCHED, { ...axInLs3, 0x48: { 0x01: 0x00 } })));
    screen.poll();
    assert.deepEqual(screen.shownMessages(), ['LS3msg', 'localLS3AXmsg']);
    screen.assertNoErrors();
  });
});

describe('stack view optical link', () => {
  const cases = [
    { name: 'good links', changes: {}, near: 'status good', far: 'status good', outbound: '+10.00 dB', inbound: '+3.02 dB' },
    { name: 'near link status bit 3 set', changes: { 0x42: { 0x06: 0x18 } }, near: 'status error', far: 'status good' },
    { name: 'far link status bit 4 clear', changes: { 0x62: { 0x06: 0x00 } }, near: 'status good', far: 'status error' },
    {
      name: 'more received than sent gives a negative loss',
      changes: { 0x59: { 102: 0x03, 103: 0xE8 }, 0x39: { 104: 0x27, 105: 0x10 } },
      inbound: '-10.00 dB',
    },
    { name: 'nothing received at the far end', changes: { 0x59: { 104: 0, 105: 0 } }, outbound: 'ND dB', inbound: '+3.02 dB' },
    { name: 'nothing sent by the near end', changes: { 0x39: { 102: 0, 103: 0 } }, outbound: 'ND dB', inbound: '+3.02 dB' },
  ];

  for (const { name, changes, near, far, outbound, inbound } of cases) {
    test(name, async () => {
      const screen = await StackScreen.connected(new Unit(withRegisters(MATCHED, changes)));
      // Each row's lamp is the receiving end's status: far on the near-to-far row.
      if (near) assert.equal(screen.page.byId('outbound_link1_status').className, near);
      if (far) assert.equal(screen.page.byId('inbound_link1_status').className, far);
      if (outbound) assert.equal(screen.text('outbound_link1_loss'), outbound);
      if (inbound) assert.equal(screen.text('inbound_link1_loss'), inbound);
      screen.assertNoErrors();
    });
  }

  test('a far end that stops receiving leaves the last loss in place', async () => {
    const screen = await StackScreen.connected(new Unit(MATCHED));
    assert.equal(screen.text('outbound_link1_loss'), '+10.00 dB');
    screen.poll(new Unit(withRegisters(MATCHED, { 0x59: { 104: 0, 105: 0 }, 0x39: { 104: 0x27, 105: 0x10 } })));
    assert.equal(screen.text('outbound_link1_loss'), '+10.00 dB');
    assert.equal(screen.text('inbound_link1_loss'), '-3.00 dB', 'the other direction still follows');
    screen.assertNoErrors();
  });
});

describe('stack view reads', () => {
  const withoutProbe = POLLED.map(read).join(',');

  test('the XFP probe goes out in the first polling pass only', async () => {
    const screen = await StackScreen.connected(new Unit(MATCHED));
    assert.deepEqual(screen.pollingLists(), [`z\r\n,${withoutProbe}`, withoutProbe]);
    assert.equal(screen.page.bridge.sent().filter((command) => command === read(0x43)).length, 2,
      'the one-shot page is read before each polling list');
    screen.poll();
    assert.equal(screen.pollingLists().length, 2, 'later passes do not restart the polling');
    screen.assertNoErrors();
  });

  test('a returning screen shows the cached stack at once and reads once', async () => {
    const first = await StackScreen.connected(new Unit(MATCHED));
    const session = first.page.leave();
    const screen = await StackScreen.open(new Unit(MATCHED), session);
    assert.equal(screen.text('remote_slot2_card1_type'), 'LS1 - DX');
    assert.equal(screen.text('outbound_link1_loss'), '+10.00 dB');
    assert.deepEqual(screen.page.bridge.sent(), [read(0x43)]);
    screen.answerCommands();
    assert.deepEqual(screen.pollingLists(), [withoutProbe]);
    // No second one-shot sequence is left behind to resend its read.
    screen.page.clock.tick(20000);
    assert.deepEqual(screen.page.bridge.sent(), [read(0x43)]);
    assert.deepEqual(screen.page.bridge.callsOf('flush'), []);
    screen.assertNoErrors();
  });

  test('a page that reads empty shows the warning until it reads again', async () => {
    const screen = await StackScreen.connected(new Unit(MATCHED));
    screen.poll(new Unit(MATCHED, [0x41]));
    assert.deepEqual(screen.shownBoxes(), ['warning_label']);
    assert.equal(screen.text('warning_label'), 'Warning: Attached board does not identify as an QMR.');
    assert.equal(screen.page.session().failedRead, String(0x41));
    screen.poll(new Unit(MATCHED));
    assert.deepEqual(screen.shownBoxes(), []);
    screen.assertNoErrors();
  });

  test('a screen whose pages never all arrive keeps waiting', async () => {
    const screen = await StackScreen.open(new Unit(MATCHED, [0x70]));
    screen.connect();
    screen.poll();
    assert.equal(screen.text('local_slot2_card1_type'), 'Waiting...');
    assert.deepEqual(screen.shownBoxes(), ['warning_label']);
    assert.equal(screen.pollingLists().length, 1);
    screen.assertNoErrors();
  });

  test('start-up shows the page and tells the host it is a QMR screen', async () => {
    const screen = await StackScreen.open(new Unit(MATCHED));
    assert.equal(screen.page.document.body.style.visibility, 'visible');
    assert.deepEqual(screen.page.bridge.callsOf('screenIsQMR'), [[true]]);
    assert.deepEqual(screen.page.bridge.sent(), [], 'nothing is read before the board connects');
    assert.equal(screen.page.byId('preload_data').className, 'fa fa-fw');
    screen.assertNoErrors();
  });
});

describe('stack view after a new connection', () => {
  // Another unit on the same port: MS2 empty on both sides, VDX cards in MS4.
  const OTHER = withRegisters(MATCHED, {
    0x4C: { 0x01: 0x00 }, 0x6C: { 0x01: 0x00 }, 0x50: { 0x01: 0x17 }, 0x70: { 0x01: 0x17, 0x09: 0x01 },
  });
  const OTHER_TILES = {
    local_slot2_card1: 'LS1 - DX', remote_slot2_card1: 'LS1 - DX',
    local_slot1_card4: 'MS4 - VDX', remote_slot1_card4: 'MS4 - VDX',
  };
  // Board status on the way back: Lost (unplugged), Unavailable (silent), Connecting (new port).
  const cases = [
    { name: 'after the port was lost', between: 3 },
    { name: 'after the unit was unavailable', between: 4 },
    { name: 'after a new port was chosen', between: 1 },
  ];

  for (const { name, between } of cases) {
    test(`tiles are filled again ${name}`, async () => {
      const screen = await StackScreen.connected(new Unit(MATCHED));
      screen.page.bridge.emit('board_status', between);
      screen.unit = new Unit(OTHER);
      screen.page.bridge.emit('board_status', 2);
      // Nothing of the old stack stays on show while the new one is read.
      assert.equal(screen.text('local_slot1_card2_type'), 'Waiting...');
      assert.equal(screen.page.byId('local_slot1_card2').className, 'grid-item expansion-loading');
      assert.deepEqual(screen.shownBoxes(), []);
      screen.answerCommands();
      const lists = screen.pollingLists();
      assert.match(lists[lists.length - 1], /^z\r\n,/, 'the XFP probe goes out again');
      screen.poll();
      assert.deepEqual(screen.tiles(), OTHER_TILES);
      assert.deepEqual(screen.shownMessages(), []);
      assert.deepEqual(screen.shownBoxes(), []);
      const opened = [];
      screen.page.window.specs.openScreen = (address) => opened.push(address);
      screen.page.byId('local_slot1_card2').click();
      assert.deepEqual(opened, [], 'an emptied position opens nothing');
      screen.page.byId('local_slot1_card4').click();
      assert.deepEqual(opened, ['qrc:/html/K57-QMR/VDX-status.html?module=local&slot=1&card=4']);
      screen.assertNoErrors();
    });
  }

  test('a screen that keeps its connection keeps its tiles', async () => {
    const screen = await StackScreen.connected(new Unit(MATCHED));
    screen.page.bridge.emit('board_status', 2);
    screen.poll(new Unit(OTHER));
    assert.equal(screen.text('local_slot1_card2_type'), 'MS2 - EX');
    screen.assertNoErrors();
  });
});

describe('stack view of a silent unit', () => {
  const LIVE = {
    outbound_link1_status: 'status good', inbound_link1_status: 'status good',
    outbound_link1_loss: '+10.00 dB', inbound_link1_loss: '+3.02 dB',
  };
  const STALE = {
    outbound_link1_status: 'status off', inbound_link1_status: 'status off',
    outbound_link1_loss: 'ND dB', inbound_link1_loss: 'ND dB',
  };
  // The header notes the time of each reply; the screen goes dark past its freshness limit.
  const cases = [
    { name: 'within the freshness limit', silentMs: 2000, shown: LIVE },
    { name: 'past the freshness limit', silentMs: 3000, shown: STALE },
  ];

  function linkReadings(screen) {
    return {
      outbound_link1_status: screen.page.byId('outbound_link1_status').className,
      inbound_link1_status: screen.page.byId('inbound_link1_status').className,
      outbound_link1_loss: screen.text('outbound_link1_loss'),
      inbound_link1_loss: screen.text('inbound_link1_loss'),
    };
  }

  function noteReply(screen) {
    screen.page.window.sessionStorage.setItem('lastRecv', String(screen.page.run('getCurrentSeconds()')));
  }

  // Another port chosen (the host drops the board to Lost at once, then knocks: Connecting), the
  // port lost, the unit unavailable: the readings were the unit's that was there.
  for (const status of [1, 3, 4]) {
    test(`link readings go dark at once when the board status becomes ${status}`, async () => {
      const screen = await StackScreen.connected(new Unit(MATCHED));
      noteReply(screen);
      assert.deepEqual(linkReadings(screen), LIVE);
      screen.page.bridge.emit('board_status', status);
      assert.deepEqual(linkReadings(screen), STALE);
      screen.assertNoErrors();
    });
  }

  for (const { name, silentMs, shown } of cases) {
    test(`link readings ${name}`, async () => {
      const screen = await StackScreen.connected(new Unit(MATCHED));
      noteReply(screen);
      screen.page.clock.tick(silentMs);
      assert.deepEqual(linkReadings(screen), shown);
      noteReply(screen);
      screen.poll();
      assert.deepEqual(linkReadings(screen), LIVE, 'the next replies show the link again');
      screen.assertNoErrors();
    });
  }
});
