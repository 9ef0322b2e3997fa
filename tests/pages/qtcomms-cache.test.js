'use strict';
// The register page cache: reply parsing, storing, presence flags, persistence and replay.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { MODEL, pageReply, readCommand, dataText } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];
const STACK_VIEW = '/html/K57-QMR/stack-view.html';

async function openBridgedPage(options = {}) {
  const page = await openPage({ scripts: SCRIPTS, ...options });
  page.run('init_qtcomms(function () { window.ready = true; })');
  await page.settle();
  assert.equal(page.run('window.ready'), true, 'the bridge opens');
  return page;
}

function cachedCells(page, pageAddress) {
  return page.run(`i2c.local[0][${pageAddress}]`);
}

describe('reply parsing', () => {
  const cases = [
    { reply: `${MODEL}v 50 00 0100\r\n`, type: 'v', page: 0x50, reg: 0, count: 256, short: 'v 50 00 0100' },
    { reply: `${MODEL}v 42 01 0003\r\nAA BB CC `, type: 'v', page: 0x42, reg: 1, count: 3, short: 'v 42 01 0003' },
    { reply: `${MODEL}v 4B 01 06\r\n`, type: 'v', page: 0x4B, reg: 1, count: 6, short: 'v 4B 01 0006' },
    { reply: `${MODEL}x 40 02 19 05,00.\r\n`, type: 'x', page: 0x40, reg: 0x19, count: 2, value: 0x0500, short: 'x 40 02 19 05,00' },
    { reply: `${MODEL}w 43 01 3C 06\r\n`, type: 'w', page: 0x43, reg: 0x06, count: 1, value: 0x3C, short: 'w 43 01 3C 06' },
    { reply: `${MODEL}z\r\n01 `, type: 'z\r\n', page: 0, short: '' },
    { reply: `${MODEL}u 77,02.\r\n`, type: 'u', page: 0, short: '' },
  ];
  test('echo fields and short forms', async () => {
    const page = await openPage({ scripts: SCRIPTS });
    for (const c of cases) {
      const parsed = page.run(`parseReply(${JSON.stringify(c.reply)})`);
      assert.equal(parsed.type, c.type, c.reply);
      assert.equal(parsed.page, c.page, c.reply);
      if (c.reg !== undefined) assert.equal(parsed.reg, c.reg, c.reply);
      if (c.count !== undefined) assert.equal(parsed.count, c.count, c.reply);
      if (c.value !== undefined) assert.equal(parsed.value, c.value, c.reply);
      assert.equal(page.run(`replyShortForm(parseReply(${JSON.stringify(c.reply)}))`), c.short, c.reply);
    }
  });

  test('model line, command line and data are split at the first two line feeds', async () => {
    const page = await openPage({ scripts: SCRIPTS });
    const parsed = page.run(`parseReply("K57-QMR\\r\\nv 42 00 0002\\r\\n01 02 ")`);
    assert.equal(parsed.model, MODEL);
    assert.equal(parsed.command, 'v 42 00 0002\r\n');
    assert.equal(parsed.data, '01 02 ');
    assert.equal(parsed.empty, false);
    assert.equal(page.run(`parseReply("K57-QMR\\r\\nv 42 00 0002\\r\\n").empty`), true);
  });
});

