// The Trends screen of every board: time plots of the history the host keeps for the module (one
// plot per quantity, near and far together, the transceivers' own limits as bands, events as
// markers), a cursor that reads every series at one moment, the event list, and the exports.
//
// The board's page (K57-QMR/trends.html, K57-QMS2/trends.html, K57-XFP/trends.html) loads the
// runtime with its board's register constants and header, then trends-model.js (the arithmetic)
// and this script. On a QMR the screen keeps polling the pages the history reads, so the plots
// advance while it is shown; live, new samples and events come from the host's history_appended
// and history_event. In a replay the host answers with the whole recording, and a click on a plot
// moves the replay to that moment.
//
// Zoom and pan set the time axis' limits by hand (Debian's Chart.js comes without a zoom plugin):
// the wheel zooms about the pointer, a drag picks a range, a drag with Shift (or the middle
// button) pans, a double click returns to the window chosen.

var TREND_SIDE_COLOURS = { near: "#4fb3ff", far: "#ffb347", unit: "#b8e986" };
var TREND_BAND_COLOURS = { warning: "rgba(255, 190, 40, 0.13)", alarm: "rgba(255, 60, 30, 0.16)" };
var TREND_MARK_COLOURS = { info: "#9cc9ee", warning: "#ffbe28", alarm: "#ff4a30" };
var TREND_TEXT_COLOUR = "#ebebeb";
var TREND_GRID_COLOUR = "rgba(156, 201, 238, 0.15)";
var TREND_CURSOR_COLOUR = "rgba(255, 255, 255, 0.8)";
var TREND_REPLAY_COLOUR = "#d2ff58";
var TREND_SELECTION_COLOUR = "rgba(53, 141, 222, 0.25)";
var TREND_PICTURE_BACKGROUND = "#0d3552";
var TREND_WHEEL_ZOOM = 1.25;
// Far more events than a list can show usefully; the rest stay in the export.
var TREND_EVENTS_LISTED = 300;
var TREND_REPLAY_CHECK_MS = 250;
var HISTORY_FROM_MS = 0;
var HISTORY_TO_MS = 8.64e15;
var TREND_SIDE_NAMES = { all: "All sides", near: "Near", far: "Far", unit: "Unit" };
var TREND_SEVERITY_NAMES = { all: "All events", warning: "Warnings and alarms", alarm: "Alarms only" };

var trendsView = {
  history: null,
  plots: [],
  windowId: "10m",
  range: null,
  // Whether the range follows the window chosen (and so the newest sample, live).
  following: true,
  cursor: null,
  drag: null,
  filter: { side: "all", severity: "all" },
  replayMoment: null,
  redrawPending: false
};

function trendsPart(tag, id, className, text) {
  var part = document.createElement(tag);
  if (id) part.id = id;
  if (className) part.className = className;
  if (text) part.textContent = text;
  return part;
}

function trendsButton(id, text, title, action) {
  var button = trendsPart("button", id, "btn primary", text);
  button.type = "button";
  button.title = title;
  button.addEventListener("click", action);
  return button;
}

function trendsChoice(id, label, names, onChange) {
  var select = trendsPart("select", id, "trends-filter");
  select.setAttribute("aria-label", label);
  Object.keys(names).forEach(function (value) {
    var option = trendsPart("option", "", "", names[value]);
    option.value = value;
    select.append(option);
  });
  select.addEventListener("change", function () {
    onChange(select.value);
  });
  return select;
}

// Building the screen -----------------------------------------------------------------------------

function windowButtons() {
  var group = trendsPart("span", "trends-windows", "trends-windows");
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", "Time window");
  TREND_WINDOWS.forEach(function (choice) {
    var button = trendsButton("window-" + choice.id, choice.label, "Show " +
      (choice.ms === null ? "the whole history" : "the last " + choice.label), function () {
      chooseWindow(choice.id);
    });
    button.classList.add("trends-window");
    group.append(button);
  });
  return group;
}

