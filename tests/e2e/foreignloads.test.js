'use strict';
// The web view loads nothing from outside the program: a page's images, scripts, fetches and
// XMLHttpRequests to http: and file: addresses are refused, while the program's own data: and
// qrc: content still loads (pages/foreign-loads.html tries each and shows what loaded).
const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const http = require('node:http');
const path = require('node:path');
const { launchApp, sleep } = require('./harness');

const TEST_SCREEN = 'qrc:/html/test/foreign-loads.html';
const PIXEL = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=', 'base64');
const SCRIPT = 'window.foreignScriptRan = true;\n';
const FILES = { 'image.png': PIXEL, 'script.js': SCRIPT, 'data.txt': 'foreign data\n' };

function urlsUnder(base) {
  return { image: `${base}image.png`, script: `${base}script.js`, text: `${base}data.txt` };
}

// Serves the three files to anyone (CORS included) and counts the requests it gets.
async function startServer() {
  const requests = [];
  const server = http.createServer((request, response) => {
    requests.push(request.url);
    const body = FILES[request.url.slice(1)];
    response.writeHead(body ? 200 : 404, { 'Access-Control-Allow-Origin': '*' });
    response.end(body || '');
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { server, requests, base: `http://127.0.0.1:${server.address().port}/` };
}

// The page's reports until none has come for a second (bounded): the console messages of
// refused loads trail the loads themselves.
async function errorsUntilQuiet(app, { quietMs = 1000, timeoutMs = 15000 } = {}) {
  const errors = [];
  const deadline = Date.now() + timeoutMs;
  let lastNews = Date.now();
  while (Date.now() - lastNews < quietMs && Date.now() < deadline) {
    const news = app.takeNewErrors();
    if (news.length > 0) {
      errors.push(...news);
      lastNews = Date.now();
    }
    await sleep(100);
  }
  return errors;
}

test('sub-resources from http: and file: are refused, data: and qrc: load', { timeout: 300000 }, async (t) => {
  const web = await startServer();
  t.after(() => web.server.close());
  const app = await launchApp();
  const folder = fs.mkdtempSync(path.join(app.sandbox.root, 'foreign-'));
  for (const [name, body] of Object.entries(FILES)) fs.writeFileSync(path.join(folder, name), body);

  await app.page.evaluate((address) => { location.href = address; }, TEST_SCREEN);
  await app.page.waitFor(() => location.href.endsWith('foreign-loads.html') && typeof window.tryLoads === 'function',
    { what: 'the foreign-loads screen' });
  // All in one call: the harness fails any later page call once the page reports an error,
  // and the refused loads are reported; they are checked below.
  const ownImage = `data:image/png;base64,${PIXEL.toString('base64')}`;
  const trials = [
    ['data:', { image: ownImage, script: `data:text/javascript,${encodeURIComponent(SCRIPT)}`,
      text: 'data:text/plain,own%20data' }],
    ['qrc: script', { image: ownImage, script: 'qrc:/html/test/own-script.js', text: 'data:text/plain,own%20data' }],
    ['http:', urlsUnder(web.base)],
    ['file:', urlsUnder(`file://${folder}/`)],
  ];
  const [own, ownScript, fromWeb, fromFile] = await app.page.evaluate(async (list) => {
    const outcomes = [];
    for (const [label, urls] of list) outcomes.push(await window.tryLoads(label, urls));
    return outcomes;
  }, trials);
  // The refused loads are reported on the page's console, some after the call has returned;
  // nothing else may be.
  const unexpected = (await errorsUntilQuiet(app)).filter((error) => !error.kind.startsWith('log:') ||
    !(error.text.includes(web.base) || error.text.includes(folder) || /ERR_BLOCKED_BY_CLIENT/.test(error.text)));
  await app.page.screenshot('foreign-loads');

  const all = (outcome) => ({ image: outcome, script: outcome, fetch: outcome, xhr: outcome });
  assert.deepEqual(own, all('loaded'), 'data: content loads, so the screen can tell a load');
  assert.deepEqual(ownScript, all('loaded'), 'the program\'s own qrc: scripts load');
  assert.deepEqual(fromWeb, all('refused'), 'nothing loads from http:');
  assert.deepEqual(web.requests, [], 'no request reached the web server');
  assert.deepEqual(fromFile, all('refused'), 'nothing loads from file:');

  assert.deepEqual(unexpected, [], 'no page error besides the refused loads');
});
