/*
 * Turns the identity of an ECU into a loaded definition. loadVynForIdentity drives the rest: it
 * asks the store for an installed record, may refresh it through offerReinstall, and then either
 * builds an empty definition or hands the path to loadDefinitionFile. The result travels as a
 * LoadedVyn, and an empty one means that nothing was loaded. An identity holding just a path skips
 * the re-install offer, the user's choice and the final identity check. Nothing is kept between
 * calls here; lasting state lives in the install store.
 */
#include "app/base/install/DefinitionLoading.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/Archive.h"
#include "framework/core/Exception.h"
#include "framework/core/FromString.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <wx/thread.h>

#include <charconv>
#include <filesystem>

namespace qvcore {

namespace fs = std::filesystem;

namespace {

fs::path loadPathOf(const vorn::String& path) { return vorn::toFsPath(path); }

vorncom::EcuInstallHandler& storeOf(const VynOpenOptions& options) {
    return options.store ? *options.store : vorncom::EcuInstallHandler::instance();
}

// A second key beside "Path" makes it an ordinary identity, which must then match the definition
// that gets loaded.
bool isPathIdentity(const vorncom::EcuIdentity& identity) { return identity.size() == 1 && identity.has("Path"); }

std::string lowerExtension(const vorn::String& path) {
    std::string ext = loadPathOf(path).extension().string();
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII letters.
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext;
}

// The definition's notes name the installed file it came from, not the
// store's extracted copy.
VynPtr vynFromBytes(const std::vector<uint8_t>& bytes, const vorn::String& shownAs) {
    auto* vyn = new vorncom::Vyn();
    // Wrapped before reading, so that held already owns the object if readVyn throws.
    VynPtr held(vyn);
    vorncom::VynFileData data;
    bool noted = false;
    // Has to exist before readVyn runs; noted is read only after the parse, when its value is
    // final.
    const vorn::NumberTextSource numbers(shownAs, noted);
    vorncom::readVyn({bytes.data(), bytes.size()}, *vyn, data);
    vyn->setSourceFile(shownAs);
    vyn->numbersNoted() = noted;
    return held;
}

VynPtr vynFromFile(const vorn::String& path, const vorn::String& shownAs = vorn::String()) {
    auto* vyn = new vorncom::Vyn();
    VynPtr held(vyn);
    vorncom::VynFileData data;
    vorncom::readVynFile(path, *vyn, data, vorncom::VynArchive::kRead, shownAs);
    return held;
}

std::vector<std::string> passwordTexts(const std::vector<PasswordCandidate>& candidates) {
    std::vector<std::string> texts;
    for (const PasswordCandidate& candidate : candidates) texts.push_back(candidate.password);
    return texts;
}

}  // namespace

int connectReason(const vorncom::EcuIdentity& identity) {
    // A numeric entry decides alone. 8.0 survives the round trip through int and gives 8, while
    // 8.5 truncates to 8, differs from the original and gives -1.
    if (const auto number = identity.number("ConnectReason")) {
        const double value = *number;
        return value == static_cast<double>(static_cast<int>(value)) ? static_cast<int>(value) : -1;
    }
    if (const auto text = identity.text("ConnectReason")) {
        int value = 0;
        const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
        // The whole text has to be consumed: "8" gives 8, but "8x" stops early and " 8" fails at
        // once, since from_chars skips no blanks. A number too large for int sets error and also
        // ends at -1.
        if (error == std::errc() && end == text->data() + text->size() && !text->empty()) return value;
    }
    return -1;
}

// The mere presence of "DisableCreateFromIdentity" blocks creation, whatever its value.
// "VlsVersion" counts as a non-empty text or as any number, 0 included. A missing or malformed
// connect reason arrives as -1 and so fails the last test.
bool canCreateFromIdentity(const vorncom::EcuIdentity& identity) {
    if (identity.has("DisableCreateFromIdentity")) return false;
    const auto vls = identity.text("VlsVersion");
    const bool hasVls = (vls && !vls->empty()) || identity.number("VlsVersion").has_value();
    const int reason = connectReason(identity);
    return hasVls && (reason == 1 || reason == 8);
}

VynPtr createVynFromIdentity(const vorncom::EcuIdentity& identity) {
    // Works on a copy, so the caller's identity does not gain the marker.
    vorncom::EcuIdentity marked = identity;
    marked.set("CreatedFromIdentity", true);
    auto* vyn = new vorncom::Vyn();
    VynPtr held(vyn);
    const std::string name = marked.name();
    vyn->setName(vorn::fromUtf8(std::vector<char>(name.begin(), name.end())));
    const std::string version = marked.version();
    vyn->setVersion(vorn::fromUtf8(std::vector<char>(version.begin(), version.end())));
    vyn->storeIdentity(marked);
    return held;
}

// Goes from cheap checks to file access and asks the user last; a file that is missing or whose
// time cannot be read counts as no offer. On success record is replaced, so a caller must resolve
// its path after this call, not before.
bool offerReinstall(const VynOpenOptions& options, vorncom::EcuInstallation& record) {
    if (!options.checkModifiedOriginals || !record.checkUpdates) return false;
    vorncom::EcuInstallHandler& store = storeOf(options);
    const vorn::String installed = store.absolutePath(record);
    if (installed.isEmpty() || record.originalPath.isEmpty()) return false;
    std::error_code error;
    const fs::path original = loadPathOf(record.originalPath);
    const fs::path copy = loadPathOf(installed);
    if (!fs::exists(original, error) || !fs::exists(copy, error)) return false;
    const auto originalTime = fs::last_write_time(original, error);
    if (error) return false;
    const auto copyTime = fs::last_write_time(copy, error);
    // Strictly newer: an original with the same time as the installed copy raises no question.
    if (error || !(originalTime > copyTime)) return false;
    if (!options.askReinstall) return false;
    switch (options.askReinstall(record)) {
    case kReinstall:
        try {
            // Installs into a separate record, so that a failed or empty install leaves the
            // caller's record describing the copy that is still in place.
            vorncom::EcuInstallation fresh;
            fresh.originalPath = record.originalPath;
            store.install(vorncom::InstallRequest{&fresh, false, {}});
            if (!fresh.installed && fresh.fileName.isEmpty()) return false;
            record = fresh;
            return true;
        } catch (const vorn::Exception& e) {
            if (options.showError) options.showError(e.message());
            return false;
        }
    case kReinstallNever: store.disableUpdateCheck(record.identity); return false;
    // Not now, and any other answer, changes nothing, so the question can come up again at the
    // next load.
    default: return false;
    }
}

LoadedVyn loadDefinitionFile(const VynOpenOptions& options, const vorn::String& path,
                             const vorncom::EcuIdentity& identity) {
    LoadedVyn loaded;
    std::error_code error;
    // The error_code overload makes an unreadable path an ordinary "not a file" instead of an
    // exception.
    if (path.isEmpty() || !fs::is_regular_file(loadPathOf(path), error)) return loaded;
    if (vorncom::isDefinitionArchivePath(path)) {
        std::vector<std::string> passwords;
        // Fetched once and used for both the definition and its extensions.
        if (options.passwordProvider) passwords = passwordTexts(options.passwordProvider(identity));
        const ExtractedEntry entry = readArchiveDefinition(options.cacheFolder, path, passwords);
        if (entry.kind == kDefinitionA2l) return loaded;
        // An entry comes either as bytes in memory or as an extracted file. Both readers also get
        // the archive's path, as that is the name to show.
        if (entry.data) loaded.vyn = vynFromBytes(*entry.data, path);
        else if (!entry.path.isEmpty()) loaded.vyn = vynFromFile(entry.path, path);
        if (loaded.vyn.get()) loadArchiveExtensions(loaded.extensions, options.cacheFolder, passwords, path);
        return loaded;
    }
    // Reached for paths that are not archives: with a password provider set, a bare .vyn or .a2l
    // yields an empty result.
    if (options.passwordProvider) return loaded;
    const std::string ext = lowerExtension(path);
    if (ext == ".vyn") loaded.vyn = vynFromFile(path);
    else if (ext == ".a2l" && options.a2lConverter) loaded.vyn = options.a2lConverter(path);
    return loaded;
}

// Order matters here: find the record, offer the re-install, resolve the path, load, then check
// the identity. An exception other than the invalid-archive one passes to the caller.
LoadedVyn loadVynForIdentity(const VynOpenOptions& options, const vorncom::EcuIdentity& identity) {
    if (options.requireMainThread && !wxThread::IsMain())
        throw vorn::InternalException(vorn::String("Must be only executed from main thread"));

    // Both markers are needed for this branch. It returns the choice directly, without the
    // identity check and without calling onLoaded.
    if (identity.has("IsXcpIdentityNotSupported") && identity.has("IsXcpConnect")) {
        if (!options.selectForUnidentifiedEcu) return {};
        return options.selectForUnidentifiedEcu(options);
    }

    LoadedVyn loaded;
    const bool pathOnly = isPathIdentity(identity);
    try {
        vorncom::EcuInstallHandler& store = storeOf(options);
        vorn::String path;
        if (pathOnly) {
            const std::string text = identity.text("Path").value_or(std::string());
            path = vorn::fromUtf8(std::vector<char>(text.begin(), text.end()));
        }
        vorncom::EcuInstallation record;
        const bool installed = store.findByIdentity(identity, &record);
        if (installed) {
            // Comes before absolutePath, because a re-install may put a different file name into
            // record.
            if (!pathOnly) offerReinstall(options, record);
            path = store.absolutePath(record);
        }

        // Depends on there being no path at all. An installed file that fails to load does not
        // fall back to an empty definition.
        if (path.isEmpty() && canCreateFromIdentity(identity)) {
            loaded.vyn = createVynFromIdentity(identity);
        } else {
            loaded = loadDefinitionFile(options, path, identity);
            if (loaded.vyn.get()) {
                if (installed) loaded.installationName = record.fileName;
                // Extensions packed in the archive take precedence; separate files are looked up
                // only when it brought none.
                if (loaded.extensions.empty()) loadExtensionFiles(loaded.extensions, *loaded.vyn);
            }
        }

        // A path-only identity carries nothing a definition could be compared with, and its user
        // has already named the file.
        if (!pathOnly) {
            if (!loaded.vyn.get() && options.obtainDefinition) loaded = options.obtainDefinition(identity);
            if (loaded.vyn.get()) {
                const vorncom::EcuIdentity found = vorncom::definitionIdentity(loaded.vyn.get());
                // A match with the base identity is enough. The check also covers definitions from
                // obtainDefinition, so a wrong pick is dropped; that return bypasses onLoaded.
                if (!found.matches(identity) && !found.matches(identity.baseIdentity())) return {};
            }
        }
    } catch (const vorn::ArchiveInvalidFileException&) {
        // Discards anything half loaded; onLoaded still runs and sees the empty result.
        loaded = {};
    }
    // Receives a mutable reference, so the callback can still alter what the caller gets.
    if (options.onLoaded) options.onLoaded(loaded);
    return loaded;
}

}  // namespace qvcore
