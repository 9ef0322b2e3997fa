'use strict';
// Status lamps tell their state without colour: a lamp judging a reading says the reading and the
// limit it met in its tooltip, every other lamp says its name and its state, and the header says
// the connection and the links. The signs drawn inside the lamps are style sheet content, which
// jsdom does not compute: the end-to-end tests of the optical and motherboard screens read them in
// the web engine.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { openScreen, answerPass, assertNoPageErrors } = require('./support/statusscreen');
const { addHeaderFrame } = require('./support/headerframe');
const { pageReply } = require('./support/replies');

const RUNTIME = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'];

// A lamp as the technician reads it.
function lampOf(element) {
  return { look: element.className, title: element.title };
}

describe('a reading judged against alarm limits only (rails, board temperatures)', () => {
  const limits = { highAlarm: 14, lowAlarm: 10 };
  const cases = [
    { value: 12, look: 'status good', title: 'VIN 12.00 V: within the alarm limits 10.00 V to 14.00 V' },
    { value: 14, look: 'status error', title: 'VIN 14.00 V: at the high alarm limit 14.00 V' },
    { value: 14.25, look: 'status error', title: 'VIN 14.25 V: above the high alarm limit 14.00 V' },
    { value: 10, look: 'status error', title: 'VIN 10.00 V: at the low alarm limit 10.00 V' },
    { value: 9.5, look: 'status error', title: 'VIN 9.50 V: below the low alarm limit 10.00 V' },
    { value: NaN, look: 'status off', title: 'VIN: no data' },
  ];
  test('look and tooltip for each reading', async () => {
    const page = await openPage({ scripts: RUNTIME });
    for (const c of cases) {
      const lamp = page.window.judgedLamp('VIN', 'voltage', c.value, limits, false);
      assert.deepEqual({ look: lamp.class, title: lamp.tooltip }, { look: c.look, title: c.title }, String(c.value));
    }
  });

  test('a limit that was never read leaves the lamp dark instead of judging against nothing', async () => {
    const page = await openPage({ scripts: RUNTIME });
    const cases = [
      { limits: { highAlarm: NaN, lowAlarm: 10 }, warnings: false },
      { limits: { highAlarm: 14, lowAlarm: 10, highWarning: 13, lowWarning: NaN }, warnings: true },
    ];
    for (const c of cases) {
      const lamp = page.window.judgedLamp('VIN', 'voltage', 12, c.limits, c.warnings);
      assert.deepEqual({ look: lamp.class, title: lamp.tooltip },
        { look: 'status off', title: 'VIN 12.00 V: its limits are not known' });
    }
  });
});

// The optical screen, its pages answered by the fake host.
const OPTICAL_SCRIPTS = [...RUNTIME, 'scripts/qtcomms.js', 'K57-QMR/scripts/common.js', 'K57-QMR/scripts/optical.js'];
const be16 = (value) => [(value >> 8) & 0xFF, value & 0xFF];
const bytesAt = (start, bytes) => Object.fromEntries(bytes.map((byte, k) => [start + k, byte]));

// An internally calibrated transceiver whose Rx power limits are, in counts of 0.1 µW, 10000
// (0.00 dBm) and 100 (-20.00 dBm) for the alarms, 5012 (-3.00 dBm) and 1000 (-10.00 dBm) for the
// warnings; every other limit reads zero.
function transceiver(rxCounts) {
  return {
    a0: { 0: 0x03, 92: 0x68 },
    a2: { ...bytesAt(32, [10000, 100, 5012, 1000].flatMap(be16)), ...bytesAt(104, be16(rxCounts)) },
  };
}

// Both ends linked; the far cage empty.
function opticalPages(near) {
  return { 0x38: near.a0, 0x39: near.a2, 0x58: {}, 0x59: {}, 0x42: { 0x06: 0x30 }, 0x62: { 0x06: 0x30 } };
}

async function opticalScreen(near, lengths = {}) {
  const page = await openScreen({ html: 'K57-QMR/optical.html', path: '/html/K57-QMR/optical.html', scripts: OPTICAL_SCRIPTS });
  page.bridge.emit('board_status', 2);
  answerPass(page, opticalPages(near), { lengths });
  await page.settle();
  return page;
}

