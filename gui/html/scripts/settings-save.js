// What every settings page shares (motherboard, card and engineering settings): the save sequence,
// and the filling of the controls from the register cache (at the end of this file).
//
//   runSettingsSave(buildCommands, { validate, reloadAddress, delayAfterSend, onFailed })
//
// A page calls it from its `saveSettings`. `validate()` (optional) runs first and returns false
// when some input is refused (the page shows why beside the field); nothing is asked or written
// then. Otherwise the user confirms (saveSettingsPrompt), the project-held "{cpp}" values are
// handed to the host and the project saved, `buildCommands()` gives the write list and the page
// is locked while it is sent one command at a time (stepCommands, `delayAfterSend` ms of pause
// after each send: 100 by default, which the motherboard needs; a page whose unit needs another
// pause, or none, gives its own). Each write the unit acknowledges goes into the register
// cache; 2000 ms after the last reply the page reloads (`reloadAddress`, else itself) and so
// reads the unit again.
//
// Entries are command texts or the entries of the command builders (load_singlecmd, ...); an
// entry may carry `setting`, the name the user knows it by, for the failure report. Entries made
// with `settingsClosingEntry` (the write lock) are sent whatever happens before them: a write
// the unit refuses ("COMMAND FAILED") or a command that times out never leaves the board
// unlocked. A refused write does not stop the list; the report names what was not taken. A
// time-out gives the rest of the list up (the host forgets the command, so its late reply is
// not taken for the lock's), sends the closing entries and names what was not confirmed. After
// a failure the page is unlocked with the user's choices still marked, and `onFailed()` runs
// (to make the page's own navigation live again).

var SETTINGS_SAVE_PAUSE_MS = 100;
var SETTINGS_RELOAD_DELAY_MS = 2000;
var CPP_SETTING_NAME = "{cpp}";

function settingsClosingEntry(entry) {
  var closing = typeof entry === "string" ? { cmd: entry } : Object.assign({}, entry);
  closing.closing = true;
  return closing;
}

function settingsEntryName(entry) {
  if (entry.setting) {
    return entry.setting;
  }
  return commandOf(entry).replace(/\r\n$/, "");
}

// A setting that takes several writes (a block and its trigger) is named once.
function settingsEntryNames(entries) {
  return entries.map(settingsEntryName).filter(function (name, index, names) {
    return names.indexOf(name) === index;
  }).join("; ");
}

function sendProjectHeldSettings() {
  document.getElementsByName(CPP_SETTING_NAME).forEach(function (element) {
    if (!element.classList.contains(ALTERED_CLASS)) {
      return;
    }
    var value = isToggle(element) ? String(element.checked) :
      element.value !== undefined ? element.value : element.textContent;
    qtobj.update_setting(element.dataset.setting, value);
    setAltered(element, false);
  });
  qtobj.save_project("false");
}

// An acknowledged write's bytes, as the unit now holds them.
function cacheWrittenBytes(entry) {
  var data = typeof entry === "string" ? null : entry.data;
  if (!data || !data.bytes) {
    return;
  }
  data.bytes.forEach(function (byte, k) {
    update_i2c("local", 0, data.i2caddr, data.reg + k, byte);
  });
}

function runSettingsSave(buildCommands, options) {
  var opts = Object.assign({ delayAfterSend: SETTINGS_SAVE_PAUSE_MS }, options || {});
  if (!qtobj) {
    console.error("Settings cannot be saved: no bridge to the host");
    return;
  }
  if (opts.validate && !opts.validate()) {
    setSaveButtonEnabled(anySettingAltered());
    return;
  }
  saveSettingsPrompt(function () {
    sendProjectHeldSettings();
    var commands = buildCommands().map(function (entry) {
      return typeof entry === "string" ? { cmd: entry } : entry;
    });
    setPageDisabled(true);
    sendSettingsList(commands, opts);
  });
}

