// Register constants of the K57 units: the page address space the console reaches, the QMR
// motherboard's registers and values, the registers every expansion card shares, and the SFP
// transceiver layout. Every screen that runs the page runtime loads this script first (the QMS2
// and XFP screens too: the runtime stores and flags their pages by these names); a card's own
// registers are in its script (EX-, VDX-, DX-enumerations), the QMS2 and XFP boards' bytes in
// QMS- and XFP-enumerations. The simulated unit checks its board models against these values
// (varen-unitsim --print-register-map), so change a value here only together with the model.
//
// Plain page globals, declared with var; names are written as the unit's documentation has them.

// ---------------------------------------------------------------------------------------------
// Page addresses. The far side of a QMR link answers through the near console at the near
// address plus FAR_SIDE_OFFSET.

var FAR_SIDE_OFFSET = 0x20;

var consoleSFP_A0 = 0x38; // SFP serial identification
var consoleSFP_A2 = 0x39; // SFP diagnostics
var consoleEEPROM6 = 0x40; // motherboard settings memory
var consoleEEPROM7 = 0x41; // motherboard identification memory
var consoleFPGA0 = 0x42; // motherboard status
var consoleFPGA1 = 0x43; // motherboard control and measurements
var consolePHY_READ = 0x44; // Ethernet PHY registers, read window
var consolePHY_WRITE = 0x45; // Ethernet PHY registers, write window

var remoteSFP_A0 = 0x58;
var remoteSFP_A2 = 0x59;
var remoteEEPROM6 = 0x60;
var remoteEEPROM7 = 0x61;
var remoteFPGA0 = 0x62;
var remoteFPGA1 = 0x63;
var remotePHY_READ = 0x64;
var remotePHY_WRITE = 0x65;

// Low-speed (LS) positions 1-4: the DX card's own page, near side.
var dx_page1 = 0x46;
var dx_page2 = 0x47;
var dx_page3 = 0x48;
var dx_page4 = 0x49;
var dx_pages = [dx_page1, dx_page2, dx_page3, dx_page4];

// Medium-speed (MS) positions 1-4: the EX or VDX card's status page and, one above it, its
// settings page, near side.
var MS_status_page1 = 0x4A;
var MS_status_page2 = 0x4C;
var MS_status_page3 = 0x4E;
var MS_status_page4 = 0x50;
var expansionStatusPages = [MS_status_page1, MS_status_page2, MS_status_page3, MS_status_page4];
var MS_settings_page1 = 0x4B;
var MS_settings_page2 = 0x4D;
var MS_settings_page3 = 0x4F;
var MS_settings_page4 = 0x51;
var expansionSettingsPages = [MS_settings_page1, MS_settings_page2, MS_settings_page3,
  MS_settings_page4];

// Offsets from a medium-speed card's near status page S: its settings page, its far status page.
var EX_Console_Setting = 0x01;
var EX_Remote_Status = 0x20;
var VDX_Console_Setting = 0x01;
var VDX_Remote_Status = 0x20;

// The pages a system snapshot refreshes (all of them, in order), and those a stack
// configuration is read from and written to.
var firstRelevantPage = 0x38;
var lastRelevantPage = 0x77;
var configurationWritePages = [
  consoleEEPROM6, consoleFPGA0, consoleFPGA1, dx_page1, dx_page2, dx_page3, dx_page4,
  MS_status_page1, MS_status_page2, MS_status_page3, MS_status_page4,
  remoteEEPROM6, remoteFPGA0, remoteFPGA1,
  dx_page1 + FAR_SIDE_OFFSET, dx_page2 + FAR_SIDE_OFFSET, dx_page3 + FAR_SIDE_OFFSET,
  dx_page4 + FAR_SIDE_OFFSET, MS_status_page1 + FAR_SIDE_OFFSET,
  MS_status_page2 + FAR_SIDE_OFFSET, MS_status_page3 + FAR_SIDE_OFFSET,
  MS_status_page4 + FAR_SIDE_OFFSET
];

