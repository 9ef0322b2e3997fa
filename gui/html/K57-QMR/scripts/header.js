// Header ribbon of the QMR screens. It runs in the frame "headerQMR" of the screen that contains
// it and works on that screen: it installs the screen's navigation (loadurl) and the bridge hooks
// there, and reaches the unit only through the screen's qtobj.
//
// The QMS2 and XFP ribbons are this one with fewer items: their own script, loaded first, sets
// RIBBON_BOARD = { boardType, screenLinks: { link id: screen address }, restoresPortAfterOffline }
// and their markup leaves out what the board lacks (link lamps, the debug-comms switch).
//
// Every ribbon records the session (the page runtime writes the file) and, offline, opens a
// recording to replay; the replay's timeline bar under the ribbon is timeline.js, loaded before
// this script and started by it.

var host = window.parent;

var NO_PORT = "<None>";
var NO_PORT_NOTE = "No port chosen \u2014 choose the unit's port";
var AUTOMATIC_CHOICE_NOTE = " chosen: the only USB/ACM or simulated port";
// Session key: the port chooser has opened by itself once, on some screen.
var CHOOSER_SHOWN_KEY = "portChooserShown";
var BOARD_TYPE_SCREENS = {
  "K57-QMR": BOARD_START_SCREENS.QMR,
  "K57-QMS2": BOARD_START_SCREENS.QMS2,
  "K57-XFP": BOARD_START_SCREENS.XFP
};
var ribbonBoard = Object.assign({ boardType: "K57-QMR", screenLinks: {}, restoresPortAfterOffline: true },
  typeof RIBBON_BOARD === "undefined" ? {} : RIBBON_BOARD);
var DEFAULT_BOARD_TYPE = ribbonBoard.boardType;

// Connection lamp by board status: None, Connecting, Connected, Lost, Unavailable; and what its
// tooltip says then.
var CONNECTION_LOOKS = ["status error", "status partial", "status good", "status error", "status error"];
var CONNECTION_WORDS = ["Not connected", "Connecting", "Connected", "Connection lost",
  "The unit does not answer; trying again"];
var NO_PORT_WORDS = "No port chosen";

var RECEIVE_FLASH_MS = 250;
var SEND_FLASH_MS = 200;
var RIBBON_HEIGHT_PX = 60;
// Room below the drop-down for its shadow when the frame grows to show it.
var MENU_SHADOW_PX = 16;
var LOCKED_TEXT_COLOUR = "rgba(255, 255, 255, 0.5)";
var UNLOCKED_TEXT_COLOUR = "white";

// The lamp lit at the moment, and the flash asked for meanwhile by the other lamp.
var activity = { lit: null, next: null };

function byId(id) {
  return document.getElementById(id);
}

function goTo(address) {
  return function () {
    host.loadurl(address);
  };
}

function boardLinkActions() {
  var actions = {};
  Object.keys(ribbonBoard.screenLinks).forEach(function (id) {
    actions[id] = goTo(ribbonBoard.screenLinks[id]);
  });
  return actions;
}

// What each ribbon link does while it is live.
var LINK_ACTIONS = Object.assign({
  "Nav-Stack": goTo(SCREENS.stackView),
  "Nav-Optical": goTo(SCREENS.optical),
  "Nav-Engineering": goTo(SCREENS.advanced),
  "Nav-Varen": goTo(SCREENS.eng),
  "Nav-Trends": goTo(SCREENS.qmrTrends),
  "Reload-Page": function () {
    host.location.reload();
  },
  "Nav-Offline": exitOfflineMode,
  "settings-button": toggleSettingsMenu
}, boardLinkActions());

// Connection lamp --------------------------------------------------------------------------------

// Lamp looks from best to worst.
var LOOK_RANK = ["status good", "status partial", "status error"];