function titleBar() {
  var bar = trendsPart("div", "", "screen-title");
  var heading = trendsPart("h1", "", "", "Trends ");
  heading.append(trendsPart("span", "trends-mode", "trends-mode"));
  var buttons = trendsPart("div", "", "screen-buttons");
  buttons.append(windowButtons(),
    trendsButton("export-csv", "Export CSV…", "Write the series shown to a CSV file", exportSeries),
    trendsButton("export-events", "Export Events…", "Write the event list to a CSV file", exportEvents),
    trendsButton("save-picture", "Save Picture…", "Save the plots as a PNG picture", savePicture));
  bar.append(heading, buttons);
  return bar;
}

function sidePanel() {
  var panel = trendsPart("aside", "trends-panel", "trends-panel");
  var readout = trendsPart("section", "trends-readout", "trends-readout");
  readout.append(trendsPart("h2", "readout-time", "trends-panel-title"),
    trendsPart("table", "readout-table", "trends-readout-table"));
  var events = trendsPart("section", "trends-events", "trends-events");
  var filters = trendsPart("div", "", "trends-event-filters");
  filters.append(
    trendsChoice("event-side", "Side", TREND_SIDE_NAMES, function (side) {
      trendsView.filter.side = side;
      showEventList();
    }),
    trendsChoice("event-severity", "Severity", TREND_SEVERITY_NAMES, function (severity) {
      trendsView.filter.severity = severity;
      showEventList();
    }));
  events.append(trendsPart("h2", "", "trends-panel-title", "Events"), filters,
    trendsPart("ol", "event-list", "trends-event-list"), trendsPart("p", "event-more", "trends-event-more"));
  panel.append(readout, events);
  return panel;
}

function buildTrendsScreen() {
  var main = trendsPart("main", "trends", "trends");
  main.append(trendsPart("div", "trends-plots", "trends-plots"), sidePanel());
  document.body.append(titleBar(), trendsPart("p", "trends-message", "trends-message"), main);
}

// Plots --------------------------------------------------------------------------------------------

function plotOf(chart) {
  return trendsView.plots.find(function (plot) {
    return plot.chart === chart;
  });
}

function drawBand(context, area, scale, band, colour) {
  var top = Number.isFinite(band.to) ? scale.getPixelForValue(band.to) : area.top;
  var bottom = Number.isFinite(band.from) ? scale.getPixelForValue(band.from) : area.bottom;
  top = Math.max(area.top, Math.min(area.bottom, top));
  bottom = Math.max(area.top, Math.min(area.bottom, bottom));
  if (bottom <= top) return;
  context.fillStyle = colour;
  context.fillRect(area.left, top, area.right - area.left, bottom - top);
}

function drawLimitBands(chart, plot) {
  var area = chart.chartArea;
  var context = chart.ctx;
  context.save();
  plot.group.series.forEach(function (entry) {
    limitBands(trendsView.history.limits[entry.key]).forEach(function (band) {
      drawBand(context, area, chart.scales.y, band, TREND_BAND_COLOURS[band.severity]);
    });
  });
  context.restore();
}

function drawTimeLine(chart, time, colour, width) {
  var x = chart.scales.x.getPixelForValue(time);
  var area = chart.chartArea;
  if (!(x >= area.left && x <= area.right)) return null;
  var context = chart.ctx;
  context.save();
  context.strokeStyle = colour;
  context.lineWidth = width;
  context.beginPath();
  context.moveTo(x, area.top);
  context.lineTo(x, area.bottom);
  context.stroke();
  context.restore();
  return x;
}

// A marker per event: a line across the plot and a small flag at its top, coloured by severity.
// What was drawn is kept on the chart, so the tests can see the markers the technician sees.
function drawEventMarks(chart, plot) {
  var marks = [];
  eventsOfPlot(trendsView.history.events, plot.group).forEach(function (event) {
    var colour = TREND_MARK_COLOURS[event.severity] || TREND_MARK_COLOURS.info;
    var x = drawTimeLine(chart, event.t, colour, 1);
    if (x === null) return;
    var context = chart.ctx;
    context.save();
    context.fillStyle = colour;
    context.beginPath();
    context.moveTo(x - 4, chart.chartArea.top);
    context.lineTo(x + 4, chart.chartArea.top);
    context.lineTo(x, chart.chartArea.top + 6);
    context.fill();
    context.restore();
    marks.push({ t: event.t, side: event.side, severity: event.severity, kind: event.kind, x: x });
  });
  plot.marks = marks;
}

