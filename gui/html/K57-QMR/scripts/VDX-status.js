// Status of a K57 VDX medium-speed video and serial expansion card: the near and the far card of
// one MS position side by side, each from its own status page.

var VDX_FPGA_FIRMWARE = "K57-1017-00";
// Revision names by hardware code (the upper nibble of VDX_HWRevision).
var VDX_REVISION_NAMES = { 0x00: "3 Or Earlier", 0x10: "4", 0x30: "5" };

function vdxRevisionName(page) {
  var revision = revisionOf(page, VDX_HWRevision, VDX_REVISION_NAMES, "Unknown");
  return typeof revision === "string" ? revision : undefined;
}

function vdxSerialConfigRegister(channel) {
  return Base_Serial_ConfigReg + VDX_Serial_Stride * (channel - 1);
}

// Serial activity is active high: Rx of channel c at bit c-1, Tx at bit c+3.
function vdxSerialChannel(channel) {
  var register = vdxSerialConfigRegister(channel);
  var rxMask = 1 << (channel - 1);
  return {
    txLamp: function (side) {
      return lampWhenSet(side.page, VDX_Serial_Activity, rxMask << VDX_TX_SHIFT, STATUS_GOOD);
    },
    rxLamp: function (side) { return lampWhenSet(side.page, VDX_Serial_Activity, rxMask, STATUS_GOOD); },
    protocol: function (side) {
      return isNumber(registerByte(side.page, register)) ? CalculateVDXProtocol(side.page, register) : null;
    },
    termination: function (side) { return registerBit(side.page, register, serial_TERMINATION); },
    // The fixed time-outs come back as texts, a programmed one as a number.
    timeout: function (side) { return Number(CalculateVDXTimeout(side.page, register)); }
  };
}

var VDX_SERIAL_ROWS = [1, 2, 3, 4].map(function (channel) {
  return serialRow("Ch. " + channel, "serial" + channel, vdxSerialChannel(channel));
});

var VDX_VIDEO_CHANNELS = [
  { absent: VDX_VIDEO1_ABSENT, enabled: VIDEO1_ENABLED, input: VIDEO1_INPUT },
  { absent: VDX_VIDEO2_ABSENT, enabled: VIDEO2_ENABLED, input: VIDEO2_INPUT }
];

function vdxDirection(page, video) {
  var enabled = registerBit(page, Video_Configuration, video.enabled);
  if (enabled === null) {
    return NO_DATA;
  }
  return enabled ? "ENABLED " + bitText(page, Video_Configuration, video.input, "INPUT", "OUTPUT") : "DISABLED";
}

var VDX_VIDEO_SECTION = {
  title: "Analog Video",
  columns: ["Channel", "Status", "Direction"],
  widths: [25, 20, 55],
  rows: VDX_VIDEO_CHANNELS.map(function (video, index) {
    var id = "video" + (index + 1);
    return [
      "Ch. " + (index + 1),
      lampCell(id, function (side) {
        return lampWhenClear(side.page, VDX_Video_Expansion_Link_Statuses, video.absent, STATUS_GOOD);
      }),
      textCell(id + "_direction", function (side) { return textResult(vdxDirection(side.page, video)); })
    ];
  })
};

var VDX_LINK_SECTION = {
  title: "Expansion Link",
  columns: MS_CARD_LINK_COLUMNS,
  widths: MS_CARD_LINK_WIDTHS,
  rows: [msCardLinkRow("Expansion Link", "link", MS_CARD_LINK)]
};

var VDX_LED_CLASSIC = ["Video 1 Present", "Video 2 Present", "Serial Channel 1 Act.",
  "Serial Channel 2 Act.", "Serial Channel 3 Act.", "Serial Channel 4 Act.", "Expansion Link",
  EXPANSION_FAULT_NAME];
var VDX_LED_OTHER = ["Expansion Link", EXPANSION_FAULT_NAME, "Video 1 Present", "Video 2 Present",
  "Serial Channel 1 Act.", "Serial Channel 2 Act.", "Serial Channel 3 Act.", "Serial Channel 4 Act."];

function vdxLedNames(page) {
  return ledOptionNames(page, Video_Configuration, LED_OPTION_B, VDX_LED_CLASSIC, VDX_LED_OTHER);
}

var VDX_STATUS = {
  card: "VDX",
  slot: Med_Speed,
  slotPrefix: "MS",
  resets: true,
  sections: [
    msCardIdentification(function () { return VDX_FPGA_FIRMWARE; }, vdxRevisionName, [msCardModeRow()]),
    msCardSupplySection(function (page) { return adcVolts(page, card_1V8); },
      function (page) { return adcVolts(page, card_1V0); }),
    temperatureSection(),
    VDX_LINK_SECTION,
    VDX_VIDEO_SECTION,
    serialSection(VDX_SERIAL_ROWS),
    optionLedHeaderSection(vdxLedNames)
  ]
};

var specs = startCardStatusScreen(VDX_STATUS);
