// Engineering: the internal counters of both QMR motherboards (video buffers and clocks, serial
// and Ethernet FIFOs) beside each other, near stack left and far stack right, and the copper
// ports' counters of every EX card. Rows are built from the tables below, which give each cell
// its page, register and decoding together; every cell reads "ND" until its page has been read.

var ENG_SIDES = ["local", "remote"];
var ENG_SIDE_TITLES = { local: "Near Stack", remote: "Far Stack" };
var ENG_PAGES = {
  local: { eeprom6: consoleEEPROM6, fpga0: consoleFPGA0 },
  remote: { eeprom6: remoteEEPROM6, fpga0: remoteFPGA0 }
};

// ---------------------------------------------------------------------------------------------
// Decoding. A page that was never read, or a register it lacks, gives "ND".

function engRead(page, read) {
  if (!cachedPage(page)) {
    return NO_DATA;
  }
  return read();
}

function engFlagText(page, register, mask, setText, clearText) {
  return engRead(page, function () {
    var set = registerBit(page, register, mask);
    if (set === null) {
      return NO_DATA;
    }
    return set ? setText : clearText;
  });
}

function engCount16(page, register) {
  return engRead(page, function () {
    return countText(getRegisterValue(page, register, short, "little"));
  });
}

function engCount32(page, register) {
  return engRead(page, function () {
    return countText(unsignedCount32(page, register));
  });
}

function engSigned21(page, register) {
  return engRead(page, function () {
    return countText(getSigned21Bit(page, register));
  });
}

// Cell kinds: where the value comes from (eeprom6 or fpga0 of the side) and how it reads.
function ENG_FLAG(mask, setText, clearText) {
  return { pageOf: "eeprom6", decode: function (page) {
    return engFlagText(page, eeprom6_CONFIGURATIONS, mask, setText, clearText);
  } };
}
function ENG_U16(register) {
  return { pageOf: "fpga0", decode: function (page) { return engCount16(page, register); } };
}
function ENG_U32(register) {
  return { pageOf: "fpga0", decode: function (page) { return engCount32(page, register); } };
}
function ENG_S21(register) {
  return { pageOf: "fpga0", decode: function (page) { return engSigned21(page, register); } };
}

// Sections of the QMR statistics; each row names its cell per side (none: the side has no such
// counter). The element ids are the side's prefix and the row's key.
var ENG_QMR_SECTIONS = [
  { column: "left", title: "Cable Equalization", rows: [
    { key: "eq_gain", label: "Equalization Gain",
      local: ENG_FLAG(config_EQ_BOOST, "BOOST", "AUTO"), remote: ENG_FLAG(config_EQ_BOOST, "BOOST", "AUTO") },
    { key: "eq_bypass", label: "Equalization Bypass",
      local: ENG_FLAG(config_EQ_BYPASS, "ENABLED", "DISABLED"),
      remote: ENG_FLAG(config_EQ_BYPASS, "ENABLED", "DISABLED") },
    { key: "squelch", label: "Squelch Adjust",
      local: ENG_FLAG(config_SQUELCH_ADJUST, "ENABLED", "DISABLED"),
      remote: ENG_FLAG(config_SQUELCH_ADJUST, "ENABLED", "DISABLED") }
  ] },
  { column: "left", title: "Video Statistics: Buffer Fill Levels (QMR)", rows: [
    { key: "video_rxFill", label: "Rx", local: ENG_U16(fpga0_VIDEORx_FILL_LEVEL) },
    { key: "video_txFill", label: "Tx", remote: ENG_U16(fpga0_VIDEOTx_FILL_LEVEL) },
    { key: "video_rxAfterWrite", label: "Rx After Write", local: ENG_U16(fpga0_RxFILL_AFTERWRITE) },
    { key: "video_rxEOP", label: "Rx EOP Count", local: ENG_U16(fpga0_EOP_OFFSET) }
  ] },
  { column: "left", title: "Video Clock Statistics (QMR)", rows: [
    { key: "clockCount", label: "Clock Count", local: ENG_U16(fpga0_CONSOLE_CLOCKCOUNT),
      remote: ENG_U16(fpga0_REMOTE_CLOCKCOUNT) },
    { key: "rxErrors", label: "Rx Errors", local: ENG_U16(fpga0_RxERR_COUNT),
      remote: ENG_U16(fpga0_RxERR_COUNT) },
    { key: "xoCount", label: "XO Count", local: ENG_S21(fpga0_XO_COUNT) }
  ] },
  { column: "right", title: "Serial Statistics (QMR)", rows: [
    { key: "serial_txFill", label: "Tx Fill Level", both: ENG_U16(fpga0_SERIAL_TxFILL_LEVEL) },
    { key: "serial_rxFill", label: "Rx Fill Level", both: ENG_U16(fpga0_SERIAL_RxFILL_LEVEL) },
    { key: "serial_rxAfterWrite", label: "Rx After Write", both: ENG_U16(fpga0_SERIAL_RxFILL_AFTERWRITE) },
    { key: "serial_rxEOP", label: "Rx EOP Count", both: ENG_U16(fpga0_SERIAL_EOP_COUNT) },
    { key: "serial_txDisable", label: "Tx Disable Packetizer",
      both: ENG_U16(fpga0_SERIAL_TxDISABLE_PACKETIZER) },
    { key: "serial_rxReadAllowed", label: "Rx Read Allowed", both: ENG_U16(fpga0_SERIAL_RxREAD_ALLOWED) }
  ] },
  { column: "right", title: "Ethernet Statistics (QMR)", rows: [
    { key: "eth_txFill", label: "Tx Fill Level", both: ENG_U16(fpga0_ETHERNET_TxFILL_LEVEL) },
    { key: "eth_rxFill", label: "Rx Fill Level", both: ENG_U16(fpga0_ETHERNET_RxFILL_LEVEL) },
    { key: "eth_OpticsCount", label: "Rx Optics Packet Count", both: ENG_U32(fpga0_RxOPTICS_PACKET_COUNT) },
    { key: "eth_PacketCount", label: "Tx Ethernet Packet Count", both: ENG_U32(fpga0_TxETHERNET_PACKET_COUNT) }
  ] }
];

