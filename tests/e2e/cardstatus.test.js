'use strict';
// The DX, EX and VDX status screens in the real application against one simulated K57-QMR link
// holding every card kind at both ends (tools/unitsim/scenarios/qmr-card-status.json): each
// screen is opened from its tile on the stack view, checked for the rows the scenario makes
// distinctive (hardware codes, link states, channel set-ups, LED options), its lamps and its
// buttons, and left with "Back". A statistics reset clears the card's counters in the simulated
// unit and on the screen. Screenshots at 1024x768 are kept as artefacts.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const {
  LIVE, launchQmrStack, ensureStack, backToStack, waitForScreen, waitForPass, readScreen, screenshotsDown,
  assertTexts, assertClasses, resetAndWaitForZeros,
} = require('./harness');

const COM = 11;

// Page side: the cells whose text is cut off.
function clippedCellsInPage() {
  return [...document.querySelectorAll('.card-table td, .card-table th')]
    .filter((cell) => cell.scrollWidth > cell.clientWidth + 1).map((cell) => cell.textContent);
}

async function readCardScreen(app) {
  return { ...await readScreen(app), clipped: await app.page.evaluate(clippedCellsInPage) };
}

describe('card status screens: DX, EX and VDX at both ends', { timeout: 900000 }, () => {
  let app;

  before(async () => {
    app = await launchQmrStack('qmr-card-status.json', { com: COM, dialogScript: ['confirm yes'] });
  });

  after(async () => {
    if (app) await app.dispose();
  });

  // Opens the screen behind a stack tile, waits for a fresh pass of both pages, reads it. A test
  // that failed on a card screen leaves it there: the next one starts from the stack view again.
  async function openFromTile(tile, screen, shot) {
    await ensureStack(app);
    await app.page.click(`#${tile}`);
    // A card screen is filled once its preload has run and both card modes show.
    await waitForScreen(app, screen, ['local_card_mode', 'remote_card_mode']);
    await waitForPass(app, 5);
    const view = await readCardScreen(app);
    await screenshotsDown(app, shot, { middleAbove: 200 });
    assert.equal(view.overflow, 0, 'no sideways scrolling at 1024 pixels');
    assert.deepEqual(view.clipped, [], 'no clipped cell');
    return view;
  }

  test('EX in MS1 (hardware code 0x20, far expansion link 1 down), then a console statistics reset', async () => {
    const view = await openFromTile('local_slot1_card1', 'EX-status.html', 'card-status-ex-ms1');
    assert.equal(view.search, '?module=local&slot=1&card=1');
    assertTexts(view, {
      cardName: 'EX:', slot_card: 'MS1', settings_button: 'Modify EX Settings',
      reset_local_statistics: 'Reset All EX Console Stats', reset_remote_statistics: 'Reset All EX Remote Stats',
      local_card_mode: 'CONSOLE', remote_card_mode: 'REMOTE', local_expansion_mode: 'DUAL',
      local_hardware_revision: 'Rev 7 or 8', local_fpga_firmware: 'K57-1016-01', local_micro_firmware: 'B2',
      local_assembly_part_number: 'K57-2016-00', local_serial_number: 'EX2405-0101', remote_serial_number: 'EX2405-0102',
      local_date_code: '20240517',
      local_cu1_link_speed: '1000BASE-T', local_cu1_link_duplex: 'FULL DUPLEX', local_cu1_master_slave: 'MASTER',
      remote_cu1_master_slave: 'SLAVE', local_cu2_link_speed: 'UNKNOWN', local_cu1_speed_sync: 'ENABLED',
      local_cu2_speed_sync: 'DISABLED', local_rail_1v8: 'N/A', local_rail_1v0: 'N/A',
      local_link1_loss_count: '3', local_link2_loss_count: '1', local_cu1_tx_dropped: '1520', local_cu1_rx_dropped: '37',
    });
    assertClasses(view, {
      local_link1_ready: 'status good', local_link1_fault: 'status off',
      remote_link1_ready: 'status off', remote_link1_fault: 'status error',
      local_link2_ready: 'status good', local_link2_fault: 'status off',
      local_cu1_link: 'status good', local_cu2_link: 'status off',
      local_vin_status: 'status good', local_rail_3v3_status: 'status good', local_vccaux_status: 'status good',
      local_fpga_junction_status: 'status good', local_rail_1v8_status: 'status off',
      local_led_j9_2: 'status good', local_led_j9_3: 'status off', local_led_j9_9: 'status off',
      settings_button: LIVE, reset_local_statistics: LIVE, reset_remote_statistics: LIVE,
    });
    assert.match(view.texts.local_vin, /^1[12]\.\d\d V$/);
    assert.match(view.texts.local_fpga_junction, /^4\d\.\d°C$/);
    assert.equal(view.texts.remote_cu1_speed_sync, undefined, 'near column only');

    await resetAndWaitForZeros(app, 'reset_local_statistics',
      ['local_link1_loss_count', 'local_link2_loss_count', 'local_cu1_tx_dropped', 'local_cu1_rx_dropped']);
    const after = await readCardScreen(app);
    assert.notEqual(after.texts.remote_cu1_tx_dropped, '0', 'the far card keeps its own count');
    await app.page.screenshot('card-status-ex-ms1-after-reset');
    await backToStack(app);
  });

  test('EX in MS2 opened from the far tile: hardware code 0x10 reads its own link registers', async () => {
    const view = await openFromTile('remote_slot1_card2', 'EX-status.html', 'card-status-ex-ms2');
    assert.equal(view.search, '?module=remote&slot=1&card=2');
    assertTexts(view, {
      slot_card: 'MS2', local_hardware_revision: 'Rev 5 or 6', remote_hardware_revision: 'Rev 5 or 6',
      local_cu1_link_speed: '100BASE-Tx', local_cu1_link_duplex: 'HALF DUPLEX', remote_cu1_link_speed: '100BASE-Tx',
      local_rail_1v8: '1.80 V', local_rail_1v0: '1.00 V',
    });
    assertClasses(view, { local_rail_1v8_status: 'status good', remote_link1_ready: 'status good',
      remote_link1_fault: 'status off' });
    await backToStack(app);
  });

  test('VDX in MS3 with both video channels', async () => {
    const view = await openFromTile('local_slot1_card3', 'VDX-status.html', 'card-status-vdx-ms3');
    assertTexts(view, {
      cardName: 'VDX:', slot_card: 'MS3', settings_button: 'Modify VDX Settings',
      reset_local_statistics: 'Reset All VDX Console Stats', reset_remote_statistics: 'Reset All VDX Remote Stats',
      local_hardware_revision: 'Rev 5', local_fpga_firmware: 'K57-1017-00',
      local_video1_direction: 'ENABLED INPUT', local_video2_direction: 'ENABLED OUTPUT',
      remote_video1_direction: 'ENABLED OUTPUT', remote_video2_direction: 'ENABLED INPUT',
      local_serial1_protocol: 'RS-232', local_serial2_termination: 'ENABLED', local_serial3_timeout: '1000 µs',
      local_serial4_protocol: 'RS-485', local_serial4_timeout: '500 µs', local_link_loss_count: '2',
      local_led_j9_2_name: 'J9:2: Video 1 Present', local_led_j9_9_name: 'J9:9: Expansion Fault',
    });
    assertClasses(view, {
      local_video1: 'status good', local_video2: 'status good', remote_video1: 'status good',
      local_link_ready: 'status good', local_link_fault: 'status off', local_led_j9_2: 'status good',
      local_led_j9_8: 'status good', local_led_j9_9: 'status off', reset_remote_statistics: LIVE,
    });
    await backToStack(app);
  });

  test('DX in LS1: the other LED option near, a programmed RS-485 time-out far', async () => {
    const view = await openFromTile('local_slot2_card1', 'DX-status.html', 'card-status-dx-ls1');
    assertTexts(view, {
      cardName: 'DX:', slot_card: 'LS1', settings_button: 'Modify DX Settings',
      local_card_mode: 'CONSOLE', remote_card_mode: 'REMOTE', local_hardware_revision: 'Rev 6',
      local_fpga_firmware: 'K57-1018-00', local_vin: 'N/A', local_rail_1v8: 'N/A',
      local_led_j9_2_name: 'J9:2: Expansion Link', local_led_j9_3_name: 'J9:3: Expansion Fault',
      remote_led_j9_2_name: 'J9:2: Serial Channel 1 Act.', remote_led_j9_9_name: 'J9:9: Expansion Fault',
      local_serial2_protocol: 'RS-422', local_serial2_termination: 'ENABLED', local_serial2_timeout: 'N/A',
      remote_serial2_protocol: 'RS-485', remote_serial2_termination: 'DISABLED', remote_serial2_timeout: '800 µs',
      local_serial4_timeout: '100 µs', local_serial6_protocol: 'DISABLED',
    });
    assertClasses(view, {
      local_vin_status: 'status off', local_rail_3v3_status: 'status good',
      local_link_ready: 'status good', local_link_fault: 'status off',
      local_led_j9_2: 'status good', local_led_j9_3: 'status off', remote_led_j9_8: 'status good',
      local_serial6_tx: 'status off', settings_button: LIVE,
    });
    assert.match(view.texts.local_rail_3v3, /^3\.\d\d V$/);
    assert.equal(view.texts.reset_local_statistics, undefined, 'a DX card has no reset');
    await backToStack(app);
  });
});
