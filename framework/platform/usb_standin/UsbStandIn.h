#pragma once
// Control side of the stand-in libusb 0.1 (libusb-0.1.so.4) the tests load
// in place of the system's: one bus with scripted devices and their string
// descriptors.

#include <cstdint>

extern "C" {

void usbStandInReset();
// Adds a device; null texts leave the descriptor's string index 0.
// languageBytes is what reading string 0 returns (4 for one language).
int usbStandInAddDevice(uint16_t vendorId, uint16_t productId, const char* manufacturer, const char* product,
                        const char* serial, int languageBytes);
// How many devices are open now.
int usbStandInOpenCount();
}
