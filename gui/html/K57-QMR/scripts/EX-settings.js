// EX card settings: card mode, single or dual expansion and both copper ports (negotiation,
// Remote Link Speed Sync, advertised links, master/slave) of a K57 EX card pair, near card
// left, far card right. Both cards are read from their status pages; every write goes to the
// near card's settings page, whose triggers copy the staged bytes into the cards. The frame,
// loading and save are the card settings frame's (card-settings.js).

var EX_PORTS = [
  { name: "CU1", reg4Lsb: EX_PHY1_REG4_LSB, reg4Msb: EX_PHY1_REG4_MSB, reg9: EX_PHY1_REG9_MSB,
    config2: EX_PHY1_CONFIG_2, settings: { local: EX_Console_CU1_Settings, remote: EX_Remote_CU1_Settings },
    trigger: EX_CU1_TRIGGER },
  { name: "CU2", reg4Lsb: EX_PHY2_REG4_LSB, reg4Msb: EX_PHY2_REG4_MSB, reg9: EX_PHY2_REG9_MSB,
    config2: EX_PHY2_CONFIG_2, settings: { local: EX_Console_CU2_Settings, remote: EX_Remote_CU2_Settings },
    trigger: EX_CU2_TRIGGER }
];

// Advertised links: shown from the PHY's advertisement copies (`register` of the port, `bit`
// set: advertised), written as "not advertised" bits of the port byte.
var EX_ADVERTISING = [
  { id: "10BTFULL_enabled", register: "reg4Lsb", bit: reg4_10BT_FULL, notAdvertised: ethernet_NO_10BT_FULL },
  { id: "100BTFULL_enabled", register: "reg4Msb", bit: reg4_100BT_FULL, notAdvertised: ethernet_NO_100BT_FULL },
  { id: "1000BTFULL_enabled", register: "reg9", bit: reg9_1000BT_FULL, notAdvertised: ethernet_NO_1000BT_FULL },
  { id: "10BTHALF_enabled", register: "reg4Lsb", bit: reg4_10BT_HALF, notAdvertised: ethernet_NO_10BT_HALF },
  { id: "100BTHALF_enabled", register: "reg4Lsb", bit: reg4_100BT_HALF, notAdvertised: ethernet_NO_100BT_HALF },
  { id: "1000BTHALF_enabled", register: "reg9", bit: reg9_1000BT_HALF, notAdvertised: ethernet_NO_1000BT_HALF }
];
var EX_MASTER_SLAVE = ["masterslave_auto", "masterslave_manual", "masterslave_master", "masterslave_slave"];

function exStatusPage() {
  return expansionStatusPages[cardPosition() - 1];
}

function exSettingsPage() {
  return exStatusPage() + EX_Console_Setting;
}

function exCardPage(side) {
  return side === "local" ? exStatusPage() : exStatusPage() + EX_Remote_Status;
}

function exPortId(side, name, port) {
  return side + "_" + name + "_" + port.name;
}

// The negotiation row's ids carry the side without a separator ("localForcedCU1").
function exForcedId(side, port) {
  return side + "Forced" + port.name;
}

function exAutomaticId(side, port) {
  return side + "Automatic" + port.name;
}

function exRlssId(port) {
  return "RLSS_enabled_" + port.name;
}

// The port's controls whose change rewrites its port byte.
function exPortControls(side, port) {
  return EX_ADVERTISING.map(function (entry) {
    return exPortId(side, entry.id, port);
  }).concat(EX_MASTER_SLAVE.map(function (name) {
    return exPortId(side, name, port);
  }), [exForcedId(side, port), exAutomaticId(side, port)]);
}

// Near advertising and master/slave controls, which Remote Link Speed Sync takes over.
function exSyncedControls(port) {
  return exPortControls("local", port).slice(0, EX_ADVERTISING.length + EX_MASTER_SLAVE.length);
}

// ---------------------------------------------------------------------------------------------
// Columns

function exNegotiationSection(side, port) {
  var rows = [];
  if (side === "local") {
    rows.push(formRow("Remote Link Speed Sync", [formToggle(exRlssId(port), function (input) {
      RLSSUpdated(input, EX_PORTS.indexOf(port) + 1);
    })]));
  }
  var forced = formRow("Negotiation Mode", formGroup(side + "Negotiation" + port.name,
    [[exForcedId(side, port), "Forced"], [exAutomaticId(side, port), "Automatic"]], NegotiationUpdated)
    .concat([newElement("span", "ms-alert", "Switching to Automatic Mode is Recommended")]),
  exForcedId(side, port) + "row");
  forced.classList.add("hidden");
  rows.push(forced);
  return formSection("Ethernet " + port.name + ": Negotiation", rows);
}