// A unit that refuses our reads counts as not connected, whatever its board status says: the
// lamp never looks better than the refusal allows, and its tooltip says the refusal rather than
// the connection's `words`.
function setConnectionLook(look, words) {
  var refusalLook = unitRefusalLook();
  var worse = refusalLook && LOOK_RANK.indexOf(look) >= 0 &&
    LOOK_RANK.indexOf(refusalLook) > LOOK_RANK.indexOf(look);
  var border = byId("module-border");
  var shown = worse ? refusalLook : look;
  var title = unitRefusal() || words;
  // Asked at every command sent: the same look set again would have the page drawn again.
  if (border.className !== shown) border.className = shown;
  if (border.title !== title) border.title = title;
}

function unitRefusal() {
  return host.board_enabled && typeof host.unitRefusal === "function" ? host.unitRefusal() : "";
}

function unitRefusalLook() {
  var refusal = unitRefusal();
  if (!refusal) return null;
  return refusal === host.UNIT_REFUSES_EVERY_READ ? "status error" : "status partial";
}

// What the unit does with our reads, in words beside the connection lamp and in its tooltip.
function showUnitAnswers() {
  var refusal = host.offlineModeEnabled() ? "" : unitRefusal();
  var note = byId("unit-answers");
  note.textContent = refusal;
  note.classList.toggle("hidden", !refusal);
  if (refusal) darkenLinkLamps();
  showBoardStatus(host.board_status);
}

// A module whose project names no port reports its selection empty until a port is chosen.
function noPortChosen() {
  return !!host.portinfo && (host.portinfo.selected === NO_PORT || host.portinfo.selected === "");
}

// With no port chosen there is nothing to connect to: the host's "no board" then leaves the lamp
// dark instead of showing an alarm the technician cannot act on.
function showBoardStatus(status) {
  followUnseenAlarms();
  if (host.offlineModeEnabled()) return;
  var look = noPortChosen() ? "status off" : CONNECTION_LOOKS[Number(status)];
  if (look) setConnectionLook(look, noPortChosen() ? NO_PORT_WORDS : CONNECTION_WORDS[Number(status)]);
  // The link lamps showed the unit that was connected; another port, or none, shows them dark.
  if (Number(status) !== host.BOARD_CONNECTED) darkenLinkLamps();
}

// None on a ribbon without the optical link.
function linkLamps() {
  return [byId("uplinkStatus"), byId("downlinkStatus")].filter(Boolean);
}

function darkenLinkLamps() {
  linkLamps().forEach(function (lamp) {
    if (!lamp.classList.contains("hidden")) lamp.className = "status off";
  });
}

// The link lamps' tooltips keep the markup's name of the link and add what the lamp shows, whoever
// set its look (the screen's common.js, or this ribbon darkening it).
var LINK_LAMP_WORDS = { good: "link up", error: "link fault", off: "no data" };

function sayLinkLampState(lamp, name) {
  var look = Object.keys(LINK_LAMP_WORDS).filter(function (state) {
    return lamp.classList.contains(state);
  })[0];
  var title = look ? name + ": " + LINK_LAMP_WORDS[look] : name;
  if (lamp.title !== title) lamp.title = title;
}

function watchLinkLamps() {
  linkLamps().forEach(function (lamp) {
    var name = lamp.title;
    sayLinkLampState(lamp, name);
    new MutationObserver(function () {
      sayLinkLampState(lamp, name);
    }).observe(lamp, { attributes: true, attributeFilter: ["class"] });
  });
}

function hideLinkLamps() {
  linkLamps().forEach(function (lamp) {
    lamp.className = "hidden status off";
  });
  ["uplinkArrow", "downlinkArrow"].map(byId).filter(Boolean).forEach(function (arrow) {
    arrow.classList.add("hidden");
  });
}

// Settings and advanced screens read the unit in bursts with pauses of their own, so silence
// there says nothing about the connection.
function watchesReplySilence() {
  var path = host.location.pathname;
  return !isScreenIn(QMR_SETTINGS_SCREENS, path) && !isScreen(SCREENS.advanced, path);
}

