'use strict';
// The page runtime (misc.js, qtcomms.js) uses the screen table and the register constants from
// its first line on, so every shipped page that loads it must load those before it. ESLint sees
// the names only as shared among all pages, not whether each page loads them in time.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { HTML_ROOT } = require('./support/pagewindow');

const FIRST = ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js'];
const RUNTIME = ['scripts/misc.js', 'scripts/qtcomms.js'];

function htmlPages(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return htmlPages(full);
    return entry.name.endsWith('.html') ? [full] : [];
  });
}

// The page's own scripts (not Qt's channel script), relative to the pages' root.
function pageScripts(pageFile) {
  const html = fs.readFileSync(pageFile, 'utf8');
  return [...html.matchAll(/<script[^>]*\ssrc="([^"]+)"/g)]
    .map((match) => match[1])
    .filter((src) => !src.startsWith('qrc:'))
    .map((src) => path.relative(HTML_ROOT, path.resolve(path.dirname(pageFile), src)));
}

test('every page that runs the page runtime loads the screens and register constants first', () => {
  const runtimePages = htmlPages(HTML_ROOT).filter((page) => pageScripts(page).some((s) => RUNTIME.includes(s)));
  assert.ok(runtimePages.length > 0, 'no page loads the runtime');
  for (const pageFile of runtimePages) {
    const scripts = pageScripts(pageFile);
    const runtimeAt = scripts.findIndex((script) => RUNTIME.includes(script));
    for (const script of FIRST) {
      const at = scripts.indexOf(script);
      assert.ok(at >= 0 && at < runtimeAt,
        `${path.relative(HTML_ROOT, pageFile)} loads ${script} after the runtime or not at all`);
    }
  }
});
