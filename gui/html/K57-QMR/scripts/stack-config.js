// Stack configuration files: the stored settings of a QMR pair and of every expansion card that
// sits in the same slot on both sides, saved from one unit and written into another with the
// same cards. The advanced page's "Save Stack Configuration" runs saveStackConfig and "Load
// Stack Configuration" runs attemptStackLoad; both use that page's register refresh
// (refresh_register_data) and processing indication (setProcessingData).
//
// The file is one JSON object {"software", "timeOfSnapshot", "fileType", "data"}. "data" is a run
// of two-digit hexadecimal bytes in lower case: the 16-character stack code (near MS1-4, LS1-4,
// then the far side, each "0" where the two sides differ), the QMR block (the near settings
// memory up to eeprom6_SETTINGS_LENGTH, then the far card's configuration byte), one block per
// card position the file holds, and a four-digit checksum over everything before it.
//
// A file is untrusted: before any command goes out, the data string must be made of
// hexadecimal digits only and be exactly as long as its stack code says, so that an edited or
// damaged file can never write garbage into a unit, whatever the user answers to the checksum
// warning. Every card's write list begins with its unlock and ends with its lock, and the whole
// list is sent to the end while the unit answers (a refused or unanswered command is reported at
// the end), so no card is left unlocked. A unit lost on the way (the register access script's
// watch) ends the list at once: the user is told in words which slots and settings reached the
// unit, which did not, and which locks could not be sent.
//
// A saved file replaces the one chosen only when complete (open_replacing_file, fcommit).

var STACK_CONFIG_FILE_TYPE = "Stack Configuration";
var STACK_CONFIG_DIALOG_KEY = "logging";
var STACK_CODE_LENGTH = 16;
var STACK_POSITIONS = 8;
var STACK_CHECKSUM_LENGTH = 4;
// The expansion cards take a configuration write slowly: each command waits this long after
// its send before its reply is taken and the next goes out.
var STACK_CONFIG_WRITE_PAUSE_MS = 1000;

// Checksum: a 16-bit CRC of the program's own form, kept for the files already in the field.
var STACK_CHECKSUM_SEED = 0xFFFF;
var STACK_CHECKSUM_POLYNOMIAL = 0x5052;

// ---------------------------------------------------------------------------------------------
// Where each card's stored settings are read: registers of its near (N) and far (F) status page,
// in the order of the file.

function stackConfigRange(side, first, count) {
  var registers = [];
  for (var k = 0; k < count; k += 1) {
    registers.push({ side: side, register: first + k });
  }
  return registers;
}

function stackConfigConcat(parts) {
  return [].concat.apply([], parts);
}

var EX_CONFIG_LENGTH = 3;
var EX_PHY_CONFIG_LENGTH = 2;
var EX_TIMING_LENGTH = 4;

function exPortRegisters(side) {
  return stackConfigConcat([stackConfigRange(side, EX_PHY1_CONFIG_1, EX_PHY_CONFIG_LENGTH),
    stackConfigRange(side, EX_PHY2_CONFIG_1, EX_PHY_CONFIG_LENGTH),
    stackConfigRange(side, EX_RESERVED_BLOCK, EX_RESERVED_LENGTH)]);
}

var EX_STACK_LAYOUT = stackConfigConcat([
  stackConfigRange("near", EX_Config_Settings_1, EX_CONFIG_LENGTH),
  stackConfigRange("far", EX_Config_Settings_1, EX_CONFIG_LENGTH),
  exPortRegisters("near"), exPortRegisters("far"),
  [{ side: "near", register: EX_PHY1_TIMING }, { side: "near", register: EX_PHY2_TIMING },
    { side: "far", register: EX_PHY1_TIMING }, { side: "far", register: EX_PHY2_TIMING }]
]);

var VDX_BOARD_DATA_LENGTH = 3;

var VDX_STACK_LAYOUT = stackConfigConcat([
  stackConfigRange("near", Video_Configuration, VDX_BOARD_DATA_LENGTH),
  stackConfigRange("far", Video_Configuration, VDX_BOARD_DATA_LENGTH),
  stackConfigRange("near", Base_Serial_ConfigReg, VDX_SERIAL_BLOCK_LENGTH),
  stackConfigRange("far", Base_Serial_ConfigReg, VDX_SERIAL_BLOCK_LENGTH)
]);

// The six serial channels, four bytes each: near channel c from the near card's page, then far
// channel c from the far card's, which a card in Remote mode keeps DX_Remote_Serial_Offs on.
var DX_CHANNEL_LENGTH = 4;