function millisecondsSinceLastReply() {
  return millisecondsSinceReply(host.sessionStorage, host.getCurrentSeconds());
}

function showConnectionAfterSilence(elapsed) {
  if (elapsed > LOST_REPLY_MS) setConnectionLook("status error", "The unit has stopped answering");
  else if (elapsed > STALE_REPLY_MS) setConnectionLook("status partial", "The unit's replies are late");
  else setConnectionLook("status good", CONNECTION_WORDS[host.BOARD_CONNECTED]);
}

function showReplySilence() {
  if (!watchesReplySilence()) return;
  var elapsed = millisecondsSinceLastReply();
  if (elapsed === null) return;
  if (elapsed > STALE_REPLY_MS) darkenLinkLamps();
  showConnectionAfterSilence(elapsed);
}

// Activity lamps ---------------------------------------------------------------------------------

// The two lamps share one timer: a flash asked for while the other lamp is lit follows when that
// lamp goes out; one asked for while the same lamp is lit is already being shown.
function flashActivityLamp(id, milliseconds) {
  if (activity.lit === null) lightActivityLamp(id, milliseconds);
  else if (activity.lit !== id) activity.next = { id: id, milliseconds: milliseconds };
}

function lightActivityLamp(id, milliseconds) {
  activity.lit = id;
  byId(id).className = "comms good";
  setTimeout(endActivityFlash, milliseconds);
}

function endActivityFlash() {
  var next = activity.next;
  byId(activity.lit).className = "comms off";
  activity.lit = null;
  activity.next = null;
  if (next) lightActivityLamp(next.id, next.milliseconds);
}

function noteReplyReceived() {
  host.sessionStorage.setItem("lastRecv", String(host.getCurrentSeconds()));
  flashActivityLamp("recv-led", RECEIVE_FLASH_MS);
}

function noteCommandSent() {
  showReplySilence();
  flashActivityLamp("send-led", SEND_FLASH_MS);
}

// Drop-down --------------------------------------------------------------------------------------

function isSettingsMenuOpen() {
  return !byId("settings").classList.contains("hidden");
}

// The frame is as high as the ribbon; while the drop-down is open it grows to show it.
function fitFrameToMenu() {
  var frame = window.frameElement;
  if (!frame) return;
  frame.style.height = isSettingsMenuOpen()
    ? RIBBON_HEIGHT_PX + byId("settings").offsetHeight + MENU_SHADOW_PX + "px"
    : "";
}

function closeMenus() {
  document.querySelectorAll(".dropdown-menu").forEach(function (menu) {
    menu.classList.add("hidden");
  });
  fitFrameToMenu();
}

function openSettingsMenu() {
  closeMenus();
  var debugComms = byId("debugComms");
  if (debugComms) debugComms.checked = host.get_show_debug_comms();
  byId("settings").classList.remove("hidden");
  fitFrameToMenu();
}

function toggleSettingsMenu() {
  chooserOpenedItself = false;
  if (isSettingsMenuOpen()) closeMenus();
  else openSettingsMenu();
}

function closeMenuOnClickOutside(event) {
  if (!isSettingsMenuOpen()) return;
  if (byId("settings-button").contains(event.target) || byId("settings").contains(event.target)) return;
  closeMenus();
}

// Port choice -------------------------------------------------------------------------------------

// The chooser opened by itself and the technician has not touched it since.
var chooserOpenedItself = false;

// What the ribbon says about the port beside the connection lamp: that none is chosen, or which one
// the program chose by itself and why.
function portNote(info) {
  if (!info || host.offlineModeEnabled()) return "";
  if (noPortChosen()) return NO_PORT_NOTE;
  return info.chosenAutomatically === true ? info.selected + AUTOMATIC_CHOICE_NOTE : "";
}

function showPortNote() {
  var text = portNote(host.portinfo);
  var note = byId("port-note");
  note.textContent = text;
  note.classList.toggle("hidden", !text);
}

