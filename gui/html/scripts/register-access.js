// Raw register access and system snapshots, shared by the advanced screens of the QMR and QMS2
// boards: hexadecimal entry boxes, reading a page into the 16 x 16 grid, writing one register
// and reading it back, refreshing a list of pages, and saving and loading the whole register
// cache as a system snapshot file.
//
// The screen supplies the elements: the grid's table "register_grid" (filled by
// buildRegisterGrid), "location", "processing_data", the file metadata texts ("fileTable",
// "fileName", "fileType", "fileTime", "fileRevision") and, for writing, the boxes "i2c_addrW",
// "write_register", "write_value". Loaded after misc.js and qtcomms.js.
//
// Snapshot file: one JSON object without spaces or line breaks, members in this order:
// "software" (the screens' revision), "timeOfSnapshot" (getCurrentTimeString), "fileType"
// ("Data Snapshot: QMR" or "Data Snapshot: QMS2"), "I2CData" (the register cache as it is).

var REGISTER_READ_TIMEOUT_MS = 5000;
var REGISTER_WRITE_TIMEOUT_MS = 5000;
// The unit copies a written register into place before a read shows it.
var REGISTER_READBACK_PAUSE_MS = 1500;
var REGISTER_READBACK_TIMEOUT_MS = 1000;
var CELL_HIGHLIGHT_MS = 1000;
var CELL_HIGHLIGHT_CLASS = "cell-updated";
// What a grid cell shows for a register the cached page does not hold.
var CELL_NOT_READ = "--";

var PAGE_BOX_MAX = 0x80;
var BYTE_BOX_MAX = 0xFF;

var SNAPSHOT_FILE_FILTER = "K57-X Register Data (*.json)";
var SNAPSHOT_DIALOG_KEY = "logging";
var SNAPSHOT_TYPE_PREFIX = "Data Snapshot: ";
var METADATA_MISSING = "N/A";
var TIMED_OUT_TEXT = "COMMAND TIMED OUT";

// ---------------------------------------------------------------------------------------------
// Hexadecimal entry boxes

// Whether `text` may stand in a box whose value goes up to `max`: at most two hexadecimal digits
// (empty while the user is typing).
function isHexBoxText(text, max) {
  return /^[0-9A-Fa-f]{0,2}$/.test(text) && (text === "" || parseInt(text, 16) <= max);
}

// The box text after typing `key` at the caret, replacing any selection.
function textAfterKey(box, key) {
  var start = box.selectionStart === null ? box.value.length : box.selectionStart;
  var end = box.selectionEnd === null ? start : box.selectionEnd;
  return box.value.substring(0, start) + key + box.value.substring(end);
}

// A typed character is taken only when it is a hexadecimal digit and the value it makes stays
// within the box's limits; the box's `max` is in its data-max attribute.
function validateHexInput(box, key) {
  return /^[0-9A-Fa-f]$/.test(key) && isHexBoxText(textAfterKey(box, key), hexBoxMax(box));
}

function hexBoxMax(box) {
  return parseInt(box.dataset.max, 16);
}

// Key presses of a box: Enter clicks the box's button, a printable key goes in only when
// validateHexInput allows it; editing and moving keys work as usual.
function onKeyUp(event) {
  var box = event.currentTarget;
  if (event.key === "Enter") {
    event.preventDefault();
    document.getElementById(box.dataset.button).click();
    return;
  }
  if (event.key.length !== 1 || event.ctrlKey || event.metaKey || event.altKey) {
    return;
  }
  if (!validateHexInput(box, event.key)) {
    event.preventDefault();
  }
}

// Text that arrives by pasting or dropping is held to the same rules: a box never holds what a
// key press could not have put there.
function keepHexBoxValid(box) {
  var accepted = box.value;
  box.addEventListener("input", function () {
    if (isHexBoxText(box.value, hexBoxMax(box))) {
      accepted = box.value;
    } else {
      box.value = accepted;
    }
  });
}

// Binds a box: its limit, the button Enter clicks, the key and paste rules.
function bindHexBox(id, max, buttonId) {
  var box = document.getElementById(id);
  box.dataset.max = max.toString(16);
  box.dataset.button = buttonId;
  box.addEventListener("keydown", onKeyUp);
  keepHexBoxValid(box);
}

