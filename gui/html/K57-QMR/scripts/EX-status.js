// Status of a K57 EX medium-speed Ethernet expansion card: the near and the far card of one MS
// position side by side, each from its own status page.

var EX_FPGA_FIRMWARE_OLD = "K57-1016-00";
var EX_FPGA_FIRMWARE_NEW = "K57-1016-01";
var EX_REVISION_NAMES = { 4: "4 or Earlier", 5: "5 or 6", 7: "7 or 8" };

function exRevision(page) {
  return getHardwareRevisionEX(page);
}

// Unknown revisions (newer codes) run the newer firmware too.
function exFpgaFirmware(page) {
  var revision = exRevision(page);
  if (!isNumber(revision)) {
    return NO_DATA;
  }
  return revision >= EX_NEW_FIRMWARE_REVISION ? EX_FPGA_FIRMWARE_NEW : EX_FPGA_FIRMWARE_OLD;
}

function exHideableRail(register) {
  return function (page) {
    var revision = exRevision(page);
    if (!isNumber(revision)) {
      return NaN;
    }
    return revision >= EX_HIDDEN_RAILS_REVISION ? HIDDEN_RAIL : adcVolts(page, register);
  };
}

// ---------------------------------------------------------------------------------------------
// Copper ports. Cards of hardware code EX_ALT_PHY_HW_CODE report link and speed/duplex in two
// registers; the others report link, speed and duplex in one.

var EX_PORTS = [
  { linkAlt: EX_CU1_LINK_STATUS_ALT, link: EX_CU1_LINK_STATUS, speedAlt: EX_CU1_SPEED_DUPLEX_ALT,
    masterSlave: EX_CU1_MASTER_SLAVE, txDropped: EX_CU1_TX_DROPPED, rxDropped: EX_CU1_RX_DROPPED,
    speedSync: EX_PHY1_CONFIG_2, activity: EX_CU1_ACTIVITY },
  { linkAlt: EX_CU2_LINK_STATUS_ALT, link: EX_CU2_LINK_STATUS, speedAlt: EX_CU2_SPEED_DUPLEX_ALT,
    masterSlave: EX_CU2_MASTER_SLAVE, txDropped: EX_CU2_TX_DROPPED, rxDropped: EX_CU2_RX_DROPPED,
    speedSync: EX_PHY2_CONFIG_2, activity: EX_CU2_ACTIVITY }
];

// The registers of a port on this card: { code, link, speed }, or null while the hardware
// code is unread.
function exPortRegisters(page, port) {
  var code = cardHardwareCode(page);
  if (!isNumber(code)) {
    return null;
  }
  var alternative = code === EX_ALT_PHY_HW_CODE;
  return { alternative: alternative, link: alternative ? port.linkAlt : port.link,
    speed: alternative ? port.speedAlt : port.link };
}

// true, false, or null when unknown.
function exPortLinked(page, port) {
  var registers = exPortRegisters(page, port);
  return registers ? registerBit(page, registers.link, EX_LINK_UP) : null;
}

// A port value that only means something while the port has a link.
function exLinkedText(page, port, decode) {
  var linked = exPortLinked(page, port);
  if (linked === null) {
    return NO_DATA;
  }
  return linked ? decode(exPortRegisters(page, port)) : "UNKNOWN";
}

function exLinkSpeed(page, port) {
  return exLinkedText(page, port, function (registers) {
    var speed = registerByte(page, registers.speed);
    if (!isNumber(speed)) {
      return NO_DATA;
    }
    if (registers.alternative) {
      if (!(speed & EX_ALT_SPEED_FAST)) {
        return "10BASE-T";
      }
      return speed & EX_ALT_SPEED_GIGABIT ? "1000BASE-T" : "100BASE-Tx";
    }
    if (speed & EX_SPEED_1000) {
      return "1000BASE-T";
    }
    return speed & EX_SPEED_100 ? "100BASE-Tx" : "10BASE-T";
  });
}

function exLinkDuplex(page, port) {
  return exLinkedText(page, port, function (registers) {
    var mask = registers.alternative ? EX_ALT_FULL_DUPLEX : EX_FULL_DUPLEX;
    return bitText(page, registers.speed, mask, "FULL DUPLEX", "HALF DUPLEX");
  });
}

function exMasterSlave(page, port) {
  return exLinkedText(page, port, function () {
    return bitText(page, port.masterSlave, EX_MASTER, "MASTER", "SLAVE");
  });
}

function exSpeedSync(page, port) {
  var config = registerByte(page, port.speedSync);
  if (!isNumber(config)) {
    return NO_DATA;
  }
  return (config & EX_CONFIG2_RLSS) === EX_CONFIG2_RLSS ? "ENABLED" : "DISABLED";
}

// A row with one cell per port.
function exPortRow(label, id, cell) {
  return [label].concat(EX_PORTS.map(function (port, index) {
    return cell("cu" + (index + 1) + "_" + id, port);
  }));
}