// Once a session, with no port chosen, the chooser opens by itself so that the technician sees
// where to choose; should the program then choose the only unit port, it closes again.
function showPortChooserIfNeeded() {
  if (!host.portinfo || host.offlineModeEnabled()) return;
  if (!noPortChosen()) {
    if (chooserOpenedItself && isSettingsMenuOpen()) closeMenus();
    chooserOpenedItself = false;
    return;
  }
  if (host.sessionStorage.getItem(CHOOSER_SHOWN_KEY) === "true") return;
  host.sessionStorage.setItem(CHOOSER_SHOWN_KEY, "true");
  openSettingsMenu();
  chooserOpenedItself = true;
}

function showPortList(info) {
  if (!info || !Array.isArray(info.ports)) return;
  var menu = byId("ports");
  host.clearSelectOptions(menu);
  info.ports.forEach(function (port) {
    host.addSelectOption(menu, port);
  });
  if (menu.value !== info.selected) {
    menu.value = info.ports.indexOf(info.selected) >= 0 ? info.selected : NO_PORT;
  }
  showPortNote();
  showPortChooserIfNeeded();
}

function choosePort() {
  var port = byId("ports").value;
  chooserOpenedItself = false;
  host.portinfo.selected = port;
  host.portinfo.chosenAutomatically = false;
  host.qtobj.update_port_selection(port);
  if (port === NO_PORT) {
    setConnectionLook("status off", NO_PORT_WORDS);
    hideLinkLamps();
  }
  showPortNote();
}

function switchBoard(boardType) {
  var address = BOARD_TYPE_SCREENS[boardType];
  host.localStorage.setItem("currentBoard", address);
  host.loadurl(address);
}

function chooseBoardType() {
  var menu = byId("boardtypes");
  host.qtobj.confirm_dialog("Change Board Type", "Are you sure?", function (answer) {
    if (answer === "true") switchBoard(menu.value);
    else menu.value = DEFAULT_BOARD_TYPE;
  });
}

function chooseDebugComms() {
  host.set_show_debug_comms(byId("debugComms").checked);
}

// Session recording ------------------------------------------------------------------------------

var RECORDING_REFRESH_MS = 1000;
var BYTES_PER_KILOBYTE = 1000;
var SIZE_UNITS = ["B", "kB", "MB", "GB", "TB"];
var recordingTicker = null;

// Where each board keeps the near unit's serial number, by the screen's register constants.
var NEAR_SERIAL_FIELDS = {
  "K57-QMR": function () {
    return { page: host.consoleEEPROM7, first: host.eeprom7_SERIAL_NUMBER };
  },
  "K57-QMS2": function () {
    return { page: host.QMS_EEPROM, first: host.QMS_SERIAL_NUMBER };
  },
  "K57-XFP": function () {
    return { page: host.idata, first: host.xfp_VENDOR_SERIAL_NUMBER };
  }
};

function twoDigits(value) {
  return String(value).padStart(2, "0");
}

// The near unit's serial number as the cache holds it; "" while it holds none.
function nearUnitSerial() {
  var field = NEAR_SERIAL_FIELDS[ribbonBoard.boardType]();
  if (!host.isPageCached(field.page)) return "";
  var text = host.identityText(field.page, field.first);
  return text === host.NO_DATA ? "" : text;
}

function selectedPort() {
  return host.portinfo ? host.portinfo.selected : NO_PORT;
}

// A piece of a file name: letters, digits, ".", "_" and "-" only.
function fileNamePart(text) {
  return text.replace(/[^A-Za-z0-9._-]+/g, "_").replace(/^_+|_+$/g, "");
}

function fileNameStamp(date) {
  return date.getFullYear() + twoDigits(date.getMonth() + 1) + twoDigits(date.getDate()) + "-" +
    twoDigits(date.getHours()) + twoDigits(date.getMinutes()) + twoDigits(date.getSeconds());
}

