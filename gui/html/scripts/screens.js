// Addresses of every screen of the program, in one table that the board selection page, the
// headers and the screens share: a screen opens another only by its entry here, and a script
// that needs to know which screen it runs on asks with isScreen or isScreenIn. Also the
// revision of the screens.

// Revision of this set of screens: remembered by the board selection page (a different one
// drops the remembered local settings) and written into the files the screens save.
var softwareVersion = "A4";

var SCREENS = {
  boardSelect: "qrc:/html/board-select.html",

  stackView: "qrc:/html/K57-QMR/stack-view.html",
  qmrHeader: "qrc:/html/K57-QMR/header.html",
  motherboard: "qrc:/html/K57-QMR/motherboard.html",
  dxStatus: "qrc:/html/K57-QMR/DX-status.html",
  exStatus: "qrc:/html/K57-QMR/EX-status.html",
  vdxStatus: "qrc:/html/K57-QMR/VDX-status.html",
  optical: "qrc:/html/K57-QMR/optical.html",
  advanced: "qrc:/html/K57-QMR/advanced.html",
  eng: "qrc:/html/K57-QMR/eng.html",
  motherboardSettings: "qrc:/html/K57-QMR/settings/motherboard-settings.html",
  dxSettings: "qrc:/html/K57-QMR/settings/DX-settings.html",
  exSettings: "qrc:/html/K57-QMR/settings/EX-settings.html",
  vdxSettings: "qrc:/html/K57-QMR/settings/VDX-settings.html",
  engSettings: "qrc:/html/K57-QMR/settings/eng-settings.html",
  qmrTrends: "qrc:/html/K57-QMR/trends.html",

  qms2MainView: "qrc:/html/K57-QMS2/main-view.html",
  qms2Advanced: "qrc:/html/K57-QMS2/advanced.html",
  qms2Header: "qrc:/html/K57-QMS2/QMS-header.html",
  qms2Trends: "qrc:/html/K57-QMS2/trends.html",

  xfpMainView: "qrc:/html/K57-XFP/XFP-main-view.html",
  xfpHeader: "qrc:/html/K57-XFP/XFP-header.html",
  xfpTrends: "qrc:/html/K57-XFP/trends.html"
};

// Folders whose screens behave alike: every QMR screen, the QMR settings screens, every QMS2
// screen.
var QMR_SCREENS = "qrc:/html/K57-QMR/";
var QMR_SETTINGS_SCREENS = "qrc:/html/K57-QMR/settings/";
var QMS2_SCREENS = "qrc:/html/K57-QMS2/";

// Start screen of each board, by the name the board selection page and the headers use.
var BOARD_START_SCREENS = {
  QMR: SCREENS.stackView,
  QMS2: SCREENS.qms2MainView,
  XFP: SCREENS.xfpMainView
};

// Status and settings screens of the expansion cards, by card name.
var CARD_STATUS_SCREENS = { DX: SCREENS.dxStatus, EX: SCREENS.exStatus, VDX: SCREENS.vdxStatus };
var CARD_SETTINGS_SCREENS = {
  DX: SCREENS.dxSettings,
  EX: SCREENS.exSettings,
  VDX: SCREENS.vdxSettings
};

// The part of a screen or folder address below the pages' root ("/K57-QMR/stack-view.html"). A
// page's location ends with it, whatever the web engine makes of the root ("qrc:/html/...",
// "qrc://html/...") or a test of the page's address.
function screenPathOf(address) {
  return address.replace(/^qrc:\/html/, "");
}

// Whether `path` (a location's pathname; the current page's when left out) is that screen.
function isScreen(address, path = window.location.pathname) {
  return path.endsWith(screenPathOf(address));
}

function isScreenIn(folder, path = window.location.pathname) {
  return path.indexOf(screenPathOf(folder)) !== -1;
}

// The address with a query of the given parameters, in their order:
// withQuery(SCREENS.motherboard, { module: "local" }).
function withQuery(address, parameters) {
  var query = Object.keys(parameters).map(function (name) {
    return name + "=" + encodeURIComponent(parameters[name]);
  });
  return query.length ? address + "?" + query.join("&") : address;
}

// Silence since the unit's last reply after which what a screen shows of it is no longer
// current (the header's link look turns doubtful, the stack view's link readings go dark), and
// after which the connection is taken as lost.
var STALE_REPLY_MS = 2500;
var LOST_REPLY_MS = 5000;
var DAY_MS = 24 * 60 * 60 * 1000;
// A unit that falls silent also stops the host's commands, so the silence is watched on a timer.
var SILENCE_CHECK_MS = 500;

// Milliseconds since the last reply noted in `storage` ("lastRecv", time of day in ms) at time of
// day `now`; null before any reply.
function millisecondsSinceReply(storage, now) {
  var lastReply = storage.getItem("lastRecv");
  if (lastReply === null) return null;
  var elapsed = now - Number(lastReply);
  // The time of day starts again at midnight.
  return elapsed < 0 ? elapsed + DAY_MS : elapsed;
}
