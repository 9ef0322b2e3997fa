// Motherboard settings: the stored configuration of both QMR motherboards of the link, the near
// card (ids "local_...") on the left and the far card ("remote_...") on the right. Both columns
// are built from the tables below, so the two sides keep the same controls and ids. Almost every
// setting lives in the near settings memory (consoleEEPROM6); only the far card's configuration
// byte is read from remoteEEPROM6 and written through the far settings window of consoleFPGA1.
//
// The page reads the two settings memories and the console FPGA's revision and FOS registers,
// fills the controls, marks what the user changes and saves with the shared save sequence
// (settings-save.js) the write list that getSaveCmds builds from the marked controls.

var MS_SIDES = ["local", "remote"];
var MS_SIDE_TITLES = { local: "Near Card", remote: "Far Card" };
var MS_SIDE_NAMES = { local: "Near", remote: "Far" };

var MS_PAGES = {
  local: { config: consoleEEPROM6, fpga0: consoleFPGA0, configWritePage: consoleEEPROM6,
    configWriteRegister: eeprom6_CONFIGURATIONS, ethernet: eeprom6_CONSOLE_ETHERNET,
    led: eeprom6_CONSOLE_LEDDIR, advanced: eeprom6_CONSOLE_ADV_ENET_SETTINGS,
    lse: eeprom6_CONSOLE_LSE_SETTINGS },
  remote: { config: remoteEEPROM6, fpga0: remoteFPGA0, configWritePage: consoleFPGA1,
    configWriteRegister: remote_SETTINGS_REG, ethernet: eeprom6_REMOTE_ETHERNET,
    led: eeprom6_REMOTE_LEDDIR, advanced: eeprom6_REMOTE_ADV_ENET_SETTINGS,
    lse: eeprom6_REMOTE_LSE_SETTINGS }
};

var MS_CHANNELS = [1, 2];
var MS_LSE_CHANNELS = [1, 2, 3, 4];
var MS_LED_HEADERS = [2, 3, 4, 5, 6, 7, 8, 9];
// With the fibre switch on, the near headers carry its signals: J9:6 and J9:7 in, the rest out.
var MS_FOS_INPUT_HEADERS = [6, 7];

// Serial channel identifiers of the serial handlers: near 1, 2, far 1, 2.
var MS_SERIAL_IDS = { local: [1, 2], remote: [3, 4] };

var MS_PROTOCOLS = [
  { suffix: "TTL", label: "TTL", bits: serial_RS422 | serial_TTL },
  { suffix: "RS232", label: "RS-232", bits: serial_RS232 },
  { suffix: "RS422", label: "RS-422", bits: serial_RS422 },
  { suffix: "RS485", label: "RS-485", bits: 0 }
];
var MS_TIMEOUTS = [
  { suffix: "2us", label: "2μs", bits: serial_FIXED_TURNAROUND, setting: "RS-485 (2us)" },
  { suffix: "1ms", label: "1ms", bits: serial_FIXED_TURNAROUND | serial_1MS, setting: "RS-485 (1ms)" },
  { suffix: "Prog", label: "Programmable", bits: 0, setting: "RS-485 Custom" }
];

// Advertised links: the toggle is on when the "not advertised" bit is clear.
var MS_ADVERTISING = [
  { id: "10BTFULL_enabled", bit: ethernet_NO_10BT_FULL },
  { id: "100BTFULL_enabled", bit: ethernet_NO_100BT_FULL },
  { id: "1000BTFULL_enabled", bit: ethernet_NO_1000BT_FULL },
  { id: "10BTHALF_enabled", bit: ethernet_NO_10BT_HALF },
  { id: "100BTHALF_enabled", bit: ethernet_NO_100BT_HALF },
  { id: "1000BTHALF_enabled", bit: ethernet_NO_1000BT_HALF }
];
var MS_MASTER_SLAVE = ["masterslave_automatic", "masterslave_manual", "masterpref", "slavepref"];
var MS_FOS_CHOICES = ["FOS_AutoMode", "FOS_OverrideMode", "FOS_FiberA", "FOS_FiberB"];

var MS_THRESHOLD_MAXIMUM = 0xFFFF;
var MS_TIMEOUT_MAXIMUM_US = Math.floor(SERIAL_TIMEOUT_MAXIMUM_COUNT * SERIAL_TIMEOUT_MINIMUM);
var MS_LINK_SPEED_CLASS = 0x30; // fpga0_ETHERNET_CONFIG bits 5-4, 0 for a low-speed card
var FIRMWARE_NUMBER_BITS = 0x0F;
var PCBA_CODE_BITS = 0xF0;

// Reads before the controls can be filled; a page found missing while filling is read whole and
// the filling tried again, a bounded number of times.
var MS_READS = [
  wholePageRead(consoleEEPROM6),
  wholePageRead(remoteEEPROM6),
  "v " + formByte(consoleFPGA0) + " " + formByte(fpga0_REVISION - 1) + " 0003" + COMMAND_END
];
var MS_POPULATE_ATTEMPTS = 3;

// Populated (saved) state of the controls: `savedSettings` (misc.js).
var msPopulateAttempts = 0;
var msExtraReads = [];

function msId(side, name) {
  return side + "_" + name;
}

// ---------------------------------------------------------------------------------------------
// Reading the cache (settingsByte stops the filling at a register the cache lacks).

