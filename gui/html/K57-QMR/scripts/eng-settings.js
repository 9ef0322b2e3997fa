// Engineering settings: the cable equalizer of each motherboard, the write locks of the QMR and of
// every expansion card, and the console card's video test generator, both its stored set-up
// (Default) and the live one (Override, lost at a power cycle). The page reads what it needs
// itself (no polling), fills its controls, marks what the user changes, and writes only the
// changed fields through the shared save sequence (settings-save.js).

var ES_SIDES = ["local", "remote"];
var ES_SIDE_TITLES = { local: "Near Card", remote: "Far Card" };
// Where each side's configuration byte is read; the far one is written through the console
// card's far settings window and copied by its trigger.
var ES_EQ_READ = {
  local: { page: consoleEEPROM6, register: eeprom6_CONFIGURATIONS },
  remote: { page: remoteEEPROM6, register: eeprom6_CONFIGURATIONS }
};
var ES_EQ_WRITE = {
  local: { page: consoleEEPROM6, register: eeprom6_CONFIGURATIONS },
  remote: { page: consoleFPGA1, register: remote_SETTINGS_REG }
};

var ES_GENERATORS = {
  default_: { title: "Default Video Generator", page: consoleEEPROM6,
    byte1: eeprom6_VIDEO_GENERATOR_1, byte2: eeprom6_VIDEO_GENERATOR_2, hasEnable: false },
  ovrride_: { title: "Override Video Generator", page: consoleFPGA1,
    byte1: fpga1_VIDEO_GENERATOR_1, byte2: fpga1_VIDEO_GENERATOR_2, hasEnable: true }
};
var ES_GENERATOR_PREFIXES = ["default_", "ovrride_"];

var ES_TYPE_LABELS = { SD_SDI: "SD-SDI", HD_SDI: "HD-SDI", G3_SDI: "3G-SDI" };
var ES_TYPE_ORDER = ["SD_SDI", "HD_SDI", "G3_SDI"];
var ES_TYPE_BITS = { HD_SDI: videoGen_TYPE_HD_SDI, SD_SDI: videoGen_TYPE_SD_SDI, G3_SDI: videoGen_TYPE_3G_SDI };

// Speeds in speed-index order (GENERATOR_SPEEDS), with their type, label, quality row and rate.
var ES_SPEEDS = {
  SD_SDI_270: { type: "SD_SDI", label: "270 Mb/s", row: "SD", fractional: false },
  HD_SDI_1485: { type: "HD_SDI", label: "1.485 Gb/s", row: "H1", fractional: false },
  HD_SDI_1485_1001: { type: "HD_SDI", label: "1.485/1.001 Gb/s", row: "H2", fractional: true },
  G3_SDI_297: { type: "G3_SDI", label: "2.97 Gb/s", row: "G31", fractional: false },
  G3_SDI_297_1001: { type: "G3_SDI", label: "2.97/1.001 Gb/s", row: "G32", fractional: true }
};

// Qualities: label and format code (bits 5-3 of byte 1; SD-SDI only its lowest bit).
var ES_QUALITIES = {
  SD_NTSC: { label: "NTSC", code: 0 },
  SD_PAL: { label: "PAL", code: 1 },
  HD_720_50: { label: "720p 50Hz", code: 0 },
  HD_720_60: { label: "720p 60Hz", code: 7 },
  HD_720_59: { label: "720p 59.94Hz", code: 7 },
  G3_1080_50: { label: "1080p 50Hz", code: 5 },
  G3_1080_60: { label: "1080p 60Hz", code: 4 },
  G3_1080_59: { label: "1080p 59.94Hz", code: 4 }
};

var ES_PATTERNS = {
  ColorBars: { label: "Color Bars", bits: videoGen_PATTERN_COLOR_BARS },
  Checkfield: { label: "Checkfield", bits: videoGen_PATTERN_CHECKFIELD }
};

// Unlike the motherboard and card settings, the engineering list goes out without a pause
// between commands; each command still waits for the unit's reply to the one before.
var ES_WRITE_PAUSE_MS = 0;

// Lock toggles: the QMR's, then MS1-MS4 and LS1-LS4 (the order of the write list).
var ES_LOCK_SLOTS = [
  { name: "MS1", slot: Med_Speed, position: 1 }, { name: "MS2", slot: Med_Speed, position: 2 },
  { name: "MS3", slot: Med_Speed, position: 3 }, { name: "MS4", slot: Med_Speed, position: 4 },
  { name: "LS1", slot: Low_Speed, position: 1 }, { name: "LS2", slot: Low_Speed, position: 2 },
  { name: "LS3", slot: Low_Speed, position: 3 }, { name: "LS4", slot: Low_Speed, position: 4 }
];

