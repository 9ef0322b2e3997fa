'use strict';
// The pages' register constants against the simulated unit's board models: every page address,
// register and value the simulator's models work with (varen-unitsim --print-register-map) must
// be declared by the constants scripts of the pages that talk to that board, with the same
// value. A model change that the pages do not follow, or the reverse, fails here instead of
// showing wrong values on a screen.
//
// The simulator's path comes in VAREN_UNITSIM (CTest sets it); without it the test is skipped.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { openPage, HTML_ROOT } = require('./support/pagewindow');

const UNITSIM = process.env.VAREN_UNITSIM;
const SKIP = UNITSIM ? false
  : 'VAREN_UNITSIM is not set: give it the path of varen-unitsim (ctest sets it) to compare the maps';

const QMR_CONSTANTS = 'K57-QMR/scripts/enumerations.js';

// The constants scripts loaded by the pages of each board the simulator prints a map for.
const SCRIPTS_OF_MAP = {
  qmr: [QMR_CONSTANTS, 'K57-QMR/scripts/EX-enumerations.js', 'K57-QMR/scripts/VDX-enumerations.js',
    'K57-QMR/scripts/DX-enumerations.js'],
  qms2: [QMR_CONSTANTS, 'K57-QMS2/scripts/QMS-enumerations.js'],
  xfp: [QMR_CONSTANTS, 'K57-XFP/scripts/XFP-enumerations.js'],
  sfp: [QMR_CONSTANTS],
};

function printedMaps() {
  return JSON.parse(execFileSync(UNITSIM, ['--print-register-map'], { encoding: 'utf8' }));
}

function declaredNames(script) {
  const source = fs.readFileSync(path.join(HTML_ROOT, script), 'utf8');
  return [...source.matchAll(/^var\s+([A-Za-z_$][\w$]*)/gm)].map((match) => match[1]);
}

// Each name once across a board's scripts, else the comparison would see only the last one.
function namesDeclaredTwice(scripts) {
  const seen = new Map();
  const twice = [];
  for (const script of scripts) {
    for (const name of declaredNames(script)) {
      if (seen.has(name)) twice.push(`${name} (${seen.get(name)}, ${script})`);
      seen.set(name, script);
    }
  }
  return twice;
}

test('the simulator prints a map for every board the pages hold constants of', { skip: SKIP }, () => {
  const maps = printedMaps();
  assert.deepEqual(Object.keys(maps).sort(), Object.keys(SCRIPTS_OF_MAP).sort());
  for (const [board, map] of Object.entries(maps)) {
    assert.ok(Object.keys(map).length > 0, `the ${board} map is empty`);
  }
});

for (const [board, scripts] of Object.entries(SCRIPTS_OF_MAP)) {
  test(`the ${board} constants match the simulator's model`, { skip: SKIP }, async () => {
    assert.deepEqual(namesDeclaredTwice(scripts), []);
    const expected = printedMaps()[board] || {};
    const page = await openPage({ path: '/html/register-map.html', scripts, host: false });
    try {
      const declared = new Set(scripts.flatMap(declaredNames));
      const missing = Object.keys(expected).filter((name) => !declared.has(name));
      assert.deepEqual(missing, [], `names the ${board} model uses that ${scripts.join(', ')} lack`);
      const differing = Object.entries(expected)
        .filter(([name, value]) => page.window[name] !== value)
        .map(([name, value]) => `${name}: pages ${page.window[name]}, simulator ${value}`);
      assert.deepEqual(differing, [], `values that differ between the pages and the ${board} model`);
      assert.deepEqual(page.errors, []);
    } finally {
      page.close();
    }
  });
}