function msFirmware(side) {
  var fpga = MS_PAGES[side].fpga0;
  return { number: settingsByte(fpga, fpga0_PCBA_REV) & FIRMWARE_NUMBER_BITS,
    revision: settingsByte(fpga, fpga0_REVISION), pcba: settingsByte(fpga, fpga0_PCBA_REV) & PCBA_CODE_BITS };
}

// Firmware whose card mode and video direction are settings, not FPGA status bits.
function msConfigLayout(firmware) {
  return (firmware.number >= 3 && firmware.revision >= CONFIG_LAYOUT_REVISION) ||
    (firmware.number === 0 && firmware.revision >= CONFIG_LAYOUT_REVISION_FW0) ||
    firmware.number === CONFIG_LAYOUT_FIRMWARE;
}

function msFosExists() {
  var firmware = msFirmware("local");
  if (firmware.number < FOS_FIRMWARE) {
    return firmware.revision >= FOS_REVISION;
  }
  return firmware.revision >= FOS_REVISION_FW4;
}

function msFosSwitchManual() {
  return (settingsByte(consoleFPGA0, statusFOS) & statusFOS_MANUAL) !== 0;
}

function msLocksSettings() {
  return settingsByte(consoleFPGA0, fpga0_REVISION) >= fpga0_LOCKING_REVISION;
}

function msSerialRegister(side, channel) {
  return serialConfigRegister(side === "local", channel);
}

// ---------------------------------------------------------------------------------------------
// Building the columns

// The shared form controls, with ids made from the side and the control's name.
function msRadio(side, group, name, text, onChange) {
  return formRadio(msId(side, name), msId(side, group), text, onChange);
}

function msToggle(side, name, onChange) {
  return formToggle(msId(side, name), onChange);
}

function msText(side, name, onInput) {
  return formText(msId(side, name), onInput);
}

// The ids of a radio group's members other than `name`, for the change marking.
function msOthers(side, names, name) {
  return formOthers(names.map(function (other) {
    return msId(side, other);
  }), msId(side, name));
}

function msGroup(side, group, choices, handler) {
  return formGroup(msId(side, group), choices.map(function (choice) {
    return [msId(side, choice[0]), choice[1]];
  }), handler);
}

function msConfigurationSection(side) {
  var rows = [formRow("Card Mode", msGroup(side, "boardconfig", [["boardconfig_console", "Console"],
    ["boardconfig_remote", "Remote"]], CardModeUpdated))];
  rows.push(newElement("div", "ms-note", "Card Mode should be changed separately from other settings."));
  if (side === "local") {
    rows.push(formRow("FOS Mode", [msToggle(side, "FOSMode", FOSModeUpdated)]));
    rows.push(formRow("", msGroup(side, "FOS_mode", [["FOS_ManualMode", "Manual"],
      ["FOS_AutoMode", "Automatic"], ["FOS_OverrideMode", "Override"]], FOSConfigUpdated)));
    rows.push(formRow("", msGroup(side, "FOS_fiber", [["FOS_FiberA", "Fiber A"],
      ["FOS_FiberB", "Fiber B"]], FOSConfigUpdated)));
  }
  return formSection("Configurations", rows);
}

function msVideoSection(side) {
  var rows = [formRow("Direction", msGroup(side, "viddir", [["viddir_output", "Output"],
    ["viddir_input", "Input"]], VideoDirectionUpdated))];
  if (side === "local") {
    rows.push(formRow("Video Error Threshold", [msText(side, "video_threshold", ErrorThresholdUpdated),
      newElement("span", "ms-note", "(Disabled = 0)")]));
  }
  return formSection("Video", rows);
}

function msSerialRows(side, channel) {
  var serialId = MS_SERIAL_IDS[side][channel - 1];
  var prefix = "CH" + channel + "_";
  var protocolNames = MS_PROTOCOLS.map(function (protocol) {
    return prefix + protocol.suffix;
  });
  var timeoutNames = MS_TIMEOUTS.map(function (timeout) {
    return prefix + timeout.suffix;
  });
  var protocols = MS_PROTOCOLS.map(function (protocol) {
    var name = prefix + protocol.suffix;
    return msRadio(side, prefix + "protocol", name, protocol.label, function (input) {
      ProtocolUpdated.apply(null, [input, serialId].concat(msOthers(side, protocolNames, name)));
    });
  });
  var timeouts = MS_TIMEOUTS.map(function (timeout) {
    var name = prefix + timeout.suffix;
    return msRadio(side, prefix + "timeout", name, timeout.label, function (input) {
      TimeoutConfigUpdated.apply(null, [input, serialId].concat(msOthers(side, timeoutNames, name)));
    });
  });
  return [
    formRow("Channel " + channel, protocols),
    formRow("", timeouts),
    formRow("Custom Timeout (μs)", [msText(side, prefix + "ProgramValue", function (input) {
      CustomTimeoutUpdated(input, serialId);
    })]),
    formRow("120Ω Termination", [msToggle(side, prefix + "120Term", function (input) {
      TerminationUpdated(input, serialId);
    })])
  ];
}

function msSerialSection(side) {
  return formSection("Serial Data", msSerialRows(side, 1).concat(msSerialRows(side, 2)));
}