// Loading reads these, one at a time.
var ES_READS = [
  "v 40 00 100\r\n", "v 60 00 100\r\n", "v 43 00 100\r\n",
  "v 46 00 0100\r\n", "v 47 00 0100\r\n", "v 48 00 0100\r\n", "v 49 00 0100\r\n",
  "v 4A 01 01\r\n", "v 4C 01 01\r\n", "v 4E 01 01\r\n", "v 50 01 01\r\n",
  "v 66 01 01\r\n", "v 67 01 01\r\n", "v 68 01 01\r\n", "v 69 01 01\r\n",
  "v 6A 01 01\r\n", "v 6C 01 01\r\n", "v 6E 01 01\r\n", "v 70 01 01\r\n",
  "v 4B 01 06\r\n", "v 4D 01 06\r\n", "v 4F 01 06\r\n", "v 51 01 06\r\n"
];
// A register still missing after the reads is read again this many times in all before the page
// says which page it could not read.
var ES_POPULATE_ATTEMPTS = 3;

// ---------------------------------------------------------------------------------------------
// Reading the cache (settingsByte stops the filling at a register the cache lacks).

// ---------------------------------------------------------------------------------------------
// Building the controls

function esById(id) {
  return document.getElementById(id);
}

function esRadio(id, name, label, handler) {
  var holder = newElement("span", "es-choice");
  var input = document.createElement("input");
  input.type = "radio";
  input.id = id;
  input.name = name;
  input.addEventListener("change", function () { handler(input); });
  var text = newElement("label", "", label);
  text.htmlFor = id;
  holder.appendChild(input);
  holder.appendChild(text);
  return holder;
}

function esToggle(id, handler) {
  var holder = newElement("label", "switch");
  var input = document.createElement("input");
  input.type = "checkbox";
  input.id = id;
  input.addEventListener("change", function () { handler(input); });
  holder.appendChild(input);
  holder.appendChild(newElement("span", "slider"));
  return holder;
}

function esRow(table, label) {
  var tr = table.tBodies[0].insertRow();
  tr.appendChild(newElement("th", "es-label", label));
  return tr;
}

function esCell(tr, children) {
  var td = document.createElement("td");
  children.forEach(function (child) { td.appendChild(child); });
  tr.appendChild(td);
  return td;
}

// The first column holds the row labels; its width comes from the table's first row.
function esTable(headings) {
  var table = newElement("table", "es-table");
  if (headings.length > 0) {
    var head = table.createTHead().insertRow();
    headings.forEach(function (heading, k) {
      head.appendChild(newElement("th", k === 0 ? "es-label" : "", heading));
    });
  }
  table.appendChild(document.createElement("tbody"));
  return table;
}

function esBuildEqualization() {
  var holder = esById("eq_settings");
  holder.appendChild(newElement("h3", "section-title", "Cable Equalization"));
  var table = esTable(["", ES_SIDE_TITLES.local, ES_SIDE_TITLES.remote]);
  var gain = esRow(table, "Equalization Gain");
  var bypass = esRow(table, "Equalization Bypass");
  var squelch = esRow(table, "Squelch Adjust");
  ES_SIDES.forEach(function (side) {
    esCell(gain, [
      esRadio(side + "_eq_auto", side + "_eq_gain", "Auto", function (input) { EqGainUpdated(input); }),
      esRadio(side + "_eq_boost", side + "_eq_gain", "Boost", function (input) { EqGainUpdated(input); })
    ]);
    esCell(bypass, [esToggle(side + "_Bypass", function (input) { BypassUpdated(input); })]);
    esCell(squelch, [esToggle(side + "_Squelch", function (input) { SquelchUpdated(input); })]);
  });
  holder.appendChild(table);
}

function esBuildLocks() {
  var holder = esById("lock_settings");
  holder.appendChild(newElement("h3", "section-title", "Lock Status"));
  var names = ["QMR"].concat(ES_LOCK_SLOTS.map(function (slot) { return slot.name; }));
  var table = esTable([""].concat(names));
  table.classList.add("es-lock-table");
  var row = esRow(table, "Locked");
  names.forEach(function (name) {
    esCell(row, [esToggle("lockStatus" + name, function (input) { lockUpdated(input); })]);
  });
  holder.appendChild(table);
}