// QMS2 board: optics and board memory behind its I2C multiplexer.
var A0Addr = 0x50; // first optical channel, serial identification
var A2Addr = 0x51; // first optical channel, diagnostics
var QMS_EEPROM = 0x57; // board memory
var B0Addr = 0x58; // second optical channel of a dual (non-MSA) module
var B2Addr = 0x59;

// Cache slots of the replies to "i" and "t", which address no page (QMS2 and XFP boards).
var idata = 0x55;
var tdata = 0x56;

// ---------------------------------------------------------------------------------------------
// Writes: lock, unlock, settings valid, triggers

var WRITE_UNLOCK_VALUE = 0x3C; // opens a write lock while its lock register holds it
var WRITE_LOCK_VALUE = 0x00;
var SETTINGS_VALID = 0x01;
var TRIGGER_CLEAR = 0x00;
var TRIGGER_SET = 0x01;

// Console FPGA1 (consoleFPGA1) registers.
var fpga1_SETTINGS_VALID = 0x01;
var Unlock_Offs = 0x06; // motherboard write lock
// Statistics reset bit 0, near and far side; the same registers on an EX or VDX settings page.
var CONSOLE_STATS_RESET = 0x07;
var REMOTE_STATS_RESET = 0x87;
// Video test generator override (volatile): byte 1, byte 2.
var fpga1_VIDEO_GENERATOR_1 = 0x08;
var fpga1_VIDEO_GENERATOR_2 = 0x10;
var fpga1_MICRO_FIRMWARE = 0x40;
// Supply measurements, 16 bits little-endian.
var fpga1_1V0 = 0x43;
var fpga1_1V2 = 0x45;
var fpga1_2V5 = 0x47;
var fpga1_VIN = 0x49;
var fpga1_3V3 = 0x51;
// Far settings window: the far card's configuration byte, copied into remoteEEPROM6 at
// eeprom6_CONFIGURATIONS when the trigger goes from clear to set.
var remote_SETTINGS_REG = 0x82;
var remote_SETTINGS_TRIGGER = 0x83;

// ---------------------------------------------------------------------------------------------
// Motherboard settings memory (consoleEEPROM6; far values of both cards live here too except
// the far configuration byte, which is read from remoteEEPROM6)

var eeprom6_CONFIGURATIONS = 0x01;
var config_REMOTE = 0x01; // card mode: set Remote, clear Console
var config_VIDEO_INPUT = 0x02; // video direction: set Input, clear Output
var config_EQ_BOOST = 0x10; // equalizer gain: set Boost, clear Auto
var config_EQ_BYPASS = 0x20;
var config_SQUELCH_ADJUST = 0x40;

// Default video test generator: byte 1, byte 2.
var eeprom6_VIDEO_GENERATOR_1 = 0x02;
var eeprom6_VIDEO_GENERATOR_2 = 0x03;
// Video test generator bytes, default and override alike. Byte 1: enable, pattern, format code
// (its meaning depends on the signal type and speed), signal type.
var videoGen_ENABLED = 0x01;
var videoGen_PATTERN_MASK = 0x06;
var videoGen_PATTERN_SHIFT = 1;
var videoGen_PATTERN_COLOR_BARS = 0x00;
var videoGen_PATTERN_CHECKFIELD = 0x01;
var videoGen_FORMAT_MASK = 0x38;
var videoGen_FORMAT_SHIFT = 3;
var videoGen_SD_FORMAT_MASK = 0x08; // SD-SDI uses only the lowest bit of the format code
var videoGen_TYPE_MASK = 0xC0;
var videoGen_TYPE_HD_SDI = 0x00;
var videoGen_TYPE_SD_SDI = 0x40;
var videoGen_TYPE_3G_SDI = 0x80;
// Byte 2: set for the 1/1.001 rates; the pattern bits the two selectable patterns clear.
var videoGen2_FRACTIONAL_RATE = 0x01;
var videoGen2_PATTERN_MASK = 0x0E;

