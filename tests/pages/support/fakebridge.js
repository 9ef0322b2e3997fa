'use strict';
// A stand-in for the host's qtobj as a page sees it through the web channel: signals that the
// test emits, and methods that record their calls and answer through the callback the page
// passes last, asynchronously as the channel does. Answers for dialogs and file operations are
// set per test in `answers` (a value, or a function of the call's arguments).
const SIGNALS = ['updatemoduledata', 'replyrecvd', 'updateFileName', 'setproperty', 'board_status',
  'ports_updated', 'port_status', 'info_msg', 'cmd_executed', 'sound_enabled', 'replay_position', 'replay_opened',
  'history_appended', 'history_event', 'history_unseen_changed'];

class FakeSignal {
  constructor() {
    this.handlers = [];
  }

  connect(handler) {
    this.handlers.push(handler);
  }

  disconnect(handler) {
    this.handlers = this.handlers.filter((h) => h !== handler);
  }
}

function createFakeBridge() {
  const calls = [];
  const answers = { confirm_dialog: 'true', fopen: 3, open_replacing_file: 3 };
  const signals = Object.fromEntries(SIGNALS.map((name) => [name, new FakeSignal()]));
  const target = { ...signals };
  const qtobj = new Proxy(target, {
    get(object, name) {
      if (name in object || typeof name !== 'string') return object[name];
      return (...args) => {
        const callback = typeof args[args.length - 1] === 'function' ? args.pop() : null;
        calls.push({ method: name, args });
        if (callback) {
          const answer = answers[name];
          const value = typeof answer === 'function' ? answer(...args) : answer;
          Promise.resolve().then(() => callback(value));
        }
      };
    },
  });
  return {
    qtobj,
    calls,
    answers,
    emit(signal, ...args) {
      if (!signals[signal]) throw new Error(`no signal ${signal}`);
      for (const handler of signals[signal].handlers) handler(...args);
      if (this.afterSignal) this.afterSignal(signal);
    },
    connected(signal) {
      return signals[signal].handlers.length;
    },
    callsOf(method) {
      return calls.filter((call) => call.method === method).map((call) => call.args);
    },
    // The commands the page sent to the unit, in order.
    sent() {
      return this.callsOf('exec').map((args) => args[0]);
    },
    clear() {
      calls.length = 0;
    },
  };
}

// The host's answer to load_text_file for a file holding `text` (defaults: a file that was read).
function loadedFile(text, { path = '/home/tech/file.json', size, maxSize = 4 * 1024 * 1024,
  tooLarge = false, error = '' } = {}) {
  return JSON.stringify({ path, size: size ?? Buffer.byteLength(text), maxSize, tooLarge, error,
    text: tooLarge || error ? '' : text });
}

module.exports = { createFakeBridge, loadedFile, SIGNALS };