function esGeneratorRadio(prefix, group, key, label, handler) {
  return esRadio(prefix + key, prefix + group, label, function (input) { handler(prefix, key, input); });
}

function esBuildGenerator(prefix) {
  var generator = ES_GENERATORS[prefix];
  var holder = esById(prefix + "generator");
  holder.appendChild(newElement("h3", "section-title", generator.title));
  var table = esTable([]);
  esCell(esRow(table, "Type"), ES_TYPE_ORDER.map(function (type) {
    return esGeneratorRadio(prefix, "type", type, ES_TYPE_LABELS[type], VideoTypeUpdated);
  }));
  esCell(esRow(table, "Speed"), GENERATOR_SPEEDS.map(function (speed) {
    return esGeneratorRadio(prefix, "speed", speed, ES_SPEEDS[speed].label, VideoSpeedUpdated);
  }));
  var qualityCell = esCell(esRow(table, "Quality"), []);
  GENERATOR_SPEEDS.forEach(function (speed, index) {
    var row = newElement("div", "es-quality-row hidden");
    row.id = prefix + ES_SPEEDS[speed].row + "_QualitiesRow";
    GENERATOR_QUALITIES[index].forEach(function (quality) {
      row.appendChild(esGeneratorRadio(prefix, "quality", quality, ES_QUALITIES[quality].label,
        VideoQualityUpdated));
    });
    qualityCell.appendChild(row);
  });
  var blank = newElement("div", "es-quality-row", "—");
  blank.id = prefix + "blankrow";
  qualityCell.appendChild(blank);
  esCell(esRow(table, "Pattern"), GENERATOR_PATTERNS.map(function (pattern) {
    return esGeneratorRadio(prefix, "pattern", pattern, ES_PATTERNS[pattern].label, VideoPatternUpdated);
  }));
  if (generator.hasEnable) {
    esCell(esRow(table, "Enabled"), [esToggle(prefix + "test_enabled",
      function (input) { GenerationEnabled(input); })]);
  }
  holder.appendChild(table);
}

function esBuildControls() {
  esBuildEqualization();
  esBuildLocks();
  ES_GENERATOR_PREFIXES.forEach(esBuildGenerator);
}

// ---------------------------------------------------------------------------------------------
// Control state

// A locked control stays disabled when the page is enabled again (setPageDisabled).
function esLock(id, locked) {
  var input = esById(id);
  input.disabled = locked;
  input.dataset.shouldbedisabled = locked ? "true" : "false";
}

function esSetChecked(id, checked) {
  esById(id).checked = checked;
}

// The populated state of a control, the reference of the change marking.
function esRecord(id, checked) {
  esSetChecked(id, checked);
  savedSettings[id] = checked;
  setAltered(esById(id), false);
}

function esShown(id, shown) {
  esById(id).classList.toggle("hidden", !shown);
}

function esQualitiesOf(speed) {
  return GENERATOR_QUALITIES[GENERATOR_SPEEDS.indexOf(speed)];
}

function esAllQualities() {
  return GENERATOR_QUALITIES.reduce(function (all, list) { return all.concat(list); }, []);
}

function esSelected(prefix, keys) {
  for (var k = 0; k < keys.length; k += 1) {
    if (esById(prefix + keys[k]).checked) {
      return keys[k];
    }
  }
  return null;
}

function esGeneratorSelection(prefix) {
  return {
    type: esSelected(prefix, ES_TYPE_ORDER),
    speed: esSelected(prefix, GENERATOR_SPEEDS),
    quality: esSelected(prefix, esAllQualities()),
    pattern: esSelected(prefix, GENERATOR_PATTERNS)
  };
}

function esIsMarked(id) {
  var element = esById(id);
  return Boolean(element) && element.classList.contains(ALTERED_CLASS);
}

function esAnyMarked(ids) {
  return ids.some(esIsMarked);
}

function esPrefixed(prefix, keys) {
  return keys.map(function (key) { return prefix + key; });
}

function esUnmark(ids) {
  ids.forEach(function (id) { setAltered(esById(id), false); });
}

// ---------------------------------------------------------------------------------------------
// Video generator bytes

