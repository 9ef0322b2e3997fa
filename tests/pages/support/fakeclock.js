'use strict';
// A clock for page windows that moves only when a test says so: timers run in due order on
// tick(), and performance.now() and Date follow it.
class FakeClock {
  constructor(startMs = Date.UTC(2024, 4, 15, 11, 2, 7, 41)) {
    this.now = 0;
    this.epoch = startMs;
    this.nextId = 1;
    this.timers = new Map();
  }

  install(window) {
    const clock = this;
    window.setTimeout = (fn, delay = 0, ...args) => clock.add(fn, delay, args, false);
    window.setInterval = (fn, delay = 0, ...args) => clock.add(fn, delay, args, true);
    window.clearTimeout = (id) => clock.timers.delete(id);
    window.clearInterval = (id) => clock.timers.delete(id);
    Object.defineProperty(window.performance, 'now', { value: () => clock.now, configurable: true });
    const RealDate = window.Date;
    class PageDate extends RealDate {
      constructor(...args) {
        if (args.length === 0) super(clock.epoch + clock.now);
        else super(...args);
      }
      static now() { return clock.epoch + clock.now; }
    }
    window.Date = PageDate;
  }

  add(fn, delay, args, repeat) {
    const id = this.nextId++;
    const period = Math.max(0, Number(delay) || 0);
    this.timers.set(id, { fn, args, at: this.now + period, period, repeat, order: id });
    return id;
  }

  pending() {
    return this.timers.size;
  }

  // Advances the clock by `ms`, running every timer that falls due, earliest first.
  tick(ms = 0) {
    const end = this.now + ms;
    for (;;) {
      const due = [...this.timers.entries()]
        .filter(([, timer]) => timer.at <= end)
        .sort(([, a], [, b]) => a.at - b.at || a.order - b.order);
      if (due.length === 0) break;
      const [id, timer] = due[0];
      this.now = Math.max(this.now, timer.at);
      if (timer.repeat) timer.at += Math.max(1, timer.period);
      else this.timers.delete(id);
      timer.fn(...timer.args);
    }
    this.now = Math.max(this.now, end);
  }
}

module.exports = { FakeClock };
