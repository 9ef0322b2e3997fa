// The frame the three card settings screens (DX, EX, VDX) share: title and slot, the near and
// far columns and the controls they are built from, loading the card's pages (each read with a
// short pause, the loading started again when one goes unanswered), filling the controls with
// their populated state, the serial channel rows of the DX and VDX cards with their locking
// rules, the custom time-out check, and the write list's frame (unlock, settings valid, ...,
// lock) sent with the shared save sequence (settings-save.js).
//
// A screen script calls startCardSettings with its description:
//   { card: "DX", slotPrefix: "LS", reads: function () -> [command, ...],
//     build: function (side, column), populate: function (), getSaveCmds: function () }

var CARD_SIDES = ["local", "remote"];
var CARD_SIDE_TITLES = { local: "Near Card", remote: "Far Card" };
var CARD_SIDE_NAMES = { local: "Near", remote: "Far" };
var CARD_MODE_NOTE = "Card Mode should be changed separately from other settings.";

// The cards need a moment after each read and each write before they answer the next.
var CARD_READ_PAUSE_MS = 50;
var CARD_WRITE_PAUSE_MS = 1000;

// Protocol and time-out radios of a serial channel, by id suffix.
var CARD_PROTOCOLS = [
  { suffix: "TTL", label: "TTL" },
  { suffix: "RS232", label: "RS-232" },
  { suffix: "RS422", label: "RS-422" },
  { suffix: "RS485", label: "RS-485" }
];
var CARD_TIMEOUTS = [
  { suffix: "2us", label: "2μs" },
  { suffix: "1ms", label: "1ms" },
  { suffix: "Prog", label: "Custom" }
];
var CARD_SERIAL_SUFFIXES = CARD_PROTOCOLS.concat(CARD_TIMEOUTS).map(function (entry) {
  return entry.suffix;
}).concat(["ProgramValue", "120Term"]);

var cardScreen = null;

function cardPosition() {
  return Number(getQueryStringParam("card"));
}

function cardSlotName() {
  return cardScreen.slotPrefix + cardPosition();
}

// ---------------------------------------------------------------------------------------------
// Building the columns

// The card mode rows with their note; `handler(input, other)`.
function cardModeRows(side, handler) {
  return [formRow("Card Mode", formGroup(side + "_boardconfig", [[side + "_boardconfig_console", "Console"],
    [side + "_boardconfig_remote", "Remote"]], handler)), newElement("div", "ms-note", CARD_MODE_NOTE)];
}

// One serial channel's rows; `prefix` is the channel's id prefix ("local_DXCH1_"), `handlers`
// { protocol, timeout, custom, termination }, each called with the input and `serialId`.
function cardSerialRows(title, prefix, serialId, handlers) {
  var ids = function (table) {
    return table.map(function (entry) {
      return prefix + entry.suffix;
    });
  };
  var radios = function (table, group, handler) {
    return table.map(function (entry) {
      var id = prefix + entry.suffix;
      return formRadio(id, prefix + group, entry.label, function (input) {
        handler.apply(null, [input, serialId].concat(formOthers(ids(table), id)));
      });
    });
  };
  return [
    formRow(title, radios(CARD_PROTOCOLS, "protocol", handlers.protocol)),
    formRow("", radios(CARD_TIMEOUTS, "timeout", handlers.timeout)),
    formRow("Custom Timeout (μs)", [formText(prefix + "ProgramValue", function (input) {
      handlers.custom(input, serialId);
    })]),
    formRow("120Ω Termination", [formToggle(prefix + "120Term", function (input) {
      handlers.termination(input, serialId);
    })])
  ];
}

function buildCardColumns() {
  CARD_SIDES.forEach(function (side) {
    var column = document.querySelector(".settings-column[data-side=\"" + side + "\"]");
    column.appendChild(newElement("h2", "", CARD_SIDE_TITLES[side]));
    cardScreen.build(side, column);
  });
}