var eeprom6_CONSOLE_ETHERNET = 0x08;
var eeprom6_REMOTE_ETHERNET = 0x09;
var ethernet_NO_10BT_FULL = 0x01; // set: not advertised
var ethernet_NO_100BT_FULL = 0x02;
var ethernet_NO_1000BT_FULL = 0x04;
var ethernet_PREFERENCE = 0x08; // set Master, clear Slave
var ethernet_MANUAL_SET = 0x10; // set Manual, clear Automatic master/slave
var ethernet_NO_10BT_HALF = 0x20;
var ethernet_NO_100BT_HALF = 0x40;
var ethernet_NO_1000BT_HALF = 0x80;

// LED header direction, bit n-2 for header J9:n: set Output, clear Input.
var eeprom6_CONSOLE_LEDDIR = 0x0A;
var eeprom6_REMOTE_LEDDIR = 0x0B;

var eeprom6_CONSOLE_ADV_ENET_SETTINGS = 0x0C;
var eeprom6_REMOTE_ADV_ENET_SETTINGS = 0x0D;
var advEthernet_RLSS = 0x03; // both bits: Remote Link Speed Sync on (near register only)
var advEthernet_TRADE_HD_FOR_GBE = 0x08;
var advEthernet_FORCED = 0x10; // forced, not auto-negotiated

// Low-speed card type, bit ch-1 for channel ch: set K57-DX, clear K57-AX. Both always equal.
var eeprom6_CONSOLE_LSE_SETTINGS = 0x0E;
var eeprom6_REMOTE_LSE_SETTINGS = 0x0F;

// Serial channels: configuration byte, then the 16-bit little-endian programmable time-out.
var eeprom6_CONSOLE_SERIAL1_CONFIG = 0x10;
var eeprom6_CONSOLE_SERIAL1_TIMEOUT = 0x11;
var eeprom6_CONSOLE_SERIAL2_CONFIG = 0x13;
var eeprom6_CONSOLE_SERIAL2_TIMEOUT = 0x14;
var eeprom6_REMOTE_SERIAL1_CONFIG = 0x20;
var eeprom6_REMOTE_SERIAL1_TIMEOUT = 0x21;
var eeprom6_REMOTE_SERIAL2_CONFIG = 0x23;
var eeprom6_REMOTE_SERIAL2_TIMEOUT = 0x24;
// Serial configuration byte, the motherboard's and the VDX card's alike. TTL wins over the
// others; then RS-232, then RS-422; neither is RS-485.
var serial_RS232 = 0x01;
var serial_RS422 = 0x02; // also set for TTL
var serial_TERMINATION = 0x04; // 120 ohm, RS-422 and RS-485 only
var serial_1MS = 0x08; // with serial_FIXED_TURNAROUND: 1 ms, without: 2 us
var serial_ALWAYS_SET = 0x10;
var serial_FIXED_TURNAROUND = 0x20; // clear: the programmed time-out applies
var serial_TTL = 0x40;
var serial_PCBA_REV_10 = 0x80; // set when the card's PCBA revision code is 0x10 or higher
// What a TTL channel becomes on hardware without a TTL driver: RS-485, fixed 2 us turn-around.
var serial_TTL_FALLBACK = serial_ALWAYS_SET | serial_FIXED_TURNAROUND;
// Programmable time-out unit (us per count) and its largest count.
var SERIAL_TIMEOUT_MINIMUM = 0.2692;
var SERIAL_TIMEOUT_MAXIMUM_COUNT = 0xFFFF;

var eeprom6_FOS_SETTINGS = 0x19;
var fos_ENABLED = 0x01;
var fos_AUTOMATIC = 0x02; // clear: Override
var fos_FIBER_A = 0x04; // clear: Fiber B

// Video error threshold, 16 bits little-endian; 0 disables it.
var eeprom6_THRESHOLD_ERR = 0x40;

// A stack configuration carries registers 0x00 up to here (exclusive).
var eeprom6_SETTINGS_LENGTH = 0x46;

