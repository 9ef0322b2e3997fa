// Constants of the K57-XFP board for its main view: where each value sits in the reply to "i"
// (cache slot idata, enumerations.js), how it is decoded and its lamp limits. The board has no
// register pages.

var xfp_CORE_TEMPERATURE = 0; // unsigned, whole degrees C
var xfp_RX_POWER = 1; // 16 bits big-endian count
var xfp_TX_POWER = 3;
var xfp_GAIN = 5; // 16 bits big-endian, dB
var xfp_PUMP_CURRENT = 7; // two bytes read as the digits around a decimal point
var xfp_RAIL_VOLTAGE = 9; // the same form
var xfp_RESET_CAUSE = 11; // 16 bits big-endian
var xfp_VENDOR_NAME = 13;
var xfp_VENDOR_PART_NUMBER = 29;
var xfp_VENDOR_SERIAL_NUMBER = 45;
var xfp_IDENTITY_LENGTH = 16;
var xfp_IDENTITY_END = 0x2A; // "*" ends an identity text before its full length
var xfp_APPLICATION_FIRMWARE = 61;

// Power in dBm is 10 log10(count / XFP_POWER_REFERENCE_COUNT).
var XFP_POWER_REFERENCE_COUNT = 500;

var XFP_TEMPERATURE_ALARM_HIGH = 100;
var XFP_TEMPERATURE_ALARM_LOW = -20;
var XFP_RAIL_ALARM_HIGH = 3.31;
var XFP_RAIL_ALARM_LOW = 2.99;