describe('storing replies', () => {
  test('a whole-page read of a page never seen creates the page and fills all 256 registers', async () => {
    const page = await openBridgedPage();
    const bytes = Array.from({ length: 256 }, (_, i) => i);
    page.bridge.emit('replyrecvd', MODEL + readCommand(0x43) + dataText(bytes));
    const cells = cachedCells(page, 0x43);
    assert.equal(cells.length, 256);
    assert.equal(cells[0], '00');
    assert.equal(cells[0xAB], 'AB');
    assert.equal(cells[255], 'FF');
    page.clock.tick(page.run('CACHE_PERSIST_MS'));
    assert.deepEqual(JSON.parse(page.session().i2c).local[0][0x43], cells, 'the cache is persisted');
  });

  test('partial and damaged replies change only the registers they really carry', async () => {
    const cases = [
      { what: 'three bytes from register 1', reply: `${MODEL}v 42 01 0003\r\n11 22 33 `, changed: { 1: '11', 2: '22', 3: '33' } },
      { what: 'fewer bytes than asked', reply: `${MODEL}v 42 00 0100\r\n11 22 `, changed: { 0: '11', 1: '22' } },
      { what: 'comma separators', reply: `${MODEL}v 42 00 0003\r\n11,22,33,`, changed: { 0: '11', 1: '22', 2: '33' } },
      { what: 'a garbled byte ends the data', reply: `${MODEL}v 42 00 0004\r\n11 2? 33 44 `, changed: { 0: '11' } },
      { what: 'a read running past register 255', reply: `${MODEL}v 42 FE 0004\r\n11 22 33 44 `, changed: { 254: '11', 255: '22' } },
      { what: 'empty data', reply: `${MODEL}v 42 00 0100\r\n`, changed: {} },
      { what: 'an unreadable page field', reply: `${MODEL}v 4Z 00 0001\r\n11 `, changed: {} },
    ];
    for (const c of cases) {
      const page = await openBridgedPage();
      page.bridge.emit('replyrecvd', pageReply(0x42, {}, { fill: 0xEE }));
      page.bridge.emit('replyrecvd', c.reply);
      const cells = cachedCells(page, 0x42);
      const expected = Array.from({ length: 256 }, (_, r) => c.changed[r] || 'EE');
      assert.deepEqual(cells, expected, c.what);
      assert.deepEqual(page.errors, [], c.what);
    }
  });

  test('a reply without one readable byte creates no page and says so', async () => {
    const page = await openBridgedPage();
    page.bridge.emit('replyrecvd', `${MODEL}v 42 00 0100\r\n COMMAND FAILED`);
    assert.equal(cachedCells(page, 0x42), null);
    assert.ok(page.bridge.callsOf('qdebug').some(([text]) => text === 'Short reply to v 42 00 0100: 0 of 256 bytes readable'));
  });

  test('an unknown model line shows a dialog and stores nothing; a K68 reply is not stored', async () => {
    const page = await openBridgedPage();
    page.bridge.emit('replyrecvd', pageReply(0x42, {}, { model: 'K99-ABC\r\n' }));
    page.bridge.emit('replyrecvd', pageReply(0x43, {}, { model: 'K68-TLC\r\n' }));
    assert.deepEqual(page.bridge.callsOf('alert_dialog'), [['ERROR', 'Unhandled model: K99-ABC\r\n']]);
    assert.equal(cachedCells(page, 0x42), null);
    assert.equal(cachedCells(page, 0x43), null);
  });

  test('near transceiver presence flags follow the stored bytes', async () => {
    const page = await openBridgedPage();
    page.bridge.emit('replyrecvd', pageReply(0x38));
    page.bridge.emit('replyrecvd', pageReply(0x39, { 17: 0x01 }));
    assert.equal(page.session().A0Exists, 'false');
    assert.equal(page.session().A2Exists, 'true');
  });

  test('on the stack view a failed read shows the warning until that page reads again', async () => {
    const page = await openBridgedPage({ path: STACK_VIEW, body: '<div id="warning_label" style="display:none"></div>' });
    const label = page.byId('warning_label');
    page.bridge.emit('replyrecvd', `${MODEL}${readCommand(0x46)}`);
    assert.equal(label.style.display, 'grid');
    assert.equal(page.session().failedRead, String(0x46));
    page.bridge.emit('replyrecvd', pageReply(0x47));
    assert.equal(label.style.display, 'grid', 'another page does not clear it');
    page.bridge.emit('replyrecvd', pageReply(0x46));
    assert.equal(label.style.display, 'none');
  });

  test('the XFP probe: data on the stack view or a QMS2 page warns; silence on the XFP page warns', async () => {
    const cases = [
      { path: STACK_VIEW, data: '01 ', shown: 'grid' },
      { path: STACK_VIEW, data: '', shown: '' },
      { path: '/html/K57-QMS2/main-view.html', data: '01 ', shown: 'grid' },
      { path: '/html/K57-XFP/XFP-main-view.html', data: '', shown: 'grid' },
      { path: '/html/K57-XFP/XFP-main-view.html', data: '01 ', shown: 'none' },
    ];
    for (const c of cases) {
      const page = await openBridgedPage({ path: c.path, body: '<div id="warning_label"></div>' });
      page.bridge.emit('replyrecvd', `${MODEL}z\r\n${c.data}`);
      assert.equal(page.byId('warning_label').style.display, c.shown, `${c.path} ${JSON.stringify(c.data)}`);
    }
  });

  test('"i" and "t" answers land in their pseudo-pages with the bytes each screen uses', async () => {
    const bytes = dataText(Array.from({ length: 70 }, (_, i) => i + 1));
    const cases = [
      { path: '/html/K57-QMS2/main-view.html', cmd: 'i\r\n', pageAddress: 0x55, stored: 7 },
      { path: '/html/K57-XFP/XFP-main-view.html', cmd: 'i\r\n', pageAddress: 0x55, stored: 63 },
      { path: '/html/K57-QMS2/main-view.html', cmd: 't\r\n', pageAddress: 0x56, stored: 12 },
    ];
    for (const c of cases) {
      const page = await openBridgedPage({ path: c.path });
      page.bridge.emit('replyrecvd', MODEL + c.cmd + bytes);
      const cells = cachedCells(page, c.pageAddress);
      assert.equal(cells.filter((cell) => cell !== null).length, c.stored, `${c.path} ${c.cmd.trim()}`);
      assert.equal(cells[0], '01');
    }
  });

  test('QMS2 transceiver presence follows empty and non-empty answers', async () => {
    const page = await openBridgedPage({ path: '/html/K57-QMS2/main-view.html' });
    page.bridge.emit('replyrecvd', `${MODEL}${readCommand(0x58)}`);
    page.bridge.emit('replyrecvd', pageReply(0x50));
    assert.equal(page.session().B0exists, 'false');
    assert.equal(page.session().A0existsQMS, 'true');
    page.bridge.emit('replyrecvd', pageReply(0x58));
    assert.equal(page.session().B0exists, 'true');
  });

  test('update_i2c writes one byte of a cached page and leaves pages not cached alone', async () => {
    const page = await openBridgedPage();
    page.bridge.emit('replyrecvd', pageReply(0x40));
    page.run('update_i2c("local", 0, 0x40, 0x19, 0x5a); update_i2c("local", 0, 0x41, 0x01, 0x01)');
    assert.equal(cachedCells(page, 0x40)[0x19], '5A');
    assert.equal(cachedCells(page, 0x41), null);
    assert.equal(JSON.parse(page.session().i2c).local[0][0x40][0x19], '5A');
  });
});