// ---------------------------------------------------------------------------------------------
// Locks and populated state

// A control locked by the page's rules stays locked when the page is unlocked (setPageDisabled).
function cardLock(id, locked) {
  var element = document.getElementById(id);
  element.dataset.shouldbedisabled = String(locked);
  element.disabled = locked;
}

function cardSetChecked(id, checked) {
  document.getElementById(id).checked = checked;
  savedSettings[id] = checked;
}

// One radio of `ids` chosen (none when `chosen` is not among them).
function cardSetChoice(ids, chosen) {
  ids.forEach(function (id) {
    cardSetChecked(id, id === chosen);
  });
}

function cardSetText(id, text) {
  document.getElementById(id).value = text;
  savedSettings[id] = text;
}

function cardChecked(id) {
  return document.getElementById(id).checked;
}

function cardMarked(id) {
  var element = document.getElementById(id);
  return Boolean(element) && element.classList.contains(ALTERED_CLASS);
}

function cardAnyMarked(ids) {
  return ids.some(cardMarked);
}

// `setting`: { protocol: a label of CARD_PROTOCOLS (anything else: none chosen), timeout: a
// suffix of CARD_TIMEOUTS or null, microseconds: the programmed time-out, terminated, noTtl }.
function populateSerialChannel(prefix, setting) {
  CARD_PROTOCOLS.forEach(function (entry) {
    cardSetChecked(prefix + entry.suffix, entry.label === setting.protocol);
  });
  CARD_TIMEOUTS.forEach(function (entry) {
    cardSetChecked(prefix + entry.suffix, setting.protocol === "RS-485" && entry.suffix === setting.timeout);
  });
  cardSetText(prefix + "ProgramValue", String(setting.microseconds));
  cardSetChecked(prefix + "120Term", setting.terminated);
  lockSerialChannel(prefix);
  cardLock(prefix + "TTL", Boolean(setting.noTtl));
}

function chosenProtocol(prefix) {
  var chosen = CARD_PROTOCOLS.filter(function (entry) {
    return cardChecked(prefix + entry.suffix);
  })[0];
  return chosen ? chosen.label : "";
}

function chosenTimeout(prefix) {
  var chosen = CARD_TIMEOUTS.filter(function (entry) {
    return cardChecked(prefix + entry.suffix);
  })[0];
  return chosen ? chosen.suffix : null;
}

function lockSerialChannel(prefix) {
  var locks = serialChoiceLocks(chosenProtocol(prefix), cardChecked(prefix + "Prog"));
  cardLock(prefix + "120Term", locks.termination);
  CARD_TIMEOUTS.forEach(function (entry) {
    cardLock(prefix + entry.suffix, locks.timeouts);
  });
  cardLock(prefix + "ProgramValue", locks.custom);
}

function serialChannelMarked(prefix) {
  return cardAnyMarked(CARD_SERIAL_SUFFIXES.map(function (suffix) {
    return prefix + suffix;
  }));
}

// Serial handlers: the change marking, then the channel's locks follow the choices.
function serialChoiceUpdated(prefix, input, others) {
  elementUpdated.apply(null, [input].concat(others));
  lockSerialChannel(prefix);
}

function clearCardMarks() {
  document.querySelectorAll("input").forEach(function (input) {
    setAltered(input, false);
    var label = findLabelofInput(input);
    if (label) {
      label.style.boxShadow = "";
    }
  });
  document.querySelectorAll(".field-error").forEach(function (element) {
    element.textContent = "";
    element.classList.add("hidden");
  });
}

// ---------------------------------------------------------------------------------------------
// Custom time-outs: a whole number of μs that the card's 16-bit count can hold. Every card
// converts them by one rule (customTimeoutCountOf): a time-out shorter than
// CARD_SHORTEST_CUSTOM_TIMEOUT_US is written as the smallest count the card takes, any other as
// the nearest count.

