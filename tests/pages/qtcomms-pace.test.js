'use strict';
// What a polled reply costs the page: the register cache is saved to session storage a few times
// a second and when the page is left or hidden, not at every reply; the screen is redrawn once
// per display frame for the pages that came, and not while hidden.
const { describe, test } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');
const { pageReply } = require('./support/replies');

const SCRIPTS = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js',
  'scripts/misc.js', 'scripts/qtcomms.js'];

// A screen polling 0x42 and 0x43, one element on each, that notes every recomputation.
const SPECS = `
  window.drawn = [];
  var specs = { dataset: { oneshot: { local: [[]], remote: [] }, refresh: { local: [[0x42, 0x43]], remote: [] } },
    elements: [
      { id: 'a', page: 0x42, translate: function () { drawn.push('a'); return { innerHTML: i2c.local[0][0x42][1] }; } },
      { id: 'b', page: 0x43, translate: function () { drawn.push('b'); return { innerHTML: i2c.local[0][0x43][1] }; } } ] };`;

async function openPollingScreen() {
  const page = await openPage({ scripts: SCRIPTS, body: '<span id="a"></span><span id="b"></span>' });
  page.run('init_qtcomms(function () {})');
  await page.settle();
  page.run(SPECS);
  page.run('startDataRefresh()');
  page.holdFrames();
  return page;
}

function storedCell(page, address, register) {
  const text = page.session().i2c;
  const cells = text ? JSON.parse(text).local[0][address] : null;
  return cells ? cells[register] : null;
}

function setHidden(page, hidden) {
  Object.defineProperty(page.document, 'hidden', { value: hidden, configurable: true });
  page.document.dispatchEvent(new page.window.Event('visibilitychange'));
}

describe('saving the register cache', () => {
  const ways = [
    { how: 'the save interval passes', leave: (page) => page.clock.tick(page.run('CACHE_PERSIST_MS')) },
    { how: 'the page is left', leave: (page) => page.window.dispatchEvent(new page.window.Event('pagehide')) },
    { how: 'the page is hidden', leave: (page) => setHidden(page, true) },
  ];
  for (const way of ways) {
    test(`replies wait in the cache and reach storage, the latest of each, when ${way.how}`, async () => {
      const page = await openPollingScreen();
      for (const value of [0x11, 0x12, 0x13]) page.bridge.emit('replyrecvd', pageReply(0x42, { 1: value }));
      assert.equal(page.run('i2c.local[0][0x42][1]'), '13', 'the cache holds the reply at once');
      assert.equal(storedCell(page, 0x42, 1), null, 'storage is not written at every reply');
      way.leave(page);
      assert.equal(storedCell(page, 0x42, 1), '13');
    });
  }

  test('a reply after a save is saved again within the interval', async () => {
    const page = await openPollingScreen();
    const interval = page.run('CACHE_PERSIST_MS');
    page.bridge.emit('replyrecvd', pageReply(0x42, { 1: 0x21 }));
    page.clock.tick(interval);
    page.bridge.emit('replyrecvd', pageReply(0x42, { 1: 0x22 }));
    page.clock.tick(interval - 1);
    assert.equal(storedCell(page, 0x42, 1), '21');
    page.clock.tick(1);
    assert.equal(storedCell(page, 0x42, 1), '22');
  });
});

