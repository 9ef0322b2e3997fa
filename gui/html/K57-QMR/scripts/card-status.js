// The frame the DX, EX and VDX status screens share: the card name and slot label, the buttons,
// the near and far columns built from the card's table of sections, the page specification
// (the two status pages polled, a preload element that hands over to the full element list) and
// the decoding pieces the three cards have in common (identity texts, supply rails, lamps,
// serial channels, LED headers).
//
// A card script describes its screen as an object and starts it with startCardStatusScreen:
//   { card: "DX", slot: Low_Speed, slotPrefix: "LS", sections: [section, ...] }
// A section is { title, columns: [heading, ...], widths: [percent, ...], rows: [row, ...] }; a row is a list of cells,
// the first normally a fixed label (a text). A cell is
//   { id, lamp: true|false, initial: "ND", translate: function (side) { return result; },
//     once: true (identification, filled when the preload completes), nearOnly: true,
//     numeric: true (tabular digits), label: true (a name that changes, drawn as a label) }
// and `side` is { module: "local"|"remote", page: the side's status page }. Every value a cell
// cannot decode (a register never read, a page too short) shows "ND", never a made-up number.

var CARD_SIDES = [
  { module: "local", column: "Near" },
  { module: "remote", column: "Far" }
];

// ---------------------------------------------------------------------------------------------
// Values

function cardWord(page, register) {
  return getRegisterValue(page, register, short, "little");
}

// The hardware code: the upper nibble of the revision register.
function cardHardwareCode(page) {
  var byte = registerByte(page, card_HW_REVISION);
  return isNumber(byte) ? byte & PCBA_CODE_MASK : NaN;
}

function textResult(text) {
  return { innerHTML: text };
}

function lampResult(className) {
  return { class: className };
}

// A lamp lit in `lit` while the bit is clear (active low), dark while it is set.
function lampWhenClear(page, register, mask, lit) {
  var set = registerBit(page, register, mask);
  return lampResult(set === false ? lit : STATUS_OFF);
}

// A lamp lit in `lit` while the bit is set (active high).
function lampWhenSet(page, register, mask, lit) {
  return lampResult(registerBit(page, register, mask) === true ? lit : STATUS_OFF);
}

function bitText(page, register, mask, whenSet, whenClear) {
  var set = registerBit(page, register, mask);
  if (set === null) {
    return NO_DATA;
  }
  return set ? whenSet : whenClear;
}

// ---------------------------------------------------------------------------------------------
// Cells and rows

function textCell(id, translate, options) {
  return Object.assign({ id: id, lamp: false, initial: NO_DATA, translate: translate }, options);
}

function lampCell(id, translate, options) {
  return Object.assign({ id: id, lamp: true, translate: translate }, options);
}

// A row of the identification section: filled once, when the preload completes.
function identityRow(label, id, text) {
  return [label, textCell(id, function (side) { return textResult(text(side.page)); }, { once: true })];
}

// The identification rows every card shows, then `more` rows of the card's own (card mode, ...);
// `card` gives the card's registers and texts.
function identificationSection(card, more) {
  return {
    title: "Card Information",
    columns: ["", ""],
    widths: [52, 48],
    rows: [
      identityRow("Assembly Part Number", "assembly_part_number",
        function (page) { return identityText(page, card.assemblyPartNumber); }),
      identityRow("PCB Part Number", "pcb_part_number",
        function (page) { return identityText(page, card.pcbPartNumber); }),
      identityRow("Serial Number", "serial_number",
        function (page) { return identityText(page, card.serialNumber); }),
      identityRow("Date Code (YYYYMMDD)", "date_code",
        function (page) { return identityText(page, card.dateCode); }),
      identityRow("FPGA Firmware", "fpga_firmware", card.fpgaFirmware),
      identityRow("FPGA Firmware Rev", "fpga_firmware_rev",
        function (page) { return hexByteText(registerByte(page, card_FPGA_REVISION)); }),
      identityRow("Micro Firmware", "micro_firmware",
        function (page) { return hexByteText(registerByte(page, card_MICRO_FIRMWARE)); }),
      identityRow("Hardware Revision", "hardware_revision", function (page) {
        var revision = card.revisionName(page);
        return revision === undefined ? NO_DATA : "Rev " + revision;
      })
    ].concat(more)
  };
}

