#pragma once
// Control side of the stand-in CAN driver libraries the tests load in place
// of the makers' drivers: libcanlib.so (Kvaser CANlib) and libpcanbasic.so
// (PEAK PCAN-Basic). Each keeps scripted channels and a queue of frames to
// deliver, logs every driver call as a text line and returns scripted
// results on request.

#include <cstddef>
#include <cstdint>

extern "C" {

// ---- libcanlib.so ----
void canStandInReset();
// Adds a channel; its number. name may be empty.
int canStandInAddChannel(const char* name, int cardType);
// The next `count` calls of the named function return result (-1: all).
void canStandInResult(const char* function, int result, int count);
// A frame canRead hands out next.
void canStandInQueueFrame(long id, const uint8_t* data, unsigned dlc, unsigned flags, unsigned long time);
// canReadStatus's flags.
void canStandInSetStatusFlags(unsigned long flags);
// The calls since the last reset, one per line ("canOpenChannel 0 32").
const char* canStandInCalls();
int canStandInInitializeCount();

// ---- libpcanbasic.so ----
void pcanStandInReset();
void pcanStandInAddChannel(uint16_t handle, const char* hardwareName);
void pcanStandInResult(const char* function, uint32_t result, int count);
void pcanStandInQueueFrame(uint32_t id, uint8_t type, uint8_t len, const uint8_t* data, uint32_t millis);
const char* pcanStandInCalls();
// The last frame written by CAN_Write or CAN_WriteFD: type, length code and
// up to 64 data bytes.
void pcanStandInLastWritten(uint32_t* id, uint8_t* type, uint8_t* lengthCode, uint8_t* data);
}