function dxSerialRegisters() {
  var registers = [];
  for (var channel = 1; channel <= DX_SERIAL_CHANNELS; channel += 1) {
    var base = DX_Serial_Status_Base + (channel - 1) * DX_Serial_Stride +
      (channel > DX_SERIAL_CHANNELS / 2 ? UpperChannelOffs : 0);
    registers = registers.concat(stackConfigRange("near", base, DX_CHANNEL_LENGTH),
      stackConfigRange("far", base + DX_Remote_Serial_Offs, DX_CHANNEL_LENGTH));
  }
  return registers;
}

var DX_STACK_LAYOUT = stackConfigConcat([[{ side: "near", register: console_reg }],
  dxSerialRegisters(), [{ side: "near", register: LED_Configuration }]]);

// Per file code: the card's name in messages, its layout and block length in bytes.
var STACK_CARDS = {};
STACK_CARDS[String(isEX)] = { name: "EX", layout: EX_STACK_LAYOUT };
STACK_CARDS[String(isVDX)] = { name: "VDX", layout: VDX_STACK_LAYOUT };
STACK_CARDS[String(isDX)] = { name: "DX", layout: DX_STACK_LAYOUT };

var QMR_BLOCK_LENGTH = eeprom6_SETTINGS_LENGTH + 1;

// Position 1-8 of a side: its slot name, the page its settings are read from (status page) and
// written to (settings page), near side.
function getExpansionDescriptor(position) {
  var lowSpeed = position > CARD_POSITIONS.length;
  var index = (position - 1) % CARD_POSITIONS.length;
  var statusPage = lowSpeed ? dx_pages[index] : expansionStatusPages[index];
  return {
    name: (lowSpeed ? "LS" : "MS") + (index + 1),
    msNumber: index + 1,
    statusPage: statusPage,
    settingsPage: lowSpeed ? statusPage : expansionSettingsPages[index]
  };
}

// Characters of the data string a card of this file code takes (0 for no card).
function determineSkipLength(code) {
  var card = STACK_CARDS[code];
  return card ? 2 * card.layout.length : 0;
}

// ---------------------------------------------------------------------------------------------
// Checksum

function calculateChecksum(text) {
  var crc = STACK_CHECKSUM_SEED;
  for (var k = 0; k < text.length; k += 1) {
    crc ^= text.charCodeAt(k) & 0xFF;
    for (var bit = 0; bit < 8; bit += 1) {
      crc = crc & 0x8000 ? ((crc << 1) ^ STACK_CHECKSUM_POLYNOMIAL) & 0xFFFF : (crc << 1) & 0xFFFF;
    }
  }
  return zeropad(crc.toString(16), STACK_CHECKSUM_LENGTH, "0");
}

// ---------------------------------------------------------------------------------------------
// Saving

// The unit's stack code, once every page a configuration is read from has come in: a page the
// refresh could not read must not pass for an empty slot or old settings.
function readUnitStack() {
  var missing = configurationWritePages.filter(function (page) {
    return !cachedPage(page);
  });
  if (missing.length > 0) {
    throw new Error("page " + missing.map(function (page) { return "0x" + formByte(page); }).join(", ") +
      " could not be read");
  }
  return determineSlots();
}

// A register the refresh did not bring in cannot be saved, so a file is never written with
// holes in it.
function stackConfigByte(page, register) {
  var value = getRegisterValue(page, register, onebyte);
  if (Number.isNaN(value)) {
    throw new Error("register 0x" + formByte(register) + " of page 0x" + formByte(page) + " was not read");
  }
  return formByte(value).toLowerCase();
}

function layoutBytes(layout, nearPage) {
  return layout.map(function (entry) {
    return stackConfigByte(entry.side === "far" ? nearPage + FAR_SIDE_OFFSET : nearPage,
      entry.register);
  }).join("");
}

function addQMRData() {
  var text = "";
  for (var register = 0; register < eeprom6_SETTINGS_LENGTH; register += 1) {
    text += stackConfigByte(consoleEEPROM6, register);
  }
  return text + stackConfigByte(remoteEEPROM6, eeprom6_CONFIGURATIONS);
}

function addEXData(position) {
  return layoutBytes(EX_STACK_LAYOUT, getExpansionDescriptor(position).statusPage);
}

function addVDXData(position) {
  return layoutBytes(VDX_STACK_LAYOUT, getExpansionDescriptor(position).statusPage);
}

function addDXData(position) {
  return layoutBytes(DX_STACK_LAYOUT, getExpansionDescriptor(position).statusPage);
}

