/*
 * Finds, ranks and installs the layout files of an ECU. An identity is turned into a factory and a
 * user folder, whose sub-folders are the variants; the files of a variant become candidates sorted
 * by the version in their names. The best candidate of each folder is picked first, and the two
 * winners are then weighed against each other. Installing copies a file into the user folder and
 * stores its variant in the user settings, where it can be looked up again by ECU name. Apart from
 * those settings nothing is cached, so each query scans the disk anew.
 */
#include "app/base/layouts/DefaultLayouts.h"

#include "app/base/layouts/LayoutFileInfo.h"
#include "app/base/settings/AppSettings.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"

#include <algorithm>

namespace vorn::layouts {

namespace {

String utf8(const std::string& text) { return DecodeString(text, 65001); }

VersionCode ecuVersionOf(const vorncom::EcuIdentity& identity) { return VersionCode(identity.version()); }

// Gives the scan results a fixed order, so that the outcome does not depend on how the file system
// lists its entries.
std::vector<String> sorted(const StringList& list) {
    std::vector<String> out(list.begin(), list.end());
    std::sort(out.begin(), out.end());
    return out;
}

const String kPattern = String("*") + kLayoutExtension;

}  // namespace

String identityEcuName(const vorncom::EcuIdentity& identity) { return utf8(identity.name()); }
String identityVersion(const vorncom::EcuIdentity& identity) { return utf8(identity.version()); }

// Callers unpack the pair by position, so the factory folder must stay first and the user folder
// second.
std::pair<String, String> layoutFolders(const vorncom::EcuIdentity& identity) {
    const String name = identityEcuName(identity);
    const String layouts("layouts");
    return {joinPath(joinPath(appFolder(3, true), layouts), name), joinPath(joinPath(appFolder(1, true), layouts), name)};
}

std::vector<String> layoutVariants(const vorncom::EcuIdentity& identity) {
    const auto [factory, user] = layoutFolders(identity);
    std::vector<String> names;
    // The factory folder goes first, so its spelling is the one kept: "Race" there and "RACE" in
    // the user folder give the single entry "Race".
    for (const String& base : {factory, user}) {
        StringList folders;
        listSubfolders(folders, base, String("*"));
        for (const String& folder : sorted(folders)) {
            // A folder holding only other files passes this test and is listed as a variant.
            // defaultLayoutPaths() leaves it out later because no candidate is found.
            if (isDirectoryEmpty(folder)) continue;
            const String name = fileName(folder);
            const bool known = std::any_of(names.begin(), names.end(),
                                           [&](const String& n) { return n.CmpNoCase(name) == 0; });
            if (!known) names.push_back(name);
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<DefaultLayoutCandidate> layoutCandidates(const String& baseFolder, const String& variant) {
    StringList files;
    scanFolder(files, joinPath(baseFolder, variant), kPattern);
    std::vector<DefaultLayoutCandidate> out;
    for (const String& file : sorted(files)) {
        const String stem = fileStem(file);
        // The version is the text after the last dot of the stem: "Dash.ECU.01X02.ZolLayout" gives
        // "01X02". A stem without a dot, or with something else there, falls back to
        // kNoLayoutVersion, so every candidate has a version to sort by.
        const std::size_t dot = stem.rfind(L'.');
        VersionCode version(dot == String::npos ? std::string() : toUtf8(String(stem.substr(dot + 1)).trimmed()));
        if (!version.isValid()) version = VersionCode(kNoLayoutVersion);
        out.push_back({version, variant, file});
    }
    // Stable: equal versions keep the name order.
    std::stable_sort(out.begin(), out.end(),
                     [](const DefaultLayoutCandidate& a, const DefaultLayoutCandidate& b) { return a.version < b.version; });
    return out;
}

DefaultLayoutCandidate bestCandidate(const std::vector<DefaultLayoutCandidate>& candidates, const VersionCode& ecuVersion) {
    if (candidates.empty()) return {};
    // Starting with the front covers an ECU older than every candidate. The loop relies on the
    // ascending order, as the last match wins: of versions 1, 3 and 5, an ECU at 4 gets 3 and an
    // ECU at 0 gets 1. Among equal versions the last in name order is taken.
    DefaultLayoutCandidate best = candidates.front();
    for (const DefaultLayoutCandidate& c : candidates)
        if (!(ecuVersion < c.version)) best = c;
    return best;
}

DefaultLayoutCandidate findDefaultLayout(const vorncom::EcuIdentity& identity, const String& variant) {
    const auto [factoryFolder, userFolder] = layoutFolders(identity);
    const VersionCode e = ecuVersionOf(identity);
    const DefaultLayoutCandidate f = bestCandidate(layoutCandidates(factoryFolder, variant), e);
    const DefaultLayoutCandidate u = bestCandidate(layoutCandidates(userFolder, variant), e);
    // When neither folder has a layout this returns an empty candidate, for which found() is
    // false.
    if (!f.found()) return u;
    if (!u.found()) return f;
    // For the same version number the user's file overrides the factory one, unless only the
    // factory file has the ECU's separator.
    if (f.version.major == u.version.major && f.version.minor == u.version.minor) {
        if (f.version.separator == e.separator && u.version.separator != e.separator) return f;
        return u;
    }
    const DefaultLayoutCandidate& low = f.version < u.version ? f : u;
    const DefaultLayoutCandidate& high = f.version < u.version ? u : f;
    // The higher version wins if the ECU has reached it. Otherwise the lower one is taken, whether
    // it fits or both are too new: with 3 and 5, an ECU at 4 or at 2 gets 3.
    if (!(e < high.version)) return high;
    if (!(e < low.version)) return low;
    return low;
}

String findVariantLayout(const vorncom::EcuIdentity& identity, const String& variant) {
    return findDefaultLayout(identity, variant).path;
}

std::vector<String> defaultLayoutPaths(const vorncom::EcuIdentity& identity) {
    std::vector<String> paths;
    for (const String& variant : layoutVariants(identity)) {
        const DefaultLayoutCandidate c = findDefaultLayout(identity, variant);
        if (c.found()) paths.push_back(c.path);
    }
    return paths;
}

std::vector<String> allInstalledLayouts(const vorncom::EcuIdentity& identity) {
    const auto [factory, user] = layoutFolders(identity);
    std::vector<String> paths;
    for (const String& base : {factory, user}) {
        StringList files;
        ScanOptions options;
        options.recursive = true;
        // The recursion takes in all variant folders at once. Paths are sorted within each base
        // folder, with the factory files ahead of the user's.
        scanFolder(files, base, kPattern, options);
        for (const String& file : sorted(files)) paths.push_back(file);
    }
    return paths;
}

String installLayout(const String& path) {
    LayoutFileInfo info(path);
    info.read();
    // Checked before anything is created, so a rejected file leaves no folder behind. The variant
    // is stored only after the copy, so a failed copy leaves the remembered one unchanged.
    if (info.identity.empty()) throw Exception(tr("Layout file is missing identity information."));
    String destination = joinPath(layoutFolders(info.identity).second, info.variant);
    createDirectories(destination);
    destination = joinPath(destination, fileName(path));
    // A layout chosen from the user folder is already in place: copying a
    // file onto itself would truncate it.
    if (!isSameFile(path, destination) && !copyFile(path, destination, true))
        throw Exception(String(tr("Failed to install layout file to %0")).arg(destination).str());
    ::appSettings().user.setValue(String(kLayoutVariantKey) + info.ecuName.trimmed(), Variant(info.variant));
    return destination;
}

void rememberLayoutVariant(const vorncom::EcuIdentity& identity, const String& path) {
    const LayoutFileInfo info(path);
    // A layout opened from elsewhere leaves the remembered variant as it was.
    if (!info.installed) return;
    ::appSettings().user.setValue(String(kLayoutVariantKey) + identityEcuName(identity), Variant(info.variant));
}

String rememberedLayoutVariant(const vorncom::EcuIdentity& identity) {
    return ::appSettings().user.value(String(kLayoutVariantKey) + identityEcuName(identity), Variant(String())).toString();
}

}  // namespace vorn::layouts
