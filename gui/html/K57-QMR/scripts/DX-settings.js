// DX card settings: card mode, LED configuration and the six serial channels of a K57-DX card
// pair, near card left, far card right. Both cards are read from their own pages; every write
// goes to the near card's page, which stages the far card's settings and hands them across the
// link when their trigger fires. The frame, loading and save are the card settings frame's
// (card-settings.js).

var DX_CHANNEL_LIST = [1, 2, 3, 4, 5, 6];

// Configuration byte written for each protocol label.
var DX_PROTOCOL_DEFAULTS = {
  "TTL": DX_TTL_DEFAULT,
  "RS-232": DX_RS232_DEFAULT,
  "RS-422": DX_RS422_DEFAULT,
  "RS-485": DX_RS485_DEFAULT
};
var DX_MODE_BYTES = { "2us": DX_MODE_2US, "1ms": DX_MODE_1MS, "Prog": DX_MODE_CUSTOM };

function dxNearPage() {
  return dx_pages[cardPosition() - 1];
}

function dxCardPage(side) {
  return side === "local" ? dxNearPage() : dxNearPage() + FAR_SIDE_OFFSET;
}

function dxPrefix(side, channel) {
  return side + "_DXCH" + channel + "_";
}

// Handlers' channel identifiers: near channels 1-6, far channels 7-12.
function dxSerialId(side, channel) {
  return side === "local" ? channel : channel + DX_SERIAL_CHANNELS;
}

function dxPrefixOf(serialId) {
  return serialId > DX_SERIAL_CHANNELS ? dxPrefix("remote", serialId - DX_SERIAL_CHANNELS) :
    dxPrefix("local", serialId);
}

// The channel's status block: console blocks first, the remote view DX_Remote_Serial_Offs after.
function dxStatusBlock(channel, remoteView) {
  var block = DX_Serial_Status_Base + (channel - 1) * DX_Serial_Stride;
  if (channel > 3) {
    block += UpperChannelOffs;
  }
  return remoteView ? block + DX_Remote_Serial_Offs : block;
}

function dxConsoleMode(page) {
  return (settingsByte(page, console_reg) & console_reg_CONSOLE) !== 0;
}

// ---------------------------------------------------------------------------------------------
// Columns

function buildDxColumn(side, column) {
  column.appendChild(formSection("Configurations", cardModeRows(side, function (input, other) {
    CardModeUpdated(input, other, otherSide(side) + "_boardconfig_console", otherSide(side) + "_boardconfig_remote");
  }).concat([formRow("LED Configuration", formGroup(side + "_panelconfig", [
    [side + "_panelconfig_default", "Default"], [side + "_panelconfig_panel", "LED Panel Option"]], panelUpdated))])));
  var rows = [];
  DX_CHANNEL_LIST.forEach(function (channel) {
    rows = rows.concat(cardSerialRows("Channel " + channel, dxPrefix(side, channel), dxSerialId(side, channel), {
      protocol: DXSerialProtocolUpdated,
      timeout: DXSerialTimeoutUpdated,
      custom: DXCustomTimeoutUpdated,
      termination: TerminationUpdated
    }));
  });
  column.appendChild(formSection("Serial Data", rows));
}

function otherSide(side) {
  return side === "local" ? "remote" : "local";
}

// ---------------------------------------------------------------------------------------------
// Populating

function dxSerialSetting(page, channel, remoteView) {
  var block = dxStatusBlock(channel, remoteView);
  var config = settingsByte(page, block);
  var mode = settingsByte(page, block + DX_Timeout_Config_Offs);
  var protocol = DX_PROTOCOLS[config & DX_CONFIG_MASK] || "DISABLED";
  var timeout = "2us";
  if (mode & dxMode_CUSTOM) {
    timeout = "Prog";
  } else if (mode & dxMode_1MS) {
    timeout = "1ms";
  }
  return { protocol: protocol, timeout: timeout, terminated: (config & DX_TERMINATION) !== 0,
    microseconds: Math.round(settingsWord(page, block + DX_Timeout_Count_Offs) * DX_SERIAL_TIMEOUT_MINIMUM) };
}