// ---------------------------------------------------------------------------------------------
// Motherboard identification memory (consoleEEPROM7): identity texts of IDENTITY_TEXT_LENGTH
// characters each

var eeprom7_SERIAL_NUMBER = 0x00;
var eeprom7_DATE_CODE = 0x10;
var eeprom7_ASSEMBLY_PART_NUMBER = 0x20;
var eeprom7_PCB_PART_NUMBER = 0x30;
var IDENTITY_TEXT_LENGTH = 16;

// ---------------------------------------------------------------------------------------------
// Motherboard status (consoleFPGA0, remoteFPGA0)

var fpga0_REVISION = 0x02;
var statusFOS = 0x03; // console side only
var statusFOS_MANUAL = 0x80; // the fibre switch is in manual mode
var statusFOS_FIBER_A = 0x40; // manual fibre: set Fiber A, clear Fiber B
var fpga0_PCBA_REV = 0x05;
var FIRMWARE_NUMBER_MASK = 0x0F;
var PCBA_CODE_MASK = 0xF0;

var fpga0_LINK_STATUS = 0x06;
var linkStatus_NO_VIDEO = 0x01;
var linkStatus_NO_LIGHT = 0x08; // nothing received on the fibre
var linkStatus_LINK_UP = 0x10; // clear: optical link fault
var linkStatus_ETHERNET = 0x20; // clear: Ethernet packets dropped

// Activity lamps, set = active.
var fpga0_ACTIVITY = 0x07;
var activity_SERIAL1_RX = 0x01;
var activity_SERIAL2_RX = 0x02;
var activity_LSE1_RX = 0x04;
var activity_LSE2_RX = 0x08;
var activity_SERIAL1_TX = 0x10;
var activity_SERIAL2_TX = 0x20;
var activity_LSE1_TX = 0x40;
var activity_LSE2_TX = 0x80;
var fpga0_LSE_ACTIVITY = 0x9C;
var lseActivity_LSE3_RX = 0x01;
var lseActivity_LSE4_RX = 0x02;
var lseActivity_LSE3_TX = 0x04;
var lseActivity_LSE4_TX = 0x08;

var fpga0_ETHERNET_CONFIG = 0x08;
var ethernetConfig_REMOTE = 0x01; // card mode on older firmware
var ethernetConfig_SPEED_CLASS = 0x30; // speed grade; 0 = low speed (L1)
var fpga0_VIDEO_CONFIG = 0x09;
var videoConfig_INPUT = 0x01; // video direction on older firmware
// Bit 0 qualifies the two older-firmware bits above.
var fpga0_MODE_QUALIFIER = 0x0E;

// Video format blocks: mode, rate and lines, level B flags.
var fpga0_VIDEO_INPUT_FORMAT = 0x10;
var fpga0_VIDEO_OUTPUT_FORMAT = 0xC0;
// Within a block: the mode byte, then (at the offsets) the rate and lines byte and the level B
// flags. The other motherboard of the link tells level B too: its opposite block's flag.
var videoFormat_MODE = 0x30; // bits 5-4: 0 HD-SDI, 1 SD-SDI, 2 3G-SDI, 3 unknown
var videoFormat_PROGRESSIVE = 0x40; // clear: interlaced
var videoFormat_RATE_LINES = 1; // low nibble: lines (or NTSC, PAL), high nibble: frame rate
var videoFormat_LEVEL_B = 2;
var levelB_OUTPUT = 0x10;
var levelB_INPUT = 0x20;

// CRC error count, least to most significant byte.
var fpga0_CRC_ERRORS_0 = 0x13;
var fpga0_CRC_ERRORS_1 = 0x5F;
var fpga0_CRC_ERRORS_2 = 0x63;
var fpga0_CRC_ERRORS_3 = 0x67;

// LED header pins J9:2 (bit 0) to J9:9 (bit 7), active low.
var fpga0_LED_HEADER = 0x1F;
var fpga0_LINK_LOSS_COUNT = 0x28; // 32 bits little-endian

