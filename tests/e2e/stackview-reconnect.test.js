'use strict';
// The stack view follows the unit that is on the port now: a unit replaced on the same port by
// one with other cards fills the tiles again, and a unit that falls silent shows its link
// readings dark ("ND") until it answers again; a unit replaced while another screen is open is
// the one the stack view shows on the way back. Prints the time from the port's return to the
// stack view showing the new unit.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { launchApp, waitForStack, backToStack, SCENARIOS_DIR } = require('./harness');

const COM = 14;
const PORT = `COM${COM}`;
const FIRST_UNIT = path.join(SCENARIOS_DIR, 'default-qmr.json');
const SECOND_UNIT = path.join(SCENARIOS_DIR, 'qmr-every-card-kind.json');
// Enough answers for the new stack to be read and polled a few times before the unit goes quiet,
// and a silence long enough to be past the header's freshness limit however slow the machine.
const ANSWERS_BEFORE_SILENCE = 200;
const SILENCE_S = 20;

function tileTexts() {
  const text = (id) => document.getElementById(id).textContent.trim();
  const tiles = {};
  for (const tile of document.querySelectorAll("[id*='_slot']")) {
    if (!tile.id.endsWith('_type') && getComputedStyle(tile).visibility !== 'hidden') {
      tiles[tile.id] = text(`${tile.id}_type`);
    }
  }
  return tiles;
}

function waitForTile(app, id, text, what) {
  return app.page.waitFor((tileId, wanted) => {
    const tile = document.getElementById(`${tileId}_type`);
    return tile && tile.textContent.trim() === wanted ? true : undefined;
  }, { timeoutMs: 120000, what }, id, text);
}

function waitForLink(app, live, what) {
  return app.page.waitFor((wantLive) => {
    const byId = (id) => document.getElementById(id);
    const lamps = ['outbound_link1_status', 'inbound_link1_status'].map((id) => byId(id).className);
    const losses = ['outbound_link1_loss', 'inbound_link1_loss'].map((id) => byId(id).textContent.trim());
    // The header's link lamps above the screen follow the same silence.
    const header = byId('headerQMR').contentDocument;
    lamps.push(...['uplinkStatus', 'downlinkStatus'].map((id) => header.getElementById(id).className));
    const shown = wantLive
      ? lamps.every((look) => look === 'status good') && losses.every((loss) => /^[+-]\d+\.\d\d dB$/.test(loss))
      : lamps.every((look) => look === 'status off') && losses.every((loss) => loss === 'ND dB');
    return shown ? true : undefined;
  }, { timeoutMs: 120000, what }, live);
}

const FIRST_TILES = {
  local_slot1_card2: 'MS2 - EX', local_slot2_card1: 'LS1 - DX',
  remote_slot1_card2: 'MS2 - EX', remote_slot2_card1: 'LS1 - DX',
};

// Unplugs the unit on the port and plugs in one running `args`; returns when the port is back,
// once the board has been seen connected to the new unit.
async function replaceUnit(app, args) {
  let since = await app.bridge.mark();
  await app.unit(COM).stop();
  await app.bridge.waitForEvents('board_status', { since, where: (status) => status !== 2, what: 'the board no longer connected', timeoutMs: 60000 });
  since = await app.bridge.mark();
  const back = Date.now();
  await app.addUnit({ board: 'qmr', com: COM, args });
  await app.bridge.waitForEvents('board_status', { since, where: (status) => status === 2, what: 'the new unit connected', timeoutMs: 60000 });
  return back;
}

test('a replaced unit refills the tiles and a silent one goes dark', { timeout: 600000 }, async () => {
  const app = await launchApp({ units: [{ board: 'qmr', com: COM, args: ['--scenario', FIRST_UNIT] }] });
  await app.bridge.ready();
  await app.bridge.choosePort(PORT);
  await waitForStack(app, { timeoutMs: 120000 });
  await app.page.send('Emulation.setDeviceMetricsOverride', { width: 1024, height: 768, deviceScaleFactor: 1, mobile: false });
  assert.deepEqual(await app.page.evaluate(tileTexts), FIRST_TILES);

  // The unit is unplugged and another one, with a VDX in MS1, takes its place on the port.
  const back = await replaceUnit(app,
    ['--scenario', SECOND_UNIT, '--silent-after', String(ANSWERS_BEFORE_SILENCE), '--silent-for', String(SILENCE_S)]);
  await waitForTile(app, 'local_slot1_card1', 'MS1 - VDX', 'the new unit\'s stack');
  await waitForTile(app, 'remote_slot1_card1', 'MS1 - VDX', 'the new unit\'s far stack');
  console.log(`figure: port back -> stack view showing the new unit ${Date.now() - back} ms`);
  await waitForLink(app, true, 'the new unit\'s link readings');
  const replaced = await app.page.evaluate(tileTexts);
  await app.page.screenshot('stack-view-replaced-unit');
  assert.deepEqual(replaced, {
    local_slot1_card1: 'MS1 - VDX', local_slot1_card2: 'MS2 - EX', local_slot2_card1: 'LS1 - DX',
    remote_slot1_card1: 'MS1 - VDX', remote_slot1_card2: 'MS2 - EX', remote_slot2_card1: 'LS1 - DX',
  });

  // The unit stops answering: its last link readings are not shown as current.
  await waitForLink(app, false, 'dark lamps and "ND" losses while the unit is silent');
  const dark = Date.now();
  await app.page.screenshot('stack-view-silent-unit');

  // It answers again: the readings come back, over the same stack.
  await waitForLink(app, true, 'the link readings after the unit answers again');
  console.log(`figure: stack view dark -> live again ${Date.now() - dark} ms (${SILENCE_S} s silence)`);
  await waitForTile(app, 'local_slot1_card1', 'MS1 - VDX', 'the stack after the silence');
  assert.deepEqual(await app.page.evaluate(tileTexts), replaced);

  // The first unit goes back on the port while the technician is on the motherboard screen: on
  // the way back, the stack view shows its cards, not the ones read before the swap.
  await app.page.click('#local_motherboard');
  await app.page.waitFor(() => (location.pathname.endsWith('/K57-QMR/motherboard.html') ? true : undefined),
    { what: 'the motherboard screen' });
  await replaceUnit(app, ['--scenario', FIRST_UNIT]);
  await backToStack(app);
  assert.deepEqual(await app.page.evaluate(tileTexts), FIRST_TILES);
  await app.page.screenshot('stack-view-after-swap-elsewhere');
});