function msNegotiationSection(side) {
  var rows = [formRow("Trade HD For GbE", [msToggle(side, "HDGBE", GBEUpdated)])];
  if (side === "local") {
    rows.push(formRow("Remote Link Speed Sync", [msToggle(side, "RLSSMode", RLSSUpdated)]));
  }
  var forced = formRow("Negotiation Mode", msGroup(side, "negotiation", [["forced", "Forced"],
    ["autonegotiate", "Automatic"]], NegotiationUpdated).concat([
    newElement("span", "ms-alert", "Switching to Automatic Mode is Recommended")]), msId(side, "forced_row"));
  forced.classList.add("hidden");
  rows.push(forced);
  return formSection("Ethernet: Negotiation", rows);
}

function msAdvertisingSection(side) {
  var header = formRow("", ["10BT", "100BT", "1000BT"].map(function (text) {
    return newElement("span", "ms-column-title", text);
  }));
  var toggles = function (from) {
    return MS_ADVERTISING.slice(from, from + 3).map(function (entry) {
      return msToggle(side, entry.id, BTUpdated);
    });
  };
  return formSection("Ethernet: Advertised Link", [header, formRow("Full Duplex", toggles(0)),
    formRow("Half Duplex", toggles(3))]);
}

function msMasterSlaveSection(side) {
  return formSection("Ethernet: Master / Slave", [
    formRow("Mode", msGroup(side, "masterslave", [["masterslave_automatic", "Automatic"],
      ["masterslave_manual", "Manual"]], ManualAutoUpdated)),
    formRow("Preference", msGroup(side, "preference", [["masterpref", "Master"],
      ["slavepref", "Slave"]], PreferenceUpdated))
  ]);
}

function msLseSection(side) {
  return formSection("Low Speed Expansions", MS_LSE_CHANNELS.map(function (channel) {
    var names = ["lse" + channel + "_dx", "lse" + channel + "_ax"];
    var radios = [msRadio(side, "lse" + channel, names[0], "K57-DX", onLse),
      msRadio(side, "lse" + channel, names[1], "K57-AX", onLse)];
    radios[0].firstChild.value = "K57DX";
    radios[1].firstChild.value = "K57AX";
    function onLse(input) {
      LSEConfigurationUpdated(input, channel, msOthers(side, names, input.id.slice(side.length + 1))[0]);
    }
    return formRow("Channel " + channel, radios);
  }));
}

function msLedSection(side) {
  return formSection("LED Headers", MS_LED_HEADERS.map(function (header) {
    return formRow("J9:" + header, msGroup(side, "J9" + header, [["J9" + header + "_output", "Output"],
      ["J9" + header + "_input", "Input"]], LEDDirectionUpdated));
  }));
}

function buildSettingsColumns() {
  MS_SIDES.forEach(function (side) {
    var column = document.querySelector(".settings-column[data-side=\"" + side + "\"]");
    column.appendChild(newElement("h2", "", MS_SIDE_TITLES[side]));
    [msConfigurationSection, msVideoSection, msSerialSection, msNegotiationSection,
      msAdvertisingSection, msMasterSlaveSection, msLseSection, msLedSection].forEach(function (make) {
      column.appendChild(make(side));
    });
  });
}

// ---------------------------------------------------------------------------------------------
// Locks and populated state

// A control locked by the page's rules stays locked when the page is unlocked (setPageDisabled).
function msLock(id, locked) {
  var element = document.getElementById(id);
  if (!element) {
    return;
  }
  element.dataset.shouldbedisabled = String(locked);
  element.disabled = locked;
}

function msSetChecked(id, checked) {
  var element = document.getElementById(id);
  element.checked = checked;
  savedSettings[id] = checked;
}

function msSetChoice(side, chosen, other) {
  setValues(msId(side, chosen), msId(side, other));
  document.getElementById(msId(side, other)).checked = false;
}

function msSetText(id, text) {
  document.getElementById(id).value = text;
  savedSettings[id] = text;
}

function populateFos() {
  var fos = settingsByte(consoleEEPROM6, eeprom6_FOS_SETTINGS);
  var choices = MS_FOS_CHOICES.map(function (name) {
    return msId("local", name);
  });
  msSetChecked("local_FOSMode", (fos & fos_ENABLED) !== 0);
  msLock("local_FOS_ManualMode", true);
  if (msFosSwitchManual()) {
    var fiberA = (settingsByte(consoleFPGA0, statusFOS) & statusFOS_FIBER_A) !== 0;
    msSetChecked("local_FOS_ManualMode", true);
    msSetChecked("local_FOS_AutoMode", false);
    msSetChecked("local_FOS_OverrideMode", false);
    msSetChoice("local", fiberA ? "FOS_FiberA" : "FOS_FiberB", fiberA ? "FOS_FiberB" : "FOS_FiberA");
  } else {
    var automatic = (fos & fos_AUTOMATIC) !== 0;
    var fiberChoiceA = (fos & fos_FIBER_A) !== 0;
    msSetChecked("local_FOS_ManualMode", false);
    msSetChoice("local", automatic ? "FOS_AutoMode" : "FOS_OverrideMode",
      automatic ? "FOS_OverrideMode" : "FOS_AutoMode");
    msSetChoice("local", fiberChoiceA ? "FOS_FiberA" : "FOS_FiberB",
      fiberChoiceA ? "FOS_FiberB" : "FOS_FiberA");
  }
  var exists = msFosExists();
  msLock("local_FOSMode", !exists);
  choices.forEach(function (id) {
    msLock(id, !exists || msFosSwitchManual() || (fos & fos_ENABLED) === 0);
  });
}

