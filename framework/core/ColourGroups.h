#pragma once
// Colour groups: the System group (the platform's system colours, which a
// dark theme may override), the Named palette and the Preferences group (the
// colours the user sets in the preferences). A reference text names a group,
// "/" and an entry. The System group passes the platform's notice that
// system colours changed to every colour that follows a system colour.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/SmartColour.h"

#include <memory>
#include <vector>

namespace vorn {

class ColourGroup : public GuardedObject {
public:
    explicit ColourGroup(const String& name) : m_name(name) {}
    ~ColourGroup() override = default;

    const String& name() const { return m_name; }
    // The group's name, "/" and the entry's name.
    virtual void qualifiedName(IColourSource* entry, String& out) const;
    virtual int count() const = 0;
    // Not checked: index must be below count().
    virtual IColourSource* entry(int index) const = 0;
    // The first entry of that colour, else -1.
    virtual int indexOfColour(const ColourRgba& value) const;
    // Case-insensitive, with the legacy "Vorn..." names; -1 when none.
    virtual int indexOfName(const String& name) const;

    IColourSource* findEntry(const String& name) const;

private:
    String m_name;
};

class ColourGroupSystem final : public ColourGroup {
public:
    static constexpr int kCount = 31;
    ColourGroupSystem();
    ~ColourGroupSystem() override;
    int count() const override { return kCount; }
    IColourSource* entry(int index) const override;
    ColourSourceSystem* systemEntry(int index) const;
    // Every entry tells its observers that its colour may have changed.
    void announceChange();

private:
    std::vector<std::unique_ptr<ColourSourceSystem>> m_entries;
    SignalConnection m_connection;
};

class ColourGroupStatic final : public ColourGroup {
public:
    static constexpr int kCount = 146;
    ColourGroupStatic();
    ~ColourGroupStatic() override;
    int count() const override { return kCount; }
    IColourSource* entry(int index) const override;

private:
    std::vector<std::unique_ptr<ColourSourceStatic>> m_entries;
};

class ColourGroupCustomBase : public ColourGroup {
public:
    using ColourGroup::ColourGroup;
    ~ColourGroupCustomBase() override;
    int count() const override { return int(m_entries.size()); }
    IColourSource* entry(int index) const override { return m_entries[std::size_t(index)].get(); }

protected:
    // Takes ownership; a null entry throws "Null pointer in 'push_back()'".
    void append(ColourSourceCustomBase* entry);
    // Destroys the entry; false when it is not in the group.
    bool removeEntry(ColourSourceCustomBase* entry);
    ColourSourceCustomBase* customEntry(int index) const { return m_entries[std::size_t(index)].get(); }

private:
    std::vector<std::unique_ptr<ColourSourceCustomBase>> m_entries;
};

class ColourGroupPreferences final : public ColourGroupCustomBase {
public:
    ColourGroupPreferences() : ColourGroupCustomBase(String(L"Preferences")) {}
    void add(ColourSourcePreference* entry) { append(entry); }
    // For tables that go before the process ends: their names resolve to
    // nothing again, or to a table registered after them.
    bool remove(ColourSourcePreference* entry) { return removeEntry(entry); }
    // The first entry whose source() is exactly source, else null.
    ColourSourcePreference* findFollowing(IColourSource* source) const;
};

// The groups, created on first use (safe against concurrent first use) and
// kept until the process ends.
ColourGroupSystem& systemGroup();
ColourGroupStatic& namedGroup();
ColourGroupPreferences& preferencesGroup();

// The registry: System (0), Named (1), Preferences (2).
int groupCount();
ColourGroup* group(int index);
// Case-insensitive; -1 when none.
int findGroup(const String& name);

// Raised by the application object when the platform's system colours
// changed; the System group listens to it. GUI thread.
Signal<>& systemColoursChanged();

// How the System entries read the platform's colours; installed by the GUI
// controls. Without one (programs without windows) the entries give the
// classic Windows colours.
using SystemColourReader = ColourRgba (*)(int index);
void setSystemColourReader(SystemColourReader reader);
// The colour of a System entry without its override.
ColourRgba platformSystemColour(int index);
// The Windows default of a System entry.
ColourRgba classicSystemColour(int index);

// The dark theme's colours: an override with alpha 0 means none. Tells
// nobody; set at start-up, before colours are made.
void setSystemColourOverride(int index, const ColourRgba& value);

// ---- the application's colour table -----------------------------------------

// A Preferences entry named name that follows colour, which must outlive it.
void definePreference(SmartColour& colour, const String& name);
// Each of these makes the colour's new state its default; a name that is
// not found changes nothing.
void setDefaultFromSystem(SmartColour& colour, const String& systemName);
void setDefaultFromNamedOrHex(SmartColour& colour, const String& text);
void setDefaultRgb(SmartColour& colour, unsigned char r, unsigned char g, unsigned char b);
void setDefaultFromText(const String& text, SmartColour& colour);

}  // namespace vorn