// Engineering statistics, 16 bits little-endian unless said otherwise.
var fpga0_SERIAL_TxFILL_LEVEL = 0x2C;
var fpga0_SERIAL_RxFILL_LEVEL = 0x2E;
var fpga0_VIDEOTx_FILL_LEVEL = 0x30;
var fpga0_VIDEORx_FILL_LEVEL = 0x32;
var fpga0_ETHERNET_TxFILL_LEVEL = 0x3C;
var fpga0_ETHERNET_RxFILL_LEVEL = 0x3E;
var fpga0_SERIAL_RxFILL_AFTERWRITE = 0x40;
var fpga0_RxFILL_AFTERWRITE = 0x42;
var fpga0_RxOPTICS_PACKET_COUNT = 0x48; // 32 bits
var fpga0_TxETHERNET_PACKET_COUNT = 0x4C; // 32 bits
var fpga0_REMOTE_CLOCKCOUNT = 0x50;
var fpga0_CONSOLE_CLOCKCOUNT = 0x52;
var fpga0_XO_COUNT = 0x5C; // 32 bits, low 21 bits signed
var fpga0_SERIAL_EOP_COUNT = 0xB8;
var fpga0_EOP_OFFSET = 0xBA;
var fpga0_RxERR_COUNT = 0xC2;
var fpga0_SERIAL_TxDISABLE_PACKETIZER = 0xD0;
var fpga0_SERIAL_RxREAD_ALLOWED = 0xD2;

var fpga0_FOS_ERROR_COUNT = 0x64; // 16 bits little-endian
var fpga0_TX_PACKETS_DROPPED = 0x80; // 32 bits little-endian
var fpga0_RX_PACKETS_DROPPED = 0x90;

// FPGA system monitor, 16 bits little-endian shifted right by FPGA_MONITOR_SHIFT.
var fpga0_DEVICE_DNA = 0xA0; // 8 bytes, shown from the last down to the first
var DEVICE_DNA_LENGTH = 8;
var fpga0_JUNCTION_TEMPERATURE = 0xA8;
var fpga0_VCCINT = 0xAA;
var fpga0_VCCAUX = 0xAC;
var fpga0_VCCBRAM = 0xAE;

// ---------------------------------------------------------------------------------------------
// Ethernet PHY read window (consolePHY_READ, remotePHY_READ)

var phy_POWER = 0x01;
var phy_POWERED_DOWN = 0x08;
var phy_LINK = 0x02;
var phy_LINK_UP = 0x04;
var phy_STATUS = 0x3E;
var phyStatus_1000BASE_T = 0x40;
var phyStatus_100BASE_TX = 0x20;
var phyStatus_10BASE_T = 0x10;
var phyStatus_FULL_DUPLEX = 0x08;
var phyStatus_MASTER = 0x04;

// ---------------------------------------------------------------------------------------------
// Firmware revisions that change what the registers mean (FPGA revision, firmware number,
// PCBA revision code, microcontroller firmware)

var fpga0_LOCKING_REVISION = 0xA5; // from here the settings need unlocking
var QUALIFIER_REVISION = 0xA0; // from here fpga0_MODE_QUALIFIER applies
var LEVEL_B_REVISION = 0xB1; // from here 3G level B is told apart
// Card mode and video direction come from eeprom6_CONFIGURATIONS from these on.
var CONFIG_LAYOUT_REVISION = 0xC2; // with firmware number 3 or more
var CONFIG_LAYOUT_REVISION_FW0 = 0xB2; // with firmware number 0
var CONFIG_LAYOUT_FIRMWARE = 4; // any revision
// The fibre switch (FOS) exists from these on.
var FOS_REVISION = 0xE2; // firmware number below FOS_FIRMWARE
var FOS_REVISION_FW4 = 0xB4; // firmware number FOS_FIRMWARE or more
var FOS_FIRMWARE = 4;
var PCBA_TTL_CODE = 0x10; // PCBA revision code from which TTL is available
var TTL_MOTHERBOARD_REVISION = 6; // getHardwareRevision of that code
// A revision 8 motherboard with this microcontroller firmware is revision 9.
var MOTHERBOARD_REVISION_9_FIRMWARE = 0xB0;
// Hidden supply rails read as off, not as an error, from this microcontroller firmware on.
var HIDDEN_RAIL_FIRMWARE = 0xB0;