describe('the optical screen\'s transceiver lamps: the reading against the transceiver\'s own limits', () => {
  const cases = [
    { counts: 49, look: 'status error', title: 'Rx power -23.10 dBm: below the low alarm limit -20.00 dBm' },
    { counts: 100, look: 'status error', title: 'Rx power -20.00 dBm: at the low alarm limit -20.00 dBm' },
    { counts: 500, look: 'status partial', title: 'Rx power -13.01 dBm: below the low warning limit -10.00 dBm' },
    { counts: 1000, look: 'status partial', title: 'Rx power -10.00 dBm: at the low warning limit -10.00 dBm' },
    { counts: 2000, look: 'status good', title: 'Rx power -6.99 dBm: within the warning limits -10.00 dBm to -3.00 dBm' },
    { counts: 7000, look: 'status partial', title: 'Rx power -1.55 dBm: above the high warning limit -3.00 dBm' },
    { counts: 12000, look: 'status error', title: 'Rx power 0.79 dBm: above the high alarm limit 0.00 dBm' },
    { counts: 0, look: 'status error', title: 'Rx power -∞ dBm: below the low alarm limit -20.00 dBm' },
  ];
  for (const c of cases) {
    test(`${c.counts} counts: ${c.title}`, async () => {
      const page = await opticalScreen(transceiver(c.counts));
      assert.deepEqual(lampOf(page.byId('local_sfp1_rx_power_status')), { look: c.look, title: c.title });
      assertNoPageErrors(page);
    });
  }

  test('a reading cut off by a short page is no data; an empty cage says so', async () => {
    const page = await opticalScreen(transceiver(2000), { 0x39: 104 });
    assert.deepEqual(lampOf(page.byId('local_sfp1_rx_power_status')), { look: 'status off', title: 'Rx power: no data' });
    assert.deepEqual(lampOf(page.byId('remote_sfp1_rx_power_status')), { look: 'status off', title: 'No transceiver fitted' });
    assertNoPageErrors(page);
  });

  test('the lamps without a reading say their row and their state', async () => {
    const page = await opticalScreen(transceiver(2000));
    const titles = ['local_sfp1_link_present', 'local_sfp1_link_fault', 'inbound_link1_status', 'outbound_link1_status']
      .map((id) => page.byId(id).title);
    assert.deepEqual(titles, ['Optical Link Present: good', 'Optical Link Fault: off', 'Near to far: good', 'Far to near: good']);
    // The far end loses its link: its lamps and their words follow.
    answerPass(page, { ...opticalPages(transceiver(2000)), 0x62: { 0x06: 0x00 } }, { only: [0x62] });
    await page.settle();
    assert.deepEqual(lampOf(page.byId('inbound_link1_status')), { look: 'status error', title: 'Near to far: alarm' });
    assert.deepEqual(lampOf(page.byId('remote_sfp1_link_fault')), { look: 'status error', title: 'Optical Link Fault: alarm' });
  });
});

