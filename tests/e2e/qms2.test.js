'use strict';
// The QMS2 screens in the real application against simulated K57-QMS2 cards: chosen from the
// QMR header's board menu, the main view of each card type (each card a simulator on its own
// port, chosen in turn, and the view reloaded, since a view keeps the type it found), the
// advanced page's factory status and a snapshot saved and loaded back (a QMR snapshot refused),
// and back to the QMR board from the QMS2 header. Screenshots at 1024x768 are kept as artefacts.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const {
  launchApp, SCENARIOS_DIR, waitUntil, readScreen, clickInHeader, headerVerdict, assertTexts, assertClasses, assertMatches,
} = require('./harness');

const COM = 20;
const QMS2_MAIN = 'qrc:/html/K57-QMS2/main-view.html';
const STACK_VIEW = 'qrc:/html/K57-QMR/stack-view.html';

function scenarioArgs(scenario) {
  return ['--scenario', path.resolve(SCENARIOS_DIR, scenario)];
}

// Page side: the QMS2 main view has completed its first load.
function mainViewFilled() {
  const mode = document.getElementById('qms_card_mode');
  return location.pathname.endsWith('/K57-QMS2/main-view.html') && mode && mode.textContent !== 'ND' &&
    !document.getElementById('preload_data') ? true : undefined;
}

function waitForMainView(app) {
  return app.page.waitFor(mainViewFilled, { what: 'the filled QMS2 main view', timeoutMs: 120000 });
}

// Chooses an option of a header menu as the user does: value, then input and change events.
async function chooseInHeader(app, frameId, selector, value) {
  await app.page.waitFor((id, sel, wanted) => {
    const frame = document.getElementById(id);
    const menu = frame && frame.contentDocument && frame.contentDocument.querySelector(sel);
    if (!menu || ![...menu.options].some((option) => option.value === wanted)) return undefined;
    menu.value = wanted;
    menu.dispatchEvent(new Event('input', { bubbles: true }));
    menu.dispatchEvent(new Event('change', { bubbles: true }));
    return true;
  }, { what: `option ${value} of ${selector}` }, frameId, selector, value);
}

// The next card, running `scenario`, on a port of its own: the technician chooses its port and
// reloads the view.
let lastCom = COM;
async function switchCard(app, scenario) {
  lastCom += 1;
  await app.addUnit({ board: 'qms2', com: lastCom, args: scenarioArgs(scenario) });
  await app.bridge.choosePort(`COM${lastCom}`);
  await clickInHeader(app, '#Reload-Page', 'headerQMS2');
  await waitForMainView(app);
}

// Page side: the advanced page's factory status is filled and reading is possible.
function advancedFilled() {
  const code = document.getElementById('Reset_Code');
  return location.pathname.endsWith('/K57-QMS2/advanced.html') && code && code.textContent !== 'ND' &&
    !document.getElementById('read-btn').disabled ? true : undefined;
}

const FACTORY_IDS = ['uC_Diag_Status', 'EEPROM_WP_Status', 'PullDown_Resistor', 'Cause_LastReset', 'Reset_Code',
  'Mux_Address'];
const factoryStatus = (view) => FACTORY_IDS.map((id) => view.texts[id]);

function dialogsTitled(app, title) {
  return app.dialogsAsked().filter((dialog) => dialog.title === title).map(({ kind, text, answer }) => ({ kind, text, answer }));
}

// The snapshot file once the application has written it whole.
async function waitForFile(file) {
  return waitUntil(() => {
    try {
      const text = fs.readFileSync(file, 'utf8');
      JSON.parse(text);
      return text;
    } catch (error) {
      return undefined;
    }
  }, { what: `the snapshot ${file}`, timeoutMs: 60000 });
}

function waitForDialog(app, title, text) {
  return waitUntil(() => (app.dialogsAsked().some((dialog) => dialog.title === title && dialog.text === text) ?
    true : undefined), { what: `the dialog "${title}": "${text}"`, timeoutMs: 60000 });
}

// Optical readings drift a little: each shown with two decimals, within 0.2 dB of the model's.
function assertNear(view, readings) {
  for (const [id, value] of Object.entries(readings)) {
    assert.match(view.texts[id], /^-?\d+\.\d\d$/, id);
    assert.ok(Math.abs(Number(view.texts[id]) - value) <= 0.2, `${id} reads ${view.texts[id]}, about ${value}`);
  }
}

const rowsShown = (view, rows) => rows.filter((row) => !/\bhidden\b/.test(view.classes[row]));

