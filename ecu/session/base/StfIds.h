#pragma once
// The item kinds (TID_) and value ids (VID_) of the log documents kept in
// the store: STF logs, logger set-ups and the documents the internal-log
// download writes. Everyone who writes or reads such a document names them
// from here, so that writer and readers cannot drift apart. Widths are those
// the values are written and read with.

#include <cstdint>

namespace vorncom::stf {

// ---- item kinds ----
// The logger item is a child of the root whose kind is the logger type,
// 1 to 32 except TID_DISPLAY_GROUP.
inline constexpr uint16_t TID_LOGGER_FIRST = 1;
inline constexpr uint16_t TID_LOGGER_LAST = 32;
// Holder of the sources of display loggers (logger types 23 and 26).
inline constexpr uint16_t TID_DISPLAY_GROUP = 9;
inline constexpr uint16_t TID_SOURCE = 100;
// Further sources of display loggers.
inline constexpr uint16_t TID_DISPLAY_SOURCE_A = 161;
inline constexpr uint16_t TID_DISPLAY_SOURCE_B = 205;
inline constexpr uint16_t TID_DISPLAY_SOURCE_C = 235;
inline constexpr uint16_t TID_DISPLAY_SOURCE_D = 239;
inline constexpr uint16_t TID_DISPLAY_SOURCE_E = 251;
// A nested source, one level deep.
inline constexpr uint16_t TID_MULTIPLEX = 233;
// A source's link settings; the first of the two that exists counts.
inline constexpr uint16_t TID_SOURCE_LINK_A = 240;
inline constexpr uint16_t TID_SOURCE_LINK_B = 259;
// The scaling of raw time samples, under a time source item.
inline constexpr uint16_t TID_TIME_INDEX = 250;
// A block of raw samples.
inline constexpr uint16_t TID_DATA = 135;
// The logged rate of one source, by name.
inline constexpr uint16_t TID_RATE_GROUP = 133;
// Sensor items (their kind is the sensor's type character where it has one).
inline constexpr uint16_t TID_SENSOR_SCALAR = 101;  // 'e'
inline constexpr uint16_t TID_SENSOR_FUNCTION = 102;  // 'f'
inline constexpr uint16_t TID_SENSOR_POINT = 108;  // a point of a table sensor
inline constexpr uint16_t TID_SENSOR_BITMASK = 126;  // '~'
inline constexpr uint16_t TID_SENSOR_120 = 120;
inline constexpr uint16_t TID_SENSOR_125 = 125;
inline constexpr uint16_t TID_SENSOR_132 = 132;
inline constexpr uint16_t TID_SENSOR_144 = 144;
inline constexpr uint16_t TID_SENSOR_166 = 166;
inline constexpr uint16_t TID_SENSOR_288 = 288;
// A maths-function sensor; with VID_TEXT a maths channel of the file.
inline constexpr uint16_t TID_MATHS = 130;
inline constexpr uint16_t TID_OUTPUT = 107;
inline constexpr uint16_t TID_RUN_RECORD = 137;
inline constexpr uint16_t TID_IDENTITY = 176;
inline constexpr uint16_t TID_LOGGER_SETTINGS = 248;
inline constexpr uint16_t TID_TRIGGER = 142;
inline constexpr uint16_t TID_TRIGGER_TERM = 110;
// Under the root the processing text; its own first child the log notes.
inline constexpr uint16_t TID_NOTES = 138;
inline constexpr uint16_t TID_CALIBRATION = 146;
inline constexpr uint16_t TID_FILE_KIND = 227;
// The access list of a protected document, a child of the root.
inline constexpr uint16_t TID_ACCESS = 254;
// A group of the access list, and a right of a group.
inline constexpr uint16_t TID_ACCESS_GROUP = 110;
inline constexpr uint16_t TID_ACCESS_RIGHT = 255;

// The CAN frames a logger transmits: the set under the logger item, then per
// CAN channel, message, signal and named signal value.
inline constexpr uint16_t TID_CAN_TX_SET = 243;
inline constexpr uint16_t TID_CAN_TX_CHANNEL = 244;
inline constexpr uint16_t TID_CAN_TX_MESSAGE = 245;
inline constexpr uint16_t TID_CAN_TX_SIGNAL = 246;
inline constexpr uint16_t TID_CAN_TX_VALUE = 247;

// ---- references ----
// Output to its source; trigger term to its channel; maths inputs count on.
inline constexpr int REF_SOURCE = 1;
inline constexpr int REF_MATHS_INPUT_LAST = 64;
inline constexpr int REF_SENSOR = 65;
inline constexpr int REF_RATE_GROUP = 70;
inline constexpr int REF_TIME_SOURCE = 96;

// ---- values used by many kinds ----
inline constexpr int VID_NAME = 1002;  // text
inline constexpr int VID_VERSION = 1003;  // 5 characters
inline constexpr int VID_UNITS = 1004;  // text
inline constexpr int VID_MIN = 1005;  // 8-byte double
inline constexpr int VID_MAX = 1006;  // 8-byte double
inline constexpr int VID_FORMAT = 1016;  // text
inline constexpr int VID_TIME_MS = 1018;  // 4 bytes unsigned
inline constexpr int VID_DATA = 1063;  // binary
inline constexpr int VID_DATA_SIZE = 1066;  // 4 bytes unsigned
inline constexpr int VID_TEXT = 1135;  // UTF-16 text
inline constexpr int VID_UUID = 2005;  // UTF-8 text, 32 hexadecimal digits
inline constexpr int VID_TICKS = 13513;  // 8 bytes signed

// ---- the logger item ----
inline constexpr int VID_TICK_DENOMINATOR = 13514;  // 8 bytes signed
inline constexpr int VID_ECU_LOG = 6048;  // 1 byte
inline constexpr int VID_IMPORTED = 6068;  // 1 byte
// The path of the file an imported document's data came from.
inline constexpr int VID_IMPORTED_SOURCE = 4011;  // UTF-16 text
// A logger set-up's serial mode and its option entries (decimal numbers
// separated by commas).
inline constexpr int VID_SERIAL_MODE = 6150;  // 1 byte
inline constexpr int VID_OPTION_ENTRIES = 4010;  // UTF-16 text
inline constexpr int VID_LOGGER_TEXT = 1064;  // text
inline constexpr int VID_LAP_MARKER_KIND = 1117;  // 1 byte
inline constexpr int VID_LOGGER_CAN_ID = 1124;  // short form
inline constexpr int VID_LOGGER_CAN_ID_EXT = 1144;  // long form

// ---- rates ----
inline constexpr int VID_RATE_INDEX = 1050;  // 1 byte; 255 or absent: none
inline constexpr int VID_RATE_US = 10015;  // 4 bytes signed

// ---- sources ----
inline constexpr int VID_COMCODE = 1015;  // 2 bytes
inline constexpr int VID_RECORD_ID = 1029;  // 2 bytes
inline constexpr int VID_SOURCE_KIND = 1051;  // 2 bytes
inline constexpr int VID_CAN_ID = 1059;  // 2 bytes, standard identifier << 5
inline constexpr int VID_CAN_ID_EXT = 1143;  // 4 bytes, extended identifier << 3
inline constexpr int VID_HIDDEN_CAN_ID = 8020;
inline constexpr int VID_HIDDEN_CAN_ID_EXT = 10038;
inline constexpr int VID_CAN_ID_DISPLAY = 1124;
inline constexpr int VID_CAN_ID_DISPLAY_EXT = 1144;
inline constexpr int VID_DISPLAY_SOURCE_MODE = 1125;  // 1 byte
inline constexpr int VID_SOURCE_OPTION = 6065;  // 1 byte
inline constexpr int VID_SOURCE_OPTION2 = 1090;  // 1 byte
inline constexpr int VID_SOURCE_FLAGS = 1083;  // 1 byte
inline constexpr int VID_BYTE_MASK = 10035;  // 4 bytes
inline constexpr int VID_BYTE_LENGTH = 6105;  // 1 byte
inline constexpr int VID_SOURCE_WORD = 8005;  // 2 bytes
inline constexpr int VID_DATA_TYPE = 6050;  // 1 byte; 255 or absent: none
inline constexpr int VID_ARITHMETIC_CODE = 6075;  // 1 byte
inline constexpr int VID_LINK_WORD_A = 10043;  // 4 bytes
inline constexpr int VID_LINK_WORD_B = 10053;  // 4 bytes

// ---- data items ----
inline constexpr int VID_START_TICK = 13522;  // 8 bytes signed

// ---- time sources ----
inline constexpr int VID_TIME_INDEX_TYPE = 10048;  // 4 bytes; only 0
inline constexpr int VID_TIME_SCALE_NUM = 13508;
inline constexpr int VID_TIME_SCALE_DEN = 13509;
inline constexpr int VID_TIME_OFFSET_NUM = 13510;
inline constexpr int VID_TIME_OFFSET_DEN = 13511;

// ---- rate groups and sensors ----
// 1 byte: not 0 one-byte elements (on a rate group); on a sensor the right
// shift of its samples.
inline constexpr int VID_NARROW = 1010;
inline constexpr int VID_SECOND_FLAG = 1009;  // 1 byte
inline constexpr int VID_FACTOR = 1011;  // 8-byte double
inline constexpr int VID_OFFSET = 1012;  // 8-byte double
inline constexpr int VID_POINT_X = 1025;
inline constexpr int VID_POINT_Y = 1031;
inline constexpr int VID_SENSOR_MASK = 1048;
inline constexpr int VID_EXCLUDED = 1086;

// ---- output channels ----
inline constexpr int VID_OUTPUT_WORD = 1040;  // 2 bytes
inline constexpr int VID_CANSPEC = 4002;  // UTF-16 text
inline constexpr int VID_COMMENT = 4003;  // UTF-16 text
inline constexpr int VID_INTERPOLATION = 6111;  // 1 byte
inline constexpr int VID_ACTIVE = 1104;  // 1 byte
inline constexpr int VID_PROXY_NUMBER = 8030;  // 2 bytes
inline constexpr int VID_SWIZZLE = 13515;  // 8 bytes
inline constexpr int VID_BIT_LENGTH = 6074;  // 1 byte
inline constexpr int VID_BIT_START = 6073;  // 1 byte
inline constexpr int VID_BITMASK = 13500;  // 8 bytes
inline constexpr int VID_BIT_SHIFT = 8034;  // 2 bytes signed
inline constexpr int VID_ENDIAN = 6055;  // 1 byte: 1 retain, 0 swap
inline constexpr int VID_HIDDEN_BIT_START = 6089;
inline constexpr int VID_HIDDEN_BIT_LENGTH = 6090;
inline constexpr int VID_HIDDEN_ARITHMETIC_CODE = 6091;
inline constexpr int VID_HIDDEN_ENDIAN = 6093;

// ---- maths ----
inline constexpr int VID_AUTO_RANGE = 1082;  // 1 byte
inline constexpr int VID_RANGE_MIN = 1087;  // 8-byte double
inline constexpr int VID_RANGE_MAX = 1088;  // 8-byte double
inline constexpr int VID_MATH_FUNCTION = 4007;  // UTF-16 text

// ---- run records ----
inline constexpr int VID_MARKER_KIND = 1074;  // 1 byte
inline constexpr int VID_MARKER_KIND_OVERRIDE = 6047;  // 1 byte; 255: none
inline constexpr int VID_MARKER_ENABLED = 1097;  // 1 byte
inline constexpr int VID_MARKER_SPLIT = 6017;  // 1 byte
inline constexpr int VID_MARKER_SEGMENT = 1163;  // 4 bytes, the logger's segment mark
inline constexpr int VID_YEAR = 1073;  // 2 bytes
inline constexpr int VID_MONTH = 1072;  // 1 byte
inline constexpr int VID_DAY = 1071;
inline constexpr int VID_HOUR = 1070;
inline constexpr int VID_MINUTE = 1069;
inline constexpr int VID_SECOND = 1068;
inline constexpr int VID_MILLISECOND = 1067;  // 2 bytes

// ---- CAN transmit messages ----
inline constexpr int VID_CAN_TX_FLAGS = 6072;  // 1 byte
inline constexpr int VID_CAN_TX_PERIOD = 1067;  // 2 bytes, milliseconds

// ---- triggers ----
inline constexpr int VID_TRIGGER_COMBINE = 1058;  // 1 byte
inline constexpr int VID_TRIGGER_COMPARISON = 1057;  // 1 byte
inline constexpr int VID_TRIGGER_THRESHOLD = 1056;  // 8-byte double
inline constexpr int VID_TRIGGER_ELEMENT_TYPE = 1089;  // 2 bytes
inline constexpr int VID_TRIGGER_SLOT = 1062;  // 1 byte; 255 the beacon channel

// The setting that holds the key of the calibration copy in a log
// document; there is no built-in key.
inline constexpr const wchar_t* kLogCalibrationKeySetting = L"InternalLog/CalibrationKey";

// ---- logger settings ----
// Fields of the logger set-up's settings record, stored on the logger item;
// their meanings are the set-up's, so they are named by number.
// The QF family (logger types 25, 28, 30, 31):
inline constexpr int VID_LOGGER_6003 = 6003;    // 1 byte
inline constexpr int VID_LOGGER_6008 = 6008;    // 1 byte
inline constexpr int VID_LOGGER_6009 = 6009;    // 1 byte
inline constexpr int VID_LOGGER_6013 = 6013;    // 1 byte, 0 or 1
inline constexpr int VID_LOGGER_6026 = 6026;    // 1 byte
inline constexpr int VID_LOGGER_6045 = 6045;    // 1 byte, 0 or 1
inline constexpr int VID_LOGGER_6063 = 6063;    // 1 byte
inline constexpr int VID_LOGGER_6064 = 6064;    // 1 byte
inline constexpr int VID_LOGGER_6066 = 6066;    // 1 byte, 0 or 1
inline constexpr int VID_LOGGER_6067 = 6067;    // 1 byte, 0 or 1
inline constexpr int VID_LOGGER_6069 = 6069;    // 1 byte, 0 or 1
inline constexpr int VID_LOGGER_6114 = 6114;    // 1 byte, 0 or 1
inline constexpr int VID_LOGGER_6123 = 6123;    // 1 byte
inline constexpr int VID_LOGGER_8033 = 8033;    // 2 bytes
inline constexpr int VID_LOGGER_10011 = 10011;  // 4 bytes
inline constexpr int VID_LOGGER_10054 = 10054;  // 4 bytes: two bytes in bits 0-7 and 8-15
// The older loggers (types 3, 12, 15, 16):
inline constexpr int VID_OLD_LOGGER_FLAGS = 1050;   // 1 byte of flags
inline constexpr int VID_OLD_LOGGER_FLAGS2 = 10025;  // 4 bytes, bits 0-5
inline constexpr int VID_OLD_LOGGER_10017 = 10017;  // 4 bytes, 16-bit setting
inline constexpr int VID_OLD_LOGGER_10018 = 10018;
inline constexpr int VID_OLD_LOGGER_10026 = 10026;  // 4 bytes, default 1408
inline constexpr int VID_OLD_LOGGER_10027 = 10027;

// ---- access lists ----
// One byte, a flag: on an access group or right, enabled or granted.
inline constexpr int VID_ENABLED = 1097;
// A narrow text: an access group's password record.
inline constexpr int VID_PASSWORD_RECORD = 2012;
// Two values of the access list, both written 0 when it is made; while the
// second is not 0 no group can be unlocked.
inline constexpr int VID_ACCESS_REVISION = 8031;
inline constexpr int VID_ACCESS_LOCKED = 8032;

}  // namespace vorncom::stf
