// Stack view, the QMR board's start screen: the near stack, the optical link and the far stack
// side by side. The tiles are filled when every page of both stacks has been read, and again
// after every new connection (the unit on the port may have been replaced); the link lamps, the
// losses and the warnings follow every polling pass, and go dark while the unit is silent.

var STACK_XFP_PROBE = "z";
// Near-side settings registers with one bit per LS position: set = DX, clear = AX.
var STACK_LS_MODE_REGISTER = { local: eeprom6_CONSOLE_LSE_SETTINGS, remote: eeprom6_REMOTE_LSE_SETTINGS };
// Card names by stack-string character.
var STACK_CARDS = { "1": "EX", "2": "VDX", "3": "DX" };
var STACK_CARD_IDS = { "1": isEX, "2": isVDX, "3": isDX };
var STACK_WARNING_BOXES = ["expansionsTable", "isAXConfigured", "isBoardConfiguredWrong"];
var STACK_NEAR_SFP = { a0: consoleSFP_A0, a2: consoleSFP_A2 };
var STACK_FAR_SFP = { a0: remoteSFP_A0, a2: remoteSFP_A2 };
var STACK_LINK_LAMPS = ["outbound_link1_status", "inbound_link1_status"];
var STACK_LINK_LOSSES = ["outbound_link1_loss", "inbound_link1_loss"];
// Shown for a loss that is not known, as before the first reading.
var STACK_NO_LOSS = "ND dB";
var STACK_TILE_WAITING = "Waiting...";

function stackview_specs() {
  this.dataset = {
    oneshot: { local: [[consoleFPGA1], []], remote: [[], []] },
    refresh: {
      local: [[STACK_XFP_PROBE, consoleSFP_A0, consoleSFP_A2, consoleEEPROM6, consoleEEPROM7,
        consoleFPGA0, remoteSFP_A0, remoteSFP_A2, remoteEEPROM6, remoteFPGA0]
        .concat(dx_pages, expansionStatusPages, stackFarPages(dx_pages),
          stackFarPages(expansionStatusPages)), []],
      remote: [[], []]
    }
  };
  this.elements = this.preloadElements();
  this.stackShown = false;
}

// Until both stacks are known only the preload runs; it then hands over to the full list.
stackview_specs.prototype.preloadElements = function () {
  var view = this;
  return [{
    id: "",
    pages: this.preloadPages(),
    operation: function () {
      view.completePreload();
    }
  }];
};

function stackFarPages(pages) {
  return pages.map(function (page) {
    return page + FAR_SIDE_OFFSET;
  });
}

// Every page the screen reads, so that the tiles are built from a complete picture.
stackview_specs.prototype.preloadPages = function () {
  var pages = this.dataset.refresh.local[0].filter(function (entry) {
    return entry !== STACK_XFP_PROBE;
  });
  return pages.concat(this.dataset.oneshot.local[0]);
};

stackview_specs.prototype.completePreload = function () {
  restPreloadIndicator();
  this.dropXfpProbe();
  this.fillTiles(determineSlots());
  this.stackShown = true;
  this.openStackScreens();
  var elements = this.fullElements();
  elements.forEach(translateSpecsElement);
  this.elements = elements;
};

// The XFP probe goes out in the first polling pass only. The polling is restarted without it
// only when it is running: a preload completed from the cache at start-up comes before the
// first read, and the refresh started then already leaves the probe out.
stackview_specs.prototype.dropXfpProbe = function () {
  var refresh = this.dataset.refresh.local[0];
  if (refresh[0] !== STACK_XFP_PROBE) {
    return;
  }
  refresh.shift();
  if (data_received_cb === data_received_common) {
    startDataRefresh();
  }
};

// The 16 card positions in stack-string order: near MS1-4, near LS1-4, far MS1-4, far LS1-4.
function stackPositions() {
  var positions = [];
  ["local", "remote"].forEach(function (side) {
    [Med_Speed, Low_Speed].forEach(function (slot) {
      CARD_POSITIONS.forEach(function (card) {
        positions.push({
          index: positions.length,
          side: side,
          slot: slot,
          card: card,
          name: (slot === Med_Speed ? "MS" : "LS") + card,
          tileId: side + "_slot" + slot + "_card" + card
        });
      });
    });
  });
  return positions;
}