// Identification of a medium-speed card (EX, VDX): the identity texts sit at the same registers.
function msCardIdentification(fpgaFirmware, revisionName, more) {
  return identificationSection({
    assemblyPartNumber: msCard_ASSEMBLY_PART_NUMBER,
    pcbPartNumber: msCard_PCB_PART_NUMBER,
    serialNumber: msCard_SERIAL_NUMBER,
    dateCode: msCard_DATE_CODE,
    fpgaFirmware: fpgaFirmware,
    revisionName: revisionName
  }, more);
}

function cardModeRow(mode) {
  return ["Card Mode", textCell("card_mode", function (side) { return textResult(mode(side.page)); })];
}

// EX and VDX cards report their mode beside the expansion link.
function msCardModeRow() {
  return cardModeRow(function (page) {
    return bitText(page, msCard_LINK_STATUS, msLink_REMOTE, "REMOTE", "CONSOLE");
  });
}

// The expansion link row of a medium-speed card: ready and fault lamps (active low) and the
// link loss count.
function msCardLinkRow(label, id, link) {
  return [
    label,
    lampCell(id + "_ready", function (side) {
      return lampWhenClear(side.page, link.register, link.ready, STATUS_GOOD);
    }),
    lampCell(id + "_fault", function (side) {
      return lampWhenClear(side.page, link.register, link.fault, STATUS_ERROR);
    }),
    textCell(id + "_loss_count", function (side) {
      return textResult(countText(link.count(side.page)));
    }, { numeric: true })
  ];
}

var MS_CARD_LINK_COLUMNS = ["", "Ready", "Fault", "Link Loss Counter"];
var MS_CARD_LINK_WIDTHS = [30, 17, 17, 36];
// Link 1 of an EX card, the only link of a VDX card.
var MS_CARD_LINK = { register: msCard_LINK_STATUS, ready: msLink_READY, fault: msLink_FAULT,
  count: function (page) { return unsignedCount32(page, msCard_LINK_LOSS_COUNT); } };

// ---------------------------------------------------------------------------------------------
// Supply rails and temperature

// A rail the card does not bring out; `measure` returns it for cards whose rails are hidden.
var HIDDEN_RAIL = { hidden: true };

function adcVolts(page, register) {
  return measuredValue("voltage", cardWord(page, register) * ADC_VOLTS_PER_COUNT);
}

function vinVolts(page) {
  return measuredValue("voltage", cardWord(page, card_VIN) * CARD_VIN_VOLTS_PER_COUNT);
}

function fpgaMonitorVolts(page, register) {
  return measuredValue("voltage", fpgaMonitorCounts(page, register) * FPGA_VOLTS_PER_COUNT);
}

function junctionDegrees(page) {
  return measuredValue("temperature",
    fpgaMonitorCounts(page, msCard_JUNCTION_TEMPERATURE) * FPGA_DEGREES_PER_COUNT + FPGA_DEGREES_OFFSET);
}

function broadRail(nominal) {
  return railLimits(nominal, RAIL_BROAD_ALARM, RAIL_BROAD_WARNING);
}

function fineRail(nominal) {
  return railLimits(nominal, RAIL_FINE_ALARM, RAIL_FINE_WARNING);
}

// A hidden rail is simply absent on cards whose microcontroller knows it, and a fault on those
// that still report it.
function hiddenRailClass(page) {
  var firmware = registerByte(page, card_MICRO_FIRMWARE);
  if (!isNumber(firmware)) {
    return STATUS_OFF;
  }
  return firmware >= HIDDEN_RAIL_FIRMWARE ? STATUS_OFF : STATUS_ERROR;
}

// A measured row: value, lamp and the alarm limits, all in the form of their `kind` ("voltage",
// "temperature": measuredText). `measure(page)` gives the value, NaN when it cannot be read, or
// HIDDEN_RAIL.
function measuredRow(label, id, measure, limits, kind) {
  return [
    label,
    textCell(id, function (side) {
      var value = measure(side.page);
      if (value === HIDDEN_RAIL) {
        return textResult(NOT_APPLICABLE);
      }
      return textResult(measuredText(kind, value));
    }, { numeric: true }),
    lampCell(id + "_status", function (side) {
      var value = measure(side.page);
      return value === HIDDEN_RAIL ? namedLamp(label, hiddenRailClass(side.page)) :
        judgedLamp(label, kind, value, limits, false);
    }),
    { limit: measuredText(kind, limits.lowAlarm) },
    { limit: measuredText(kind, limits.highAlarm) }
  ];
}

var MEASURED_WIDTHS = [27, 19, 14, 20, 20];