function drawSelection(chart) {
  var drag = trendsView.drag;
  if (!drag || drag.chart !== chart || drag.pan || drag.currentX === undefined) return;
  var area = chart.chartArea;
  var left = Math.max(area.left, Math.min(drag.startX, drag.currentX));
  var right = Math.min(area.right, Math.max(drag.startX, drag.currentX));
  chart.ctx.save();
  chart.ctx.fillStyle = TREND_SELECTION_COLOUR;
  chart.ctx.fillRect(left, area.top, right - left, area.bottom - area.top);
  chart.ctx.restore();
}

var TREND_OVERLAY = {
  id: "trendOverlay",
  beforeDatasetsDraw: function (chart) {
    var plot = plotOf(chart);
    if (plot) drawLimitBands(chart, plot);
  },
  afterDatasetsDraw: function (chart) {
    var plot = plotOf(chart);
    if (!plot) return;
    drawEventMarks(chart, plot);
    if (trendsView.replayMoment !== null) drawTimeLine(chart, trendsView.replayMoment, TREND_REPLAY_COLOUR, 2);
    if (trendsView.cursor !== null) drawTimeLine(chart, trendsView.cursor, TREND_CURSOR_COLOUR, 1);
    drawSelection(chart);
  }
};

// The y axis reaches at least to the warning limits, so the bands show beside the values.
function warningReach(group) {
  var reach = { min: undefined, max: undefined };
  group.series.forEach(function (entry) {
    var limits = trendsView.history.limits[entry.key];
    var low = limitNumber(limits, "warnLow");
    var high = limitNumber(limits, "warnHigh");
    if (low !== null) reach.min = reach.min === undefined ? low : Math.min(reach.min, low);
    if (high !== null) reach.max = reach.max === undefined ? high : Math.max(reach.max, high);
  });
  return reach;
}

function datasetOf(entry) {
  return {
    label: entry.label,
    key: entry.key,
    data: trendsView.history.points[entry.key],
    borderColor: TREND_SIDE_COLOURS[entry.side] || TREND_TEXT_COLOUR,
    backgroundColor: TREND_SIDE_COLOURS[entry.side] || TREND_TEXT_COLOUR,
    borderWidth: 1.5,
    pointRadius: 0,
    spanGaps: false,
    parsing: false,
    normalized: true
  };
}

function plotTitle(group) {
  return group.title + (group.unit ? " (" + group.unit + ")" : "");
}

function chartOptions(group) {
  var reach = warningReach(group);
  return {
    animation: false,
    responsive: true,
    maintainAspectRatio: false,
    parsing: false,
    normalized: true,
    // The screen follows the pointer itself (cursor, zoom, pan); the charts need no events.
    events: [],
    plugins: {
      decimation: { enabled: true, algorithm: "min-max" },
      // The plot's title line above the canvas names the quantity and the sides' colours.
      legend: { display: false },
      tooltip: { enabled: false }
    },
    scales: {
      x: {
        type: "linear",
        min: trendsView.range.min,
        max: trendsView.range.max,
        ticks: { color: TREND_TEXT_COLOUR, maxRotation: 0, autoSkipPadding: 24, callback: axisTickText },
        grid: { color: TREND_GRID_COLOUR }
      },
      y: {
        suggestedMin: reach.min,
        suggestedMax: reach.max,
        ticks: { color: TREND_TEXT_COLOUR, maxTicksLimit: 5 },
        grid: { color: TREND_GRID_COLOUR }
      }
    }
  };
}