// The box's value as a number; an empty box counts as zero.
function hexBoxValue(id) {
  var text = document.getElementById(id).value;
  return text === "" ? 0 : parseInt(text, 16);
}

// ---------------------------------------------------------------------------------------------
// The grid

var GRID_SIZE = 16;

function gridHeading(text) {
  var cell = newElement("th", "", text);
  cell.scope = "col";
  return cell;
}

// Fills the screen's table "register_grid": rows headed "0x00:" ... "0xF0:", columns "00" ...
// "0F", cells "0" ... "255" reading "00".
function buildRegisterGrid() {
  var grid = document.getElementById("register_grid");
  var head = document.createElement("tr");
  head.appendChild(gridHeading(""));
  for (var column = 0; column < GRID_SIZE; column++) {
    head.appendChild(gridHeading(formByte(column)));
  }
  grid.appendChild(head);
  for (var row = 0; row < GRID_SIZE; row++) {
    var line = document.createElement("tr");
    var label = newElement("th", "", "0x" + formByte(row * GRID_SIZE) + ":");
    label.scope = "row";
    line.appendChild(label);
    for (var col = 0; col < GRID_SIZE; col++) {
      var cell = newElement("td", "register-cell", "00");
      cell.id = String(row * GRID_SIZE + col);
      line.appendChild(cell);
    }
    grid.appendChild(line);
  }
}

// Shows registers start ... start+count-1 of a cached page, each cell lit for a moment.
function populateTable(page, start, count) {
  var cells = cachedPageCells("local", 0, page);
  var end = Math.min(start + count, REGISTERS_PER_PAGE);
  for (var register = Math.max(start, 0); register < end; register++) {
    var cell = document.getElementById(String(register));
    if (!cell) {
      continue;
    }
    var value = cells ? cells[register] : null;
    cell.textContent = typeof value === "string" ? zeropad(value, 2, "0") : CELL_NOT_READ;
    highlightCell(cell);
  }
}

function highlightCell(cell) {
  cell.classList.add(CELL_HIGHLIGHT_CLASS);
  window.setTimeout(function () {
    cell.classList.remove(CELL_HIGHLIGHT_CLASS);
  }, CELL_HIGHLIGHT_MS);
}

function showLocation(page) {
  document.getElementById("location").textContent = formByte(page);
}

// ---------------------------------------------------------------------------------------------
// Processing indication

function setProcessingData(on, message) {
  var line = document.getElementById("processing_data");
  if (on && message !== undefined) {
    line.textContent = message;
  } else if (!on) {
    line.textContent = "";
  }
  setPageDisabled(on);
}

