// Board selection page: the technician picks the board of the unit once; later starts jump
// straight to that board's start screen. This page talks to no unit, so it opens no bridge.

function boardStartScreen(board) {
  // Own members only: a name such as "toString" must not count as a board.
  if (!Object.prototype.hasOwnProperty.call(BOARD_START_SCREENS, board)) return null;
  return BOARD_START_SCREENS[board];
}

function isBoardStartScreen(address) {
  return Object.keys(BOARD_START_SCREENS).some(function (board) {
    return BOARD_START_SCREENS[board] === address;
  });
}

// Goes to the board's start screen and remembers it for the next start; other names do nothing.
function loadurl(board) {
  var address = boardStartScreen(board);
  if (!address) return;
  localStorage.setItem("currentBoard", address);
  window.location.href = address;
}

// Settings remembered by another page revision are dropped as a whole.
function applyGuiRevision() {
  var revision = localStorage.getItem("guiRevision");
  if (revision !== null && revision !== softwareVersion) localStorage.clear();
  localStorage.setItem("guiRevision", softwareVersion);
}

function connectBoardTiles() {
  document.querySelectorAll("[data-board]").forEach(function (tile) {
    tile.addEventListener("click", function () {
      loadurl(tile.dataset.board);
    });
    tile.addEventListener("keydown", function (event) {
      if (event.key === "Enter" || event.key === " ") loadurl(tile.dataset.board);
    });
  });
}

function startBoardSelect() {
  applyGuiRevision();
  // Only a known start screen is followed: a damaged entry would otherwise send every start to
  // an address the view refuses, and the technician could never choose again.
  var remembered = localStorage.getItem("currentBoard");
  if (isBoardStartScreen(remembered)) {
    window.location.href = remembered;
    return;
  }
  connectBoardTiles();
  document.body.style.visibility = "visible";
}

startBoardSelect();