function populateDxSide(side) {
  var page = dxCardPage(side);
  var consoleMode = dxConsoleMode(page);
  cardSetChoice([side + "_boardconfig_console", side + "_boardconfig_remote"],
    side + (consoleMode ? "_boardconfig_console" : "_boardconfig_remote"));
  var panel = (settingsByte(page, LED_Configuration) & LED_CONFIGURATION_PANEL) !== 0;
  cardSetChoice([side + "_panelconfig_default", side + "_panelconfig_panel"],
    side + (panel ? "_panelconfig_panel" : "_panelconfig_default"));
  if (side === "remote") {
    ["remote_boardconfig_console", "remote_panelconfig_default", "remote_panelconfig_panel"].forEach(function (id) {
      cardLock(id, true);
    });
  }
  DX_CHANNEL_LIST.forEach(function (channel) {
    populateSerialChannel(dxPrefix(side, channel), dxSerialSetting(page, channel, !consoleMode));
  });
}

function populateDXSettings() {
  CARD_SIDES.forEach(populateDxSide);
}

// ---------------------------------------------------------------------------------------------
// Handlers

// A card pair runs one Console and one Remote: a near change moves a far Console to Remote, a
// far Remote moves the near card to Console.
function CardModeUpdated(input, other, otherConsoleId, otherRemoteId) {
  elementUpdated(input, other);
  if (input.id.indexOf("local_") === 0) {
    if (cardChecked(otherConsoleId)) {
      chooseRadio(otherRemoteId, otherConsoleId);
    }
  } else if (input.id === "remote_boardconfig_remote") {
    chooseRadio(otherConsoleId, otherRemoteId);
  }
}

function chooseRadio(id, other) {
  document.getElementById(id).checked = true;
  document.getElementById(other).checked = false;
  elementUpdated(document.getElementById(id), other);
}

// The far card shows the LED configuration the near one is given.
function panelUpdated(input, other) {
  elementUpdated(input, other);
  var suffix = input.id.slice("local_".length);
  var otherSuffix = other.slice("local_".length);
  chooseRadio("remote_" + suffix, "remote_" + otherSuffix);
}

function DXSerialProtocolUpdated(input, serialId, first, second, third) {
  serialChoiceUpdated(dxPrefixOf(serialId), input, [first, second, third]);
}

function DXSerialTimeoutUpdated(input, serialId, first, second) {
  serialChoiceUpdated(dxPrefixOf(serialId), input, [first, second]);
}

function DXCustomTimeoutUpdated(input) {
  elementUpdated(input);
  showFieldError(input, parseCardTimeout(input.value, DX_SERIAL_TIMEOUT_MINIMUM, DX_MINIMUM_TIMEOUT_COUNT).error);
}

function TerminationUpdated(input) {
  elementUpdated(input);
}

// ---------------------------------------------------------------------------------------------
// The write list

function dxCardModeMarked(side) {
  return cardAnyMarked([side + "_boardconfig_console", side + "_boardconfig_remote"]);
}

// Both cards' modes go through the one card mode register of the near page, and the far card
// takes the role the near one leaves it. A far write after a near one would set the near card
// back to Console, so the far card's mode is written only when the near card's is not.
function dxCardModeWrites(list, side) {
  var marked = side === "local" ? dxCardModeMarked("local") : dxCardModeMarked("remote") && !dxCardModeMarked("local");
  if (!marked) {
    return;
  }
  var page = dxNearPage();
  var mode = side === "remote" || cardChecked("local_boardconfig_console") ? DX_CARD_MODE_CONSOLE :
    DX_CARD_MODE_REMOTE;
  var setting = CARD_SIDE_NAMES[side] + " card mode";
  cardWrite(list, setting, page, DX_Card_Mode, mode);
  cardTrigger(list, setting, page, DX_Card_Mode_Trigger, TRIGGER_SET);
}