function supplySection(rows) {
  return { title: "Supply Voltages", columns: ["Rail", "Value", "Status", "Low Limit", "High Limit"],
    widths: MEASURED_WIDTHS, rows: rows };
}

// The rails of the medium-speed cards (EX, VDX); `rail1V8` and `rail1V0` measure the two rails
// a card may hide.
function msCardSupplySection(rail1V8, rail1V0) {
  return supplySection([
    measuredRow("VIN", "vin", vinVolts, VIN_LIMITS, "voltage"),
    measuredRow("+3.3 V", "rail_3v3", function (page) { return adcVolts(page, msCard_3V3); },
      broadRail(3.3), "voltage"),
    measuredRow("+1.8 V", "rail_1v8", rail1V8, fineRail(1.8), "voltage"),
    measuredRow("+1.2 V", "rail_1v2", function (page) { return adcVolts(page, msCard_1V2); },
      fineRail(1.2), "voltage"),
    measuredRow("+1.0 V", "rail_1v0", rail1V0, fineRail(1.0), "voltage"),
    measuredRow("FPGA VCCAUX", "vccaux", function (page) { return fpgaMonitorVolts(page, msCard_VCCAUX); },
      fineRail(1.8), "voltage"),
    measuredRow("FPGA VCCINT", "vccint", function (page) { return fpgaMonitorVolts(page, msCard_VCCINT); },
      fineRail(1.0), "voltage"),
    measuredRow("FPGA VCCBRAM", "vccbram", function (page) { return fpgaMonitorVolts(page, msCard_VCCBRAM); },
      fineRail(1.0), "voltage")
  ]);
}

function temperatureSection() {
  return {
    title: "Temperature",
    columns: ["Sensor", "Value", "Status", "Low Limit", "High Limit"],
    widths: MEASURED_WIDTHS,
    rows: [measuredRow("FPGA Junction", "fpga_junction", junctionDegrees, JUNCTION_LIMITS, "temperature")]
  };
}

// ---------------------------------------------------------------------------------------------
// Serial channels

function serialProtocolText(protocol) {
  return protocol === null ? NO_DATA : protocol;
}

// Termination applies to the balanced protocols only.
function terminationText(protocol, enabled) {
  if (protocol === null) {
    return NO_DATA;
  }
  if (protocol !== "RS-422" && protocol !== "RS-485") {
    return NOT_APPLICABLE;
  }
  if (enabled === null) {
    return NO_DATA;
  }
  return enabled ? "ENABLED" : "DISABLED";
}

// One serial channel row. `channel` gives, for a side: protocol(side) (null when unread),
// termination(side) (true, false or null), timeout(side) (the RS-485 time-out in μs, NaN when
// unread) and the Tx and Rx lamps.
function serialRow(label, id, channel) {
  return [
    label,
    lampCell(id + "_tx", channel.txLamp),
    lampCell(id + "_rx", channel.rxLamp),
    textCell(id + "_protocol", function (side) {
      return textResult(serialProtocolText(channel.protocol(side)));
    }, { initial: "PROTOCOL" }),
    textCell(id + "_termination", function (side) {
      return textResult(terminationText(channel.protocol(side), channel.termination(side)));
    }, { initial: "TERMINATION" }),
    textCell(id + "_timeout", function (side) {
      var protocol = channel.protocol(side);
      if (protocol === null) {
        return textResult(NO_DATA);
      }
      return textResult(protocol === "RS-485" ? measuredText("timeout", channel.timeout(side)) : NOT_APPLICABLE);
    }, { initial: "TIMEOUT", numeric: true })
  ];
}

function serialSection(rows) {
  return { title: "Serial Info", columns: ["Channel", "Tx", "Rx", "Protocol", "120 Ω Termination", "Timeout"],
    widths: [17, 7, 7, 20, 30, 19], rows: rows };
}

// ---------------------------------------------------------------------------------------------
// LED headers (register card_LED_HEADER, pins J9:2 to J9:9 at bits 0 to 7, active low)

var LED_HEADER_WIDTHS = [75, 25];
var LED_HEADER_PINS = [2, 3, 4, 5, 6, 7, 8, 9];
var EXPANSION_FAULT_NAME = "Expansion Fault";

function ledHeaderName(pin, name) {
  return "J9:" + pin + ": " + name;
}

function pinMask(pin) {
  return 1 << (pin - 2);
}

