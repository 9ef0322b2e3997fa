// Bridge client of every screen: opens the web channel to the host object qtobj, keeps the
// board and port status, the register page cache and its persistence, sends the screen's reads
// (one-shot preloads one at a time, then the polling list handed to the host), dispatches every
// reply to the cache, the debug-comms line, the communication log, the header hooks and the
// screen's elements, and switches offline mode.
//
// Plain browser script: everything a screen or the header frame uses is a page global. Loaded
// after misc.js and before the board and screen scripts.

var BOARD_CONNECTED = 2;
var PORT_OPEN = 1;
var PORT_CLOSED = 2;
var PORT_INVALID = 3;
var PORT_STATUS_WORDS = ["unknown", "open", "closed", "invalid", "updating"];
var NO_PORT = "<None>";
var COMMAND_TIMEOUT_MS = 5000;
var COMMS_MESSAGE_FADE_MS = 2000;

var MODULES = ["local", "remote"];
var MEMORY_SPACES = 3;
var PAGES_PER_SPACE = 128;
var REGISTERS_PER_PAGE = 256;

// How much of the answers of "i" and "t" the cache keeps, in their slots idata and tdata.
var INFO_BYTES = 7;
var XFP_INFO_BYTES = 63;
var MEASUREMENT_BYTES = 12;

var qtobj = null;
var board_status = 0;
var board_enabled = false;
var port_status = 0;
var portinfo = null;
var enable_sound = false;
var data_received_cb = null;
var i2c = null;

// Read from storage on first use, then kept per page (see the getters below).
var show_debug_comms;
var offline_mode;
var clog_recording_active;
var commsMessageTimer = null;

// Pages recorded by the communication log, by module and memory space.
var clogPages = {
  local: [
    [0x08, 0x09, 0x0A, 0x0D, 0x0F, 0x10, 0x11, 0x18, 0x19, 0x21, 0x30, 0x31, 0x32, 0x33, 0x36,
      0x43, 0x40, 0x41, 0x42, 0x45, 0x47, 0x48, 0x49, 0x50, 0x51, 0x59, 0x68, 0x69, 0x6A, 0x6B,
      0x6E],
    [],
    [0x01, 0x02]
  ],
  remote: [[], [], []]
};

// ---------------------------------------------------------------------------------------------
// Opening the bridge

function init_qtcomms(oncomplete) {
  if (typeof qt === "undefined" || !qt || !qt.webChannelTransport) {
    whenPageLoaded(function () {
      openBridge(substituteBridge(), oncomplete);
    });
    return;
  }
  new QWebChannel(qt.webChannelTransport, function (channel) {
    openBridge(channel.objects.qtobj, oncomplete);
  });
}

function whenPageLoaded(action) {
  if (document.readyState === "complete") {
    action();
  } else {
    window.addEventListener("load", action, { once: true });
  }
}

// Outside the host (a page opened by itself in a browser) the screens show their layout with a
// bridge that accepts every call and never signals.
function substituteBridge() {
  var signalNames = ["updatemoduledata", "replyrecvd", "updateFileName", "setproperty",
    "board_status", "ports_updated", "port_status", "info_msg", "cmd_executed", "sound_enabled",
    "replay_position", "replay_opened"];
  var methodNames = ["qdebug", "start_data_refresh", "stop_data_refresh", "flush", "exec",
    "request_setting", "update_setting", "get_text_file", "fopen", "fclose", "screenIsQMR",
    "save_file_dialog", "open_file_dialog", "confirm_dialog", "alert_dialog", "save_project",
    "request_state", "open_recording_file", "file_size", "load_recording", "replay_info",
    "replay_seek", "replay_play", "replay_speed", "close_recording", "open_replacing_file",
    "fcommit", "load_text_file", "history_begin", "history_append", "history_add_events",
    "history_limits"];
  var bridge = {};
  signalNames.forEach(function (name) {
    bridge[name] = { connect: function () {}, disconnect: function () {} };
  });
  methodNames.forEach(function (name) {
    bridge[name] = function () {};
  });
  return bridge;
}

function openBridge(bridge, oncomplete) {
  connectSignals(bridge);
  window.addEventListener("pagehide", persistPendingi2c);
  document.addEventListener("visibilitychange", onVisibilityChange);
  qtobj = bridge;
  restoreSessionStorage();
  // A status change that came while no screen was loaded is recorded now.
  recordBoardStatusChange();
  if (oncomplete) {
    oncomplete();
  }
  if (offlineModeEnabled()) {
    followReplay();
  }
  // The host announces its state when the load finishes, which a channel that opened later has
  // missed: ask again (port list, sound, board and port status follow, in this order).
  bridge.request_state();
}

function connectSignals(bridge) {
  bridge.updatemoduledata.connect(onModuleData);
  bridge.replyrecvd.connect(datarecvd);
  bridge.updateFileName.connect(function (path) {
    sessionStorage.setItem("fileName", path);
  });
  bridge.setproperty.connect(onSetProperty);
  bridge.board_status.connect(onBoardStatus);
  bridge.port_status.connect(onPortStatus);
  bridge.ports_updated.connect(onPortsUpdated);
  bridge.sound_enabled.connect(function (text) {
    enable_sound = text === "True";
  });
  bridge.info_msg.connect(function (text) {
    noteHistoryInfo(text);
    set_comms_message(text);
  });
  bridge.cmd_executed.connect(function (command) {
    callHook("on_command_executed", command);
  });
  // The replay signals come with the host's recording player; a host built before it has none.
  if (bridge.replay_position) {
    bridge.replay_position.connect(applyReplayState);
  }
  if (bridge.replay_opened) {
    bridge.replay_opened.connect(onRecordingLoaded);
  }
}

// The start-up every status screen shares: once the bridge is open, a board that is (or
// becomes) connected starts the screen's reads, cached pages are shown at once, and the page,
// hidden until then, appears. `onStarted` runs last, for what a screen adds.
function startStatusScreen(onStarted) {
  startPolledScreen(startDataRefresh, loadCachedi2c, onStarted);
}

// The same for the QMS2 and XFP screens, which poll their own command lists; `replayCache`
// replaces the replay of the cached slots for a screen that must not trust them.
function startMediaConverterScreen(onStarted, replayCache) {
  startPolledScreen(startMediaConverterDataRefresh, replayCache || loadCachedMediaConverteri2c, onStarted);
}

// How the screen shows what the cache holds, for a replay that replaces it (settings screens,
// which start otherwise, fill their forms with populateCachedSettings).
var screenCacheReplay = null;

function startPolledScreen(startRefresh, replayCache, onStarted) {
  screenCacheReplay = replayCache;
  init_qtcomms(function () {
    window.on_board_enabled = function (enabled) {
      if (!enabled) {
        return;
      }
      var indicator = document.getElementById("preload_data");
      if (indicator) {
        indicator.className = SPINNER_CLASS;
      }
      startRefresh();
    };
    if (!offlineModeEnabled()) {
      window.on_board_enabled(board_enabled);
    }
    replayCache();
    document.body.style.visibility = "visible";
    if (onStarted) {
      onStarted();
    }
  });
}

// Every console command of every screen goes through here.
function execcmd(cmd) {
  qtobj.exec(cmd);
}

function screensQMR(flag) {
  qtobj.screenIsQMR(flag);
}

function qdebug(text) {
  if (qtobj) {
    qtobj.qdebug(text);
  }
}

// Hooks are optional page globals installed by a screen or by its header frame.
function callHook(name) {
  var hook = window[name];
  if (typeof hook !== "function") {
    return undefined;
  }
  return hook.apply(window, Array.prototype.slice.call(arguments, 1));
}

// ---------------------------------------------------------------------------------------------
// Host signals

function onSetProperty(prop, value) {
  var element = document.getElementById(prop);
  if (element) {
    // Host texts are shown as text, never interpreted as markup.
    element.textContent = value;
  }
}

function onBoardStatus(status) {
  board_status = Number(status);
  sessionStorage.setItem("board_status", String(board_status));
  recordBoardStatusChange();
  if (offlineModeEnabled()) {
    return;
  }
  noteHistoryStatus(boardStatusWord());
  var enabled = board_status === BOARD_CONNECTED;
  if (enabled !== board_enabled) {
    board_enabled = enabled;
    if (enabled) {
      forgetUnit();
    }
    callHook("on_board_enabled", enabled);
  }
  callHook("on_board_status", board_status);
}