// The set-up the two bytes hold; null where they name none.
function decodeGenerator(byte1, byte2) {
  var typeBits = byte1 & videoGen_TYPE_MASK;
  var type = Object.keys(ES_TYPE_BITS).filter(function (name) {
    return ES_TYPE_BITS[name] === typeBits;
  })[0] || null;
  var fractional = (byte2 & videoGen2_FRACTIONAL_RATE) !== 0;
  var speed = null;
  if (type === "SD_SDI") {
    speed = "SD_SDI_270";
  } else if (type === "HD_SDI") {
    speed = fractional ? "HD_SDI_1485_1001" : "HD_SDI_1485";
  } else if (type === "G3_SDI") {
    speed = fractional ? "G3_SDI_297_1001" : "G3_SDI_297";
  }
  var code = (byte1 & videoGen_FORMAT_MASK) >> videoGen_FORMAT_SHIFT;
  var quality = null;
  if (speed === "SD_SDI_270") {
    quality = code & 1 ? "SD_PAL" : "SD_NTSC";
  } else if (speed) {
    quality = esQualitiesOf(speed).filter(function (name) {
      return ES_QUALITIES[name].code === code;
    })[0] || null;
  }
  var patternBits = (byte1 & videoGen_PATTERN_MASK) >> videoGen_PATTERN_SHIFT;
  var pattern = GENERATOR_PATTERNS.filter(function (name) {
    return ES_PATTERNS[name].bits === patternBits;
  })[0] || null;
  return { type: type, speed: speed, quality: quality, pattern: pattern,
    enabled: (byte1 & videoGen_ENABLED) !== 0 };
}

// The two bytes for a valid set-up, from the bytes the unit holds: the type, format code,
// pattern and enable bit of byte 1 replaced (SD-SDI keeps the upper format bits), the rate bit
// of byte 2 set for the 1/1.001 rates and its pattern bits cleared; other bits kept.
function encodeGenerator(selection, enabled, byte1, byte2) {
  var code = ES_QUALITIES[selection.quality].code << videoGen_FORMAT_SHIFT;
  var formatMask = selection.type === "SD_SDI" ? videoGen_SD_FORMAT_MASK : videoGen_FORMAT_MASK;
  var first = byte1 & ~(videoGen_TYPE_MASK | formatMask | videoGen_PATTERN_MASK | videoGen_ENABLED);
  first |= ES_TYPE_BITS[selection.type] | (code & formatMask) |
    (ES_PATTERNS[selection.pattern].bits << videoGen_PATTERN_SHIFT) | (enabled ? videoGen_ENABLED : 0);
  var second = byte2 & ~(videoGen2_FRACTIONAL_RATE | videoGen2_PATTERN_MASK);
  if (ES_SPEEDS[selection.speed].fractional) {
    second |= videoGen2_FRACTIONAL_RATE;
  }
  return [first & 0xFF, second & 0xFF];
}

// ---------------------------------------------------------------------------------------------
// Populating

function esPopulateEqualization(side) {
  var byte = settingsByte(ES_EQ_READ[side].page, ES_EQ_READ[side].register);
  var boost = (byte & config_EQ_BOOST) !== 0;
  esRecord(side + "_eq_boost", boost);
  esRecord(side + "_eq_auto", !boost);
  esRecord(side + "_Bypass", (byte & config_EQ_BYPASS) !== 0);
  esRecord(side + "_Squelch", (byte & config_SQUELCH_ADJUST) !== 0);
}

function esCardIn(slot) {
  var page = getStatusPage(slot.slot, slot.position, "local");
  settingsByte(page, card_PART_NUMBER);
  return Number(determineCardInSlot(page, slot.slot, slot.position, "local"));
}

function esPopulateLocks() {
  esRecord("lockStatusQMR", settingsByte(consoleFPGA1, Unlock_Offs) !== WRITE_UNLOCK_VALUE);
  esLock("lockStatusQMR", false);
  ES_LOCK_SLOTS.forEach(function (slot) {
    var id = "lockStatus" + slot.name;
    var card = esCardIn(slot);
    if (card === isNone) {
      esRecord(id, false);
      esLock(id, true);
      return;
    }
    var lock = cardLockAddress(card, getStatusPage(slot.slot, slot.position, "local"));
    esRecord(id, settingsByte(lock.page, lock.register) !== WRITE_UNLOCK_VALUE);
    esLock(id, false);
  });
}

