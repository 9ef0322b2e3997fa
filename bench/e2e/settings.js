#!/usr/bin/env node
'use strict';
// A one-field settings change against a simulated K57-QMR at a real unit's line rate (115200
// baud): on the motherboard settings screen the near video error threshold is changed and saved,
// the confirmation answered through the dialog seam. Figures, per round:
//   - the time from the answered confirmation (the moment the seam recorded the question) to the
//     reloaded settings screen showing the new value, filled and unlocked;
//   - the console commands the application sent in that time, writes and reads apart: the save's
//     write list and the reloaded screen's reads of the unit.
// Commands are counted from the bridge's cmd_executed signal by a listener that every new
// document of the view installs before its own scripts run, so that the reload's first reads are
// counted too; the counts survive the reload in session storage.
// Prints figures and never fails: a benchmark informs, it does not gate.
//
//   VAREN_APP=build/app/varen-diagnostics VAREN_UNITSIM=build/tools/unitsim/varen-unitsim \
//     NODE_PATH=build/tests/e2e/node-packages/node_modules node bench/e2e/settings.js
// VAREN_BENCH_ROUNDS sets the saves measured (default 3).
const fs = require('node:fs');
const path = require('node:path');

const { runBenchmark } = require('./benchapp');

const COM = 1;
const BAUD = 115200;
const rounds = Number(process.env.VAREN_BENCH_ROUNDS || 3);
const scenario = path.join(__dirname, '..', '..', 'tools', 'unitsim', 'scenarios', 'default-qmr.json');
const STACK_VIEW = '/K57-QMR/stack-view.html';
const SETTINGS = '/K57-QMR/settings/motherboard-settings.html';
const FIELD = 'local_video_threshold';
const LOG_KEY = 'varenBenchCommands';

// Runs at the start of every document, before the page's scripts: wraps the web channel's
// constructor so that a listener joins the bridge's cmd_executed signal as soon as the channel
// opens, ahead of the page's first command.
function countCommandsOnNewDocument(key) {
  let original;
  Object.defineProperty(window, 'QWebChannel', {
    configurable: true,
    get() {
      if (!original) return original;
      return function WrappedChannel(transport, callback) {
        return new original(transport, (channel) => {
          const bridge = channel.objects.qtobj;
          if (bridge && bridge.cmd_executed) {
            bridge.cmd_executed.connect((command) => {
              const log = JSON.parse(sessionStorage.getItem(key) || '[]');
              log.push([Date.now(), String(command)]);
              sessionStorage.setItem(key, JSON.stringify(log));
            });
          }
          callback(channel);
        });
      };
    },
    set(value) {
      original = value;
    },
  });
}

function stackFilled(page) {
  const tile = document.getElementById('local_motherboard_header');
  return location.pathname.endsWith(page) && tile && tile.textContent.trim() === 'QMR' &&
    !document.getElementById('preload_data') ? true : undefined;
}

// Runs in the page: the settings screen filled and unlocked (showing `value` in the field, when
// given): the time it was seen, else undefined.
function settingsShown(page, field, value) {
  const probe = document.getElementById('local_boardconfig_console');
  const input = document.getElementById(field);
  const ready = location.pathname.endsWith(page) && probe && !probe.disabled && input &&
    document.body.style.visibility === 'visible' && (value === null || input.value === value);
  return ready ? Date.now() : undefined;
}

function changeText(id, value, key) {
  sessionStorage.removeItem(key);
  const input = document.getElementById(id);
  input.value = value;
  input.dispatchEvent(new Event('input'));
  return document.getElementById('save_button').className;
}

function commandLog(key) {
  return JSON.parse(sessionStorage.getItem(key) || '[]');
}

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function oneSave(app, round) {
  const current = await app.page.evaluate((id) => document.getElementById(id).value, FIELD);
  const wanted = String(Number(current) === 1000 + round ? 2000 + round : 1000 + round);
  const asked = `${app.dialogScriptPath}.asked`;
  const askedBefore = app.dialogsAsked().length;
  await app.page.evaluate(changeText, FIELD, wanted, LOG_KEY);
  await app.page.click('#save_button');
  const shownAt = await app.page.waitFor(settingsShown,
    { what: `the reloaded settings showing ${wanted}`, timeoutMs: 120000, intervalMs: 10 }, SETTINGS, FIELD, wanted);
  if (app.dialogsAsked().length !== askedBefore + 1) throw new Error('the save asked no confirmation');
  const confirmedAt = fs.statSync(asked).mtimeMs;
  const log = (await app.page.evaluate(commandLog, LOG_KEY)).filter(([time]) => time >= confirmedAt - 1 && time <= shownAt);
  const writes = log.filter(([, command]) => /^[wx] /.test(command)).length;
  return { ms: shownAt - confirmedAt, commands: log.length, writes, reads: log.length - writes, wanted,
    sent: log.map(([, command]) => command.trim()) };
}

async function measure(app) {
  await app.start();
  await app.bridge.ready();
  await app.page.send('Page.addScriptToEvaluateOnNewDocument',
    { source: `(${countCommandsOnNewDocument})(${JSON.stringify(LOG_KEY)})` });
  await app.bridge.choosePort(`COM${COM}`);
  await app.page.waitFor(stackFilled, { what: 'the filled stack view', timeoutMs: 180000 }, STACK_VIEW);
  await app.page.evaluate(`location.href = ${JSON.stringify(`qrc:/html${SETTINGS}`)}`);
  await app.page.waitFor(settingsShown, { what: 'the filled settings screen', timeoutMs: 120000 }, SETTINGS, FIELD, null);
  console.log(`motherboard settings against a simulated K57-QMR at ${BAUD} baud (${path.basename(scenario)}): ` +
    `near video error threshold changed and saved, ${rounds} rounds`);
  console.log('  round  confirmed to new value shown   commands (writes + reads)');
  const results = [];
  for (let round = 1; round <= rounds; round += 1) {
    const result = await oneSave(app, round);
    results.push(result);
    console.log(`  ${String(round).padStart(5)}  ${result.ms.toFixed(0).padStart(10)} ms (${result.wanted})` +
      `${String(result.commands).padStart(16)} (${result.writes} + ${result.reads})`);
  }
  console.log(`  median ${median(results.map((r) => r.ms)).toFixed(0)} ms, ${median(results.map((r) => r.commands))} commands`);
  console.log(`  the last round sent: ${results[results.length - 1].sent.join(' | ')}`);
}

runBenchmark({
  units: [{ board: 'qmr', com: COM, args: ['--baud', String(BAUD), '--scenario', scenario] }],
  dialogScript: Array.from({ length: rounds }, () => 'confirm yes'),
}, measure);
