// What the Trends screen works out before it draws: the history it holds (one array of points per
// series, as the plots take them), the time range shown (window choices, zoom, pan), the reading
// of every series at the cursor, the event list's filter and the limit bands. No page elements
// here, so that node tests can hold the screen's arithmetic to account; scripts/trends.js draws.
//
// Times are epoch milliseconds; values are in each series' unit, null where unknown.

// The window choices, from the newest sample back; "All" spans the whole history.
var TREND_WINDOWS = [
  { id: "10m", label: "10 min", ms: 10 * 60 * 1000 },
  { id: "1h", label: "1 h", ms: 60 * 60 * 1000 },
  { id: "8h", label: "8 h", ms: 8 * 60 * 60 * 1000 },
  { id: "24h", label: "24 h", ms: 24 * 60 * 60 * 1000 },
  { id: "all", label: "All", ms: null }
];
// A range narrower than this shows single samples a pixel column apart at most; zooming stops.
var TREND_MIN_SPAN_MS = 10 * 1000;
// With a single sample there is no span: show it in the middle of a minute.
var TREND_SINGLE_SAMPLE_PAD_MS = 30 * 1000;
// The cursor reads a series' sample only this close to the moment it points at: samples come once
// a second, so farther than this the series was unknown (a gap, the far side lost).
var TREND_READING_REACH_MS = 2500;

var TREND_SIDES = ["all", "near", "far", "unit"];
var TREND_SEVERITIES = ["all", "warning", "alarm"];
var SEVERITY_RANK = { info: 0, warning: 1, alarm: 2 };

// Value forms by unit, as the other screens show the same quantities (misc.js measuredText).
var TREND_UNIT_FORMS = {
  dBm: "power",
  "°C": "temperature",
  V: "voltage",
  mA: "current"
};
var TREND_DECIMALS_BY_UNIT = { dB: 2 };

function windowById(id) {
  return TREND_WINDOWS.find(function (choice) {
    return choice.id === id;
  }) || null;
}

// The history as history_read gives it, rearranged into one point list per series:
// { series: [...], limits: {key: {...}}, points: {key: [{x, y}]}, events: [...], live }.
// A sample time that is not after the one before it is dropped: the plots need times in order.
function historyFromRead(read) {
  var source = read && typeof read === "object" ? read : {};
  var series = Array.isArray(source.series) ? source.series.filter(isSeriesEntry) : [];
  var history = { series: series, limits: Object.assign({}, source.limits || {}), points: {},
    events: [], live: source.live !== false };
  series.forEach(function (entry) {
    history.points[entry.key] = [];
  });
  var times = Array.isArray(source.t) ? source.t : [];
  var values = source.v && typeof source.v === "object" ? source.v : {};
  var last = -Infinity;
  times.forEach(function (time, index) {
    if (!(Number.isFinite(time) && time > last)) return;
    last = time;
    series.forEach(function (entry) {
      var column = values[entry.key];
      history.points[entry.key].push({ x: time, y: sampleValue(Array.isArray(column) ? column[index] : null) });
    });
  });
  (Array.isArray(source.events) ? source.events : []).forEach(function (event) {
    addEvent(history, event);
  });
  return history;
}

function isSeriesEntry(entry) {
  return !!entry && typeof entry.key === "string" && typeof entry.plot === "string";
}