// Speeds of other types locked, only the current speed's quality row shown (the placeholder
// when there is none) with the other speeds' qualities locked.
function esShowSpeedsOf(prefix, type) {
  GENERATOR_SPEEDS.forEach(function (speed) {
    esLock(prefix + speed, ES_SPEEDS[speed].type !== type);
  });
}

function esShowQualitiesOf(prefix, speed) {
  GENERATOR_SPEEDS.forEach(function (other) {
    var current = other === speed;
    esShown(prefix + ES_SPEEDS[other].row + "_QualitiesRow", current);
    esQualitiesOf(other).forEach(function (quality) { esLock(prefix + quality, !current); });
  });
  esShown(prefix + "blankrow", speed === null);
}

function esLockPatterns(prefix, locked) {
  esPrefixed(prefix, GENERATOR_PATTERNS).forEach(function (id) { esLock(id, locked); });
}

function esPopulateGenerator(prefix) {
  var generator = ES_GENERATORS[prefix];
  var setup = decodeGenerator(settingsByte(generator.page, generator.byte1),
    settingsByte(generator.page, generator.byte2));
  ES_TYPE_ORDER.forEach(function (type) { esRecord(prefix + type, type === setup.type); });
  GENERATOR_SPEEDS.forEach(function (speed) { esRecord(prefix + speed, speed === setup.speed); });
  esAllQualities().forEach(function (quality) { esRecord(prefix + quality, quality === setup.quality); });
  GENERATOR_PATTERNS.forEach(function (pattern) { esRecord(prefix + pattern, pattern === setup.pattern); });
  esShowSpeedsOf(prefix, setup.type);
  esShowQualitiesOf(prefix, setup.speed);
  esLockPatterns(prefix, setup.quality === null);
  if (generator.hasEnable) {
    esRecord(prefix + "test_enabled", setup.enabled);
    esLock(prefix + "test_enabled", !setup.pattern || !setup.speed || !setup.quality);
  }
}

// Fills every control from the cache; throws SettingsRegisterMissing for a register it lacks.
function populateControls() {
  savedSettings = {};
  ES_SIDES.forEach(esPopulateEqualization);
  esPopulateLocks();
  ES_GENERATOR_PREFIXES.forEach(esPopulateGenerator);
  setSaveButtonEnabled(false);
}

// ---------------------------------------------------------------------------------------------
// Loading

var esAttempts = 0;

function esShowStatus(id, text) {
  var status = esById(id);
  status.textContent = text;
  status.classList.toggle("hidden", text === "");
}

function esReadEntries() {
  return ES_READS.map(function (cmd) { return { cmd: cmd, page: pageOfEntry(cmd) }; });
}

function populateMotherboardSettings() {
  esAttempts = 0;
  esReadAndPopulate();
}

function esReadAndPopulate() {
  setPageDisabled(true);
  setSaveButtonEnabled(false);
  esReturnLive(false);
  stepCommands(esReadEntries(), {
    onUnwanted: function (page) {
      qdebug("Engineering settings: discarding reply for page 0x" + Number(page).toString(16));
    },
    onTimeout: function (entry, control) {
      control.abandon();
      set_comms_message("COMMAND TIMED OUT");
      qtobj.flush();
      esReadAndPopulate();
    },
    onDone: esDataRetrievalComplete
  });
}

function esDataRetrievalComplete() {
  data_received_cb = null;
  esAttempts += 1;
  try {
    populateControls();
  } catch (error) {
    if (!(error instanceof SettingsRegisterMissing)) {
      throw error;
    }
    qdebug("Engineering settings: " + error.message + " (attempt " + esAttempts + ")");
    if (esAttempts < ES_POPULATE_ATTEMPTS) {
      esReadAndPopulate();
    } else {
      esPopulateFailed(error);
    }
    return;
  }
  esShowStatus("populate_status", "");
  setPageDisabled(false);
  esReturnLive(true);
}

function esMissingText(error) {
  return "Unable to read page 0x" + formByte(error.page) +
    " of the unit: the engineering settings cannot be shown.";
}

// The controls stay locked (they would show settings the unit may not hold), but the technician
// can leave the page.
function esPopulateFailed(error) {
  var text = esMissingText(error);
  esShowStatus("populate_status", text);
  setPageDisabled(true);
  if (!offlineModeOn()) {
    setNavigationDisabled(false);
    qtobj.alert_dialog("ERROR", text);
  }
  esReturnLive(true);
}