// The same position at the other end of the link.
function stackOppositeIndex(index) {
  return (index + 8) % 16;
}

stackview_specs.prototype.fillTiles = function (stack) {
  var view = this;
  stackPositions().forEach(function (position) {
    view.fillTile(position, stack.charAt(position.index),
      stack.charAt(stackOppositeIndex(position.index)));
  });
};

// Sets every part of the tile's look, so that a refill leaves nothing of the previous stack.
stackview_specs.prototype.fillTile = function (position, character, opposite) {
  var tile = this.resetTile(position);
  var text = document.getElementById(position.tileId + "_type");
  var card = STACK_CARDS[character];
  if (character === String(isNone) && opposite !== String(isNone)) {
    // Kept so that the missing card shows against the one at the other end.
    text.textContent = position.name + " - Not Connected";
    tile.dataset.state = "vacant";
  } else if (card) {
    text.textContent = position.name + " - " + card;
    tile.className = "grid-item expansion-card";
    this.makeLink(tile, withQuery(CARD_STATUS_SCREENS[card],
      { module: position.side, slot: position.slot, card: position.card }));
  } else {
    if (character !== String(isNone)) {
      console.log("Unknown Board " + character + " Detected at index " + position.index);
    }
    // Hidden, not removed: the other tiles keep their places.
    tile.style.visibility = "hidden";
  }
};

// The tile as the screen starts: waiting, visible, opening nothing.
stackview_specs.prototype.resetTile = function (position) {
  var tile = document.getElementById(position.tileId);
  document.getElementById(position.tileId + "_type").textContent = STACK_TILE_WAITING;
  tile.className = "grid-item expansion-loading";
  delete tile.dataset.state;
  tile.style.visibility = "";
  this.removeLink(tile);
  return tile;
};

stackview_specs.prototype.openStackScreens = function () {
  var view = this;
  ["local", "remote"].forEach(function (side) {
    var tile = document.getElementById(side + "_motherboard");
    tile.className = "grid-item motherboard";
    document.getElementById(side + "_motherboard_header").textContent = "QMR";
    view.makeLink(tile, withQuery(SCREENS.motherboard, { module: side }));
  });
  var table = document.getElementById("optical_table");
  table.className = "optical";
  this.makeLink(table, SCREENS.optical);
};

// Handlers as properties, not listeners: a refilled tile opens only its new card's screen.
stackview_specs.prototype.makeLink = function (element, address) {
  var view = this;
  element.tabIndex = 0;
  element.onclick = function () {
    view.openScreen(address);
  };
  element.onkeydown = function (event) {
    if (event.key === "Enter") {
      view.openScreen(address);
    }
  };
};

stackview_specs.prototype.removeLink = function (element) {
  element.removeAttribute("tabindex");
  element.onclick = null;
  element.onkeydown = null;
};

stackview_specs.prototype.openScreen = function (address) {
  window.location.href = address;
};

// Run on every arrival of their pages once the tiles are in place.
stackview_specs.prototype.fullElements = function () {
  var view = this;
  return [
    stackLinkLamp("outbound_link1_status", consoleFPGA0),
    stackLinkLamp("inbound_link1_status", remoteFPGA0),
    stackLinkLoss("outbound_link1_loss", STACK_NEAR_SFP, STACK_FAR_SFP),
    stackLinkLoss("inbound_link1_loss", STACK_FAR_SFP, STACK_NEAR_SFP),
    // The checks before the boxes, so that a box follows its messages in the same pass.
    { id: "", page: consoleEEPROM6, operation: function () { view.checkStacks(); } },
    { id: "", page: consoleEEPROM6, operation: showStackWarningBoxes }
  ];
};

// Each row's lamp is the receiving end's link status.
function stackLinkLamp(id, fpga0Page) {
  return {
    id: id,
    page: fpga0Page,
    translate: function () {
      return { class: opticalLinkInError(fpga0Page) ? STATUS_ERROR : STATUS_GOOD };
    }
  };
}

