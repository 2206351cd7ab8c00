#pragma once
// The stored form of an internal logging set-up, inside a calibration
// document or a set-up file of its own: an item tid 170 with the identity of
// the definition it was made for (tid 176), one tid 179 item per settings
// option and one tid 181 item per log code slot.

#include "app/base/intlog/LogSetupErrors.h"

#include "ecu/session/base/Corvane5.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/String.h"
#include "framework/services/records/EcuValueRecords.h"

#include <optional>

class InternalLoggingChannel;

namespace vorncom {
class Vyn;
}  // namespace vorncom

// Appends the set-up's tid 170 item under parent and returns it.
Corvane5::Item writeInternalLoggingSetup(const InternalLoggingChannel& channel, const Corvane5::Item& parent);
// The identity stored in the tid 176 child of a tid 170 item: the JSON of
// value 1135, else the name of value 1002 with the version; empty without.
vorncom::EcuIdentity readInternalLoggingIdentity(const Corvane5::Item& setup);
// The identity a definition's set-ups are stored with.
vorncom::EcuIdentity internalLoggingIdentityOf(const vorncom::Vyn& definition);

// A new document holding only the set-up, saved as the file; throws
// vorn::Exception when it cannot be saved.
void saveInternalLoggingSetup(const InternalLoggingChannel& channel, const vorn::String& path);
// Reads the set-up of a calibration document or set-up file into the
// channel's options; slots that cannot be taken over are cleared and added
// to report. Throws vorn::Exception "Failed to open file" or "Failed to
// locate data in the file" before anything is written.
void loadInternalLoggingSetup(InternalLoggingChannel& channel, const vorn::String& path,
                              LogSetupChannelErrorList& report);
// The same from a tid 170 item already read.
void loadInternalLoggingSetup(InternalLoggingChannel& channel, const Corvane5::Item& setup,
                              LogSetupChannelErrorList& report);

// The bracketed data reference of a slot's stored text,
// "[0x<address>,<size>,<extension>]"; none when text does not read as one.
vorn::String internalLoggingRefText(const vorncom::EcuDataRef& ref);
std::optional<vorncom::EcuDataRef> parseInternalLoggingRefText(const vorn::String& text);
