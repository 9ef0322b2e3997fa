// Timeline bar of a replay: under the header ribbon, on every screen, while the page runtime
// shows a session recording in offline mode. It runs in the header frame beside header.js, which
// starts it (startTimeline), and works through the screen (host) as the ribbon does: the runtime
// keeps the replay and calls on_replay_info and on_replay_position here, and the bar's controls
// call the host's player. Times are shown in local time. Text from the recording (its path, the
// damage message, the status words) goes in as text.
//
// The bar keeps its size whatever it shows, so nothing under it moves while a recording plays.

var REPLAY_SPEEDS = [1, 10, 60, 600];
// As high as .timeline in timeline.css: the screen's room for its header grows by it.
var TIMELINE_HEIGHT_PX = 56;
// Looks of the lamp beside the board status word at the moment shown.
var REPLAY_STATUS_LOOKS = {
  Connected: "status good",
  Connecting: "status partial",
  None: "status error",
  Lost: "status error",
  Unavailable: "status error"
};
var NO_DATA_LOOK = "status off";
var NO_DATA_TEXT = "No data";

// The recording and the moment shown; `dragging` while the technician moves the slider, whose
// knob then stays where the hand puts it.
var replayView = { info: null, position: null, dragging: false };

function timelinePart(tag, id, className, text) {
  var part = document.createElement(tag);
  if (id) part.id = id;
  if (className) part.className = className;
  if (text) part.textContent = text;
  return part;
}

function timelineButton(id, className, text, title) {
  var button = timelinePart("button", id, "timeline-button " + className, text);
  button.type = "button";
  button.title = title;
  return button;
}

function playButton() {
  var button = timelineButton("replay-play", "replay-play", "", "Play the recording");
  button.append(timelinePart("i", "replay-play-icon", "fa fa-fw fa-play"),
    timelinePart("span", "replay-play-text", "", "Play"));
  button.addEventListener("click", function () {
    host.qtobj.replay_play(!(replayView.position && replayView.position.playing));
  });
  return button;
}

function speedButtons() {
  var group = timelinePart("span", "replay-speeds", "timeline-speeds");
  group.setAttribute("role", "group");
  group.setAttribute("aria-label", "Replay speed");
  REPLAY_SPEEDS.forEach(function (factor) {
    var button = timelineButton("replay-speed-" + factor, "timeline-speed", factor + "×",
      "Play at " + factor + " times the recorded pace");
    button.setAttribute("aria-pressed", "false");
    button.addEventListener("click", function () {
      host.qtobj.replay_speed(factor);
    });
    group.append(button);
  });
  return group;
}

// The slider runs over the recording in milliseconds from its start; the gaps are drawn on its
// track, under the knob.
function timelineTrack() {
  var track = timelinePart("span", "", "timeline-track");
  var slider = timelinePart("input", "replay-slider", "timeline-slider");
  slider.type = "range";
  slider.min = "0";
  slider.max = "0";
  slider.step = "1";
  slider.setAttribute("aria-label", "Moment of the recording");
  slider.addEventListener("input", function () {
    replayView.dragging = true;
    showMomentTime(sliderMoment());
  });
  slider.addEventListener("change", function () {
    replayView.dragging = false;
    host.qtobj.replay_seek(sliderMoment());
  });
  track.append(timelinePart("span", "replay-gaps", "timeline-gaps"), slider);
  return track;
}

function buildTimeline() {
  var bar = timelinePart("section", "timeline", "timeline hidden");
  bar.setAttribute("aria-label", "Replay");
  var exit = timelineButton("replay-exit", "replay-exit", "Exit Replay", "Return to live data");
  // Leaving the replay is leaving offline mode, with the same question and the port used before.
  exit.addEventListener("click", exitOfflineMode);
  var controls = timelinePart("div", "", "timeline-row");
  controls.append(playButton(), speedButtons(),
    timelinePart("span", "replay-start", "timeline-time"), timelineTrack(),
    timelinePart("span", "replay-end", "timeline-time"), exit);
  var details = timelinePart("div", "", "timeline-row timeline-details");
  var status = timelinePart("span", "replay-status", "replay-status");
  status.append(timelinePart("span", "replay-lamp", NO_DATA_LOOK), timelinePart("span", "replay-status-text"));
  details.append(timelinePart("span", "replay-now", "timeline-now"), status,
    timelinePart("span", "replay-file", "timeline-file"),
    timelinePart("span", "replay-damage", "timeline-damage"));
  bar.append(controls, details);
  document.body.append(bar);
}

// "2026-12-13 11:40:05" in local time; "" for a time the host did not give.
function localTimeText(milliseconds) {
  if (!Number.isFinite(milliseconds)) return "";
  var date = new Date(milliseconds);
  return date.getFullYear() + "-" + twoDigits(date.getMonth() + 1) + "-" + twoDigits(date.getDate()) +
    " " + twoDigits(date.getHours()) + ":" + twoDigits(date.getMinutes()) + ":" + twoDigits(date.getSeconds());
}

