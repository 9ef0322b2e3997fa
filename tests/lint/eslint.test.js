'use strict';
// ESLint over the page scripts and the JavaScript tests, with the configuration at the top of the
// repository (eslint.config.cjs); any problem fails the test and is printed as ESLint prints it.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const path = require('node:path');
const { ESLint } = require('eslint');

const ROOT = path.resolve(__dirname, '../..');
const LINTED = ['gui/html', 'tests/pages', 'tests/e2e', 'tests/lint', 'bench', 'eslint.config.cjs'];

test('page scripts and tests pass ESLint', async () => {
  const eslint = new ESLint({ cwd: ROOT });
  const results = await eslint.lintFiles(LINTED);
  const problems = results.reduce((sum, result) => sum + result.errorCount + result.warningCount, 0);
  const report = (await eslint.loadFormatter('stylish')).format(results);
  assert.equal(problems, 0, report);
});