function sendSettingsList(commands, opts) {
  var refused = [];
  // What the unit acknowledged: after a time-out (a unit lost in the middle) the technician
  // learns what did reach it.
  var reached = [];
  stepCommands(commands, {
    delayAfterSend: opts.delayAfterSend,
    onReply: function (entry, page, reg, count, status) {
      if (status.failed) {
        refused.push(entry);
      } else {
        reached.push(entry);
        cacheWrittenBytes(entry);
      }
    },
    onTimeout: function (entry, control) {
      control.abandon();
      qtobj.flush();
      set_comms_message("COMMAND TIMED OUT");
      var rest = commands.slice(commands.indexOf(entry) + 1);
      var unconfirmed = [entry].concat(rest.filter(function (later) {
        return !later.closing;
      }));
      sendClosingEntries(rest, opts, function (closingFailures) {
        reportSettingsFailure(opts, "Unable to save settings, please try again!",
          "Not confirmed by the unit: ", unconfirmed.concat(closingFailures), refused, reached);
      });
    },
    onDone: function () {
      if (refused.length > 0) {
        reportSettingsFailure(opts, "Some settings were not saved.", "Refused by the unit: ",
          refused, []);
        return;
      }
      noteHistoryEvent("settings", "info", "Settings saved");
      Delay(SETTINGS_RELOAD_DELAY_MS, function () {
        reloadSettingsPage(opts.reloadAddress);
      });
    }
  });
}

// After a time-out: the closing entries still to go, each its own short list; one that is not
// answered either is reported with the rest.
function sendClosingEntries(rest, opts, then) {
  var closing = rest.filter(function (entry) {
    return entry.closing;
  });
  var failures = [];
  if (closing.length === 0) {
    then(failures);
    return;
  }
  stepCommands(closing, {
    delayAfterSend: opts.delayAfterSend,
    onReply: function (entry, page, reg, count, status) {
      if (status.failed) {
        failures.push(entry);
      } else {
        cacheWrittenBytes(entry);
      }
    },
    onTimeout: function (entry, control) {
      control.abandon();
      qtobj.flush();
      failures.push(entry);
      closing.slice(closing.indexOf(entry) + 1).forEach(function (later) {
        failures.push(later);
      });
      then(failures);
    },
    onDone: function () {
      then(failures);
    }
  });
}

function reportSettingsFailure(opts, summary, listTitle, unconfirmed, refused, reached) {
  var lines = [summary];
  if (reached && reached.length > 0) {
    lines.push("Reached the unit: " + settingsEntryNames(reached));
  }
  if (unconfirmed.length > 0) {
    lines.push(listTitle + settingsEntryNames(unconfirmed));
  }
  if (refused.length > 0) {
    lines.push("Refused by the unit: " + settingsEntryNames(refused));
  }
  var text = lines.join("\n");
  noteHistoryEvent("settings", "warning", lines.join(" "));
  var status = document.getElementById("save_status");
  if (status) {
    status.textContent = text;
    status.classList.remove("hidden");
  }
  setPageDisabled(false);
  setSaveButtonEnabled(anySettingAltered());
  if (opts.onFailed) {
    opts.onFailed();
  }
  qtobj.alert_dialog("ERROR", text);
}

function reloadSettingsPage(address) {
  if (address) {
    window.location.href = address;
  } else {
    window.location.reload();
  }
}

// ---------------------------------------------------------------------------------------------
// Filling a settings page from the register cache. A register the cache lacks stops the filling
// with the page it belongs to: no control is filled with a guess.

function SettingsRegisterMissing(page, register) {
  this.page = page;
  this.register = register;
  this.message = "Register 0x" + hexText(register) + " of page 0x" + hexText(page) + " not read";
}

function settingsByte(page, register) {
  var value = cachedPage(page) ? registerByte(page, register) : NaN;
  if (Number.isNaN(value)) {
    throw new SettingsRegisterMissing(page, register);
  }
  return value;
}

// A little-endian 16-bit setting.
function settingsWord(page, register) {
  return settingsByte(page, register) | (settingsByte(page, register + 1) << 8);
}

// Runs `populate`; null when every register it needed was there, otherwise the first missing one
// (also logged). Any other error is the page's fault and goes on up.
function tryPopulateSettings(populate) {
  try {
    populate();
    return null;
  } catch (error) {
    if (error instanceof SettingsRegisterMissing) {
      qdebug(error.message);
      return error;
    }
    throw error;
  }
}

// Why the settings cannot be shown, beside the save button and on the comms line. The controls
// stay as they are; the navigation and the page's way back (`enableReturn`) are made live, so
// that the technician is never stuck on a locked page.
function showSettingsLoadError(text, enableReturn) {
  var status = document.getElementById("save_status");
  status.textContent = text;
  status.classList.remove("hidden");
  set_comms_message(text);
  setNavigationDisabled(false);
  enableReturn();
}