function exPortText(label, id, decode, options) {
  return exPortRow(label, id, function (cellId, port) {
    return textCell(cellId, function (side) { return textResult(decode(side.page, port)); }, options);
  });
}

var EX_ETHERNET_SECTION = {
  title: "Ethernet",
  columns: ["", "Channel 1", "Channel 2"],
  widths: [38, 31, 31],
  rows: [
    exPortRow("Link", "link", function (cellId, port) {
      return lampCell(cellId, function (side) {
        return lampResult(exPortLinked(side.page, port) === true ? STATUS_GOOD : STATUS_OFF);
      });
    }),
    exPortRow("Activity", "activity", function (cellId, port) {
      return lampCell(cellId, function (side) {
        return lampWhenClear(side.page, card_LED_HEADER, port.activity, STATUS_GOOD);
      });
    }),
    exPortText("Link Speed", "link_speed", exLinkSpeed),
    exPortText("Link Duplex", "link_duplex", exLinkDuplex),
    exPortText("Master/Slave", "master_slave", exMasterSlave),
    exPortText("Tx Packets Dropped", "tx_dropped", function (page, port) {
      return countText(unsignedCount32(page, port.txDropped));
    }, { numeric: true }),
    exPortText("Rx Packets Dropped", "rx_dropped", function (page, port) {
      return countText(unsignedCount32(page, port.rxDropped));
    }, { numeric: true }),
    exPortText("Remote Link Speed Sync", "speed_sync", exSpeedSync, { nearOnly: true })
  ]
};

// ---------------------------------------------------------------------------------------------
// Expansion links: link 1 on the link status register, link 2 on the LED header register.

var EX_LINK2 = { register: card_LED_HEADER, ready: EX_LINK2_READY, fault: EX_LINK2_FAULT,
  count: function (page) {
    return scatteredCount(page, [EX_Link2_Loss_Count_0, EX_Link2_Loss_Count_1, EX_Link2_Loss_Count_2,
      EX_Link2_Loss_Count_3]);
  } };

var EX_LINK_SECTION = {
  title: "Expansion Links",
  columns: MS_CARD_LINK_COLUMNS,
  widths: MS_CARD_LINK_WIDTHS,
  rows: [msCardLinkRow("Link 1", "link1", MS_CARD_LINK), msCardLinkRow("Link 2", "link2", EX_LINK2)]
};

// ---------------------------------------------------------------------------------------------
// LED headers: fixed names, each with its own bit of the LED header register.

var EX_LED_HEADERS = [
  { pin: 2, name: "Expansion 1 Link", mask: bit4, lit: STATUS_GOOD },
  { pin: 3, name: "Expansion 1 Fault", mask: bit5, lit: STATUS_ERROR },
  { pin: 4, name: "Expansion 2 Link", mask: bit6, lit: STATUS_GOOD },
  { pin: 5, name: "Expansion 2 Fault", mask: bit7, lit: STATUS_ERROR },
  { pin: 6, name: "CU1 Activity", mask: bit1, lit: STATUS_GOOD },
  { pin: 7, name: "CU1 Link", mask: bit0, lit: STATUS_GOOD },
  { pin: 8, name: "CU2 Activity", mask: bit3, lit: STATUS_GOOD },
  { pin: 9, name: "CU2 Link", mask: bit2, lit: STATUS_GOOD }
];

var EX_LED_SECTION = {
  title: "LED Headers",
  columns: ["Pin", "Status"],
  widths: LED_HEADER_WIDTHS,
  rows: EX_LED_HEADERS.map(function (header) {
    return [
      ledHeaderName(header.pin, header.name),
      lampCell("led_j9_" + header.pin, function (side) {
        return lampWhenClear(side.page, card_LED_HEADER, header.mask, header.lit);
      })
    ];
  })
};

var EX_STATUS = {
  card: "EX",
  slot: Med_Speed,
  slotPrefix: "MS",
  resets: true,
  sections: [
    msCardIdentification(exFpgaFirmware, function (page) {
      var revision = exRevision(page);
      if (!isNumber(revision)) {
        return undefined;
      }
      return EX_REVISION_NAMES[revision] || "Unknown";
    }, [
      msCardModeRow(),
      ["Expansion Mode (Dual or Single)", textCell("expansion_mode", function (side) {
        return textResult(bitText(side.page, EX_Config_Settings_1, EX_DUAL_EXPANSION, "DUAL", "SINGLE"));
      })]
    ]),
    msCardSupplySection(exHideableRail(card_1V8), exHideableRail(card_1V0)),
    temperatureSection(),
    EX_LINK_SECTION,
    EX_ETHERNET_SECTION,
    EX_LED_SECTION
  ]
};

var specs = startCardStatusScreen(EX_STATUS);
