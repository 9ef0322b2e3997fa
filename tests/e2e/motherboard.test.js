'use strict';
// The motherboard status screen in the real application against simulated K57-QMR links, opened
// from the stack view's QMR tiles. Each launch runs a scenario whose near and far motherboards
// differ, so that one screen shows two cases of a row at once; the checks read what a technician
// sees (texts and lamp classes). A statistics reset goes through the dialog seam and must leave
// the unit's counters at zero on the screen. Screenshots at 1024x768 (top and bottom of the
// screen) are kept as artefacts.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  launchQmrStack, waitForScreen, waitForPass, readScreen, screenshotsDown, assertTexts, assertClasses,
  assertMatches, resetAndWaitForZeros, readLamps, assertLampsReadable,
} = require('./harness');

const COM = 11;
const L1_NOTE = '3G-SDI video is not compatible with L1 versions of the K57-QMR due to optical ' +
  'bandwidth limitations, please contact Rusk Varen for upgrade options.';

// Page side: the value cells still reading ND, and those whose text runs past their box (cut off
// or over their neighbours).
function valueCellsInPage() {
  const values = [...document.querySelectorAll('[id].value')];
  return {
    ndCells: values.filter((element) => element.textContent === 'ND').map((element) => element.id),
    overflowing: values.filter((element) => element.parentElement.scrollWidth > element.parentElement.clientWidth + 1)
      .map((element) => element.id),
  };
}

async function readMotherboard(app) {
  return { ...await readScreen(app), ...await app.page.evaluate(valueCellsInPage) };
}

function openMotherboard(scenario, options = {}) {
  return launchQmrStack(scenario, { com: COM, ...options });
}

async function showScreen(app, tile, name) {
  await app.page.click(`#${tile}`);
  await waitForScreen(app, 'motherboard.html', ['remote_vin_value']);
  await waitForPass(app, 15);
  // Open the expandable rows, so that their details are on the screenshots too.
  await app.page.evaluate(() => {
    for (const key of ['serial1', 'serial2', 'ethernet1']) {
      document.querySelector(`.motherboard-column[data-side='local'] tr.expandable[data-key='${key}']`).click();
    }
  });
  const view = await readMotherboard(app);
  await screenshotsDown(app, name, { top: `${name}-top` });
  return view;
}

function assertView(view, { texts = {}, classes = {}, matches = {} }) {
  assertTexts(view, texts);
  assertClasses(view, classes);
  assertMatches(view, matches);
  assert.deepEqual(view.ndCells, [], 'every value has been read');
  assert.deepEqual(view.overflowing, [], 'every value fits its cell');
  assert.ok(view.pageWidth <= 1024, `no sideways scrolling (${view.pageWidth} px)`);
}

