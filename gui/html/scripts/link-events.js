// What happened on the link, told from one reading of the history's values to the next (see
// link-values.js): a value entering or leaving its warning or alarm range, a link lamp changing,
// a counter climbing; and the samples the history keeps. No DOM and no bridge: the runtime keeps
// the state between readings (it outlives a screen) and sends what these return.
//
// Event: {t, side, severity: "info"|"warning"|"alarm", kind, text, series, value, limit}.

var COUNTER_RANGE = 4294967296; // the unit's counters are 32 bits wide
// A counter that reads lower than before either went round its 32 bits or was cleared. Going
// round gives the climb up to the top and on from zero; one second of a real link never climbs
// this far, so a larger climb means the counter was cleared and counted this many since.
var COUNTER_WRAP_MAX = 16777216;

// The increment of a 32-bit counter from one reading to the next; null when either is unknown.
function counterIncrement(previous, current) {
  if (!isNumber(previous) || !isNumber(current)) {
    return null;
  }
  if (current >= previous) {
    return current - previous;
  }
  var roundTheTop = COUNTER_RANGE - previous + current;
  return roundTheTop <= COUNTER_WRAP_MAX ? roundTheTop : current;
}

// Where a value stands against its limits, as the screens' lamps judge it (getStatusClass): at a
// limit counts as beyond it. null when the value or the limits are unknown.
var LIMIT_ZONES = {
  alarmLow: { severity: "alarm", limit: "alarmLow", words: "at or below its low alarm limit" },
  warnLow: { severity: "warning", limit: "warnLow", words: "at or below its low warning limit" },
  normal: { severity: "info", limit: null, words: "back within its limits" },
  warnHigh: { severity: "warning", limit: "warnHigh", words: "at or above its high warning limit" },
  alarmHigh: { severity: "alarm", limit: "alarmHigh", words: "at or above its high alarm limit" }
};

function limitKnown(limit) {
  return typeof limit === "number" && !Number.isNaN(limit);
}

function limitZone(value, limits) {
  if (typeof value !== "number" || Number.isNaN(value) || !limits) {
    return null;
  }
  if (!limitKnown(limits.alarmLow) && !limitKnown(limits.alarmHigh)) {
    return null;
  }
  if (limitKnown(limits.alarmHigh) && value >= limits.alarmHigh) {
    return "alarmHigh";
  }
  if (limitKnown(limits.alarmLow) && value <= limits.alarmLow) {
    return "alarmLow";
  }
  if (limitKnown(limits.warnHigh) && value >= limits.warnHigh) {
    return "warnHigh";
  }
  if (limitKnown(limits.warnLow) && value <= limits.warnLow) {
    return "warnLow";
  }
  return "normal";
}

// A value as the event's text shows it, with its unit; no light is "no light".
function eventValueText(value, unit) {
  if (value === -Infinity) {
    return "no light";
  }
  var text = String(limitDecimalPlaces(value, 2));
  return unit === "count" ? text : text + " " + unit;
}

function seriesEntry(series, key) {
  return series.find(function (entry) { return entry.key === key; }) || null;
}

function linkEvent(t, side, severity, kind, text, extra) {
  return Object.assign({ t: t, side: side, severity: severity, kind: kind, text: text, series: "",
    value: null, limit: null }, extra || {});
}

function jsonNumber(value) {
  return Number.isFinite(value) ? value : null;
}

function limitEvent(t, entry, zone, value, limits) {
  var how = LIMIT_ZONES[zone];
  var limit = how.limit ? limits[how.limit] : null;
  var text = entry.label + " " + eventValueText(value, entry.unit) + " " + how.words +
    (how.limit ? " " + eventValueText(limit, entry.unit) : "");
  return linkEvent(t, entry.side, how.severity, "limit", text,
    { series: entry.key, value: jsonNumber(value), limit: limit });
}

// A value with no data keeps its last zone: a gap in the readings is no return within limits,
// and the value coming back in the same range is no new event. The first zone known is compared
// with "normal", so a value already beyond a limit when watching starts is told once.
function detectLimitEvents(state, readings, series, t) {
  var zones = state.zones || {};
  var events = [];
  Object.keys(readings.values).forEach(function (key) {
    var entry = seriesEntry(series, key);
    var zone = entry ? limitZone(readings.values[key], readings.limits[key]) : null;
    if (zone === null) {
      return;
    }
    if (zone !== (zones[key] || "normal")) {
      events.push(limitEvent(t, entry, zone, readings.values[key], readings.limits[key]));
    }
    zones[key] = zone;
  });
  state.zones = zones;
  return events;
}

var LINK_LAMPS = {
  up: { kind: "link", severity: "alarm", off: "link fault", on: "link restored" },
  present: { kind: "link", severity: "warning", off: "no light received", on: "light received again" }
};

var SIDE_NAMES = { near: "Near", far: "Far", unit: "Unit" };

// A lamp's first known state is told only when it is bad.
function detectLampEvents(state, readings, t) {
  var lamps = state.lamps || {};
  var events = [];
  Object.keys(readings.lamps).forEach(function (side) {
    Object.keys(LINK_LAMPS).forEach(function (lamp) {
      var now = readings.lamps[side][lamp];
      var key = side + "." + lamp;
      var before = lamps[key] === undefined ? true : lamps[key];
      if (now === null) {
        return;
      }
      if (now !== before) {
        var how = LINK_LAMPS[lamp];
        events.push(linkEvent(t, side, now ? "info" : how.severity, how.kind,
          SIDE_NAMES[side] + " side: " + (now ? how.on : how.off)));
      }
      lamps[key] = now;
    });
  });
  state.lamps = lamps;
  return events;
}

// The counters' increments since the last reading, with an event for each that climbed. The raw
// count is kept over a reading without one, so the next known reading counts from it.
function detectCounterEvents(state, readings, series, t) {
  var counts = state.counts || {};
  var increments = {};
  var events = [];
  Object.keys(readings.counters).forEach(function (key) {
    var current = readings.counters[key];
    if (current === null) {
      increments[key] = null;
      return;
    }
    var increment = counterIncrement(counts[key], current);
    increments[key] = increment;
    counts[key] = current;
    var entry = seriesEntry(series, key);
    if (increment > 0 && entry) {
      events.push(linkEvent(t, entry.side, "warning", "counter",
        entry.label + " increased by " + increment, { series: key, value: increment }));
    }
  });
  state.counts = counts;
  return { increments: increments, events: events };
}

// One reading's events and sample: {events, sample: {t, v}}. `state` is updated in place.
function detectLinkEvents(state, readings, series, t) {
  var counters = detectCounterEvents(state, readings, series, t);
  var events = detectLampEvents(state, readings, t)
    .concat(detectLimitEvents(state, readings, series, t), counters.events);
  var v = {};
  Object.keys(readings.values).forEach(function (key) {
    v[key] = jsonNumber(readings.values[key]);
  });
  Object.keys(counters.increments).forEach(function (key) {
    v[key] = counters.increments[key];
  });
  return { events: events, sample: { t: t, v: v } };
}

// The event of a board status change ("Connected", "Lost", "Unavailable", "Command Timed Out").
var STATUS_SEVERITIES = { Connected: "info", Connecting: "info", Lost: "alarm", Unavailable: "alarm",
  "Command Timed Out": "warning" };

function statusEvent(t, word) {
  return linkEvent(t, "unit", STATUS_SEVERITIES[word] || "info", "status", "Board status: " + word);
}