// "K57-QMR-<near serial or port>-20261213-114000.vdrec"
function proposedRecordingName(session, date) {
  var parts = [session.board, fileNamePart(session.unit || session.port), fileNameStamp(date)];
  return parts.filter(Boolean).join("-") + ".vdrec";
}

// "1:02:03"
function elapsedText(milliseconds) {
  var seconds = Math.max(0, Math.floor(milliseconds / 1000));
  return Math.floor(seconds / 3600) + ":" + twoDigits(Math.floor(seconds / 60) % 60) + ":" +
    twoDigits(seconds % 60);
}

// "950 B", "1.2 MB"
function sizeText(bytes) {
  var unit = 0;
  var value = bytes;
  while (value >= BYTES_PER_KILOBYTE && unit < SIZE_UNITS.length - 1) {
    value /= BYTES_PER_KILOBYTE;
    unit += 1;
  }
  return (unit === 0 ? String(value) : value.toFixed(1)) + " " + SIZE_UNITS[unit];
}

function startRecording() {
  var session = { board: ribbonBoard.boardType, port: selectedPort(), unit: nearUnitSerial() };
  host.qtobj.save_file_dialog("Record Session", "Recordings (*.vdrec)",
    proposedRecordingName(session, new Date()), "recordings", function (path) {
      if (path) host.startSessionRecording(path, session);
    });
}

function toggleRecording() {
  if (host.sessionRecordingActive()) host.stopSessionRecording();
  else startRecording();
}

function showRecordingProgress() {
  var recording = host.sessionRecording();
  if (!recording) return;
  byId("record-elapsed").textContent = elapsedText(Date.now() - recording.startMs);
  // A header that loads before the screen's bridge has opened asks at the next refresh.
  if (!host.qtobj) return;
  host.qtobj.file_size(recording.handle, function (bytes) {
    if (typeof bytes === "number" && bytes >= 0) byId("record-size").textContent = sizeText(bytes);
  });
}

// While a recording runs, on every screen: the red dot (with its letter and the file in its
// tooltip), the time recorded and the file's size, refreshed every second; the control stops it.
function showRecording() {
  var recording = host.sessionRecording();
  var button = byId("record-button");
  byId("recording").classList.toggle("hidden", !recording);
  button.textContent = recording ? "Stop" : "Record";
  button.title = recording ? "Stop recording" : "Record this session to a file";
  if (!recording) {
    clearInterval(recordingTicker);
    recordingTicker = null;
    return;
  }
  byId("record-dot").title = "Recording to " + recording.path;
  if (recordingTicker === null) recordingTicker = setInterval(showRecordingProgress, RECORDING_REFRESH_MS);
  showRecordingProgress();
}

// Unseen alarms ---------------------------------------------------------------------------------

var UNSEEN_ALARMS_MAX_SHOWN = 99;

// "3", "99+"; the badge keeps its room while there is nothing to count.
function showUnseenAlarms(count) {
  var badge = byId("unseen-alarms");
  var number = Number(count) > 0 ? Math.floor(Number(count)) : 0;
  badge.textContent = number > UNSEEN_ALARMS_MAX_SHOWN ? UNSEEN_ALARMS_MAX_SHOWN + "+" : number ? String(number) : "";
  badge.classList.toggle("quiet", number === 0);
  badge.title = number === 1 ? "1 alarm since Trends was last opened" :
    number ? number + " alarms since Trends was last opened" : "";
}

var unseenAlarmsFollowed = false;

// The host counts the alarms; a host without a history has none to show. The board status the
// host sends once the screen's bridge is open (request_state) is the first moment the header can
// ask.
function followUnseenAlarms() {
  var bridge = host.qtobj;
  if (unseenAlarmsFollowed || !bridge || typeof bridge.history_unseen_alarms !== "function") return;
  unseenAlarmsFollowed = true;
  var changed = bridge.history_unseen_changed;
  if (changed && typeof changed.connect === "function") changed.connect(showUnseenAlarms);
  bridge.history_unseen_alarms(showUnseenAlarms);
}