var STACK_DATA_BUILDERS = {};
STACK_DATA_BUILDERS[String(isEX)] = addEXData;
STACK_DATA_BUILDERS[String(isVDX)] = addVDXData;
STACK_DATA_BUILDERS[String(isDX)] = addDXData;

// The file's stack code: each position's card where both sides agree, "0" where they differ.
function fileStackCode(unitStack) {
  var half = "";
  for (var k = 0; k < STACK_POSITIONS; k += 1) {
    var near = unitStack.charAt(k);
    half += near === unitStack.charAt(k + STACK_POSITIONS) ? near : String(isNone);
  }
  return half + half;
}

function mismatchedSlots(unitStack) {
  var names = [];
  for (var position = 1; position <= STACK_POSITIONS; position += 1) {
    if (unitStack.charAt(position - 1) !== unitStack.charAt(position - 1 + STACK_POSITIONS)) {
      names.push(getExpansionDescriptor(position).name);
    }
  }
  return names;
}

function stackConfigDataString(unitStack) {
  var code = fileStackCode(unitStack);
  var text = code + addQMRData();
  for (var position = 1; position <= STACK_POSITIONS; position += 1) {
    var builder = STACK_DATA_BUILDERS[code.charAt(position - 1)];
    if (builder) {
      text += builder(position);
    }
  }
  return text + calculateChecksum(text);
}

function stackConfigFileText(unitStack) {
  return JSON.stringify({ software: softwareVersion, timeOfSnapshot: getCurrentTimeString(),
    fileType: STACK_CONFIG_FILE_TYPE, data: stackConfigDataString(unitStack) });
}

function saveStackConfig() {
  setProcessingData(true, "Select file...");
  qtobj.save_file_dialog("Save File", "K57-X Register Data (*.json)", "", STACK_CONFIG_DIALOG_KEY,
    function (path) {
      if (!path) {
        setProcessingData(false);
        return;
      }
      setProcessingData(true, "Refreshing register data...");
      refresh_register_data(configurationWritePages, function (loss) {
        if (loss) {
          stackConfigFailed(unitLossText(loss) + " The configuration was not saved: " +
            nothingWrittenText(path));
          return;
        }
        attemptStackConfigWrite(path);
      });
    });
}

// The file is opened only once the user has agreed to save, so a declined save leaves nothing
// behind.
function attemptStackConfigWrite(path) {
  setProcessingData(true, "Writing...");
  var unitStack;
  try {
    unitStack = readUnitStack();
  } catch (error) {
    stackConfigFailed("Unable to read the stack: " + error.message);
    return;
  }
  var mismatched = mismatchedSlots(unitStack);
  if (mismatched.length === 0) {
    writeStackConfig(path, unitStack);
    return;
  }
  qtobj.confirm_dialog("WARNING", "Cards on stack do not match: " + mismatched.join(",") +
    ".\nDo you want to proceed? Their settings will not be saved.\n", function (answer) {
    if (answer === "true") {
      writeStackConfig(path, unitStack);
    } else {
      setProcessingData(false);
    }
  });
}

function writeStackConfig(path, unitStack) {
  var text;
  try {
    text = stackConfigFileText(unitStack);
  } catch (error) {
    stackConfigFailed("Unable to read the configuration from the unit: " + error.message);
    return;
  }
  qtobj.open_replacing_file(path, function (handle) {
    if (typeof handle !== "number" || handle < 0) {
      stackConfigFailed("Unable to save configuration data at '" + path + "'");
      return;
    }
    writeReplacingFile(handle, path, text, "configuration data", function () {
      qtobj.show_directory(path);
    });
  });
}

function stackConfigFailed(message) {
  setProcessingData(false);
  qtobj.alert_dialog("ERROR", message);
}

// ---------------------------------------------------------------------------------------------
// Reading a file's data string

// Keeps the read position into the data string. Bytes come back as numbers; the builders write
// them in the commands' upper-case form.
function StackConfigReader(data) {
  this.data = data;
  this.position = 0;
}

StackConfigReader.prototype.readStackCode = function () {
  var code = this.data.substr(this.position, STACK_CODE_LENGTH);
  this.position += STACK_CODE_LENGTH;
  return code;
};

StackConfigReader.prototype.readBytes = function (count) {
  var bytes = [];
  for (var k = 0; k < count; k += 1) {
    bytes.push(parseInt(this.data.substr(this.position + 2 * k, 2), 16));
  }
  this.position += 2 * count;
  return bytes;
};

function updateDataString(reader, length) {
  reader.position += length;
}

