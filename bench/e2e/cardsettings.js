#!/usr/bin/env node
'use strict';
// A one-toggle card settings change against a simulated K57-QMR holding a DX, an EX and a VDX
// card at both ends, at a real unit's line rate (115200 baud): on each card's settings screen one
// setting is flipped and saved, the confirmation answered through the dialog seam. Figure, per
// card and round: the time from the answered confirmation (the moment the seam recorded the
// question) to the reloaded settings screen showing the new state, filled and unlocked. The
// cards need a pause after every write, so the save's write list dominates.
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/cardsettings.js
// VAREN_BENCH_ROUNDS sets the saves measured per card (default 2).
const fs = require('node:fs');
const path = require('node:path');

const { runBenchmark } = require('./benchapp');

const COM = 1;
const BAUD = 115200;
const rounds = Number(process.env.VAREN_BENCH_ROUNDS || 2);
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'qmr-every-card-kind.json');
const STACK_VIEW = '/K57-QMR/stack-view.html';

// Each card's screen and the toggle flipped (a terminated RS-422 channel, an advertised link).
const CARDS = [
  { card: 'DX', address: 'qrc:/html/K57-QMR/settings/DX-settings.html?module=local&slot=2&card=1',
    toggle: 'local_DXCH2_120Term' },
  { card: 'EX', address: 'qrc:/html/K57-QMR/settings/EX-settings.html?module=local&slot=1&card=2',
    toggle: 'remote_10BTHALF_enabled_CU1' },
  { card: 'VDX', address: 'qrc:/html/K57-QMR/settings/VDX-settings.html?module=local&slot=1&card=1',
    toggle: 'local_VDXCH2_120Term' },
];

function stackFilled(page) {
  const tile = document.getElementById('local_motherboard_header');
  return location.pathname.endsWith(page) && tile && tile.textContent.trim() === 'QMR' &&
    !document.getElementById('preload_data') ? true : undefined;
}

// Runs in the page: the settings screen filled and unlocked, its toggle showing `checked` (any
// state when null): the time it was seen, else undefined.
function settingsShown(address, toggle, checked) {
  const probe = document.getElementById('local_boardconfig_console');
  const input = document.getElementById(toggle);
  const ready = location.href.endsWith(address.replace(/^qrc:/, '')) && probe && !probe.disabled && input &&
    document.body.style.visibility === 'visible' && (checked === null || input.checked === checked);
  return ready ? Date.now() : undefined;
}

function flip(id) {
  const input = document.getElementById(id);
  input.checked = !input.checked;
  input.dispatchEvent(new Event('change'));
  return input.checked;
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function oneSave(app, entry) {
  const asked = `${app.dialogScriptPath}.asked`;
  const askedBefore = app.dialogsAsked().length;
  const wanted = await app.page.evaluate(flip, entry.toggle);
  await app.page.click('#save_button');
  const shownAt = await app.page.waitFor(settingsShown,
    { what: `the reloaded ${entry.card} settings`, timeoutMs: 300000, intervalMs: 10 }, entry.address, entry.toggle, wanted);
  if (app.dialogsAsked().length !== askedBefore + 1) throw new Error('the save asked no confirmation');
  return shownAt - fs.statSync(asked).mtimeMs;
}

async function measure(app) {
  await app.start();
  await app.bridge.ready();
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 180000 }, STACK_VIEW);
  console.log(`card settings against a simulated K57-QMR at ${BAUD} baud (${path.basename(scenario)}): ` +
    `one toggle flipped and saved, ${rounds} rounds per card`);
  console.log('  card  confirmed to reloaded screen (each round)   median');
  for (const entry of CARDS) {
    await app.page.evaluate(`location.href = ${JSON.stringify(entry.address)}`);
    await app.page.waitFor(settingsShown, { what: `the filled ${entry.card} settings`, timeoutMs: 120000 },
      entry.address, entry.toggle, null);
    const times = [];
    for (let round = 1; round <= rounds; round += 1) times.push(await oneSave(app, entry));
    console.log(`  ${entry.card.padEnd(4)}  ${times.map((ms) => `${ms.toFixed(0)} ms`).join(', ').padEnd(42)}` +
      `${median(times).toFixed(0)} ms`);
  }
}

runBenchmark({
  units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }],
  dialogScript: Array.from({ length: rounds * CARDS.length }, () => 'confirm yes'),
}, measure);
