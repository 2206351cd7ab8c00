#pragma once
// Control side of the stand-in D2XX library (libftd2xx.so) that the tests
// load in place of the vendor's driver. The stand-in keeps a list of scripted
// devices: each has a serial number, a description, EEPROM ids and two byte
// pipes (what the peer sends, what the program wrote). Calls of the D2XX
// functions are logged as text lines, and any of them can be made to fail.

#include <cstddef>
#include <cstdint>

extern "C" {

// Forgets every device, failure and logged call.
void ftStandInReset();
// Adds a device at the end of the list; its index.
int ftStandInAddDevice(const char* serialNumber, const char* description, uint16_t vendorId, uint16_t productId);
// Unplugs (present = 0) or plugs back a device: an unplugged device fails
// every call made on its handle and cannot be opened.
void ftStandInSetPresent(int index, int present);
// The next `count` calls of the named D2XX function fail (-1: all of them).
void ftStandInFail(const char* function, int count);
// Bytes the device sends to the program.
void ftStandInPeerSend(int index, const uint8_t* bytes, size_t count);
// Takes up to `max` bytes the program wrote to the device; the count taken.
size_t ftStandInPeerTake(int index, uint8_t* bytes, size_t max);
// Bytes waiting in the device's receive queue.
size_t ftStandInPendingReceive(int index);
// The calls made since the last reset, one per line ("FT_SetBaudRate 115200").
// The text stays valid until the next call of the control functions.
const char* ftStandInCalls();
void ftStandInClearCalls();
}
