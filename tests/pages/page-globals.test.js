'use strict';
// The scripts of one page share a single global scope: a function or variable declared at the
// top level of two scripts of the same page silently replaces the first one. Every shipped page
// is checked with the scripts it really loads.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { HTML_ROOT } = require('./support/pagewindow');

function htmlPages(folder) {
  return fs.readdirSync(folder, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(folder, entry.name);
    if (entry.isDirectory()) return htmlPages(full);
    return entry.name.endsWith('.html') ? [full] : [];
  });
}

// Scripts of the page that come from the program's pages (not Qt's own channel script).
function localScripts(pageFile) {
  const html = fs.readFileSync(pageFile, 'utf8');
  return [...html.matchAll(/<script[^>]*\ssrc="([^"]+)"/g)]
    .map((match) => match[1])
    .filter((src) => !src.startsWith('qrc:'))
    .map((src) => path.resolve(path.dirname(pageFile), src));
}

function topLevelNames(scriptFile) {
  const source = fs.readFileSync(scriptFile, 'utf8');
  return [...source.matchAll(/^(?:function\s+([A-Za-z_$][\w$]*)|(?:var|let|const)\s+([A-Za-z_$][\w$]*))/gm)]
    .map((match) => match[1] || match[2]);
}

test('no page loads two scripts that declare the same global', () => {
  const pages = htmlPages(HTML_ROOT);
  assert.ok(pages.length > 0);
  for (const pageFile of pages) {
    const declaredBy = new Map();
    for (const script of localScripts(pageFile)) {
      assert.ok(fs.existsSync(script), `${path.relative(HTML_ROOT, pageFile)} loads a missing ${script}`);
      for (const name of new Set(topLevelNames(script))) {
        const first = declaredBy.get(name);
        assert.equal(first, undefined,
          `${path.relative(HTML_ROOT, pageFile)}: "${name}" is declared by ${first && path.relative(HTML_ROOT, first)} and ${path.relative(HTML_ROOT, script)}`);
        declaredBy.set(name, script);
      }
    }
  }
});
