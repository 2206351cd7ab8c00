#pragma once
// Which ECU channel a channel of a played-back log feeds, and how its value
// is scaled on the way: the mapping record, the default mappings of a log,
// the duplicate check, and the ".vxcs" mappings file (an XML archive with
// the element "log_channel_setup").

#include "framework/core/String.h"

#include <functional>
#include <vector>

namespace vorn {
class Archive;
}

namespace vorncom {
class Parameter;
class Vyn;
}  // namespace vorncom

namespace vorn {

struct LogChannelMapping {
    // The log channel's name, as the log names it.
    String source;
    // The linked channel's name as stored; may be empty.
    String parameter;
    // The definition's channel that receives the values; not owned.
    vorncom::Parameter* linked = nullptr;
    double multiplier = 1.0;
    double offset = 0.0;

    // value x multiplier + offset; a multiplier of 0 acts as 1.
    double scale(double value) const { return value * (multiplier == 0.0 ? 1.0 : multiplier) + offset; }
    friend bool operator==(const LogChannelMapping& a, const LogChannelMapping& b) {
        return a.source == b.source && a.parameter == b.parameter && a.multiplier == b.multiplier &&
               a.offset == b.offset;
    }
};
using LogChannelMappings = std::vector<LogChannelMapping>;

// The definition's channel of the name, by name and then by alias, case
// ignored; null without a definition or for an empty or unknown name.
vorncom::Parameter* findMappedChannel(vorncom::Vyn* definition, const String& name);
// Links every mapping to its stored name's channel (or to none).
void bindMappings(LogChannelMappings& mappings, vorncom::Vyn* definition);

// One mapping per channel name in order, repeated names skipped, each
// linked to the definition's channel of the same name; the stored names
// stay empty. Empty without a definition.
LogChannelMappings defaultMappings(const std::vector<String>& channelNames, vorncom::Vyn* definition);

// The lines of the duplicate report: "source => linked\n" for the first
// mapping of each linked channel that is linked twice or more, then for
// every later one.
String duplicateMappingsReport(const LogChannelMappings& mappings);
// The warning shown for a report.
String duplicateMappingsWarning(const String& report);
// False when no mapping is linked, or when there are duplicates not yet
// acknowledged (warn is then called with the warning text).
bool checkMappings(const LogChannelMappings& mappings, bool acknowledged,
                   const std::function<void(const String&)>& warn);

// The element "log_channel_setup" in a layout or a mappings file. Loading
// links the stored names against the definition (when given); a multiplier
// or offset that does not read as a finite number keeps its default and is
// counted in unreadable.
void serializeMappings(Archive& archive, LogChannelMappings& mappings, vorncom::Vyn* definition,
                       int* unreadable = nullptr);
// Writes a new file; throws what the archive throws.
void saveMappings(const String& path, const LogChannelMappings& mappings);
// The mappings of the file; a missing file gives none and no error. A file
// that cannot be read leaves out what it could not give and says why in
// error, naming the file; the caller keeps its own mappings then.
LogChannelMappings loadMappings(const String& path, vorncom::Vyn* definition, String* error = nullptr);

}  // namespace vorn