const CARDS = [
  {
    scenario: 'qms2-console-msa.json', mode: 'Console, Single Receive Mode (MSA)',
    shown: ['wavelength_row', 'sfp_serial_row', 'tx_power_row', 'rx_power_row', 'tx_bias_row', 'link_table', 'link1_row'],
    hidden: ['link2_row', 'video2_row', 'rx_port1_row', 'tx_port1_row'],
    texts: { qms_description: 'Optical SFP', wavelength: '1310nm', sfp_serial_number: 'QS2A24010001', sw2_1: 'Off',
      sw7_4: 'On' },
    near: { tx_power: -3.0, rx_power: -9.0 },
    classes: { link1_rx: 'status good', tx_power_status: 'status good', led_j7_7: 'status good', led_j7_5: 'status off' },
  },
  {
    scenario: 'qms2-remote-msa.json', mode: 'Remote, Single Transmit Mode (MSA)',
    shown: ['wavelength_row', 'tx_power_row'], hidden: ['link_table', 'video2_row', 'tx_port1_row'],
    texts: { sw2_1: 'On' }, near: {}, classes: { led_j7_7: 'status off' },
  },
  {
    scenario: 'qms2-dual-channel.json', mode: 'Console, Dual Receive Mode (Non-MSA)',
    shown: ['rx_port1_row', 'rx_port2_row', 'link2_row', 'video2_row'],
    hidden: ['wavelength_row', 'sfp_serial_row', 'rx_power_row', 'tx_power_row', 'tx_bias_row'],
    texts: { qms_description: 'Dual Channel Optical SM Receiver', sw7_4: 'Off' },
    near: { rx_power_port1: -9.0, rx_power_port2: -10.2 },
    classes: { rx_power_port1_status: 'status good', rx_power_port2_status: 'status good', link2_rx: 'status good' },
  },
  {
    scenario: 'qms2-remote-dual.json', mode: 'Remote, Dual Transmit Mode (Non-MSA)',
    shown: ['wavelength_tx1_row', 'wavelength_tx2_row', 'tx_port1_row', 'tx_port2_row'],
    hidden: ['link_table', 'wavelength_row', 'tx_power_row'],
    texts: { wavelength_tx1: '1310nm', wavelength_tx2: '1310nm', qms_description: 'Dual Channel Optical SM Transmitter' },
    near: { tx_power_port1: -3.0, tx_power_port2: -3.4 }, classes: {},
  },
  {
    scenario: 'qms2-second-channel-absent.json', mode: 'Remote, Dual Transmit Mode (Non-MSA)',
    shown: ['wavelength_tx2_row'], hidden: [],
    texts: { wavelength_tx2: '1310nm' }, near: { tx_power_port1: -3.0 }, classes: {},
  },
  {
    scenario: 'qms2-undetermined.json', mode: 'Error',
    shown: ['wavelength_row', 'tx_power_row', 'link_table'], hidden: ['rx_port1_row', 'tx_port1_row'],
    texts: { tx_power: 'ND' }, near: {}, classes: {},
  },
];