describe('the words of lamps without a reading, on every screen', () => {
  // The table layouts of the screens: a card table with its head, the motherboard's section rows
  // with spanned cells, and a link lamp beside its arrow.
  const BODY = `
    <table><thead><tr><th>Channel</th><th>Tx</th><th>Rx</th></tr></thead>
      <tbody><tr><td class="label">1</td><td><span id="tx" class="status off"></span></td>
        <td><span id="rx" class="status good"></span></td></tr></tbody></table>
    <table><tbody>
      <tr class="section"><th>Ethernet Info</th><th>Link</th><th colspan="2">Speed</th><th>Dropped</th></tr>
      <tr><th class="label">Ethernet</th><td><span id="eth_link" class="status good"></span></td>
        <td colspan="2">1000</td><td><span id="eth_dropped" class="status off"></span></td></tr>
      <tr class="section"><th colspan="5">Optics</th></tr>
      <tr><th class="label">Optical Link Present</th><td colspan="4"><span id="present" class="status partial"></span></td></tr>
    </tbody></table>
    <table><tr><td class="link-direction"><i title="Near to far"></i><span id="link" class="status error"></span></td>
      <td>-3.50 dB</td></tr></table>
    <table><tr><td class="name">Later Lamp</td><td id="later"></td></tr></table>`;

  async function lampPage() {
    const page = await openPage({ body: BODY, scripts: RUNTIME });
    await page.settle();
    return page;
  }

  test('named by their row, and by their column where the row holds more than one', async () => {
    const page = await lampPage();
    const titles = ['tx', 'rx', 'eth_link', 'eth_dropped', 'present', 'link'].map((id) => page.byId(id).title);
    assert.deepEqual(titles, ['1, Tx: off', '1, Rx: good', 'Ethernet, Link: good', 'Ethernet, Dropped: off',
      'Optical Link Present: warning', 'Near to far: alarm']);
  });

  test('the words follow each change of look, and a lamp built later gets its own', async () => {
    const page = await lampPage();
    page.byId('tx').className = 'status good';
    page.byId('eth_dropped').className = 'status error';
    const later = page.document.createElement('span');
    later.className = 'status partial';
    page.byId('later').appendChild(later);
    await page.settle();
    assert.deepEqual([page.byId('tx').title, page.byId('eth_dropped').title, later.title],
      ['1, Tx: good', 'Ethernet, Dropped: alarm', 'Later Lamp: warning']);
  });

  test('a tooltip the screen gave its lamp is kept through changes of look', async () => {
    const page = await lampPage();
    const lamp = page.byId('present');
    lamp.className = 'status error';
    lamp.title = 'Rx power -23.10 dBm: below the low alarm limit -20.00 dBm';
    await page.settle();
    lamp.className = 'status good';
    await page.settle();
    assert.equal(lamp.title, 'Rx power -23.10 dBm: below the low alarm limit -20.00 dBm');
  });
});

describe('the header\'s lamps', () => {
  const SCRIPTS = [...RUNTIME, 'scripts/qtcomms.js'];

  async function screenWithHeader() {
    const page = await openPage({ body: '<div id="remote_statistics"></div>', scripts: SCRIPTS });
    page.run('init_qtcomms(function () {})');
    await page.settle();
    return { page, header: addHeaderFrame(page) };
  }

  test('the connection lamp says the board status', async () => {
    const cases = [
      { statuses: [0], title: 'Not connected' },
      { statuses: [1], title: 'Connecting' },
      { statuses: [1, 2], title: 'Connected' },
      { statuses: [2, 3], title: 'Connection lost' },
      { statuses: [2, 4], title: 'The unit does not answer; trying again' },
    ];
    for (const c of cases) {
      const { page, header } = await screenWithHeader();
      for (const status of c.statuses) page.bridge.emit('board_status', status);
      assert.equal(header.byId('module-border').title, c.title, JSON.stringify(c.statuses));
      assert.deepEqual(page.errors, []);
    }
  });

  test('the connection lamp says when the unit\'s replies are late, then when they stopped', async () => {
    const { page, header } = await screenWithHeader();
    page.bridge.emit('board_status', 2);
    page.bridge.emit('replyrecvd', pageReply(0x42));
    const lampAfter = (milliseconds) => {
      page.clock.tick(milliseconds);
      page.bridge.emit('cmd_executed', 'v 42 00 0100');
      return lampOf(header.byId('module-border'));
    };
    assert.deepEqual(lampAfter(3000), { look: 'status partial', title: 'The unit\'s replies are late' });
    assert.deepEqual(lampAfter(2200), { look: 'status error', title: 'The unit has stopped answering' });
  });

  test('the link lamps keep their link\'s name and say its state, dark ones included', async () => {
    const { page, header } = await screenWithHeader();
    page.bridge.emit('board_status', 2);
    // As the screen's common.js shows them.
    header.byId('uplinkStatus').className = 'status good';
    header.byId('downlinkStatus').className = 'status error';
    await page.settle();
    assert.deepEqual([header.byId('uplinkStatus').title, header.byId('downlinkStatus').title],
      ['Uplink: link up', 'Downlink: link fault']);
    page.bridge.emit('board_status', 3);
    await page.settle();
    assert.deepEqual([lampOf(header.byId('uplinkStatus')), lampOf(header.byId('downlinkStatus'))],
      [{ look: 'status off', title: 'Uplink: no data' }, { look: 'status off', title: 'Downlink: no data' }]);
  });
});
