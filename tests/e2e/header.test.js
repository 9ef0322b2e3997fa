'use strict';
// The QMR page header on the stack view in the real application: the connection lamp follows
// the board, the activity lamps flash with the traffic, the port menu reaches the module, and a
// declined board-type change leaves the screen as it was.
const { describe, test, before } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { spawnSync } = require('node:child_process');
const { launchApp, sleep, clickInHeader } = require('./harness');

const COM = 8;
const PORT = `COM${COM}`;
const STACK_VIEW = 'qrc:/html/K57-QMR/stack-view.html';
const SCENARIO = path.resolve(__dirname, '../../tools/unitsim/scenarios/qmr-matched-stacks.json');

// The header is a frame of the screen; this runs in the screen's document.
function headerLooks() {
  const header = document.getElementById('headerQMR').contentDocument;
  const look = (id) => header.getElementById(id).className;
  return {
    connection: look('module-border'), uplink: look('uplinkStatus'), downlink: look('downlinkStatus'),
    uplinkArrow: look('uplinkArrow'), downlinkArrow: look('downlinkArrow'), boardType: header.getElementById('boardtypes').value,
    ports: [...header.getElementById('ports').options].map((option) => option.value), port: header.getElementById('ports').value,
  };
}

// The application holds its port with an exclusive flock; the port is free once another process
// can take that lock.
async function waitUntilPortFree(pty) {
  const deadline = Date.now() + 60000;
  for (;;) {
    const taken = spawnSync('flock', ['--nonblock', '--exclusive', pty, 'true']);
    if (taken.status === 0) return;
    if (Date.now() > deadline) assert.fail(`${pty} is still held by the application`);
    await sleep(100);
  }
}

// Chooses an option of a header menu as the user does: value, then input and change events.
async function chooseInHeader(app, selector, value) {
  await app.page.waitFor((sel, wanted) => {
    const menu = document.getElementById('headerQMR').contentDocument.querySelector(sel);
    if (!menu || ![...menu.options].some((option) => option.value === wanted)) return false;
    menu.value = wanted;
    menu.dispatchEvent(new Event('input', { bubbles: true }));
    menu.dispatchEvent(new Event('change', { bubbles: true }));
    return true;
  }, { what: `option ${value} of ${selector}` }, selector, value);
}

describe('QMR page header', { timeout: 600000 }, () => {
  let app;

  before(async () => {
    app = await launchApp({
      // A second unit, so that the program leaves the choice of port to the technician.
      units: [{ board: 'qmr', com: COM, args: ['--scenario', SCENARIO] }, { board: 'qmr', com: COM + 1 }],
      dialogScript: ['confirm cancel'],
    });
    await app.bridge.ready();
    // Chosen in the header's own menu, as a technician does: the menu then shows the choice
    // (the bridge's port choice reaches the menu only with the next port list).
    const since = await app.bridge.mark();
    await chooseInHeader(app, '#ports', PORT);
    await app.bridge.waitForEvents('board_status', { since, where: (status) => status === 2, what: 'the board connected', timeoutMs: 60000 });
    // The checks below run in the page and share this reader; the page is not replaced here.
    await app.page.evaluate(`window.headerLooks = ${headerLooks}`);
  });

  test('the connection lamp is green and the link lamps light once the stack is read', async () => {
    const looks = await app.page.waitFor(() => {
      const current = headerLooks();
      return current.connection === 'status good' && current.uplink === 'status good' ? current : undefined;
    }, { what: 'a green connection lamp and link lamps', timeoutMs: 120000 });
    assert.equal(looks.downlink, 'status good');
    assert.ok(!looks.uplinkArrow.includes('hidden') && !looks.downlinkArrow.includes('hidden'), 'the arrows are shown');
    assert.ok(looks.ports.includes(PORT) && looks.ports.includes('<None>'), `the port menu lists the ports (${looks.ports})`);
    assert.equal(looks.port, PORT);
    await app.page.screenshot('header-connected');
  });

  test('the send and receive lamps flash in turn with the traffic', async () => {
    // Samples the lamps until each has been seen lit alone (the polling keeps the traffic going),
    // within a bound a slow machine never reaches.
    await app.page.evaluate(() => {
      const header = document.getElementById('headerQMR').contentDocument;
      window.__lampStates = new Set();
      window.__lampSampler = setInterval(() => window.__lampStates.add(
        `${header.getElementById('send-led').className}|${header.getElementById('recv-led').className}`), 5);
    });
    try {
      await app.page.waitFor(() => window.__lampStates.has('comms good|comms off') && window.__lampStates.has('comms off|comms good'),
        { what: 'each lamp lit alone', timeoutMs: 60000 });
    } finally {
      const seen = await app.page.evaluate(() => { clearInterval(window.__lampSampler); return [...window.__lampStates]; });
      assert.ok(!seen.includes('comms good|comms good'), `never both at once (${seen})`);
    }
  });

  test('choosing "<None>" in the header darkens the lamps and releases the unit; choosing the port again reconnects', async () => {
    await clickInHeader(app, '#settings-button');
    let since = await app.bridge.mark();
    await chooseInHeader(app, '#ports', '<None>');
    const looks = await app.page.evaluate(headerLooks);
    assert.equal(looks.connection, 'status off');
    assert.equal(looks.uplink, 'hidden status off');
    assert.equal(looks.downlink, 'hidden status off');
    assert.ok(looks.uplinkArrow.includes('hidden') && looks.downlinkArrow.includes('hidden'));
    await app.bridge.waitForEvents('board_status', { since, where: (status) => status === 3, what: 'the board lost (3) with its port' });
    await waitUntilPortFree(app.unit(COM).pty);
    await app.page.screenshot('header-no-port');

    since = await app.bridge.mark();
    await chooseInHeader(app, '#ports', PORT);
    await app.bridge.waitForEvents('board_status', { since, where: (status) => status === 2, what: 'the board connected again', timeoutMs: 60000 });
    await app.page.waitFor(() => headerLooks().connection === 'status good', { what: 'a green connection lamp again' });
  });

  test('declining a board-type change stays on the stack view with "K57-QMR" chosen', async () => {
    await clickInHeader(app, '#settings-button');
    await chooseInHeader(app, '#boardtypes', 'K57-QMS2');
    await app.page.evaluate('window.__varenBeforeTheChoice = true');
    await app.page.waitFor(() => headerLooks().boardType === 'K57-QMR', { what: 'the board menu back on K57-QMR' });
    // Absence is the point: a navigation would start right after the answer, so a generous
    // while later the same document must still be shown.
    await sleep(2000);
    assert.deepEqual(await app.page.evaluate(() => [location.href, window.__varenBeforeTheChoice === true]), [STACK_VIEW, true]);
    const asked = app.dialogsAsked().filter((dialog) => dialog.title === 'Change Board Type');
    assert.deepEqual(asked.map(({ kind, text, answer }) => ({ kind, text, answer })),
      [{ kind: 'confirm', text: 'Are you sure?', answer: 'cancel' }]);
    assert.equal(await app.page.evaluate(() => localStorage.getItem('currentBoard')), null);
  });
});