// Why a data string cannot be written, or "" when its layout is sound: only hexadecimal digits,
// a known card code at every position, and exactly the length its stack code asks for.
function stackConfigDamage(data) {
  var bad = data.search(/[^0-9a-fA-F]/);
  if (bad >= 0) {
    return "character '" + data.charAt(bad) + "' at position " + (bad + 1) +
      " is not a hexadecimal digit";
  }
  var code = data.substr(0, STACK_CODE_LENGTH);
  var expected = STACK_CODE_LENGTH + 2 * QMR_BLOCK_LENGTH + STACK_CHECKSUM_LENGTH;
  for (var k = 0; k < STACK_POSITIONS; k += 1) {
    var card = code.charAt(k);
    if (card !== String(isNone) && !STACK_CARDS[card]) {
      return "unknown card code '" + card + "' at " + getExpansionDescriptor(k + 1).name;
    }
    expected += determineSkipLength(card);
  }
  if (data.length !== expected) {
    return "stack code " + code + " needs " + expected + " characters, the file has " +
      data.length;
  }
  return "";
}

// ---------------------------------------------------------------------------------------------
// Loading

// The host names the chosen file in "fileName" before its text arrives; a load that ends before
// writing must not leave that name beside the metadata of the file written before.
var stackLoadPreviousFileName = null;

// A load that ends without writing: the reason (if any) is shown.
function stackLoadEnded(message) {
  restoreItem("fileName", stackLoadPreviousFileName);
  setProcessingData(false);
  if (message) {
    qtobj.alert_dialog("ERROR", message);
  }
}

var STACK_CONFIG_KIND = "stack configuration file";

function attemptStackLoad() {
  stackLoadPreviousFileName = sessionStorage.getItem("fileName");
  setProcessingData(true, "Select File...");
  loadUserFile("Open File", "K57-QMR Configuration File (*.json)", STACK_CONFIG_KIND,
    function () {
      stackLoadEnded();
    },
    function (loaded) {
      if (!loaded.text) {
        stackLoadEnded("No file selected || File was empty");
        return;
      }
      if (board_status !== BOARD_CONNECTED) {
        stackLoadEnded("No stack present to configure");
        return;
      }
      setProcessingData(true, "Preparing for load...");
      refresh_register_data(configurationWritePages, function (loss) {
        if (loss) {
          stackLoadEnded(unitLossText(loss) + " Nothing was written to the unit.");
          return;
        }
        loadStackConfig_Stage1(loaded.text);
      });
    });
  setProcessingData(false);
}

// The file's object, or the message that refuses it.
function parseStackConfigFile(text) {
  var file;
  try {
    file = parseLoadedJson(text, STACK_CONFIG_KIND);
  } catch (error) {
    return { error: error.message };
  }
  if (!file || typeof file !== "object" || typeof file.data !== "string") {
    return { error: "No valid data found" };
  }
  if (!verifyStack(file.data.substr(0, STACK_CODE_LENGTH))) {
    return { error: " stack data in file has been changed - console no longer matches remote" };
  }
  var damage = stackConfigDamage(file.data);
  if (damage) {
    return { error: "The configuration file is damaged: " + damage + ". Nothing was written." };
  }
  return { file: file };
}

function stackConfigChecksumMatches(data) {
  var body = data.substr(0, data.length - STACK_CHECKSUM_LENGTH);
  return calculateChecksum(body) === data.substr(body.length);
}

function loadStackConfig_Stage1(text) {
  setProcessingData(true, "Checking for errors...");
  var parsed = parseStackConfigFile(text);
  if (parsed.error) {
    stackLoadEnded(parsed.error);
    return;
  }
  if (stackConfigChecksumMatches(parsed.file.data)) {
    loadStackConfig_Stage2(parsed.file);
    return;
  }
  qtobj.confirm_dialog("WARNING",
    "This configuration file has been manually updated. Are you sure you want to proceed?\n",
    function (answer) {
      if (answer === "true") {
        loadStackConfig_Stage2(parsed.file);
      } else {
        stackLoadEnded();
      }
    });
}

// One line per position where unit and file differ; a slot whose file block cannot be written
// gets the block's length to skip (both sides of a slot share it).
function stackDiscrepancies(unitStack, fileStack) {
  var lines = "";
  var skips = {};
  for (var k = 0; k < STACK_CODE_LENGTH; k += 1) {
    var unitCard = unitStack.charAt(k);
    var fileCard = fileStack.charAt(k);
    if (unitCard === fileCard) {
      continue;
    }
    var position = k % STACK_POSITIONS + 1;
    var slot = getExpansionDescriptor(position).name;
    var what;
    if (unitCard === String(isNone)) {
      what = " board is not present";
    } else if (fileCard === String(isNone)) {
      what = " board detected";
    } else {
      what = " in file does not match " + slot + " on stack";
    }
    if (fileCard !== String(isNone)) {
      skips[position] = determineSkipLength(fileCard);
    }
    lines += (k < STACK_POSITIONS ? "Near " : "Far ") + slot + what + " - " + slot +
      " will not be configured\n";
  }
  return { lines: lines, skips: skips };
}

