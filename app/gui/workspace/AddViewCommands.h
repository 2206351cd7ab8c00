#pragma once
// The work page's "Add View" submenu and its seven common "Add ..." entries:
// each entry creates one or more views through the view creation functions
// and places them on the page. Entries that need objects ask for them with
// the object picker first; labelled controls ask for their text. Nothing is
// offered while the page's layout is locked, and a cancelled question adds
// nothing.
//
// GUI thread only.

#include "app/gui/workspace/AddButtonDialog.h"
#include "framework/core/String.h"

#include <functional>
#include <vector>

class Session;
class wxWindow;

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn {

namespace gui::wx {
class MenuPopup;
}

class WorkPage;

// What the object picker is asked for.
enum class AddViewPick : int { Channels, Maps, Tables, LogMaps, LogMapTargets, OneTable };

struct AddViewHooks {
    // The object picker with the title ("Pick Map(s)" ...) over the
    // definition; the chosen objects, empty when cancelled. Unset, nothing
    // can be picked.
    std::function<std::vector<vorncom::MetaObject*>(wxWindow* parent, vorncom::Vyn* definition, const String& title,
                                                    AddViewPick what)>
        pickObjects;
    // The text prompt (caption, message); empty when cancelled. Unset, the
    // shell's prompt.
    std::function<String(wxWindow* parent, const String& caption, const String& message)> promptText;
    // The commands the add-button dialog offers.
    std::function<AddButtonCommands()> buttonCommands;
    // Runs the add-button dialog modally; true on OK. Unset, it is shown.
    std::function<bool(AddButtonDialog& dialog)> runButtonDialog;
};
void setAddViewHooks(AddViewHooks hooks);
// The commands the hooks offer a button; none while they are unset.
AddButtonCommands addViewButtonCommands();

// The kinds of view the application's "Add ..." commands put on a page.
enum class PageViewKind : int {
    MapGraph, MapGrid, MapSlice, MapSiteTarget,
    TableGraph, TableGrid,
    LogMapController, LogMapGraph, LogMapGrid, LogMapSlice, LogMapSiteTarget,
    LogMapTargetGraph, LogMapTargetGrid, LogMapTargetSlice,
    Notes, OptionSelectionList, OptionsFullList, ChannelList, Audit, AspectSelector,
    BarGauge, NumberGauge, Scope, Tacho, Image, Label, Group,
    Button, CheckBox, RadioButton, ToggleButton, ComboBox, NumberEdit, Dial, OptionEditor,
    GridView, Sequencer, SignalGenerator, Pinout, WizardList, Wizard, CanTelemetry, CanReceive,
};
// The view classes a kind creates (a map or table kind names the classes of
// both); a kind can be offered once they are registered.
std::vector<const char*> viewClassesOfKind(PageViewKind kind);
// Adds views of the kind for the session as the page's own entry of that
// kind does, asking for the objects or the text first where it needs them.
// False while the page's layout is locked or when nothing was added.
bool addViewOfKind(WorkPage& page, Session* session, PageViewKind kind);

// Fills the menu (the "Add View" submenu); nothing while the page is locked.
void addAddViewMenuItems(WorkPage& page, gui::wx::MenuPopup& menu);
// Appends the seven common entries; nothing while the page is locked.
void addAddCommonViewMenuItems(WorkPage& page, gui::wx::MenuPopup& menu);

}  // namespace vorn
