'use strict';
// The optical screen in the real application against simulated K57-QMR links, opened from the
// stack view's optical table and from the header's "Optical" entry: the rows each scenario makes
// distinctive, the lamps against the transceivers' own limits, the losses, and a statistics
// reset that clears the unit's counters. Screenshots at 1024x768 are kept as artefacts.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { launchApp } = require('./harness');

const COM = 9;
const PORT = `COM${COM}`;
const SCENARIOS_DIR = path.resolve(__dirname, '../../tools/unitsim/scenarios');

// Everything a check needs, read in one go from the optical screen.
function readOptical() {
  const cells = [...document.querySelectorAll('[id]')];
  return {
    path: location.pathname,
    texts: Object.fromEntries(cells.map((element) => [element.id, element.textContent.trim()])),
    classes: Object.fromEntries(cells.map((element) => [element.id, element.className])),
    farBorder: document.getElementById('remote_statistics').style.border,
  };
}

// The screen is filled once its preload has run and the near supply shows.
function opticalFilled() {
  if (!location.pathname.endsWith('/K57-QMR/optical.html') || document.getElementById('preload_data')) return undefined;
  const supply = document.getElementById('local_sfp1_voltage');
  return supply && supply.textContent !== 'ND' ? true : undefined;
}

function stackFilled() {
  const tile = document.getElementById('local_motherboard_header');
  return tile && tile.textContent.trim() === 'QMR' && !document.getElementById('preload_data') ? true : undefined;
}

async function openApp(scenario, options = {}) {
  const app = await launchApp({
    units: [{ board: 'qmr', com: COM, args: ['--scenario', path.join(SCENARIOS_DIR, scenario)] }],
    ...options,
  });
  await app.bridge.ready();
  await app.bridge.choosePort(PORT);
  await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 120000 });
  // What a technician sees on a 1024x768 screen.
  await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  return app;
}

// A real mouse click on an element of the header frame.
async function clickInHeader(app, selector) {
  const point = await app.page.waitFor((sel) => {
    const frame = document.getElementById('headerQMR');
    const element = frame && frame.contentDocument && frame.contentDocument.querySelector(sel);
    if (!element) return undefined;
    const outer = frame.getBoundingClientRect();
    const inner = element.getBoundingClientRect();
    if (inner.width === 0 || inner.height === 0) return undefined;
    return { x: outer.left + inner.left + inner.width / 2, y: outer.top + inner.top + inner.height / 2 };
  }, { what: `${selector} in the header` }, selector);
  const mouse = { x: point.x, y: point.y, button: 'left', clickCount: 1 };
  await app.page.send('Input.dispatchMouseEvent', { type: 'mouseMoved', x: point.x, y: point.y });
  await app.page.send('Input.dispatchMouseEvent', { type: 'mousePressed', ...mouse });
  await app.page.send('Input.dispatchMouseEvent', { type: 'mouseReleased', ...mouse });
}

function assertLoss(text, about) {
  const match = /^-(\d+\.\d\d) dB$/.exec(text);
  assert.ok(match, `loss reads "${text}"`);
  assert.ok(Math.abs(Number(match[1]) - about) <= 0.1, `${match[1]} is about ${about}`);
}