function portStatusWord(status) {
  return PORT_STATUS_WORDS[status] || "";
}

function onPortStatus(status, portName) {
  status = Number(status);
  var previous = port_status;
  qdebug(portName + " is now " + portStatusWord(status) + ", previous status " +
    portStatusWord(previous));
  if (offlineModeEnabled()) {
    return;
  }
  var selected = portinfo ? portinfo.selected : NO_PORT;
  if (portName === selected && selected !== NO_PORT && status !== previous &&
      (status === PORT_CLOSED || status === PORT_INVALID)) {
    reportLostPort(portName, previous);
  }
  port_status = status;
  sessionStorage.setItem("port_status", String(status));
}

function reportLostPort(portName, previous) {
  if (previous === PORT_CLOSED) {
    return;
  }
  var how = previous === PORT_OPEN ? " has been lost" : " is not available";
  qtobj.alert_dialog("ERROR", "COM port '" + portName + "'" + how);
}

function onPortsUpdated(json) {
  if (offlineModeEnabled()) {
    return;
  }
  try {
    portinfo = JSON.parse(json);
  } catch (error) {
    qdebug("Unreadable port list: " + json);
    return;
  }
  callHook("on_ports_updated", portinfo);
}

// ---------------------------------------------------------------------------------------------
// Reply dispatch

// Every reply is reported taken once handled, refused or failed alike: the host holds its
// polling while a few replies wait here, so a page is never sent more than it can take.
function datarecvd(text) {
  handleGuarded(function () {
    dispatchReply(text);
  });
  qtobj.reply_taken();
}

// A screen that reads outside its declared pages or a translate without result: the rest of
// this reply's (or replayed page's) handling is skipped, the next one is handled normally.
function handleGuarded(action) {
  try {
    action();
  } catch (error) {
    qdebug("Reply handling failed: " + error.message);
    console.error(error.message);
  }
}

// The host reports each answer's status line ("COMMAND SUCCESSFUL" or "COMMAND FAILED") on
// updatemoduledata just before the answer's reply; the next reply carries it to its consumer.
var COMMAND_FAILED = "COMMAND FAILED";
var COMMAND_SUCCESSFUL = "COMMAND SUCCESSFUL";
var lastCommandStatus = "";

function onModuleData(text) {
  if (text === COMMAND_FAILED || text === COMMAND_SUCCESSFUL) {
    lastCommandStatus = text;
  }
  set_comms_message(text);
}

function dispatchReply(text) {
  var status = { failed: lastCommandStatus === COMMAND_FAILED };
  lastCommandStatus = "";
  var stored = store_datarecvd(text);
  if (!stored.success) {
    return;
  }
  if (stored.type === "v" && !readsProbeTheUnit()) {
    noteReadAnswer(status.failed);
  }
  var shortForm = replyShortForm(stored);
  if (shortForm) {
    set_comms_message(shortForm);
  }
  RECORDERS.forEach(function (recorder) {
    recordReply(recorder, stored);
  });
  noteHistoryReply(stored);
  callHook("on_data_recvd", text);
  if (data_received_cb === data_received_common) {
    closeWriteLockFoundOpen(stored);
    queueScreenRedraw(stored.page);
  } else if (data_received_cb) {
    data_received_cb(stored.page, stored.reg, stored.count, status);
  }
}

// ---------------------------------------------------------------------------------------------
// What the unit makes of our reads

// A unit that answers every read "COMMAND FAILED", or a good share of them, answers, so the host
// keeps it Connected, yet none of its screens can show it. The page runtime, which sees each
// answer's status line, tells: the verdict goes to the on_unit_answers hook (the header shows it
// and counts the unit as not connected). Reads only: a refused write says something about a
// lock, not about the unit; and not on the QMS2 and XFP screens, whose reads probe for what the
// card holds and fail by design until they know. A healthy unit refuses only the pages it lacks (a missing
// transceiver's are four of the stack view's 25), well under the share counted here.
var READ_ANSWERS_KEPT = 16;
var REFUSALS_FOR_EVERY_READ = 3; // kept answers, all refused
var REFUSED_SHARE_FOR_SOME = 3 / 8; // of a full window
var UNIT_REFUSES_EVERY_READ = "The unit refuses every read";
var UNIT_ANSWERS_SOME_COMMANDS = "The unit answers only some commands";

// The answers to the latest reads, oldest first: "1" refused, "0" accepted. In session storage,
// so that the next screen starts from the verdict; forgotten with the unit.
function keptReadAnswers() {
  return sessionStorage.getItem("readAnswers") || "";
}

function noteReadAnswer(refused) {
  var answers = (keptReadAnswers() + (refused ? "1" : "0")).slice(-READ_ANSWERS_KEPT);
  sessionStorage.setItem("readAnswers", answers);
  callHook("on_unit_answers", unitRefusal());
}

// Screens whose reads fail by design: the QMS2 and XFP screens probe for what the card holds, and
// the advanced screens read every page (a snapshot reads all 64), including those the unit lacks.
function readsProbeTheUnit() {
  return onQMSScreen() || onXfpMainView() || isScreen(SCREENS.advanced);
}

