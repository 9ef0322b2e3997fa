'use strict';
// ESLint for the page scripts (gui/html, the end-to-end test pages) and the JavaScript tests.
// Run with scripts/lint-js.sh; the test command runs it as the CTest test lint_eslint.
//
// Page scripts are plain browser scripts: every script of a page shares one global scope, so
// what one script declares at its top level is a global of the others. The configuration
// therefore reads the pages: each script is linted with the globals that the other scripts of
// every page loading it declare. That gives `no-undef` (a name no script of the page declares),
// `no-redeclare` (two scripts of one page declaring the same name, which silently replaces the
// first) and `no-shadow` (a local hiding a runtime global) their meaning across files.
const fs = require('node:fs');
const path = require('node:path');
const espree = require('espree');
const globals = require('globals');
const js = require('@eslint/js');

const ROOT = __dirname;
// The web engine is Chromium 87: ES2019 plus optional chaining and nullish coalescing.
const PAGE_ECMA_VERSION = 2020;
// Roots of the program's pages, and the resource folders the test pages are compiled into
// (tests/e2e/pages/testpages.qrc puts them at qrc:/html/test/).
const PAGE_FOLDERS = [
  { folder: 'gui/html', mountedAt: 'gui/html' },
  { folder: 'tests/e2e/pages', mountedAt: 'gui/html/test' },
];
const CHANNEL_GLOBALS = { qt: 'readonly', QWebChannel: 'readonly' };
// Libraries the build compiles into the pages from Debian's packages (app/resources.cmake), by the
// address a page loads them from, with the globals they declare.
const COMPILED_LIBRARY_GLOBALS = {
  'qrc:/html/lib/chart.min.js': { Chart: 'readonly' },
};

function filesUnder(folder, suffix) {
  const full = path.join(ROOT, folder);
  if (!fs.existsSync(full)) return [];
  return fs.readdirSync(full, { withFileTypes: true }).flatMap((entry) => {
    const relative = path.posix.join(folder, entry.name);
    if (entry.isDirectory()) return filesUnder(relative, suffix);
    return entry.name.endsWith(suffix) ? [relative] : [];
  });
}

// The repository path of a page's script: "src" is resolved where the page is mounted, then
// mapped back to the folder the file comes from.
function scriptSource(page, mount, src) {
  const mounted = path.posix.normalize(
    path.posix.join(path.posix.dirname(page.replace(mount.folder, mount.mountedAt)), src));
  const from = PAGE_FOLDERS.find((candidate) => mounted.startsWith(candidate.mountedAt + '/') &&
    fs.existsSync(path.join(ROOT, mounted.replace(candidate.mountedAt, candidate.folder))));
  return from ? mounted.replace(from.mountedAt, from.folder) : mounted;
}

// Every page with the scripts it loads from the program's pages (Qt's own channel script is
// described by CHANNEL_GLOBALS instead).
function pagesWithScripts() {
  return PAGE_FOLDERS.flatMap((mount) => filesUnder(mount.folder, '.html').map((page) => {
    const html = fs.readFileSync(path.join(ROOT, page), 'utf8');
    const sources = [...html.matchAll(/<script[^>]*\ssrc="([^"]+)"/g)].map((match) => match[1]);
    const libraries = sources.filter((src) => src in COMPILED_LIBRARY_GLOBALS);
    const scripts = sources
      .filter((src) => !src.startsWith('qrc:'))
      .map((src) => scriptSource(page, mount, src));
    const missing = scripts.filter((script) => !fs.existsSync(path.join(ROOT, script)));
    if (missing.length) throw new Error(`${page} loads scripts that do not exist: ${missing.join(', ')}`);
    return { page, html, scripts, libraries };
  }));
}

function topLevelNames(file) {
  const source = fs.readFileSync(path.join(ROOT, file), 'utf8');
  const program = espree.parse(source, { ecmaVersion: PAGE_ECMA_VERSION, sourceType: 'script' });
  return program.body.flatMap((node) => {
    if (node.type === 'FunctionDeclaration' || node.type === 'ClassDeclaration') return [node.id.name];
    if (node.type === 'VariableDeclaration') {
      return node.declarations.filter((d) => d.id.type === 'Identifier').map((d) => d.id.name);
    }
    return [];
  });
}

const pages = pagesWithScripts();
const pageScripts = PAGE_FOLDERS.flatMap((mount) => filesUnder(mount.folder, '.js'));
const declared = new Map(pageScripts.map((file) => [file, topLevelNames(file)]));
const sourceOf = new Map(pageScripts.map((file) => [file, fs.readFileSync(path.join(ROOT, file), 'utf8')]));