// Header rows whose names follow the card's LED option: names(page) gives the eight names (or
// null while the option register is unread). An active pin lights green, or red when it
// carries the expansion fault.
function optionLedHeaderSection(names) {
  return {
    title: "LED Headers",
    columns: ["Pin", "Status"],
    widths: LED_HEADER_WIDTHS,
    rows: LED_HEADER_PINS.map(function (pin, index) {
      return [
        textCell("led_j9_" + pin + "_name", function (side) {
          var list = names(side.page);
          return textResult(ledHeaderName(pin, list ? list[index] : NO_DATA));
        }, { initial: ledHeaderName(pin, NO_DATA), label: true }),
        lampCell("led_j9_" + pin, function (side) {
          var list = names(side.page);
          var lit = list && list[index] === EXPANSION_FAULT_NAME ? STATUS_ERROR : STATUS_GOOD;
          return lampWhenClear(side.page, card_LED_HEADER, pinMask(pin), lit);
        })
      ];
    })
  };
}

// The classic list when the option bit is clear, the other one when it is set.
function ledOptionNames(page, register, mask, classic, other) {
  var otherOption = registerBit(page, register, mask);
  if (otherOption === null) {
    return null;
  }
  return otherOption ? other : classic;
}

// ---------------------------------------------------------------------------------------------
// The screen

function cardQuery() {
  var module = getQueryStringParam("module");
  var position = Number(getQueryStringParam("card"));
  if ((module !== "local" && module !== "remote") || CARD_POSITIONS.indexOf(position) === -1) {
    return null;
  }
  return { module: module, slot: getQueryStringParam("slot"), card: position };
}

// The near and far status pages of the card at `position` of its slot.
function cardSides(screen, position) {
  return CARD_SIDES.map(function (side) {
    return { module: side.module, column: side.column,
      page: getStatusPage(screen.slot, position, side.module) };
  });
}

function cardElementId(side, cell) {
  return side.module + "_" + cell.id;
}

function forEachCell(screen, visit) {
  screen.sections.forEach(function (section) {
    section.rows.forEach(function (row) {
      row.forEach(function (cell) {
        if (typeof cell === "object" && cell.translate) {
          visit(cell);
        }
      });
    });
  });
}

function cardstatus_specs(screen, position) {
  var view = this;
  this.screen = screen;
  this.position = position;
  this.sides = cardSides(screen, position);
  var pages = this.sides.map(function (side) { return side.page; });
  this.dataset = {
    oneshot: { local: [[], []], remote: [[], []] },
    refresh: { local: [pages, []], remote: [[], []] }
  };
  this.elements = [{
    id: "",
    pages: pages,
    operation: function () {
      view.completePreload();
    }
  }];
}

cardstatus_specs.prototype.cellElements = function (once) {
  var elements = [];
  var screen = this.screen;
  this.sides.forEach(function (side) {
    forEachCell(screen, function (cell) {
      if (Boolean(cell.once) !== once || (cell.nearOnly && side.module !== "local")) {
        return;
      }
      elements.push({
        id: cardElementId(side, cell),
        page: side.page,
        translate: function () { return cell.translate(side); }
      });
    });
  });
  return elements;
};

cardstatus_specs.prototype.completePreload = function () {
  completeStatusPreload();
  var elements = this.cellElements(false);
  elements.forEach(translateSpecsElement);
  this.elements = elements;
  this.cellElements(true).forEach(translateSpecsElement);
};

function cardSettingsAddress(screen, position) {
  return withQuery(CARD_SETTINGS_SCREENS[screen.card],
    { module: getQueryStringParam("module"), slot: getQueryStringParam("slot"), card: position });
}

function wireCardButtons(screen, position) {
  var address = cardSettingsAddress(screen, position);
  onLiveClick("settings_button", function () {
    window.location.href = address;
  });
  if (screen.resets) {
    onLiveClick("reset_local_statistics", function () { resetStatistics("localexpansion", position); });
    onLiveClick("reset_remote_statistics", function () { resetStatistics("remoteexpansion", position); });
  }
}

// ---------------------------------------------------------------------------------------------
// Building the page

function newButton(id, text, live) {
  var button = newElement("button", live ? BUTTON_LIVE : BUTTON_GREY, text);
  button.id = id;
  button.type = "button";
  return button;
}

function buildCellElement(side, cell) {
  var kind = cell.label ? "label" : "value-cell";
  var td = newElement("td", cell.lamp ? "lamp-cell" : kind + (cell.numeric ? " numeric" : ""));
  if (cell.nearOnly && side.module !== "local") {
    return td;
  }
  var content = cell.lamp ? newElement("span", STATUS_OFF) : newElement("span", "value", cell.initial);
  content.id = cardElementId(side, cell);
  td.appendChild(content);
  return td;
}

