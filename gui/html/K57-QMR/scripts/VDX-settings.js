// VDX card settings: card mode, both video channels, the four serial channels, the LED header
// option and each serial channel's activity LED of a K57 VDX card pair, near card left, far
// card right. Both cards are read from their status pages; every write goes to the near card's
// settings page, whose triggers copy the staged bytes into the cards. The frame, loading and
// save are the card settings frame's (card-settings.js).

var VDX_CHANNEL_LIST = [1, 2, 3, 4];
var VDX_VIDEO_CHANNELS = [
  { number: 1, enabled: VIDEO1_ENABLED, input: VIDEO1_INPUT },
  { number: 2, enabled: VIDEO2_ENABLED, input: VIDEO2_INPUT }
];
var VDX_ACTIVITY = [
  { suffix: "TX", label: "Tx", mode: LED_ACTIVITY_TX },
  { suffix: "RX", label: "Rx", mode: LED_ACTIVITY_RX },
  { suffix: "TXRX", label: "Tx/Rx", mode: LED_ACTIVITY_TXRX }
];
var VDX_ACTIVITY_MASK = (1 << LED_ACTIVITY_BITS) - 1;

// Configuration byte bits written for each protocol label and turn-around.
var VDX_PROTOCOL_BITS = {
  "TTL": serial_RS422 | serial_TTL,
  "RS-232": serial_RS232,
  "RS-422": serial_RS422,
  "RS-485": 0
};
var VDX_TIMEOUT_BITS = { "2us": serial_FIXED_TURNAROUND, "1ms": serial_FIXED_TURNAROUND | serial_1MS, "Prog": 0 };

function vdxStatusPage() {
  return expansionStatusPages[cardPosition() - 1];
}

function vdxSettingsPage() {
  return vdxStatusPage() + VDX_Console_Setting;
}

function vdxCardPage(side) {
  return side === "local" ? vdxStatusPage() : vdxStatusPage() + VDX_Remote_Status;
}

function vdxPrefix(side, channel) {
  return side + "_VDXCH" + channel + "_";
}

// Handlers' identifiers: near 1-4, far 5-8 (serial channels); near 1-2, far 3-4 (video).
function vdxPrefixOf(serialId) {
  return serialId > VDX_SERIAL_CHANNELS ? vdxPrefix("remote", serialId - VDX_SERIAL_CHANNELS) :
    vdxPrefix("local", serialId);
}

function vdxVideoIds(side, video) {
  return { enabled: side + "_video" + video.number + "_enabled", output: side + "_direction" + video.number + "_output",
    input: side + "_direction" + video.number + "_input" };
}

function vdxConfigControls(side) {
  var ids = [side + "_boardconfig_console", side + "_boardconfig_remote", side + "_header_a", side + "_header_b"];
  VDX_VIDEO_CHANNELS.forEach(function (video) {
    var videoIds = vdxVideoIds(side, video);
    ids.push(videoIds.enabled, videoIds.output, videoIds.input);
  });
  VDX_CHANNEL_LIST.forEach(function (channel) {
    VDX_ACTIVITY.forEach(function (entry) {
      ids.push(vdxPrefix(side, channel) + entry.suffix);
    });
  });
  return ids;
}

// ---------------------------------------------------------------------------------------------
// Columns

function vdxVideoSection(side) {
  var rows = [];
  VDX_VIDEO_CHANNELS.forEach(function (video) {
    var ids = vdxVideoIds(side, video);
    var identifier = (side === "local" ? 0 : 2) + video.number;
    rows.push(formRow("Video " + video.number + " Status", [formToggle(ids.enabled, function (input) {
      videoEnableUpdated(input, identifier);
    })]));
    rows.push(formRow("Direction", formGroup(side + "_direction" + video.number, [[ids.output, "Output"],
      [ids.input, "Input"]], videoDirectionUpdated)));
  });
  return formSection("Video", rows);
}

function vdxSerialSection(side) {
  var rows = [];
  VDX_CHANNEL_LIST.forEach(function (channel) {
    rows = rows.concat(cardSerialRows("Channel " + channel, vdxPrefix(side, channel),
      (side === "local" ? 0 : VDX_SERIAL_CHANNELS) + channel, {
        protocol: ProtocolUpdated,
        timeout: TimeoutConfigUpdated,
        custom: CustomTimeoutUpdated,
        termination: TerminationUpdated
      }));
  });
  return formSection("Serial Data", rows);
}

function vdxLedSection(side) {
  var rows = [formRow("LED Header Option", formGroup(side + "_header", [[side + "_header_a", "Option A"],
    [side + "_header_b", "Option B"]], headerUpdated))];
  VDX_CHANNEL_LIST.forEach(function (channel) {
    var prefix = vdxPrefix(side, channel);
    rows.push(formRow("Serial " + channel + " Activity", formGroup(prefix + "activity", VDX_ACTIVITY.map(function (entry) {
      return [prefix + entry.suffix, entry.label];
    }), LEDModeUpdated)));
  });
  return formSection("LED Headers", rows);
}

