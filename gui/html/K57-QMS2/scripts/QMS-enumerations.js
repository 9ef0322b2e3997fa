// Constants of the K57-QMS2 board for its main view and advanced screen: the I2C multiplexer in
// front of its memories, the bytes of the "i" and "t" replies, the card types and the values the
// microcontroller reports. The cache slots these screens read (A0Addr, A2Addr, QMS_EEPROM,
// B0Addr, B2Addr, idata, tdata) and the SFP layout (sfpA0_*, sfpA2_*) are in enumerations.js,
// which every screen loads first.

// ---------------------------------------------------------------------------------------------
// Multiplexer: "u 77,CC." enables the buses in CC before a page behind it is read.

var QMS_MUX_ADDRESS = 0x77;
var QMS_MUX_EEPROM = 0x01; // reaches QMS_EEPROM
var QMS_MUX_OPTICS = 0x02; // reaches A0Addr, A2Addr, B0Addr, B2Addr

// The command texts of the QMS2 refresh lists (without their line end): a bus selection, and a
// whole-slot read of a page behind it.
function qmsBusSelectCommand(bus) {
  return "u " + QMS_MUX_ADDRESS.toString(16) + "," + ("0" + bus.toString(16)).slice(-2) + ".";
}

function qmsSlotReadCommand(page) {
  return "v " + ("0" + page.toString(16).toUpperCase()).slice(-2) + " 00 0100";
}

// Board memory (QMS_EEPROM): identity texts of IDENTITY_TEXT_LENGTH characters each.
var QMS_SERIAL_NUMBER = 0x00;
var QMS_DATE_CODE = 0x10;
var QMS_ASSEMBLY_PART_NUMBER = 0x20;
var QMS_PCB_PART_NUMBER = 0x30;

// ---------------------------------------------------------------------------------------------
// Status bytes: the reply to "i" (slot idata). Switch bits read "Off" when set; LED bits are
// active low.

var i_MUX_ADDRESS = 0;
var SW7_3 = 0x01;
var SW7_2 = 0x02;
var SW7_1 = 0x04;
var i_DIAGNOSTIC_STATUS = 1;
var i_VIDEO_OUT_LEDS = 2;
var LED_D2_VIDEO1_OUT = 0x01;
var LED_D7_VIDEO2_OUT = 0x02;
var i_HEADER_LEDS = 3;
var LED_J7_5_DIAGNOSTIC_FAULT = 0x01;
var LED_J7_7_LINK1 = 0x02;
var LED_J7_6_LINK2 = 0x04;
var LED_J7_8_VIDEO1 = 0x08;
var LED_J7_9_VIDEO2 = 0x10;
var i_DIRECTION_SWITCHES = 4;
var SW2_1_VIDEO1_INPUT = 0x01;
var SW6_1_VIDEO2_INPUT = 0x02;
var i_MODE_SWITCHES = 5;
var SW7_4_NON_MSA = 0x01; // set: dual-channel (non-MSA), clear: single-channel (MSA)
var EEPROM_WRITE_PROTECT = 0x02;
var PULL_DOWN_NOT_INSTALLED = 0x04;

// Diagnostic status values (i_DIAGNOSTIC_STATUS); any other value is an unknown error.
var uC_NO_ERRORS = 0x00;
var uC_MUX_NOT_RESPONDING = 0x01;
var uC_SFP_NOT_RESPONDING = 0x02;
var uC_SFP_A2_NOT_RESPONDING = 0x03;
var uC_SFP_B2_NOT_RESPONDING = 0x04;

// ---------------------------------------------------------------------------------------------
// Telemetry bytes: the reply to "t" (slot tdata); counts 16 bits little-endian.

var t_FIRMWARE_REVISION = 0;
var t_RESET_CAUSE_1 = 1;
var t_RESET_CAUSE_2 = 2;
var t_CHIP_TEMPERATURE = 5;
var t_REFERENCE_VOLTAGE = 7;
var t_INPUT_VOLTAGE = 9;

// Cause of the last reset, first byte.
var RESET_POWER_UP = 0x82;
var RESET_USER_PIN = 0x40;
var RESET_WATCHDOG = 0x20;
var RESET_LOSS_OF_LOCK = 0x08;
var RESET_LOSS_OF_CLOCK = 0x04;
var RESET_LOW_VOLTAGE = 0x02;
var RESET_LOW_LEAKAGE_WAKEUP = 0x01;
var RESET_LOW_LEAKAGE_WAKEUP_PIN = 0x41;
// Second byte, read when the first names none of the above.
var RESET_STOP_MODE_ACK_ERROR = 0x20;
var RESET_EXPORT = 0x10;
var RESET_MDM_AP = 0x08;
var RESET_SW_POWER_UP = 0x04;
var RESET_LOCKUP = 0x02;
var RESET_JTAG = 0x01;

// Measurement scales.
var QMS_INPUT_DIVIDER = 750 / 5450;
var QMS_CHIP_VOLTS_PER_COUNT = 0.003125;
var QMS_CHIP_REFERENCE_VOLTS = 0.7012; // the sensor's voltage at 25 degrees C
var QMS_CHIP_REFERENCE_DEGREES = 25;
var QMS_CHIP_SLOPE_HOT = 0.001646; // volts per degree at or above the reference voltage
var QMS_CHIP_SLOPE_COLD = 0.001769;

// ---------------------------------------------------------------------------------------------
// Card types, from the direction and mode switches

var RemoteMSA = 1;
var ConsoleMSA = 2;
var RemoteNonMSA = 3;
var ConsoleNonMSA = 4;
var UnknownBoard = 5;

// Optical module description (sfpA0_IDENTIFIER of A0Addr).
var DESCRIPTION_OPTICAL_SFP = 0x03;
var DESCRIPTION_DUAL_TRANSMITTER = 0x81;
var DESCRIPTION_DUAL_RECEIVER = 0x82;

// Card measurement limits: green inside, red at or beyond.
var QMS_INPUT_VOLTAGE_HIGH = 13;
var QMS_INPUT_VOLTAGE_LOW = 4.5;
var QMS_REFERENCE_VOLTAGE_HIGH = 3.4;
var QMS_REFERENCE_VOLTAGE_LOW = 3.2;
var QMS_CHIP_TEMPERATURE_HIGH = 100;
var QMS_CHIP_TEMPERATURE_LOW = -40;
var QMS_ADC_VOLTS = 3.3; // full scale of the microcontroller's 10-bit converter
var QMS_ADC_COUNTS = 1023;

// Board memory: identity bytes outside this range (0x2A, 0xFF: unprogrammed) are left out.
var QMS_IDENTITY_BYTE_ABOVE = 0x2C;
var QMS_IDENTITY_BYTE_BELOW = 0x7B;
