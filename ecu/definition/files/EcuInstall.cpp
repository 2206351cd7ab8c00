/*
 * Keeps track of installed ECU definition files in an XML manifest that several running copies of
 * the program may share. install() puts a file into the definitions folder and commit() then
 * writes its record to the manifest. Lookups on the handler first reload the manifest if its
 * digest has changed, and the handler's state is guarded by lock(). A watcher thread installs
 * files that appear in the folder and uninstalls those that go. InstalledDefinitionIndex answers
 * many lookups from one snapshot, and the functions at the end read identities from files and
 * compare or pack them.
 */
#include "ecu/definition/files/EcuInstall.h"

#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/FileHash.h"
#include "ecu/definition/Vyn.h"
#include "ecu/definition/a2l/A2lFile.h"
#include "ecu/definition/files/VynFile.h"
#include "ecu/session/DefinitionIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/FileStream.h"
#include "framework/core/Files.h"
#include "framework/core/FsPath.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/StreamErrors.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/platform/File.h"
#include "framework/platform/FileSystem.h"
#include "framework/platform/FolderWatch.h"
#include "framework/platform/SystemRandom.h"
#include "framework/services/streams/WholeFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>
#include <atomic>
#include <set>
#include <thread>
#include <unordered_map>

namespace vorncom {

namespace fs = std::filesystem;

namespace {

// Bounds the tries in both manifestSha1Hex() and commit().
constexpr int kCommitTries = 100;

fs::path toPath(const vorn::String& path) { return vorn::toFsPath(path); }
vorn::String fromPath(const fs::path& path) { return vorn::fromFsPath(path); }
vorn::String fromUtf8Text(const std::string& text) { return vorn::fromUtf8(std::vector<char>(text.begin(), text.end())); }

// In the units the lists turn into dates; the file clock's own count has
// another epoch and unit.
uint64_t fileTimeOf(const vorn::String& path) { return vorn::lastWriteTime(path); }

bool sameExistingFile(const vorn::String& a, const vorn::String& b) {
    return vorn::platform::sameFile(toPath(a).string(), toPath(b).string());
}

std::string lower(std::string text) {
    // The cast matters for bytes above 127, such as those of UTF-8 names: tolower() is undefined
    // for negative values other than EOF.
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string extensionOf(const vorn::String& path) { return lower(toPath(path).extension().string()); }

// The manifest's digest. Another process replaces the manifest (by a
// rename) whenever it commits, and a replacement while the old file is being
// hashed reads as a file changed under the hash: the new one is hashed.
std::string manifestSha1Hex(const vorn::String& path) {
    for (int attempt = 1;; ++attempt) {
        try {
            return fileSha1Hex(path);
        } catch (const vorn::EReadError&) {
            if (attempt >= kCommitTries) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

// A file that cannot be opened gives an empty text here, not an exception.
std::string readWholeFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace

// Leaves out the installed flag, which reports the outcome of install() and is not part of the
// stored record. apply() uses this comparison to decide whether a record has changed.
bool EcuInstallation::operator==(const EcuInstallation& other) const {
    return fileName == other.fileName && originalPath == other.originalPath && fileTime == other.fileTime &&
           originRecord == other.originRecord && identity == other.identity && checkUpdates == other.checkUpdates;
}

EcuInstallManifest::EcuInstallManifest() { renew(); }

// The revision is how commit() recognises its own manifest when it reads the file back, so each
// change to the entries needs a new one.
void EcuInstallManifest::renew() {
    std::vector<uint8_t> bytes(16);
    vorn::platform::systemRandomBytes(bytes.data(), bytes.size());
    std::copy(bytes.begin(), bytes.end(), revision.begin());
}

std::string EcuInstallManifest::toXml() const {
    vorn::ArchiveXml archive(vorn::Archive::Save);
    {
        // The inner block ends the element objects before the text is taken from the archive.
        vorn::ArchiveElement installations(archive, L"installations");
        vorn::String revisionText = fromUtf8Text(digestHex(revision.data(), revision.size()));
        vorn::archiveStringAttribute(archive, L"revision", revisionText);
        vorn::ArchiveElementIterator ecu(archive, "ecu");
        for (const auto& [name, versions] : entries) {
            for (const auto& [version, record] : versions) {
                ecu.next();
                // The attribute calls take a variable they can also fill, as they do in fromXml(),
                // so the const record is copied into locals first.
                vorn::String n = name, v = version, f = record.fileName, o = fromUtf8Text(record.originRecord);
                bool check = record.checkUpdates != 0;
                vorn::archiveStringAttribute(archive, L"name", n);
                vorn::archiveStringAttribute(archive, L"version", v);
                vorn::archiveStringAttribute(archive, L"filename", f);
                vorn::archiveStringAttribute(archive, L"origpath", o);
                vorn::archiveBoolAttribute(archive, L"check_updates", check);
            }
        }
    }
    vorn::String text;
    archive.toString(text, true);
    return vorn::toUtf8(text);
}

// Replaces the whole content. The manifest does not know the definitions folder, so the caller
// passes in the function that turns a record into a full path, which is needed to read the file's
// time. An exception leaves the object partly filled, which is why callers parse into a fresh
// manifest.
void EcuInstallManifest::fromXml(const std::string& xml,
                                 const std::function<vorn::String(const EcuInstallation&)>& absolutePath) {
    entries.clear();
    aliases.clear();
    vorn::ArchiveXml archive(vorn::Archive::Load);
    archive.fromString(fromUtf8Text(xml));
    vorn::ArchiveElement installations(archive, L"installations");
    vorn::String revisionText;
    vorn::archiveStringAttribute(archive, L"revision", revisionText);
    if (revisionText.empty()) {
        // A manifest without a revision gets a random one, so it cannot be mistaken for one that
        // commit() has just written.
        renew();
    } else {
        const std::string hex = vorn::toUtf8(revisionText);
        auto digit = [](char c) -> int {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            return -1;
        };
        // Sixteen bytes take 32 hex digits, in upper or lower case. The pair "A3", for example,
        // becomes 10 << 4 | 3 = 163.
        if (hex.size() != 32) throw vorn::Exception(vorn::String("Invalid packed uuid string"));
        for (std::size_t i = 0; i < 16; ++i) {
            const int high = digit(hex[2 * i]), low = digit(hex[2 * i + 1]);
            if (high < 0 || low < 0) throw vorn::Exception(vorn::String("Invalid packed uuid string"));
            revision[i] = static_cast<uint8_t>(high << 4 | low);
        }
    }
    if (!installations.entered()) return;
    vorn::ArchiveElementIterator ecu(archive, "ecu");
    while (ecu.next()) {
        EcuInstallation record;
        vorn::String name, version, origin;
        bool check = true;
        vorn::archiveStringAttribute(archive, L"name", name);
        vorn::archiveStringAttribute(archive, L"version", version);
        vorn::archiveStringAttribute(archive, L"filename", record.fileName);
        vorn::archiveStringAttribute(archive, L"origpath", origin);
        vorn::archiveBoolAttribute(archive, L"check_updates", check);
        record.checkUpdates = check ? 1 : 0;
        record.originRecord = vorn::toUtf8(origin);
        // The origpath attribute comes in two forms. A text that starts with a brace is a whole
        // identity as JSON, with the original path inside it. Any other text is the path itself,
        // and the identity is then put together from the name and version attributes.
        if (!record.originRecord.empty() && record.originRecord[0] == '{') {
            record.identity.parseJson(record.originRecord);
            record.originalPath = fromUtf8Text(record.identity.text("OriginalPath").value_or(""));
        } else {
            record.identity = EcuIdentity::fromPairs(
                {{"Name", vorn::toUtf8(name)}, {"Version", vorn::toUtf8(version)}, {"DefinitionType", "vyn"}});
            if (!record.originRecord.empty()) {
                record.originalPath = origin;
                record.identity.set("OriginalPath", record.originRecord);
            }
        }
        record.fileTime = fileTimeOf(absolutePath(record));
        vorn::String trimmed = name;
        trimmed.Trim(true).Trim(false);
        // A name stored with spaces around it stays the key, and the alias lets entriesByName()
        // find it by the trimmed form. If two stored names trim to the same text, the later one
        // gets the alias.
        if (trimmed != name) aliases[trimmed] = name;
        // A second element with the same name and version replaces the first.
        entries[name][version] = std::move(record);
    }
}

// Returned by reference so that a program can change the names. EcuInstallHandler::instance()
// reads them once, when it builds the handler, so later changes have no effect on it.
EcuInstallNames& ecuInstallNames() {
    static EcuInstallNames names;
    return names;
}

EcuInstallHandler& EcuInstallHandler::instance() {
    static std::mutex mutex;
    static EcuInstallHandler* handler = nullptr;
    std::lock_guard guard(mutex);
    // The pointer is set only after the constructor has succeeded. If a damaged manifest makes it
    // throw, the next call tries again.
    if (!handler) {
        const EcuInstallNames& names = ecuInstallNames();
        const fs::path common = toPath(vorn::specialFolder(3));
        const fs::path user = toPath(vorn::specialFolder(1));
        handler = new EcuInstallHandler(fromPath(common / toPath(names.makerFolder) / toPath(names.definitionsFolder)),
                                        fromPath(user / toPath(names.makerFolder) / toPath(names.installationsFolder)));
    }
    return *handler;
}

EcuInstallHandler::EcuInstallHandler(const vorn::String& definitionsFolder, const vorn::String& installationsFolder)
    : m_definitionsFolder(definitionsFolder), m_installationsFolder(installationsFolder) {
    std::error_code ignored;
    fs::create_directories(toPath(definitionsFolder), ignored);
    fs::create_directories(toPath(installationsFolder), ignored);
    m_manifestPath = fromPath(toPath(installationsFolder) / "ecu_installations.xml");
    // reloadIfChanged() takes the same lock again, as do many methods here that call one another,
    // so the lock has to be one that a thread can take more than once.
    auto held = lock();
    reloadIfChanged();
}


// Reports in three ways: to the log, directly through logged on the calling thread, which may be
// the watcher's, and through message by a posted call. The posted call holds a proxy of the signal
// and not the handler.
void EcuInstallHandler::log(const vorn::String& text, vorn::logging::Level level) {
    vorn::logging::write(level, text);
    logged(text, level);
    vorn::postDelegate(
        [proxy = vorn::SignalProxy<vorn::String, vorn::logging::Level>(message)](const vorn::String& posted,
                                                                             vorn::logging::Level postedLevel) {
            proxy(posted, postedLevel);
        },
        text, level);
}

// Never returns normally. Callers rely on that: install() goes on after its catch blocks as if the
// identity had been read.
void EcuInstallHandler::fail(const vorn::String& message, const vorn::String& detail) {
    log(detail.empty() ? message : message + "\n" + detail, vorn::logging::Level::Error);
    throw SetupFailure(message, detail);
}

// A bare file name belongs to the definitions folder, so "a.vyn" becomes that folder plus "a.vyn",
// while "/x/a.vyn" is returned unchanged. The manifest can thus hold short names for copied files
// and full paths for files installed where they are.
vorn::String EcuInstallHandler::absolutePath(const EcuInstallation& record) const {
    const fs::path name = toPath(record.fileName);
    std::error_code error;
    if (name.has_parent_path() || fs::is_directory(name, error)) return record.fileName;
    return fromPath(toPath(m_definitionsFolder) / name);
}

EcuInstallManifest EcuInstallHandler::readManifestFile() {
    EcuInstallManifest manifest;
    try {
        manifest.fromXml(readWholeFile(toPath(m_manifestPath)),
                         [this](const EcuInstallation& r) { return absolutePath(r); });
    } catch (const vorn::Exception&) {
        const vorn::String moved = m_manifestPath + ".corrupted";
        vorn::platform::moveFile(toPath(m_manifestPath).string(), toPath(moved).string(), vorn::platform::MoveOptions{});
        // reloadIfChanged() has already stored the digest of the bad content. Clearing it makes
        // sure the next call does not take that content for loaded.
        m_manifestDigest.clear();
        throw SetupFailure(vorn::tr("Corrupted ECU Installation Manifest"),
                           vorn::String(vorn::tr("ECU installation manifest file appears to be corrupted.\nThe file has "
                                                 "been moved to:\n\"%1\".\n\nThis will clear your ECU installation list.")
                                            .arg(moved)));
    }
    return manifest;
}

// Compares digests, so an unchanged manifest is not parsed again. When the file is missing, an
// empty manifest is written and read at once; the digest stays empty in that case, so the
// following call sees a difference and reads the file once more.
void EcuInstallHandler::reloadIfChanged() {
    auto held = lock();
    ++m_manifestReadings;
    std::string digest;
    std::error_code error;
    if (fs::exists(toPath(m_manifestPath), error)) {
        digest = manifestSha1Hex(m_manifestPath);
    } else {
        std::ofstream(toPath(m_manifestPath), std::ios::binary) << EcuInstallManifest().toXml();
    }
    if (digest != m_manifestDigest || digest.empty()) {
        // Must come before the read, because readManifestFile() clears the digest when the
        // manifest turns out to be damaged.
        m_manifestDigest = digest;
        m_manifest = readManifestFile();
    }
}

// The pointer leads into m_manifest, so it is good only while the lock is held and until the next
// reload or commit.
const std::map<vorn::String, EcuInstallation>* EcuInstallHandler::entriesByName(const vorn::String& name) const {
    auto found = m_manifest.entries.find(name);
    if (found != m_manifest.entries.end()) return &found->second;
    auto alias = m_manifest.aliases.find(name);
    if (alias == m_manifest.aliases.end()) return nullptr;
    found = m_manifest.entries.find(alias->second);
    return found == m_manifest.entries.end() ? nullptr : &found->second;
}

// A record fits if it is the very file named by the identity's InstallPath, or if the identities
// match. The first fit in version order wins, and out may be null.
bool EcuInstallHandler::findIn(const std::map<vorn::String, EcuInstallation>& versions, const EcuIdentity& identity,
                               EcuInstallation* out) const {
    const auto installPath = identity.text("InstallPath");
    for (const auto& [version, record] : versions) {
        const bool samePath = installPath && !installPath->empty() &&
                              sameExistingFile(absolutePath(record), fromUtf8Text(*installPath));
        if (samePath || record.identity.matches(identity)) {
            if (out) *out = record;
            return true;
        }
    }
    return false;
}

// Looks under the identity's own name first, so that a record stored there is preferred. The
// second pass through all names catches identities without a name and files that are recorded
// under another one.
bool EcuInstallHandler::findByIdentity(const EcuIdentity& identity, EcuInstallation* out) {
    auto held = lock();
    reloadIfChanged();
    const vorn::String name = fromUtf8Text(identity.name());
    if (!name.empty())
        if (const auto* versions = entriesByName(name); versions && findIn(*versions, identity, out)) return true;
    for (const auto& [stored, versions] : m_manifest.entries)
        if (findIn(versions, identity, out)) return true;
    return false;
}

bool EcuInstallHandler::findByNameAndVersion(const vorn::String& name, const vorn::String& versionKey,
                                             EcuInstallation* out) {
    auto held = lock();
    reloadIfChanged();
    const auto* versions = entriesByName(name);
    if (!versions) return false;
    const auto found = versions->find(versionKey);
    if (found == versions->end()) return false;
    if (out) *out = found->second;
    return true;
}

vorn::String EcuInstallHandler::installedPathByNameAndVersion(const vorn::String& name, const vorn::String& versionKey) {
    EcuInstallation record;
    return findByNameAndVersion(name, versionKey, &record) ? absolutePath(record) : vorn::String();
}

// Compares the paths as text, so the path has to be spelled the way absolutePath() gives it.
bool EcuInstallHandler::isInstalledFile(const vorn::String& path) {
    auto held = lock();
    reloadIfChanged();
    for (const auto& [name, versions] : m_manifest.entries)
        for (const auto& [version, record] : versions)
            if (absolutePath(record) == path) return true;
    return false;
}

// Changes only the manifest in memory and tells whether there is anything to write. The name and
// version key of the record's identity select the entry.
bool EcuInstallHandler::apply(Change change, const EcuInstallation& record) {
    const vorn::String name = fromUtf8Text(record.identity.name());
    const vorn::String version = fromUtf8Text(record.identity.versionKey());
    bool changedAny = false;
    if (change == Change::AddOrReplace) {
        // An unknown name or version creates an empty slot here, which differs from the record and
        // is filled below.
        EcuInstallation& slot = m_manifest.entries[name][version];
        if (!(slot == record)) {
            slot = record;
            changedAny = true;
        } else if (!record.originalPath.empty()) {
            // The records are equal, but the source file may have new content under the same path.
            // Its digest is compared with the recorded one, and a difference counts as a change,
            // so the manifest gets a new revision.
            const std::string source = fileSha1Hex(record.originalPath);
            const std::string stored = slot.identity.text("FileSha1").value_or(fileSha1Hex(absolutePath(slot)));
            if (source != stored) {
                slot = record;
                changedAny = true;
            }
        }
    } else {
        if (auto outer = m_manifest.entries.find(name); outer != m_manifest.entries.end()) {
            changedAny = outer->second.erase(version) > 0;
            const vorn::String path = absolutePath(record);
            // The same file may also be recorded under another version of this name. Erasing ends
            // the loop, since the iterator is no longer valid afterwards.
            for (auto it = outer->second.begin(); it != outer->second.end(); ++it) {
                if (absolutePath(it->second) == path) {
                    outer->second.erase(it);
                    changedAny = true;
                    break;
                }
            }
            if (outer->second.empty()) m_manifest.entries.erase(outer);
        }
    }
    // No new revision without a change: commit() stops when this returns false and leaves the file
    // alone.
    if (changedAny) m_manifest.renew();
    return changedAny;
}

namespace {

// An exclusive flock on "<manifest>.lock" for one commit. The read-back check
// of the loop below only sees writers that replace the manifest after this
// one; a writer that read the manifest before this commit and replaced it
// after would silently drop this commit's record. Holding the lock from the
// reload to the read-back closes that gap for every copy of the program. A
// folder where no lock file can be made is written without one, as before.
class ManifestLock {
public:
    explicit ManifestLock(const std::string& path) {
        // Close-on-exec keeps child processes from inheriting the descriptor, which would hold the
        // lock for as long as they run.
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (m_fd < 0) return;
        while (::flock(m_fd, LOCK_EX) != 0) {
            // A signal can interrupt the wait, which is then simply started again. Other errors
            // give up the lock and go on without it.
            if (errno == EINTR) continue;
            ::close(m_fd);
            m_fd = -1;
            return;
        }
    }
    ~ManifestLock() {
        // Closing the descriptor releases the lock. The lock file itself stays, because removing
        // it would let another process lock a new file of the same name while this one is still
        // locked.
        if (m_fd >= 0) ::close(m_fd);
    }
    ManifestLock(const ManifestLock&) = delete;
    ManifestLock& operator=(const ManifestLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace

// The order counts: first the lock between threads, then the lock between processes, and only then
// the reload, so that the change is applied to the newest manifest. The record is applied in
// memory, written to a temporary file, moved over the manifest and read back to see whose revision
// is there.
void EcuInstallHandler::commit(Change change, const EcuInstallation& record) {
    auto held = lock();
    const ManifestLock processes(toPath(m_manifestPath).string() + ".lock");
    reloadIfChanged();
    bool anyChange = false;
    // A change that does not reach the file is not kept in memory either.
    struct Rollback {
        EcuInstallHandler& handler;
        EcuInstallManifest manifest;
        std::string digest;
        bool armed = true;
        ~Rollback() {
            if (!armed) return;
            handler.m_manifest = std::move(manifest);
            handler.m_manifestDigest = digest;
        }
    } rollback{*this, m_manifest, m_manifestDigest};
    for (int tries = 0;; ++tries) {
        if (tries >= kCommitTries)
            throw SetupFailure(vorn::String(vorn::tr("Could not write ECU installations file %0: ").arg(m_manifestPath)) +
                               vorn::tr("the manifest kept changing or could not be replaced"));
        if (!apply(change, record)) break;
        anyChange = true;
        // apply() has just given the manifest this revision. Finding it again after the move
        // proves that the file is the one written here.
        const auto remembered = m_manifest.revision;
        // Created in the manifest's own folder, so the move stays within one file system and can
        // be a plain rename.
        const std::string temporary =
            vorn::platform::createTempFile(toPath(m_installationsFolder).string(), "tmp");
        if (temporary.empty())
            throw SetupFailure(vorn::String(vorn::tr("Could not write ECU installations file %0: ")
                                                .arg(m_installationsFolder)) + vorn::tr("no temporary file"));
        {
            // Written through to the disk before the move, so that a crash
            // leaves the old manifest or the whole new one.
            const std::string xml = m_manifest.toXml();
            const vorn::platform::NativeFile out = vorn::platform::createFile(
                temporary, vorn::platform::kGenericWrite, 0, vorn::platform::kCreateAlways,
                vorn::platform::kAttributeNormal);
            bool written = out.isValid() &&
                           vorn::platform::fileWrite(out, xml.data(), xml.size()) == static_cast<int64_t>(xml.size()) &&
                           vorn::platform::fileFlush(out);
            // closeFile() stands first so that it runs even when the write has failed. A failed
            // close counts as a failed write.
            if (out.isValid()) written = vorn::platform::closeFile(out) && written;
            if (!written) {
                std::error_code ignored;
                fs::remove(temporary, ignored);
                throw SetupFailure(vorn::String(vorn::tr("Could not write ECU installations file %0: ")
                                                    .arg(fromPath(temporary))) + vorn::tr("write failed"));
            }
        }
        // Taken from the temporary file, whose content is surely this commit's own. The next
        // reload then finds the same digest and need not parse the manifest again.
        m_manifestDigest = fileSha1Hex(fromPath(temporary));
        if (vorn::platform::moveFile(temporary, toPath(m_manifestPath).string(), vorn::platform::MoveOptions{}) != 0) {
            std::error_code ignored;
            fs::remove(temporary, ignored);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        try {
            EcuInstallManifest reread;
            reread.fromXml(readWholeFile(toPath(m_manifestPath)),
                           [this](const EcuInstallation& r) { return absolutePath(r); });
            if (reread.revision == remembered) break;
            // Another process replaced the manifest in between: apply the
            // change again on top of its manifest.
            m_manifest = std::move(reread);
            m_manifestDigest = manifestSha1Hex(m_manifestPath);
        } catch (const vorn::Exception&) {
            break;
        }
    }
    // Reached only through the breaks above. Exceptions leave the rollback armed, and its
    // destructor puts back the earlier manifest and digest.
    rollback.armed = false;
    if (anyChange) {
        // changed is called at once, with the locks still held, whereas installationsChanged is
        // posted and arrives later. The handler may be gone by then, so the guarded pointer is
        // checked first.
        changed(this);
        vorn::postDelegate([proxy = vorn::SignalProxy<EcuInstallHandler*>(installationsChanged),
                            alive = vorn::GuardedPtr<EcuInstallHandler>(this)] {
            if (alive) proxy(alive.get());
        });
    }
}

void EcuInstallHandler::commitRecord(const EcuInstallation& record) {
    auto held = lock();
    vorn::String display = record.identity.displayNameOrUnknown();
    log(vorn::String(vorn::tr("Installing ECU Definition for %0: %1").arg(display).arg(record.fileName)),
        vorn::logging::Level::Info);
    commit(Change::AddOrReplace, record);
}

// Does nothing for an unknown definition. The lock spans the lookup and the commit, so no other
// thread can change the record in between.
void EcuInstallHandler::disableUpdateCheck(const EcuIdentity& identity) {
    auto held = lock();
    EcuInstallation record;
    if (!findByIdentity(identity, &record)) return;
    record.checkUpdates = 0;
    commitRecord(record);
}

// Tries the identity first and then, under the same name, a record that points to the same file.
// The second way finds definitions whose file has since been given another identity.
bool EcuInstallHandler::findStored(const EcuInstallation& record, EcuInstallation* out) {
    if (findByIdentity(record.identity, out)) return true;
    const auto* versions = entriesByName(fromUtf8Text(record.identity.name()));
    if (!versions) return false;
    const vorn::String path = absolutePath(record);
    for (const auto& [version, stored] : *versions) {
        if (absolutePath(stored) == path) {
            if (out) *out = stored;
            return true;
        }
    }
    return false;
}

// Removes the record from the manifest but leaves the definition file on disk. The lookup serves
// the log line only: commit() does its own search, and a record that is not there changes nothing.
void EcuInstallHandler::uninstall(const EcuInstallation& record) {
    auto held = lock();
    EcuInstallation stored;
    if (findStored(record, &stored))
        log(vorn::String(vorn::tr("Un-installing ECU Definition for %0: %1")
                             .arg(stored.identity.displayNameOrUnknown())
                             .arg(stored.fileName)),
            vorn::logging::Level::Info);
    commit(Change::Remove, record);
}

void EcuInstallHandler::installFile(const vorn::String& path) {
    EcuInstallation record;
    record.originalPath = path;
    // No question is passed along, so an existing file at the destination is overwritten.
    install(InstallRequest{&record, false, {}});
}

// Expects originalPath to be set and fileName to be empty, and fills in the rest of the record. An
// identity already in the record is what the caller expects to find in the file. The installed
// flag is set only on the two early returns that find the definition already there. Failures are
// thrown.
void EcuInstallHandler::install(InstallRequest request) {
    auto held = lock();
    EcuInstallation& record = *request.record;
    record.installed = false;
    // Copied before the clear, because the record's identity is replaced by the one read from the
    // file.
    const EcuIdentity expected = record.identity;
    record.identity.clear();
    if (record.originalPath.empty()) throw vorn::Exception(vorn::String("Expected original_path field to be set"));
    {
        std::error_code error;
        const fs::path absolute = fs::absolute(toPath(record.originalPath), error);
        // Resolves relative parts and links, so the same source is recorded under one path. If
        // that fails, the path stays as it was given.
        const fs::path canonical = error ? fs::path() : fs::weakly_canonical(absolute, error);
        if (!error) record.originalPath = fromPath(canonical);
    }
    if (!record.fileName.empty()) throw vorn::Exception(vorn::String("Did not expect filename field to be set"));
    record.fileName = record.originalPath;
    std::error_code error;
    if (!fs::is_regular_file(toPath(record.fileName), error))
        throw SetupFailure(vorn::String(vorn::tr("Could not install ECU definition file.  '%1' is not a valid file.")
                                            .arg(record.fileName)));

    const fs::path source = toPath(record.originalPath);
    const fs::path folder = toPath(m_definitionsFolder);
    const bool inFolder = vorn::platform::sameFile(source.parent_path().string(), folder.string());
    const bool isArchive = isDefinitionArchivePath(record.originalPath);
    std::string digest;
    vorn::String destination;
    bool compress = false;
    // In this mode the file stays where it is and no digest is computed, so the comparison by
    // digest further down is not made.
    if (m_installAbsolutePath) {
        destination = record.originalPath;
    } else {
        if (isArchive) {
            try {
                // The archive's identity can name the digest of the definition packed inside. When
                // it has none or cannot be read, the archive file itself is hashed instead.
                digest = EcuDefArchiveReader::readArchiveIdentity(record.originalPath).text("FileSha1").value_or("");
            } catch (const std::exception&) {
            }
        }
        if (digest.empty()) digest = fileSha1Hex(record.originalPath);
        fs::create_directories(folder, error);
        std::string name = source.stem().string();
        // The digest keeps files of the same name but different content apart: "Def.vyn" becomes
        // "Def-<digest>.vyn". It is not added twice, and a file that is already in the definitions
        // folder keeps its name.
        if (name.find(digest) == std::string::npos && !inFolder) name += "-" + digest;
        compress = !isArchive && m_compressOnInstall;
        const std::string ext = compress ? "." + vorn::toUtf8(definitionArchiveExtension()) : source.extension().string();
        destination = fromPath(folder / (name + ext));
    }

    EcuIdentity identity;
    try {
        identity = readIdentityFromFile(record.originalPath);
    } catch (const vorn::Exception& e) {
        fail(vorn::String(vorn::tr("Could not install ECU definition file.  '%1' is an invalid file.").arg(record.originalPath)),
             e.message());
    } catch (const std::runtime_error& e) {
        fail(vorn::String(vorn::tr("Could not install ECU definition file.  '%1' is an invalid file.").arg(record.originalPath)),
             vorn::String(e.what()));
    }
    // Set after reading, so these values replace whatever the file said about itself. They must
    // also come before toJson(), since that text is what the manifest stores, and findIn() later
    // uses InstallPath to recognise the file.
    identity.set("OriginalPath", record.originalPath);
    identity.set("InstallPath", destination);
    identity.set("FileSha1", digest);
    record.identity = identity;
    record.originRecord = identity.toJson();

    EcuInstallation found;
    if (findByIdentity(identity, &found)) {
        // The watcher takes this way for new files: a matching identity is enough, whatever the
        // content of the file.
        if (request.skipIfInstalled) {
            record.installed = true;
            vorn::logging::info("ECU Definition already installed for " + identity.displayNameOrUnknown() + " - skipped");
            return;
        }
        const vorn::String foundPath = absolutePath(found);
        if (!digest.empty() && fs::exists(toPath(foundPath), error)) {
            const std::string foundDigest = found.identity.text("FileSha1").value_or(fileSha1Hex(foundPath));
            // The digest may come from an archive's own record, so the source file is hashed as
            // well before it is taken to be the same.
            if (foundDigest == digest && fileSha1Hex(record.originalPath) == digest) {
                record.installed = true;
                vorn::logging::info(record.originalPath + " already installed - skipping");
                return;
            }
        }
    }
    // An empty expected identity accepts any file.
    if (!expected.empty() && !expected.matches(identity))
        fail(vorn::String(vorn::tr("ECU definition file identity \"%0\" does not match expected identity \"%1\".")
                              .arg(identity.displayName())
                              .arg(expected.displayName())));
    if (m_installAbsolutePath) {
        commitRecord(record);
        return;
    }
    const vorn::String target = fromPath(toPath(destination).filename());
    // When the source already is the destination, as with a file dropped into the definitions
    // folder, nothing is copied and only the record is written.
    if (!sameExistingFile(destination, record.originalPath)) {
        const bool exists = fs::exists(toPath(destination), error);
        // Asked only when there is something to overwrite. A refusal ends the install without a
        // record and without an exception.
        if (request.confirmOverwrite && exists && !request.confirmOverwrite(destination)) {
            vorn::logging::info("ECU definition not installed (overwrite==false): " + destination);
            return;
        }
        if (exists) {
            // An earlier copy may be read-only, which would stop the overwrite. An error here is
            // ignored and shows up as a failed copy.
            fs::permissions(toPath(destination), fs::perms::owner_write, fs::perm_options::add, error);
        }
        const vorn::String copyFailed =
            vorn::tr("Could not install ECU definition file.  Failed copying file from '%1' to '%2'.")
                .arg(record.originalPath)
                .arg(destination);
        if (compress) {
            vorn::logging::info("Writing compressed ECUDEF to: " + destination);
            try {
                vorn::TFileStream in(vorn::toStdWString(record.originalPath),
                                     vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
                // The identity stored in the archive includes the digest of the unpacked file,
                // which a later install of the archive reads back.
                writeDefinitionArchive(destination, record.identity, in);
            } catch (const std::exception& e) {
                fail(copyFailed, vorn::String(e.what()));
            }
        } else {
            vorn::logging::info("Copying ECU definition to: " + destination);
            if (vorn::platform::copyFileWithProgress(source.string(), toPath(destination).string(), true, true, {}) != 0)
                fail(copyFailed);
        }
    } else if (!fs::exists(toPath(destination), error)) {
        fail(vorn::String(vorn::tr("Could not install ECU definition file.  '%1' does not exist.").arg(destination)));
    }
    // Only the bare name is recorded, and absolutePath() adds the folder. The record is committed
    // after the file is in place, so a failed copy leaves no entry for it.
    record.fileName = target;
    commitRecord(record);
}

// Runs one thread that keeps the manifest in step with the definitions folder. The thread scans
// once and then again after each wake-up of the folder watch. m_running is shared with the
// destructor and guarded by m_mutex, while m_times, the files known with their times, is used by
// the thread alone.
class EcuInstallWatcher {
public:
    explicit EcuInstallWatcher(EcuInstallHandler& handler) : m_handler(handler) {
        m_folder = toPath(handler.definitionsFolder());
        m_thread = std::thread([this] { run(); });
    }
    ~EcuInstallWatcher() {
        {
            std::lock_guard guard(m_mutex);
            // The flag has to be cleared before wake(): a thread woken earlier would still see it
            // set, scan, and go back to waiting, and join() would hang.
            m_running = false;
        }
        m_watch.wake();
        m_thread.join();
    }

private:
    bool running() {
        std::lock_guard guard(m_mutex);
        return m_running;
    }

    void run() {
        try {
            m_handler.removeMissingInstallations();
            // The watch starts before the first scan, so a file that arrives during the scan still
            // causes another one.
            const int tree = m_watch.isValid() ? m_watch.addTree(m_folder.string()) : 0;
            scan();
            // Without a working watch the folder is still scanned once, and then the thread logs
            // the error and ends.
            if (tree == 0) throw vorn::InternalException("Invalid find handle");
            while (running()) {
                const auto changes = m_watch.wait();
                if (changes.woken && !running()) {
                    vorn::logging::info("Auto install exited normally");
                    return;
                }
                scan();
            }
            vorn::logging::info("Auto install exited normally");
        } catch (const std::exception& e) {
            m_handler.log(vorn::String("ECU definition installer exited due to exception: ") + vorn::String(e.what()),
                          vorn::logging::Level::Info);
        } catch (...) {  // thread boundary: logged, and the installer thread ends
            m_handler.log("ECU definition installer exited due to exception", vorn::logging::Level::Info);
        }
    }

    void installQuietly(const vorn::String& path, bool skipIfInstalled) {
        try {
            EcuInstallation record;
            record.originalPath = path;
            m_handler.install(InstallRequest{&record, skipIfInstalled, {}});
        } catch (...) {  // thread boundary: one bad file must not end the watcher
            // The install logged its own failure; a bad file costs one line.
        }
    }

    // Compares the folder with m_times: unknown paths are installed, paths with another time are
    // handled as modified, and known paths no longer listed are uninstalled. It checks for a stop
    // between files so that the destructor does not wait for a whole scan.
    void scan() {
        std::set<vorn::String> seen;
        std::vector<vorn::String> listed;
        std::error_code error;
        for (fs::recursive_directory_iterator it(m_folder, error), end; !error && it != end; it.increment(error)) {
            if (!running()) return;
            // Temporary files of archives being written appear and go again.
            if (it->is_regular_file(error) && it->path().extension() != ".tmp") listed.push_back(fromPath(it->path()));
        }
        // The paths were collected first because an install can write new files into the folder
        // being walked.
        for (const vorn::String& path : listed) {
            if (!running()) return;
            seen.insert(path);
            const uint64_t time = fileTimeOf(path);
            const auto known = m_times.find(path);
            if (known == m_times.end()) {
                vorn::logging::info("Auto install checking: " + path);
                // Stored before the install, so a file that fails is not tried again on each scan,
                // only once its time changes.
                m_times[path] = time;
                installQuietly(path, true);
            } else if (known->second != time) {
                m_handler.log(vorn::String(vorn::tr("ECU definition file modified: %0").arg(path)),
                              vorn::logging::Level::Info);
                known->second = time;
                // A modified file that is itself installed must go through a full install to renew
                // its record. Any other is skipped if its definition is already installed.
                installQuietly(path, !m_handler.isInstalledFile(path));
            }
        }
        // A copy is walked because entries are erased from m_times inside the loop.
        const auto times = m_times;
        for (const auto& [path, time] : times) {
            if (!running()) return;
            if (seen.count(path)) continue;
            m_handler.log(vorn::String(vorn::tr("Uninstalling deleted ECU definition: %0").arg(path)),
                          vorn::logging::Level::Info);
            bool failed = false;
            try {
                // Held for the whole search, since the loops walk the manifest itself and another
                // thread's reload would replace it.
                auto held = m_handler.lock();
                m_handler.reloadIfChanged();
                for (const auto& [name, versions] : m_handler.manifest().entries) {
                    bool done = false;
                    for (const auto& [version, record] : versions) {
                        if (m_handler.absolutePath(record) == path) {
                            // uninstall() changes the map this record lives in, so it is given a
                            // copy. Both loops are then left without touching their iterators
                            // again.
                            const EcuInstallation copy = record;
                            m_handler.uninstall(copy);
                            done = true;
                            break;
                        }
                    }
                    if (done) break;
                }
            } catch (const std::exception& e) {
                // Still installed: the path stays known, so a later scan
                // tries again.
                m_handler.log(vorn::String(vorn::tr("Could not uninstall deleted ECU definition %0: %1")
                                               .arg(path)
                                               .arg(vorn::String(e.what()))),
                              vorn::logging::Level::Warning);
                failed = true;
            }
            if (!failed) m_times.erase(path);
        }
    }

    EcuInstallHandler& m_handler;
    fs::path m_folder;
    vorn::platform::FolderWatch m_watch;
    std::mutex m_mutex;
    bool m_running = true;
    std::unordered_map<vorn::String, uint64_t> m_times;
    std::thread m_thread;
};

// Ends the watcher while the handler's other members still exist. The lock is not taken here,
// because the thread may need it to finish a scan before it can be joined.
EcuInstallHandler::~EcuInstallHandler() { m_watcher.reset(); }

void EcuInstallHandler::startAutoInstall() {
    auto held = lock();
    // A second call keeps the running watcher. The new thread begins by asking for the handler's
    // lock, so it waits until this call has returned.
    if (!m_watcher) m_watcher = std::make_unique<EcuInstallWatcher>(*this);
}

// Cleans up after files that were deleted while no watcher was running; the watcher calls this
// before its first scan.
void EcuInstallHandler::removeMissingInstallations() {
    auto held = lock();
    reloadIfChanged();
    // Collected as copies first, because uninstall() changes the map that is being walked.
    std::vector<EcuInstallation> missing;
    std::error_code error;
    for (const auto& [name, versions] : m_manifest.entries)
        for (const auto& [version, record] : versions)
            if (!fs::exists(toPath(absolutePath(record)), error)) missing.push_back(record);
    for (const EcuInstallation& record : missing) {
        log(vorn::String(vorn::tr("Removing missing ECU Definition installation for %0, %1")
                             .arg(record.identity.displayNameOrUnknown())
                             .arg(absolutePath(record))),
            vorn::logging::Level::Info);
        uninstall(record);
    }
}

// Gives an empty path for an unknown definition. It does not check that the file still exists,
// which isEcuDefinitionInstalled() does.
vorn::String installedDefinitionPath(const EcuIdentity& identity) {
    EcuInstallHandler& handler = EcuInstallHandler::instance();
    EcuInstallation record;
    return handler.findByIdentity(identity, &record) ? handler.absolutePath(record) : vorn::String();
}

bool isEcuDefinitionInstalled(const EcuIdentity& identity) {
    const vorn::String path = installedDefinitionPath(identity);
    std::error_code error;
    return !path.empty() && fs::exists(toPath(path), error);
}

namespace {

std::string nameAndVersionKey(std::string_view name, std::string_view version) {
    std::string key(name);
    // The zero byte keeps the two parts apart: without it, "ab" with "c" and "a" with "bc" would
    // give the same key.
    key += '\0';
    key += version;
    return key;
}

}  // namespace

// Copies what it needs under the lock and is independent of the manifest afterwards, so installs
// and removals made later do not show up in it.
InstalledDefinitionIndex::InstalledDefinitionIndex(EcuInstallHandler& handler) : m_handler(handler) {
    auto held = handler.lock();
    handler.reloadIfChanged();
    const EcuInstallManifest& manifest = handler.manifest();
    m_aliases = manifest.aliases;
    // In the manifest's order, so that the first match is the one
    // findByIdentity finds.
    for (const auto& [name, versions] : manifest.entries) {
        m_names.insert(name);
        for (const auto& [version, record] : versions)
            m_byNameAndVersion[nameAndVersionKey(record.identity.name(), record.identity.version())].push_back(
                Entry{name, record, handler.absolutePath(record)});
    }
}

// Looks only at records whose identity has the same name and version, and then prefers those
// stored under the identity's own name. Entry::key is the manifest's name, which can differ from
// the identity's name by surrounding spaces. The pointer belongs to the index.
const InstalledDefinitionIndex::Entry* InstalledDefinitionIndex::find(const EcuIdentity& identity) const {
    const auto found = m_byNameAndVersion.find(nameAndVersionKey(identity.name(), identity.version()));
    if (found == m_byNameAndVersion.end()) return nullptr;
    // findByIdentity looks under the identity's own name (or its alias)
    // first, then through everything.
    const vorn::String name = fromUtf8Text(identity.name());
    vorn::String preferred;
    if (m_names.count(name)) {
        preferred = name;
    } else if (const auto alias = m_aliases.find(name); alias != m_aliases.end() && m_names.count(alias->second)) {
        preferred = alias->second;
    }
    if (!preferred.empty())
        for (const Entry& entry : found->second)
            if (entry.key == preferred && entry.record.identity.matches(identity)) return &entry;
    for (const Entry& entry : found->second)
        if (entry.record.identity.matches(identity)) return &entry;
    return nullptr;
}

bool InstalledDefinitionIndex::contains(const EcuIdentity& identity) const {
    // An identity that names its installed file is matched by that file,
    // which only the store can tell.
    if (const auto installPath = identity.text("InstallPath"); installPath && !installPath->empty())
        return isEcuDefinitionInstalled(identity);
    const Entry* entry = find(identity);
    if (!entry) return false;
    // A negative value means that the disk has not been asked yet. The answer is kept in the
    // entry, so each file is looked for at most once per index.
    if (entry->exists < 0) {
        std::error_code error;
        entry->exists = !entry->path.empty() && fs::exists(toPath(entry->path), error) ? 1 : 0;
    }
    return entry->exists == 1;
}

// The shortcut splits the text after eight characters: "ABCDEFGH1.20" is looked up as name
// "ABCDEFGH" and version "1.20". It can only answer no; a hit, a longer text or one with bytes
// above 127 goes through the full identity.
bool InstalledDefinitionIndex::containsText(std::string_view text) const {
    const bool plain = std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // A plain text's name and version are its bytes; nothing installed
    // under them, nothing to build.
    if (plain && text.size() <= 13 &&
        !m_byNameAndVersion.count(nameAndVersionKey(text.substr(0, 8), text.size() > 8 ? text.substr(8) : "")))
        return false;
    return contains(EcuIdentity::fromIdentityText(vorn::fromAnsi(std::string(text))));
}

void installDefinition(EcuInstallation* record, std::function<bool(const vorn::String&)> confirmOverwrite) {
    if (!record) throw vorn::InternalException("invalid pointer");
    EcuInstallHandler::instance().install(InstallRequest{record, false, std::move(confirmOverwrite)});
}

// Chooses the reader by the kind of file: a2l files are parsed, archives give the identity stored
// in them, and anything else is read as a vyn file.
EcuIdentity readIdentityFromFile(const vorn::String& path) {
    if (extensionOf(path) == ".a2l") {
        A2L::File file;
        const int code = file.parse(vorn::toNativePath(path));
        EcuIdentity identity;
        // Such a code is not thrown but returned as an identity that holds only "Error", so
        // callers have to look for that key, as packEcuDefinition() does.
        if (code >= 1 && code < 4000) {
            identity.set("Error", A2L::codeText(code));
            return identity;
        }
        std::string name, module;
        for (const auto& [key, value] : file.identity()) {
            if (key == "ECU") name = value;
            if (key == "ModuleName") module = value;
        }
        identity.set("Name", name.empty() ? module : name);
        identity.set("DefinitionType", std::string("a2l"));
        // The file's own entries may replace the name and type set above. FileName, Path and
        // FileSha1 come last and so describe the file actually read.
        for (const auto& [key, value] : file.identity()) identity.set(key, value);
        identity.set("FileName", vorn::toUtf8(fromPath(toPath(path).filename())));
        identity.set("Path", path);
        identity.set("FileSha1", fileSha1Hex(path));
        return identity;
    }
    if (isDefinitionArchivePath(path)) return EcuDefArchiveReader::readArchiveIdentity(path);
    try {
        Vyn vyn;
        VynFileData data;
        readVynFile(path, vyn, data, VynArchive::kRead | VynArchive::kIdentifyOnly);
        return vyn.identity();
    } catch (const vorn::Exception&) {
        // Listed first so that the program's own exceptions reach the caller, while other standard
        // exceptions give an empty identity.
        throw;
    } catch (const std::exception&) {
        return EcuIdentity();
    }
}

// Tries to answer without a full parse, since that is the costly part for a2l files. Extensions
// other than a2l, vyn and the archive's are no match.
bool fileMatchesIdentity(const vorn::String& path, const EcuIdentity& identity) {
    if (isDefinitionArchivePath(path)) return identity.matches(EcuDefArchiveReader::readArchiveIdentity(path));
    const std::string ext = extensionOf(path);
    if (ext == ".a2l") {
        const auto fileName = identity.text("FileName");
        // The path contains the expected file name, ignoring case, so the text search is skipped
        // and the parsed identity decides.
        if (fileName && !fileName->empty() &&
            lower(vorn::toUtf8(path)).find(lower(*fileName)) != std::string::npos)
            return identity.matches(readIdentityFromFile(path));
        std::vector<std::string> values;
        for (const char* key : {"XcpStationID", "ProjectName", "ECU", "FileName", "EPK"})
            if (auto value = identity.text(key); value && !value->empty()) values.push_back(*value);
        // With nothing to search for, the answer is no before the file is even read.
        if (values.empty()) return false;
        // A cheap look for any identifying text before the full parse; text
        // in UTF-16 or UTF-32 is looked at in its UTF-8 form.
        std::vector<uint8_t> read;
        if (!vorn::readWholeFile(path, read)) throw vorn::Exception(vorn::String(vorn::tr("Failed to read file")));
        if (read.size() <= 3) return false;
        std::string_view bytes(reinterpret_cast<const char*>(read.data()), read.size());
        std::string decoded;
        if (A2L::startsWithWideByteOrderMark(bytes)) {
            decoded = A2L::decodeWideText(bytes);
            if (decoded.empty()) throw vorn::Exception(vorn::String(vorn::tr("Failed to read file")));
            // The view now points into decoded, which is declared outside this block so that it
            // lives through the search below.
            bytes = decoded;
        }
        for (const std::string& value : values)
            if (bytes.find(value) != std::string_view::npos) return identity.matches(readIdentityFromFile(path));
        return false;
    }
    if (ext != ".vyn") return false;
    const EcuIdentity read = readIdentityFromFile(path);
    // For vyn files an equal name and version are required on top of the identity's own
    // comparison.
    return read.name() == identity.name() && read.version() == identity.version() && identity.matches(read);
}

// Returns false only when the destination already exists, which is then left untouched. Other
// failures are thrown.
bool packEcuDefinition(const vorn::String& source, const vorn::String& destination) {
    std::error_code error;
    if (fs::exists(toPath(destination), error)) return false;
    EcuIdentity identity;
    if (extensionOf(source) == ".a2l") {
        // A file the reader rejects is packed without an identity.
        identity = readIdentityFromFile(source);
        if (identity.has("Error")) identity.clear();
        // Path is where the source lies on this machine, which says nothing about the packed copy.
        identity.remove("Path");
    } else {
        Vyn vyn;
        VynFileData data;
        readVynFile(source, vyn, data, VynArchive::kRead | VynArchive::kIdentifyOnly);
        identity = vyn.identity();
    }
    vorn::TFileStream stream(vorn::toStdWString(source), vorn::StreamOpenMode::Read | vorn::StreamOpenMode::Share);
    writeDefinitionArchive(destination, identity, stream);
    return true;
}

}  // namespace vorncom
