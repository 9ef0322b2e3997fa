// Register constants of the K57 EX medium-speed Ethernet expansion card, for its status and
// settings screens and the engineering screen. Its pages (status page S = MS_status_page1 ...,
// settings page S + EX_Console_Setting, far status page S + EX_Remote_Status), the registers
// every card shares, the ones the EX and VDX status pages share (msCard_*) and the card lock
// (EX_Lock_Offset) are in enumerations.js.

// ---------------------------------------------------------------------------------------------
// Status registers (S near, S + EX_Remote_Status far)

// Card mode and expansion link 1: msLink_READY, msLink_FAULT, msLink_REMOTE (bit 4).
var EX_Video_ExpLink1_Status = 0x06;
// Expansion link 2 shows on the LED header register (card_LED_HEADER), active low.
var EX_LINK2_READY = 0x40;
var EX_LINK2_FAULT = 0x80;
// Link 2 loss count: least significant byte first.
var EX_Link2_Loss_Count_0 = 0xBD;
var EX_Link2_Loss_Count_1 = 0xBE;
var EX_Link2_Loss_Count_2 = 0xBF;
var EX_Link2_Loss_Count_3 = 0x82;

// Hardware revisions (getHardwareRevisionEX) from which the card runs the newer FPGA firmware,
// and from which it no longer brings out its +1.0 V and +1.8 V rails.
var EX_NEW_FIRMWARE_REVISION = 5;
var EX_HIDDEN_RAILS_REVISION = 7;

// Configuration bytes 1-3 (a stack configuration carries all three).
var EX_Config_Settings_1 = 0x09;
var EX_Config_Settings_2 = 0x0A;
var EX_Config_Settings_3 = 0x0B;
var EX_DUAL_EXPANSION = 0x10; // in EX_Config_Settings_1: set Dual, clear Single

// Copper port activity on the LED header register, clear = active.
var EX_CU1_ACTIVITY = 0x02;
var EX_CU2_ACTIVITY = 0x08;

// Copper ports. Cards of hardware code EX_ALT_PHY_HW_CODE report link and speed in their own
// registers; the others report link, speed and duplex in one.
var EX_ALT_PHY_HW_CODE = 0x10;
var EX_CU1_LINK_STATUS_ALT = 0x64;
var EX_CU2_LINK_STATUS_ALT = 0x92;
var EX_CU1_LINK_STATUS = 0x6F;
var EX_CU2_LINK_STATUS = 0x9D;
var EX_CU1_SPEED_DUPLEX_ALT = 0x70;
var EX_CU2_SPEED_DUPLEX_ALT = 0x9E;
var EX_CU1_MASTER_SLAVE = 0x6B;
var EX_CU2_MASTER_SLAVE = 0x99;
var EX_LINK_UP = 0x04; // in the link status register
var EX_ALT_SPEED_FAST = 0x08; // alternative speed register: set 100 or 1000, clear 10BASE-T
var EX_ALT_SPEED_GIGABIT = 0x04; // with EX_ALT_SPEED_FAST: 1000BASE-T
var EX_ALT_FULL_DUPLEX = 0x10;
var EX_SPEED_1000 = 0x80; // link status register of the other hardware codes
var EX_SPEED_100 = 0x40;
var EX_FULL_DUPLEX = 0x20;
var EX_MASTER = 0x40; // in the master/slave register

// Packets dropped, 32 bits little-endian.
var EX_CU1_TX_DROPPED = 0xB5;
var EX_CU2_TX_DROPPED = 0xB9;
var EX_CU1_RX_DROPPED = 0x3E;
var EX_CU2_RX_DROPPED = 0x42;

// Engineering statistics of the ports, 16 bits little-endian.
var EX_CU1_RX_BUFFER_FILL = 0x20;
var EX_CU2_RX_BUFFER_FILL = 0x22;
var EX_CU1_TX_BUFFER_FILL = 0x24;
var EX_CU2_TX_BUFFER_FILL = 0x26;
var EX_CU1_TX_PACKET_COUNT = 0x2A;
var EX_CU2_TX_PACKET_COUNT = 0x2C;