function populateCardMode(side) {
  var firmware = msFirmware(side);
  var pages = MS_PAGES[side];
  var remote;
  var input;
  if (msConfigLayout(firmware)) {
    var config = settingsByte(pages.config, eeprom6_CONFIGURATIONS);
    remote = (config & config_REMOTE) !== 0;
    input = (config & config_VIDEO_INPUT) !== 0;
  } else {
    var ethernet = settingsByte(pages.fpga0, fpga0_ETHERNET_CONFIG) & bit0;
    var qualifier = settingsByte(pages.fpga0, fpga0_MODE_QUALIFIER) & bit0;
    remote = firmware.revision >= QUALIFIER_REVISION ? ethernet !== 0 && qualifier === 0 : ethernet !== 0;
    input = (settingsByte(pages.fpga0, fpga0_VIDEO_CONFIG) & bit0) !== 0 && qualifier !== 0;
  }
  msSetChoice(side, remote ? "boardconfig_remote" : "boardconfig_console",
    remote ? "boardconfig_console" : "boardconfig_remote");
  msSetChoice(side, input ? "viddir_input" : "viddir_output", input ? "viddir_output" : "viddir_input");
}

function populateEthernet(side, rlssOn) {
  var pages = MS_PAGES[side];
  var advanced = settingsByte(consoleEEPROM6, pages.advanced);
  var lowSpeed = (settingsByte(pages.fpga0, fpga0_ETHERNET_CONFIG) & MS_LINK_SPEED_CLASS) === 0;
  msSetChecked(msId(side, "HDGBE"), (advanced & advEthernet_TRADE_HD_FOR_GBE) !== 0);
  msLock(msId(side, "HDGBE"), !lowSpeed);
  var ethernet = settingsByte(consoleEEPROM6, pages.ethernet);
  var locked = side === "local" && rlssOn;
  MS_ADVERTISING.forEach(function (entry) {
    msSetChecked(msId(side, entry.id), (ethernet & entry.bit) === 0);
    msLock(msId(side, entry.id), locked);
  });
  var manual = (ethernet & ethernet_MANUAL_SET) !== 0;
  var master = (ethernet & ethernet_PREFERENCE) !== 0;
  msSetChoice(side, manual ? "masterslave_manual" : "masterslave_automatic",
    manual ? "masterslave_automatic" : "masterslave_manual");
  msSetChoice(side, master ? "masterpref" : "slavepref", master ? "slavepref" : "masterpref");
  MS_MASTER_SLAVE.forEach(function (name) {
    msLock(msId(side, name), locked);
  });
}

function populateForced(side) {
  var forced = (settingsByte(consoleEEPROM6, MS_PAGES[side].advanced) & advEthernet_FORCED) !== 0;
  document.getElementById(msId(side, "forced_row")).classList.toggle("hidden", !forced);
  msSetChoice(side, forced ? "forced" : "autonegotiate", forced ? "autonegotiate" : "forced");
  msLock(msId(side, "forced"), true);
}

function populateLse(side) {
  var lse = settingsByte(consoleEEPROM6, MS_PAGES[side].lse);
  MS_LSE_CHANNELS.forEach(function (channel) {
    var dx = (lse & (1 << (channel - 1))) !== 0;
    var names = ["lse" + channel + "_dx", "lse" + channel + "_ax"];
    msSetChoice(side, dx ? names[0] : names[1], dx ? names[1] : names[0]);
    names.forEach(function (name) {
      msLock(msId(side, name), side === "remote");
    });
  });
}

function populateLed(side) {
  var led = settingsByte(consoleEEPROM6, MS_PAGES[side].led);
  var locked = side === "local" && (settingsByte(consoleEEPROM6, eeprom6_FOS_SETTINGS) & fos_ENABLED) !== 0;
  MS_LED_HEADERS.forEach(function (header) {
    var output = (led & (1 << (header - 2))) !== 0;
    var names = ["J9" + header + "_output", "J9" + header + "_input"];
    msSetChoice(side, output ? names[0] : names[1], output ? names[1] : names[0]);
    names.forEach(function (name) {
      msLock(msId(side, name), locked);
    });
  });
}

function populateSerial(side, channel) {
  var prefix = "CH" + channel + "_";
  var register = msSerialRegister(side, channel);
  settingsByte(consoleEEPROM6, register);
  var setting = getSerialProtocolSetting(side === "local", channel);
  var protocol = setting.indexOf("RS-485") === 0 ? "RS-485" : setting;
  MS_PROTOCOLS.forEach(function (entry) {
    msSetChecked(msId(side, prefix + entry.suffix), entry.label === protocol);
  });
  var locks = serialChoiceLocks(protocol, setting === "RS-485 Custom");
  MS_TIMEOUTS.forEach(function (entry) {
    msSetChecked(msId(side, prefix + entry.suffix), entry.setting === setting);
    msLock(msId(side, prefix + entry.suffix), locks.timeouts);
  });
  var units = settingsWord(consoleEEPROM6, register + 1);
  msSetText(msId(side, prefix + "ProgramValue"), String(Math.round(units * SERIAL_TIMEOUT_MINIMUM)));
  msLock(msId(side, prefix + "ProgramValue"), locks.custom);
  msSetChecked(msId(side, prefix + "120Term"),
    (settingsByte(consoleEEPROM6, register) & serial_TERMINATION) !== 0);
  msLock(msId(side, prefix + "120Term"), locks.termination);
  msLock(msId(side, prefix + "TTL"), msFirmware(side).pcba < PCBA_TTL_CODE);
}