function buildVdxColumn(side, column) {
  column.appendChild(formSection("Configurations", cardModeRows(side, CardModeUpdated)));
  column.appendChild(vdxVideoSection(side));
  column.appendChild(vdxSerialSection(side));
  column.appendChild(vdxLedSection(side));
}

// ---------------------------------------------------------------------------------------------
// Populating

function vdxSerialRegister(channel) {
  return Base_Serial_ConfigReg + (channel - 1) * VDX_Serial_Stride;
}

function vdxSerialSetting(page, channel, noTtl) {
  var config = settingsByte(page, vdxSerialRegister(channel));
  var timeout = "Prog";
  if (config & serial_FIXED_TURNAROUND) {
    timeout = config & serial_1MS ? "1ms" : "2us";
  }
  return { protocol: protocolOfConfigByte(config), timeout: timeout, terminated: (config & serial_TERMINATION) !== 0,
    microseconds: Math.round(settingsWord(page, vdxSerialRegister(channel) + 1) * VDX_SERIAL_TIMEOUT_MINIMUM),
    noTtl: noTtl };
}

function populateVdxVideo(side, config) {
  VDX_VIDEO_CHANNELS.forEach(function (video) {
    var ids = vdxVideoIds(side, video);
    var enabled = (config & video.enabled) !== 0;
    cardSetChecked(ids.enabled, enabled);
    cardSetChoice([ids.output, ids.input], config & video.input ? ids.input : ids.output);
    cardLock(ids.output, !enabled);
    cardLock(ids.input, !enabled);
  });
}

function populateVdxSide(side) {
  var page = vdxCardPage(side);
  var remote = (settingsByte(page, VDX_Video_Expansion_Link_Statuses) & msLink_REMOTE) !== 0;
  cardSetChoice([side + "_boardconfig_console", side + "_boardconfig_remote"],
    side + (remote ? "_boardconfig_remote" : "_boardconfig_console"));
  var config = settingsByte(page, Video_Configuration);
  populateVdxVideo(side, config);
  cardSetChoice([side + "_header_a", side + "_header_b"], side + (config & LED_OPTION_B ? "_header_b" : "_header_a"));
  var noTtl = (settingsByte(page, VDX_HWRevision) & VDX_HW_CODE_BITS) < VDX_TTL_HW_CODE;
  var activity = settingsByte(page, LED_Activity_Register);
  VDX_CHANNEL_LIST.forEach(function (channel) {
    var prefix = vdxPrefix(side, channel);
    populateSerialChannel(prefix, vdxSerialSetting(page, channel, noTtl));
    var mode = (activity >> (LED_ACTIVITY_BITS * (channel - 1))) & VDX_ACTIVITY_MASK;
    var chosen = VDX_ACTIVITY.filter(function (entry) {
      return entry.mode === mode;
    })[0] || VDX_ACTIVITY[2];
    cardSetChoice(VDX_ACTIVITY.map(function (entry) {
      return prefix + entry.suffix;
    }), prefix + chosen.suffix);
  });
}

function populateVDXSettings() {
  CARD_SIDES.forEach(populateVdxSide);
}

// ---------------------------------------------------------------------------------------------
// Handlers

function CardModeUpdated(input, other) {
  elementUpdated(input, other);
}

// A disabled video channel has no direction to choose.
function videoEnableUpdated(input, identifier) {
  elementUpdated(input);
  var side = identifier <= 2 ? "local" : "remote";
  var ids = vdxVideoIds(side, VDX_VIDEO_CHANNELS[(identifier - 1) % 2]);
  cardLock(ids.output, !input.checked);
  cardLock(ids.input, !input.checked);
}

function videoDirectionUpdated(input, other) {
  elementUpdated(input, other);
}

function headerUpdated(input, other) {
  elementUpdated(input, other);
}

function LEDModeUpdated(input, first, second) {
  elementUpdated(input, first, second);
}

function ProtocolUpdated(input, serialId, first, second, third) {
  serialChoiceUpdated(vdxPrefixOf(serialId), input, [first, second, third]);
}

function TimeoutConfigUpdated(input, serialId, first, second) {
  serialChoiceUpdated(vdxPrefixOf(serialId), input, [first, second]);
}

function CustomTimeoutUpdated(input) {
  elementUpdated(input);
  showFieldError(input, parseCardTimeout(input.value, VDX_SERIAL_TIMEOUT_MINIMUM, VDX_MINIMUM_TIMEOUT_COUNT).error);
}