// ---------------------------------------------------------------------------------------------
// Measurement scales and alarm limits

var ADC_VOLTS_PER_COUNT = 3.3 / 1023;
var VIN_DIVIDER = 2700 / 12700;
var FPGA_MONITOR_SHIFT = 4;
var FPGA_VOLTS_PER_COUNT = 3 / 4096;
var FPGA_DEGREES_PER_COUNT = 503.975 / 4096;
var FPGA_DEGREES_OFFSET = -273.15;
var CARD_VIN_VOLTS_PER_COUNT = 0.015173238;

var VIN_ALARM_HIGH = 13;
var VIN_ALARM_LOW = 4.5;
var VIN_WARNING_HIGH = 12.6;
var VIN_WARNING_LOW = 4.9;
// Margins around a rail's nominal value, in volts.
var RAIL_BROAD_ALARM = 0.1;
var RAIL_BROAD_WARNING = 0.08;
var RAIL_FINE_ALARM = 0.05;
var RAIL_FINE_WARNING = 0.03;
var JUNCTION_ALARM_HIGH = 100;
var JUNCTION_ALARM_LOW = -40;
var JUNCTION_WARNING_HIGH = 95;
var JUNCTION_WARNING_LOW = -35;
// Nominal values of the motherboard's supply rails, in volts.
var RAIL_3V3_NOMINAL = 3.3;
var RAIL_2V5_NOMINAL = 2.5;
var RAIL_1V2_NOMINAL = 1.2;
var RAIL_1V0_NOMINAL = 1.0;
var RAIL_VCCAUX_NOMINAL = 1.8;
var RAIL_VCCINT_NOMINAL = 1.0;
var RAIL_VCCBRAM_NOMINAL = 1.0;

// ---------------------------------------------------------------------------------------------
// Expansion cards: what every card's status page shares, and what the page runtime needs of
// each kind

var card_PART_NUMBER = 0x01;
var EX_PART_NUMBER = 0x16;
var VDX_PART_NUMBER = 0x17;
var DX_PART_NUMBER = 0x18;
var card_FPGA_REVISION = 0x02;
var card_LED_HEADER = 0x03; // pins J9:2 (bit 0) to J9:9 (bit 7), active low
var card_HW_REVISION = 0x05; // upper nibble: hardware code
// Bit 0: the card's role, for the configuration check (DX: set Console; EX, VDX: set Remote).
var card_ROLE = 0x09;
var card_ROLE_BIT = 0x01;
var card_MICRO_FIRMWARE = 0xA0;
var card_VIN = 0xA9; // 16 bits little-endian, CARD_VIN_VOLTS_PER_COUNT
var card_1V8 = 0xA7;
var card_1V0 = 0xA3;

// Registers the EX and VDX status pages share.
var msCard_LINK_STATUS = 0x06;
var msLink_READY = 0x04; // clear: expansion link ready
var msLink_FAULT = 0x08; // clear: expansion link fault
var msLink_REMOTE = 0x10; // card mode: set Remote, clear Console
var msCard_LINK_LOSS_COUNT = 0x14; // 32 bits little-endian
var msCard_JUNCTION_TEMPERATURE = 0x7A; // FPGA system monitor, as on the motherboard
var msCard_VCCINT = 0x7C;
var msCard_VCCAUX = 0x7E;
var msCard_VCCBRAM = 0x80;
var msCard_1V2 = 0xA5;
var msCard_3V3 = 0xB1;
var msCard_SERIAL_NUMBER = 0xC0; // identity texts of IDENTITY_TEXT_LENGTH characters
var msCard_DATE_CODE = 0xD0;
var msCard_ASSEMBLY_PART_NUMBER = 0xE0;
var msCard_PCB_PART_NUMBER = 0xF0;