function stackLinkLoss(id, sender, receiver) {
  return {
    id: id,
    pages: [sender.a0, sender.a2, receiver.a0, receiver.a2],
    translate: function () {
      var loss = sfpLinkLoss(sender.a0, sender.a2, receiver.a0, receiver.a2);
      return stackLossText(loss);
    }
  };
}

// Nothing received gives an infinite loss, and a transmitter or receiver that reports no
// reading a meaningless one: the cell keeps its last real reading.
function stackLossText(loss) {
  if (!Number.isFinite(loss)) {
    return {};
  }
  var rounded = limitDecimalPlaces(loss, 2);
  return { innerHTML: (rounded >= 0 ? "+" : "") + rounded.toFixed(2) + " dB" };
}

function showStackMessage(id, shown) {
  document.getElementById(id).style.display = shown ? "block" : "none";
}

// Follows the cards as they are now, so that a warning clears as soon as a card is set right.
stackview_specs.prototype.checkStacks = function () {
  var stack = determineSlots();
  var positions = stackPositions();
  positions.forEach(function (position) {
    checkStackPosition(position, stack.charAt(position.index));
  });
  ["local", "remote"].forEach(function (side) {
    checkProperConfiguration(isQMR, 0, side === "remote");
  });
  positions.slice(0, 8).forEach(function (position) {
    showStackMessage(position.name + "msg",
      stack.charAt(position.index) !== stack.charAt(stackOppositeIndex(position.index)));
  });
};

function checkStackPosition(position, character) {
  var card = STACK_CARD_IDS[character];
  var farSide = position.side === "remote";
  if (position.slot === Low_Speed && card === isDX) {
    checkProperConfiguration(isDX, position.card, farSide);
    var dxMode = BitSet(consoleEEPROM6, STACK_LS_MODE_REGISTER[position.side], 1 << (position.card - 1));
    showStackMessage(position.side + position.name + "AXmsg", !dxMode);
  } else if (position.slot === Med_Speed && (card === isEX || card === isVDX)) {
    checkProperConfiguration(card, position.card, farSide);
  }
}

function showStackWarningBoxes() {
  STACK_WARNING_BOXES.forEach(function (id) {
    var box = document.getElementById(id);
    var shown = Array.prototype.some.call(box.querySelectorAll("[id$='msg']"), function (message) {
      return message.style.display === "block";
    });
    box.style.display = shown ? "block" : "none";
  });
}

// A unit on a new connection may not be the one whose stack is shown (the runtime has already
// forgotten its pages): show the tiles waiting and read both stacks again, with the XFP probe in
// the first pass.
stackview_specs.prototype.forgetStack = function () {
  var view = this;
  var refresh = this.dataset.refresh.local[0];
  if (refresh[0] !== STACK_XFP_PROBE) {
    refresh.unshift(STACK_XFP_PROBE);
  }
  stackPositions().forEach(function (position) {
    view.resetTile(position);
  });
  STACK_WARNING_BOXES.forEach(function (id) {
    document.getElementById(id).style.display = "none";
  });
  showStaleLink();
  this.stackShown = false;
  this.elements = this.preloadElements();
};

// Runs before the shared start of the reads, so that they begin from the forgotten stack.
stackview_specs.prototype.followConnections = function () {
  var view = this;
  var startReads = window.on_board_enabled;
  window.on_board_enabled = function (enabled) {
    if (enabled && view.stackShown) {
      view.forgetStack();
    }
    // Another port chosen, or this one lost: the readings shown were the unit's that was there.
    if (!enabled) {
      showStaleLink();
    }
    startReads(enabled);
  };
  window.setInterval(function () {
    var elapsed = millisecondsSinceReply(sessionStorage, getCurrentSeconds());
    if (elapsed !== null && elapsed > STALE_REPLY_MS) {
      showStaleLink();
    }
  }, SILENCE_CHECK_MS);
};

// The last readings of a silent unit are not its state now; the next reply of their pages
// shows them again.
function showStaleLink() {
  STACK_LINK_LAMPS.forEach(function (id) {
    document.getElementById(id).className = STATUS_OFF;
  });
  STACK_LINK_LOSSES.forEach(function (id) {
    document.getElementById(id).textContent = STACK_NO_LOSS;
  });
}

var specs = new stackview_specs();

startStatusScreen(function () {
  screensQMR(true);
  specs.followConnections();
});