describe('session state across screens', () => {
  test('a new page restores cache and statuses from session storage before its completion runs', async () => {
    const first = await openBridgedPage();
    first.bridge.emit('board_status', 2);
    first.bridge.emit('replyrecvd', pageReply(0x42, { 6: 0x30 }));
    first.bridge.emit('port_status', 1, 'COM3');
    const session = first.leave();

    const second = await openPage({ scripts: SCRIPTS, session });
    second.run('init_qtcomms(function () { window.seen = [board_status, board_enabled, port_status, i2c.local[0][0x42][6]]; })');
    await second.settle();
    assert.deepEqual(second.run('window.seen'), [2, true, 1, '30']);
    assert.deepEqual(second.bridge.callsOf('qdebug').map((args) => args[0]),
      ['restored: board_enabled=(true), (2)', 'restored: port_status=(1)']);
  });

  // Another unit may be on the port after any new connection: a screen opened later must not
  // show the pages of the unit before. A connection that stays up, and a snapshot shown offline,
  // keep what they hold.
  test('a new connection forgets the pages read before, for this screen and the next', async () => {
    const cases = [
      { what: 'lost and connected again', statuses: [2, 3, 2], kept: false },
      { what: 'unavailable and connected again', statuses: [2, 4, 2], kept: false },
      { what: 'connecting to a new port', statuses: [2, 1, 2], kept: false },
      { what: 'the connection stays up', statuses: [2, 2], kept: true },
      { what: 'a snapshot shown offline', statuses: [1, 2], kept: true, session: { offline_mode: 'true' } },
    ];
    for (const c of cases) {
      const first = await openBridgedPage({ session: c.session });
      first.bridge.emit('board_status', c.statuses[0]);
      first.bridge.emit('replyrecvd', pageReply(0x42, { 6: 0x30 }));
      first.bridge.emit('replyrecvd', pageReply(0x66, { 1: 0x17 }));
      for (const status of c.statuses.slice(1)) first.bridge.emit('board_status', status);
      const kept = (page) => [page.run('i2c.local[0][0x42] && i2c.local[0][0x42][6]'),
        page.run('i2c.local[0][0x66] && i2c.local[0][0x66][1]')];
      const expected = c.kept ? ['30', '17'] : [null, null];
      assert.deepEqual(kept(first), expected, c.what);
      const next = await openBridgedPage({ session: first.leave() });
      assert.deepEqual(kept(next), expected, `${c.what}: the next screen`);
    }
  });

  test('an unreadable or misshapen stored cache is replaced by an empty one', async () => {
    for (const stored of ['{not json', '{"local":[],"remote":[]}', 'null']) {
      const page = await openBridgedPage({ session: { i2c: stored } });
      assert.equal(page.run('i2c.local.length'), 3, stored);
      assert.equal(page.run('i2c.remote[2].length'), 128, stored);
      assert.equal(page.session().i2c, page.run('JSON.stringify(i2c)'), stored);
    }
  });
});