function axisTickText(value) {
  var range = trendsView.range;
  return tickText(value, range ? range.max - range.min : 0);
}

// "Received power (dBm)  ━ Near  ━ Far"
function plotTitleLine(group) {
  var line = trendsPart("div", "", "trend-plot-title", plotTitle(group));
  group.series.forEach(function (entry) {
    var key = trendsPart("span", "", "trend-key", "━ " + (TREND_SIDE_NAMES[entry.side] || entry.side));
    key.style.color = TREND_SIDE_COLOURS[entry.side] || TREND_TEXT_COLOUR;
    line.append(key);
  });
  return line;
}

function createPlot(group) {
  var section = trendsPart("section", "plot-" + group.plot, "trend-plot");
  var box = trendsPart("div", "", "trend-canvas-box");
  var canvas = trendsPart("canvas", "canvas-" + group.plot, "trend-canvas");
  canvas.setAttribute("role", "img");
  canvas.setAttribute("aria-label", plotTitle(group));
  box.append(canvas);
  section.append(plotTitleLine(group), box);
  byTrendsId("trends-plots").append(section);
  var plot = { group: group, canvas: canvas, chart: null, marks: [] };
  trendsView.plots.push(plot);
  plot.chart = new Chart(canvas.getContext("2d"), {
    type: "line",
    data: { datasets: group.series.map(datasetOf) },
    options: chartOptions(group),
    plugins: [TREND_OVERLAY]
  });
  listenToPointer(plot);
  return plot;
}

function buildPlots() {
  trendsView.plots.forEach(function (plot) {
    plot.chart.destroy();
  });
  trendsView.plots = [];
  byTrendsId("trends-plots").textContent = "";
  plotGroups(trendsView.history.series).forEach(createPlot);
  var empty = trendsView.history.series.length === 0;
  if (empty) {
    byTrendsId("trends-plots").append(trendsPart("p", "trends-empty", "trends-empty",
      "No values kept yet: the plots start with the unit's first replies."));
  }
}

function byTrendsId(id) {
  return document.getElementById(id);
}

// Redraws ------------------------------------------------------------------------------------------

// Every plot shows the same time range.
function applyRange() {
  trendsView.plots.forEach(function (plot) {
    plot.chart.options.scales.x.min = trendsView.range.min;
    plot.chart.options.scales.x.max = trendsView.range.max;
    plot.chart.update("none");
  });
  showReadout();
}

// Samples arrive once a second per module; the plots catch up at most once a frame.
function scheduleRedraw() {
  if (trendsView.redrawPending) return;
  trendsView.redrawPending = true;
  window.requestAnimationFrame(function () {
    trendsView.redrawPending = false;
    if (trendsView.following) trendsView.range = rangeOfWindow();
    applyRange();
  });
}

// Only the overlay changed (cursor, selection): the plots draw again without new layout.
function redrawOverlays() {
  trendsView.plots.forEach(function (plot) {
    plot.chart.draw();
  });
}

function rangeOfWindow() {
  var choice = windowById(trendsView.windowId);
  var end = trendsView.history.live ? null : trendsView.replayMoment;
  return windowRange(choice, trendsView.history, end);
}

function chooseWindow(id) {
  trendsView.windowId = id;
  trendsView.following = true;
  trendsView.range = rangeOfWindow();
  showWindowChoice();
  applyRange();
}

function showWindowChoice() {
  TREND_WINDOWS.forEach(function (choice) {
    var button = byTrendsId("window-" + choice.id);
    var chosen = trendsView.following && choice.id === trendsView.windowId;
    button.classList.toggle("selected", chosen);
    button.setAttribute("aria-pressed", String(chosen));
  });
}

function setRange(range) {
  trendsView.range = range;
  trendsView.following = false;
  showWindowChoice();
  applyRange();
}

// Pointer: cursor, zoom, pan, picking a moment -------------------------------------------------

function timeAtPointer(plot, event) {
  return plot.chart.scales.x.getValueForPixel(event.offsetX);
}

