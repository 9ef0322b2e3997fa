// Advanced: the technician's raw view of a QMR unit. Reads any register page into the 16 x 16
// grid, writes single registers, saves and loads system snapshots (scripts/register-access.js)
// and carries the stack configuration buttons (scripts/stack-config.js). The screen does not
// poll; offline it shows the loaded snapshot and only reading stays possible.

// Controls that still act while a snapshot is shown offline.
var OFFLINE_CONTROLS = ["loadSnapButton", "i2c_addr", "read-btn", "backButton"];

function onClick(id, action) {
  document.getElementById(id).addEventListener("click", action);
}

function bindAdvancedControls() {
  bindHexBox("i2c_addr", PAGE_BOX_MAX, "read-btn");
  bindHexBox("i2c_addrW", PAGE_BOX_MAX, "write-btn");
  bindHexBox("write_register", BYTE_BOX_MAX, "write-btn");
  bindHexBox("write_value", BYTE_BOX_MAX, "write-btn");
  onClick("read-btn", readi2c);
  onClick("write-btn", writei2c);
  onClick("save-button", save_register_data);
  onClick("loadSnapButton", function () {
    restore_register_data("QMR");
  });
  onClick("saveQMR", function () {
    saveStackConfig();
  });
  onClick("loadQMR", function () {
    attemptStackLoad();
  });
  document.getElementById("backButton").onclick = backToStackView;
}

// Offline only reading the snapshot makes sense. The header stays live (it is the way back to
// live data), so the page's own controls are disabled one by one, not through the page lock.
function disableOnlineControls() {
  document.querySelectorAll("main input, main button, .screen-buttons button").forEach(
    function (control) {
      var stays = OFFLINE_CONTROLS.indexOf(control.id) >= 0;
      control.disabled = !stays;
      if (control.classList.contains("btn") || control.classList.contains("btn_unavailable")) {
        setButtonLook(control.id, stays);
      }
    });
}

function startAdvancedPage() {
  buildRegisterGrid();
  init_qtcomms(function () {
    stopDataRefresh();
    bindAdvancedControls();
    if (offlineModeEnabled()) {
      disableOnlineControls();
    }
    if (offlineModeEnabled() || sessionStorage.getItem("wroteCommands") !== null) {
      showFileMetadata();
    }
    document.body.style.visibility = "visible";
  });
}

startAdvancedPage();
