#pragma once
// The keyed store of user choices: a key ("port/hotplug",
// "DiagnosticsFrame/geometry") maps to a Variant. Settings keeps them in one
// XML file and saves once per burst of changes, through the application's
// call-after queue, when control is back in the event loop. Windows publish
// their persistent state as SettingsProperties, loaded and saved in one call.
// Recent-file lists live beside the settings in files of their own.
//
// The store belongs to the GUI thread and takes no locks.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vorn {

class Archive;

class ISettings {
public:
    virtual ~ISettings() = default;
    // True when the store changed; an empty value (type 1) removes the key.
    virtual bool setValue(const String& key, const Variant& value) = 0;
    virtual Variant value(const String& key, const Variant& defaultValue = Variant()) const = 0;
    virtual void remove(const String& key) = 0;
};

// ---- What the GUI layer lends the store -----------------------------------
// The core cannot link the GUI layer, so the application installs these at
// start-up (framework/gui/shell/AppSettings.h). All of them may be left unset.

// Raises the signal later on the GUI thread, if it still exists then. Unset,
// the message-delegate server carries the call.
using DeferredCallHandler = void (*)(const Signal<>& signal);
void setDeferredCallHandler(DeferredCallHandler handler);
void callAfter(const Signal<>& signal);

// Tells the windows, later, that settings changed.
using SettingsChangedBroadcast = void (*)();
void setSettingsChangedBroadcast(SettingsChangedBroadcast broadcast);

// The application's settings store, or null when there is none.
using AppSettingsAccessor = ISettings* (*)();
void setAppSettingsAccessor(AppSettingsAccessor accessor);
ISettings* appSettings();
// The application setting's text, the empty text when it is not set or
// there is no settings store.
String settingText(const String& key);

// One named list of recently used files, most recent first.
class RecentFiles {
public:
    static constexpr std::size_t kMaxFiles = 10;

    RecentFiles();
    RecentFiles(const RecentFiles&) = delete;
    RecentFiles& operator=(const RecentFiles&) = delete;

    String lastFile;
    std::vector<String> files;
    bool modified = false;
    Signal<> changed;
    // "recent_files.xml" in the user's data folder unless set.
    String filePath;

    // Moves the file to the front (or inserts it there, dropping the oldest
    // beyond ten), then saves the list to filePath.
    void add(const String& file);
    // Empty out of range.
    String file(int i) const;
    // Only when modified; a failed save keeps the list modified and throws.
    void saveToFile(const String& path);
    void loadFromFile(const String& path);
    void serialize(Archive& archive);
};

class Settings : public GuardedObject, public ISettings {
public:
    Settings();
    // Loads the file when it exists; its errors pass to the caller.
    explicit Settings(const String& path);
    ~Settings() override;
    Settings(const Settings&) = delete;
    Settings& operator=(const Settings&) = delete;

    // Raised through the call-after queue after the first change of a burst.
    Signal<> autoSave;
    // Raised after each automatic save.
    Signal<> saved;

    bool setValue(const String& key, const Variant& value) override;
    Variant value(const String& key, const Variant& defaultValue = Variant()) const override;
    void remove(const String& key) override;

    virtual void loadFromFile(const String& path);
    virtual void load();
    virtual void saveIfModified();
    // A failed save keeps the store modified and throws the archive's error.
    virtual void saveToFile(const String& path);
    virtual void save();
    virtual void serialize(Archive& archive);
    // Belong to the application's user settings; the base throws.
    virtual String getLastFolder(const String& key);
    virtual void setLastFolder(const String& key, const String& folder);

    // The given path, else the default path.
    String filePath() const;
    // "user_settings.xml" in the user's data folder, worked out once unless
    // set beforehand.
    static String defaultPath();
    static void setDefaultPath(const String& path);

    bool isModified() const { return m_modified; }
    bool saveEnabled() const { return m_saveEnabled; }
    void setSaveEnabled(bool on) { m_saveEnabled = on; }
    const VariantMap& values() const { return m_values; }
    // Every key set or removed since the last load; removals are Empty.
    const VariantMap& changes() const { return m_changes; }
    void applyChangesTo(ISettings& target) const;

    // The list of that name, created on first use, loaded from path when
    // that file exists.
    RecentFiles& recentFiles(const String& name, const String& path);

protected:
    // For stores with a file layout of their own: the first change of a
    // burst queues the deferred save; the flag alone, without queueing.
    void markModified();
    void setModified(bool on) { m_modified = on; }
    // The "kvp" element: the value map as one JSON object. Reading replaces
    // the map (empty unless the text is an object) and forgets the changes.
    void serializeValues(Archive& archive);

private:
    void onAutoSave();

    String m_filePath;
    bool m_modified = false;
    bool m_saveEnabled = true;
    bool m_saveQueued = false;
    VariantMap m_values;
    VariantMap m_changes;
    std::map<String, RecentFiles> m_recentLists;
};

class SettingsProperty {
public:
    SettingsProperty() = default;
    SettingsProperty(const String& key, const Variant& defaultValue) : key(key), defaultValue(defaultValue) {}
    virtual ~SettingsProperty() = default;
    virtual void set(const Variant& value) = 0;
    virtual Variant get() = 0;

    // Sets the stored (or default) value unless it is empty.
    void load(ISettings& settings);
    void save(ISettings& settings);

    String key;
    Variant defaultValue;
};

class SettingsPropertyLambda : public SettingsProperty {
public:
    using Getter = std::function<Variant()>;
    using Setter = std::function<void(const Variant&)>;
    SettingsPropertyLambda(const String& key, Getter getter, Setter setter)
        : SettingsProperty(key, Variant()), m_getter(std::move(getter)), m_setter(std::move(setter)) {}
    void set(const Variant& value) override { m_setter(value); }
    Variant get() override { return m_getter(); }

private:
    Getter m_getter;
    Setter m_setter;
};

// The same key of another store.
class SettingsPropertyAccess : public SettingsProperty {
public:
    SettingsPropertyAccess(const String& key, ISettings& target, const Variant& defaultValue = Variant())
        : SettingsProperty(key, defaultValue), m_target(target) {}
    void set(const Variant& value) override { m_target.setValue(key, value); }
    Variant get() override { return m_target.value(key, defaultValue); }

private:
    ISettings& m_target;
};

class SettingsProperties : public std::vector<std::shared_ptr<SettingsProperty>> {
public:
    void add(std::shared_ptr<SettingsProperty> property) { push_back(std::move(property)); }
    void addLambda(const String& key, SettingsPropertyLambda::Getter getter, SettingsPropertyLambda::Setter setter) {
        push_back(std::make_shared<SettingsPropertyLambda>(key, std::move(getter), std::move(setter)));
    }
    void load(ISettings& settings);
    void save(ISettings& settings);
    // Against the application's store; nothing when there is none.
    void loadFromAppSettings();
    void saveToAppSettings();
};

}  // namespace vorn
