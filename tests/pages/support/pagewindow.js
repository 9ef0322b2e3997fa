'use strict';
// Opens a page window in jsdom with the real page scripts from gui/html, a fake clock and,
// unless `host` is false, a fake host bridge behind a web-channel transport, so that the scripts
// take the same road as in the application.
//
//   const page = await openPage({ path: '/html/K57-QMR/stack-view.html', body: '<div id="x">',
//                                 scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js', 'scripts/qtcomms.js'],
//                                 session: { board_status: '2' }, local: {} });
//   page.run('init_qtcomms(() => {})'); await page.settle();
//   page.bridge.emit('replyrecvd', text); page.clock.tick(5000);
//
// Errors thrown by page code outside a direct run() (timers, signal handlers) are collected in
// page.errors, so that a test can insist on none.
const fs = require('node:fs');
const path = require('node:path');
const { JSDOM, VirtualConsole } = require('jsdom');
const { FakeClock } = require('./fakeclock');
const { createFakeBridge } = require('./fakebridge');

const HTML_ROOT = path.resolve(__dirname, '../../../gui/html');

function scriptText(relative) {
  return fs.readFileSync(path.join(HTML_ROOT, relative), 'utf8');
}

function fillStorage(storage, entries) {
  for (const [key, value] of Object.entries(entries || {})) storage.setItem(key, value);
}

function toThisRealm(value) {
  if (value === null || typeof value !== 'object') return value;
  try {
    return structuredClone(value);
  } catch (error) {
    return value;
  }
}

function installChannel(window, bridge) {
  window.qt = { webChannelTransport: {} };
  window.QWebChannel = function QWebChannel(transport, ready) {
    this.objects = { qtobj: bridge.qtobj };
    Promise.resolve().then(() => ready(this));
  };
}

async function openPage({ path: pagePath = '/html/K57-QMR/stack-view.html', query = '', body = '',
  scripts = [], session, local, host = true } = {}) {
  const errors = [];
  const logs = [];
  const virtualConsole = new VirtualConsole();
  virtualConsole.on('jsdomError', (error) => errors.push(error));
  for (const level of ['log', 'info', 'warn', 'error']) {
    virtualConsole.on(level, (...args) => logs.push({ level, text: args.join(' ') }));
  }
  const dom = new JSDOM(`<!DOCTYPE html><html><head></head><body>${body}</body></html>`, {
    url: `http://pages.test${pagePath}${query}`,
    runScripts: 'outside-only',
    pretendToBeVisual: true,
    virtualConsole,
  });
  const { window } = dom;
  const clock = new FakeClock();
  clock.install(window);
  fillStorage(window.sessionStorage, session);
  fillStorage(window.localStorage, local);
  const bridge = createFakeBridge();
  // A page redraws what its polled replies changed a frame later; between two host signals, as
  // between two of the host's messages, a frame may pass. A test of what a page draws per frame
  // holds the frames (page.holdFrames) and moves the clock.
  const frames = { held: false };
  bridge.afterSignal = () => {
    if (!frames.held && typeof window.redrawQueuedPages === 'function') window.redrawQueuedPages();
  };
  if (host) installChannel(window, bridge);
  window.addEventListener('error', (event) => errors.push(event.error || event.message));
  for (const script of scripts) window.eval(scriptText(script));
  return {
    window,
    document: window.document,
    clock,
    bridge,
    errors,
    logs,
    // Plain data comes back as this realm's objects, so that deepStrictEqual compares it by
    // value; anything that cannot be copied (elements, functions) comes back as it is.
    run: (code) => toThisRealm(window.eval(code)),
    session: () => Object.fromEntries(Object.entries(window.sessionStorage)),
    // Leaves the page as a screen change does (pagehide) and returns what it left in storage for
    // the next screen.
    leave() {
      window.dispatchEvent(new window.Event('pagehide'));
      return this.session();
    },
    byId: (id) => window.document.getElementById(id),
    // Lets pending channel answers and promise callbacks run.
    async settle() {
      for (let i = 0; i < 5; i += 1) await new Promise((resolve) => setImmediate(resolve));
    },
    holdFrames: (held = true) => {
      frames.held = held;
    },
    close: () => window.close(),
  };
}

module.exports = { openPage, scriptText, HTML_ROOT };
