'use strict';
// Query parameters passed between screens (getQueryStringParam in misc.js).
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const { openPage } = require('./support/pagewindow');

const BASE = 'qrc:/html/K57-QMR/EX-status.html';
let page;
before(async () => {
  page = await openPage({ path: '/html/K57-QMR/EX-status.html', query: '?module=remote&slot=1&card=3',
    scripts: ['scripts/screens.js', 'K57-QMR/scripts/enumerations.js', 'scripts/misc.js'] });
});
after(() => page.close());

const cases = [
  ['card', `${BASE}?module=local&slot=2&card=3`, '3'],
  ['module', `${BASE}?module=local&slot=2&card=3`, 'local'],
  ['card', `${BASE}?card`, ''],
  ['card', `${BASE}?card&slot=1`, ''],
  ['card', `${BASE}?card=#top`, ''],
  ['card', `${BASE}?card=4#top`, '4'],
  ['module', BASE, null],
  ['card', `${BASE}?cards=2`, null],
  ['card', `${BASE}?xcard=2`, null],
  ['name', `${BASE}?name=a+b%20c%26d`, 'a b c&d'],
  ['name', `${BASE}?name=100%`, '100%'],
  ['list[]', `${BASE}?list[]=7`, '7'],
  ['list[]', `${BASE}?listx=7`, null],
  ['a.b', `${BASE}?aXb=1`, null],
];
for (const [name, address, want] of cases) {
  test(`${name} in ${address.slice(BASE.length) || '(no query)'} -> ${JSON.stringify(want)}`, () => {
    assert.equal(page.window.getQueryStringParam(name, address), want);
  });
}

test('the page\'s own address is the default', () => {
  assert.deepEqual(['module', 'slot', 'card'].map((name) => page.window.getQueryStringParam(name)), ['remote', '1', '3']);
});