function exAdvertisingSection(side, port) {
  var header = formRow("", ["10BT", "100BT", "1000BT"].map(function (text) {
    return newElement("span", "ms-column-title", text);
  }));
  var toggles = function (from) {
    return EX_ADVERTISING.slice(from, from + 3).map(function (entry) {
      return formToggle(exPortId(side, entry.id, port), BTUpdated);
    });
  };
  return formSection("Ethernet " + port.name + ": Advertised Link", [header,
    formRow("Full Duplex", toggles(0)), formRow("Half Duplex", toggles(3))]);
}

function exMasterSlaveSection(side, port) {
  var id = function (name) {
    return exPortId(side, name, port);
  };
  return formSection("Ethernet " + port.name + ": Master / Slave", [
    formRow("Mode", formGroup(id("masterslave_mode"), [[id("masterslave_auto"), "Automatic"],
      [id("masterslave_manual"), "Manual"]], ManualAutoUpdated)),
    formRow("Preference", formGroup(id("masterslave_preference"), [[id("masterslave_master"), "Master"],
      [id("masterslave_slave"), "Slave"]], PreferenceUpdated))
  ]);
}

function buildExColumn(side, column) {
  column.appendChild(formSection("Configurations", cardModeRows(side, CardModeUpdated).concat([
    formRow("Expansion Setting", formGroup(side + "_expansion", [[side + "_expansion_single", "Single"],
      [side + "_expansion_dual", "Dual"]], ExpansionUpdated))])));
  EX_PORTS.forEach(function (port) {
    column.appendChild(exNegotiationSection(side, port));
    column.appendChild(exAdvertisingSection(side, port));
    column.appendChild(exMasterSlaveSection(side, port));
  });
}

// ---------------------------------------------------------------------------------------------
// Populating

function exRlssOn(port) {
  return (settingsByte(exStatusPage(), port.config2) & EX_CONFIG2_RLSS) === EX_CONFIG2_RLSS;
}

function populateExPort(side, port) {
  var page = exCardPage(side);
  EX_ADVERTISING.forEach(function (entry) {
    cardSetChecked(exPortId(side, entry.id, port), (settingsByte(page, port[entry.register]) & entry.bit) !== 0);
  });
  var reg9 = settingsByte(page, port.reg9);
  cardSetChoice([exPortId(side, "masterslave_auto", port), exPortId(side, "masterslave_manual", port)],
    exPortId(side, reg9 & reg9_MANUAL_MASTER_SLAVE ? "masterslave_manual" : "masterslave_auto", port));
  cardSetChoice([exPortId(side, "masterslave_master", port), exPortId(side, "masterslave_slave", port)],
    exPortId(side, reg9 & reg9_MASTER_PREFERENCE ? "masterslave_master" : "masterslave_slave", port));
  var forced = (settingsByte(page, port.config2) & EX_CONFIG2_FORCED) !== 0;
  document.getElementById(exForcedId(side, port) + "row").classList.toggle("hidden", !forced);
  cardSetChoice([exForcedId(side, port), exAutomaticId(side, port)],
    forced ? exForcedId(side, port) : exAutomaticId(side, port));
  cardLock(exForcedId(side, port), true);
  if (side === "local") {
    var synced = exRlssOn(port);
    cardSetChecked(exRlssId(port), synced);
    exSyncedControls(port).forEach(function (id) {
      cardLock(id, synced);
    });
  }
}

function populateExSide(side) {
  var page = exCardPage(side);
  var remote = (settingsByte(page, EX_Video_ExpLink1_Status) & msLink_REMOTE) !== 0;
  cardSetChoice([side + "_boardconfig_console", side + "_boardconfig_remote"],
    side + (remote ? "_boardconfig_remote" : "_boardconfig_console"));
  var dual = (settingsByte(page, EX_Config_Settings_1) & EX_DUAL_EXPANSION) !== 0;
  cardSetChoice([side + "_expansion_single", side + "_expansion_dual"],
    side + (dual ? "_expansion_dual" : "_expansion_single"));
  EX_PORTS.forEach(function (port) {
    populateExPort(side, port);
  });
}

function populateEXSettings() {
  CARD_SIDES.forEach(populateExSide);
}