describe('optical screen: transceivers in warning and alarm, far receiving nothing', { timeout: 900000 }, () => {
  let app;

  before(async () => {
    app = await openApp('qmr-sfp-alarms.json', { dialogScript: ['confirm yes'] });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  test('opened from the stack view\'s optical table', async () => {
    await app.page.click('#optical_table');
    await app.page.waitFor(opticalFilled, { what: 'the filled optical screen', timeoutMs: 120000 });
    // One more pass, so that every row has seen fresh pages of both sides.
    await app.bridge.waitForEvents('replyrecvd', { since: await app.bridge.mark(), count: 8, timeoutMs: 60000 });
    const view = await app.page.evaluate(readOptical);
    await app.page.screenshot('optical-sfp-alarms');

    assert.equal(view.texts.local_sfp1_temperature_status, '');
    const lamps = {
      local_sfp1_temperature_status: 'status partial', local_sfp1_voltage_status: 'status partial',
      local_sfp1_bias_status: 'status error', local_sfp1_tx_power_status: 'status good',
      local_sfp1_rx_power_status: 'status good', remote_sfp1_voltage_status: 'status good',
      remote_sfp1_rx_power_status: 'status error',
      local_sfp1_link_present: 'status good', local_sfp1_link_fault: 'status off',
      remote_sfp1_link_present: 'status off', remote_sfp1_link_fault: 'status error',
      inbound_link1_status: 'status error', outbound_link1_status: 'status good',
      reset_local_statistics: 'btn primary vertical-center', reset_remote_statistics: 'btn primary vertical-center',
    };
    for (const [id, look] of Object.entries(lamps)) assert.equal(view.classes[id], look, id);

    const texts = {
      local_sfp1_voltage_low: '3.00 V', local_sfp1_voltage_high: '3.60 V',
      remote_sfp1_voltage_low: '3.20 V', remote_sfp1_voltage_high: '3.40 V',
      local_sfp1_temperature_high: '80.0°C', local_sfp1_bias_high: '60.0 mA',
      remote_sfp1_rx_power: '-∞ dBm', local_sfp1_wavelength: '1310 nm', remote_sfp1_wavelength: '1310 nm',
      local_sfp1_serial_number: 'KO2401150123', remote_sfp1_serial_number: 'KO2401150124',
      local_sfp1_link_loss_count: '2', local_sfp1_crc_error_count: '17', local_sfp1_data_rate: 'ND',
      // Nothing reaches the far receiver: the near-to-far loss cannot be told and keeps its ND.
      outbound_link1_loss: 'ND',
    };
    for (const [id, text] of Object.entries(texts)) assert.equal(view.texts[id], text, id);
    assert.match(view.texts.local_sfp1_voltage, /^\+3\.5[2-4] V$/);
    assert.match(view.texts.local_sfp1_bias, /^6[34]\.\d mA$/);
    assertLoss(view.texts.inbound_link1_loss, 3.9);
    assert.doesNotMatch(view.farBorder, /red/, 'the uplink works');
  });

  test('"Reset Console QMR Statistics" asks, then the near counters clear', async () => {
    await app.page.click('#reset_local_statistics');
    await app.page.waitFor(() => {
      const count = (id) => document.getElementById(id).textContent;
      return count('local_sfp1_link_loss_count') === '0' && count('local_sfp1_crc_error_count') === '0' &&
        document.getElementById('reset_local_statistics').className === 'btn primary vertical-center' ? true : undefined;
    }, { what: 'cleared near counters and a live button again', timeoutMs: 60000 });
    const asked = app.dialogsAsked().map(({ kind, title, text, answer }) => ({ kind, title, text, answer }));
    assert.deepEqual(asked, [{ kind: 'confirm', title: 'RESET STATISTICS', text: 'Are you sure?', answer: 'yes' }]);
    const view = await app.page.evaluate(readOptical);
    assert.notEqual(view.texts.remote_sfp1_crc_error_count, '0', 'the far side keeps its own count');
  });

  test('opened from the header\'s "Optical" entry, filled from the cache at once', async () => {
    await app.page.click('#backButton');
    await app.page.waitFor(stackFilled, { what: 'the stack view again', timeoutMs: 60000 });
    await clickInHeader(app, '#Nav-Optical');
    await app.page.waitFor(opticalFilled, { what: 'the optical screen from the header', timeoutMs: 60000 });
    const view = await app.page.evaluate(readOptical);
    assert.equal(view.classes.local_sfp1_bias_status, 'status error');
    assert.equal(view.texts.remote_sfp1_rx_power, '-∞ dBm');
  });
});

describe('optical screen: no transceiver in the near cage', { timeout: 900000 }, () => {
  let app;

  before(async () => {
    app = await openApp('qmr-near-sfp-absent.json');
  });

  after(async () => {
    if (app) await app.dispose();
  });

  test('near rows read N/A with dark lamps, the far transceiver as usual', async () => {
    await clickInHeader(app, '#Nav-Optical');
    await app.page.waitFor(opticalFilled, { what: 'the filled optical screen', timeoutMs: 120000 });
    await app.bridge.waitForEvents('replyrecvd', { since: await app.bridge.mark(), count: 8, timeoutMs: 60000 });
    const view = await app.page.evaluate(readOptical);
    await app.page.screenshot('optical-near-sfp-absent');
    for (const row of ['temperature', 'voltage', 'tx_power', 'rx_power', 'bias']) {
      const id = `local_sfp1_${row}`;
      assert.deepEqual([view.texts[`${id}_low`], view.texts[`${id}_high`], view.texts[id], view.classes[`${id}_status`]],
        ['N/A', 'N/A', 'N/A', 'status off'], row);
    }
    assert.equal(view.texts.local_sfp1_serial_number, 'N/A');
    assert.equal(view.texts.remote_sfp1_serial_number, 'KO2401150124');
    assert.equal(view.texts.remote_sfp1_rx_power, '-∞ dBm');
    assert.equal(view.texts.outbound_link1_loss, 'ND');
    assert.equal(view.texts.inbound_link1_loss, 'ND');
    assert.equal(view.classes.inbound_link1_status, 'status error');
    assert.equal(view.classes.outbound_link1_status, 'status error');
    assert.equal(view.classes.local_sfp1_link_present, 'status off');
  });
});
