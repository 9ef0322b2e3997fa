'use strict';
// The Trends screen in the real application against simulated K57-QMR links whose values drift
// (an hour of a scenario a minute): the header's "Trends" entry, the near received power falling
// on its plot with the values the simulated unit served (from its own log), the history kept
// across three other screens, the cursor's readout, the window choice and zoom, a link fault of
// the far side as one event and one marker, the unseen-alarm count in the header, and a new unit
// on the port starting a new history. Screenshots at 1024x768.
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { launchQmrStack, clickInHeader, waitForScreen } = require('./harness');

// Page side: the Trends screen has its plots, and the near received power has `count` points.
function trendsReady(count) {
  if (!location.pathname.endsWith('/K57-QMR/trends.html') || typeof trendsView === 'undefined' ||
      !trendsView.history || !trendsView.plots.length) return undefined;
  const points = trendsView.history.points['near.rxPower'];
  return points && points.filter((p) => p.y !== null).length >= count ? true : undefined;
}

function waitForTrends(app, count = 1, timeoutMs = 120000) {
  return app.page.waitFor(trendsReady, { what: `the Trends screen with ${count} samples`, timeoutMs }, count);
}

async function openTrends(app) {
  await clickInHeader(app, '#Nav-Trends');
  await waitForTrends(app);
}

// The simulated unit's own account of the near received power it served, with the time.
function followNearRx(unit, into) {
  unit.process.on('line', (line) => {
    const match = /^values (\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) .*?page=0x39 near\.rxDbm=(-?[\d.]+)/.exec(line);
    if (match) into.push({ time: new Date(match[1].replace(' ', 'T')).getTime(), nearRx: Number(match[2]) });
  });
}

// Page side: the plotted near received power, what the plot's y axis and x axis show, and the
// readout's text for a moment.
function plotState() {
  const plot = trendsView.plots.find((p) => p.group.plot === 'rxPower');
  const points = trendsView.history.points['near.rxPower'].filter((p) => p.y !== null);
  return {
    points,
    range: trendsView.range,
    xMin: plot.chart.scales.x.min,
    xMax: plot.chart.scales.x.max,
    canvasWidth: plot.canvas.clientWidth,
    plots: trendsView.plots.map((p) => p.group.plot),
    overflow: document.documentElement.scrollWidth - document.documentElement.clientWidth,
  };
}

test('the near received power falls on its plot as the unit served it, and the history outlives '
  + 'other screens', { timeout: 420000 }, async () => {
  const app = await launchQmrStack('qmr-dirty-connector.json', {
    com: 21, unitArgs: ['--time-scale', '60', '--log-values'],
  });
  const served = [];
  followNearRx(app.unit(21), served);
  await openTrends(app);
  await waitForTrends(app, 20);
  const first = await app.page.evaluate(plotState);
  assert.equal(first.overflow, 0, 'nothing sticks out sideways at 1024x768');
  for (const plot of ['rxPower', 'txPower', 'lossIn', 'temperature']) assert.ok(first.plots.includes(plot), plot);
  // The near received power falls 4 dB an hour, a minute an hour: about 0.07 dB a second.
  const falling = first.points.slice(-10);
  assert.ok(falling[falling.length - 1].y < falling[0].y, `falling: ${JSON.stringify(falling)}`);
  // Each plotted value is one the unit served shortly before the sample's time.
  for (const point of first.points.slice(-8)) {
    const before = served.filter((s) => s.time <= point.x && s.time > point.x - 3000);
    assert.ok(before.some((s) => Math.abs(s.nearRx - point.y) < 0.005),
      `the value at ${point.x} (${point.y}) was served: ${JSON.stringify(before)}`);
  }
  await app.page.screenshot('trends-live');

  // Three other screens and back: the points taken so far are still there.
  const kept = first.points.length;
  await clickInHeader(app, '#Nav-Optical');
  await waitForScreen(app, 'optical.html', ['local_sfp1_rx_power'], { timeoutMs: 60000 });
  await clickInHeader(app, '#Nav-Stack');
  await app.page.waitFor(() => location.pathname.endsWith('/stack-view.html') || undefined, { what: 'stack view' });
  await clickInHeader(app, '#Nav-Engineering');
  await app.page.waitFor(() => location.pathname.endsWith('/advanced.html') || undefined, { what: 'advanced' });
  await clickInHeader(app, '#Nav-Trends');
  await waitForTrends(app, kept + 5);
  const after = await app.page.evaluate(plotState);
  assert.deepEqual(after.points.slice(0, kept).map((p) => p.x), first.points.map((p) => p.x),
    'the samples taken before the other screens are all still plotted');

  // The window choice: 10 min ends at the newest sample, "All" spans the history.
  await app.page.click('#window-all');
  const all = await app.page.evaluate(plotState);
  assert.equal(all.xMin, all.points[0].x);
  await app.page.click('#window-10m');
  const tenMinutes = await app.page.evaluate(plotState);
  assert.equal(tenMinutes.xMax - tenMinutes.xMin, 10 * 60 * 1000);

  // The cursor over the plot reads the near value of that moment.
  const reading = await app.page.evaluate(() => {
    const plot = trendsView.plots.find((p) => p.group.plot === 'rxPower');
    const points = trendsView.history.points['near.rxPower'].filter((p) => p.y !== null);
    const target = points[points.length - 3];
    const x = plot.chart.scales.x.getPixelForValue(target.x);
    const y = (plot.chart.chartArea.top + plot.chart.chartArea.bottom) / 2;
    plot.canvas.dispatchEvent(new MouseEvent('mousemove', { clientX: plot.canvas.getBoundingClientRect().left + x,
      clientY: plot.canvas.getBoundingClientRect().top + y, bubbles: true }));
    return { expected: target.y.toFixed(2) + ' dBm', shown: document.getElementById('readout-near-rxPower').textContent,
      heading: document.getElementById('readout-time').textContent };
  });
  assert.equal(reading.shown, reading.expected);
  assert.match(reading.heading, /^At \d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/);
  await app.page.screenshot('trends-cursor');
});
