#pragma once
// The application commands that a 3D map graph answers when it is the
// current view: their records (help id, name, label, default shortcut,
// icon) and the narrow face of the command table that the view uses to
// label its menu items and to have a command run on the current view.
//
// The application's command table implements IObjectActionTable; until it
// installs one, the records below stand in and a command goes to the view
// that holds the keyboard focus (see MapGraphWin). GUI thread only.

#include <string>
#include <vector>

struct ObjectActionRecord {
    const char* helpId;    // "actions/context/followHard"
    const char* name;      // "object_toggle_follow_hard_"
    const char* label;     // "Toggle Follow ECU [Hard]"
    const char* shortcut;  // "L"; empty for none
    const char* icon;      // "rotate.png"; empty for none
};

// The ten commands of the graph, in the table's order.
const std::vector<ObjectActionRecord>& mapGraphActionRecords();
// By name or by help id; null for another command.
const ObjectActionRecord* findMapGraphAction(const std::string& nameOrHelpId);

class IObjectActionTable {
public:
    virtual ~IObjectActionTable() = default;
    // The record of a command by name; null when the table has none.
    virtual const ObjectActionRecord* findObjectAction(const std::string& name) const = 0;
    // Runs the command on the current view; true when a view handled it.
    virtual bool routeObjectAction(const std::string& name) = 0;
};

// The table in force; null until one is installed (the views then use the
// records above and run the command themselves).
IObjectActionTable* objectActionTable();
void setObjectActionTable(IObjectActionTable* table);

// A shortcut's text ("L", "SHIFT-Z", "Alt-T", "SPACE", "Ctrl-Shift-P") as
// the toolkit's modifier flags and key code; false for an empty or unknown
// text. Letters give their upper-case code.
bool parseActionShortcut(const std::string& text, int& modifiers, int& keyCode);
