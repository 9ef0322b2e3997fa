// Opens the bridge well after the load and shows the port list and board status it receives.
var LATE_CHANNEL_DELAY_MS = 1000;

function showText(id, text) {
  document.getElementById(id).textContent = text;
}

window.on_ports_updated = function (info) {
  showText("selected_port", info.selected);
  showText("ports", info.ports.join(" "));
};

window.on_board_status = function (status) {
  showText("board", String(status));
};

window.addEventListener("load", function () {
  window.setTimeout(function () {
    init_qtcomms(function () {});
  }, LATE_CHANNEL_DELAY_MS);
});