describe('QMS2 screens', { timeout: 900000 }, () => {
  let app;

  before(async () => {
    app = await launchApp({
      units: [{ board: 'qms2', com: COM, args: scenarioArgs('qms2-console-msa.json') }],
      dialogScript: ['confirm yes'],
    });
    await app.bridge.ready();
    await app.bridge.choosePort(`COM${COM}`);
    await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  test('chosen in the QMR header\'s board menu, the main view fills in', async () => {
    await clickInHeader(app, '#settings-button');
    await chooseInHeader(app, 'headerQMR', '#boardtypes', 'K57-QMS2');
    await waitForMainView(app);
    assert.equal(await app.page.evaluate(() => localStorage.getItem('currentBoard')), QMS2_MAIN);
    const view = await readScreen(app);
    assert.equal(view.overflow, 0, 'nothing sticks out sideways at 1024 pixels');
    assertTexts(view, { qms_serial_number: 'QS2-000001', qms_pcb_part_number: 'PCB-3852-42', qms_firmware_revision: '21' });
    assertMatches(view, { input_voltage: /^1[12]\.\d\dV$/, chip_temperature: /^3\d\.\d\d°C$/ });
    assert.equal(view.texts.warning_label, 'Warning: Attached board does not identify as an QMS2.');
    assert.equal(await app.page.evaluate(() => document.getElementById('warning_label').style.display), 'none');
    // The stack view shown first had every read refused by the QMS2 unit; that says nothing here.
    assert.deepEqual(await app.page.evaluate(headerVerdict, 'headerQMS2'), { text: '', lamp: 'status good' });
  });

  for (const card of CARDS) {
    test(`card type of ${card.scenario}`, async () => {
      if (card !== CARDS[0]) await switchCard(app, card.scenario);
      const view = await readScreen(app);
      await app.page.screenshot(`qms2-${path.basename(card.scenario, '.json')}`);
      assert.equal(view.texts.qms_card_mode, card.mode);
      assert.deepEqual(rowsShown(view, card.shown), card.shown, 'rows shown');
      assert.deepEqual(rowsShown(view, card.hidden), [], 'rows hidden');
      assertTexts(view, card.texts);
      assertNear(view, card.near);
      assertClasses(view, card.classes);
    });
  }

  test('the advanced page shows the factory status of a card reporting a diagnostic error', async () => {
    lastCom += 1;
    await app.addUnit({ board: 'qms2', com: lastCom, args: scenarioArgs('qms2-diagnostic-error.json') });
    await app.bridge.choosePort(`COM${lastCom}`);
    await clickInHeader(app, '#Nav-Advanced', 'headerQMS2');
    await app.page.waitFor(advancedFilled, { what: 'the filled advanced page', timeoutMs: 120000 });
    const view = await readScreen(app);
    await app.page.screenshot('qms2-advanced');
    assert.deepEqual(factoryStatus(view), ['Error: SFP is not Responding', 'Enabled', 'Not Installed', 'Power-Up',
      '0x0082', '0x77']);
    await app.page.evaluate(() => { document.getElementById('i2c_addr').value = '57'; });
    await app.page.click('#read-btn');
    await app.page.waitFor(() => (document.getElementById('location').textContent === '57' &&
      document.getElementById('32').textContent === '4B' ? true : undefined), { what: 'slot 57 in the grid' });
  });

  test('a snapshot saved there loads back offline; a QMR snapshot is refused', async () => {
    const saved = path.join(app.sandbox.root, 'qms2-snapshot.json');
    app.appendDialogAnswers([`save ${saved}`]);
    await app.page.click('#save-button');
    const text = await waitForFile(saved);
    const snapshot = JSON.parse(text);
    assert.equal(snapshot.fileType, 'Data Snapshot: QMS2');
    assert.equal(snapshot.I2CData.local[0][0x55][1], '02');

    const qmrFile = path.join(app.sandbox.root, 'qmr-snapshot.json');
    fs.writeFileSync(qmrFile, JSON.stringify({ ...snapshot, fileType: 'Data Snapshot: QMR' }));
    app.appendDialogAnswers([`open ${qmrFile}`, 'alert ok']);
    await app.page.click('#loadSnapshot');
    // Port changes may have raised errors of their own; the snapshot's is the one looked for.
    await waitForDialog(app, 'ERROR', ' Snapshot is not for an QMS system');
    assert.deepEqual(dialogsTitled(app, 'ERROR').filter((dialog) => /Snapshot/.test(dialog.text)),
      [{ kind: 'alert', text: ' Snapshot is not for an QMS system', answer: 'ok' }]);

    app.appendDialogAnswers([`open ${saved}`, 'alert ok']);
    await app.page.click('#loadSnapshot');
    await app.page.waitFor(() => (sessionStorage.getItem('offline_mode') === 'true' &&
      document.getElementById('fileType').textContent === 'Data Snapshot: QMS2' ? true : undefined),
    { what: 'the snapshot offline', timeoutMs: 60000 });
    await app.page.waitFor(advancedFilled, { what: 'the advanced page from the snapshot', timeoutMs: 60000 });
    const view = await readScreen(app);
    await app.page.screenshot('qms2-advanced-offline');
    assert.deepEqual(factoryStatus(view), ['Error: SFP is not Responding', 'Enabled', 'Not Installed', 'Power-Up',
      '0x0082', '0x77']);
    assert.equal(view.texts.fileRevision, 'A4');

    app.appendDialogAnswers(['confirm yes']);
    await clickInHeader(app, '#Nav-Offline', 'headerQMS2');
    await app.page.waitFor(() => (sessionStorage.getItem('offline_mode') === 'false' ? true : undefined),
      { what: 'live data again', timeoutMs: 60000 });
    await app.page.waitFor(advancedFilled, { what: 'the advanced page live again', timeoutMs: 120000 });
  });

  test('"K57-QMR" in the QMS2 header goes back to the stack view', async () => {
    app.appendDialogAnswers(['confirm yes']);
    await clickInHeader(app, '#settings-button', 'headerQMS2');
    await chooseInHeader(app, 'headerQMS2', '#boardtypes', 'K57-QMR');
    await app.page.waitFor(() => (location.pathname.endsWith('/K57-QMR/stack-view.html') &&
      document.body.style.visibility === 'visible' ? true : undefined), { what: 'the stack view', timeoutMs: 60000 });
    assert.equal(await app.page.evaluate(() => localStorage.getItem('currentBoard')), STACK_VIEW);
    assert.deepEqual(dialogsTitled(app, 'Change Board Type'), [{ kind: 'confirm', text: 'Are you sure?', answer: 'yes' },
      { kind: 'confirm', text: 'Are you sure?', answer: 'yes' }]);
  });
});
