/*
 * Maps the controller links of a definition to XML files and back. Loading runs from file elements
 * through per-device and per-link steps into plain records, which the caller turns into live
 * devices; saving walks the same records and emits the element tree ctrl, cm, device, link, with
 * object and scale inside a link. Both directions share one attribute helper, so names and value
 * types must agree between reader and writer. Names of signals, devices and object kinds are
 * stored as text and turned back into numbers by lookup.
 */
#include "ControllerConfigFiles.h"

#include "ecu/definition/VynObjectId.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/services/parsers/VersionCode.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace vorn {

namespace {

boost::filesystem::path toPath(const String& path) { return boost::filesystem::path(toNativePath(path)); }
String fromPath(const boost::filesystem::path& path) { return fromNativePath(path.string()); }

}  // namespace

String controllerConfigurationPath(const String& definitionFolder, const String& version) {
    const String file = (version.empty() ? String("controllers") : version) + ".xml";
    return fromPath(toPath(definitionFolder) / toPath(file));
}

String nearestControllerConfiguration(const String& definitionFolder, const String& version) {
    namespace fs = boost::filesystem;
    // The path stays paired with its parsed version so that sorting by version still yields the
    // file to return.
    std::vector<std::pair<VersionCode, fs::path>> candidates;
    boost::system::error_code ec;
    // The error_code overloads keep this from throwing: a folder that is missing or unreadable
    // ends the loop, and with no candidates the result is empty.
    for (fs::directory_iterator it(toPath(definitionFolder), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".xml" || !fs::is_regular_file(path, ec))
            continue;
        // Strip every extension: "2.20.xml" leaves "2".
        std::string stem = path.filename().string();
        if (const auto dot = stem.find('.'); dot != std::string::npos)
            stem.erase(dot);
        candidates.emplace_back(VersionCode(stem), path);
    }
    if (candidates.empty())
        return String();
    // Several files can share a version once their extensions are stripped, as "2.1.xml" and
    // "2.2.xml" both do with 2. The stable sort keeps those in the order the directory listed
    // them, and the first is taken.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const VersionCode wanted(toNativePath(version));
    // With files for 1 and 3, version 2 takes 3, the first not below it. Version 4 finds none and
    // falls through to the greatest, again 3.
    for (const auto& [code, path] : candidates)
        if (!(code < wanted))
            return fromPath(path);
    return fromPath(candidates.back().second);
}

// Inverts signalTypeName by trying each value, so the two cannot drift apart in spelling. The
// bound 5 is the last enumerator: a type added to the enum is not found here until the bound is
// raised.
ControllerSignalType signalTypeFromName(const String& name) {
    for (int v = 1; v <= 5; ++v)
        if (name.CmpNoCase(signalTypeName(ControllerSignalType(v))) == 0)
            return ControllerSignalType(v);
    return ControllerSignalType::Unknown;
}

// Works like signalTypeFromName; here the bound 4 must follow the last ControllerDeviceType.
ControllerDeviceType deviceTypeFromName(const String& name) {
    for (uint32_t v = 1; v <= 4; ++v)
        if (name.CmpNoCase(deviceTypeName(ControllerDeviceType(v))) == 0)
            return ControllerDeviceType(v);
    return ControllerDeviceType::Unknown;
}

namespace {

template <class T>
void attribute(Archive& archive, const wchar_t* name, T& value) {
    // The attribute object has to stay in scope while the value is transferred. When it tests
    // false the value is left untouched, so callers set their defaults beforehand.
    ArchiveAttribute a(archive, String(name));
    if (a)
        Archive::transferValue(archive, value);
}

void readLink(Archive& archive, ControllerDeviceRecord& device) {
    String type;
    uint16_t index = 0;
    // Read in their own types: a number past either's range is refused by
    // the reader, not cut to its bits.
    uint8_t channel = 0;
    attribute(archive, L"type", type);
    attribute(archive, L"index", index);
    attribute(archive, L"channel", channel);
    // The reserved part is fixed at 0 because comparison covers all four members; a different
    // value would keep a stored link from matching an incoming signal.
    const ControllerSignalID id{signalTypeFromName(type), channel, index, 0};
    auto it = std::find_if(device.links.begin(), device.links.end(), [&](const auto& l) { return l.id == id; });
    if (it == device.links.end()) {
        device.links.push_back(ControllerLinkRecord{});
        it = device.links.end() - 1;
    }
    ControllerLinkRecord& link = *it;
    link.id = id;
    if (ArchiveElement object{archive, L"object"}) {
        String kind;
        link.hasObject = true;
        link.objectName = String();
        attribute(archive, L"name", link.objectName);
        attribute(archive, L"type", kind);
        // The kind is kept as a name in the file and as a number in the record; writing reverses
        // this with vynObjectTypeName.
        link.objectKind = uint32_t(vorncom::vynObjectIdFromName(kind));
    }
    if (ArchiveElement scale{archive, L"scale"}) {
        // Reset first, since the record may come from an earlier link for the same signal: an
        // attribute left out then means the default, not the earlier value.
        link.multiplier = 1.0;
        link.zeroCenter = false;
        attribute(archive, L"multiplier", link.multiplier);
        attribute(archive, L"zero_center", link.zeroCenter);
    }
}

}  // namespace

