// Register constants of the K57-DX low-speed expansion card, for its status and settings
// screens. Each DX card has one page (dx_page1 ... dx_page4 in enumerations.js, far side plus
// FAR_SIDE_OFFSET) carrying both its status and its settings; the registers every card shares,
// the card lock (DX_Unlock_Offs) and the protocol decoding the page runtime does
// (DX_CONFIG_MASK) are in enumerations.js.

// ---------------------------------------------------------------------------------------------
// Status registers

var console_reg = 0x09; // bit 0: set Console, clear Remote
var console_reg_CONSOLE = 0x01;

// Bits 0-5: serial channels 1-6 Rx, clear = active; then the expansion link.
var DX_Rx_Link_Status = 0x06;
var DX_LINK_READY = 0x40; // clear: ready
var DX_LINK_FAULT = 0x80; // clear: fault
// Bits 0-5: serial channels 1-6 Tx, clear = active.
var DX_Tx_Status = 0x07;

// Serial status block of channel c (1-6): configuration byte, 16-bit little-endian time-out
// count, RS-485 mode byte. It starts at DX_Serial_Status_Base + (c - 1) x DX_Serial_Stride,
// plus UpperChannelOffs for channels 4-6, plus DX_Remote_Serial_Offs for the far card's view
// (or a card in Remote mode reading its own).
var DX_Serial_Status_Base = 0x10;
var DX_Serial_Stride = 8;
var UpperChannelOffs = 0x5A;
var DX_Remote_Serial_Offs = 4;
var DX_Timeout_Count_Offs = 1;
var DX_Timeout_Config_Offs = 3;
var DX_SERIAL_CHANNELS = 6;
// Protocol byte bit 0: 120 ohm termination (RS-422 and RS-485).
var DX_TERMINATION = 0x01;
// Time-out unit of the programmable RS-485 turn-around, us per count.
var DX_SERIAL_TIMEOUT_MINIMUM = 0.2667;

// Identity texts of IDENTITY_TEXT_LENGTH characters each.
var DX_SERIAL_NUMBER = 0x30;
var DX_DATE_CODE = 0x40;
var DX_ASSEMBLY_PART_NUMBER = 0x50;
var DX_PCB_PART_NUMBER = 0x60;

// +3.3 V: DX_3V3 scaled by DX_3V3_VOLTS_PER_COUNT, or, on cards whose other rails are hidden,
// DX_3V3_HIDDEN_RAILS scaled as the other rails (ADC_VOLTS_PER_COUNT).
var DX_3V3 = 0xA5;
var DX_3V3_VOLTS_PER_COUNT = 0.012196984;
var DX_3V3_HIDDEN_RAILS = 0xB1;
var DX_HIDDEN_RAILS_REVISION = 6; // hardware revision from which VIN, +1.8 V, +1.0 V are hidden

var LED_Configuration = 0xB8; // bit 0: set "LED Panel Option", clear "Default"
var LED_CONFIGURATION_PANEL = 0x01; // LED header names: set the other option, clear classic

// ---------------------------------------------------------------------------------------------
// Settings registers (written on the near card's page)

var DX_Card_Mode_Trigger = 0xC0;
var DX_Card_Mode = 0xC1;
var DX_CARD_MODE_CONSOLE = 0x01;
var DX_CARD_MODE_REMOTE = 0xFE;
// 16 bits little-endian: bit c-1 near channel c, bit c+7 far channel c.
var DX_Serial_Trigger = 0xC6;
var DX_LED_TRIGGER = 0x40; // in the low byte: also applies the LED setting
var DX_FAR_TRIGGER_SHIFT = 8;
var DX_TRIGGER_ALL = 0xFFFF;
// Serial settings of channel c: configuration byte, time-out count low, high, RS-485 mode byte,
// at the base + (c - 1) x DX_Serial_Stride.
var DX_Console_Serial_Settings = 0xC8;
var DX_Remote_Serial_Settings = 0xCC;
var LED_Mode = 0xF8;
var LED_MODE_PANEL = 0x01;
var LED_MODE_DEFAULT = 0x00;

// Configuration byte written for each protocol.
var DX_RS232_DEFAULT = 0x48;
var DX_RS422_DEFAULT = 0x45;
var DX_RS485_DEFAULT = 0x4E;
var DX_TTL_DEFAULT = 0x5C;
var DX_RS485_BIT = 0x20; // set for RS-485, clear for the others
// RS-485 mode byte written.
var DX_MODE_2US = 0x00;
var DX_MODE_1MS = 0x01;
var DX_MODE_CUSTOM = 0x02;
// Custom time-out counts written: at least this, at most SERIAL_TIMEOUT_MAXIMUM_COUNT.
var DX_MINIMUM_TIMEOUT_COUNT = 2;

// A stack configuration carries the DX card's settings as one block from DX_Serial_Trigger on.
var DX_CONFIGURATION_BLOCK_LENGTH = 0x33;