function insidePlotArea(plot, event) {
  var area = plot.chart.chartArea;
  return event.offsetX >= area.left && event.offsetX <= area.right &&
    event.offsetY >= area.top && event.offsetY <= area.bottom;
}

function onPointerMove(plot, event) {
  var drag = trendsView.drag;
  if (drag && drag.chart === plot.chart) {
    if (drag.pan) {
      var shift = drag.startTime - timeAtPointer(plot, event);
      trendsView.range = pannedRange(drag.startRange, shift);
      trendsView.following = false;
      showWindowChoice();
      applyRange();
      return;
    }
    drag.currentX = event.offsetX;
  }
  trendsView.cursor = insidePlotArea(plot, event) ? timeAtPointer(plot, event) : null;
  showReadout();
  redrawOverlays();
}

function onPointerDown(plot, event) {
  if (!insidePlotArea(plot, event) || (event.button !== 0 && event.button !== 1)) return;
  event.preventDefault();
  trendsView.drag = { chart: plot.chart, startX: event.offsetX, startTime: timeAtPointer(plot, event),
    startRange: Object.assign({}, trendsView.range), pan: event.shiftKey || event.button === 1 };
}

function onPointerUp(plot, event) {
  var drag = trendsView.drag;
  trendsView.drag = null;
  if (!drag || drag.chart !== plot.chart || drag.pan) return;
  var picked = pickedRange(drag.startTime, timeAtPointer(plot, event));
  if (picked) {
    setRange(picked);
  } else if (!trendsView.history.live) {
    seekReplay(drag.startTime);
  }
  redrawOverlays();
}

function onWheel(plot, event) {
  if (!insidePlotArea(plot, event)) return;
  event.preventDefault();
  var factor = event.deltaY > 0 ? TREND_WHEEL_ZOOM : 1 / TREND_WHEEL_ZOOM;
  setRange(zoomedRange(trendsView.range, timeAtPointer(plot, event), factor));
}

function onPointerLeave() {
  if (trendsView.drag && !trendsView.drag.pan) trendsView.drag = null;
  trendsView.cursor = null;
  showReadout();
  redrawOverlays();
}

function listenToPointer(plot) {
  var canvas = plot.canvas;
  canvas.addEventListener("mousemove", function (event) { onPointerMove(plot, event); });
  canvas.addEventListener("mousedown", function (event) { onPointerDown(plot, event); });
  canvas.addEventListener("mouseup", function (event) { onPointerUp(plot, event); });
  canvas.addEventListener("mouseleave", onPointerLeave);
  canvas.addEventListener("dblclick", function () { chooseWindow(trendsView.windowId); });
  canvas.addEventListener("wheel", function (event) { onWheel(plot, event); }, { passive: false });
}

function seekReplay(moment) {
  if (typeof qtobj.replay_seek === "function") qtobj.replay_seek(moment);
}

// Readout ------------------------------------------------------------------------------------------

// Without a cursor the readout shows the newest sample.
function readoutMoment() {
  if (trendsView.cursor !== null) return trendsView.cursor;
  if (!trendsView.history.live && trendsView.replayMoment !== null) return trendsView.replayMoment;
  return newestTime(trendsView.history);
}

function readoutHeading(moment) {
  if (moment === null) return "No values yet";
  var what = trendsView.cursor !== null ? "At " : trendsView.history.live ? "Latest, " : "Replay at ";
  return what + momentText(moment);
}

// One row per quantity, a column per side.
function showReadout() {
  var moment = readoutMoment();
  byTrendsId("readout-time").textContent = readoutHeading(moment);
  var readings = moment === null ? [] : cursorReadout(trendsView.history, moment);
  var sides = ["near", "far", "unit"].filter(function (side) {
    return readings.some(function (reading) { return reading.side === side; });
  });
  var table = byTrendsId("readout-table");
  table.textContent = "";
  var head = table.insertRow();
  head.append(trendsPart("th", "", "readout-name", ""));
  sides.forEach(function (side) {
    head.append(trendsPart("th", "", "readout-side-" + side, TREND_SIDE_NAMES[side]));
  });
  plotGroups(trendsView.history.series).forEach(function (group) {
    var row = table.insertRow();
    row.append(trendsPart("th", "", "readout-name", group.title));
    sides.forEach(function (side) {
      var reading = readings.find(function (candidate) {
        return candidate.side === side && candidate.key === side + "." + group.plot;
      });
      var cell = trendsPart("td", "readout-" + side + "-" + group.plot, "readout-value", reading ? reading.text : "");
      row.append(cell);
    });
  });
}