function dxLedWrites(list) {
  if (!cardAnyMarked(["local_panelconfig_default", "local_panelconfig_panel"])) {
    return;
  }
  var page = dxNearPage();
  cardWrite(list, "LED configuration", page, LED_Mode,
    cardChecked("local_panelconfig_panel") ? LED_MODE_PANEL : LED_MODE_DEFAULT);
  cardTrigger(list, "LED configuration", page, DX_Serial_Trigger, DX_LED_TRIGGER);
  cardWrite(list, "LED configuration", page, DX_Serial_Trigger, TRIGGER_CLEAR);
}

// Configuration byte: the protocol's default, termination for the differential lines, bit 5
// for RS-485 alone.
function dxConfigByte(prefix) {
  var protocol = chosenProtocol(prefix);
  var byte = DX_PROTOCOL_DEFAULTS[protocol] || 0;
  if (protocol === "RS-422" || protocol === "RS-485") {
    byte = cardChecked(prefix + "120Term") ? SetBit(byte, DX_TERMINATION) : ClearBit(byte, DX_TERMINATION);
  }
  return protocol === "RS-485" ? SetBit(byte, DX_RS485_BIT) : ClearBit(byte, DX_RS485_BIT);
}

// Returns the trigger bits of the channels written. A count that is not being changed is written
// as the card holds it: the near page keeps the near card's block where its role puts it and the
// far card's in the other.
function dxSerialWrites(list, side) {
  var nearPage = dxNearPage();
  var nearConsole = dxConsoleMode(nearPage);
  var base = side === "local" ? DX_Console_Serial_Settings : DX_Remote_Serial_Settings;
  var mask = 0;
  DX_CHANNEL_LIST.forEach(function (channel) {
    var prefix = dxPrefix(side, channel);
    if (!serialChannelMarked(prefix)) {
      return;
    }
    var timeout = chosenProtocol(prefix) === "RS-485" ? chosenTimeout(prefix) : null;
    var count = customTimeoutTyped(prefix) ?
      customTimeoutCount(prefix, DX_SERIAL_TIMEOUT_MINIMUM, DX_MINIMUM_TIMEOUT_COUNT) :
      settingsWord(nearPage, dxStatusBlock(channel, (side === "remote") === nearConsole) + DX_Timeout_Count_Offs);
    cardWrites(list, CARD_SIDE_NAMES[side] + " serial channel " + channel, function (entries) {
      load_quadracmd(entries, nearPage, base + (channel - 1) * DX_Serial_Stride, dxConfigByte(prefix), count,
        DX_MODE_BYTES[timeout] || DX_MODE_2US);
    });
    mask |= 1 << (channel - 1);
  });
  return side === "local" ? mask : mask << DX_FAR_TRIGGER_SHIFT;
}

function dxSerialTriggers(list, side, mask) {
  if (mask === 0) {
    return;
  }
  cardWrites(list, CARD_SIDE_NAMES[side] + " serial channels", function (entries) {
    load_doublecmd(entries, dxNearPage(), DX_Serial_Trigger, TRIGGER_CLEAR);
    load_doublecmd(entries, dxNearPage(), DX_Serial_Trigger, mask);
  });
}

function getSaveCmds() {
  var writes = [];
  dxLedWrites(writes);
  dxCardModeWrites(writes, "local");
  dxSerialTriggers(writes, "local", dxSerialWrites(writes, "local"));
  dxCardModeWrites(writes, "remote");
  dxSerialTriggers(writes, "remote", dxSerialWrites(writes, "remote"));
  return framedCardWrites(cardLockAddress(isDX, dxNearPage()), writes);
}

function saveSettings() {
  saveCardSettings(function () {
    return validateCustomTimeouts(cardTimeoutChannels(DX_CHANNEL_LIST, dxPrefix, DX_SERIAL_TIMEOUT_MINIMUM,
      DX_MINIMUM_TIMEOUT_COUNT));
  });
}

startCardSettings({
  card: "DX",
  slotPrefix: "LS",
  reads: function () {
    return [wholePageRead(dxCardPage("local")), wholePageRead(dxCardPage("remote"))];
  },
  build: buildDxColumn,
  populate: populateDXSettings,
  getSaveCmds: getSaveCmds
});
