'use strict';
// A start with no port chosen: with two simulated units the header says that no port is chosen
// and the port chooser is open; with one the program chooses its port, says which and why, the
// stack view fills, and the project keeps the port.
const { describe, test, before } = require('node:test');
const assert = require('node:assert/strict');
const { launchApp, readProjectModules, waitForStack } = require('./harness');

const COM = 4;
const OTHER_COM = 5;
const PORT = `COM${COM}`;
const NO_PORT_NOTE = 'No port chosen \u2014 choose the unit\'s port';
const VIEW = { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false };

// Page side: what the header shows of the port choice.
function portChoiceShown() {
  const header = document.getElementById('headerQMR').contentDocument;
  const note = header.getElementById('port-note');
  const box = note.getBoundingClientRect();
  const settings = header.getElementById('settings');
  return {
    note: note.classList.contains('hidden') || box.width === 0 ? '' : note.textContent,
    chooserOpen: !settings.classList.contains('hidden') && settings.getBoundingClientRect().height > 0,
    port: header.getElementById('ports').value,
    ports: [...header.getElementById('ports').options].map((option) => option.value),
    lamp: header.getElementById('module-border').className,
  };
}

// The ports of this machine's own serial hardware are listed too; only the units' ports and
// "<None>" are the test's.
function withoutHardware(shown) {
  return { ...shown, ports: shown.ports.filter((port) => port === '<None>' || [PORT, `COM${OTHER_COM}`].includes(port)) };
}

async function readHeader(app, predicate, what, ...args) {
  await app.page.evaluate(`window.portChoiceShown = ${portChoiceShown}`);
  return withoutHardware(await app.page.waitFor(predicate, { what, timeoutMs: 60000 }, ...args));
}

function savedModules(app) {
  const [project] = app.dataFiles('default.vdp');
  assert.ok(project, 'the default project was saved');
  return readProjectModules(project);
}

describe('first start without a chosen port', { timeout: 600000 }, () => {
  let app;

  before(async () => {
    app = await launchApp({ units: [{ board: 'qmr', com: COM }, { board: 'qmr', com: OTHER_COM }] });
    await app.bridge.ready();
    await app.page.send('Emulation.setDeviceMetricsOverride', VIEW);
  });

  test('two simulated units: the header says no port is chosen and the chooser is open', async () => {
    const shown = await readHeader(app, (ports) => {
      const current = window.portChoiceShown();
      return ports.every((port) => current.ports.includes(port)) && current.note !== '' ? current : undefined;
    }, 'the port note with both units listed', [PORT, `COM${OTHER_COM}`]);
    await app.page.screenshot('two-units-no-port');
    assert.deepEqual(shown, { note: NO_PORT_NOTE, chooserOpen: true, port: '<None>',
      ports: ['<None>', PORT, `COM${OTHER_COM}`], lamp: 'status off' });

    await app.close();
    // The file's text, escaped as XML.
    assert.deepEqual(savedModules(app).map((module) => module.port), ['&lt;None&gt;'],
      'the project still names no port');
  });

  test('one simulated unit and a project naming no port: the unit\'s port is chosen, shown and saved', async () => {
    // Only with the program closed: a unit that leaves while the program runs and has not had a
    // port chosen would leave the other as the only one, and that would be chosen at once.
    if (app.isRunning()) await app.close();
    await app.unit(OTHER_COM).stop();
    await app.restart();
    await app.bridge.ready();
    await app.page.send('Emulation.setDeviceMetricsOverride', VIEW);
    await waitForStack(app, { timeoutMs: 120000, what: 'the stack view filled from the chosen unit' });
    const shown = await readHeader(app, () => window.portChoiceShown(), 'the header');
    await app.page.screenshot('one-unit-chosen');
    assert.deepEqual(shown, { note: `${PORT} chosen: the only USB/ACM or simulated port`, chooserOpen: false,
      port: PORT, ports: ['<None>', PORT], lamp: 'status good' });

    await app.close();
    assert.deepEqual(savedModules(app).map((module) => module.port), [PORT], 'the project names the chosen port');
    assert.deepEqual(app.dialogsAsked(), [], 'the default project is saved without a question');
  });
});
