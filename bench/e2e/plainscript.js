'use strict';
// A plain serial script as a technician would write one: opens a unit's port, sends one command,
// reads until the prompt, sends the next. Its pass over a command list is what the line and the
// unit allow with nothing else in the way; the screen benchmarks set the program's pass beside it.
const fs = require('node:fs');
const tty = require('node:tty');

const PROMPT = 'ModelK57>';

class PlainScript {
  constructor(ptyPath) {
    this.fd = fs.openSync(ptyPath, fs.constants.O_RDWR | fs.constants.O_NOCTTY);
    this.input = new tty.ReadStream(this.fd);
    // No echo and no line editing by the terminal: the bytes as the unit sends them.
    this.input.setRawMode(true);
    this.received = '';
    this.waiting = null;
    this.input.on('data', (chunk) => {
      this.received += chunk.toString('latin1');
      if (this.waiting && this.received.endsWith(PROMPT)) {
        const done = this.waiting;
        this.waiting = null;
        done();
      }
    });
  }

  exchange(command, timeoutMs = 5000) {
    this.received = '';
    return new Promise((resolve, reject) => {
      const timer = setTimeout(() => {
        this.waiting = null;
        reject(new Error(`no prompt after ${JSON.stringify(command)}`));
      }, timeoutMs);
      this.waiting = () => {
        clearTimeout(timer);
        resolve(this.received);
      };
      fs.writeSync(this.fd, command);
    });
  }

  // Mean milliseconds of a pass over `commands` (each with its line end), over `passes` passes
  // after one pass to settle.
  async meanPassMs(commands, passes) {
    const times = [];
    for (let pass = 0; pass <= passes; pass += 1) {
      const start = process.hrtime.bigint();
      for (const command of commands) await this.exchange(command);
      if (pass > 0) times.push(Number(process.hrtime.bigint() - start) / 1e6);
    }
    return times.reduce((a, b) => a + b, 0) / times.length;
  }

  close() {
    this.input.destroy();
  }
}

module.exports = { PlainScript };