// A cell of the row: a fixed label (a text), a fixed limit or a value the pages fill in.
function buildRowCell(side, cell) {
  if (typeof cell !== "object") {
    return newElement("td", "label", cell);
  }
  return cell.limit ? newElement("td", "limit", cell.limit) : buildCellElement(side, cell);
}

function buildSectionTable(side, section) {
  var table = newElement("table", "value-table card-table");
  // Fixed column widths: values change with every refresh, the layout never does.
  var columns = table.appendChild(newElement("colgroup"));
  section.columns.forEach(function (heading, index) {
    var col = columns.appendChild(newElement("col"));
    col.style.width = (section.widths ? section.widths[index] : 100 / section.columns.length) + "%";
  });
  if (section.columns.some(Boolean)) {
    var headRow = newElement("tr");
    section.columns.forEach(function (heading) {
      headRow.appendChild(newElement("th", "", heading));
    });
    table.appendChild(newElement("thead")).appendChild(headRow);
  }
  var body = table.appendChild(newElement("tbody"));
  section.rows.forEach(function (row) {
    var tr = body.appendChild(newElement("tr"));
    if (row.some(function (cell) { return cell.nearOnly; }) && side.module !== "local") {
      // Kept, not left out, so that the rows of both columns stay side by side.
      tr.className = "near-only";
    }
    row.forEach(function (cell) {
      tr.appendChild(buildRowCell(side, cell));
    });
  });
  return table;
}

function buildColumn(screen, side) {
  var column = newElement("section", "status-column card-column");
  if (side.module === "remote") {
    // The header marks this container when the uplink fails: its values are then stale.
    column.id = "remote_statistics";
  }
  column.appendChild(newElement("h2", "", side.column + " " + screen.card));
  screen.sections.forEach(function (section) {
    var block = column.appendChild(newElement("div", "card-section"));
    block.appendChild(newElement("h3", "section-title", section.title));
    block.appendChild(buildSectionTable(side, section));
  });
  return column;
}

function buildTitle(screen, position) {
  var title = newElement("div", "screen-title");
  var name = title.appendChild(newElement("div", "card-name"));
  var heading = name.appendChild(newElement("h1"));
  heading.appendChild(newElement("span", "", screen.card + ":")).id = "cardName";
  heading.appendChild(document.createTextNode(" "));
  heading.appendChild(newElement("span", "", position ? screen.slotPrefix + position : NO_DATA)).id = "slot_card";
  heading.appendChild(document.createTextNode(" "));
  var indicator = heading.appendChild(newElement("i", REST_CLASS));
  indicator.id = "preload_data";
  indicator.setAttribute("aria-hidden", "true");
  name.appendChild(newElement("div", "slot-caption", "SLOT CARD"));

  var buttons = title.appendChild(newElement("div", "screen-buttons"));
  buttons.appendChild(newButton("backButton", "Back", true)).onclick = backToStackView;
  buttons.appendChild(newButton("settings_button", "Modify " + screen.card + " Settings", false));
  if (screen.resets) {
    buttons.appendChild(newButton("reset_local_statistics", "Reset All " + screen.card + " Console Stats", false));
    buttons.appendChild(newButton("reset_remote_statistics", "Reset All " + screen.card + " Remote Stats", false));
  }
  return title;
}

function buildCardStatusPage(screen, sides, position) {
  var root = document.getElementById("card_status");
  root.appendChild(buildTitle(screen, position));
  root.appendChild(newElement("div", "debug-comms")).id = "serial_data";
  var columns = root.appendChild(newElement("main", "status-columns"));
  sides.forEach(function (side) {
    columns.appendChild(buildColumn(screen, side));
  });
}

// A screen opened without a valid side and position has nothing to read: it shows its frame
// with every value "ND" and never polls.
function startCardStatusScreen(screen) {
  var query = cardQuery();
  var position = query ? query.card : null;
  var sides = query ? cardSides(screen, position) : CARD_SIDES.map(function (side) {
    return { module: side.module, column: side.column, page: null };
  });
  buildCardStatusPage(screen, sides, position);
  if (!query) {
    document.body.style.visibility = "visible";
    return null;
  }
  wireCardButtons(screen, position);
  var cardSpecs = new cardstatus_specs(screen, position);
  startStatusScreen();
  return cardSpecs;
}