function engCellOf(row, side) {
  return row.both || row[side] || null;
}

// The QMR statistics cells: element id, page, and the text it shows.
function engQmrCells() {
  var cells = [];
  ENG_QMR_SECTIONS.forEach(function (section) {
    section.rows.forEach(function (row) {
      ENG_SIDES.forEach(function (side) {
        var cell = engCellOf(row, side);
        if (cell) {
          var page = ENG_PAGES[side][cell.pageOf];
          cells.push({ id: side + "_" + row.key, page: page,
            text: function () { return cell.decode(page); } });
        }
      });
    });
  });
  return cells;
}

// ---------------------------------------------------------------------------------------------
// EX copper ports: on the EX status page of each side, in every medium-speed slot that holds an
// EX; any other card (or none) shows "N/A".

var ENG_EX_PORTS = ["CU1", "CU2"];
var ENG_EX_ROWS = [
  { key: "rxBFL", label: "Rx Ethernet Buffer Fill Level", width: short,
    registers: { CU1: EX_CU1_RX_BUFFER_FILL, CU2: EX_CU2_RX_BUFFER_FILL } },
  { key: "txBFL", label: "Tx Ethernet Buffer Fill Level", width: short,
    registers: { CU1: EX_CU1_TX_BUFFER_FILL, CU2: EX_CU2_TX_BUFFER_FILL } },
  { key: "PC", label: "Tx Ethernet Packet Count", width: short,
    registers: { CU1: EX_CU1_TX_PACKET_COUNT, CU2: EX_CU2_TX_PACKET_COUNT } },
  { key: "PD", label: "Packets Dropped", width: fourbyte,
    registers: { CU1: EX_CU1_TX_DROPPED, CU2: EX_CU2_TX_DROPPED } }
];

function engExStatusPage(side, position) {
  return getStatusPage(Med_Speed, position, side);
}

function engHoldsEx(page) {
  return registerByte(page, card_PART_NUMBER) === EX_PART_NUMBER;
}

function engExText(page, row, port) {
  return engRead(page, function () {
    if (!engHoldsEx(page)) {
      return NOT_APPLICABLE;
    }
    var register = row.registers[port];
    return row.width === fourbyte ? countText(unsignedCount32(page, register))
      : countText(getRegisterValue(page, register, short, "little"));
  });
}

function engExCellId(side, position, port, row) {
  return side + "_EX_MS" + position + port + "_" + row.key;
}

function engExCells() {
  var cells = [];
  ENG_SIDES.forEach(function (side) {
    CARD_POSITIONS.forEach(function (position) {
      var page = engExStatusPage(side, position);
      ENG_EX_PORTS.forEach(function (port) {
        ENG_EX_ROWS.forEach(function (row) {
          cells.push({ id: engExCellId(side, position, port, row), page: page,
            text: function () { return engExText(page, row, port); } });
        });
      });
    });
  });
  return cells;
}

// ---------------------------------------------------------------------------------------------
// Building the tables

function engTable(headings, className) {
  var table = newElement("table", "value-table " + className);
  var head = table.createTHead().insertRow();
  headings.forEach(function (heading) {
    var th = newElement("th", heading.className || "", heading.text);
    if (heading.span) {
      th.colSpan = heading.span;
    }
    head.appendChild(th);
  });
  table.appendChild(document.createElement("tbody"));
  return table;
}

function engValueCell(tr, id) {
  var td = newElement("td", "value", NO_DATA);
  td.id = id;
  tr.appendChild(td);
}

function engBuildQmrSection(section) {
  var column = document.getElementById("eng_qmr_" + section.column);
  column.appendChild(newElement("h3", "section-title", section.title));
  var table = engTable([{ text: "", className: "eng-label" }, { text: ENG_SIDE_TITLES.local },
    { text: ENG_SIDE_TITLES.remote }], "eng-qmr-table");
  section.rows.forEach(function (row) {
    var tr = table.tBodies[0].insertRow();
    tr.appendChild(newElement("td", "eng-label", row.label));
    ENG_SIDES.forEach(function (side) {
      if (engCellOf(row, side)) {
        engValueCell(tr, side + "_" + row.key);
      } else {
        tr.appendChild(newElement("td", "eng-none", ""));
      }
    });
  });
  column.appendChild(table);
}

