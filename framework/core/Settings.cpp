/*
 * Keeps keyed values in memory and writes them to XML as one JSON text, with capped recent-file
 * lists in XML files of their own. A change goes into both the value map and the change map, marks
 * the store modified and queues one autoSave through callAfter, whose slot later writes the file.
 * Loading and saving share the serialize methods, and the archive's direction decides which way
 * the data flows. The properties at the end copy values between a store and their own get and set.
 */
#include "framework/core/Settings.h"

#include "framework/core/Archive.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/Logger.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/Translator.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"

#include <atomic>
#include <exception>
#include <mutex>

namespace vorn {

// ---- Hooks ---------------------------------------------------------------

namespace {
// Null means not installed. Readers load a hook once into a local, so the pointer they test is the
// one they call even if it is replaced in between.
std::atomic<DeferredCallHandler> g_deferredCall{nullptr};
std::atomic<SettingsChangedBroadcast> g_broadcast{nullptr};
std::atomic<AppSettingsAccessor> g_appSettings{nullptr};
}  // namespace

void setDeferredCallHandler(DeferredCallHandler handler) { g_deferredCall.store(handler); }

void callAfter(const Signal<>& signal) {
    if (DeferredCallHandler handler = g_deferredCall.load()) {
        handler(signal);
        return;
    }
    // Captures a weak proxy, because a reference to the signal could dangle by the time the
    // delegate runs.
    postDelegate([proxy = SignalProxy<>(signal)] { proxy(); });
}

void setSettingsChangedBroadcast(SettingsChangedBroadcast broadcast) { g_broadcast.store(broadcast); }

void setAppSettingsAccessor(AppSettingsAccessor accessor) { g_appSettings.store(accessor); }

ISettings* appSettings() {
    AppSettingsAccessor accessor = g_appSettings.load();
    return accessor ? accessor() : nullptr;
}

String settingText(const String& key) {
    const ISettings* settings = appSettings();
    return settings ? settings->value(key, Variant(String())).toString() : String();
}

namespace {

String defaultRecentFilesPath() { return appDataPath(String("recent_files.xml")); }

struct DefaultPath {
    std::mutex mutex;
    String path;
};
DefaultPath& defaultPathStore() {
    static DefaultPath store;
    return store;
}

// The JSON object of the values in key order. A value without a JSON form
// (a bitmap, a number JSON cannot hold) is left out with a warning rather
// than costing every other setting.
String valuesToJson(const VariantMap& values) {
    String out(L"{");
    bool first = true;
    for (const auto& [key, value] : values) {
        bool ok = false;
        const String text = value.toJson(&ok);
        bool readsBack = false;
        // Text that toJson reports as good is still parsed once, since one unreadable value would
        // make the whole object fail on the next load and leave the store empty.
        if (ok) Variant::parseJson(text, &readsBack);
        if (!ok || !readsBack) {
            logging::warning(String("Settings: value of '%0' has no JSON form and is not saved").arg(key));
            continue;
        }
        if (!first) out += L",";
        // Cleared only once a value gets through, so a skipped first key leaves no leading comma:
        // with a skipped, b = 1 and c = 2 give {"b":1,"c":2}.
        first = false;
        out += Variant(key).toJson();
        out += L":";
        out += text;
    }
    out += L"}";
    return out;
}

}  // namespace

// ---- RecentFiles ---------------------------------------------------------

RecentFiles::RecentFiles() = default;

void RecentFiles::add(const String& file) {
    auto it = std::find(files.begin(), files.end(), file);
    if (it != files.end()) {
        // Moves the found entry to the front and shifts those before it back by one: adding c to
        // a, b, c, d gives c, a, b, d. The size is unchanged, so no trimming is needed.
        std::rotate(files.begin(), it, it + 1);
    } else {
        files.insert(files.begin(), file);
        if (files.size() > kMaxFiles) files.resize(kMaxFiles);
    }
    modified = true;
    lastFile = file;
    changed();
    saveToFile(filePath.empty() ? defaultRecentFilesPath() : filePath);
}

String RecentFiles::file(int i) const {
    if (i < 0 || i >= static_cast<int>(files.size())) return String();
    return files[static_cast<std::size_t>(i)];
}

void RecentFiles::saveToFile(const String& path) {
    if (!modified) return;
    modified = false;
    try {
        ArchiveXml archive(path, Archive::Save);
        serialize(archive);
        archive.finish();
    } catch (...) {  // rethrown, still marked modified
        modified = true;
        throw;
    }
}

void RecentFiles::loadFromFile(const String& path) {
    ArchiveXml archive(path, Archive::Load);
    serialize(archive);
    changed();
}

void RecentFiles::serialize(Archive& archive) {
    ArchiveElement root(archive, L"recent_files");
    if (!root) return;
    archiveStringAttribute(archive, L"last_file", lastFile);
    ArchiveElement list(archive, L"files");
    if (list) Archive::serializeList(archive, files);
    // A file may hold more entries than the cap; of 14 read, the first 10 stay, which are the most
    // recent.
    if (archive.isLoading() && files.size() > kMaxFiles) files.resize(kMaxFiles);
}

// ---- Settings ------------------------------------------------------------

Settings::Settings() { autoSave.connect(this, &Settings::onAutoSave); }

Settings::Settings(const String& path) : Settings() {
    // Kept even when the file does not exist yet, so the first save goes there and not to the
    // default path.
    m_filePath = path;
    if (fileExists(path)) loadFromFile(path);
}

Settings::~Settings() = default;

String Settings::defaultPath() {
    DefaultPath& store = defaultPathStore();
    std::lock_guard lock(store.mutex);
    if (store.path.empty()) store.path = appDataPath(String("user_settings.xml"));
    return store.path;
}

void Settings::setDefaultPath(const String& path) {
    DefaultPath& store = defaultPathStore();
    std::lock_guard lock(store.mutex);
    store.path = path;
}

String Settings::filePath() const { return m_filePath.empty() ? defaultPath() : m_filePath; }

Variant Settings::value(const String& key, const Variant& defaultValue) const {
    auto it = m_values.find(key);
    return it != m_values.end() ? it->second : defaultValue;
}

bool Settings::setValue(const String& key, const Variant& value) {
    if (value.type() == Variant::Empty) {
        const bool present = m_values.count(key) != 0;
        remove(key);
        return present;
    }
    auto it = m_values.find(key);
    if (it != m_values.end() && it->second == value) return false;
    m_values[key] = value;
    m_changes[key] = value;
    markModified();
    return true;
}

void Settings::remove(const String& key) {
    auto it = m_values.find(key);
    if (it == m_values.end()) return;
    m_values.erase(it);
    // The Empty entry replaces any value recorded earlier for the key, so applyChangesTo removes
    // the key from its target instead of setting it.
    m_changes[key] = Variant::empty();
    markModified();
}

void Settings::markModified() {
    m_modified = true;
    // One save per burst; after a failed save the next change tries again.
    if (m_saveQueued) return;
    // Set before the call, so that a handler raising autoSave at once has its reset in onAutoSave
    // stick; in the other order the flag would stay set and block later saves.
    m_saveQueued = true;
    callAfter(autoSave);
}

void Settings::onAutoSave() {
    // Cleared before saving, so a change made while the save runs, or after it fails, can queue
    // another.
    m_saveQueued = false;
    try {
        saveIfModified();
    } catch (const Exception&) {
        // The exception has written its own log entry; the store stays modified.
    } catch (const std::exception& e) {
        logging::error(String("Failed to save settings: ") + String(e.what()));
    }
}

void Settings::saveIfModified() {
    if (!m_modified) return;
    if (SettingsChangedBroadcast broadcast = g_broadcast.load()) broadcast();
    save();
    saved();
}

void Settings::save() { saveToFile(filePath()); }

void Settings::load() {
    const String path = filePath();
    if (fileExists(path)) loadFromFile(path);
}

void Settings::saveToFile(const String& path) {
    // While saving is disabled the modified flag is left alone, so the changes stay pending for a
    // later save.
    if (!m_saveEnabled) return;
    m_modified = false;
    try {
        ArchiveXml archive(path, Archive::Save);
        serialize(archive);
        m_filePath = path;
        archive.finish();
    } catch (...) {  // rethrown, still marked modified
        m_modified = true;
        throw;
    }
}

void Settings::loadFromFile(const String& path) {
    ArchiveXml archive(path, Archive::Load);
    serialize(archive);
    // A save queued before the load now finds nothing modified and writes nothing.
    m_modified = false;
    m_filePath = path;
}

void Settings::serialize(Archive& archive) {
    ArchiveElement root(archive, L"settings");
    if (!archive.isLoading() || root) {
        serializeValues(archive);
        return;
    }
    // A file without the settings element loads as an empty store; the old values do not survive
    // it.
    m_values.clear();
    m_changes.clear();
}

void Settings::serializeValues(Archive& archive) {
    if (!archive.isLoading()) {
        String text = valuesToJson(m_values);
        Archive::serializeNamed(archive, L"kvp", text);
        return;
    }
    String text;
    // Read before the maps are cleared, so an archive error here leaves the old values in place.
    Archive::serializeNamed(archive, L"kvp", text);
    m_values.clear();
    m_changes.clear();
    bool ok = false;
    VariantMap parsed = Variant::parseJsonObject(text, &ok);
    if (ok) m_values.swap(parsed);
}

String Settings::getLastFolder(const String&) { throw Exception(tr("Settings::getLastFolder not implemented")); }

void Settings::setLastFolder(const String&, const String&) {
    throw Exception(tr("Settings::setLastFolder not implemented"));
}

void Settings::applyChangesTo(ISettings& target) const {
    for (const auto& [key, value] : m_changes) {
        if (value.type() == Variant::Empty)
            target.remove(key);
        else
            target.setValue(key, value);
    }
}

RecentFiles& Settings::recentFiles(const String& name, const String& path) {
    // The list is built inside the map because RecentFiles cannot be copied, and map nodes do not
    // move, so references handed out earlier stay valid as lists are added.
    auto [it, created] = m_recentLists.try_emplace(name);
    RecentFiles& list = it->second;
    // Later calls with the same path return the list in memory without reading the file again. A
    // new path with no file behind it keeps the current entries.
    if (created || list.filePath != path) {
        list.filePath = path;
        if (fileExists(path)) list.loadFromFile(path);
    }
    return list;
}

// ---- SettingsProperty ----------------------------------------------------

void SettingsProperty::load(ISettings& settings) {
    const Variant v = settings.value(key, defaultValue);
    // A key that is not stored and has a Null or Empty default leaves the property's current value
    // untouched.
    if (v.type() != Variant::Null && v.type() != Variant::Empty) set(v);
}

// A getter that returns an Empty value removes the key from the store.
void SettingsProperty::save(ISettings& settings) { settings.setValue(key, get()); }

void SettingsProperties::load(ISettings& settings) {
    for (const auto& property : *this) property->load(settings);
}

void SettingsProperties::save(ISettings& settings) {
    for (const auto& property : *this) property->save(settings);
}

void SettingsProperties::loadFromAppSettings() {
    if (ISettings* settings = appSettings()) load(*settings);
}

void SettingsProperties::saveToAppSettings() {
    if (ISettings* settings = appSettings()) save(*settings);
}

}  // namespace vorn
