'use strict';
// The QMR board's common page specification: the optical link lamps of the header and the far
// stack's frame follow FPGA0 register 0x06 of both ends, and every screen polls those pages.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { addHeaderFrame } = require('./support/headerframe');
const { pageReply } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js', 'K57-QMR/scripts/common.js'];
const LINK_STATUS = 0x06;

// jsdom's style parser refuses "initial" for the border shorthand, which Chromium takes; the far
// stack's border is therefore read as the last value the page set.
function recordBorder(element) {
  let border = '';
  Object.defineProperty(element.style, 'border', {
    get: () => border,
    set: (value) => { border = value; },
  });
}

// A status screen of its own with one polled page and no elements, and the header in its frame.
async function openScreen({ withHeader = true, session = {} } = {}) {
  const page = await openPage({ body: '<div id="remote_statistics"></div>', scripts: SCRIPTS, session });
  recordBorder(page.byId('remote_statistics'));
  const header = withHeader ? addHeaderFrame(page) : null;
  page.run(`var specs = { dataset: { oneshot: { local: [[], []], remote: [[], []] },
                                     refresh: { local: [[0x38], []], remote: [[], []] } },
                          elements: [] };
    init_qtcomms(function () { data_received_cb = data_received_common; });`);
  await page.settle();
  return { page, header };
}

function linkView(page, header) {
  const view = {
    uplink: header.byId('uplinkStatus').className,
    downlink: header.byId('downlinkStatus').className,
    arrowsShown: ['uplinkArrow', 'downlinkArrow'].every((id) => !header.byId(id).classList.contains('hidden')),
  };
  view.farBorder = page.byId('remote_statistics').style.border;
  return view;
}

describe('optical link lamps', () => {
  const cases = [
    { name: 'both links up', near: 0x10, far: 0x10, uplink: 'status good', downlink: 'status good', farBorder: 'initial' },
    { name: 'near fault', near: 0x00, far: 0x10, uplink: 'status error', downlink: 'status good', farBorder: '3px inset red' },
    { name: 'far fault', near: 0x10, far: 0xEF, uplink: 'status good', downlink: 'status error', farBorder: 'initial' },
    { name: 'other bits do not count', near: 0xFF, far: 0x18, uplink: 'status good', downlink: 'status good', farBorder: 'initial' },
  ];

  for (const c of cases) {
    test(`${c.name}: uplink ${c.uplink}, downlink ${c.downlink}`, async () => {
      const { page, header } = await openScreen();
      page.bridge.emit('replyrecvd', pageReply(0x42, { [LINK_STATUS]: c.near }));
      page.bridge.emit('replyrecvd', pageReply(0x62, { [LINK_STATUS]: c.far }));
      assert.deepEqual(linkView(page, header),
        { uplink: c.uplink, downlink: c.downlink, arrowsShown: true, farBorder: c.farBorder });
      assert.deepEqual(page.errors, []);
    });
  }

  test('nothing changes until both ends have been read', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('replyrecvd', pageReply(0x42, { [LINK_STATUS]: 0x00 }));
    assert.deepEqual(linkView(page, header),
      { uplink: 'hidden status off', downlink: 'hidden status off', arrowsShown: false, farBorder: '' });
  });

  test('a fault that clears takes the red frame off the far stack', async () => {
    const { page, header } = await openScreen();
    page.bridge.emit('replyrecvd', pageReply(0x62, { [LINK_STATUS]: 0x10 }));
    page.bridge.emit('replyrecvd', pageReply(0x42, { [LINK_STATUS]: 0x00 }));
    page.bridge.emit('replyrecvd', pageReply(0x42, { [LINK_STATUS]: 0x10 }));
    assert.equal(linkView(page, header).farBorder, 'initial');
    assert.equal(linkView(page, header).uplink, 'status good');
  });

  test('a screen whose header has not loaded yet still marks the far stack', async () => {
    const { page } = await openScreen({ withHeader: false });
    page.bridge.emit('replyrecvd', pageReply(0x62, { [LINK_STATUS]: 0x10 }));
    page.bridge.emit('replyrecvd', pageReply(0x42, { [LINK_STATUS]: 0x00 }));
    assert.equal(page.byId('remote_statistics').style.border, '3px inset red');
    assert.deepEqual(page.errors, []);
  });
});

describe('common pages in the polling list', () => {
  test('every screen also polls both FPGA0 pages after its own', async () => {
    const { page } = await openScreen({ session: { board_status: '2' } });
    page.run('startDataRefresh()');
    assert.deepEqual(page.bridge.callsOf('start_data_refresh'),
      [['v 38 00 0100\r\n,v 42 00 0100\r\n,v 62 00 0100\r\n']]);
  });
});
