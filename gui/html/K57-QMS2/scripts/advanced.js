// Advanced screen of the K57-QMS2 card: the factory status decoded from the card's "i" and "t"
// replies, a raw view of any cached slot, and system snapshots (scripts/register-access.js). The
// card's slots are polled all the time, so reading a slot shows the cache and sends nothing.

// ---------------------------------------------------------------------------------------------
// Factory status

var DIAGNOSTIC_TEXTS = {};
DIAGNOSTIC_TEXTS[uC_NO_ERRORS] = "No Errors Detected";
DIAGNOSTIC_TEXTS[uC_MUX_NOT_RESPONDING] = "Error: I2C MUX is not Responding";
DIAGNOSTIC_TEXTS[uC_SFP_NOT_RESPONDING] = "Error: SFP is not Responding";
DIAGNOSTIC_TEXTS[uC_SFP_A2_NOT_RESPONDING] = "Error: SFP A2 is not Responding";
DIAGNOSTIC_TEXTS[uC_SFP_B2_NOT_RESPONDING] = "Error: SFP B2 is not Responding";

var RESET_CAUSES = {};
RESET_CAUSES[RESET_POWER_UP] = "Power-Up";
RESET_CAUSES[RESET_USER_PIN] = "User (NRST pin)";
RESET_CAUSES[RESET_WATCHDOG] = "Watchdog";
RESET_CAUSES[RESET_LOSS_OF_LOCK] = "Loss-of-lock";
RESET_CAUSES[RESET_LOSS_OF_CLOCK] = "Loss-of-clock";
RESET_CAUSES[RESET_LOW_VOLTAGE] = "Low-Voltage";
RESET_CAUSES[RESET_LOW_LEAKAGE_WAKEUP] = "Low-Leakage Wakeup";
RESET_CAUSES[RESET_LOW_LEAKAGE_WAKEUP_PIN] = "Low-Leakage Wakeup (RST pin)";

var SECOND_RESET_CAUSES = {};
SECOND_RESET_CAUSES[RESET_STOP_MODE_ACK_ERROR] = "Stop Mode Ack Error";
SECOND_RESET_CAUSES[RESET_EXPORT] = "ExPort";
SECOND_RESET_CAUSES[RESET_MDM_AP] = "MDM AP (system debugger)";
SECOND_RESET_CAUSES[RESET_SW_POWER_UP] = "SW Power-Up";
SECOND_RESET_CAUSES[RESET_LOCKUP] = "Lockup";
SECOND_RESET_CAUSES[RESET_JTAG] = "JTAG Generated";

// Own members only: a byte never reads as an inherited name.
function lookUp(table, value) {
  return Object.prototype.hasOwnProperty.call(table, value) ? table[value] : undefined;
}

function diagnosticText(value) {
  if (!isNumber(value)) {
    return NO_DATA;
  }
  return lookUp(DIAGNOSTIC_TEXTS, value) || "Unknown Error Occured";
}

// The first byte names the cause; when it names none, the second does.
function resetCauseText(first, second) {
  if (!isNumber(first) || !isNumber(second)) {
    return NO_DATA;
  }
  return lookUp(RESET_CAUSES, first) || lookUp(SECOND_RESET_CAUSES, second) || "Unknown";
}

function lowerHexByte(value) {
  return zeropad(value.toString(16), 2, "0");
}

function resetCodeText(first, second) {
  if (!isNumber(first) || !isNumber(second)) {
    return NO_DATA;
  }
  return "0x" + lowerHexByte(second) + lowerHexByte(first);
}

function muxAddressText(value) {
  return isNumber(value) ? "0x" + lowerHexByte(value) : NO_DATA;
}

function bitWords(value, mask, whenSet, whenClear) {
  if (!isNumber(value)) {
    return NO_DATA;
  }
  return BitisSet(value, mask) ? whenSet : whenClear;
}

function factoryStatus() {
  var modes = registerByte(idata, i_MODE_SWITCHES);
  var first = registerByte(tdata, t_RESET_CAUSE_1);
  var second = registerByte(tdata, t_RESET_CAUSE_2);
  return {
    uC_Diag_Status: diagnosticText(registerByte(idata, i_DIAGNOSTIC_STATUS)),
    EEPROM_WP_Status: bitWords(modes, EEPROM_WRITE_PROTECT, "Enabled", "Disabled"),
    PullDown_Resistor: bitWords(modes, PULL_DOWN_NOT_INSTALLED, "Not Installed", "Installed"),
    Cause_LastReset: resetCauseText(first, second),
    Reset_Code: resetCodeText(first, second),
    Mux_Address: muxAddressText(registerByte(idata, i_MUX_ADDRESS))
  };
}

// The status bytes may be missing (a card that never answered "i"): those rows keep "ND".
function showFactoryStatus() {
  var status = isPageCached(idata) ? factoryStatus() : null;
  Object.keys(status || {}).forEach(function (id) {
    setElementContent(document.getElementById(id), status[id]);
  });
  if (!status) {
    var first = registerByte(tdata, t_RESET_CAUSE_1);
    var second = registerByte(tdata, t_RESET_CAUSE_2);
    setElementContent(document.getElementById("Cause_LastReset"), resetCauseText(first, second));
    setElementContent(document.getElementById("Reset_Code"), resetCodeText(first, second));
  }
}

// ---------------------------------------------------------------------------------------------
// Page specification and start-up

function advancedRefreshList() {
  return ["i", "t",
    qmsBusSelectCommand(QMS_MUX_EEPROM), qmsSlotReadCommand(QMS_EEPROM),
    qmsBusSelectCommand(QMS_MUX_OPTICS), qmsSlotReadCommand(A0Addr),
    qmsBusSelectCommand(QMS_MUX_OPTICS), qmsSlotReadCommand(A2Addr)];
}

// Once the telemetry and the board memory are in: the table is filled once, reading and saving
// come alive, and no element runs again (the refresh goes on, so that reads show fresh slots).
function completeFirstLoad() {
  if (!isPageCached(tdata) || !isPageCached(QMS_EEPROM)) {
    return;
  }
  restPreloadIndicator();
  setButtonLive("read-btn", true);
  setButtonLive("save-button", true);
  showFactoryStatus();
  specs.elements = [];
}

function QMS_Varen_Specs() {
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [advancedRefreshList(), []], remote: [[], []] }
  };
  this.elements = [{ id: "", pages: [tdata, QMS_EEPROM], operation: completeFirstLoad }];
}

var specs = new QMS_Varen_Specs();

function bindAdvancedControls() {
  bindHexBox("i2c_addr", PAGE_BOX_MAX, "read-btn");
  onLiveClick("read-btn", readi2c);
  onLiveClick("save-button", save_register_data);
  document.getElementById("loadSnapshot").addEventListener("click", function () {
    restore_register_data("QMS2");
  });
  document.getElementById("backButton").addEventListener("click", function () {
    window.location.href = SCREENS.qms2MainView;
  });
}

buildRegisterGrid();
startMediaConverterScreen(function () {
  bindAdvancedControls();
  if (offlineModeOn()) {
    showFileMetadata();
  }
}, replayOrForgetCardSlots);