function loadStackConfig_Stage2(file) {
  var unitStack;
  try {
    unitStack = readUnitStack();
  } catch (error) {
    stackLoadEnded("Unable to read the stack: " + error.message);
    return;
  }
  var found = stackDiscrepancies(unitStack, file.data.substr(0, STACK_CODE_LENGTH));
  if (!found.lines) {
    loadStackConfig_Stage3(file, found.skips);
    return;
  }
  qtobj.confirm_dialog("WARNING", "Discrepancies detected!\n" + found.lines +
    "Do you want to continue?", function (answer) {
    if (answer === "true") {
      loadStackConfig_Stage3(file, found.skips);
    } else {
      stackLoadEnded();
    }
  });
}

function storeStackConfigMetadata(file) {
  sessionStorage.setItem("fileType", file.fileType === undefined ? NOT_APPLICABLE : String(file.fileType));
  sessionStorage.setItem("fileTime",
    file.timeOfSnapshot === undefined ? NOT_APPLICABLE : String(file.timeOfSnapshot));
  sessionStorage.setItem("fileRevision", file.software === undefined ? NOT_APPLICABLE : String(file.software));
}

var STACK_COMMAND_BUILDERS = {};

// The commands from `first` on write the part of the stack named `part` ("MS1 EX card").
function namePart(commands, first, part) {
  commands.slice(first).forEach(function (entry) {
    entry.part = part;
  });
}

// The whole write list for a file, and the lines of the TTL warning (empty when none).
function buildStackConfigCommands(data, skips) {
  var reader = new StackConfigReader(data);
  var code = reader.readStackCode();
  var commands = [];
  var ttl = [];
  addQMRCommands(commands, reader, ttl);
  namePart(commands, 0, "QMR motherboard");
  for (var position = 1; position <= STACK_POSITIONS; position += 1) {
    var card = code.charAt(position - 1);
    if (skips[position]) {
      updateDataString(reader, skips[position]);
    } else if (STACK_COMMAND_BUILDERS[card]) {
      var first = commands.length;
      var descriptor = getExpansionDescriptor(position);
      STACK_COMMAND_BUILDERS[card](commands, reader, descriptor, ttl);
      namePart(commands, first, descriptor.name + " " + STACK_CARDS[card].name + " card");
    }
  }
  return { commands: commands, ttl: ttl.join("") };
}

function loadStackConfig_Stage3(file, skips) {
  storeStackConfigMetadata(file);
  setProcessingData(true, "Verifying...");
  var built;
  try {
    built = buildStackConfigCommands(file.data, skips);
  } catch (error) {
    stackLoadEnded("Unable to prepare the configuration: " + error.message);
    return;
  }
  if (!built.ttl) {
    executeCommandList(built.commands);
    return;
  }
  qtobj.confirm_dialog("WARNING", "One or more cards in your hardware assembly are incompatible " +
    "with TTL:\n" + built.ttl + "Incompatible hardware will be reconfigured as RS-485. " +
    "Do you want to continue?", function (answer) {
    if (answer === "true") {
      executeCommandList(built.commands);
    } else {
      stackLoadEnded();
    }
  });
}

// ---------------------------------------------------------------------------------------------
// Command builders. Each card's list begins with its unlock and ends with its lock.

var STACK_UNLOCK = "unlock";
var STACK_LOCK = "lock";

// Each command carries `what` it writes, in the words of the report of a load cut short.
function stackWrite(commands, page, register, value, what) {
  commands.push({ cmd: writeByteCommand(page, register, value), what: what });
}

function stackBlock(commands, page, register, bytes, what) {
  commands.push({ cmd: writeBlockCommand(page, register, bytes), what: what });
}

// Serial configuration bytes with the TTL bit become RS-485 with the fixed 2 us turn-around on
// hardware that has no TTL driver. Returns whether any byte was changed.
function substituteTTL(bytes, indexes) {
  var changed = false;
  indexes.forEach(function (index) {
    if (bytes[index] & serial_TTL) {
      bytes[index] = serial_TTL_FALLBACK;
      changed = true;
    }
  });
  return changed;
}

