'use strict';
// Keys typed into the application's window on its own X display (xdotool), as a technician
// opens the window's menus, with a pause for each menu to open.
const { execFileSync } = require('node:child_process');
const { sleep } = require('./waiting');

async function typeKeys(app, keys) {
  const env = { ...process.env, DISPLAY: app.display.display };
  const [window] = execFileSync('xdotool', ['search', '--onlyvisible', '--pid', String(app.process.pid)], { env })
    .toString().trim().split('\n');
  // No window manager runs on the test display: the window is given the keyboard directly.
  execFileSync('xdotool', ['windowfocus', '--sync', window], { env });
  for (const key of keys) {
    execFileSync('xdotool', ['key', '--clearmodifiers', key], { env });
    await sleep(400);
  }
}

module.exports = { typeKeys };
