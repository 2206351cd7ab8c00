#pragma once
// The store of installed ECU definitions: one shared definitions folder, a
// manifest "ecu_installations.xml" in the user's installations folder that
// records each installation under its ECU name and version key, and the
// installing and uninstalling of definition files into it.
//
// Several processes may change the manifest at once. It is never written in
// place: a change goes to a temporary file that is moved over the manifest,
// then the manifest is read again and the change re-applied when another
// process won in between (at most 100 tries). Readers notice a changed file
// by its SHA-1, so an unchanged manifest is never parsed twice.

#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Exception.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Logger.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vorncom {

// An installation that could not be made, read or recorded.
class SetupFailure : public vorn::Exception {
public:
    explicit SetupFailure(const vorn::String& message, const vorn::String& detail = vorn::String())
        : vorn::Exception(message, detail) {}
};

struct EcuInstallation {
    // A bare name in the definitions folder, or an absolute path for a file
    // used in place.
    vorn::String fileName;
    vorn::String originalPath;
    int32_t checkUpdates = 1;
    EcuIdentity identity;
    // The manifest's "origpath": the identity as JSON, or a plain path.
    std::string originRecord;
    uint64_t fileTime = 0;
    bool installed = false;

    bool operator==(const EcuInstallation& other) const;
};

struct EcuInstallManifest {
    EcuInstallManifest();
    std::array<uint8_t, 16> revision{};
    std::map<vorn::String, std::map<vorn::String, EcuInstallation>> entries;
    std::map<vorn::String, vorn::String> aliases;

    // The "installations" element as XML text, and back. Reading throws
    // vorn::Exception for malformed text or "Invalid packed uuid string".
    std::string toXml() const;
    void fromXml(const std::string& xml, const std::function<vorn::String(const EcuInstallation&)>& absolutePath);
    void renew();
};

// Process-wide names, set once at start-up.
struct EcuInstallNames {
    vorn::String makerFolder = "VORN";
    vorn::String definitionsFolder = "VYN";
    vorn::String installationsFolder = "v4_00";
};
EcuInstallNames& ecuInstallNames();

struct InstallRequest {
    EcuInstallation* record = nullptr;
    bool skipIfInstalled = false;
    std::function<bool(const vorn::String&)> confirmOverwrite;
};

class EcuInstallWatcher;

class EcuInstallHandler : public vorn::GuardedObject {
public:
    // The store on the standard folders (the all-users data folder for the
    // definitions, the user data folder for the manifest).
    static EcuInstallHandler& instance();
    // A store on given folders; reads (or creates) the manifest at once.
    EcuInstallHandler(const vorn::String& definitionsFolder, const vorn::String& installationsFolder);
    ~EcuInstallHandler() override;

    const vorn::String& manifestPath() const { return m_manifestPath; }
    const vorn::String& definitionsFolder() const { return m_definitionsFolder; }
    const std::string& manifestDigest() const { return m_manifestDigest; }
    // Valid under lock() after reloadIfChanged().
    const EcuInstallManifest& manifest() const { return m_manifest; }
    std::unique_lock<std::recursive_mutex> lock() const { return std::unique_lock(m_lock); }

    vorn::Signal<EcuInstallHandler*> changed;
    vorn::Signal<const vorn::String&, vorn::logging::Level> logged;
    // The same two on the GUI thread, whichever thread made the change (the
    // auto-install thread among them): posted delegates that hold only weak
    // references to the signals, so a handler gone meanwhile gets nothing.
    vorn::Signal<EcuInstallHandler*> installationsChanged;
    vorn::Signal<vorn::String, vorn::logging::Level> message;

    void reloadIfChanged();
    // How often the manifest has been looked at (hashed, and read when it
    // changed): asking about many identities at once should cost one.
    uint64_t manifestReadings() const { return m_manifestReadings; }
    bool findByIdentity(const EcuIdentity& identity, EcuInstallation* out = nullptr);
    bool findByNameAndVersion(const vorn::String& name, const vorn::String& versionKey, EcuInstallation* out = nullptr);
    vorn::String installedPathByNameAndVersion(const vorn::String& name, const vorn::String& versionKey);
    bool isInstalledFile(const vorn::String& path);
    void disableUpdateCheck(const EcuIdentity& identity);