describe('replaying the cache', () => {
  const body = '<span id="a"></span><span id="b"></span>';
  const specs = `
    window.translated = [];
    var specs = { dataset: { oneshot: { local: [[0x43]], remote: [] }, refresh: { local: [[0x42]], remote: [] } },
      elements: [
        { id: 'a', page: 0x42, translate: function () { translated.push('a'); return { innerHTML: 'A' }; } },
        { id: 'b', page: 0x43, translate: function () { translated.push('b'); return { innerHTML: 'B' }; } } ] };`;

  test('cached pages are replayed in address order once every one-shot page is there', async () => {
    const first = await openBridgedPage();
    first.bridge.emit('replyrecvd', pageReply(0x43));
    first.bridge.emit('replyrecvd', pageReply(0x42));
    const page = await openBridgedPage({ body, session: first.leave() });
    page.run(specs);
    page.run('loadCachedi2c()');
    assert.deepEqual(page.run('translated'), ['a', 'b']);
    assert.equal(page.byId('a').innerHTML, 'A');
  });

  test('an element failing during the replay does not stop the replay of the other pages', async () => {
    const first = await openBridgedPage();
    first.bridge.emit('replyrecvd', pageReply(0x43));
    first.bridge.emit('replyrecvd', pageReply(0x42));
    const page = await openBridgedPage({ body, session: first.leave() });
    page.run(specs);
    page.run('specs.elements[0].translate = function () { throw new Error("broken screen"); }');
    page.run('loadCachedi2c()');
    assert.deepEqual(page.run('translated'), ['b']);
    assert.ok(page.bridge.callsOf('qdebug').some(([text]) => text === 'Reply handling failed: broken screen'));
  });

  test('a missing one-shot page replays nothing and says which page is missing', async () => {
    const first = await openBridgedPage();
    first.bridge.emit('replyrecvd', pageReply(0x42));
    const page = await openBridgedPage({ body, session: first.leave() });
    page.run(specs);
    page.bridge.clear();
    page.run('loadCachedi2c()');
    assert.deepEqual(page.run('translated'), []);
    assert.deepEqual(page.bridge.callsOf('qdebug').map((args) => args[0]),
      ['Loading cached i2c', 'WARNING: cached i2c failed due to page 0x43 not yet existing']);
  });
});