function motherboardLacksTTL(fpga0Page, fpga1Page) {
  var revision = getHardwareRevision(fpga0Page,
    getRegisterValue(fpga1Page, fpga1_MICRO_FIRMWARE, onebyte));
  return revision < TTL_MOTHERBOARD_REVISION;
}

var QMR_TTL_REGISTERS = {
  near: [eeprom6_CONSOLE_SERIAL1_CONFIG, eeprom6_CONSOLE_SERIAL2_CONFIG],
  far: [eeprom6_REMOTE_SERIAL1_CONFIG, eeprom6_REMOTE_SERIAL2_CONFIG]
};

function qmrTTLSubstitution(settings, ttl) {
  var changed = false;
  if (motherboardLacksTTL(consoleFPGA0, consoleFPGA1)) {
    changed = substituteTTL(settings, QMR_TTL_REGISTERS.near) || changed;
  }
  if (motherboardLacksTTL(remoteFPGA0, remoteFPGA1)) {
    changed = substituteTTL(settings, QMR_TTL_REGISTERS.far) || changed;
  }
  if (changed) {
    ttl.push("QMR\n");
  }
}

function addQMRCommands(commands, reader, ttl) {
  var settings = reader.readBytes(eeprom6_SETTINGS_LENGTH);
  var farConfiguration = reader.readBytes(1);
  var anyTTL = QMR_TTL_REGISTERS.near.concat(QMR_TTL_REGISTERS.far).some(function (register) {
    return settings[register] & serial_TTL;
  });
  if (anyTTL) {
    qmrTTLSubstitution(settings, ttl);
  }
  stackWrite(commands, consoleFPGA1, Unlock_Offs, WRITE_UNLOCK_VALUE, STACK_UNLOCK);
  stackWrite(commands, consoleFPGA1, fpga1_SETTINGS_VALID, SETTINGS_VALID, "settings valid");
  stackBlock(commands, consoleEEPROM6, 0, settings, "settings memory");
  stackBlock(commands, consoleFPGA1, remote_SETTINGS_REG, farConfiguration.concat([TRIGGER_CLEAR]),
    "far configuration");
  stackWrite(commands, consoleFPGA1, remote_SETTINGS_TRIGGER, TRIGGER_SET, "far settings copy");
  stackWrite(commands, consoleFPGA1, Unlock_Offs, WRITE_LOCK_VALUE, STACK_LOCK);
}

// Configuration bytes of one side, then their trigger cleared in the same block and set.
function cardConfigurationWrite(commands, page, register, bytes, trigger, what) {
  stackBlock(commands, page, register, bytes.concat([TRIGGER_CLEAR]), what);
  stackWrite(commands, page, trigger, TRIGGER_SET, what + " trigger");
}

function addEXCommands(commands, reader, descriptor) {
  var page = descriptor.settingsPage;
  var nearConfig = reader.readBytes(EX_CONFIG_LENGTH);
  var farConfig = reader.readBytes(EX_CONFIG_LENGTH);
  var ports = { near: reader.readBytes(EX_RESERVED_LENGTH + 2 * EX_PHY_CONFIG_LENGTH),
    far: reader.readBytes(EX_RESERVED_LENGTH + 2 * EX_PHY_CONFIG_LENGTH) };
  var timing = reader.readBytes(EX_TIMING_LENGTH);
  stackWrite(commands, page, EX_Lock_Offset, WRITE_UNLOCK_VALUE, STACK_UNLOCK);
  cardConfigurationWrite(commands, page, EX_Console_EEPROM6_REG1, nearConfig, EX_Console_Config_Trigger,
    "near configuration");
  cardConfigurationWrite(commands, page, EX_Remote_EEPROM6_REG1, farConfig, EX_Remote_Config_Trigger,
    "far configuration");
  [["near", EX_Console_CU1_Settings], ["far", EX_Remote_CU1_Settings]].forEach(function (side) {
    var bytes = ports[side[0]];
    stackBlock(commands, page, side[1], bytes.slice(0, 2).concat([EX_PORT_FILLER], bytes.slice(2, 4),
      [EX_PORT_FILLER], bytes.slice(4)), side[0] + " port settings");
  });
  [[EX_Console_CU1_Timing, "near PHY1 timing"], [EX_Console_CU2_Timing, "near PHY2 timing"],
    [EX_Remote_CU1_Timing, "far PHY1 timing"], [EX_Remote_CU2_Timing, "far PHY2 timing"]]
    .forEach(function (timingWrite, k) {
      stackWrite(commands, page, timingWrite[0], timing[k], timingWrite[1]);
    });
  stackBlock(commands, page, EX_Trigger_Block, EX_TRIGGERS_SET.map(function () { return TRIGGER_CLEAR; }),
    "port triggers cleared");
  stackBlock(commands, page, EX_Trigger_Block, EX_TRIGGERS_SET, "port triggers set");
  stackWrite(commands, page, EX_Lock_Offset, WRITE_LOCK_VALUE, STACK_LOCK);
}