function engBuildExTable(side) {
  var holder = document.getElementById("eng_ex_tables");
  var table = engTable([{ text: ENG_SIDE_TITLES[side], className: "eng-label" }].concat(CARD_POSITIONS.map(function (position) {
    return { text: "MS" + position, span: ENG_EX_PORTS.length, className: "eng-slot" };
  })), "eng-ex-table");
  table.id = side + "_EX_table";
  var ports = table.tHead.insertRow();
  ports.appendChild(newElement("th", "eng-label", ""));
  CARD_POSITIONS.forEach(function () {
    ENG_EX_PORTS.forEach(function (port) {
      ports.appendChild(newElement("th", "", port));
    });
  });
  ENG_EX_ROWS.forEach(function (row) {
    var tr = table.tBodies[0].insertRow();
    tr.appendChild(newElement("td", "eng-label", row.label));
    CARD_POSITIONS.forEach(function (position) {
      ENG_EX_PORTS.forEach(function (port) {
        engValueCell(tr, engExCellId(side, position, port, row));
      });
    });
  });
  holder.appendChild(table);
}

function engBuildTables() {
  ENG_QMR_SECTIONS.forEach(engBuildQmrSection);
  document.getElementById("eng_ex_tables").appendChild(newElement("h3", "section-title",
    "Ethernet Statistics (EX)"));
  ENG_SIDES.forEach(engBuildExTable);
}

// ---------------------------------------------------------------------------------------------
// Page specification

var ENG_ONESHOT_PAGES = [MS_status_page1, MS_status_page2, MS_status_page3, MS_status_page4];
var ENG_REFRESH_PAGES = [consoleEEPROM6, consoleEEPROM7, consoleFPGA0, consoleFPGA1,
  dx_page1, dx_page2, dx_page3, dx_page4,
  MS_status_page1, MS_settings_page1, MS_status_page2, MS_settings_page2,
  MS_status_page3, MS_settings_page3, MS_status_page4, MS_settings_page4,
  remoteEEPROM6, remoteEEPROM7, remoteFPGA0, remoteFPGA1,
  dx_page1 + FAR_SIDE_OFFSET, dx_page2 + FAR_SIDE_OFFSET, dx_page3 + FAR_SIDE_OFFSET,
  dx_page4 + FAR_SIDE_OFFSET, MS_status_page1 + FAR_SIDE_OFFSET,
  MS_status_page2 + FAR_SIDE_OFFSET, MS_status_page3 + FAR_SIDE_OFFSET,
  MS_settings_page4 + FAR_SIDE_OFFSET];

function engElementOf(cell) {
  return { id: cell.id, page: cell.page, translate: function () { return { innerHTML: cell.text() }; } };
}

function engineering_specs() {
  var screen = this;
  this.dataset = {
    oneshot: { local: [ENG_ONESHOT_PAGES.slice(), []], remote: [[], []] },
    refresh: { local: [ENG_REFRESH_PAGES.slice(), []], remote: [[], []] }
  };
  // Every cell reads "ND" until each polled page has been read once; then the full list of
  // cells takes over.
  this.elements = [{
    id: "",
    pages: ENG_REFRESH_PAGES.slice(),
    operation: function () { screen.completePreload(); }
  }];
}

engineering_specs.prototype.fullElements = function () {
  return engQmrCells().concat(engExCells()).map(engElementOf);
};

// The EX status pages of both sides, for every slot whose near page shows an EX.
function engExPages() {
  var pages = [];
  CARD_POSITIONS.forEach(function (position) {
    var near = engExStatusPage("local", position);
    if (engHoldsEx(near)) {
      pages.push(near, near + FAR_SIDE_OFFSET);
    }
  });
  return pages;
}

engineering_specs.prototype.completePreload = function () {
  completeStatusPreload();
  var elements = this.fullElements();
  elements.forEach(translateSpecsElement);
  this.elements = elements;
  var exPages = engExPages();
  if (exPages.length === 0) {
    return;
  }
  var refresh = this.dataset.refresh.local[0];
  exPages.forEach(function (page) {
    if (refresh.indexOf(page) === -1) {
      refresh.push(page);
    }
  });
  document.getElementById("eng_ex_tables").classList.remove("hidden");
  if (!offlineModeOn()) {
    startDataRefresh();
  }
};

// ---------------------------------------------------------------------------------------------
// Buttons

function engWireButtons() {
  document.getElementById("backButton").onclick = backToStackView;
  onLiveClick("settings_button", function () {
    window.location.href = SCREENS.engSettings;
  });
  onLiveClick("reset_local_statistics", function () { resetStatistics("local", 0); });
  onLiveClick("reset_remote_statistics", function () { resetStatistics("remote", 0); });
}

engBuildTables();
engWireButtons();

var specs = new engineering_specs();

startStatusScreen();
