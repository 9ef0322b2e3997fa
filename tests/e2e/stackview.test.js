'use strict';
// The QMR stack view in the real application, one simulated K57-QMR link per scenario of
// tools/unitsim/scenarios: the tiles of both stacks, the optical link with its lamps and losses,
// the header's link lamps and the warnings a technician must see. A screenshot of each scenario
// is kept as an artefact.
const { describe, test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { launchApp } = require('./harness');

const COM = 7;
const PORT = `COM${COM}`;
const SCENARIOS_DIR = path.resolve(__dirname, '../../tools/unitsim/scenarios');

const MATCHED_TILES = {
  local_slot1_card2_type: 'MS2 - EX', local_slot2_card1_type: 'LS1 - DX',
  remote_slot1_card2_type: 'MS2 - EX', remote_slot2_card1_type: 'LS1 - DX',
  local_motherboard_header: 'QMR', remote_motherboard_header: 'QMR',
};
const ALL_POSITIONS = ['local', 'remote'].flatMap((side) => [1, 2].flatMap((slot) =>
  [1, 2, 3, 4].map((card) => `${side}_slot${slot}_card${card}`)));
const hiddenExcept = (...shown) => ALL_POSITIONS.filter((tile) => !shown.includes(tile));

// Loss figures drift by a few hundredths of a dB as the simulated transmitters wander.
const LOSS_TOLERANCE = 0.1;

const SCENARIOS = [
  {
    file: 'qmr-matched-stacks.json',
    tiles: MATCHED_TILES,
    hidden: hiddenExcept('local_slot1_card2', 'local_slot2_card1', 'remote_slot1_card2', 'remote_slot2_card1'),
    messages: [],
    lamps: { inbound_link1_status: 'status good', outbound_link1_status: 'status good' },
    header: { uplinkStatus: 'status good', downlinkStatus: 'status good' },
    losses: { outbound_link1_loss: 3.3, inbound_link1_loss: 3.9 },
  },
  {
    file: 'qmr-far-stack-empty.json',
    tiles: { local_slot1_card2_type: 'MS2 - EX', local_slot2_card1_type: 'LS1 - DX',
      remote_slot1_card2_type: 'MS2 - Not Connected', remote_slot2_card1_type: 'LS1 - Not Connected' },
    hidden: hiddenExcept('local_slot1_card2', 'local_slot2_card1', 'remote_slot1_card2', 'remote_slot2_card1'),
    messages: [['MS2msg', 'Warning: MS2 cards are different.'], ['LS1msg', 'Warning: LS1 cards are different.']],
  },
  {
    file: 'qmr-dx-as-ax.json',
    tiles: { local_slot2_card3_type: 'LS3 - DX', remote_slot2_card3_type: 'LS3 - DX' },
    messages: [['localLS3AXmsg', 'Warning: Near LS3 is configured as an AX.']],
  },
  {
    file: 'qmr-near-as-remote.json',
    tiles: MATCHED_TILES,
    messages: [['localQMRCFGmsg', 'Warning: Near QMR is configured as a Remote.']],
  },
  {
    file: 'qmr-far-receives-nothing.json',
    tiles: MATCHED_TILES,
    messages: [],
    lamps: { inbound_link1_status: 'status error', outbound_link1_status: 'status good' },
    header: { uplinkStatus: 'status good', downlinkStatus: 'status error' },
    // Nothing received: the near-to-far loss cannot be computed and keeps its first text.
    texts: { outbound_link1_loss: 'ND dB' },
    losses: { inbound_link1_loss: 3.9 },
  },
  {
    file: 'qmr-link-fault.json',
    tiles: MATCHED_TILES,
    messages: [],
    lamps: { outbound_link1_status: 'status error', inbound_link1_status: 'status good' },
    header: { uplinkStatus: 'status error', downlinkStatus: 'status good' },
    farBorder: true,
  },
  {
    file: 'qmr-answers-z.json',
    tiles: MATCHED_TILES,
    messages: [['warning_label', 'Warning: Attached board does not identify as an QMR.']],
  },
  {
    file: 'qmr-external-calibration.json',
    tiles: MATCHED_TILES,
    messages: [],
    losses: { outbound_link1_loss: 3.5, inbound_link1_loss: 3.6 },
  },
];

const ALL_MESSAGES = ['warning_label', ...['MS', 'LS'].flatMap((kind) => [1, 2, 3, 4].map((n) => `${kind}${n}msg`)),
  ...['local', 'remote'].flatMap((side) => [1, 2, 3, 4].map((n) => `${side}LS${n}AXmsg`)),
  ...['local', 'remote'].flatMap((side) => ['QMR', 'MS1', 'MS2', 'MS3', 'MS4', 'LS1', 'LS2', 'LS3', 'LS4']
    .map((position) => `${side}${position}CFGmsg`))];

// Everything a check needs, read in one go from the page and its header frame.
function readStackView() {
  const byId = (id) => document.getElementById(id);
  const header = byId('headerQMR') && byId('headerQMR').contentDocument;
  const shown = (element) => Boolean(element) && element.getClientRects().length > 0 &&
    getComputedStyle(element).visibility !== 'hidden';
  const ids = [...document.querySelectorAll('[id]')].map((element) => element.id);
  return {
    texts: Object.fromEntries(ids.map((id) => [id, byId(id).textContent.trim()])),
    classes: Object.fromEntries(ids.map((id) => [id, byId(id).className])),
    shown: ids.filter((id) => shown(byId(id))),
    header: header ? Object.fromEntries([...header.querySelectorAll('[id]')].map((element) => [element.id, element.className])) : {},
    farBorder: byId('remote_statistics').style.border,
    preloadDone: !byId('preload_data'),
  };
}

async function waitForFilledStack(app) {
  return app.page.waitFor(() => {
    const tile = document.getElementById('local_motherboard_header');
    return tile && tile.textContent.trim() === 'QMR' && !document.getElementById('preload_data') ? true : undefined;
  }, { what: 'the filled stack view', timeoutMs: 120000 });
}

describe('stack view against simulated K57-QMR links', { timeout: 1800000 }, () => {
  for (const scenario of SCENARIOS) {
    describe(scenario.file, () => {
      let app;
      let view;

      before(async () => {
        const scenarioFile = path.join(SCENARIOS_DIR, scenario.file);
        app = await launchApp({ units: [{ board: 'qmr', com: COM, args: ['--scenario', scenarioFile] }] });
        await app.bridge.ready();
        await app.bridge.choosePort(PORT);
        await waitForFilledStack(app);
        // One more polling pass, so that every element has seen fresh pages of both sides.
        await app.bridge.waitForEvents('replyrecvd', { since: await app.bridge.mark(), count: 30, timeoutMs: 120000 });
        view = await app.page.evaluate(readStackView);
        await app.page.screenshot(`stack-view-${path.basename(scenario.file, '.json')}`);
      });

      after(async () => {
        if (app) await app.dispose();
      });

      test('tiles', () => {
        for (const [id, text] of Object.entries(scenario.tiles)) {
          assert.equal(view.texts[id], text, id);
          assert.ok(view.shown.includes(id), `${id} is shown`);
        }
        for (const tile of scenario.hidden || []) assert.ok(!view.shown.includes(tile), `${tile} is hidden`);
        for (const [id, text] of Object.entries(scenario.tiles)) {
          const tile = id.replace(/_type$|_header$/, '');
          const clickable = !text.endsWith('Not Connected');
          assert.equal(/expansion-card|grid-item motherboard$/.test(view.classes[tile]), clickable, `${tile} look: ${view.classes[tile]}`);
        }
      });

      test('warnings', () => {
        const expected = new Map(scenario.messages);
        for (const id of ALL_MESSAGES) {
          assert.equal(view.shown.includes(id), expected.has(id), `${id} shown: ${view.shown.includes(id)}`);
          if (expected.has(id)) assert.equal(view.texts[id], expected.get(id));
        }
        const boxes = { expansionsTable: /^(MS|LS)\dmsg$/, isAXConfigured: /AXmsg$/, isBoardConfiguredWrong: /CFGmsg$/ };
        for (const [box, pattern] of Object.entries(boxes)) {
          const wanted = scenario.messages.some(([id]) => pattern.test(id));
          assert.equal(view.shown.includes(box), wanted, `${box} shown`);
        }
      });

      test('optical link', () => {
        for (const [id, look] of Object.entries(scenario.lamps || {})) assert.equal(view.classes[id], look, id);
        for (const [id, look] of Object.entries(scenario.header || {})) assert.equal(view.header[id], look, `header ${id}`);
        for (const [id, text] of Object.entries(scenario.texts || {})) assert.equal(view.texts[id], text, id);
        for (const [id, loss] of Object.entries(scenario.losses || {})) {
          const match = /^\+(\d+\.\d\d) dB$/.exec(view.texts[id]);
          assert.ok(match, `${id} reads "${view.texts[id]}"`);
          assert.ok(Math.abs(Number(match[1]) - loss) <= LOSS_TOLERANCE, `${id} ${match[1]} is about ${loss}`);
        }
        if (scenario.farBorder !== undefined) {
          assert.match(view.farBorder, scenario.farBorder ? /3px inset red/ : /^$|initial/, 'far stack border');
        }
        assert.equal(view.classes.optical_table, 'optical');
      });
    });
  }
});