var CARD_WHOLE_NUMBER = /^\d+$/;
var CARD_SHORTEST_CUSTOM_TIMEOUT_US = 2;

// The count is rounded, so a time-out up to half a count above the largest count still fits.
function customTimeoutMaximum(usPerCount) {
  return Math.floor((SERIAL_TIMEOUT_MAXIMUM_COUNT + 0.5) * usPerCount);
}

function parseCardTimeout(text, usPerCount, minimumCount) {
  var trimmed = String(text).trim();
  var maximum = customTimeoutMaximum(usPerCount);
  if (!CARD_WHOLE_NUMBER.test(trimmed)) {
    return { error: "Enter a whole number of μs from 0 to " + maximum + "." };
  }
  if (Number(trimmed) > maximum) {
    return { error: "The longest time-out is " + maximum + " μs; " + trimmed + " is not written." };
  }
  return { value: customTimeoutCountOf(Number(trimmed), usPerCount, minimumCount) };
}

// The limit is on the time, not on the count: rounded first, 1 μs would be several counts
// (4 on a DX card) instead of the smallest.
function customTimeoutCountOf(microseconds, usPerCount, minimumCount) {
  if (microseconds < CARD_SHORTEST_CUSTOM_TIMEOUT_US) {
    return minimumCount;
  }
  return Math.round(microseconds / usPerCount);
}

function showFieldError(input, text) {
  var error = document.getElementById(input.id + "_error");
  error.textContent = text || "";
  error.classList.toggle("hidden", !text);
}

// A typed custom time-out, as the count it is written as. The text shows the count rounded to
// whole μs, so a count is only taken from it when the user typed one: converting the shown value
// back would move the card's count. Saves check the text first (validateCustomTimeouts).
function customTimeoutTyped(prefix) {
  return chosenProtocol(prefix) === "RS-485" && cardChecked(prefix + "Prog") && cardMarked(prefix + "ProgramValue");
}

function customTimeoutCount(prefix, usPerCount, minimumCount) {
  var parsed = parseCardTimeout(document.getElementById(prefix + "ProgramValue").value, usPerCount,
    minimumCount);
  if (parsed.error) {
    throw new Error(parsed.error);
  }
  return parsed.value;
}

// The serial channels of both columns for validateCustomTimeouts; `prefixOf(side, channel)`.
function cardTimeoutChannels(channelNumbers, prefixOf, usPerCount, minimumCount) {
  var channels = [];
  CARD_SIDES.forEach(function (side) {
    channelNumbers.forEach(function (channel) {
      channels.push({ prefix: prefixOf(side, channel), usPerCount: usPerCount, minimumCount: minimumCount });
    });
  });
  return channels;
}

// Every channel whose custom time-out a save would write must hold a value that can be written.
// `channels` are { prefix, usPerCount, minimumCount }.
function validateCustomTimeouts(channels) {
  var valid = true;
  channels.forEach(function (channel) {
    var input = document.getElementById(channel.prefix + "ProgramValue");
    var error = customTimeoutTyped(channel.prefix) ? parseCardTimeout(input.value, channel.usPerCount, channel.minimumCount).error : "";
    showFieldError(input, error);
    valid = valid && !error;
  });
  return valid;
}

// ---------------------------------------------------------------------------------------------
// The write list

// Appends what `build(list)` adds, each entry named `setting` for the failure report.
function cardWrites(list, setting, build) {
  var start = list.length;
  build(list);
  list.slice(start).forEach(function (entry) {
    entry.setting = setting;
  });
}

function cardWrite(list, setting, page, register, byte) {
  cardWrites(list, setting, function (entries) {
    load_singlecmd(entries, page, register, byte);
  });
}

// A trigger register cleared, then set to `value`.
function cardTrigger(list, setting, page, register, value) {
  cardWrite(list, setting, page, register, TRIGGER_CLEAR);
  cardWrite(list, setting, page, register, value);
}