// Event list ---------------------------------------------------------------------------------------

function eventItem(event) {
  var item = trendsPart("li", "", "trend-event severity-" + event.severity);
  var time = trendsPart("time", "", "trend-event-time", momentText(event.t));
  time.dateTime = new Date(event.t).toISOString();
  item.append(time, trendsPart("span", "", "trend-event-side", TREND_SIDE_NAMES[event.side] || String(event.side || "")),
    trendsPart("span", "", "trend-event-text", String(event.text || "")));
  item.title = "Show this moment on the plots";
  item.addEventListener("click", function () {
    showMoment(event.t);
  });
  return item;
}

function showEventList() {
  var shown = eventsShown(trendsView.history.events, trendsView.filter);
  var list = byTrendsId("event-list");
  list.textContent = "";
  shown.slice(0, TREND_EVENTS_LISTED).forEach(function (event) {
    list.append(eventItem(event));
  });
  var more = shown.length - TREND_EVENTS_LISTED;
  byTrendsId("event-more").textContent = more > 0 ? more + " older events are in the export." :
    shown.length === 0 ? "No events." : "";
}

// The plots centre on an event's moment, at the span shown, with the cursor on it.
function showMoment(moment) {
  var half = (trendsView.range.max - trendsView.range.min) / 2;
  trendsView.cursor = moment;
  setRange({ min: moment - half, max: moment + half });
}

// Exports ------------------------------------------------------------------------------------------

// The host's answer to an export: "" when written, EXPORT_CANCELLED when the technician chose no
// file, else why nothing was written.
var EXPORT_CANCELLED = "cancelled";

function exportReporter(written) {
  return function (result) {
    var text = typeof result === "string" ? result : "The host did not answer.";
    byTrendsId("trends-message").textContent = text === "" ? written : text === EXPORT_CANCELLED ? "" : text;
  };
}

function shownSeriesKeys() {
  return trendsView.history.series.map(function (entry) {
    return entry.key;
  });
}

function exportSeries() {
  qtobj.history_export_csv(trendsView.range.min, trendsView.range.max, JSON.stringify(shownSeriesKeys()),
    exportReporter("Series written."));
}

function exportEvents() {
  qtobj.history_export_events(exportReporter("Events written."));
}

// The plots one under the other on the screen's background, each under its title line, as a
// PNG data address.
var PICTURE_TITLE_PX = 20;

function picture() {
  var canvases = trendsView.plots.map(function (plot) {
    return plot.canvas;
  });
  var sheet = document.createElement("canvas");
  sheet.width = Math.max.apply(null, canvases.map(function (canvas) { return canvas.width; }).concat([1]));
  sheet.height = canvases.reduce(function (sum, canvas) { return sum + PICTURE_TITLE_PX + canvas.height; }, 0) || 1;
  var context = sheet.getContext("2d");
  context.fillStyle = TREND_PICTURE_BACKGROUND;
  context.fillRect(0, 0, sheet.width, sheet.height);
  context.font = "bold 12px " + Chart.defaults.font.family;
  context.textBaseline = "middle";
  var top = 0;
  trendsView.plots.forEach(function (plot) {
    context.fillStyle = TREND_TEXT_COLOUR;
    context.fillText(plotTitle(plot.group), 6, top + PICTURE_TITLE_PX / 2);
    var x = 12 + context.measureText(plotTitle(plot.group)).width;
    plot.group.series.forEach(function (entry) {
      var key = "━ " + (TREND_SIDE_NAMES[entry.side] || entry.side);
      context.fillStyle = TREND_SIDE_COLOURS[entry.side] || TREND_TEXT_COLOUR;
      context.fillText(key, x, top + PICTURE_TITLE_PX / 2);
      x += context.measureText(key).width + 10;
    });
    context.drawImage(plot.canvas, 0, top + PICTURE_TITLE_PX);
    top += PICTURE_TITLE_PX + plot.canvas.height;
  });
  return sheet.toDataURL("image/png");
}