// The configuration byte of each of the four channels.
var VDX_TTL_INDEXES = stackConfigRange("near", 0, VDX_SERIAL_CHANNELS).map(function (entry) {
  return entry.register * VDX_Serial_Stride;
});

function vdxLacksTTL(statusPage) {
  var code = getRegisterValue(statusPage, VDX_HWRevision, onebyte) & PCBA_CODE_MASK;
  return code < VDX_TTL_HW_CODE;
}

function addVDXCommands(commands, reader, descriptor, ttl) {
  var page = descriptor.settingsPage;
  var nearData = reader.readBytes(VDX_BOARD_DATA_LENGTH);
  var farData = reader.readBytes(VDX_BOARD_DATA_LENGTH);
  var serial = { near: reader.readBytes(VDX_SERIAL_BLOCK_LENGTH),
    far: reader.readBytes(VDX_SERIAL_BLOCK_LENGTH) };
  var changed = false;
  if (vdxLacksTTL(descriptor.statusPage)) {
    changed = substituteTTL(serial.near, VDX_TTL_INDEXES) || changed;
  }
  if (vdxLacksTTL(descriptor.statusPage + VDX_Remote_Status)) {
    changed = substituteTTL(serial.far, VDX_TTL_INDEXES) || changed;
  }
  if (changed) {
    ttl.push("MS" + descriptor.msNumber + " - VDX\n");
  }
  stackWrite(commands, page, VDX_Lock_Offset, WRITE_UNLOCK_VALUE, STACK_UNLOCK);
  cardConfigurationWrite(commands, page, VDX_Console_Configs, nearData, VDX_Console_Config_Trigger,
    "near board data");
  cardConfigurationWrite(commands, page, VDX_Remote_Configs, farData, VDX_Remote_Config_Trigger,
    "far board data");
  stackBlock(commands, page, BaseSerialSettingsConfig, serial.near, "near serial channels");
  stackBlock(commands, page, BaseSerialSettingsConfigRemote, serial.far, "far serial channels");
  stackBlock(commands, page, VDXConsoleTrigger, [TRIGGER_CLEAR, TRIGGER_CLEAR], "serial triggers cleared");
  stackBlock(commands, page, VDXConsoleTrigger, [VDX_TRIGGER_ALL, VDX_TRIGGER_ALL], "serial triggers set");
  stackWrite(commands, page, VDX_Lock_Offset, WRITE_LOCK_VALUE, STACK_LOCK);
}

function addDXCommands(commands, reader, descriptor) {
  var page = descriptor.settingsPage;
  var cardMode = reader.readBytes(1);
  var serialAndLed = reader.readBytes(DX_STACK_LAYOUT.length - 1);
  var triggerBytes = wordBytes(DX_TRIGGER_ALL);
  stackWrite(commands, page, DX_Unlock_Offs, WRITE_UNLOCK_VALUE, STACK_UNLOCK);
  stackBlock(commands, page, DX_Card_Mode_Trigger, [TRIGGER_CLEAR].concat(cardMode), "card mode");
  stackWrite(commands, page, DX_Card_Mode_Trigger, TRIGGER_SET, "card mode trigger");
  stackBlock(commands, page, DX_Serial_Trigger,
    triggerBytes.map(function () { return TRIGGER_CLEAR; }).concat(serialAndLed),
    "serial channels and LED option");
  stackBlock(commands, page, DX_Serial_Trigger, triggerBytes, "serial triggers set");
  stackWrite(commands, page, DX_Unlock_Offs, WRITE_LOCK_VALUE, STACK_LOCK);
}

STACK_COMMAND_BUILDERS[String(isEX)] = addEXCommands;
STACK_COMMAND_BUILDERS[String(isVDX)] = addVDXCommands;
STACK_COMMAND_BUILDERS[String(isDX)] = addDXCommands;

// ---------------------------------------------------------------------------------------------
// Writing the list

function stackCommandText(entry) {
  return commandOf(entry).replace(/\r\n$/, "");
}