// Offline: the cached registers, read-only.
function populateCachedSettings() {
  try {
    populateControls();
  } catch (error) {
    if (!(error instanceof SettingsRegisterMissing)) {
      throw error;
    }
    esShowStatus("populate_status", esMissingText(error));
  }
  setPageDisabled(true);
  setSaveButtonEnabled(false);
}

function esReturnLive(live) {
  var button = esById("return_option");
  button.className = live ? BUTTON_LIVE : BUTTON_GREY;
  button.disabled = !live;
  button.onclick = live ? function () { window.location.href = SCREENS.eng; } : null;
}

// ---------------------------------------------------------------------------------------------
// Handlers

function esOtherIds(input, ids) {
  return ids.filter(function (id) { return id !== input.id; });
}

function EqGainUpdated(input) {
  var side = input.id.indexOf("remote_") === 0 ? "remote" : "local";
  elementUpdated(input, esOtherIds(input, [side + "_eq_auto", side + "_eq_boost"])[0]);
}

function BypassUpdated(input) {
  elementUpdated(input);
}

function SquelchUpdated(input) {
  elementUpdated(input);
}

function lockUpdated(input) {
  elementUpdated(input);
}

// Radio groups larger than elementUpdated's three siblings: only the chosen radio may stay marked.
function esGroupUpdated(input, ids) {
  elementUpdated(input);
  esUnmark(esOtherIds(input, ids));
  setSaveButtonEnabled(anySettingAltered());
}

function VideoTypeUpdated(prefix, type, input) {
  esGroupUpdated(input, esPrefixed(prefix, ES_TYPE_ORDER));
  esPrefixed(prefix, GENERATOR_SPEEDS).forEach(function (id) { esSetChecked(id, false); });
  esUnmark(esPrefixed(prefix, GENERATOR_SPEEDS));
  esShowSpeedsOf(prefix, type);
  var qualities = esPrefixed(prefix, esAllQualities());
  qualities.forEach(function (id) { esSetChecked(id, false); esLock(id, true); });
  esUnmark(qualities);
  GENERATOR_SPEEDS.forEach(function (speed) {
    esShown(prefix + ES_SPEEDS[speed].row + "_QualitiesRow", false);
  });
  esShown(prefix + "blankrow", true);
  var patterns = esPrefixed(prefix, GENERATOR_PATTERNS);
  patterns.forEach(function (id) { esSetChecked(id, false); });
  esUnmark(patterns);
  esLockPatterns(prefix, true);
  if (ES_GENERATORS[prefix].hasEnable) {
    esLock(prefix + "test_enabled", true);
  }
  setSaveButtonEnabled(anySettingAltered());
}

function VideoSpeedUpdated(prefix, speed, input) {
  esGroupUpdated(input, esPrefixed(prefix, GENERATOR_SPEEDS));
  GENERATOR_SPEEDS.forEach(function (other) {
    if (other !== speed) {
      esQualitiesOf(other).forEach(function (quality) {
        esSetChecked(prefix + quality, false);
        setAltered(esById(prefix + quality), false);
      });
    }
  });
  esShowQualitiesOf(prefix, speed);
  setSaveButtonEnabled(anySettingAltered());
}

function VideoQualityUpdated(prefix, quality, input) {
  esGroupUpdated(input, esPrefixed(prefix, esAllQualities()));
  esLockPatterns(prefix, false);
}

function VideoPatternUpdated(prefix, pattern, input) {
  esGroupUpdated(input, esPrefixed(prefix, GENERATOR_PATTERNS));
  if (ES_GENERATORS[prefix].hasEnable) {
    esLock(prefix + "test_enabled", false);
  }
}

function GenerationEnabled(input) {
  elementUpdated(input);
}

// ---------------------------------------------------------------------------------------------
// Write list

function esWrite(list, page, register, byte, setting) {
  load_singlecmd(list, page, register, byte);
  list[list.length - 1].setting = setting;
}

function esApplyFlag(byte, marked, set, mask) {
  if (!marked) {
    return byte;
  }
  return set ? SetBit(byte, mask) : ClearBit(byte, mask);
}