describe('redrawing the screen', () => {
  test('replies of one frame are drawn once per page, in the order the pages first came', async () => {
    const page = await openPollingScreen();
    page.bridge.emit('replyrecvd', pageReply(0x43, { 1: 0x01 }));
    page.bridge.emit('replyrecvd', pageReply(0x42, { 1: 0x02 }));
    page.bridge.emit('replyrecvd', pageReply(0x43, { 1: 0x03 }));
    page.clock.tick(page.run('REDRAW_MS') - 1);
    assert.deepEqual(page.run('drawn'), [], 'nothing is drawn within the frame');
    page.clock.tick(1);
    assert.deepEqual(page.run('drawn'), ['b', 'a']);
    assert.deepEqual([page.byId('a').textContent, page.byId('b').textContent], ['02', '03']);
    page.clock.tick(1000);
    assert.deepEqual(page.run('drawn'), ['b', 'a'], 'no reply, nothing drawn');
  });

  test('a hidden page draws nothing, yet records every reply; shown again, it draws at once', async () => {
    const page = await openPollingScreen();
    page.run('sessionStorage.setItem("session_record_handle", "5")');
    setHidden(page, true);
    for (const value of [0x31, 0x32]) page.bridge.emit('replyrecvd', pageReply(0x42, { 1: value }));
    page.bridge.emit('replyrecvd', pageReply(0x43, { 1: 0x33 }));
    page.clock.tick(1000);
    assert.deepEqual(page.run('drawn'), []);
    assert.equal(page.bridge.callsOf('fwrite').filter(([handle]) => handle === 5).length, 3);
    setHidden(page, false);
    assert.deepEqual(page.run('drawn'), ['a', 'b']);
    assert.deepEqual([page.byId('a').textContent, page.byId('b').textContent], ['32', '33']);
  });

  test('pages queued before a new connection are not drawn from the new unit\'s empty cache', async () => {
    const page = await openPollingScreen();
    page.bridge.emit('board_status', 2);
    page.bridge.emit('replyrecvd', pageReply(0x42, { 1: 0x41 }));
    page.bridge.emit('board_status', 3);
    page.bridge.emit('board_status', 2);
    page.clock.tick(page.run('REDRAW_MS'));
    assert.deepEqual(page.run('drawn'), []);
    assert.deepEqual(page.errors, []);
  });
});

describe('values already shown', () => {
  // Each case: what the element shows, then the translation applied; whether the page changed.
  const cases = [
    { what: 'the same text', body: '<span id="x">-3.70 dB</span>', result: "({ innerHTML: '-3.70 dB' })", changed: false },
    { what: 'the same number as text', body: '<span id="x">42</span>', result: '({ innerHTML: 42 })', changed: false },
    { what: 'other text', body: '<span id="x">-3.70 dB</span>', result: "({ innerHTML: '-3.80 dB' })", changed: true },
    { what: 'the same text over markup', body: '<span id="x"><b>ND</b></span>', result: "({ innerHTML: 'ND' })", changed: true },
    { what: 'empty text into an empty element', body: '<span id="x"></span>', result: "({ innerHTML: '' })", changed: false },
    { what: 'the same markup', body: '<span id="x"><b>Alarm</b></span>', result: '({ innerHTML: fixedMarkup`<b>Alarm</b>` })', changed: false },
    { what: 'other markup', body: '<span id="x"><b>Alarm</b></span>', result: '({ innerHTML: fixedMarkup`<i>Alarm</i>` })', changed: true },
    { what: 'the same class, colour and tooltip', body: '<span id="x" class="ok" style="color: red" title="t">1</span>',
      result: "({ innerHTML: '1', class: 'ok', colour: 'red', tooltip: 't' })", changed: false },
    { what: 'another class', body: '<span id="x" class="ok">1</span>', result: "({ class: 'alarm' })", changed: true },
    { what: 'another tooltip', body: '<span id="x" title="t">1</span>', result: "({ tooltip: 'u' })", changed: true },
  ];
  test('are not written again, so the page draws nothing new; other values are', async () => {
    for (const c of cases) {
      const page = await openPage({ scripts: SCRIPTS, body: c.body });
      page.run(`window.changes = 0;
        new MutationObserver(function (records) { changes += records.length; })
          .observe(document.getElementById('x'), { childList: true, attributes: true, characterData: true, subtree: true });
        applyTranslation(document.getElementById('x'), ${c.result});`);
      await page.settle();
      assert.equal(page.run('changes') > 0, c.changed, c.what);
    }
  });
});
