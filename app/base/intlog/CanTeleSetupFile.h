#pragma once
// CAN telemetry set-up files (".cts"): one telemetry channel as a document
// of the tree data store, in the shape of the data logger set-ups (item
// kinds and value ids keep their meaning there). The import writes the
// file's settings, identifiers and slots into the channel's options within
// one change batch of the calibration. GUI thread only.

#include "framework/core/String.h"

#include <optional>
#include <vector>

class CanTeleChannelModel;

// A speed text as hertz: the leading digits and points, then "mhz" or
// "khz" (any case, spaces around) multiply; empty without a leading number.
std::optional<double> parseCanSpeed(const vorn::String& text);

// Throws InvalidCTeleSetup "Cannot export values larger than 2 bytes" for a
// slot whose code is wider, InvalidCTeleSetup "Cannot export message %1:
// byte %2 lies past the 8 bytes of a CAN message" for a used slot past the
// eighth byte, and vorn::Exception when the file cannot be written; nothing
// is saved then.
void exportCanTeleChannel(const CanTeleChannelModel& channel, const vorn::String& path);
// Appends the names of the objects the file names and the definition lacks
// to missing. Throws vorn::Exception "Failed to open file" or "Failed to
// locate telemetry details in the file".
void importCanTeleChannel(CanTeleChannelModel& channel, const vorn::String& path, std::vector<vorn::String>& missing);
