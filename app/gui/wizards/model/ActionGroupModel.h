#pragma once
// The editable copy of the commands' keyboard shortcuts: the commands in
// named categories, each row with the shortcut the user gave it, moved
// between the live commands, the shortcut file "actions.xml" and action
// scheme files of the same layout. The files hold only what differs from the
// commands' default shortcuts, by category and command name:
//
//   <actions name="scheme">
//     <group name="File"><action name="file_save_" accel="Ctrl+Shift+W"/></group>
//     ...
//   </actions>
//
// The model reads and sets the commands' shortcuts but never changes which
// commands exist. The last category, "All", repeats every other row and is
// never written or read. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/String.h"

#include <map>
#include <unordered_map>
#include <vector>

class wxMenuItem;

namespace vorn {
class Archive;
}
namespace vorn::gui::wx {
class Action;
}

namespace vorn {

// What the model needs of the command table: the commands by the names the
// shortcut files store them under, whether each was set up, and the name of
// the scheme applied last.
class ShortcutCommands {
public:
    virtual ~ShortcutCommands() = default;
    // The command stored under name, or null.
    virtual gui::wx::Action* commandNamed(const String& name) const = 0;
    // The command's name; empty for a command the table does not hold.
    virtual String nameOf(const gui::wx::Action& action) const = 0;
    // The same name as the table keeps it, unchanged while the table's
    // commands are; null when the table keeps none to hand out (nameOf is
    // asked then).
    virtual const String* heldNameOf(const gui::wx::Action& action) const;
    virtual String& appliedSchemeName() = 0;
    // Whether the table set the command up (gave it its label and default
    // shortcut); the model lists no other. The program's table sets its
    // commands up on its frame; a table without windows says so itself.
    virtual bool isSetUp(const gui::wx::Action& action) const;
};

// One row: a command and the shortcut the user gave it (flags and key code
// 0: none). Two rows hold the same key combination when flags and key code
// are equal.
struct ActionInfo {
    gui::wx::Action* action = nullptr;
    int flags = 0;
    int keyCode = 0;
    int command = 0;
    wxMenuItem* item = nullptr;

    bool hasShortcut() const { return flags != 0 || keyCode != 0; }
    bool sameKeys(int otherFlags, int otherKeyCode) const { return flags == otherFlags && keyCode == otherKeyCode; }
    void setShortcut(int newFlags, int newKeyCode) {
        flags = newFlags;
        keyCode = newKeyCode;
        command = 0;
        item = nullptr;
    }
};

// The toolkit's accelerator text of the keys ("Ctrl+Shift+S"); empty for
// none or for a key it cannot name.
String acceleratorText(int flags, int keyCode);
// The same with every character below 256 upper-cased ("CTRL+SHIFT+S").
String toUpperText(const String& text);
// Parses accelerator text ("Ctrl-O", "SHIFT-Z", "F5"); false when the
// toolkit's parser refuses it or the key cannot be a shortcut
// (isShortcutKey).
bool parseAccelerator(const String& text, int& flags, int& keyCode);
// Whether the toolkit can write accelerator text for the key code (function
// and keypad keys, its named keys, letters and digits). Punctuation such as
// the comma cannot be a shortcut.
bool isShortcutKey(int keyCode);

// Column 0 "Action": the label without mnemonics and shortcut; column 1
// "Shortcut": the upper-cased accelerator text.
struct ActionFieldTraits : FieldTraits<ActionFieldTraits, ActionInfo> {
    ActionFieldTraits();
    static String cellText(const ActionInfo& row, int column);
    String getDisplayText(const ActionInfo& row, int column) const { return cellText(row, column); }
};
using ActionRowModel = DequeModel<ActionInfo, ActionFieldTraits>;

class ActionGroupModel;

class ActionGroup : public RCObject {
public:
    ActionGroup(const String& name, ActionGroupModel* owner);

    // Appends a row with the command's current shortcut; a command that was
    // never set up (ShortcutCommands::isSetUp) is left out.
    void addAction(gui::wx::Action* action);
    void findByName(const String& name, std::vector<ActionInfo*>& out);
    // The "action" elements of this category.
    void serialize(Archive& archive);

    String name;
    ActionRowModel rows;
    bool persistent = true;
    ActionGroupModel* owner = nullptr;
};
using ActionGroupPtr = RCPtr<ActionGroup>;

struct ActionGroupFieldTraits : FieldTraits<ActionGroupFieldTraits, ActionGroupPtr> {
    ActionGroupFieldTraits();
    String getDisplayText(const ActionGroupPtr& group, int) const { return group ? group->name : String(); }
};

class ActionGroupModel : public DequeModel<ActionGroupPtr, ActionGroupFieldTraits> {
public:
    explicit ActionGroupModel(ShortcutCommands& commands);
    ~ActionGroupModel() override;

    // "actions.xml".
    bool load();
    bool save();
    // False, changing nothing, when no file is at path. A file that is not
    // well-formed XML throws the archive's exception.
    bool loadFrom(const String& path);
    // Reads the shortcut file at path and gives every command of the
    // categories the keys a model over commands would give it by loadFrom
    // then apply, without building one. False, changing nothing, when no
    // file is at path; a file that is not well-formed XML throws the
    // archive's exception before any command changes.
    static bool applyFile(ShortcutCommands& commands, const String& path);
    // An empty name writes schemeName. Throws when the file cannot be written.
    bool saveTo(const String& path, const String& name);
    // Every row's shortcut to its command; the table's applied scheme name
    // becomes schemeName.
    void apply();
    void resetToDefaults();
    bool isDefault() const;
    void findByAccelerator(int flags, int keyCode, std::vector<ActionInfo*>& out);
    void findByName(const String& name, std::vector<ActionInfo*>& out);
    // The first category holding that very row; null when none.
    ActionGroup* groupOf(const ActionInfo* row) const;
    void serialize(Archive& archive);
    void addGroup(const ActionGroupPtr& group);

    ShortcutCommands& commands() const { return m_commands; }
    ActionGroup* group(int index) const { return index >= 0 && index < count() ? items[index].get() : nullptr; }

    // The program's folder in the common application data folder.
    static String actionsFilePath();
    // Made when missing.
    static String schemesFolder();

    String schemeName;

private:
    ShortcutCommands& m_commands;
    // The rows by command name while a file is read, which looks up every
    // command it names; empty otherwise.
    std::unordered_map<String, std::vector<ActionInfo*>> m_rowsByName;
};

// Every command name the categories list, the dropped categories' included,
// each once, in category order: the commands a shortcut file can name.
std::vector<String> categorisedCommandNames();

// Why a scheme name cannot name a file in the scheme folder, or empty when it
// can: empty after trimming, ".", "..", a path separator or a control
// character.
String schemeNameProblem(const String& name);

}  // namespace vorn