// "" for a unit that takes its reads, else what the technician is told. The answers are counted
// on the QMR screens only, so only they tell: a QMS2 or XFP unit refuses every QMR read, and the
// verdict a QMR screen came to before the technician chose the unit's board says nothing of it.
function unitRefusal() {
  if (!isScreenIn(QMR_SCREENS)) {
    return "";
  }
  var answers = keptReadAnswers();
  var refused = answers.split("").filter(function (answer) {
    return answer === "1";
  }).length;
  if (answers.length >= REFUSALS_FOR_EVERY_READ && refused === answers.length) {
    return UNIT_REFUSES_EVERY_READ;
  }
  if (answers.length === READ_ANSWERS_KEPT && refused >= READ_ANSWERS_KEPT * REFUSED_SHARE_FOR_SOME) {
    return UNIT_ANSWERS_SOME_COMMANDS;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Replies as the unit's console gives them: model line, echoed command, data

function parseReply(text) {
  text = String(text);
  var modelEnd = text.indexOf("\n");
  var model = text.substring(0, modelEnd + 1);
  var rest = text.substring(modelEnd + 1);
  var commandEnd = rest.indexOf("\n");
  var command = commandEnd < 0 ? rest : rest.substring(0, commandEnd + 1);
  var data = commandEnd < 0 ? "" : rest.substring(commandEnd + 1);
  var reply = { model: model, command: command, data: data, empty: data.length === 0,
    type: commandType(command), page: 0, reg: 0, count: 0, value: 0 };
  readEchoFields(reply);
  return reply;
}

function commandType(command) {
  var blank = command.indexOf(" ");
  return blank < 0 ? command : command.substring(0, blank);
}

function echoFields(command) {
  var line = command.split("\r")[0];
  return line.split(" ").slice(1).filter(function (field) {
    return field.length > 0;
  });
}

function hexField(text) {
  return /^[0-9A-Fa-f]+$/.test(text || "") ? parseInt(text, 16) : NaN;
}

function readEchoFields(reply) {
  var fields = echoFields(reply.command);
  if (reply.type === "v") {
    reply.page = hexField(fields[0]);
    reply.reg = hexField(fields[1]);
    reply.count = hexField(fields[2]);
  } else if (reply.type === "x") {
    reply.page = hexField(fields[0]);
    reply.count = hexField(fields[1]);
    reply.reg = hexField(fields[2]);
    reply.value = hexField((fields[3] || "").split(".")[0].replace(/,/g, ""));
  } else if (reply.type === "w") {
    reply.page = hexField(fields[0]);
    reply.count = hexField(fields[1]);
    reply.value = hexField(fields[2]);
    reply.reg = hexField(fields[3]);
  }
}

// Byte k of the data is at characters 3k and 3k+1; the character after each is a separator.
// Reading stops at the first byte that is missing or not two hexadecimal digits, so a cut or
// garbled answer stores only what it really holds.
function replyBytes(data, count) {
  var bytes = [];
  for (var k = 0; k < count; k++) {
    var cell = data.substr(3 * k, 2);
    if (!/^[0-9A-Fa-f]{2}$/.test(cell)) {
      break;
    }
    bytes.push(cell);
  }
  return bytes;
}

// An echo whose fields cannot be written back (not numbers, out of range) has no short form.
function replyShortForm(reply) {
  try {
    return shortFormOf(reply);
  } catch (error) {
    return "";
  }
}

function shortFormOf(reply) {
  switch (reply.type) {
  case "v":
    return "v " + formByte(reply.page) + " " + formByte(reply.reg) + " " +
      zeropad(reply.count.toString(16), 4, "0");
  case "w":
    return "w " + formByte(reply.page) + " " + formByte(reply.count) + " " +
      formByte(reply.value) + " " + formByte(reply.reg);
  case "x":
    return "x " + formByte(reply.page) + " " + formByte(reply.count) + " " +
      formByte(reply.reg) + " " + decimalToCommandForm(reply.value, reply.count);
  default:
    return "";
  }
}

// ---------------------------------------------------------------------------------------------
// Register page cache

function emptyModule() {
  var spaces = [];
  for (var space = 0; space < MEMORY_SPACES; space++) {
    spaces.push(new Array(PAGES_PER_SPACE).fill(null));
  }
  return spaces;
}

function setupi2c() {
  i2c = { local: emptyModule(), remote: emptyModule() };
}

function persisti2c() {
  if (cachePersistTimer !== null) {
    window.clearTimeout(cachePersistTimer);
    cachePersistTimer = null;
  }
  sessionStorage.setItem("i2c", JSON.stringify(i2c));
}

// The cache is tens of kilobytes as JSON and short replies come dozens of times a second: a
// stored reply only asks for the cache to be saved, which happens a few times a second and
// whenever the page is left or hidden, so that a reload or the next screen still finds it.
var CACHE_PERSIST_MS = 300;
var cachePersistTimer = null;

function persisti2cSoon() {
  if (cachePersistTimer === null) {
    cachePersistTimer = window.setTimeout(persisti2c, CACHE_PERSIST_MS);
  }
}

function persistPendingi2c() {
  if (cachePersistTimer !== null) {
    persisti2c();
  }
}

// A new connection may be another unit on the same port: nothing read from the one before
// stands for it, on this screen or on any screen opened later. Every screen reads its pages again
// when the board becomes enabled.
function forgetUnit() {
  setupi2c();
  persisti2c();
  // What was queued for redrawing was the unit before.
  pagesToRedraw = [];
  sessionStorage.removeItem("readAnswers");
  sessionStorage.removeItem(WRITE_LOCK_CHECKED);
  callHook("on_unit_answers", unitRefusal());
}

function isWellFormedCache(cache) {
  return !!cache && MODULES.every(function (module) {
    return Array.isArray(cache[module]) && cache[module].length === MEMORY_SPACES &&
      cache[module].every(function (space) {
        return Array.isArray(space) && space.length === PAGES_PER_SPACE;
      });
  });
}

function restoreCache() {
  var text = sessionStorage.getItem("i2c");
  var cache = null;
  try {
    cache = text === null ? null : JSON.parse(text);
  } catch (error) {
    qdebug("Unreadable register cache in session storage, starting empty");
  }
  if (isWellFormedCache(cache)) {
    i2c = cache;
  } else {
    setupi2c();
    persisti2c();
  }
}

function restoreSessionStorage() {
  restoreCache();
  var storedBoard = sessionStorage.getItem("board_status");
  board_status = storedBoard === null ? 0 : Number(storedBoard);
  board_enabled = board_status === BOARD_CONNECTED;
  qdebug("restored: board_enabled=(" + board_enabled + "), (" + board_status + ")");
  var storedPort = sessionStorage.getItem("port_status");
  port_status = storedPort === null ? 0 : Number(storedPort);
  qdebug("restored: port_status=(" + port_status + ")");
}

function cachedPageCells(module, space, page) {
  var spaces = i2c && i2c[module];
  var pages = spaces && spaces[space];
  return pages ? pages[page] || null : null;
}

function isPageCached(page) {
  return cachedPageCells("local", 0, page) !== null;
}

function isPageAddress(page) {
  return Number.isInteger(page) && page >= 0 && page < PAGES_PER_SPACE;
}

function storeBytes(page, start, bytes) {
  if (!isPageAddress(page) || !Number.isInteger(start) || start < 0) {
    return;
  }
  var slot = i2c.local[0][page] || new Array(REGISTERS_PER_PAGE).fill(null);
  bytes.forEach(function (cell, k) {
    if (start + k < REGISTERS_PER_PAGE) {
      slot[start + k] = cell;
    }
  });
  i2c.local[0][page] = slot;
}

function onStackView() {
  return isScreen(SCREENS.stackView);
}

function onXfpMainView() {
  return isScreen(SCREENS.xfpMainView);
}

function showWarningLabel(shown) {
  var label = document.getElementById("warning_label");
  if (label) {
    label.style.display = shown ? "grid" : "none";
  }
}

function store_datarecvd(text) {
  var reply = parseReply(text);
  if (reply.model !== "K57-QMR\r\n" && reply.model !== "K68-TLC\r\n") {
    qtobj.alert_dialog("ERROR", "Unhandled model: " + reply.model);
    return { success: false };
  }
  if (reply.model === "K68-TLC\r\n") {
    return { success: false };
  }
  notePresence(reply);
  var storedPage = storeReply(reply);
  return { success: true, type: reply.type, module: "local", memoryspace: 0, page: reply.page,
    reg: reply.reg, count: reply.count, value: reply.value, storedPage: storedPage };
}

// Presence flags and the warning label, by whether the unit answered with data.
function notePresence(reply) {
  var qms = onQMSScreen();
  if (reply.empty) {
    if (qms) {
      if (reply.page === B0Addr) {
        sessionStorage.setItem("B0exists", "false");
      } else if (reply.page === A0Addr) {
        sessionStorage.setItem("A0existsQMS", "false");
      }
    } else if (onStackView() && reply.type === "v") {
      showWarningLabel(true);
      sessionStorage.setItem("failedRead", String(reply.page));
    }
    return;
  }
  if (onStackView() && reply.type === "v" &&
      sessionStorage.getItem("failedRead") === String(reply.page)) {
    showWarningLabel(false);
  } else if (qms && reply.page === A0Addr) {
    sessionStorage.setItem("A0existsQMS", "true");
  } else if (qms && reply.page === B0Addr) {
    sessionStorage.setItem("B0exists", "true");
  }
}

// Returns the cache slot the reply changed, or null.
function storeReply(reply) {
  var xfp = onXfpMainView();
  switch (reply.type) {
  case "v":
    return !reply.empty && isPageAddress(reply.page) ? storeRead(reply) : null;
  case "i\r\n":
    if (reply.empty && (xfp || onQMSScreen())) {
      showWarningLabel(true);
    }
    return storePseudoPage(idata, reply.data, xfp ? XFP_INFO_BYTES : INFO_BYTES);
  case "t\r\n":
    if (reply.empty && onQMSScreen()) {
      showWarningLabel(true);
    }
    return storePseudoPage(tdata, reply.data, MEASUREMENT_BYTES);
  case "z\r\n":
    if (xfp) {
      showWarningLabel(reply.empty);
    } else if (!reply.empty && (onStackView() || onQMSScreen())) {
      // Only an XFP board answers the probe.
      showWarningLabel(true);
    }
    return null;
  default:
    return null;
  }
}

// Stores what a read really carries. A reply without a single readable byte creates no page:
// an empty page would pass for a read one and decode as nothing.
function storeRead(reply) {
  var bytes = replyBytes(reply.data, reply.count);
  if (bytes.length < reply.count) {
    qdebug("Short reply to " + replyShortForm(reply) + ": " + bytes.length + " of " +
      reply.count + " bytes readable");
  }
  if (bytes.length === 0) {
    return null;
  }
  storeBytes(reply.page, reply.reg, bytes);
  notePageHasData(reply.page);
  persisti2cSoon();
  return reply.page;
}

function storePseudoPage(page, data, count) {
  var bytes = replyBytes(data, count);
  if (bytes.length === 0) {
    return null;
  }
  storeBytes(page, 0, bytes);
  persisti2cSoon();
  return page;
}

// The near transceiver's pages count as present when any byte is not zero.
function notePageHasData(page) {
  var key = page === consoleSFP_A0 ? "A0Exists" : page === consoleSFP_A2 ? "A2Exists" : null;
  if (key) {
    var cells = i2c.local[0][page];
    var present = cells.some(function (cell) {
      return cell !== null && parseInt(cell, 16) !== 0;
    });
    sessionStorage.setItem(key, present ? "true" : "false");
  }
}

function update_i2c(module, memoryspace, page, reg, value) {
  console.log("Updating I2C: 0x" + Number(page).toString(16) + ", register: 0x" +
    Number(reg).toString(16) + ", value: 0x" + Number(value).toString(16));
  var cells = cachedPageCells(module, memoryspace, page);
  if (cells && reg >= 0 && reg < REGISTERS_PER_PAGE) {
    cells[reg] = formByte(value);
  }
  persisti2c();
}

// Replays the cached pages to the screen's elements, so that values show before fresh replies
// arrive; only when every one-shot page is there, since the screen needs them all.
function loadCachedi2c() {
  qdebug("Loading cached i2c");
  var dataset = getRefreshDataset();
  if (!dataset) {
    return;
  }
  var missing = [];
  forEachDatasetPage(dataset.oneshot, function (module, space, page) {
    if (cachedPageCells(module, space, page) === null) {
      missing.push(page);
    }
  });
  if (missing.length > 0) {
    missing.forEach(function (page) {
      qdebug("WARNING: cached i2c failed due to page 0x" + page.toString(16) +
        " not yet existing");
    });
    return;
  }
  MODULES.forEach(function (module) {
    i2c[module].forEach(function (pages) {
      pages.forEach(function (cells, page) {
        if (cells) {
          handleGuarded(function () {
            data_received_common(page);
          });
        }
      });
    });
  });
}

function loadCachedMediaConverteri2c() {
  qdebug("Loading cached Media Converter i2c");
  [A0Addr, A2Addr, idata, tdata, QMS_EEPROM, B0Addr, B2Addr].forEach(function (page) {
    if (isPageCached(page)) {
      handleGuarded(function () {
        data_received_common(page);
      });
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Page specifications and element recomputation

function elementsOf(spec) {
  return spec && Array.isArray(spec.elements) ? spec.elements : [];
}

function pageCommonSpecs() {
  return typeof commonspecs === "undefined" ? null : commonspecs;
}

function pageSpecs() {
  return typeof specs === "undefined" ? null : specs;
}

function dependsOnPage(element, page) {
  if (element.pages && !(onQMSScreen() && offlineModeEnabled())) {
    return element.pages.indexOf(page) >= 0 && element.pages.every(isPageCached);
  }
  if (onQMSScreen() || onXfpMainView()) {
    return true;
  }
  return element.page === page;
}

function data_received_common(page) {
  var elements = elementsOf(pageSpecs()).concat(elementsOf(pageCommonSpecs()));
  elements.forEach(function (element) {
    if (dependsOnPage(element, page)) {
      translateSpecsElement(element);
    }
  });
}

// Replies to short commands come faster than anyone can see a screen change: the pages that
// polled replies stored are redrawn about once per display frame, each once, in the order they
// first came, and not at all while the page is hidden (its window minimised or unmapped; the
// cache, the recordings and the hooks still take every reply). Shown again, it redraws at once.
var pagesToRedraw = [];
var redrawTimer = null;
// About a display frame. A timer, not requestAnimationFrame: asking for frames makes the web
// engine produce them even when the values shown have not changed.
var REDRAW_MS = 16;

function queueScreenRedraw(page) {
  if (pagesToRedraw.indexOf(page) < 0) {
    pagesToRedraw.push(page);
  }
  if (!document.hidden && redrawTimer === null) {
    redrawTimer = window.setTimeout(redrawQueuedPages, REDRAW_MS);
  }
}

function redrawQueuedPages() {
  if (redrawTimer !== null) {
    window.clearTimeout(redrawTimer);
    redrawTimer = null;
  }
  if (document.hidden) {
    return;
  }
  var pages = pagesToRedraw;
  pagesToRedraw = [];
  pages.forEach(function (page) {
    handleGuarded(function () {
      data_received_common(page);
    });
  });
}

function onVisibilityChange() {
  if (document.hidden) {
    persistPendingi2c();
  } else {
    redrawQueuedPages();
  }
}

function translateSpecsElement(element) {
  var target = element.id ? document.getElementById(element.id) : null;
  if (!target) {
    if (typeof element.operation === "function") {
      element.operation();
    }
    return;
  }
  if (typeof element.translate !== "function") {
    return;
  }
  var result = element.translate();
  if (!result) {
    throw new Error("element.translate() did not return a result for: " + element.id);
  }
  applyTranslation(target, result);
}

// Translations carry unit text, so `innerHTML` goes in as text unless a screen marked it as
// its own fixedMarkup (misc.js).
function applyTranslation(target, result) {
  if ("innerHTML" in result) {
    setElementContent(target, result.innerHTML);
  }
  // Unchanged values are not set again: a change, even to the same value, costs a frame.
  if ("colour" in result && target.style.color !== result.colour) {
    target.style.color = result.colour;
  }
  if ("class" in result && target.className !== result["class"]) {
    target.className = result["class"];
  }
  if ("tooltip" in result && target.title !== result.tooltip) {
    target.title = result.tooltip;
  }
}

function copyDataset(dataset) {
  return JSON.parse(JSON.stringify(dataset));
}

function appendMissing(list, pages) {
  pages.forEach(function (page) {
    if (list.indexOf(page) < 0) {
      list.push(page);
    }
  });
}

// The screen's dataset with the board's common pages appended where missing.
function getRefreshDataset() {
  var own = pageSpecs();
  if (!own || !own.dataset) {
    return null;
  }
  var merged = copyDataset(own.dataset);
  var common = pageCommonSpecs();
  if (common && common.dataset) {
    MODULES.forEach(function (module) {
      ["oneshot", "refresh"].forEach(function (kind) {
        var from = (common.dataset[kind] || {})[module] || [];
        var into = merged[kind][module] = merged[kind][module] || [];
        from.forEach(function (pages, space) {
          into[space] = into[space] || [];
          appendMissing(into[space], pages || []);
        });
      });
    });
  }
  return merged;
}

function forEachDatasetPage(lists, visit) {
  MODULES.forEach(function (module) {
    ((lists || {})[module] || []).forEach(function (pages, space) {
      (pages || []).forEach(function (page) {
        visit(module, space, page);
      });
    });
  });
}

function wholePageRead(page) {
  return "v " + formByte(page) + " 00 0100\r\n";
}

// ---------------------------------------------------------------------------------------------
// Reading and polling

function startDataRefresh() {
  if (!qtobj) {
    return;
  }
  var dataset = qmrRefreshDataset();
  if (!dataset) {
    return;
  }
  var oneshot = [];
  forEachDatasetPage(dataset.oneshot, function (module, space, page) {
    oneshot.push({ cmd: wholePageRead(page), module: module, memoryspace: space, page: page });
  });
  if (oneshot.length === 0) {
    startPolling();
    return;
  }
  stopDataRefresh();
  triggerOneShotCommands(oneshot, function () {
    closeOpenWriteLock(startPolling);
  });
}

// A save cut short (the program killed between its unlock and its lock) leaves the unit open to
// any write. A screen that has just read the lock register, on a unit whose firmware locks,
// shuts a lock it finds open before it polls; the revision is known from the second reading of
// a connection on (the stack view reads the lock again once both stacks are in).
function closeOpenWriteLock(continuation) {
  if (!isWriteLockOpen()) {
    continuation();
    return;
  }
  qdebug("The unit's write lock was left open; closing it");
  stepCommands([{ cmd: LOCK_CMD, page: consoleFPGA1 }], {
    onReply: function (entry, page, reg, count, status) {
      if (!status.failed) {
        update_i2c("local", 0, consoleFPGA1, Unlock_Offs, WRITE_LOCK_VALUE);
      }
    },
    onTimeout: function (entry, control) {
      set_comms_message("COMMAND TIMED OUT");
      qtobj.flush();
      control.abandon();
      continuation();
    },
    onDone: continuation
  });
}

// Screens that poll without reading the lock first find it in their polling: once a
// connection, when the firmware revision and the lock register are both in, a lock found open is
// shut. Polling stops for the write (a command sent while polling would wait behind it) and starts
// again once it is answered or given up on.
var WRITE_LOCK_CHECKED = "writeLockChecked";

function closeWriteLockFoundOpen(stored) {
  if (stored.type !== "v" || (stored.page !== consoleFPGA0 && stored.page !== consoleFPGA1) ||
      sessionStorage.getItem(WRITE_LOCK_CHECKED) === "true" ||
      !cachedPage(consoleFPGA0) || !cachedPage(consoleFPGA1)) {
    return;
  }
  sessionStorage.setItem(WRITE_LOCK_CHECKED, "true");
  if (isWriteLockOpen()) {
    stopDataRefresh();
    closeOpenWriteLock(startPolling);
  }
}

function isWriteLockOpen() {
  var fpga0 = cachedPage(consoleFPGA0);
  var fpga1 = cachedPage(consoleFPGA1);
  return !!fpga0 && !!fpga1 && cellValue(fpga0, fpga0_REVISION) >= fpga0_LOCKING_REVISION &&
    cellValue(fpga1, Unlock_Offs) === WRITE_UNLOCK_VALUE;
}

// The merged dataset, with the communication log's pages while a recording runs.
function qmrRefreshDataset() {
  var dataset = getRefreshDataset();
  if (dataset && clogRecordingActive()) {
    addClogPagesTo(dataset.refresh);
  }
  if (dataset) {
    addHistoryPagesTo(dataset);
  }
  return dataset;
}

// The list is built when polling starts, not when the one-shot reads began: a screen may change
// its dataset meanwhile (the stack view drops its probe once the stack is known).
function startPolling() {
  var polling = [];
  forEachDatasetPage(qmrRefreshDataset().refresh, function (module, space, entry) {
    polling.push(entry === "z" ? "z\r\n" : wholePageRead(entry));
  });
  data_received_cb = data_received_common;
  qtobj.start_data_refresh(polling.join(","));
}

function startMediaConverterDataRefresh() {
  if (!qtobj) {
    return;
  }
  var dataset = getRefreshDataset();
  var commands = [];
  forEachDatasetPage(dataset ? dataset.refresh : null, function (module, space, entry) {
    commands.push(entry + "\r\n");
  });
  data_received_cb = data_received_common;
  qtobj.start_MediaConverter_data_refresh(commands.join("q"));
}

function stopDataRefresh() {
  if (qtobj) {
    qtobj.stop_data_refresh();
  }
}

// Reads a list of pages once, one at a time; an unanswered read is sent again every five
// seconds until the unit answers, since the screen cannot show anything without it.
function triggerOneShotCommands(cmds, continuation) {
  return stepCommands(cmds, {
    onUnwanted: function (page) {
      qdebug("Oneshot cb discarding unwanted result: i2c=0x" + Number(page).toString(16));
    },
    onTimeout: function (entry, control) {
      set_comms_message("COMMAND TIMED OUT");
      qtobj.flush();
      control.resend();
    },
    onDone: continuation
  });
}

function commandOf(entry) {
  return typeof entry === "string" ? entry : entry.cmd;
}

function pageOfEntry(entry) {
  if (typeof entry !== "string") {
    if (entry.page !== undefined) {
      return entry.page;
    }
    if (entry.data && entry.data.i2caddr !== undefined) {
      return Number(entry.data.i2caddr);
    }
  }
  var fields = echoFields(commandOf(entry));
  var page = hexField(fields[0]);
  return isNaN(page) ? 0 : page;
}

// Sends a list of commands one at a time, each after the reply to the previous one, with a
// time-out per command; see the options below. Every screen that sends a list uses this. The
// list owns the replies (data_received_cb) until it ends; once another owner takes them over,
// the list ends at its next time-out or pause without sending anything more.
//   timeoutMs (5000);
//   delayBeforeSend, delayAfterSend: ms of pause before each send, and after each send before
//     its time-out starts and its reply is taken (the unit needs the time to take a write). The
//     page stays alive during a pause; a reply that comes during the pause after a send is taken
//     when the pause ends, one that comes before a send answers nothing of this list;
//   onUnwanted(page): when given, replies for another page than the outstanding command's are
//     ignored and reported here;
//   onReply(entry, page, reg, count, status): after each reply that answers the outstanding
//     command; status.failed when the unit answered "COMMAND FAILED";
//   onTimeout(entry, control): control.resend() or control.abandon(); without it, abandons;
//   onDone(): after the reply to the last command.
function stepCommands(commands, options) {
  var opts = Object.assign({ timeoutMs: COMMAND_TIMEOUT_MS, delayBeforeSend: 0, delayAfterSend: 0 },
    options || {});
  var queue = commands.slice();
  var outstanding = null;
  var timer = null;
  var cancelPause = null;
  var replyDuringPause = null;
  var finished = false;

  function stopTimer() {
    if (timer !== null) {
      window.clearTimeout(timer);
      timer = null;
    }
  }

  function finish() {
    finished = true;
    outstanding = null;
    replyDuringPause = null;
    stopTimer();
    if (cancelPause) {
      cancelPause();
      cancelPause = null;
    }
  }

  // Another sequence or the polling took the replies over: this list is over, and sending more
  // would only disturb the new owner.
  function ownerChanged() {
    if (data_received_cb === step) {
      return false;
    }
    finish();
    return true;
  }

  function pause(milliseconds, then) {
    if (!milliseconds) {
      then();
      return;
    }
    cancelPause = Delay(milliseconds, function () {
      cancelPause = null;
      if (!ownerChanged()) {
        then();
      }
    });
  }

  function send(entry) {
    outstanding = null;
    pause(opts.delayBeforeSend, function () {
      outstanding = entry;
      execcmd(commandOf(entry));
      pause(opts.delayAfterSend, function () {
        timer = window.setTimeout(onTimeout, opts.timeoutMs);
        var reply = replyDuringPause;
        replyDuringPause = null;
        if (reply) {
          step(reply.page, reply.reg, reply.count, reply.status);
        }
      });
    });
  }

  function onTimeout() {
    timer = null;
    if (ownerChanged()) {
      return;
    }
    var entry = outstanding;
    var control = {
      resend: function () {
        send(entry);
      },
      abandon: finish
    };
    if (opts.onTimeout) {
      opts.onTimeout(entry, control);
    } else {
      finish();
    }
  }

  function step(page, reg, count, status) {
    if (finished) {
      return;
    }
    var answered = page === undefined ? null : outstanding;
    if (page !== undefined && !answered) {
      return;
    }
    if (answered && opts.onUnwanted && page !== pageOfEntry(answered)) {
      opts.onUnwanted(page);
      return;
    }
    if (answered && cancelPause) {
      replyDuringPause = { page: page, reg: reg, count: count, status: status };
      return;
    }
    stopTimer();
    outstanding = null;
    if (answered && opts.onReply) {
      opts.onReply(answered, page, reg, count, status || { failed: false });
    }
    if (queue.length > 0) {
      send(queue.shift());
    } else {
      finish();
      if (opts.onDone) {
        opts.onDone();
      }
    }
  }

  data_received_cb = step;
  step();
  return { cancel: finish };
}

// ---------------------------------------------------------------------------------------------
// Debug-comms line

function readJsonItem(storage, key) {
  var text = storage.getItem(key);
  if (text === null) {
    return undefined;
  }
  try {
    return JSON.parse(text);
  } catch (error) {
    return undefined;
  }
}

function get_show_debug_comms() {
  if (show_debug_comms === undefined) {
    show_debug_comms = readJsonItem(localStorage, "show_debug_comms") === true;
  }
  return show_debug_comms;
}

function set_show_debug_comms(flag) {
  show_debug_comms = !!flag;
  localStorage.setItem("show_debug_comms", JSON.stringify(show_debug_comms));
  if (!show_debug_comms && commsMessageTimer !== null) {
    window.clearTimeout(commsMessageTimer);
    commsMessageTimer = null;
    var line = document.getElementById("serial_data");
    if (line) {
      line.textContent = "";
    }
  }
}

function set_comms_message(text) {
  var line = document.getElementById("serial_data");
  if (!get_show_debug_comms() || !line) {
    return;
  }
  line.textContent = text;
  line.className = "";
  if (commsMessageTimer !== null) {
    window.clearTimeout(commsMessageTimer);
  }
  commsMessageTimer = window.setTimeout(function () {
    commsMessageTimer = null;
    line.className = "fade-out";
  }, COMMS_MESSAGE_FADE_MS);
}

// ---------------------------------------------------------------------------------------------
// Time

// Runs `then` once the time has passed, without holding the page: the header lamps, the debug
// line and dialogs stay alive during a write list, and replies are stored as they come. Page
// timers run on the monotonic clock, so a pause across midnight or a clock change still ends on
// time. Returns a function that cancels the pause.
function Delay(milliseconds, then) {
  var timer = window.setTimeout(then, milliseconds);
  return function () {
    window.clearTimeout(timer);
  };
}

function getCurrentTimeString() {
  var now = new Date();
  function two(value) {
    return zeropad(String(value), 2, "0");
  }
  return now.getFullYear() + "-" + two(now.getMonth() + 1) + "-" + two(now.getDate()) + " " +
    two(now.getHours()) + ":" + two(now.getMinutes()) + ":" + two(now.getSeconds()) + "." +
    zeropad(String(now.getMilliseconds()), 3, "0");
}

function getCurrentSeconds() {
  var now = new Date();
  return ((now.getHours() * 60 + now.getMinutes()) * 60 + now.getSeconds()) * 1000 +
    now.getMilliseconds();
}

// ---------------------------------------------------------------------------------------------
// Record files: the communication log and the session recording
//
// One writer writes both, in one record form: a JSON object a line, its members "description",
// "datetime" and "state" first; the kinds a communication log reader does not know carry an
// empty state, which it skips. The two differ in the pages they record and in the
// session-storage keys that carry their open file across screens.

var BOARD_STATUS_WORDS = ["None", "Connecting", "Connected", "Lost", "Unavailable"];

// The communication log: the pages of clogPages, written at every reply to one of them.
var CLOG_RECORDER = {
  keys: { handle: "clog_file_handle", path: "clog_file_path" },
  headerEntries: clogHeaderEntries,
  pageOfReply: function (stored) {
    return isclogPage(stored.module, stored.memoryspace, stored.page) ? stored.page : null;
  }
};

// The session recording: every page, each time a reply changed it, and the board status.
var SESSION_RECORDER = {
  keys: { handle: "session_record_handle", path: "session_record_path",
    start: "session_record_start", status: "session_record_status" },
  headerEntries: cachedPageEntries,
  pageOfReply: function (stored) {
    return stored.storedPage;
  },
  onWriteFailed: sessionRecordingWriteFailed
};

var RECORDERS = [CLOG_RECORDER, SESSION_RECORDER];

function isFileHandle(handle) {
  return typeof handle === "number" && handle >= 0;
}

// The recorder's open file, -1 when none is open.
function recorderHandle(recorder) {
  var handle = readJsonItem(sessionStorage, recorder.keys.handle);
  return typeof handle === "number" ? handle : -1;
}

// A page entry: the page as cached now, "reg" null when it is not.
function recordEntry(module, memoryspace, page) {
  var cells = cachedPageCells(module, memoryspace, page);
  var reg = null;
  if (cells) {
    reg = [];
    for (var r = 0; r < REGISTERS_PER_PAGE; r++) {
      reg.push(cells[r] === undefined ? null : cells[r]);
    }
  }
  return { module: module, memoryspace: memoryspace, page: "0x" + page.toString(16), reg: reg };
}

// One line; `members` follow the three every record has, in their order.
function recordLine(description, entries, members) {
  var record = { description: description, datetime: getCurrentTimeString(), state: entries };
  return JSON.stringify(Object.assign(record, members)) + "\r\n";
}

function writeRecord(recorder, description, entries, members) {
  var handle = recorderHandle(recorder);
  qtobj.fwrite(handle, recordLine(description, entries, members), function (written) {
    if (written === false && recorder.onWriteFailed) {
      recorder.onWriteFailed(handle);
    }
  });
}

function recordReply(recorder, stored) {
  if (recorderHandle(recorder) < 0) {
    return;
  }
  var page = recorder.pageOfReply(stored);
  if (page !== null) {
    writeRecord(recorder, "delta", [recordEntry(stored.module, stored.memoryspace, page)]);
  }
}

// A file the host opened: kept for the next screens, and begun with the header record.
function openRecord(recorder, handle, path) {
  sessionStorage.setItem(recorder.keys.handle, JSON.stringify(handle));
  sessionStorage.setItem(recorder.keys.path, path);
  writeRecord(recorder, "header", recorder.headerEntries());
}

function closeRecord(recorder) {
  qtobj.fclose(recorderHandle(recorder));
  sessionStorage.setItem(recorder.keys.handle, "-1");
}

function cachedSpace(module, space) {
  return !!(i2c && i2c[module] && i2c[module][space]);
}

// Every cached page: "local" then "remote", memory space by memory space, by address.
function cachedPageEntries() {
  var entries = [];
  MODULES.forEach(function (module) {
    for (var space = 0; space < MEMORY_SPACES; space++) {
      (cachedSpace(module, space) ? i2c[module][space] : []).forEach(function (cells, page) {
        if (cells) {
          entries.push(recordEntry(module, space, page));
        }
      });
    }
  });
  return entries;
}

// ---------------------------------------------------------------------------------------------
// Communication log

function clogRecordingActive() {
  if (clog_recording_active === undefined) {
    var handle = readJsonItem(sessionStorage, "clog_file_handle");
    clog_recording_active = handle !== undefined && handle !== -1;
  }
  return clog_recording_active;
}

function isclogPage(module, memoryspace, page) {
  var spaces = clogPages[module];
  var pages = spaces ? spaces[memoryspace] : null;
  return !!pages && pages.indexOf(page) >= 0;
}

function clogHeaderEntries() {
  var entries = [];
  MODULES.forEach(function (module) {
    for (var space = 0; space < MEMORY_SPACES; space++) {
      if (!cachedSpace(module, space)) {
        continue;
      }
      clogPages[module][space].forEach(function (page) {
        entries.push(recordEntry(module, space, page));
      });
    }
  });
  return entries;
}

function addClogPagesTo(refresh) {
  MODULES.forEach(function (module) {
    var lists = refresh[module] = refresh[module] || [];
    clogPages[module].forEach(function (pages, space) {
      if (pages.length === 0) {
        return;
      }
      if (!lists[space]) {
        lists[space] = pages.slice();
      } else {
        appendMissing(lists[space], pages);
      }
    });
  });
}

// Reloading rebuilds the screen's polling list with or without the log pages.
function reloadScreen() {
  window.location.reload();
}

function startRecordingCLog(path) {
  if (clogRecordingActive()) {
    qtobj.alert_dialog("ERROR", "Recording is already active");
    return;
  }
  qtobj.fopen(path, function (handle) {
    if (isFileHandle(handle)) {
      clog_recording_active = true;
      openRecord(CLOG_RECORDER, handle, path);
      callHook("on_recording_active", true);
    }
    reloadScreen();
  });
}

function stopRecordingCLog() {
  if (recorderHandle(CLOG_RECORDER) < 0) {
    return;
  }
  closeRecord(CLOG_RECORDER);
  qtobj.show_directory(sessionStorage.getItem("clog_file_path") || "");
  clog_recording_active = false;
  callHook("on_recording_active", false);
  reloadScreen();
}

// ---------------------------------------------------------------------------------------------
// Session recording
//
// Records what the screens read, across screen changes, until stopped: the header record with
// every cached page, a "session" record naming the board, port and unit, a "status" record with
// the board status and another at each change of it, a "delta" record for every reply that
// changed a page, and the "end" record of a clean stop. Polling stays as the screens set it, so
// starting and stopping reload nothing. The host writes the file compressed.

function sessionRecordingActive() {
  return recorderHandle(SESSION_RECORDER) >= 0;
}

// The recording running, for the header: its file and when it started (milliseconds since the
// epoch); null when none runs.
function sessionRecording() {
  var handle = recorderHandle(SESSION_RECORDER);
  if (handle < 0) {
    return null;
  }
  return { handle: handle, path: sessionStorage.getItem(SESSION_RECORDER.keys.path) || "",
    startMs: Number(sessionStorage.getItem(SESSION_RECORDER.keys.start)) };
}

// `session` names what is recorded: board (the header's board type, "K57-QMR"), port, and unit
// (the near unit's serial number, "" when unknown).
function startSessionRecording(path, session) {
  if (sessionRecordingActive()) {
    qtobj.alert_dialog("ERROR", "Recording is already active");
    return;
  }
  qtobj.open_recording_file(path, function (handle) {
    if (!isFileHandle(handle)) {
      qtobj.alert_dialog("ERROR", "Recording not started: could not create " + path);
      return;
    }
    sessionStorage.setItem(SESSION_RECORDER.keys.start, String(Date.now()));
    openRecord(SESSION_RECORDER, handle, path);
    writeRecord(SESSION_RECORDER, "session", [],
      { board: session.board, port: session.port, unit: session.unit });
    writeStatusRecord();
    callHook("on_session_recording", true);
  });
}

function stopSessionRecording() {
  if (!sessionRecordingActive()) {
    return;
  }
  writeRecord(SESSION_RECORDER, "end", []);
  endSessionRecording();
}

function endSessionRecording() {
  closeRecord(SESSION_RECORDER);
  callHook("on_session_recording", false);
}

// A write the host could not make (a full disk, a drive pulled out) ends the recording; the
// records before it stay readable, each being a whole line. The host is asked for the reason
// before the file is closed.
function sessionRecordingWriteFailed(handle) {
  if (recorderHandle(SESSION_RECORDER) !== handle) {
    return;
  }
  var path = sessionStorage.getItem(SESSION_RECORDER.keys.path) || "";
  qtobj.file_error(handle, function (error) {
    qtobj.alert_dialog("ERROR", "Recording stopped: could not write " + path + (error ? ": " + error : ""));
  });
  endSessionRecording();
}

function boardStatusWord() {
  return BOARD_STATUS_WORDS[board_status] || String(board_status);
}

function writeStatusRecord() {
  var word = boardStatusWord();
  writeRecord(SESSION_RECORDER, "status", [], { board: word });
  sessionStorage.setItem(SESSION_RECORDER.keys.status, word);
}

// Compared with the status last written, not with the last one this screen saw: a change the
// host signalled while the screens changed is recorded by the next screen.
function recordBoardStatusChange() {
  if (sessionRecordingActive() &&
      sessionStorage.getItem(SESSION_RECORDER.keys.status) !== boardStatusWord()) {
    writeStatusRecord();
  }
}

// ---------------------------------------------------------------------------------------------
// Offline mode

function offlineModeEnabled() {
  if (offline_mode === undefined) {
    var stored = readJsonItem(sessionStorage, "offline_mode");
    offline_mode = stored === true;
    if (typeof stored !== "boolean") {
      sessionStorage.setItem("offline_mode", "false");
    }
  }
  return offline_mode;
}

function setOfflineMode(flag) {
  offline_mode = !!flag;
  if (offline_mode) {
    // Offline nothing live is read, and the header hides the recording's controls.
    stopSessionRecording();
  }
  sessionStorage.setItem("offline_mode", JSON.stringify(offline_mode));
  if (!offline_mode) {
    endReplay();
    // Snapshot data must never pass for live data.
    setupi2c();
    persisti2c();
  }
  callHook("on_offline_mode_enabled", offline_mode);
  reloadScreen();
}

// ---------------------------------------------------------------------------------------------
// Replay of a session recording
//
// The host's player rebuilds the register cache of any moment of a recording. The screens show
// that moment in offline mode, as they show a snapshot, and the header's timeline bar moves
// through the recording. Session storage keeps what the host said of the recording
// ("replay_info") and the moment last shown, without its pages ("replay_position"), so that the
// next screen shows the bar at once, before the host has answered it.

var REPLAY_INFO_KEY = "replay_info";
var REPLAY_POSITION_KEY = "replay_position";

function parseJsonObject(text) {
  try {
    var value = JSON.parse(text);
    return value !== null && typeof value === "object" ? value : null;
  } catch (error) {
    return null;
  }
}

function storedObject(key) {
  var value = readJsonItem(sessionStorage, key);
  return value !== null && typeof value === "object" ? value : null;
}

// What the host said of the recording shown (load_recording's answer), null without a replay.
function replayInfoShown() {
  return storedObject(REPLAY_INFO_KEY);
}

// The moment shown: positionMs, datetime, status, playing, speed; null before the first.
function replayPositionShown() {
  return storedObject(REPLAY_POSITION_KEY);
}

// "Open Recording…" of the header: the technician picks a file and the host loads it.
function openRecording() {
  qtobj.open_file_dialog("Open Recording", "Recordings (*.vdrec);;All files (*)", "", "recordings",
    function (path) {
      if (path) {
        qtobj.load_recording(path, onRecordingLoaded);
      }
    });
}

// The host's answer to a load, this page's or the File menu's (replay_opened).
function onRecordingLoaded(json) {
  var info = parseJsonObject(json);
  if (!info || info.ok !== true) {
    var reason = info && info.error ? String(info.error) : "The file could not be read as a recording.";
    qtobj.alert_dialog("ERROR", reason);
    return;
  }
  sessionStorage.setItem(REPLAY_INFO_KEY, JSON.stringify(info));
  sessionStorage.removeItem(REPLAY_POSITION_KEY);
  if (info.damage) {
    qtobj.alert_dialog("Recording damaged", String(info.damage));
  }
  enterReplay();
}

// As a snapshot does: the port in use is remembered for the way back and let go. Already offline
// (a snapshot or another recording shown) the port stays as it is.
function enterReplay() {
  if (!offlineModeEnabled()) {
    sessionStorage.setItem("preOfflineCOM", portinfo ? portinfo.selected : NO_PORT);
    if (portinfo) {
      portinfo.selected = NO_PORT;
    }
    qtobj.update_port_selection(NO_PORT);
  }
  // The live unit's last reply says nothing of the recording; screens that watch the silence
  // since then would darken what they replay.
  sessionStorage.removeItem("lastRecv");
  setOfflineMode(true);
}

// At each screen load offline: whether the host still replays, and its moment now (playback
// goes on while the screens change). A host built before the player offers no replay.
function followReplay() {
  if (typeof qtobj.replay_info !== "function") {
    return;
  }
  qtobj.replay_info(function (json) {
    var info = parseJsonObject(json);
    if (!info || info.active !== true) {
      forgetReplay();
      return;
    }
    sessionStorage.setItem(REPLAY_INFO_KEY, JSON.stringify(info));
    callHook("on_replay_info", info);
    qtobj.replay_state(applyReplayState);
  });
}

// The screen keeps the pages it shows, now as a snapshot.
function forgetReplay() {
  var shown = replayInfoShown() !== null;
  sessionStorage.removeItem(REPLAY_INFO_KEY);
  sessionStorage.removeItem(REPLAY_POSITION_KEY);
  if (shown) {
    callHook("on_replay_info", null);
  }
}

// Leaving offline mode ends the host's replay too.
function endReplay() {
  if (replayInfoShown() !== null) {
    qtobj.close_recording();
    forgetReplay();
  }
}

// A moment of the recording (replay_position, or replay_state at a screen load): the bar shows
// it, and the cache becomes the pages the unit had then.
function applyReplayState(json) {
  if (!offlineModeEnabled() || replayInfoShown() === null) {
    return;
  }
  var state = parseJsonObject(json);
  if (!state) {
    qdebug("Unreadable replay state: " + json);
    return;
  }
  var position = { positionMs: Number(state.positionMs), datetime: String(state.datetime || ""),
    status: String(state.status || ""), playing: state.playing === true, speed: Number(state.speed) || 1 };
  sessionStorage.setItem(REPLAY_POSITION_KEY, JSON.stringify(position));
  callHook("on_replay_position", position);
  showReplayedPages(Array.isArray(state.state) ? state.state : []);
}

// The cache is rebuilt from the entries alone, so that a page the unit had not given at that
// moment is gone. A screen still showing such a page is loaded again and starts from its initial
// texts; otherwise the screen recomputes its elements as for a snapshot. Pausing or changing the
// speed leaves the pages as they are, and the screen is not redrawn.
function showReplayedPages(entries) {
  var before = i2c;
  setupi2c();
  entries.forEach(storeRecordEntry);
  var text = JSON.stringify(i2c);
  if (text === sessionStorage.getItem("i2c")) {
    return;
  }
  sessionStorage.setItem("i2c", text);
  noteReplayedPresence();
  if (pagesGone(before, i2c)) {
    reloadScreen();
  } else {
    showCachedScreen();
  }
}

// A page entry of a record, checked cell by cell: the file it came from is not trusted.
function storeRecordEntry(entry) {
  if (!entry || MODULES.indexOf(entry.module) < 0 || !Number.isInteger(entry.memoryspace) ||
      entry.memoryspace < 0 || entry.memoryspace >= MEMORY_SPACES || !Array.isArray(entry.reg)) {
    return;
  }
  var page = /^0x[0-9a-f]{1,2}$/i.test(entry.page) ? parseInt(entry.page, 16) : NaN;
  if (!isPageAddress(page)) {
    return;
  }
  var cells = new Array(REGISTERS_PER_PAGE).fill(null);
  entry.reg.slice(0, REGISTERS_PER_PAGE).forEach(function (cell, register) {
    if (typeof cell === "string" && /^[0-9A-Fa-f]{2}$/.test(cell)) {
      cells[register] = cell;
    }
  });
  i2c[entry.module][entry.memoryspace][page] = cells;
}

function pagesGone(before, after) {
  return MODULES.some(function (module) {
    return before[module].some(function (pages, space) {
      return pages.some(function (cells, page) {
        return cells !== null && after[module][space][page] === null;
      });
    });
  });
}

// The presence flags a read sets, from the replayed pages that are there.
function noteReplayedPresence() {
  [consoleSFP_A0, consoleSFP_A2].forEach(function (page) {
    if (isPageCached(page)) {
      notePageHasData(page);
    }
  });
  if (onQMSScreen()) {
    [[A0Addr, "A0existsQMS"], [B0Addr, "B0exists"]].forEach(function (slot) {
      if (isPageCached(slot[0])) {
        sessionStorage.setItem(slot[1], "true");
      }
    });
  }
}

// The status screens replay their cache as at their start; the settings screens fill their forms
// from it (offline they start with populateCachedSettings).
function showCachedScreen() {
  if (screenCacheReplay) {
    screenCacheReplay();
  } else {
    callHook("populateCachedSettings");
  }
}

// ---------------------------------------------------------------------------------------------
// Link history
//
// At most once a second, the values the history keeps (link-values.js) are decoded from the
// pages this screen has had from the unit in the last few seconds (a page another screen polled
// is no reading of now); the events they tell (link-events.js) and the sample go to the host,
// which keeps the module's history across screens, and into the session recording while one
// runs. What events are told from (zones, lamps, counts) is kept in session storage, since it
// outlives the screen. Only while connected and live, once the unit's serial number is read: the
// host starts a new history for another unit. A page without the history scripts keeps none.

var HISTORY_SAMPLE_MS = 1000;
var HISTORY_FRESH_MS = 5000;
var HISTORY_WATCH_KEY = "history_watch";
var HISTORY_UNIT_KEY = "history_unit";
var HISTORY_STATUS_KEY = "history_status";
var HISTORY_LIMITS_KEY = "history_limits";
var HISTORY_PENDING_KEY = "history_pending";
var HISTORY_RECORDED_KEY = "history_recorded";
var historyPagesRead = {};

function historyKept() {
  return typeof LINK_SERIES !== "undefined" && linkHistoryKept() && qtobj !== null &&
    !offlineModeEnabled();
}

function historyWatch() {
  var watch = readJsonItem(sessionStorage, HISTORY_WATCH_KEY);
  return watch && typeof watch === "object" ? watch : {};
}

function noteHistoryReply(stored) {
  if (!historyKept()) {
    return;
  }
  var now = Date.now();
  if (stored.storedPage !== null) {
    historyPagesRead[stored.storedPage] = now;
  }
  var watch = historyWatch();
  if (board_enabled && !(now - (watch.lastMs || 0) < HISTORY_SAMPLE_MS)) {
    takeHistorySample(watch, now);
  }
}

// The board and unit the history is of; null until the unit's serial number has been read on
// this connection (the cache is emptied at every connection).
function historyUnit() {
  if (!cachedPage(linkIdentityPage())) {
    return null;
  }
  return { board: linkBoardType(), port: portinfo ? portinfo.selected : NO_PORT, unit: linkUnitSerial() };
}

// Another unit than the one watched starts afresh: its zones, lamps and counts are its own.
function beginHistory(unit, watch) {
  var identity = unit.board + "\n" + unit.unit;
  if (sessionStorage.getItem(HISTORY_UNIT_KEY) === identity) {
    return watch;
  }
  qtobj.history_begin(JSON.stringify(Object.assign({ series: LINK_SERIES }, unit)));
  sessionStorage.setItem(HISTORY_UNIT_KEY, identity);
  sessionStorage.removeItem(HISTORY_LIMITS_KEY);
  return {};
}

function historyPageFresh(page, now) {
  return linkStaticPage(page) || now - (historyPagesRead[page] || -Infinity) <= HISTORY_FRESH_MS;
}

function takeHistorySample(previousWatch, now) {
  var unit = historyUnit();
  if (unit === null) {
    return;
  }
  var watch = beginHistory(unit, previousWatch);
  var readings = linkReadings(function (page) { return historyPageFresh(page, now); });
  var result = detectLinkEvents(watch, readings, LINK_SERIES, now);
  watch.lastMs = now;
  sessionStorage.setItem(HISTORY_WATCH_KEY, JSON.stringify(watch));
  sendHistoryLimits(readings.limits);
  var pending = readJsonItem(sessionStorage, HISTORY_PENDING_KEY);
  sessionStorage.removeItem(HISTORY_PENDING_KEY);
  var known = Object.keys(result.sample.v).some(function (key) {
    return result.sample.v[key] !== null;
  });
  if (known) {
    qtobj.history_append(JSON.stringify(result.sample));
    recordHistorySample(result.sample, readings.limits);
  }
  sendHistoryEvents((Array.isArray(pending) ? pending : []).concat(result.events));
}

function sendHistoryLimits(limits) {
  var text = JSON.stringify(limits);
  if (Object.keys(limits).length > 0 && sessionStorage.getItem(HISTORY_LIMITS_KEY) !== text) {
    qtobj.history_limits(text);
    sessionStorage.setItem(HISTORY_LIMITS_KEY, text);
  }
}

function sendHistoryEvents(events) {
  if (events.length === 0) {
    return;
  }
  qtobj.history_add_events(JSON.stringify(events));
  if (sessionRecordingActive()) {
    events.forEach(function (event) {
      writeRecord(SESSION_RECORDER, "event", [], { event: event });
    });
  }
}

// A recording's first sample carries the series' descriptions and each one the limits when they
// changed, so a replay shows them as the live history did.
function recordHistorySample(sample, limits) {
  if (!sessionRecordingActive()) {
    return;
  }
  var started = sessionStorage.getItem(SESSION_RECORDER.keys.start);
  var recorded = readJsonItem(sessionStorage, HISTORY_RECORDED_KEY) || {};
  var members = { sample: sample };
  if (recorded.start !== started) {
    members.series = LINK_SERIES;
    recorded = { start: started };
  }
  var limitsText = JSON.stringify(limits);
  if (recorded.limits !== limitsText && Object.keys(limits).length > 0) {
    members.limits = limits;
    recorded.limits = limitsText;
  }
  writeRecord(SESSION_RECORDER, "sample", [], members);
  sessionStorage.setItem(HISTORY_RECORDED_KEY, JSON.stringify(recorded));
}

// An event the screens tell (settings saved or refused, a file written, statistics reset).
function noteHistoryEvent(kind, severity, text) {
  if (historyKept()) {
    sendHistoryEvents([{ t: Date.now(), side: "unit", severity: severity, kind: kind, text: text,
      series: "", value: null, limit: null }]);
  }
}

// A connection's "Connected" waits for the unit to be known: it belongs to the unit's history,
// which may be a new one.
function noteHistoryStatus(word) {
  if (!historyKept() || sessionStorage.getItem(HISTORY_STATUS_KEY) === word) {
    return;
  }
  sessionStorage.setItem(HISTORY_STATUS_KEY, word);
  var event = statusEvent(Date.now(), word);
  if (word === BOARD_STATUS_WORDS[BOARD_CONNECTED]) {
    sessionStorage.setItem(HISTORY_PENDING_KEY, JSON.stringify([event]));
  } else if (word !== "None" && word !== "Connecting") {
    sendHistoryEvents([event]);
  }
}

var COMMAND_TIMED_OUT_INFO = "Command Timed Out";

function noteHistoryInfo(text) {
  if (text === COMMAND_TIMED_OUT_INFO && historyKept()) {
    sendHistoryEvents([statusEvent(Date.now(), text)]);
  }
}

// The history's pages are polled on every screen of the board, the transceivers' identification
// pages (calibration, and the unit's serial number) read once.
function addHistoryPagesTo(dataset) {
  if (typeof LINK_SERIES === "undefined" || !linkHistoryKept()) {
    return;
  }
  var oneshot = dataset.oneshot.local = dataset.oneshot.local || [];
  var refresh = dataset.refresh.local = dataset.refresh.local || [];
  oneshot[0] = oneshot[0] || [];
  refresh[0] = refresh[0] || [];
  linkPages().forEach(function (page) {
    if (linkStaticPage(page)) {
      if (refresh[0].indexOf(page) < 0) {
        appendMissing(oneshot[0], [page]);
      }
    } else {
      appendMissing(refresh[0], [page]);
    }
  });
}