// The card's unlock and the settings-valid flag, the writes, and the lock, which is sent even
// when a write before it fails.
function framedCardWrites(lock, writes) {
  var list = [];
  cardWrite(list, "Write unlock", lock.page, lock.register, WRITE_UNLOCK_VALUE);
  cardWrite(list, "Settings valid flag", consoleFPGA1, fpga1_SETTINGS_VALID, SETTINGS_VALID);
  list = list.concat(writes);
  cardWrite(list, "Write lock", lock.page, lock.register, WRITE_LOCK_VALUE);
  list[list.length - 1] = settingsClosingEntry(list[list.length - 1]);
  return list;
}

// ---------------------------------------------------------------------------------------------
// Loading

function loadCardSettings(enabled) {
  if (!enabled) {
    return;
  }
  setPageDisabled(true);
  readCardPages(cardScreen.reads(), finishCardLoading);
}

// A read that is not answered starts the loading again from its first read.
function readCardPages(commands, then) {
  stepCommands(commands, {
    delayAfterSend: CARD_READ_PAUSE_MS,
    onTimeout: function (entry, control) {
      control.abandon();
      set_comms_message("COMMAND TIMED OUT");
      qtobj.flush();
      readCardPages(commands, then);
    },
    onDone: then
  });
}

function tryPopulateCard() {
  return tryPopulateSettings(function () {
    savedSettings = {};
    cardScreen.populate();
    clearCardMarks();
  });
}

// A card that answers its reads without data leaves the page locked with a word on why,
// instead of controls filled with guesses.
function finishCardLoading() {
  var missing = tryPopulateCard();
  if (missing !== null) {
    showCardLoadError("Page 0x" + formByte(missing.page) + " of the unit could not be read; " +
      "the settings cannot be shown.");
    return;
  }
  setPageDisabled(false);
  setSaveButtonEnabled(false);
}

function showCardLoadError(text) {
  showSettingsLoadError(text, enableCardReturn);
}

function populateCachedSettings() {
  var missing = tryPopulateCard();
  if (missing !== null) {
    showCardLoadError("Page 0x" + formByte(missing.page) + " is not in the loaded data.");
  }
  setPageDisabled(true);
}

// ---------------------------------------------------------------------------------------------
// Frame and start

function cardStatusAddress() {
  return withQuery(CARD_STATUS_SCREENS[cardScreen.card], { module: getQueryStringParam("module"),
    slot: getQueryStringParam("slot"), card: cardPosition() });
}

function enableCardReturn() {
  var button = document.getElementById("return_option");
  button.className = BUTTON_LIVE;
  button.onclick = function () {
    window.location.href = cardStatusAddress();
  };
}

// "DX LS1 Settings:" when the slot has a name in the page store, else "DX Settings:".
function showCardTitle() {
  var stored = sessionStorage.getItem(cardSlotName());
  document.getElementById("cardName").textContent = cardScreen.card + (stored ? " " + stored : "") +
    " Settings:";
  document.getElementById("slot_card").textContent = cardSlotName();
}

function saveCardSettings(validate) {
  runSettingsSave(cardScreen.getSaveCmds, { validate: validate, delayAfterSend: CARD_WRITE_PAUSE_MS,
    onFailed: enableCardReturn });
}

function startCardSettings(screen) {
  cardScreen = screen;
  showCardTitle();
  buildCardColumns();
  enableCardReturn();
  setSaveButtonEnabled(false);
  if (CARD_POSITIONS.indexOf(cardPosition()) < 0) {
    setPageDisabled(true);
    showCardLoadError("No card slot was given (card=1 to 4); the settings cannot be shown.");
    document.body.style.visibility = "visible";
    return;
  }
  init_qtcomms(function () {
    stopDataRefresh();
    window.on_board_enabled = loadCardSettings;
    if (offlineModeEnabled()) {
      populateCachedSettings();
    } else {
      loadCardSettings(board_enabled);
    }
    document.body.style.visibility = "visible";
  });
}