function recordingSpan(info) {
  return Math.max(0, Number(info.endMs) - Number(info.startMs)) || 0;
}

function sliderMoment() {
  return Number(replayView.info.startMs) + Number(byId("replay-slider").value);
}

// The gap of the recording around `moment`, or null.
function gapAt(moment) {
  var gaps = Array.isArray(replayView.info.gaps) ? replayView.info.gaps : [];
  return gaps.find(function (gap) {
    return moment >= gap[0] && moment < gap[1];
  }) || null;
}

function drawGaps(info) {
  var layer = byId("replay-gaps");
  var span = recordingSpan(info);
  layer.textContent = "";
  (Array.isArray(info.gaps) ? info.gaps : []).forEach(function (gap) {
    var from = Number(gap[0]);
    var to = Number(gap[1]);
    if (!span || !(to > from)) return;
    var segment = timelinePart("span", "", "timeline-gap");
    segment.style.left = (100 * (from - info.startMs) / span) + "%";
    segment.style.width = (100 * (to - from) / span) + "%";
    segment.title = NO_DATA_TEXT + " from " + localTimeText(from) + " to " + localTimeText(to);
    layer.append(segment);
  });
}

// The screen makes room for the bar under the ribbon: its frame and the space above its content
// both follow the ribbon height it holds.
function makeRoomForTimeline(shown) {
  var style = host.document.documentElement.style;
  if (shown) style.setProperty("--ribbon-height", RIBBON_HEIGHT_PX + TIMELINE_HEIGHT_PX + "px");
  else style.removeProperty("--ribbon-height");
}

function fileNameOf(path) {
  return String(path || "").split(/[\\/]/).pop();
}

// The recording loaded, or null when none is replayed.
function showReplayInfo(info) {
  replayView.info = info && host.offlineModeEnabled() ? info : null;
  var shown = replayView.info !== null;
  byId("timeline").classList.toggle("hidden", !shown);
  makeRoomForTimeline(shown);
  if (!shown) return;
  byId("replay-start").textContent = localTimeText(Number(info.startMs));
  byId("replay-end").textContent = localTimeText(Number(info.endMs));
  byId("replay-slider").max = String(recordingSpan(info));
  drawGaps(info);
  var file = byId("replay-file");
  file.textContent = fileNameOf(info.path);
  file.title = String(info.path || "");
  var damage = byId("replay-damage");
  damage.textContent = info.damage ? String(info.damage) : "";
  damage.title = damage.textContent;
  showReplayPosition(replayView.position);
}

function showMomentTime(moment) {
  byId("replay-now").textContent = localTimeText(moment);
}

// A gap says so beside the board status recorded before it; otherwise the status word with its
// lamp.
function showMomentStatus(moment, status) {
  var gap = gapAt(moment);
  var lamp = byId("replay-lamp");
  var word = byId("replay-status-text");
  if (gap) {
    lamp.className = NO_DATA_LOOK;
    word.textContent = NO_DATA_TEXT + (status ? " (" + status + ")" : "");
    byId("replay-status").title = "Nothing was recorded from " + localTimeText(gap[0]) + " to " +
      localTimeText(gap[1]);
  } else {
    lamp.className = REPLAY_STATUS_LOOKS[status] || NO_DATA_LOOK;
    word.textContent = status;
    byId("replay-status").title = "Board status at this moment: " + status;
  }
}

function showPlaying(playing) {
  byId("replay-play-icon").className = playing ? "fa fa-fw fa-pause" : "fa fa-fw fa-play";
  byId("replay-play-text").textContent = playing ? "Pause" : "Play";
  byId("replay-play").title = playing ? "Pause the recording" : "Play the recording";
}

function showSpeed(speed) {
  REPLAY_SPEEDS.forEach(function (factor) {
    var button = byId("replay-speed-" + factor);
    button.setAttribute("aria-pressed", String(factor === speed));
    button.classList.toggle("selected", factor === speed);
  });
}

// The moment the host's player shows (the runtime has put its pages in the cache already).
function showReplayPosition(position) {
  replayView.position = position;
  var info = replayView.info;
  if (!info || !position) return;
  var start = Number(info.startMs);
  var moment = Math.min(Math.max(Number(position.positionMs), start), start + recordingSpan(info));
  if (!replayView.dragging) {
    byId("replay-slider").value = String(moment - start);
    showMomentTime(moment);
  }
  showMomentStatus(moment, String(position.status || ""));
  showPlaying(position.playing === true);
  showSpeed(Number(position.speed));
}

// At the header's start: the replay the screen holds now, and from here on what the runtime
// reports.
function startTimeline() {
  buildTimeline();
  host.on_replay_info = showReplayInfo;
  host.on_replay_position = showReplayPosition;
  replayView.position = host.replayPositionShown();
  showReplayInfo(host.replayInfoShown());
}
