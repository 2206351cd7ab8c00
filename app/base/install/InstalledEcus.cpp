#include "app/base/install/InstalledEcus.h"
#include "framework/core/HookSlots.h"

#include "framework/core/FolderScan.h"
#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/services/system/DateTime.h"

#include <cctype>
#include <filesystem>

namespace qvcore {

namespace fs = std::filesystem;

namespace {

vorn::String utf8(const std::string& text) { return vorn::fromUtf8(std::vector<char>(text.begin(), text.end())); }

bool (*g_helpRunCheck)() = nullptr;

}  // namespace

EcuNameAndVersion nameAndVersionKey(const vorncom::EcuIdentity& identity) {
    return {utf8(identity.name()), utf8(identity.versionKey())};
}

void addInstalledEcu(InstalledEcuMap& map, const vorncom::EcuInstallation& record) {
    const auto [name, version] = nameAndVersionKey(record.identity);
    map[name][version] = record;
}

InstalledEcuMap installedEcuMap(vorncom::EcuInstallHandler& store) {
    auto held = store.lock();
    store.reloadIfChanged();
    InstalledEcuMap map;
    for (const auto& [name, versions] : store.manifest().entries)
        for (const auto& [version, record] : versions) addInstalledEcu(map, record);
    return map;
}

vorn::String stripHexSuffix(const vorn::String& stem) {
    const auto dash = stem.rfind('-');
    if (dash == vorn::String::npos) return stem;
    const wxString tail = stem.substr(dash + 1);
    if (tail.empty()) return stem;
    for (const wxUniChar c : tail)
        if (c.GetValue() > 0x7f || !std::isxdigit(static_cast<int>(c.GetValue()))) return stem;
    return vorn::String(stem.substr(0, dash));
}

vorn::String installedEcuFileText(const vorncom::EcuInstallation& record, const vorn::String& installedPath) {
    if (!record.originalPath.empty())
        return vorn::fromFsPath(vorn::toFsPath(record.originalPath).filename());
    const fs::path installed = vorn::toFsPath(installedPath);
    return stripHexSuffix(vorn::fromFsPath(installed.stem())) + vorn::fromFsPath(installed.extension());
}

vorn::String installedEcuDateText(uint64_t fileTime) {
    if (isHelpGenerationRun()) return vorn::String("01/01/2044 12:00");
    return fileTime ? vorn::fileTimeText(fileTime) : vorn::String();
}

vorn::String installedEcuTooltip(const vorncom::EcuInstallation& record, const vorn::String& installedPath) {
    const vorncom::EcuIdentity& identity = record.identity;
    vorn::String text = vorn::String(vorn::tr("%0\n\n").arg(identity.displayNameOrUnknown()));
    bool keyLines = false;
    const struct {
        const char* key;
        const char* pattern;
    } keys[] = {{"DefinitionType", "Type: %0\n"}, {"EPK", "EPK: %0\n"}, {"ModelBuildID", "BuildID: %0\n"}};
    for (const auto& k : keys)
        if (const auto value = identity.text(k.key)) {
            text += vorn::String(vorn::tr(k.pattern).arg(utf8(*value)));
            keyLines = true;
        }
    const auto versions = identity.modelVersions();
    for (const auto& [n, v] : versions) text += vorn::String(vorn::tr("%0: %1\n").arg(utf8(n)).arg(utf8(v)));
    if (keyLines || !versions.empty()) text += "\n";
    text += vorn::tr("Original Path:\n");
    text += vorn::String(vorn::tr("%0\n").arg(record.originalPath));
    text += "\n";
    text += vorn::tr("Installed Path:\n");
    text += vorn::String(vorn::tr("%0\n").arg(installedPath));
    if (record.fileTime) text += vorn::String(vorn::tr("\nModified date: %0\n").arg(installedEcuDateText(record.fileTime)));
    return text;
}

void setHelpGenerationRunCheck(bool (*check)()) { g_helpRunCheck = check; }

namespace {
const vorn::HookSlot kHookSlotHelpGenerationRunCheck("HelpGenerationRunCheck", [] {
    return g_helpRunCheck != nullptr;
});
}  // namespace

bool isHelpGenerationRun() { return g_helpRunCheck && g_helpRunCheck(); }

std::vector<vorncom::EcuInstallation> scanStoreDefinitions(const vorn::String& folder,
                                                           const std::atomic<bool>& stopListing,
                                                           const std::atomic<bool>& cancel,
                                                           const std::function<void(double)>& progress) {
    vorn::StringList files;
    vorn::ScanOptions options;
    options.cancel = &stopListing;
    vorn::scanFolder(files, folder, vorn::String("*.ecudef"), options);
    std::vector<vorncom::EcuInstallation> found;
    const double total = static_cast<double>(files.size());
    std::size_t handled = 0;
    for (const vorn::String& path : files) {
        if (cancel) break;
        try {
            vorncom::EcuInstallation record;
            record.identity = vorncom::readIdentityFromFile(path);
            if (!record.identity.empty()) {
                record.fileName = path;
                record.originalPath = path;
                found.push_back(std::move(record));
            }
        } catch (const std::exception&) {
            // A file that cannot be read is not listed.
        }
        ++handled;
        if (progress) progress(static_cast<double>(handled) / total);
    }
    return found;
}

}  // namespace qvcore