function sampleValue(value) {
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

function newestTime(history) {
  var newest = null;
  history.series.forEach(function (entry) {
    var points = history.points[entry.key];
    if (points.length && (newest === null || points[points.length - 1].x > newest)) {
      newest = points[points.length - 1].x;
    }
  });
  return newest;
}

function oldestTime(history) {
  var oldest = null;
  history.series.forEach(function (entry) {
    var points = history.points[entry.key];
    if (points.length && (oldest === null || points[0].x < oldest)) oldest = points[0].x;
  });
  return oldest;
}

// A live sample {t, v}. A series the history has not had yet joins it when `known` (the
// LINK_SERIES table) describes it, with no points before this one. Returns the keys that joined,
// or null when the sample was not taken (no time, or not after the newest).
function appendSample(history, sample, known) {
  if (!sample || !Number.isFinite(sample.t)) return null;
  var newest = newestTime(history);
  if (newest !== null && sample.t <= newest) return null;
  var values = sample.v && typeof sample.v === "object" ? sample.v : {};
  var joined = [];
  Object.keys(values).forEach(function (key) {
    if (history.points[key] || sampleValue(values[key]) === null) return;
    var entry = (known || []).find(function (candidate) {
      return candidate.key === key;
    });
    if (!isSeriesEntry(entry)) return;
    history.series.push(entry);
    history.points[key] = [];
    joined.push(key);
  });
  history.series.forEach(function (entry) {
    history.points[entry.key].push({ x: sample.t, y: sampleValue(values[entry.key]) });
  });
  return joined;
}

// Events are kept oldest first, as they happen; one that repeats an event already held (the same
// moment, side, kind and text) is not kept twice.
function addEvent(history, event) {
  if (!event || !Number.isFinite(event.t)) return false;
  var duplicate = history.events.some(function (held) {
    return held.t === event.t && held.side === event.side && held.kind === event.kind &&
      held.text === event.text;
  });
  if (duplicate) return false;
  var index = history.events.length;
  while (index > 0 && history.events[index - 1].t > event.t) index -= 1;
  history.events.splice(index, 0, event);
  return true;
}

// The plots: one per quantity, near and far together, in the order the series come.
function plotGroups(series) {
  var groups = [];
  series.forEach(function (entry) {
    var group = groups.find(function (candidate) {
      return candidate.plot === entry.plot;
    });
    if (!group) {
      group = { plot: entry.plot, title: quantityTitle(entry), unit: entry.unit || "", series: [] };
      groups.push(group);
    }
    group.series.push(entry);
  });
  return groups;
}

// A series label without its side ("Near received power" -> "Received power") names the plot.
function quantityTitle(entry) {
  var title = String(entry.label || entry.quantity || entry.key).replace(/^(near|far|unit)\s+/i, "");
  return title.charAt(0).toUpperCase() + title.slice(1);
}

// Time ranges -----------------------------------------------------------------------------------

// The range a window choice shows: it ends at `endMs` (the newest sample live, the moment shown in
// a replay) and reaches back the window's length; "All" spans the history.
function windowRange(choice, history, endMs) {
  var oldest = oldestTime(history);
  var newest = newestTime(history);
  if (oldest === null) {
    var now = Number.isFinite(endMs) ? endMs : Date.now();
    return { min: now - (choice.ms || TREND_MIN_SPAN_MS), max: now };
  }
  if (choice.ms === null) {
    return oldest === newest
      ? { min: oldest - TREND_SINGLE_SAMPLE_PAD_MS, max: newest + TREND_SINGLE_SAMPLE_PAD_MS }
      : { min: oldest, max: newest };
  }
  var end = Number.isFinite(endMs) ? endMs : newest;
  return { min: end - choice.ms, max: end };
}

// The range scaled by `factor` (below 1 zooms in) about `centre`, never narrower than the
// smallest span.
function zoomedRange(range, centre, factor) {
  var span = Math.max((range.max - range.min) * factor, TREND_MIN_SPAN_MS);
  var at = Math.min(Math.max(centre, range.min), range.max);
  var share = range.max > range.min ? (at - range.min) / (range.max - range.min) : 0.5;
  return { min: at - span * share, max: at + span * (1 - share) };
}

function pannedRange(range, deltaMs) {
  return { min: range.min + deltaMs, max: range.max + deltaMs };
}

// The range between two moments picked by a drag, in either direction; null when too narrow to
// be meant as a range (a click).
function pickedRange(fromMs, toMs) {
  var min = Math.min(fromMs, toMs);
  var max = Math.max(fromMs, toMs);
  return max - min >= TREND_MIN_SPAN_MS ? { min: min, max: max } : null;
}

// Readings ---------------------------------------------------------------------------------------

// Index of the point nearest to `time` in points sorted by time; -1 when there are none.
function nearestPointIndex(points, time) {
  if (!points.length) return -1;
  var low = 0;
  var high = points.length - 1;
  while (low < high) {
    var middle = (low + high) >> 1;
    if (points[middle].x < time) low = middle + 1;
    else high = middle;
  }
  if (low > 0 && time - points[low - 1].x <= points[low].x - time) return low - 1;
  return low;
}

// The series' value at `time`: its nearest sample within reach, else null (unknown then).
function valueAt(points, time) {
  var index = nearestPointIndex(points, time);
  if (index < 0 || Math.abs(points[index].x - time) > TREND_READING_REACH_MS) return null;
  return points[index].y;
}

// A value with its unit, in the form the status screens use.
function trendValueText(value, unit) {
  if (value === null || value === undefined) return NO_DATA;
  var form = TREND_UNIT_FORMS[unit];
  if (form) return measuredText(form, value);
  if (unit === "count") return String(Math.round(value));
  var decimals = TREND_DECIMALS_BY_UNIT[unit];
  var text = decimals === undefined ? String(value) : value.toFixed(decimals);
  return unit ? text + " " + unit : text;
}

// What the cursor reads at `time`: every plotted series, in plot order.
function cursorReadout(history, time) {
  return history.series.map(function (entry) {
    var value = valueAt(history.points[entry.key], time);
    return { key: entry.key, side: entry.side, label: String(entry.label || entry.key), value: value,
      text: trendValueText(value, entry.unit) };
  });
}

// Events -----------------------------------------------------------------------------------------

// The events the list shows, newest first: one side or all, and at least the severity chosen.
function eventsShown(events, filter) {
  var side = filter && filter.side ? filter.side : "all";
  var least = filter && filter.severity && filter.severity !== "all" ? SEVERITY_RANK[filter.severity] : 0;
  return events.filter(function (event) {
    var rank = SEVERITY_RANK[event.severity];
    return (side === "all" || event.side === side) && rank !== undefined && rank >= least;
  }).slice().reverse();
}

// The events a plot marks: those of its own series, and those of no series (a board status, a
// lamp, a reset, a file), which concern every plot.
function eventsOfPlot(events, group) {
  var keys = group.series.map(function (entry) {
    return entry.key;
  });
  return events.filter(function (event) {
    return !event.series || keys.indexOf(event.series) >= 0;
  });
}

// Limit bands ------------------------------------------------------------------------------------

function limitNumber(limits, name) {
  var value = limits ? limits[name] : null;
  return typeof value === "number" && Number.isFinite(value) ? value : null;
}

// A series' limits as bands: alarm beyond the alarm limits, warning between a warning limit and
// its alarm limit (or open-ended where the alarm limit is unknown).
function limitBands(limits) {
  var alarmLow = limitNumber(limits, "alarmLow");
  var warnLow = limitNumber(limits, "warnLow");
  var warnHigh = limitNumber(limits, "warnHigh");
  var alarmHigh = limitNumber(limits, "alarmHigh");
  var bands = [];
  if (alarmLow !== null) bands.push({ severity: "alarm", from: -Infinity, to: alarmLow });
  if (warnLow !== null) {
    bands.push({ severity: "warning", from: alarmLow === null ? -Infinity : alarmLow, to: warnLow });
  }
  if (warnHigh !== null) {
    bands.push({ severity: "warning", from: warnHigh, to: alarmHigh === null ? Infinity : alarmHigh });
  }
  if (alarmHigh !== null) bands.push({ severity: "alarm", from: alarmHigh, to: Infinity });
  return bands.filter(function (band) {
    return band.to > band.from;
  });
}

// Time texts -------------------------------------------------------------------------------------

function twoDigitText(value) {
  return String(value).padStart(2, "0");
}

// A time axis tick in local time: seconds only when the range is short, the date when it spans
// more than a day.
function tickText(milliseconds, spanMs) {
  var date = new Date(milliseconds);
  var time = twoDigitText(date.getHours()) + ":" + twoDigitText(date.getMinutes());
  if (spanMs <= 10 * 60 * 1000) time += ":" + twoDigitText(date.getSeconds());
  if (spanMs > DAY_MS) {
    time = twoDigitText(date.getMonth() + 1) + "-" + twoDigitText(date.getDate()) + " " + time;
  }
  return time;
}

// "2026-12-13 11:40:05", local time.
function momentText(milliseconds) {
  var date = new Date(milliseconds);
  return date.getFullYear() + "-" + twoDigitText(date.getMonth() + 1) + "-" + twoDigitText(date.getDate()) +
    " " + twoDigitText(date.getHours()) + ":" + twoDigitText(date.getMinutes()) + ":" +
    twoDigitText(date.getSeconds());
}
