'use strict';
// The optical screen in the real application against simulated K57-QMR links, opened from the
// stack view's optical table and from the header's "Optical" entry: the rows each scenario makes
// distinctive, the lamps against the transceivers' own limits, the losses, and a statistics
// reset that clears the unit's counters. Screenshots at 1024x768 are kept as artefacts.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  launchQmrStack, waitForScreen, backToStack, waitForPass, readScreen, clickInHeader, assertTexts, assertClasses,
  resetAndWaitForZeros, readLamps, assertLampsReadable,
} = require('./harness');

const COM = 9;

function openApp(scenario, options = {}) {
  return launchQmrStack(scenario, { com: COM, ...options });
}

// The screen is filled once its preload has run and the near supply shows.
function waitForOptical(app, timeoutMs) {
  return waitForScreen(app, 'optical.html', ['local_sfp1_voltage'], { timeoutMs });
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
    await waitForOptical(app, 120000);
    await waitForPass(app, 8);
    const view = await readScreen(app);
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
    assertClasses(view, lamps);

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
    assertTexts(view, texts);
    assert.match(view.texts.local_sfp1_voltage, /^\+3\.5[2-4] V$/);
    assert.match(view.texts.local_sfp1_bias, /^6[34]\.\d mA$/);
    assertLoss(view.texts.inbound_link1_loss, 3.9);
    assert.doesNotMatch(view.farBorder, /red/, 'the uplink works');

    // Without colour: each lamp's sign, and its tooltip with the reading and the limit it met.
    const titles = assertLampsReadable(await readLamps(app));
    assert.match(titles.local_sfp1_temperature_status, /^Temperature 7\d\.\d°C: above the high warning limit 75\.0°C$/);
    assert.match(titles.local_sfp1_voltage_status, /^Supply voltage 3\.5[2-4] V: above the high warning limit 3\.50 V$/);
    assert.match(titles.local_sfp1_bias_status, /^Bias current 6[34]\.\d mA: above the high alarm limit 60\.0 mA$/);
    assert.equal(titles.remote_sfp1_rx_power_status, 'Rx power -∞ dBm: below the low alarm limit -20.00 dBm');
    assert.match(titles.remote_sfp1_voltage_status, /^Supply voltage 3\.\d\d V: within the warning limits 3\.25 V to 3\.35 V$/);
    assertTexts({ texts: titles }, { local_sfp1_link_present: 'Optical Link Present: good',
      remote_sfp1_link_fault: 'Optical Link Fault: alarm', inbound_link1_status: 'Near to far: alarm',
      'module-border': 'Connected', uplinkStatus: 'Uplink: link up', downlinkStatus: 'Downlink: link fault' });
  });

  test('"Reset Console QMR Statistics" asks, then the near counters clear', async () => {
    await resetAndWaitForZeros(app, 'reset_local_statistics', ['local_sfp1_link_loss_count', 'local_sfp1_crc_error_count']);
    const view = await readScreen(app);
    assert.notEqual(view.texts.remote_sfp1_crc_error_count, '0', 'the far side keeps its own count');
  });

  test('opened from the header\'s "Optical" entry, filled from the cache at once', async () => {
    await backToStack(app);
    await clickInHeader(app, '#Nav-Optical');
    await waitForOptical(app, 60000);
    const view = await readScreen(app);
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
    await waitForOptical(app, 120000);
    await waitForPass(app, 8);
    const view = await readScreen(app);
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