// Sends the list one command at a time, each followed by the cards' pause. A command the unit
// refuses or leaves unanswered is noted and the list goes on, so that every card's lock is still
// sent; once the unit is lost nothing more is sent. `onEnd(cause)` runs after the last command
// (cause null) or at the loss.
function sendStackConfigCommands(commands, outcome, onEnd) {
  var stepper = null;
  var watch = watchUnit(function (cause) {
    if (stepper) {
      stepper.cancel();
    }
    // The host forgets the outstanding write, so that it holds up nothing after the loss.
    qtobj.flush();
    onEnd(cause);
  });
  function send(list) {
    outcome.started = true;
    stepper = stepCommands(list, {
      delayAfterSend: STACK_CONFIG_WRITE_PAUSE_MS,
      onReply: function (entry, page, reg, count, status) {
        watch.noteReply();
        outcome.handled += 1;
        if (status.failed) {
          outcome.problems.push({ refused: true, text: "Command '" + stackCommandText(entry) + "' failed\n" });
        } else {
          outcome.reached.push(entry);
        }
      },
      onTimeout: function (entry, control) {
        control.abandon();
        outcome.handled += 1;
        set_comms_message("COMMAND TIMED OUT");
        outcome.problems.push({ refused: false, text: "Command '" + stackCommandText(entry) + "' timed out\n" });
        if (watch.noteTimeout()) {
          return;
        }
        // The host forgets the unanswered command, so its late reply is never taken for the next.
        qtobj.flush();
        send(list.slice(list.indexOf(entry) + 1));
      },
      onDone: function () {
        watch.end();
        onEnd(null);
      }
    });
  }
  if (unitConnected()) {
    send(commands);
  } else {
    watch.lost(boardStatusCause());
  }
}

function listWords(words) {
  return words.join(", ");
}

// One line per part of the stack: what of it reached the unit and what did not.
function partProgressLine(part, entries, reached) {
  var done = entries.filter(function (entry) {
    return reached.indexOf(entry) >= 0;
  });
  var whats = function (list) {
    return listWords(list.map(function (entry) {
      return entry.what;
    }));
  };
  if (done.length === entries.length) {
    return part + ": configured (" + whats(done) + ")";
  }
  if (done.length === 0) {
    return part + ": nothing reached the unit";
  }
  return part + ": " + whats(done) + " reached the unit; " + whats(entries.filter(function (entry) {
    return done.indexOf(entry) < 0;
  })) + " did not";
}

// What a load cut short by the unit's loss leaves on the unit, in words: the writes that reached
// it, each part of the stack and the locks that could not be closed again (those of the parts
// whose unlock had gone out).
function partialLoadText(commands, outcome, cause) {
  var parts = [];
  commands.forEach(function (entry) {
    if (parts.indexOf(entry.part) < 0) {
      parts.push(entry.part);
    }
  });
  // The write outstanding at the loss went out too, answered or not.
  var sent = outcome.started ? commands.slice(0, outcome.handled + 1) : [];
  var lines = parts.map(function (part) {
    return partProgressLine(part, commands.filter(function (entry) {
      return entry.part === part;
    }), outcome.reached);
  });
  var open = parts.filter(function (part) {
    var lock = commands.filter(function (entry) {
      return entry.part === part && entry.what === STACK_LOCK;
    })[0];
    var started = sent.some(function (entry) {
      return entry.part === part;
    });
    return started && outcome.reached.indexOf(lock) < 0;
  });
  var locks = open.length > 0 ?
    "The locks could not be sent: " + listWords(open) + " may be left unlocked." :
    "No write lock was left open.";
  return "The unit was lost during the load (" + cause + "). " + outcome.reached.length + " of " +
    commands.length + " writes reached the unit; the unit is partly configured:\n" +
    lines.join("\n") + "\n" + locks + "\n";
}

function executeCommandList(commands) {
  setProcessingData(true, "Writing...");
  sessionStorage.setItem("wroteCommands", "true");
  // problems: {refused, text} in the order they came.
  var outcome = { started: false, handled: 0, reached: [], problems: [] };
  sendStackConfigCommands(commands, outcome, function (cause) {
    setProcessingData(false);
    // After a loss the unanswered writes are part of the account of what did not reach the unit.
    var problems = outcome.problems.filter(function (problem) {
      return !cause || problem.refused;
    }).map(function (problem) {
      return problem.text;
    }).join("");
    if (cause) {
      problems = partialLoadText(commands, outcome, cause) + problems;
    }
    if (!problems) {
      window.location.reload();
      return;
    }
    qtobj.alert_dialog("ERROR", problems, function () {
      window.location.reload();
    });
  });
}