    void install(InstallRequest request);
    void installFile(const vorn::String& path);
    void uninstall(const EcuInstallation& record);

    void log(const vorn::String& text, vorn::logging::Level level);
    vorn::String absolutePath(const EcuInstallation& record) const;

    // The watcher of the definitions folder: removes installations whose
    // files are gone, then installs files that appear or change and
    // uninstalls files deleted from the folder. A second start does nothing;
    // the handler's destruction stops it.
    void startAutoInstall();
    bool isAutoInstallRunning() const { return m_watcher != nullptr; }
    void removeMissingInstallations();

    bool installAbsolutePath() const { return m_installAbsolutePath; }
    void setInstallAbsolutePath(bool on) { m_installAbsolutePath = on; }
    bool compressOnInstall() const { return m_compressOnInstall; }
    void setCompressOnInstall(bool on) { m_compressOnInstall = on; }

private:
    enum class Change { AddOrReplace, Remove };
    bool apply(Change change, const EcuInstallation& record);
    void commit(Change change, const EcuInstallation& record);
    void commitRecord(const EcuInstallation& record);
    bool findIn(const std::map<vorn::String, EcuInstallation>& versions, const EcuIdentity& identity,
                EcuInstallation* out) const;
    const std::map<vorn::String, EcuInstallation>* entriesByName(const vorn::String& name) const;
    bool findStored(const EcuInstallation& record, EcuInstallation* out);
    EcuInstallManifest readManifestFile();
    [[noreturn]] void fail(const vorn::String& message, const vorn::String& detail = vorn::String());

    vorn::String m_definitionsFolder;
    vorn::String m_installationsFolder;
    vorn::String m_manifestPath;
    std::string m_manifestDigest;
    std::atomic<uint64_t> m_manifestReadings{0};
    EcuInstallManifest m_manifest;
    bool m_installAbsolutePath = false;
    bool m_compressOnInstall = true;
    mutable std::recursive_mutex m_lock;
    std::unique_ptr<EcuInstallWatcher> m_watcher;
};

// The absolute path of the installation found for the identity; empty when
// none.
vorn::String installedDefinitionPath(const EcuIdentity& identity);
bool isEcuDefinitionInstalled(const EcuIdentity& identity);

// The installed definitions as one reading of the store's manifest, for
// asking about many identities in a row (the identity texts of a firmware
// file): each answer is a hash look-up by name and version instead of a
// hashing of the manifest and a walk through every installation. The answer
// is isEcuDefinitionInstalled's for the store as it was when the index was
// made.
class InstalledDefinitionIndex {
public:
    explicit InstalledDefinitionIndex(EcuInstallHandler& handler);
    bool contains(const EcuIdentity& identity) const;
    // The same for an identity text (an 8-character name, then a
    // 5-character version) without building its identity when no
    // installation has that name and version.
    bool containsText(std::string_view text) const;

private:
    struct Entry {
        vorn::String key;  // the manifest's name the installation is under
        EcuInstallation record;
        vorn::String path;
        mutable int8_t exists = -1;  // not yet asked
    };
    const Entry* find(const EcuIdentity& identity) const;

    EcuInstallHandler& m_handler;
    std::unordered_map<std::string, std::vector<Entry>> m_byNameAndVersion;
    std::map<vorn::String, vorn::String> m_aliases;
    std::set<vorn::String> m_names;
};
void installDefinition(EcuInstallation* record, std::function<bool(const vorn::String&)> confirmOverwrite = {});

// The identity of a VYN file, an A2L file (only "Error" when the reader
// rejects it) or a definition archive.
EcuIdentity readIdentityFromFile(const vorn::String& path);
bool fileMatchesIdentity(const vorn::String& path, const EcuIdentity& identity);

// Packs the definition at source into a new definition archive at
// destination with the source's identity: an A2L file's (with "FileSha1",
// without "Path"; none when the reader rejects the file), else the VYN
// definition's. False, writing nothing, when the destination exists; the
// errors of reading the source and of writing pass through, and the
// destination then does not appear.
bool packEcuDefinition(const vorn::String& source, const vorn::String& destination);

}  // namespace vorncom
