'use strict';
// What the user sees when the unit's port is not there or goes away: a project naming a missing
// port says so by name, the unit opens by itself when its port appears, a unit that hangs up
// (its simulator killed, the link left pointing at a dead terminal) is reported lost by name and
// is no longer shown connected, and its return is picked up at once. Prints the time from the
// port's return to the board connected.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { launchApp, waitUntil, waitForStack } = require('./harness');

const COM = 5;
const PORT = `COM${COM}`;
const OTHER_COM = 6;

function alerts(app) {
  return app.dialogsAsked().filter((asked) => asked.kind === 'alert')
    .map(({ title, text }) => ({ title, text }));
}

function waitForAlert(app, text) {
  return waitUntil(() => alerts(app).some((alert) => alert.text === text),
    { timeoutMs: 60000, what: `the alert "${text}"` });
}

function waitForBoardStatus(app, wanted, what) {
  return app.page.waitFor((status) => (board_status === status ? true : undefined),
    { timeoutMs: 60000, what }, wanted);
}

test('a missing port and a unit that hangs up are named to the user, and the unit is back at once', { timeout: 600000 }, async () => {
  // A project saved on another port, then pointed at COM5, where no unit is yet.
  const app = await launchApp({ units: [{ board: 'qmr', com: OTHER_COM }] });
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${OTHER_COM}`);
  await app.close();
  const [project] = app.dataFiles('default.vdp');
  fs.writeFileSync(project, fs.readFileSync(project, 'utf8').replace(`COM${OTHER_COM}`, PORT));

  await app.restart();
  await app.bridge.ready();
  await waitForAlert(app, `COM port '${PORT}' is not available`);
  await app.page.screenshot('missing-port');

  // The unit arrives: the module opens its port without being asked.
  await app.addUnit({ board: 'qmr', com: COM });
  await waitForBoardStatus(app, 2, 'the board connected on the arrived port');
  await waitForStack(app, { timeoutMs: 120000 });

  // The unit hangs up: lost, by name, and not shown connected any more.
  await app.unit(COM).process.kill();
  await waitForAlert(app, `COM port '${PORT}' has been lost`);
  await app.page.waitFor(() => (board_status !== 2 ? true : undefined),
    { timeoutMs: 60000, what: 'the board no longer connected' });
  await app.page.screenshot('unit-hung-up');

  // It comes back on the same port: connected at once, without the pause of a lost port.
  const back = Date.now();
  await app.addUnit({ board: 'qmr', com: COM });
  await waitForBoardStatus(app, 2, 'the board connected again');
  console.log(`figure: port back -> board connected ${Date.now() - back} ms`);
  await app.page.screenshot('unit-back');

  assert.deepEqual(alerts(app), [
    { title: 'ERROR', text: `COM port '${PORT}' is not available` },
    { title: 'ERROR', text: `COM port '${PORT}' has been lost` },
  ]);
});
