'use strict';
// The XFP screen in the real application against a simulated K57-XFP module running hot on a
// high rail: chosen on the board selection page, its values and lamps; then other boards on the
// same port and the board menus of the XFP and QMS2 headers: a QMS2 card does not answer the
// XFP probe (warning), the XFP header's "K57-QMS2" opens the QMS2 main view, a QMR unit does
// not answer the QMS2 view's "i" and "t" (warning), and the QMS2 header's "K57-QMR" goes back
// to the stack view. Each board is a simulator on its own port, chosen in turn. Screenshots at 1024x768 are kept as artefacts.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { launchApp, SCENARIOS_DIR, waitForStack, readScreen, assertTexts, assertClasses } = require('./harness');

const COM = 30;
const XFP_MAIN = 'qrc:/html/K57-XFP/XFP-main-view.html';
const QMS2_MAIN = 'qrc:/html/K57-QMS2/main-view.html';
const STACK_VIEW = 'qrc:/html/K57-QMR/stack-view.html';

function xfpFilled() {
  const vendor = document.getElementById('xfp_vendor_name');
  return location.pathname.endsWith('/K57-XFP/XFP-main-view.html') && vendor && vendor.textContent !== 'ND' &&
    !document.getElementById('preload_data') ? true : undefined;
}

function qms2Filled() {
  const mode = document.getElementById('qms_card_mode');
  return location.pathname.endsWith('/K57-QMS2/main-view.html') && mode && mode.textContent !== 'ND' &&
    !document.getElementById('preload_data') ? true : undefined;
}

function warningShown() {
  return document.getElementById('warning_label').style.display === 'grid' ? true : undefined;
}

async function chooseInHeader(app, frameId, value) {
  await app.page.waitFor((id, wanted) => {
    const frame = document.getElementById(id);
    const menu = frame && frame.contentDocument && frame.contentDocument.getElementById('boardtypes');
    if (!menu) return undefined;
    menu.value = wanted;
    menu.dispatchEvent(new Event('change', { bubbles: true }));
    return true;
  }, { what: `board type ${value}` }, frameId, value);
}

// Another board on a port of its own, chosen by the technician.
let lastCom = COM;
async function chooseOtherBoard(app, board) {
  lastCom += 1;
  await app.addUnit({ board, com: lastCom });
  await app.bridge.choosePort(`COM${lastCom}`);
}

describe('XFP screen and the board menus', { timeout: 900000 }, () => {
  let app;

  before(async () => {
    app = await launchApp({
      units: [{ board: 'xfp', com: COM, args: ['--scenario', path.resolve(SCENARIOS_DIR, 'xfp-out-of-range.json')] }],
      dialogScript: ['confirm yes', 'confirm yes'],
    });
    await app.bridge.ready();
    await app.bridge.choosePort(`COM${COM}`);
    await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  test('the XFP chosen on the board selection page shows its values and lamps', async () => {
    await app.page.evaluate(() => {
      localStorage.removeItem('currentBoard');
      location.href = 'qrc:/html/board-select.html';
    });
    await app.page.waitFor(() => (location.pathname.endsWith('/board-select.html') &&
      document.body.style.visibility === 'visible' ? true : undefined), { what: 'the board selection' });
    await app.page.evaluate(() => loadurl('XFP'));
    await app.page.waitFor(xfpFilled, { what: 'the filled XFP screen', timeoutMs: 120000 });
    assert.equal(await app.page.evaluate(() => localStorage.getItem('currentBoard')), XFP_MAIN);
    const view = await readScreen(app);
    await app.page.screenshot('xfp-out-of-range');
    assert.equal(view.overflow, 0, 'nothing sticks out sideways at 1024 pixels');
    assertTexts(view, {
      xfp_rx_power: '3.010', xfp_tx_power: '-3.010', xfp_gain: '22', xfp_pump_current: '1.5', xfp_rail_voltage: '3.31',
      xfp_reset_cause: '3', xfp_vendor_name: 'ACME', xfp_vendor_part_number: 'XFP-AMP-20',
      xfp_vendor_serial_number: 'XA2401009', xfp_application_firmware: '0x1A',
    });
    assert.match(view.texts.xfp_core_temperature, /^1(09|10|11)$/);
    assertClasses(view, { xfp_core_temperature_status: 'status error', xfp_rail_voltage_status: 'status error' });
    assert.match(view.classes.xfp_gain_status, /\bhidden\b/);
    assert.equal(await app.page.evaluate(() => document.getElementById('warning_label').style.display), 'none');
  });

  test('a QMS2 card on the port does not answer the XFP probe: warning', async () => {
    await chooseOtherBoard(app, 'qms2');
    await app.page.waitFor(warningShown, { what: 'the XFP warning', timeoutMs: 120000 });
    const view = await readScreen(app);
    await app.page.screenshot('xfp-on-a-qms2-card');
    assert.equal(view.texts.warning_label, 'Warning: Attached board does not identify as an XFP.');
  });

  test('"K57-QMS2" in the XFP header opens the QMS2 main view', async () => {
    await chooseInHeader(app, 'headerXFP', 'K57-QMS2');
    await app.page.waitFor(qms2Filled, { what: 'the filled QMS2 main view', timeoutMs: 120000 });
    assert.equal(await app.page.evaluate(() => localStorage.getItem('currentBoard')), QMS2_MAIN);
    assert.equal((await readScreen(app)).texts.qms_card_mode, 'Console, Single Receive Mode (MSA)');
  });

  test('a QMR unit on the port does not answer "i" and "t": warning on the QMS2 view', async () => {
    await chooseOtherBoard(app, 'qmr');
    await app.page.waitFor(warningShown, { what: 'the QMS2 warning', timeoutMs: 120000 });
    await app.page.screenshot('qms2-on-a-qmr-unit');
  });

  test('"K57-QMR" in the QMS2 header goes back to the stack view', async () => {
    await chooseInHeader(app, 'headerQMS2', 'K57-QMR');
    await waitForStack(app, { timeoutMs: 120000 });
    assert.equal(await app.page.evaluate(() => localStorage.getItem('currentBoard')), STACK_VIEW);
    const asked = app.dialogsAsked().filter((dialog) => dialog.title === 'Change Board Type');
    assert.deepEqual(asked.map(({ text, answer }) => ({ text, answer })),
      [{ text: 'Are you sure?', answer: 'yes' }, { text: 'Are you sure?', answer: 'yes' }]);
  });
});