// One command, its reply handed to `onReply`; unanswered, the page comes back with the time-out
// message and the host forgets what it still holds. A command the unit refuses is shown as such
// in the processing line until the next read or write.
function sendSingleCommand(command, timeoutMs, onReply) {
  stepCommands([command], {
    timeoutMs: timeoutMs,
    onReply: function (entry, page, reg, count, status) {
      if (status.failed) {
        document.getElementById("processing_data").textContent = COMMAND_FAILED;
      }
      onReply(page, reg, count, status);
    },
    onTimeout: function (entry, control) {
      control.abandon();
      setPageDisabled(false);
      set_comms_message(TIMED_OUT_TEXT);
      qtobj.flush();
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Reading and writing registers

function pageReadCommand(page) {
  return "v " + formByte(page) + " 00 0100" + COMMAND_END;
}

function registerWriteCommand(page, register, value) {
  return "w " + formByte(page) + " 01 " + formByte(value) + " " + formByte(register) +
    COMMAND_END;
}

function readBackCommand(page) {
  return "v " + formByte(page) + " 0 0100" + COMMAND_END;
}

function refreshReadCommand(page) {
  return "v " + formByte(page) + " 00 100" + COMMAND_END;
}

// Reads the page named in "i2c_addr" into the grid. Offline, and on QMS2 screens (whose pages
// are refreshed all the time), the grid shows the cache and nothing is sent.
function readi2c() {
  var page = hexBoxValue("i2c_addr");
  if (offlineModeEnabled() || onQMSScreen()) {
    showCachedPage(page);
    return;
  }
  setProcessingData(true, "");
  showLocation(page);
  sendSingleCommand(pageReadCommand(page), REGISTER_READ_TIMEOUT_MS, showReadPage);
}

// A refused read brings nothing new: the grid keeps what it showed rather than pass the cache
// off as the unit's answer.
function showReadPage(page, reg, count, status) {
  setPageDisabled(false);
  if (!status.failed) {
    populateTable(page, reg, count);
  }
}

function showCachedPage(page) {
  showLocation(page);
  if (cachedPageCells("local", 0, page)) {
    populateTable(page, 0, REGISTERS_PER_PAGE);
  } else if (!onQMSScreen()) {
    qtobj.alert_dialog("ERROR", "Data not available in log file");
  }
}

// Writes the value of "write_value" to register "write_register" of page "i2c_addrW", then
// reads the page back into the grid.
function writei2c() {
  var page = hexBoxValue("i2c_addrW");
  var command = registerWriteCommand(page, hexBoxValue("write_register"),
    hexBoxValue("write_value"));
  setProcessingData(true, "");
  sendSingleCommand(command, REGISTER_WRITE_TIMEOUT_MS, function () {
    Delay(REGISTER_READBACK_PAUSE_MS, function () {
      showLocation(page);
      sendSingleCommand(readBackCommand(page), REGISTER_READBACK_TIMEOUT_MS, showReadPage);
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Losing the unit during a long operation
//
// A snapshot, or a configuration read or written, must stop as soon as the unit is gone: pages
// "read" after the loss would be old ones passed off as new, and writes would only queue up. The
// unit counts as lost when its board leaves Connected, or when two commands in a row go
// unanswered (one may be a glitch; the module gives a polled unit the same second chance).

var UNANSWERED_IN_A_ROW_LOST = 2;
var UNIT_STOPPED_ANSWERING = "the unit stopped answering";

function boardStatusCause() {
  return "board status " + boardStatusWord();
}

// Whether the screen has a unit to work with now (offline, the loaded data stands in for it).
function unitConnected() {
  return offlineModeEnabled() || board_status === BOARD_CONNECTED;
}

// Watches a running sequence for the loss of the unit: `onLost(cause)` runs once, at the first
// sign of it. Returns the watch, whose noteReply and noteTimeout the sequence calls; noteTimeout
// returns true when the unit now counts as lost (onLost has run); lost(cause) reports a loss the
// sequence found itself; end() stops watching. The watch listens to the host's board status
// itself (the runtime has handled it by then): the status hooks belong to the header frame.
function watchUnit(onLost) {
  var unanswered = 0;
  var over = false;
  function end() {
    over = true;
    qtobj.board_status.disconnect(onBoardStatusChange);
  }
  function lost(cause) {
    if (over) {
      return;
    }
    end();
    onLost(cause);
  }
  function onBoardStatusChange(status) {
    if (Number(status) !== BOARD_CONNECTED) {
      lost(boardStatusCause());
    }
  }
  qtobj.board_status.connect(onBoardStatusChange);
  return {
    noteReply: function () {
      unanswered = 0;
    },
    noteTimeout: function () {
      unanswered += 1;
      if (unanswered >= UNANSWERED_IN_A_ROW_LOST) {
        lost(UNIT_STOPPED_ANSWERING);
      }
      return over;
    },
    lost: lost,
    end: end
  };
}

// Reads each page of the list once, one after the other; a page the unit does not answer is
// skipped. Once the unit is lost nothing more is read. `continuation(loss)` runs after the last
// page with loss null, or at the loss with {cause, read: pages answered, total: pages listed}.
function refresh_register_data(pages, continuation) {
  var rest = pages.slice();
  var answered = 0;
  var stepper = null;
  var watch = watchUnit(function (cause) {
    if (stepper) {
      stepper.cancel();
    }
    // The host forgets the read still outstanding, so that it holds up nothing after the loss.
    qtobj.flush();
    continuation({ cause: cause, read: answered, total: pages.length });
  });
  function next() {
    if (rest.length === 0) {
      watch.end();
      continuation(null);
      return;
    }
    stepper = stepCommands([refreshReadCommand(rest.shift())], {
      onReply: function () {
        answered += 1;
        watch.noteReply();
      },
      onTimeout: function (entry, control) {
        control.abandon();
        set_comms_message(TIMED_OUT_TEXT);
        if (!watch.noteTimeout()) {
          qtobj.flush();
          next();
        }
      },
      onDone: next
    });
  }
  if (unitConnected()) {
    next();
  } else {
    watch.lost(boardStatusCause());
  }
}

// The loss in words, for the message that ends an operation.
function unitLossText(loss) {
  if (loss.total === 0 || (loss.read === 0 && loss.cause !== UNIT_STOPPED_ANSWERING)) {
    return "The unit is not connected (" + loss.cause + ").";
  }
  return "The unit was lost (" + loss.cause + ") after " + loss.read + " of " + loss.total +
    " pages had been read.";
}

function snapshotPages() {
  var pages = [];
  for (var page = firstRelevantPage; page <= lastRelevantPage; page++) {
    pages.push(page);
  }
  return pages;
}

// ---------------------------------------------------------------------------------------------
// Saving a system snapshot

function snapshotBoardType() {
  return onQMSScreen() ? "QMS2" : "QMR";
}

function get_register_save_file(boardType) {
  return JSON.stringify({
    software: softwareVersion,
    timeOfSnapshot: getCurrentTimeString(),
    fileType: SNAPSHOT_TYPE_PREFIX + boardType,
    I2CData: i2c
  });
}

// Asks for a file, refreshes every page of the unit (QMR screens; a QMS2 screen's cache is always
// current) and writes the cache to the file. The file chosen is replaced only by a complete
// snapshot: a unit lost during the reads, a full disk or a program that ends leave it as it was.
function save_register_data() {
  setProcessingData(true, "Select file...");
  qtobj.save_file_dialog("Save File", SNAPSHOT_FILE_FILTER, "", SNAPSHOT_DIALOG_KEY,
    function (path) {
      if (!path) {
        setProcessingData(false);
        return;
      }
      qtobj.open_replacing_file(path, function (handle) {
        if (typeof handle !== "number" || handle < 0) {
          setProcessingData(false);
          qtobj.alert_dialog("ERROR", "Unable to save register data at '" + path + "'");
          return;
        }
        refreshBeforeSaving(function (loss) {
          if (loss) {
            dropUnsavedFile(handle, unitLossText(loss) + " The snapshot was not saved: " +
              nothingWrittenText(path));
            return;
          }
          write_register_data(handle, path);
        });
      });
    });
}

function nothingWrittenText(path) {
  return "nothing was written to '" + path + "'.";
}

// Ends a save whose file is not to be written: what was there stays.
function dropUnsavedFile(handle, message) {
  qtobj.fclose(handle);
  setProcessingData(false);
  qtobj.alert_dialog("ERROR", message);
}

function refreshBeforeSaving(then) {
  if (!onQMSScreen()) {
    setProcessingData(true, "Refreshing register data...");
    refresh_register_data(snapshotPages(), then);
  } else if (unitConnected()) {
    then(null);
  } else {
    // A QMS2 cache no longer follows a unit that is gone.
    then({ cause: boardStatusCause(), read: 0, total: 0 });
  }
}

// Writes `text` to a file opened with open_replacing_file and puts it in place; `onWritten` runs
// once it is there. A write or commit that fails is reported with its reason: the file already
// there, if any, is then unchanged. `what` names the data in the message ("register data").
function writeReplacingFile(handle, path, text, what, onWritten) {
  qtobj.fwrite(handle, text, function () {
    // A failed write is refused again by the commit, with its reason.
    qtobj.fcommit(handle, function (error) {
      setProcessingData(false);
      if (error) {
        qtobj.alert_dialog("ERROR", "Unable to write " + what + " to '" + path + "' (" + error +
          "). Any file already there is unchanged.");
        return;
      }
      noteHistoryEvent("file", "info", "Wrote " + what + " to " + path);
      onWritten();
    });
  });
}

function write_register_data(handle, path) {
  setProcessingData(true, "Writing...");
  writeReplacingFile(handle, path, get_register_save_file(snapshotBoardType()), "register data",
    function () {
      qtobj.show_directory(path);
    });
}

// ---------------------------------------------------------------------------------------------
// Files the user loads

var MEGABYTE = 1024 * 1024;

function megabytesText(bytes) {
  return (bytes / MEGABYTE).toFixed(1) + " MB";
}

// Asks the host for a file and hands `then` what it read: {path, text, size, maxSize, tooLarge,
// error}. `kind` names the file in the messages ("snapshot file"). A file the host refused to
// read (too large to be one, or unreadable) is reported here and `then` does not run; `onRefused`
// runs instead.
function loadUserFile(caption, filter, kind, onRefused, then) {
  qtobj.load_text_file(caption, filter, "", SNAPSHOT_DIALOG_KEY, function (answer) {
    var loaded = JSON.parse(answer);
    var refusal = "";
    if (loaded.tooLarge) {
      refusal = "'" + loaded.path + "' is " + megabytesText(loaded.size) + " (" + loaded.size +
        " bytes), larger than any " + kind + " can be (at most " + megabytesText(loaded.maxSize) +
        "); it was not read.";
    } else if (loaded.error) {
      refusal = "Unable to read '" + loaded.path + "': " + loaded.error;
    }
    if (refusal) {
      onRefused();
      qtobj.alert_dialog("ERROR", refusal);
      return;
    }
    then(loaded);
  });
}

// The parsed text of a loaded file; a text that is not JSON throws the message that says so,
// with the parser's detail after it.
function parseLoadedJson(text, kind) {
  try {
    return JSON.parse(text);
  } catch (error) {
    throw new Error("This is not a " + kind + " (it is not JSON text): " + error.message,
      { cause: error });
  }
}

// ---------------------------------------------------------------------------------------------
// Loading a system snapshot
//
// The file comes from anywhere, so everything in it is checked before any of it is used: the
// structure of the cache down to every register cell. A refused file changes nothing: the
// cache, the mode and the file metadata stay those of what was loaded before.

// A refusal: the message names the first place in the file that is not right.
function refuseSnapshot(message) {
  throw new Error(message);
}

function isRegisterCell(cell) {
  return cell === null || (typeof cell === "string" && /^[0-9A-Fa-f]{2}$/.test(cell));
}

function checkPage(place, page) {
  if (!Array.isArray(page)) {
    refuseSnapshot(place + " is not an array");
  }
  if (page.length > REGISTERS_PER_PAGE) {
    refuseSnapshot(place + " has too many register entries: " + page.length);
  }
  page.forEach(function (cell, register) {
    if (!isRegisterCell(cell)) {
      refuseSnapshot(place + "[" + register + "] is not null or two hexadecimal digits");
    }
  });
}

function memorySpacePlace(module, space) {
  return (module === "local" ? "" : " " + module) + " memory space '" + space + "'";
}

function checkMemorySpace(module, space, pages) {
  if (pages === null) {
    return;
  }
  var place = memorySpacePlace(module, space);
  if (!Array.isArray(pages)) {
    refuseSnapshot(place + " is not an array");
  }
  if (pages.length > PAGES_PER_SPACE) {
    refuseSnapshot(place + " has too many entries: " + pages.length);
  }
  pages.forEach(function (page, address) {
    if (page !== null) {
      checkPage("i2cdata." + module + "[" + space + "][" + address + "]", page);
    }
  });
}

function checkModule(data, module) {
  var spaces = data[module];
  if (!Array.isArray(spaces) || spaces.length !== MEMORY_SPACES) {
    refuseSnapshot("i2cdata." + module + " is not an array of " + MEMORY_SPACES +
      " memory spaces");
  }
  spaces.forEach(function (pages, space) {
    checkMemorySpace(module, space, pages);
  });
}

function checkMetadata(snapshot) {
  ["software", "timeOfSnapshot"].forEach(function (member) {
    if (snapshot[member] !== undefined && typeof snapshot[member] !== "string") {
      refuseSnapshot("\"" + member + "\" is not a text");
    }
  });
}

// Throws an error naming the first thing wrong in a parsed snapshot meant for `boardType`.
function checkSnapshot(snapshot, boardType) {
  var data = snapshot !== null && typeof snapshot === "object" ? snapshot.I2CData : undefined;
  if (data === null || typeof data !== "object" || data.local === undefined) {
    refuseSnapshot("No valid data found");
  }
  if (snapshot.fileType !== SNAPSHOT_TYPE_PREFIX + boardType) {
    refuseSnapshot(boardType === "QMS2" ? " Snapshot is not for an QMS system" :
      " Snapshot is not for an QMR system");
  }
  checkMetadata(snapshot);
  MODULES.forEach(function (module) {
    checkModule(data, module);
  });
}

// The checked data as the cache keeps it: every memory space 128 page slots, so that the cache
// survives screen changes (files from units with fewer pages load as well).
function snapshotCache(data) {
  var cache = {};
  MODULES.forEach(function (module) {
    cache[module] = data[module].map(function (pages) {
      var slots = new Array(PAGES_PER_SPACE).fill(null);
      (pages || []).forEach(function (page, address) {
        slots[address] = page;
      });
      return slots;
    });
  });
  return cache;
}

var SNAPSHOT_KIND = "snapshot file";

// The parsed snapshot, or null after the user has been told why it is refused.
function acceptedSnapshot(text, boardType) {
  var snapshot;
  try {
    snapshot = parseLoadedJson(text, SNAPSHOT_KIND);
    checkSnapshot(snapshot, boardType);
  } catch (error) {
    qtobj.alert_dialog("ERROR", String(error.message));
    return null;
  }
  return snapshot;
}

function metadataText(value) {
  return value === undefined ? METADATA_MISSING : value;
}

function storeSnapshotMetadata(snapshot) {
  sessionStorage.setItem("fileType", metadataText(snapshot.fileType));
  sessionStorage.setItem("fileTime", metadataText(snapshot.timeOfSnapshot));
  sessionStorage.setItem("fileRevision", metadataText(snapshot.software));
}

// The host names the chosen file in "fileName" before the text arrives; a refused file must
// not leave its name beside the data of the one loaded before.
function restoreItem(key, value) {
  if (value === null) {
    sessionStorage.removeItem(key);
  } else {
    sessionStorage.setItem(key, value);
  }
}

// Loads a snapshot chosen by the user into the cache and shows it offline.
// `boardType`: "QMR" or "QMS2", the board of the calling screen.
function restore_register_data(boardType) {
  var previousName = sessionStorage.getItem("fileName");
  function keepPreviousName() {
    restoreItem("fileName", previousName);
  }
  loadUserFile("Open File", SNAPSHOT_FILE_FILTER, SNAPSHOT_KIND, keepPreviousName, function (loaded) {
    if (!loaded.text) {
      keepPreviousName();
      qtobj.alert_dialog("ERROR", "No file selected // File was empty");
      return;
    }
    var snapshot = acceptedSnapshot(loaded.text, boardType);
    if (!snapshot) {
      keepPreviousName();
      return;
    }
    i2c = snapshotCache(snapshot.I2CData);
    persisti2c();
    storeSnapshotMetadata(snapshot);
    showSnapshotOffline();
  });
}

var LIVE_HINT = "Press 'Exit Offline Mode' to return to LIVE data";

function showSnapshotOffline() {
  if (offlineModeEnabled()) {
    qtobj.alert_dialog("Loaded new snapshot", LIVE_HINT, reloadScreen);
    return;
  }
  sessionStorage.setItem("preOfflineCOM", portinfo ? portinfo.selected : NO_PORT);
  if (portinfo) {
    portinfo.selected = NO_PORT;
  }
  qtobj.update_port_selection(NO_PORT);
  qtobj.alert_dialog("Entered OFFLINE data mode", LIVE_HINT);
  setOfflineMode(true);
}

// ---------------------------------------------------------------------------------------------
// File metadata

var FILE_METADATA_KEYS = ["fileName", "fileType", "fileTime", "fileRevision"];

// Shows the metadata of the last loaded file; without any, the table says so.
function showFileMetadata() {
  if (sessionStorage.getItem("fileType") === null) {
    document.getElementById("fileTable").textContent = "Metadata Not Available";
    return;
  }
  FILE_METADATA_KEYS.forEach(function (key) {
    var value = sessionStorage.getItem(key);
    document.getElementById(key).textContent = value === null ? METADATA_MISSING : value;
  });
}