describe('motherboard screen: FOS in manual mode and hidden rails near, video in and no Ethernet far',
  { timeout: 900000 }, () => {
    let app;

    before(async () => {
      app = await openMotherboard('qmr-motherboard-fos-manual.json');
    });

    after(async () => {
      if (app) await app.dispose();
    });

    test('opened from the near QMR tile', async () => {
      const view = await showScreen(app, 'local_motherboard', 'motherboard-fos-manual');
      assert.equal(view.search, '?module=local');
      assertView(view, {
        texts: {
          local_serial_number_value: 'QMR2401-0042', remote_serial_number_value: 'QMR2401-0043',
          local_assembly_value: '3852-ASY-00057', local_date_code_value: '20240115',
          local_fpga_firmware_value: 'K57-1012-04', local_fpga_revision_value: 'B4',
          remote_fpga_firmware_value: 'K57-1012-03', local_micro_firmware_value: 'B0',
          local_hardware_revision_value: 'Rev 9', remote_hardware_revision_value: 'Rev 6',
          local_speed_value: 'H1', local_card_mode_value: 'CONSOLE', remote_card_mode_value: 'REMOTE',
          local_device_dna_value: '001DB344097A215C',
          local_1v2_value: 'N/A', local_1v0_value: 'N/A',
          local_fos_mode_value: 'MANUAL', local_fos_fiber_value: 'FIBER A', local_fos_errors_value: '0',
          remote_fos_mode_value: 'N/A',
          local_J93_name: 'J9:3: External Control', local_J96_name: 'J9:6: Auto/Switch Mode',
          remote_J93_name: 'J9:3: Optical Link Fault', remote_J96_name: 'J9:6: Serial Ch1 Rx Activity',
          local_video1_direction: 'OUTPUT', local_video1_format: 'HD-SDI 1080i 59.94Hz',
          remote_video1_direction: 'INPUT', remote_video1_format: 'HD-SDI 1080p 59.94Hz',
          local_ethernet1_speed: '1000BASE-T', local_ethernet1_duplex: 'FULL DUPLEX',
          local_ethernet1_master: 'MASTER', remote_ethernet1_speed: 'NOT LINKED',
          remote_ethernet1_master: 'NOT LINKED',
          local_serial2_format: 'RS-422', local_serial2_termination: 'ENABLED',
          remote_serial2_format: 'RS-485', remote_serial2_timeout: '500 µs',
          local_serial1_timeout: 'N/A',
        },
        classes: {
          local_1v2_status: 'status off', local_1v0_status: 'status off', remote_1v0_status: 'status good',
          local_vin_status: 'status good', local_junction_status: 'status good',
          local_transceiver_status: 'status good', remote_transceiver_status: 'status good',
          local_ethernet1_link: 'status good', remote_ethernet1_link: 'status off',
          local_link_present_value: 'status good', local_link_fault_value: 'status off',
          local_J92_status: 'status good', local_J93_status: 'status off',
          reset_local_statistics: 'btn primary vertical-center',
          reset_remote_statistics: 'btn primary vertical-center', settings_button: 'btn primary vertical-center',
        },
        // Each kind of value in one form on both sides: volts to the hundredth, degrees to the
        // tenth, limits included.
        matches: { local_vin_value: /^1[12]\.\d\d V$/, remote_vin_value: /^1[12]\.\d\d V$/,
          local_vin_high: /^13\.00 V$/, remote_1v0_value: /^(0\.99|1\.0[01]) V$/,
          local_junction_value: /^4\d\.\d°C$/, remote_junction_value: /^\d\d\.\d°C$/,
          local_junction_low: /^-40\.0°C$/, remote_junction_high: /^100\.0°C$/,
          local_transceiver_value: /^3\d\.\d°C$/, remote_transceiver_value: /^\d\d\.\d°C$/,
          local_transceiver_low: /^-?\d+\.\d°C$/, remote_transceiver_high: /^\d+\.\d°C$/ },
      });

      // Without colour: each lamp's sign, and its tooltip with the reading and its limits.
      const titles = assertLampsReadable(await readLamps(app));
      assertMatches({ texts: titles }, {
        local_vin_status: /^VIN 1[12]\.\d\d V: within the alarm limits \d+\.\d\d V to 13\.00 V$/,
        local_junction_status: /^FPGA junction 4\d\.\d°C: within the alarm limits -40\.0°C to 100\.0°C$/,
        local_transceiver_status: /^Transceiver 3\d\.\d°C: within the warning limits -?\d+\.\d°C to \d+\.\d°C$/,
      });
      assertTexts({ texts: titles }, { local_1v2_status: '+1.2 V: off', local_ethernet1_link: 'Channel 1, Link: good',
        remote_ethernet1_link: 'Channel 1, Link: off', local_J92_status: 'J9:2: Optical Link Valid: good' });
    });
  });

describe('motherboard screen: 3G on an L1 board with FOS automatic near, link fault far', { timeout: 900000 }, () => {
  let app;

  before(async () => {
    app = await openMotherboard('qmr-motherboard-l1-far-fault.json', { dialogScript: ['confirm yes'] });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  test('opened from the far QMR tile', async () => {
    const view = await showScreen(app, 'remote_motherboard', 'motherboard-l1-far-fault');
    assert.equal(view.search, '?module=remote');
    assertView(view, {
      texts: {
        local_speed_value: 'L1', remote_speed_value: 'H1', local_video1_format: L1_NOTE,
        remote_video1_format: 'HD-SDI 1080i 59.94Hz',
        local_fos_mode_value: 'AUTOMATIC', local_fos_fiber_value: 'FIBER A',
        local_hardware_revision_value: 'Rev 6',
      },
      matches: { local_1v2_value: /^1\.(19|20|21) V$/ },
      classes: {
        local_link_fault_value: 'status off', remote_link_fault_value: 'status error',
        remote_link_present_value: 'status good', remote_J93_status: 'status error',
        local_ethernet1_dropped: 'status off', remote_ethernet1_dropped: 'status error',
      },
    });
  });

  test('far counters climb while its link is down', async () => {
    const count = (id) => app.page.evaluate((cell) => Number(document.getElementById(cell).textContent), id);
    const before = await count('remote_link_loss_count_value');
    await app.page.waitFor((was) => Number(document.getElementById('remote_link_loss_count_value').textContent) > was
      ? true : undefined, { what: 'a higher far link loss count', timeoutMs: 30000 }, before);
    assert.ok(await count('remote_crc_count_value') > 0);
  });

  test('"Reset All QMR Console Stats" asks, then the near counters read 0', async () => {
    const near = await readMotherboard(app);
    assert.notEqual(near.texts.local_crc_count_value, '0', 'the near unit has counted before');
    await resetAndWaitForZeros(app, 'reset_local_statistics', ['local_link_loss_count_value', 'local_crc_count_value',
      'local_ethernet1_tx_dropped', 'local_ethernet1_rx_dropped']);
    // A healthy near link counts nothing more; the far side keeps counting.
    await waitForPass(app, 15);
    const view = await readMotherboard(app);
    assert.equal(view.texts.local_crc_count_value, '0');
    assert.notEqual(view.texts.remote_crc_count_value, '0');
    await app.page.screenshot('motherboard-after-reset');
  });
});