function TerminationUpdated(input) {
  elementUpdated(input);
}

// ---------------------------------------------------------------------------------------------
// The write list

function vdxConfigByte(side) {
  var byte = VDX_CONFIG_SERIAL_ENABLED;
  if (cardChecked(side + "_boardconfig_remote")) {
    byte |= VDX_CONFIG_REMOTE;
  }
  VDX_VIDEO_CHANNELS.forEach(function (video) {
    var ids = vdxVideoIds(side, video);
    if (cardChecked(ids.enabled)) {
      byte |= video.enabled;
    }
    if (cardChecked(ids.input)) {
      byte |= video.input;
    }
  });
  return cardChecked(side + "_header_b") ? byte | LED_OPTION_B : byte;
}

function vdxActivityByte(side) {
  var byte = 0;
  VDX_CHANNEL_LIST.forEach(function (channel) {
    VDX_ACTIVITY.forEach(function (entry) {
      if (cardChecked(vdxPrefix(side, channel) + entry.suffix)) {
        byte |= entry.mode << (LED_ACTIVITY_BITS * (channel - 1));
      }
    });
  });
  return byte;
}

function vdxConfigWrites(list, side) {
  if (!cardAnyMarked(vdxConfigControls(side))) {
    return;
  }
  var page = vdxSettingsPage();
  var setting = CARD_SIDE_NAMES[side] + " card configuration";
  cardWrites(list, setting, function (entries) {
    load_triplecmd_standard(entries, page, side === "local" ? VDX_Console_Configs : VDX_Remote_Configs,
      vdxConfigByte(side), VDX_DRIVER_VOLTAGE, vdxActivityByte(side));
  });
  cardTrigger(list, setting, page, side === "local" ? VDX_Console_Config_Trigger : VDX_Remote_Config_Trigger,
    TRIGGER_SET);
}

function vdxSerialByte(prefix) {
  var protocol = chosenProtocol(prefix);
  var byte = VDX_SERIAL_CONFIG_BASE | (VDX_PROTOCOL_BITS[protocol] || 0);
  if (protocol === "RS-485") {
    byte |= VDX_TIMEOUT_BITS[chosenTimeout(prefix)] || 0;
  }
  if ((protocol === "RS-422" || protocol === "RS-485") && cardChecked(prefix + "120Term")) {
    byte |= serial_TERMINATION;
  }
  return byte;
}

// Returns the trigger bits of the channels written.
function vdxSerialWrites(list, side) {
  var base = side === "local" ? BaseSerialSettingsConfig : BaseSerialSettingsConfigRemote;
  var mask = 0;
  VDX_CHANNEL_LIST.forEach(function (channel) {
    var prefix = vdxPrefix(side, channel);
    if (!serialChannelMarked(prefix)) {
      return;
    }
    var count = customTimeoutTyped(prefix) ? customTimeoutCount(prefix, VDX_SERIAL_TIMEOUT_MINIMUM, VDX_MINIMUM_TIMEOUT_COUNT) :
      settingsWord(vdxCardPage(side), vdxSerialRegister(channel) + 1);
    cardWrites(list, CARD_SIDE_NAMES[side] + " serial channel " + channel, function (entries) {
      load_triplecmd_Serial(entries, vdxSettingsPage(), base + (channel - 1) * VDX_Serial_Stride,
        vdxSerialByte(prefix), count);
    });
    mask |= 1 << (channel - 1);
  });
  return mask;
}

function vdxSerialTriggers(list, side, mask) {
  if (mask !== 0) {
    cardTrigger(list, CARD_SIDE_NAMES[side] + " serial channels", vdxSettingsPage(),
      side === "local" ? VDXConsoleTrigger : VDXRemoteTrigger, mask);
  }
}

function getSaveCmds() {
  var writes = [];
  CARD_SIDES.forEach(function (side) {
    vdxConfigWrites(writes, side);
    vdxSerialTriggers(writes, side, vdxSerialWrites(writes, side));
  });
  return framedCardWrites(cardLockAddress(isVDX, vdxStatusPage()), writes);
}

function saveSettings() {
  saveCardSettings(function () {
    return validateCustomTimeouts(cardTimeoutChannels(VDX_CHANNEL_LIST, vdxPrefix, VDX_SERIAL_TIMEOUT_MINIMUM,
      VDX_MINIMUM_TIMEOUT_COUNT));
  });
}

startCardSettings({
  card: "VDX",
  slotPrefix: "MS",
  reads: function () {
    return [wholePageRead(vdxCardPage("local")), wholePageRead(vdxCardPage("remote")),
      wholePageRead(vdxSettingsPage())];
  },
  build: buildVdxColumn,
  populate: populateVDXSettings,
  getSaveCmds: getSaveCmds
});