void readControllerConfiguration(const String& path, const std::vector<ControllerDeviceName>& present,
                                 std::vector<ControllerDeviceRecord>& devices) {
    ArchiveXml archive(path, Archive::Load);
    ArchiveElement ctrl(archive, L"ctrl");
    // A file without the expected outer elements is not an error; devices stays as it was passed
    // in.
    if (!ctrl)
        return;
    ArchiveElement cm(archive, L"cm");
    if (!cm)
        return;
    ArchiveElementIterator it(archive, String(L"device"));
    while (it.next()) {
        String type;
        ControllerDeviceName name;
        attribute(archive, L"type", type);
        attribute(archive, L"dev", name.dev);
        attribute(archive, L"name", name.name);
        name.type = deviceTypeFromName(type);
        // The match is on type and dev, so a device whose shown name has changed since saving is
        // still recognised and gets its current name.
        for (const ControllerDeviceName& p : present)
            if (p.sameDevice(name))
                name = p;
        // The writer leaves the name out when it equals dev; this restores it.
        if (name.name.empty())
            name.name = name.dev;
        if (name.type == ControllerDeviceType::Unknown)
            continue;
        // Two device elements for the same device are merged into one record, the later one's name
        // winning.
        auto entry = std::find_if(devices.begin(), devices.end(), [&](const auto& d) { return d.name.sameDevice(name); });
        if (entry == devices.end()) {
            devices.push_back(ControllerDeviceRecord{name, {}});
            entry = devices.end() - 1;
        }
        entry->name.name = name.name;
        ArchiveElementIterator links(archive, String(L"link"));
        // Links go straight into the caller's vector, which is why those read before an exception
        // survive it.
        while (links.next())
            readLink(archive, *entry);
    }
}

void writeControllerConfiguration(const String& path, const std::vector<ControllerDeviceRecord>& devices) {
    ArchiveXml archive(path, Archive::Save);
    archive.setPrettyPrint(true);
    archive.setIndentWidth(4);
    {
        // The inner block closes the elements through their destructors, innermost first, before
        // finish() is called on the archive.
        ArchiveElement ctrl(archive, L"ctrl");
        ArchiveElement cm(archive, L"cm");
        for (const ControllerDeviceRecord& device : devices) {
            if (device.links.empty())
                continue;
            ArchiveElement element(archive, L"device");
            String type(deviceTypeName(device.name.type));
            // Local copies are needed because the attribute helper takes a non-const reference,
            // being shared with loading, while the records are const.
            String dev = device.name.dev;
            String name = device.name.name;
            attribute(archive, L"type", type);
            attribute(archive, L"dev", dev);
            if (name != dev)
                attribute(archive, L"name", name);
            for (const ControllerLinkRecord& link : device.links) {
                ArchiveElement l(archive, L"link");
                String signal(signalTypeName(link.id.type));
                uint16_t index = link.id.index;
                uint32_t channel = link.id.channel;
                attribute(archive, L"type", signal);
                attribute(archive, L"index", index);
                attribute(archive, L"channel", channel);
                if (link.hasObject) {
                    ArchiveElement object(archive, L"object");
                    String objectName = link.objectName;
                    String kind = vorncom::vynObjectTypeName(link.objectKind);
                    attribute(archive, L"name", objectName);
                    attribute(archive, L"type", kind);
                }
                ArchiveElement scale(archive, L"scale");
                double multiplier = link.multiplier;
                bool zeroCenter = link.zeroCenter;
                attribute(archive, L"multiplier", multiplier);
                attribute(archive, L"zero_center", zeroCenter);
            }
        }
    }
    archive.finish();
}

}  // namespace vorn