function dataRetrievalComplete() {
  savedSettings = {};
  var advanced = settingsByte(consoleEEPROM6, eeprom6_CONSOLE_ADV_ENET_SETTINGS);
  var rlssOn = (advanced & advEthernet_RLSS) === advEthernet_RLSS;
  msSetChecked("local_RLSSMode", rlssOn);
  msSetText("local_video_threshold", String(settingsWord(consoleEEPROM6, eeprom6_THRESHOLD_ERR)));
  populateFos();
  MS_SIDES.forEach(function (side) {
    populateCardMode(side);
    populateEthernet(side, rlssOn);
    populateLse(side);
    populateLed(side);
    MS_CHANNELS.forEach(function (channel) {
      populateSerial(side, channel);
    });
    populateForced(side);
  });
  clearAllMarks();
}

function clearAllMarks() {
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
// Loading

function msReadCommands() {
  return MS_READS.concat(msExtraReads);
}

function populateMotherboardSettings(enabled) {
  if (!enabled) {
    return;
  }
  setPageDisabled(true);
  triggerOneShotCommandsFresh(msReadCommands(), finishLoading);
}

// A read that is not answered starts the loading again from its first read.
function triggerOneShotCommandsFresh(commands, then) {
  stepCommands(commands, {
    onTimeout: function (entry, control) {
      control.abandon();
      set_comms_message("COMMAND TIMED OUT");
      qtobj.flush();
      triggerOneShotCommandsFresh(commands, then);
    },
    onDone: then
  });
}

// The status screens leave pages 0x42 and 0x62 in the cache; opened without them, or after a
// short reply, the page reads what it missed and fills again, and after a few attempts says
// which page it could not read instead of staying locked without a word.
function finishLoading() {
  var missing = msTryPopulate();
  if (missing === null) {
    msPopulateAttempts = 0;
    setPageDisabled(false);
    setSaveButtonEnabled(false);
    return;
  }
  msPopulateAttempts += 1;
  if (msPopulateAttempts >= MS_POPULATE_ATTEMPTS) {
    msShowLoadError("Page 0x" + formByte(missing.page) + " of the unit could not be read; " +
      "the settings cannot be shown.");
    return;
  }
  var read = wholePageRead(missing.page);
  if (msExtraReads.indexOf(read) < 0) {
    msExtraReads.push(read);
  }
  populateMotherboardSettings(true);
}

function msTryPopulate() {
  return tryPopulateSettings(dataRetrievalComplete);
}

function msShowLoadError(text) {
  showSettingsLoadError(text, msEnableReturn);
}

function populateCachedSettings() {
  var missing = msTryPopulate();
  if (missing !== null) {
    msShowLoadError("Page 0x" + formByte(missing.page) + " is not in the loaded data.");
  }
  setPageDisabled(true);
}

function msEnableReturn() {
  var back = document.getElementById("return_option");
  back.className = BUTTON_LIVE;
  back.onclick = function () {
    window.location.href = SCREENS.motherboard;
  };
}

// ---------------------------------------------------------------------------------------------
// Interaction rules

function CardModeUpdated(input, other) {
  elementUpdated(input, other);
}

function VideoDirectionUpdated(input, other) {
  elementUpdated(input, other);
}

function FOSConfigUpdated(input, first, second) {
  elementUpdated(input, first, second);
}

function LEDDirectionUpdated(input, other) {
  elementUpdated(input, other);
}

function GBEUpdated(input) {
  elementUpdated(input);
}

function NegotiationUpdated(input, other) {
  elementUpdated(input, other);
}

function BTUpdated(input) {
  elementUpdated(input);
}

function ManualAutoUpdated(input, other) {
  elementUpdated(input, other);
}

function PreferenceUpdated(input, other) {
  elementUpdated(input, other);
}

function TerminationUpdated(input) {
  elementUpdated(input);
}

function msSetDirection(side, header, output) {
  var chosen = document.getElementById(msId(side, "J9" + header + (output ? "_output" : "_input")));
  var other = msId(side, "J9" + header + (output ? "_input" : "_output"));
  chosen.checked = true;
  elementUpdated(chosen, other);
}

function FOSModeUpdated(input) {
  elementUpdated(input);
  var on = input.checked;
  var manual = msFosSwitchManual();
  MS_FOS_CHOICES.forEach(function (name) {
    msLock(msId("local", name), !on || manual);
  });
  MS_LED_HEADERS.forEach(function (header) {
    var output = on ? MS_FOS_INPUT_HEADERS.indexOf(header) < 0 :
      savedSettings[msId("local", "J9" + header + "_output")] === true;
    msSetDirection("local", header, output);
    msLock(msId("local", "J9" + header + "_output"), on);
    msLock(msId("local", "J9" + header + "_input"), on);
  });
}

function msNearLinkControls() {
  return MS_ADVERTISING.map(function (entry) {
    return msId("local", entry.id);
  }).concat(MS_MASTER_SLAVE.map(function (name) {
    return msId("local", name);
  }));
}

function RLSSUpdated(input) {
  elementUpdated(input);
  msNearLinkControls().forEach(function (id) {
    msLock(id, input.checked);
    if (input.checked) {
      var control = document.getElementById(id);
      control.checked = savedSettings[id] === true;
      setAltered(control, false);
    }
  });
  setSaveButtonEnabled(anySettingAltered());
}

function msSerialSide(serialId) {
  return { side: serialId <= 2 ? "local" : "remote", channel: (serialId - 1) % 2 + 1 };
}

function msSerialControl(serialId, suffix) {
  var where = msSerialSide(serialId);
  return document.getElementById(msId(where.side, "CH" + where.channel + "_" + suffix));
}

function msSerialChoice(serialId, table) {
  var chosen = table.filter(function (entry) {
    return msSerialControl(serialId, entry.suffix).checked;
  })[0];
  return chosen || null;
}

function ProtocolUpdated(input, serialId, first, second, third) {
  elementUpdated(input, first, second, third);
  msLockSerialChannel(serialId);
}

function msLockSerialChannel(serialId) {
  var protocol = msSerialChoice(serialId, MS_PROTOCOLS);
  var locks = serialChoiceLocks(protocol ? protocol.label : "", msSerialControl(serialId, "Prog").checked);
  msLock(msSerialControl(serialId, "120Term").id, locks.termination);
  MS_TIMEOUTS.forEach(function (entry) {
    msLock(msSerialControl(serialId, entry.suffix).id, locks.timeouts);
  });
  msLock(msSerialControl(serialId, "ProgramValue").id, locks.custom);
}

function TimeoutConfigUpdated(input, serialId, first, second) {
  elementUpdated(input, first, second);
  msLockSerialChannel(serialId);
}

function CustomTimeoutUpdated(input) {
  elementUpdated(input);
  msShowFieldError(input, parseCustomTimeout(input.value).error);
}

function ErrorThresholdUpdated(input) {
  elementUpdated(input);
  msShowFieldError(input, parseThreshold(input.value).error);
}

function LSEConfigurationUpdated(input, channel, other) {
  elementUpdated(input, other);
  var dx = document.getElementById("local_lse" + channel + "_dx").checked;
  var farChosen = document.getElementById("remote_lse" + channel + (dx ? "_dx" : "_ax"));
  var farOther = document.getElementById("remote_lse" + channel + (dx ? "_ax" : "_dx"));
  farChosen.checked = true;
  farOther.checked = false;
  var marked = input.classList.contains(ALTERED_CLASS);
  findLabelofInput(farChosen).style.boxShadow = marked ? ALTERED_GLOW : "";
  findLabelofInput(farOther).style.boxShadow = "";
}

// ---------------------------------------------------------------------------------------------
// Input checks: a value the user did not type is never written.

var MS_WHOLE_NUMBER = /^\d+$/;

function parseThreshold(text) {
  var trimmed = String(text).trim();
  if (trimmed === "") {
    return { value: 0 };
  }
  if (!MS_WHOLE_NUMBER.test(trimmed)) {
    return { error: "Enter a whole number from 0 to " + MS_THRESHOLD_MAXIMUM + "." };
  }
  var value = Number(trimmed);
  if (value > MS_THRESHOLD_MAXIMUM) {
    return { error: "The largest threshold is " + MS_THRESHOLD_MAXIMUM + "; " + trimmed +
      " is not written." };
  }
  return { value: value };
}

// Microseconds to units of SERIAL_TIMEOUT_MINIMUM; the unit takes no time-out of 0 units.
function parseCustomTimeout(text) {
  var trimmed = String(text).trim();
  if (trimmed === "") {
    return { value: 1 };
  }
  if (!MS_WHOLE_NUMBER.test(trimmed)) {
    return { error: "Enter a whole number of μs from 0 to " + MS_TIMEOUT_MAXIMUM_US + "." };
  }
  var microseconds = Number(trimmed);
  if (microseconds > MS_TIMEOUT_MAXIMUM_US) {
    return { error: "The longest time-out is " + MS_TIMEOUT_MAXIMUM_US + " μs; " + trimmed +
      " is not written." };
  }
  return { value: Math.max(1, Math.round(microseconds / SERIAL_TIMEOUT_MINIMUM)) };
}

function msShowFieldError(input, text) {
  var error = document.getElementById(input.id + "_error");
  error.textContent = text || "";
  error.classList.toggle("hidden", !text);
}

// The marked text inputs with their parsers; every one must hold a value that can be written.
function msMarkedTextInputs() {
  var inputs = [{ id: "local_video_threshold", parse: parseThreshold }];
  MS_SIDES.forEach(function (side) {
    MS_CHANNELS.forEach(function (channel) {
      inputs.push({ id: msId(side, "CH" + channel + "_ProgramValue"), parse: parseCustomTimeout });
    });
  });
  return inputs.filter(function (entry) {
    return msMarked(entry.id);
  });
}

function validateSettingsInputs() {
  var valid = true;
  msMarkedTextInputs().forEach(function (entry) {
    var input = document.getElementById(entry.id);
    var error = entry.parse(input.value).error;
    msShowFieldError(input, error);
    valid = valid && !error;
  });
  return valid;
}

// ---------------------------------------------------------------------------------------------
// The write list

function msMarked(id) {
  var element = document.getElementById(id);
  return Boolean(element) && element.classList.contains(ALTERED_CLASS);
}

function msChecked(id) {
  return document.getElementById(id).checked;
}

function msApply(byte, mask, set) {
  return set ? SetBit(byte, mask) : ClearBit(byte, mask);
}

function msWrite(list, page, register, byte, setting) {
  load_singlecmd(list, page, register, byte);
  list[list.length - 1].setting = setting;
}

function msWriteWord(list, page, register, value, setting) {
  load_doublecmd(list, page, register, value);
  list[list.length - 1].setting = setting;
}

function msConfigCommands(list, side) {
  var pages = MS_PAGES[side];
  var mode = msMarked(msId(side, "boardconfig_console")) || msMarked(msId(side, "boardconfig_remote"));
  var direction = msMarked(msId(side, "viddir_output")) || msMarked(msId(side, "viddir_input"));
  if (!mode && !direction) {
    return false;
  }
  var byte = settingsByte(pages.config, eeprom6_CONFIGURATIONS);
  if (direction) {
    byte = msApply(byte, config_VIDEO_INPUT, msChecked(msId(side, "viddir_input")));
  }
  if (mode) {
    byte = msApply(byte, config_REMOTE, msChecked(msId(side, "boardconfig_remote")));
  }
  msWrite(list, pages.configWritePage, pages.configWriteRegister, byte,
    MS_SIDE_NAMES[side] + " card mode and video direction");
  return true;
}

// While the fibre switch is in manual mode the Automatic/Override and fibre choices shown are
// the switch's, not the stored ones: those stored bits are kept.
function msFosCommands(list) {
  var names = ["FOSMode"].concat(MS_FOS_CHOICES);
  if (!names.some(function (name) { return msMarked(msId("local", name)); })) {
    return;
  }
  var byte = msApply(settingsByte(consoleEEPROM6, eeprom6_FOS_SETTINGS), fos_ENABLED,
    msChecked("local_FOSMode"));
  if (!msChecked("local_FOS_ManualMode")) {
    byte = msApply(byte, fos_AUTOMATIC, msChecked("local_FOS_AutoMode"));
    byte = msApply(byte, fos_FIBER_A, msChecked("local_FOS_FiberA"));
  }
  msWrite(list, consoleEEPROM6, eeprom6_FOS_SETTINGS, byte, "FOS mode");
}

function msThresholdCommands(list) {
  if (!msMarked("local_video_threshold")) {
    return;
  }
  var parsed = parseThreshold(document.getElementById("local_video_threshold").value);
  if (parsed.error) {
    throw new Error(parsed.error);
  }
  msWriteWord(list, consoleEEPROM6, eeprom6_THRESHOLD_ERR, parsed.value, "Video error threshold");
}

function msSerialByte(side, channel) {
  var prefix = msId(side, "CH" + channel + "_");
  var register = msSerialRegister(side, channel);
  var current = settingsByte(consoleEEPROM6, register);
  var byte = serial_ALWAYS_SET;
  if (msFirmware(side).pcba >= PCBA_TTL_CODE) {
    byte |= serial_PCBA_REV_10;
  }
  var protocol = msSerialChoice(MS_SERIAL_IDS[side][channel - 1], MS_PROTOCOLS);
  var choiceMarked = MS_PROTOCOLS.concat(MS_TIMEOUTS).some(function (entry) {
    return msMarked(prefix + entry.suffix);
  });
  if (choiceMarked && protocol) {
    byte |= protocol.bits;
    if (protocol.label === "RS-485") {
      var timeout = msSerialChoice(MS_SERIAL_IDS[side][channel - 1], MS_TIMEOUTS);
      byte |= timeout ? timeout.bits : 0;
    }
  } else {
    byte |= current;
  }
  if (protocol && (protocol.label === "RS-422" || protocol.label === "RS-485")) {
    var terminated = msMarked(prefix + "120Term") ? msChecked(prefix + "120Term") :
      (current & serial_TERMINATION) !== 0;
    byte = msApply(byte, serial_TERMINATION, terminated);
  }
  return byte;
}

function msSerialCommands(list, side) {
  MS_CHANNELS.forEach(function (channel) {
    var prefix = msId(side, "CH" + channel + "_");
    var marked = MS_PROTOCOLS.concat(MS_TIMEOUTS).some(function (entry) {
      return msMarked(prefix + entry.suffix);
    }) || msMarked(prefix + "120Term");
    if (marked) {
      msWrite(list, consoleEEPROM6, msSerialRegister(side, channel), msSerialByte(side, channel),
        MS_SIDE_NAMES[side] + " serial channel " + channel);
    }
  });
  MS_CHANNELS.forEach(function (channel) {
    var id = msId(side, "CH" + channel + "_ProgramValue");
    if (!msMarked(id)) {
      return;
    }
    var parsed = parseCustomTimeout(document.getElementById(id).value);
    if (parsed.error) {
      throw new Error(parsed.error);
    }
    msWriteWord(list, consoleEEPROM6, msSerialRegister(side, channel) + 1, parsed.value,
      MS_SIDE_NAMES[side] + " serial channel " + channel + " custom time-out");
  });
}

function msLedCommands(list, side) {
  var register = MS_PAGES[side].led;
  var byte = settingsByte(consoleEEPROM6, register);
  var marked = false;
  MS_LED_HEADERS.forEach(function (header) {
    var output = msId(side, "J9" + header + "_output");
    var input = msId(side, "J9" + header + "_input");
    if (msMarked(output) || msMarked(input)) {
      marked = true;
      byte = msApply(byte, 1 << (header - 2), msChecked(output));
    }
  });
  if (marked) {
    msWrite(list, consoleEEPROM6, register, byte, MS_SIDE_NAMES[side] + " LED header directions");
  }
}

function msEthernetCommands(list, side) {
  if (side === "local" && msChecked("local_RLSSMode")) {
    return;
  }
  var register = MS_PAGES[side].ethernet;
  var byte = settingsByte(consoleEEPROM6, register);
  var marked = false;
  MS_ADVERTISING.forEach(function (entry) {
    var id = msId(side, entry.id);
    if (msMarked(id)) {
      marked = true;
      byte = msApply(byte, entry.bit, !msChecked(id));
    }
  });
  [["masterslave_automatic", "masterslave_manual", ethernet_MANUAL_SET],
    ["slavepref", "masterpref", ethernet_PREFERENCE]].forEach(function (pair) {
    if (msMarked(msId(side, pair[0])) || msMarked(msId(side, pair[1]))) {
      marked = true;
      byte = msApply(byte, pair[2], msChecked(msId(side, pair[1])));
    }
  });
  if (marked) {
    msWrite(list, consoleEEPROM6, register, byte, MS_SIDE_NAMES[side] + " Ethernet advertising");
  }
}

function msAdvancedCommands(list, side) {
  var register = MS_PAGES[side].advanced;
  var gbe = msMarked(msId(side, "HDGBE"));
  var automatic = msMarked(msId(side, "autonegotiate"));
  var rlss = side === "local" && msMarked("local_RLSSMode");
  if (!gbe && !automatic && !rlss) {
    return;
  }
  var byte = settingsByte(consoleEEPROM6, register);
  if (gbe) {
    byte = msApply(byte, advEthernet_TRADE_HD_FOR_GBE, msChecked(msId(side, "HDGBE")));
  }
  if (automatic && msChecked(msId(side, "autonegotiate"))) {
    byte = ClearBit(byte, advEthernet_FORCED);
  }
  if (rlss) {
    byte = msApply(byte, advEthernet_RLSS, msChecked("local_RLSSMode"));
  }
  msWrite(list, consoleEEPROM6, register, byte, MS_SIDE_NAMES[side] + " Ethernet negotiation");
}

function msLseCommands(list) {
  var byte = settingsByte(consoleEEPROM6, eeprom6_CONSOLE_LSE_SETTINGS);
  var marked = false;
  MS_LSE_CHANNELS.forEach(function (channel) {
    var dx = "local_lse" + channel + "_dx";
    if (msMarked(dx) || msMarked("local_lse" + channel + "_ax")) {
      marked = true;
      byte = msApply(byte, 1 << (channel - 1), msChecked(dx));
    }
  });
  if (marked) {
    msWriteWord(list, consoleEEPROM6, eeprom6_CONSOLE_LSE_SETTINGS, byte | (byte << 8),
      "Low speed expansion card types");
  }
}

function getSaveCmds() {
  var list = [];
  var locking = msLocksSettings();
  if (locking) {
    load_singlecmd(list, consoleFPGA1, Unlock_Offs, WRITE_UNLOCK_VALUE);
    list[0].setting = "Write unlock";
  }
  load_singlecmd(list, consoleFPGA1, fpga1_SETTINGS_VALID, SETTINGS_VALID, verifySettings);
  list[list.length - 1].setting = "Settings valid flag";
  MS_SIDES.forEach(function (side) {
    var configWritten = msConfigCommands(list, side);
    if (side === "local") {
      msFosCommands(list);
      msThresholdCommands(list);
    }
    msSerialCommands(list, side);
    msLedCommands(list, side);
    msEthernetCommands(list, side);
    msAdvancedCommands(list, side);
    if (side === "local") {
      msLseCommands(list);
    }
    if (side === "remote" && configWritten) {
      load_singlecmd(list, consoleFPGA1, remote_SETTINGS_TRIGGER, TRIGGER_CLEAR);
      load_singlecmd(list, consoleFPGA1, remote_SETTINGS_TRIGGER, TRIGGER_SET);
      list[list.length - 2].setting = "Far card settings copy";
      list[list.length - 1].setting = "Far card settings copy";
    }
  });
  if (locking) {
    load_singlecmd(list, consoleFPGA1, Unlock_Offs, WRITE_LOCK_VALUE);
    list[list.length - 1] = settingsClosingEntry(list[list.length - 1]);
    list[list.length - 1].setting = "Write lock";
  }
  return list;
}

function saveSettings() {
  runSettingsSave(getSaveCmds, { validate: validateSettingsInputs, onFailed: msEnableReturn });
}

// ---------------------------------------------------------------------------------------------
// Start

function startMotherboardSettings() {
  buildSettingsColumns();
  msEnableReturn();
  setSaveButtonEnabled(false);
  init_qtcomms(function () {
    stopDataRefresh();
    window.on_board_enabled = populateMotherboardSettings;
    if (offlineModeEnabled()) {
      populateCachedSettings();
    } else {
      populateMotherboardSettings(board_enabled);
    }
    document.body.style.visibility = "visible";
  });
}
startMotherboardSettings();