// The side's configuration byte with the marked equalizer fields changed; null when none is.
function esEqualizationByte(side) {
  var gainMarked = esAnyMarked([side + "_eq_auto", side + "_eq_boost"]);
  var bypassMarked = esIsMarked(side + "_Bypass");
  var squelchMarked = esIsMarked(side + "_Squelch");
  if (!gainMarked && !bypassMarked && !squelchMarked) {
    return null;
  }
  var byte = settingsByte(ES_EQ_READ[side].page, ES_EQ_READ[side].register);
  byte = esApplyFlag(byte, gainMarked, esById(side + "_eq_boost").checked, config_EQ_BOOST);
  byte = esApplyFlag(byte, bypassMarked, esById(side + "_Bypass").checked, config_EQ_BYPASS);
  return esApplyFlag(byte, squelchMarked, esById(side + "_Squelch").checked, config_SQUELCH_ADJUST);
}

function esGeneratorWrites(list, prefix) {
  var generator = ES_GENERATORS[prefix];
  var ids = esPrefixed(prefix, ES_TYPE_ORDER.concat(GENERATOR_SPEEDS, esAllQualities(), GENERATOR_PATTERNS));
  if (generator.hasEnable) {
    ids.push(prefix + "test_enabled");
  }
  var selection = esGeneratorSelection(prefix);
  if (!esAnyMarked(ids) ||
      !isValidConfiguration(selection.type, selection.speed, selection.quality, selection.pattern)) {
    return;
  }
  var enabled = generator.hasEnable ? esById(prefix + "test_enabled").checked : true;
  var bytes = encodeGenerator(selection, enabled, settingsByte(generator.page, generator.byte1),
    settingsByte(generator.page, generator.byte2));
  esWrite(list, generator.page, generator.byte1, bytes[0], generator.title + " (byte 1)");
  esWrite(list, generator.page, generator.byte2, bytes[1], generator.title + " (byte 2)");
}

function esLockWrites(list) {
  ES_LOCK_SLOTS.forEach(function (slot) {
    var id = "lockStatus" + slot.name;
    if (!esIsMarked(id)) {
      return;
    }
    var card = esCardIn(slot);
    var lock = cardLockAddress(card, getStatusPage(slot.slot, slot.position, "local"));
    esWrite(list, lock.page, lock.register,
      esById(id).checked ? WRITE_LOCK_VALUE : WRITE_UNLOCK_VALUE, slot.name + " write lock");
  });
}

// Unlock and settings valid; the equalizers (the far one through its window and trigger); the
// generators; the card locks; and the board's lock, which goes out whatever happens before it.
// The board is left unlocked only while its "Locked" toggle is off: a save never changes the
// lock the technician sees, unless the toggle was changed.
function getSaveCmds() {
  var list = [];
  esWrite(list, consoleFPGA1, Unlock_Offs, WRITE_UNLOCK_VALUE, "QMR unlock");
  list.push({ cmd: verifySettings, setting: "Settings valid" });
  var near = esEqualizationByte("local");
  if (near !== null) {
    esWrite(list, ES_EQ_WRITE.local.page, ES_EQ_WRITE.local.register, near, "Near equalization");
  }
  var far = esEqualizationByte("remote");
  if (far !== null) {
    esWrite(list, ES_EQ_WRITE.remote.page, ES_EQ_WRITE.remote.register, far, "Far equalization");
    list.push({ cmd: FAR_SETTINGS_TRIGGER_CLEAR_CMD, setting: "Far equalization (copy)" });
    list.push({ cmd: FAR_SETTINGS_TRIGGER_SET_CMD, setting: "Far equalization (copy)" });
  }
  ES_GENERATOR_PREFIXES.forEach(function (prefix) { esGeneratorWrites(list, prefix); });
  esLockWrites(list);
  if (esById("lockStatusQMR").checked) {
    var lock = [];
    esWrite(lock, consoleFPGA1, Unlock_Offs, WRITE_LOCK_VALUE, "QMR write lock");
    list.push(settingsClosingEntry(lock[0]));
  }
  return list;
}

function saveSettings() {
  runSettingsSave(getSaveCmds, {
    delayAfterSend: ES_WRITE_PAUSE_MS,
    onFailed: function () { esReturnLive(true); }
  });
}

// ---------------------------------------------------------------------------------------------
// Start

esBuildControls();
setPageDisabled(true);

init_qtcomms(function () {
  stopDataRefresh();
  window.on_board_enabled = function (enabled) {
    if (enabled) {
      populateMotherboardSettings();
    }
  };
  if (offlineModeEnabled()) {
    populateCachedSettings();
  } else {
    window.on_board_enabled(board_enabled);
  }
  document.body.style.visibility = "visible";
});