// The globals a script may use: what the other scripts of each page that loads it declare.
function sharedGlobalsOf(file) {
  const shared = {};
  for (const { scripts, libraries } of pages.filter((p) => p.scripts.includes(file))) {
    for (const library of libraries) Object.assign(shared, COMPILED_LIBRARY_GLOBALS[library]);
    for (const other of scripts.filter((script) => script !== file)) {
      for (const name of declared.get(other) || []) shared[name] = 'writable';
    }
  }
  return shared;
}

// A page's own script is the last one it loads; the scripts before it are libraries (the page
// runtime, a board's common script, register constants) whose top-level names are their offer to
// every screen, used or not yet. A script no page loads is linted as a page's own, except the
// register constants scripts (*enumerations.js), which are libraries before any screen uses them.
function isLibrary(file) {
  return /enumerations\.js$/.test(file) ||
    pages.some(({ scripts }) => scripts.includes(file) && scripts[scripts.length - 1] !== file);
}

// A top-level name of a page's own script is in use when another page script or a page refers
// to it; only names that nothing refers to are reported as unused.
function namesUsedElsewhere(file) {
  const elsewhere = [...pageScripts.filter((other) => other !== file).map((other) => sourceOf.get(other)),
    ...pages.map((p) => p.html)].join('\n');
  return declared.get(file).filter((name) => new RegExp(`\\b${name.replace(/\$/g, '\\$')}\\b`).test(elsewhere));
}

function escapeForPattern(name) {
  return name.replace(/[$]/g, '\\$');
}

function pageScriptConfig(file) {
  const shared = sharedGlobalsOf(file);
  const used = namesUsedElsewhere(file);
  return {
    files: [file],
    languageOptions: { globals: shared },
    rules: {
      'no-unused-vars': ['error', {
        vars: isLibrary(file) ? 'local' : 'all',
        args: 'none',
        caughtErrors: 'none',
        varsIgnorePattern: used.length ? `^(${used.map(escapeForPattern).join('|')})$` : '^$',
      }],
      // A local that hides a runtime global reads or writes the wrong thing without a sound.
      'no-shadow': ['error', { builtinGlobals: true, allow: Object.keys(globals.browser) }],
    },
  };
}

// What a function run in a page by a test or a benchmark may use and set: the runtime's globals
// and the page specification every screen declares.
function runtimeGlobals() {
  const runtime = { specs: 'writable', commonspecs: 'writable' };
  for (const file of pageScripts.filter((script) => script.startsWith('gui/html/scripts/'))) {
    for (const name of declared.get(file)) runtime[name] = 'writable';
  }
  return runtime;
}

const commonRules = {
  'no-redeclare': ['error', { builtinGlobals: true }],
  eqeqeq: ['error', 'always', { null: 'ignore' }],
};

module.exports = [
  { ignores: ['build*/**', '**/node_modules/**'] },
  js.configs.recommended,
  {
    files: ['gui/html/**/*.js', 'tests/e2e/pages/**/*.js'],
    languageOptions: {
      ecmaVersion: PAGE_ECMA_VERSION,
      sourceType: 'script',
      globals: { ...globals.browser, ...CHANNEL_GLOBALS },
    },
    rules: {
      ...commonRules,
      // Two scripts of one page that both declare a top-level let, const or class stop the
      // second script at load; shared names are var or function, private ones stay local.
      'no-restricted-syntax': ['error',
        { selector: 'Program > VariableDeclaration[kind!="var"]', message: 'Page globals are declared with var.' },
        { selector: 'Program > ClassDeclaration', message: 'Page globals are declared with var or function.' },
        // Unit and file text must never become markup: values go in with setElementContent,
        // which places only fixedMarkup as markup.
        { selector: 'AssignmentExpression > MemberExpression.left[property.name=/^(innerHTML|outerHTML)$/]',
          message: 'Write into the page with setElementContent.' },
        { selector: 'CallExpression[callee.property.name=/^(insertAdjacentHTML|write|writeln)$/]',
          message: 'Write into the page with setElementContent.' }],
    },
  },
  ...pageScripts.map(pageScriptConfig),
  {
    // Functions that the end-to-end tests hand to the page run there, with the browser's and the
    // page runtime's globals.
    files: ['tests/e2e/**/*.js', 'bench/**/*.js'],
    ignores: ['tests/e2e/pages/**'],
    languageOptions: { globals: { ...globals.browser, ...runtimeGlobals() } },
  },
  {
    files: ['tests/pages/**/*.js', 'tests/e2e/**/*.js', 'tests/lint/**/*.js', 'bench/**/*.js', 'eslint.config.cjs'],
    ignores: ['tests/e2e/pages/**'],
    languageOptions: {
      ecmaVersion: 2023,
      sourceType: 'commonjs',
      globals: { ...globals.node },
    },
    rules: {
      ...commonRules,
      'no-unused-vars': ['error', { args: 'none', caughtErrors: 'none' }],
    },
  },
];