function savePicture() {
  qtobj.save_picture(picture(), exportReporter("Picture saved."));
}

// Live updates and replay --------------------------------------------------------------------------

function onSampleAppended(json) {
  var sample = parseJsonObject(json);
  if (!trendsView.history.live || !sample) return;
  var joined = appendSample(trendsView.history, sample, typeof LINK_SERIES === "undefined" ? [] : LINK_SERIES);
  if (joined === null) return;
  if (joined.length) {
    buildPlots();
  }
  scheduleRedraw();
}

function onHistoryEvent(json) {
  var event = parseJsonObject(json);
  if (!trendsView.history.live || !event || !addEvent(trendsView.history, event)) return;
  showEventList();
  scheduleRedraw();
  // The technician is looking at the list: nothing that arrives here is unseen.
  markAlarmsSeen();
}

function markAlarmsSeen() {
  if (typeof qtobj.history_mark_seen === "function") qtobj.history_mark_seen();
}

// The moment a replay shows, as the runtime keeps it for every screen.
function followReplayMoment() {
  var position = replayPositionShown();
  var moment = position && Number.isFinite(position.positionMs) ? position.positionMs : null;
  if (moment === trendsView.replayMoment) return;
  trendsView.replayMoment = moment;
  showReadout();
  redrawOverlays();
}

function showMode() {
  byTrendsId("trends-mode").textContent = trendsView.history.live ? "Live" : "Replay";
  byTrendsId("trends-mode").className = "trends-mode " + (trendsView.history.live ? "live" : "replay");
}

function showHistory(json) {
  trendsView.history = historyFromRead(parseJsonObject(json));
  if (!trendsView.history.live) {
    trendsView.windowId = "all";
    followReplayMoment();
    setInterval(followReplayMoment, TREND_REPLAY_CHECK_MS);
  }
  trendsView.range = rangeOfWindow();
  showMode();
  buildPlots();
  showWindowChoice();
  showEventList();
  showReadout();
}

function connectHistorySignals() {
  [["history_appended", onSampleAppended], ["history_event", onHistoryEvent]].forEach(function (pair) {
    var signal = qtobj[pair[0]];
    if (signal && typeof signal.connect === "function") signal.connect(pair[1]);
  });
}

function loadHistory() {
  if (typeof qtobj.history_read !== "function") {
    byTrendsId("trends-message").textContent = "This program keeps no history.";
    return;
  }
  qtobj.history_read(HISTORY_FROM_MS, HISTORY_TO_MS, function (json) {
    showHistory(json);
    connectHistorySignals();
    markAlarmsSeen();
  });
}

// The pages the history reads stay polled on a QMR while the plots are shown; the other boards'
// screens poll their own command lists, so their plots advance on their own screens.
function trends_specs() {
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [linkPages(), []], remote: [[], []] }
  };
  this.elements = [];
}

function configureCharts() {
  Chart.defaults.font.family = "\"DejaVu Sans\", \"Segoe UI\", Arial, sans-serif";
  Chart.defaults.font.size = 11;
  Chart.defaults.color = TREND_TEXT_COLOUR;
}

function startTrends(pollsUnit) {
  configureCharts();
  buildTrendsScreen();
  if (pollsUnit) {
    startStatusScreen(loadHistory);
    return;
  }
  init_qtcomms(function () {
    document.body.style.visibility = "visible";
    loadHistory();
  });
}

var specs = new trends_specs();

startTrends(isScreen(SCREENS.qmrTrends));