// ---------------------------------------------------------------------------------------------
// Handlers: the change marking; Remote Link Speed Sync also takes the port's near link choices
// over and gives them back.

function CardModeUpdated(input, other) {
  elementUpdated(input, other);
}

function ExpansionUpdated(input, other) {
  elementUpdated(input, other);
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

function RLSSUpdated(input, portNumber) {
  elementUpdated(input);
  exSyncedControls(EX_PORTS[portNumber - 1]).forEach(function (id) {
    cardLock(id, input.checked);
    if (input.checked) {
      var control = document.getElementById(id);
      control.checked = savedSettings[id] === true;
      setAltered(control, false);
    }
  });
  setSaveButtonEnabled(anySettingAltered());
}

// ---------------------------------------------------------------------------------------------
// The write list

function exConfigWrites(list, side) {
  if (!cardAnyMarked([side + "_boardconfig_console", side + "_boardconfig_remote", side + "_expansion_single",
    side + "_expansion_dual"])) {
    return;
  }
  var page = exSettingsPage();
  var register = side === "local" ? EX_Console_EEPROM6_REG1 : EX_Remote_EEPROM6_REG1;
  var byte = EX_CONFIG1_BASE;
  if (cardChecked(side + "_boardconfig_remote")) {
    byte |= EX_CONFIG1_REMOTE;
  }
  if (cardChecked(side + "_expansion_dual")) {
    byte |= EX_CONFIG1_DUAL;
  }
  var setting = CARD_SIDE_NAMES[side] + " card mode and expansion";
  cardWrite(list, setting, page, register, byte);
  cardWrites(list, setting, function (entries) {
    load_doublecmd(entries, page, register + 1, EX_CONFIG2_VALUE | (EX_CONFIG3_VALUE << 8));
  });
  cardTrigger(list, setting, page, side === "local" ? EX_Console_Config_Trigger : EX_Remote_Config_Trigger,
    TRIGGER_SET);
}

// The port byte whole from the controls, not from the card.
function exPortByte(side, port) {
  var byte = 0;
  EX_ADVERTISING.forEach(function (entry) {
    if (!cardChecked(exPortId(side, entry.id, port))) {
      byte |= entry.notAdvertised;
    }
  });
  if (cardChecked(exPortId(side, "masterslave_master", port))) {
    byte |= ethernet_PREFERENCE;
  }
  if (cardChecked(exPortId(side, "masterslave_manual", port))) {
    byte |= ethernet_MANUAL_SET;
  }
  return byte;
}

function exNegotiationByte(side, port) {
  var byte = cardChecked(exAutomaticId(side, port)) ? EX_NEGOTIATION_AUTOMATIC : EX_NEGOTIATION_FORCED;
  if (side === "local" && cardChecked(exRlssId(port))) {
    byte |= EX_NEGOTIATION_RLSS;
  }
  return byte;
}

// Returns the port trigger bits of the ports written.
function exPortWrites(list, side) {
  var page = exSettingsPage();
  var mask = 0;
  EX_PORTS.forEach(function (port) {
    if (!cardAnyMarked(exPortControls(side, port).concat([exRlssId(port)]))) {
      return;
    }
    var setting = CARD_SIDE_NAMES[side] + " Ethernet " + port.name;
    cardWrite(list, setting, page, port.settings[side], exPortByte(side, port));
    cardWrite(list, setting, page, port.settings[side] + EX_Negotiation_Offs, exNegotiationByte(side, port));
    mask |= port.trigger;
  });
  return mask;
}

function exPortTriggers(list, side, mask) {
  if (mask !== 0) {
    cardTrigger(list, CARD_SIDE_NAMES[side] + " Ethernet ports", exSettingsPage(),
      side === "local" ? EX_Console_Phy_Trigger : EX_Remote_Phy_Trigger, mask);
  }
}

function getSaveCmds() {
  var writes = [];
  CARD_SIDES.forEach(function (side) {
    exConfigWrites(writes, side);
    exPortTriggers(writes, side, exPortWrites(writes, side));
  });
  return framedCardWrites(cardLockAddress(isEX, exStatusPage()), writes);
}

function saveSettings() {
  saveCardSettings();
}

startCardSettings({
  card: "EX",
  slotPrefix: "MS",
  reads: function () {
    return [wholePageRead(exCardPage("local")), wholePageRead(exCardPage("remote")), wholePageRead(exSettingsPage())];
  },
  build: buildExColumn,
  populate: populateEXSettings,
  getSaveCmds: getSaveCmds
});