// Offline mode and locking -----------------------------------------------------------------------

function exitOfflineMode() {
  host.qtobj.confirm_dialog("Return to LIVE data mode", "Are you sure?", function (answer) {
    if (answer !== "true") return;
    host.setOfflineMode(false);
    var port = host.sessionStorage.getItem("preOfflineCOM");
    if (port && ribbonBoard.restoresPortAfterOffline) host.qtobj.update_port_selection(port);
  });
}

// A snapshot or a replay shows no live connection, so its lamps, port menu and recording give
// way to the way back and to opening a recording.
function showOfflineMode(enabled) {
  byId("Nav-Offline").classList.toggle("hidden", !enabled);
  byId("open-recording").classList.toggle("hidden", !enabled);
  byId("settings-button").classList.toggle("hidden", enabled);
  byId("comms").classList.toggle("hidden", enabled);
  byId("record-control").classList.toggle("hidden", enabled);
  showPortNote();
}

function setLinkLive(link, live) {
  link.classList.toggle("enabled", live);
  link.classList.toggle("disabled", !live);
  link.onclick = live ? LINK_ACTIONS[link.id] : null;
}

function lockRibbonControls(locked) {
  var ribbon = byId("main");
  var colour = locked ? LOCKED_TEXT_COLOUR : UNLOCKED_TEXT_COLOUR;
  ribbon.querySelectorAll("label").forEach(function (label) {
    label.style.color = colour;
  });
  ribbon.querySelectorAll("button, select, input").forEach(function (control) {
    control.disabled = locked;
    control.style.color = colour;
  });
  ribbon.querySelectorAll("a").forEach(function (link) {
    setLinkLive(link, !locked);
  });
}

// The page locks the header with itself while it talks to the unit. Offline, the page leaves the
// header's links alone, so the header locks each of its controls itself.
function lockWithPage(locked) {
  byId("main").style.pointerEvents = locked ? "none" : "";
  if (host.offlineModeEnabled()) lockRibbonControls(locked);
}

// Start-up ---------------------------------------------------------------------------------------

function connectRibbon() {
  document.querySelectorAll("#main a").forEach(function (link) {
    setLinkLive(link, true);
  });
  byId("ports").addEventListener("change", choosePort);
  byId("boardtypes").addEventListener("change", chooseBoardType);
  if (byId("debugComms")) byId("debugComms").addEventListener("change", chooseDebugComms);
  byId("record-button").addEventListener("click", toggleRecording);
  byId("open-recording").addEventListener("click", function () {
    host.openRecording();
  });
  document.addEventListener("click", closeMenuOnClickOutside);
}

function installOnHost() {
  host.loadurl = function (address) {
    host.location.href = address;
  };
  host.on_board_status = showBoardStatus;
  host.on_ports_updated = showPortList;
  host.on_page_disabled = lockWithPage;
  host.on_command_executed = noteCommandSent;
  host.on_data_recvd = noteReplyReceived;
  host.on_offline_mode_enabled = showOfflineMode;
  host.on_session_recording = showRecording;
  host.on_unit_answers = showUnitAnswers;
  host.document.addEventListener("click", closeMenus);
}

// The screen may or may not have opened its bridge yet: show what it holds now, and the hooks
// keep the ribbon up to date from here on.
function startHeader() {
  installOnHost();
  showOfflineMode(host.offlineModeEnabled());
  showUnitAnswers();
  showPortList(host.portinfo);
  showRecording();
  startTimeline();
  // Not only at each command: a unit that stops answering holds the host's commands back too.
  setInterval(showReplySilence, SILENCE_CHECK_MS);
}

// The frame can finish before the screen has run its own scripts; their globals are needed here.
function whenHostParsed(start) {
  if (host.document.readyState === "loading") host.document.addEventListener("DOMContentLoaded", start);
  else start();
}

connectRibbon();
watchLinkLamps();
whenHostParsed(startHeader);