// Copies of each port's PHY auto-negotiation registers (IEEE 802.3 registers 4 and 9).
var EX_PHY1_REG4_LSB = 0x66;
var EX_PHY1_REG4_MSB = 0x67;
var EX_PHY1_REG9_MSB = 0x69;
var EX_PHY2_REG4_LSB = 0x94;
var EX_PHY2_REG4_MSB = 0x95;
var EX_PHY2_REG9_MSB = 0x97;
var reg4_10BT_HALF = 0x20; // LSB
var reg4_10BT_FULL = 0x40; // LSB
var reg4_100BT_HALF = 0x80; // LSB
var reg4_100BT_FULL = 0x01; // MSB
var reg9_1000BT_HALF = 0x01;
var reg9_1000BT_FULL = 0x02;
var reg9_MASTER_PREFERENCE = 0x08;
var reg9_MANUAL_MASTER_SLAVE = 0x10;

// Port configuration; a stack configuration carries CONFIG_1 and CONFIG_2 of both ports, the
// six reserved bytes from EX_RESERVED_BLOCK, and the two timing bytes.
var EX_PHY1_CONFIG_1 = 0x84;
var EX_PHY1_CONFIG_2 = 0x85;
var EX_PHY1_TIMING = 0x86;
var EX_PHY2_CONFIG_1 = 0x87;
var EX_PHY2_CONFIG_2 = 0x88;
var EX_PHY2_TIMING = 0x89;
var EX_RESERVED_BLOCK = 0x8A;
var EX_RESERVED_LENGTH = 6;
var EX_CONFIG2_FORCED = 0x02; // in CONFIG_2: forced, not auto-negotiated
var EX_CONFIG2_RLSS = 0xC0; // both bits: Remote Link Speed Sync on (near card)

// ---------------------------------------------------------------------------------------------
// Settings registers (on S + EX_Console_Setting)

var EX_Console_EEPROM6_REG1 = 0x02; // configuration bytes 1-3, near
var EX_Console_Config_Trigger = 0x05;
var EX_Remote_EEPROM6_REG1 = 0x08; // configuration bytes 1-3, far
var EX_Remote_Config_Trigger = 0x0B;
var EX_CONFIG1_BASE = 0x0E;
var EX_CONFIG1_REMOTE = 0x01;
var EX_CONFIG1_DUAL = 0x10;
var EX_CONFIG2_VALUE = 0x08;
var EX_CONFIG3_VALUE = 0x00;

// Triggers 0x0C-0x0F: the port timing triggers, then the port triggers (bit 0 CU1, bit 1 CU2).
var EX_Trigger_Block = 0x0C;
var EX_Console_Phy_Trigger = 0x0E;
var EX_Remote_Phy_Trigger = 0x0F;
var EX_CU1_TRIGGER = 0x01;
var EX_CU2_TRIGGER = 0x02;
var EX_TRIGGERS_SET = [0x03, 0x03, 0x0F, 0x0F];

// Port bytes, bits as the motherboard's Ethernet settings (ethernet_* in enumerations.js); the
// negotiation byte follows each.
var EX_Console_CU1_Settings = 0x10;
var EX_Console_CU2_Settings = 0x13;
var EX_Remote_CU1_Settings = 0x20;
var EX_Remote_CU2_Settings = 0x23;
var EX_Negotiation_Offs = 1;
var EX_NEGOTIATION_AUTOMATIC = 0x00;
var EX_NEGOTIATION_FORCED = 0x02;
var EX_NEGOTIATION_RLSS = 0xC0;
// Port timing bytes.
var EX_Console_CU1_Timing = 0x38;
var EX_Console_CU2_Timing = 0x3B;
var EX_Remote_CU1_Timing = 0x3E;
var EX_Remote_CU2_Timing = 0x41;
// A stack configuration writes 0xFF between the port blocks' configuration bytes.
var EX_PORT_FILLER = 0xFF;
