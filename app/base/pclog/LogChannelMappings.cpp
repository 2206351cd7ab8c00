/*
 * Links the channels of a log to the channels of an ECU definition and reads or writes those links
 * through an archive. Default mappings, rebinding and loading share one name lookup, so they agree
 * on case and aliases. A mapping carries both a stored name and a pointer: the stored name decides
 * what loading and rebinding link, while the pointer decides what counts as a duplicate and which
 * name is saved. Loading and saving run through the same function, and the archive's direction
 * picks the branch.
 */
#include "app/base/pclog/LogChannelMappings.h"

#include "ecu/definition/NameIndex.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"

#include <wx/filename.h>

#include <cmath>
#include <set>

namespace vorn {

namespace {

// A damaged file may not make the list grow past what a log could map.
constexpr size_t kMaxMappings = 100000;

String linkedName(const LogChannelMapping& m) { return m.linked ? String(m.linked->name()) : String(); }

// The attribute's finite number; the fallback when it is absent or does not
// read as one (counted as unreadable then).
double readNumber(Archive& archive, const wchar_t* name, double fallback, int* unreadable) {
    double value = fallback;
    bool ok = true;
    try {
        // An absent attribute returns here uncounted. A value that is not finite, or a read that
        // throws, falls through to the count below.
        if (!archiveDoubleAttribute(archive, name, value)) return fallback;
        ok = std::isfinite(value);
    } catch (const Exception&) {
        ok = false;
    }
    if (ok) return value;
    if (unreadable) ++*unreadable;
    return fallback;
}

}  // namespace

vorncom::Parameter* findMappedChannel(vorncom::Vyn* definition, const String& name) {
    if (!definition || name.empty()) return nullptr;
    vorncom::NameMatch match;
    match.exactCase = false;
    match.includeAliases = true;
    return definition->findChannel(name, match);
}

void bindMappings(LogChannelMappings& mappings, vorncom::Vyn* definition) {
    // Only the stored name is looked up, so a mapping whose stored name is empty loses its link
    // here.
    for (LogChannelMapping& m : mappings) m.linked = findMappedChannel(definition, m.parameter);
}

LogChannelMappings defaultMappings(const std::vector<String>& channelNames, vorncom::Vyn* definition) {
    LogChannelMappings out;
    if (!definition) return out;
    std::set<String> seen;
    for (const String& name : channelNames) {
        // Repeats are matched by exact spelling, but the lookup ignores case: "RPM" and "rpm" give
        // two mappings that can share one channel, which the duplicate report then lists.
        if (!seen.insert(name).second) continue;
        LogChannelMapping m;
        m.source = name;
        m.linked = findMappedChannel(definition, name);
        out.push_back(m);
    }
    return out;
}

String duplicateMappingsReport(const LogChannelMappings& mappings) {
    String report;
    std::vector<bool> reported(mappings.size(), false);
    // For links A to X, B to Y and C to X, the pass at A writes the lines of A and C and marks C,
    // so C does not open a second group when its own turn comes.
    for (size_t i = 0; i < mappings.size(); ++i) {
        if (!mappings[i].linked || reported[i]) continue;
        bool first = true;
        for (size_t j = i + 1; j < mappings.size(); ++j) {
            // Comparing the pointers catches two logged channels that reached the same parameter
            // by different names, such as its name and an alias.
            if (mappings[j].linked != mappings[i].linked) continue;
            if (first) {
                report += mappings[i].source + " => " + linkedName(mappings[i]) + "\n";
                first = false;
            }
            report += mappings[j].source + " => " + linkedName(mappings[j]) + "\n";
            reported[j] = true;
        }
    }
    return report;
}

String duplicateMappingsWarning(const String& report) {
    return tr("Duplicate Channel Mappings\n\nThe configuration maps the same output channel to more than one logged "
              "channel.\nThis could result in unusual behaviour.\n\nDuplicate entries:\n") +
           report;
}

bool checkMappings(const LogChannelMappings& mappings, bool acknowledged,
                   const std::function<void(const String&)>& warn) {
    bool anyLinked = false;
    for (const LogChannelMapping& m : mappings) anyLinked = anyLinked || m.linked;
    if (!anyLinked) return false;
    const String report = duplicateMappingsReport(mappings);
    // An acknowledgement only waives the duplicates; a list without a link has already been
    // refused above, without a warning.
    if (report.empty() || acknowledged) return true;
    if (warn) warn(duplicateMappingsWarning(report));
    return false;
}

void serializeMappings(Archive& archive, LogChannelMappings& mappings, vorncom::Vyn* definition, int* unreadable) {
    ArchiveElement setup(archive, L"log_channel_setup");
    if (!setup) return;
    ArchiveElement channels(archive, L"channels");
    if (!channels) return;
    ArchiveElementIterator it(archive, String(L"mapping"));
    if (archive.isLoading()) {
        // Reading goes into a separate list, so an exception halfway, or a missing element above,
        // leaves the caller's mappings as they were.
        LogChannelMappings read;
        while (it.next() && read.size() < kMaxMappings) {
            LogChannelMapping m;
            archiveStringAttribute(archive, L"channel", m.source);
            archiveStringAttribute(archive, L"parameter", m.parameter);
            m.multiplier = readNumber(archive, L"m", 1.0, unreadable);
            m.offset = readNumber(archive, L"c", 0.0, unreadable);
            m.linked = findMappedChannel(definition, m.parameter);
            read.push_back(m);
        }
        mappings = std::move(read);
        return;
    }
    for (LogChannelMapping& m : mappings) {
        if (!it.next()) break;
        String source = m.source;
        // The link's name wins over the stored one, so default mappings, whose stored names are
        // empty, are still written with a name that loading can link again.
        String parameter = m.linked ? linkedName(m) : m.parameter;
        // The attribute calls take variables they can also write to, so saving hands them copies
        // and not the mapping's fields.
        double multiplier = m.multiplier, offset = m.offset;
        archiveStringAttribute(archive, L"channel", source);
        archiveStringAttribute(archive, L"parameter", parameter);
        archiveDoubleAttribute(archive, L"m", multiplier);
        archiveDoubleAttribute(archive, L"c", offset);
    }
}

void saveMappings(const String& path, const LogChannelMappings& mappings) {
    // Serializing takes a list it may change, hence the copy. Saving looks up no names, so it
    // needs no definition.
    LogChannelMappings copy = mappings;
    ArchiveXml archive(path, Archive::Save);
    serializeMappings(archive, copy, nullptr, nullptr);
}

LogChannelMappings loadMappings(const String& path, vorncom::Vyn* definition, String* error) {
    LogChannelMappings mappings;
    if (error) error->clear();
    if (!wxFileName::FileExists(path)) return mappings;
    try {
        ArchiveXml archive(path, Archive::Load);
        int unreadable = 0;
        serializeMappings(archive, mappings, definition, &unreadable);
        // Unreadable numbers set the error text but still return the mappings; an exception below
        // returns an empty list.
        if (unreadable > 0 && error)
            *error = tr("Some values of the channel mappings '%0' could not be read; they keep their defaults.")
                         .arg(path);
    } catch (const Exception& e) {
        if (error) *error = tr("Could not read the channel mappings '%0': %1").arg(path).arg(e.message());
        return {};
    }
    return mappings;
}

}  // namespace vorn