// Write locks of the cards: on the EX or VDX settings page, on the DX card's own page.
var EX_Lock_Offset = 0x06;
var VDX_Lock_Offset = 0x06;
var DX_Unlock_Offs = 0xC5;

// DX serial configuration byte: the protocol is the byte masked with DX_CONFIG_MASK.
var DX_CONFIG_MASK = 0x56;
var DX_PROTOCOL_RS232 = 0x40;
var DX_PROTOCOL_RS422 = 0x44;
var DX_PROTOCOL_RS485 = 0x46;
var DX_PROTOCOL_TTL = 0x54;
// DX RS-485 mode byte: Custom (programmable) wins; else set 1 ms, clear 2 us.
var dxMode_1MS = 0x01;
var dxMode_CUSTOM = 0x02;
// VDX programmable time-out unit, us per count.
var VDX_SERIAL_TIMEOUT_MINIMUM = 0.512;

// ---------------------------------------------------------------------------------------------
// SFP transceivers (SFF-8472): the A0 and A2 pages of the QMR motherboards and the QMS2 board

var sfpA0_IDENTIFIER = 0;
var sfpA0_RATE_IDENTIFIER = 13;
var sfpA0_WAVELENGTH = 60; // 16 bits big-endian, nm
var sfpA0_VENDOR_SN = 68;
var sfpA0_VENDOR_SN_LENGTH = 16;
var sfpA0_DATE_CODE = 84;
var sfpA0_DATE_CODE_LENGTH = 8;
var sfpA0_DIAGNOSTIC_TYPE = 92;
var sfpA0_INTERNALLY_CALIBRATED = 0x20;

// Alarm and warning thresholds: a block per value, each limit 16 bits big-endian at the
// block's register plus one of the sfpA2_* limit offsets.
var sfpA2_TEMP_THRESHOLDS = 0;
var sfpA2_VOLTAGE_THRESHOLDS = 8;
var sfpA2_BIAS_THRESHOLDS = 16;
var sfpA2_TX_POWER_THRESHOLDS = 24;
var sfpA2_RX_POWER_THRESHOLDS = 32;
var sfpA2_HIGH_ALARM = 0;
var sfpA2_LOW_ALARM = 2;
var sfpA2_HIGH_WARNING = 4;
var sfpA2_LOW_WARNING = 6;

// External calibration: the received power polynomial (IEEE singles, big-endian, highest power
// first), then slope (unsigned 8.8) and offset (signed 16 bits) pairs.
var sfpA2_RX_PWR4 = 56;
var sfpA2_RX_PWR3 = 60;
var sfpA2_RX_PWR2 = 64;
var sfpA2_RX_PWR1 = 68;
var sfpA2_RX_PWR0 = 72;
var sfpA2_BIAS_SLOPE = 76;
var sfpA2_BIAS_OFFSET = 78;
var sfpA2_TX_POWER_SLOPE = 80;
var sfpA2_TX_POWER_OFFSET = 82;
var sfpA2_TEMP_SLOPE = 84;
var sfpA2_TEMP_OFFSET = 86;
var sfpA2_VOLTAGE_SLOPE = 88;
var sfpA2_VOLTAGE_OFFSET = 90;

// Readings, 16 bits big-endian.
var sfpA2_TEMPERATURE = 96; // signed
var sfpA2_VOLTAGE = 98;
var sfpA2_BIAS = 100;
var sfpA2_TX_POWER = 102;
var sfpA2_RX_POWER = 104;
var sfpA2_STATUS_CONTROL = 110;
var sfpStatus_RX_LOS = 0x02; // clear: light received

var SFP_DEGREES_PER_COUNT = 1 / 256;
var SFP_VOLTS_PER_COUNT = 0.0001;
var SFP_BIAS_MA_PER_COUNT = 0.002;
var SFP_POWER_MW_PER_COUNT = 0.0001;
