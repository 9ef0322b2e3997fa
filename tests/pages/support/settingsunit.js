'use strict';
// A small unit for the settings pages' tests: register pages as arrays of bytes, answering the
// commands a page sends (reads "v", single writes "w", block writes "x") the way the host
// signals them: the status line on updatemoduledata, then the reply on replyrecvd. A test makes
// a command fail ("COMMAND FAILED", nothing stored), go unanswered, or (a read) come back without
// data by a predicate on its text.
const { MODEL, dataText } = require('./replies');

class SettingsUnit {
  constructor(pages = {}) {
    this.pages = {};
    for (const [page, registers] of Object.entries(pages)) this.set(Number(page), registers);
    this.fails = () => false;
    this.silent = () => false;
    this.empty = () => false;
    this.answered = 0;
  }

  page(page) {
    if (!this.pages[page]) this.pages[page] = new Array(256).fill(0);
    return this.pages[page];
  }

  // {register: value}
  set(page, registers) {
    const cells = this.page(page);
    for (const [reg, value] of Object.entries(registers)) cells[Number(reg)] = value;
  }

  byte(page, reg) {
    return this.page(page)[reg];
  }

  // Status and reply text for a command, or null when the unit stays silent.
  answer(command) {
    if (this.silent(command)) return null;
    if (this.fails(command)) return { status: 'COMMAND FAILED', reply: MODEL + command };
    const fields = command.trim().split(/\s+/);
    const page = parseInt(fields[1], 16);
    if (fields[0] === 'v') {
      if (this.empty(command)) return { status: 'COMMAND SUCCESSFUL', reply: MODEL + command };
      const start = parseInt(fields[2], 16);
      const count = parseInt(fields[3], 16);
      return { status: 'COMMAND SUCCESSFUL',
        reply: MODEL + command + dataText(this.page(page).slice(start, start + count)) };
    }
    if (fields[0] === 'w') {
      this.page(page)[parseInt(fields[4], 16)] = parseInt(fields[3], 16);
    } else if (fields[0] === 'x') {
      const start = parseInt(fields[3], 16);
      fields[4].replace(/\.$/, '').split(',').forEach((byte, k) => {
        this.page(page)[start + k] = parseInt(byte, 16);
      });
    }
    return { status: 'COMMAND SUCCESSFUL', reply: MODEL + command };
  }

  // Answers every command the page sent since the last call, one by one, running the page's
  // clock by `stepMs` between them (the pauses of a write list), until the page sends no more.
  // Returns the commands answered.
  // A command left unanswered is waited for past the page's time-out (`quietMs`).
  serve(page, { stepMs = 100, quietMs = 6000, limit = 400 } = {}) {
    const served = [];
    let quiet = 0;
    for (let k = 0; k < limit && quiet < quietMs; k += 1) {
      const sent = page.bridge.sent();
      if (this.answered >= sent.length) {
        page.clock.tick(stepMs);
        quiet += stepMs;
        continue;
      }
      quiet = 0;
      const command = sent[this.answered];
      this.answered += 1;
      served.push(command);
      const answer = this.answer(command);
      if (answer) {
        page.bridge.emit('updatemoduledata', answer.status);
        page.bridge.emit('replyrecvd', answer.reply);
      }
      page.clock.tick(stepMs);
    }
    return served;
  }
}

module.exports = { SettingsUnit };
