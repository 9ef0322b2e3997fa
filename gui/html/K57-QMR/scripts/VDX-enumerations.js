// Register constants of the K57 VDX medium-speed video and serial expansion card, for its status
// and settings screens. Its pages (status page S = MS_status_page1 ..., settings page
// S + VDX_Console_Setting, far status page S + VDX_Remote_Status), the registers every card
// shares, the ones the EX and VDX status pages share (msCard_*), the card lock
// (VDX_Lock_Offset), the serial configuration bits (serial_*) and the time-out unit
// (VDX_SERIAL_TIMEOUT_MINIMUM) are in enumerations.js.

// ---------------------------------------------------------------------------------------------
// Status registers (S near, S + VDX_Remote_Status far)

var VDX_HWRevision = 0x05; // upper nibble: hardware code
var VDX_HW_CODE_BITS = 0xF0; // of VDX_HWRevision
var VDX_TTL_HW_CODE = 0x10; // cards below this code have no TTL

// Video channels present (clear = present), then the expansion link and the card mode
// (msLink_READY, msLink_FAULT, msLink_REMOTE).
var VDX_Video_Expansion_Link_Statuses = 0x06;
var VDX_VIDEO1_ABSENT = 0x01;
var VDX_VIDEO2_ABSENT = 0x02;

// Serial activity, active high: Rx of channel c at bit c-1, Tx at bit c+3.
var VDX_Serial_Activity = 0x07;
var VDX_TX_SHIFT = 4;

var Video_Configuration = 0x09;
var VIDEO1_ENABLED = 0x02;
var VIDEO1_INPUT = 0x04;
var VIDEO2_ENABLED = 0x08;
var VIDEO2_INPUT = 0x10;
var LED_OPTION_B = 0x40; // LED header option: set "Option B", clear "Option A" (classic)

// Serial activity LED mode, two bits per channel c at bit 2(c-1).
var LED_Activity_Register = 0x0B;
var LED_ACTIVITY_TX = 0x02;
var LED_ACTIVITY_RX = 0x01;
var LED_ACTIVITY_TXRX = 0x00;
var LED_ACTIVITY_BITS = 2;

// Serial channel c: configuration byte at Base_Serial_ConfigReg + 3(c-1), then its 16-bit
// little-endian time-out count.
var Base_Serial_ConfigReg = 0x84;
var VDX_Serial_Stride = 3;
var VDX_SERIAL_CHANNELS = 4;
var VDX_SERIAL_BLOCK_LENGTH = 12; // all four channels, as a stack configuration carries them

// Identity texts and supply rails: the msCard_* and card_* registers of enumerations.js.

// ---------------------------------------------------------------------------------------------
// Settings registers (on S + VDX_Console_Setting)

// Configuration bytes 1-3, near and far, each followed by its trigger.
var VDX_Console_Configs = 0x02;
var VDX_Console_Config_Trigger = 0x05;
var VDX_Remote_Configs = 0x08;
var VDX_Remote_Config_Trigger = 0x0B;
var VDX_CONFIG_REMOTE = 0x01; // byte 1; video and LED bits as in Video_Configuration
var VDX_CONFIG_SERIAL_ENABLED = 0x20; // always written set
var VDX_DRIVER_VOLTAGE = 0x08; // byte 2

// Serial triggers: bit c-1 for channel c.
var VDXConsoleTrigger = 0x0E;
var VDXRemoteTrigger = 0x0F;
var VDX_TRIGGER_ALL = 0x0F;

// Serial channel c: configuration byte, time-out count low, high at the base + 3(c-1).
var BaseSerialSettingsConfig = 0x10;
var BaseSerialSettingsConfigRemote = 0x20;
var VDX_SERIAL_CONFIG_BASE = 0x90; // every configuration byte written starts from this
var VDX_MINIMUM_TIMEOUT_COUNT = 2;
