// The main frame's menu bar and tool bar, built from the command table.
// An action whose handler does not exist yet has no owner and declines to
// be added, as does one whose hook slot is empty: its menu entry and tool
// are left out, and a menu or sub-menu left with nothing to choose is left
// out too.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/MeasurementRate.h"
#include "app/core/WizardLibrary.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "app/gui/workspace/ViewCreation.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/platform/CurrentProcess.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/menu.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>
#include <wx/utils.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// A transparent 16 by 16 picture: the icon slot of sub-menus without one.
const gw::Icon& emptyMenuIcon() {
    // Built once, on the first call, and shared by reference afterwards. That call has to come
    // after wxWidgets has started, because it creates a bitmap.
    static const gw::Icon icon = [] {
        wxBitmap bitmap(16, 16, 32);
        // The alpha channel has to exist before the pixels are opened as alpha data, or there
        // would be nowhere to write the transparency.
        bitmap.UseAlpha();
        wxAlphaPixelData pixels(bitmap);
        // Pixel access can fail, and then the icon is made from the bitmap as it stands.
        if (pixels) {
            wxAlphaPixelData::Iterator p(pixels);
            for (int y = 0; y < 16; ++y) {
                wxAlphaPixelData::Iterator row = p;
                for (int x = 0; x < 16; ++x, ++p) {
                    p.Red() = p.Green() = p.Blue() = 0;
                    p.Alpha() = 0;
                }
                // The inner loop leaves the iterator past the end of the row. Going back to the
                // saved row start and then stepping down one line is right even when bitmap rows
                // are padded.
                p = row;
                p.OffsetY(pixels, 1);
            }
        }
        return gw::Icon(bitmap);
    }();
    return icon;
}

// A group whose commands all declined leaves the separator before it at
// the end of its menu: those go, in every sub-menu too, except in the menus
// whose separator ends a fixed part that more items follow.
void trimTrailingSeparators(wxMenu& menu, const std::vector<wxMenu*>& kept) {
    // Sub-menus are trimmed before this menu's own end is looked at, and also when this menu is in
    // the kept list, since that list protects only the menus named in it, not what lies below
    // them.
    for (wxMenuItem* item : menu.GetMenuItems())
        if (wxMenu* sub = item->GetSubMenu()) trimTrailingSeparators(*sub, kept);
    if (std::find(kept.begin(), kept.end(), &menu) != kept.end()) return;
    // A loop rather than a single test, so that several separators in a row at the end all go. A
    // menu made only of separators ends up empty.
    while (menu.GetMenuItemCount() > 0 && menu.FindItemByPosition(menu.GetMenuItemCount() - 1)->IsSeparator())
        menu.Destroy(menu.FindItemByPosition(menu.GetMenuItemCount() - 1));
}

// A variable that is set to an empty value counts as not set, so clearing it is enough to hide the
// entries that depend on it.
bool envSet(const char* name) {
    const std::optional<std::string> value = vorn::platform::environmentVariable(name);
    return value && !value->empty();
}

}  // namespace

// Returns true only if the action was handed to the menu. The tests run before the menu is
// touched, so a refused action leaves it unchanged.
bool AppMainFrame::appendAction(gw::MenuPopup& menu, gw::Action& action) {
    if (!action.owner()) return false;
    // A command whose hook slot is empty would do nothing: it waits for the
    // code that fills the slot.
    auto* frame = dynamic_cast<AppMainFrame*>(action.owner());
    // The hook test applies only to actions owned by a main frame that has its command table. With
    // another kind of owner, or a frame without a table yet, the action is appended without it.
    if (AppActions* table = frame ? frame->actions() : nullptr; table && !table->offered(action)) return false;
    action.appendTo(menu);
    return true;
}

// Accepts null, so that the result of a lookup by help id can go straight into an entry list. An
// id that is not found is then skipped like any other declined action.
bool AppMainFrame::appendAction(gw::MenuPopup& menu, gw::Action* action) {
    return action && appendAction(menu, *action);
}

// Adds nothing at the top of a menu or right after another separator. Callers can therefore ask
// for one between groups without knowing whether the group before it added anything. What this
// cannot see is a following group that stays empty; trimTrailingSeparators handles that.
void AppMainFrame::appendSeparatorIfNeeded(wxMenu& menu) {
    const size_t count = menu.GetMenuItemCount();
    if (count == 0 || menu.FindItemByPosition(count - 1)->IsSeparator()) return;
    menu.AppendSeparator();
}

// The item itself stays and marks the end of a fixed part. An item that is not in this menu
// changes nothing.
void AppMainFrame::removeItemsAfter(wxMenu& menu, wxMenuItem* item) {
    const wxMenuItemList& items = menu.GetMenuItems();
    // Looked up once, because only items behind it are destroyed and its position cannot shift.
    int position = items.IndexOf(item);
    if (position == wxNOT_FOUND) return;
    while (int(menu.GetMenuItemCount()) > position + 1) menu.Destroy(menu.FindItemByPosition(position + 1));
}

void AppMainFrame::removeAllItems(wxMenu& menu) {
    while (menu.GetMenuItemCount() > 0) menu.Destroy(menu.FindItemByPosition(0));
}

// Reaches down through sub-menus and also switches the entries that open them. Each item gets the
// same state, so individual states from before are lost and have to be set again by whoever needs
// them.
void AppMainFrame::enableAllItems(wxMenu& menu, bool enable) {
    for (wxMenuItem* item : menu.GetMenuItems()) {
        if (item->IsSeparator()) continue;
        item->Enable(enable);
        if (wxMenu* sub = item->GetSubMenu()) enableAllItems(*sub, enable);
    }
}

// How many rows to put in one column of a long menu: about half of what fits on the lowest
// display, and at least 10. With a client height of 1040 and a row height of 22, that is 1040 / 20
// = 52, halved to 26.
int AppMainFrame::menuRowsPerColumn() {
    int height = INT_MAX;
    // The smallest height of all displays counts, since the menu may open on any of them.
    for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) height = std::min(height, wxDisplay(i).GetClientArea().height);
    // No display was reported. A height of 0 leads to the minimum of 10 below.
    if (height == INT_MAX) height = 0;
    // GTK has no metric of its own for a menu row: a text row of the menu font.
    const int itemHeight = wxSystemSettings::GetMetric(wxSYS_MENU_Y) > 0 ? wxSystemSettings::GetMetric(wxSYS_MENU_Y)
                                                                          : wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT).GetPixelSize().y + 8;
    // Two is subtracted from the row height next, so a value below 3 would make the divisor zero
    // or negative.
    if (itemHeight < 3) return 10;
    return std::max(10, height / (itemHeight - 2) / 2);
}

// The part of a name that similar names share, up to the first blank or digit: "Boost2 Target"
// gives "Boost" and "Fuel Main" gives "Fuel". A name that starts with a digit is cut at its first
// blank instead, so "3D Map" gives "3D", and "123" stays whole.
String AppMainFrame::menuGroupPrefix(const String& name) {
    size_t end = 0;
    while (end < size_t(name.length()) && name[end] != ' ' && !wxIsdigit(name[end])) ++end;
    // Zero means that the name is empty or starts with a digit or a blank, so the first rule found
    // no prefix.
    if (end > 0) return String(name.substr(0, end));
    const size_t blank = name.find(' ');
    if (blank == String::npos) return name;
    return String(name.substr(0, blank));
}

void AppMainFrame::buildToolBar() {
    auto* bar = new gw::AuiToolBar(this, wxAUI_TB_NO_AUTORESIZE | wxAUI_TB_PLAIN_BACKGROUND);
    bar->SetName("AppToolBar");
    bar->SetArtProvider(new gw::AuiToolbarArt);
    bar->SetBackgroundColour(gw::themeColour(15));
    bar->SetForegroundColour(gw::themeColour(18));
    AppActions& a = *m_actions;
    // For commands that are reached by help id rather than through a field of the table. The
    // result may be null, which the loop below checks.
    auto row = [&a](const char* helpId) { return a.findAction(helpId); };
    // Group by group; a group that adds nothing adds no separator.
    const std::vector<std::vector<gw::Action*>> groups = {
        {&a.newCalibration, &a.openCalibrationDropdown, &a.saveCalibration, &a.saveCalibrationAs,
         &a.saveCalibrationNewVersion},
        {&a.editCut, &a.editCopy, &a.editPaste},
        {&a.undo, &a.redo, &a.undoHistory},
        {&a.connect, &a.disconnect, &a.sendCalibrationDropdown, &a.sendCurrentCalibration,
         row("actions/programFirmware")},
        {&a.viewProperties, &a.viewSelector, &a.addDropdown, &a.lock, &a.layoutHierarchy, &a.switchLayout},
        {row("actions/about"), row("actions/help"), row("actions/helpDiagnostics"), &a.find},
    };
    int tools = 0;
    for (size_t g = 0; g < groups.size(); ++g) {
        int added = 0;
        for (gw::Action* action : groups[g]) {
            // The same hook test that appendAction makes for menus, so a command waiting for its
            // hook is missing from both.
            if (!action || !a.offered(*action)) continue;
            action->addTo(*bar);
            ++added;
        }
        // The separator follows its group, and the last group gets none. An empty group in the
        // middle adds neither tools nor a separator, so two separators never meet.
        if (added && g + 1 < groups.size()) bar->AddSeparator();
        tools += added;
    }
    m_measurementRateButton = new MeasurementRateButton(bar);
    bar->AddControl(m_measurementRateButton, wxString());
    // The rate button alone does not justify a bar. It is a child of the bar and is destroyed with
    // it, so its pointer has to be cleared as well. m_toolBar is not set on this path.
    if (tools == 0) {
        bar->Destroy();
        m_measurementRateButton = nullptr;
        return;
    }
    // Realize lays out the tools and has to follow the last addition.
    bar->Realize();
    m_toolBar = bar;
}

void AppMainFrame::buildMenuBar() {
    m_menuBar = new gw::MenuBar;
    // Menu bar commands arrive at the frame as events and are passed on from here to the callback
    // of the chosen entry.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { gw::dispatchMenuBarCallback(*this, event); });
    updateUndoActions();
    AppActions& a = *m_actions;
    auto row = [&a](const char* helpId) { return a.findAction(helpId); };
    using Entries = std::vector<gw::Action*>;
    // The result of appendAction is ignored on purpose: an entry that declines is simply absent,
    // and the order of the others is kept.
    auto add = [](gw::MenuPopup& menu, const Entries& entries) {
        for (gw::Action* action : entries) appendAction(menu, action);
    };
    auto sep = [](gw::MenuPopup& menu) { appendSeparatorIfNeeded(menu); };
    auto sub = [](gw::MenuPopup& menu, const char* label, const gw::Icon& icon) {
        return menu.appendSubMenu(tr(label), icon);
    };
    auto png = [](const char* name) { return gw::findThemedPng(String(name)); };
    // Menus that are always there go on the bar first; the others once they
    // hold something.
    auto always = [this](const char* label) {
        auto* menu = new gw::MenuPopup;
        m_menuBar->Append(menu, tr(label));
        return menu;
    };
    // Takes ownership of the menu: it either goes to the bar or is deleted here. After a null
    // result the pointer passed in must not be used again.
    auto ifNotEmpty = [this](gw::MenuPopup* menu, const char* label) -> gw::MenuPopup* {
        if (menu->GetMenuItemCount() == 0) {
            delete menu;
            return nullptr;
        }
        m_menuBar->Append(menu, tr(label));
        return menu;
    };

    // File
    m_fileMenu = always("&File");
    gw::MenuPopup& file = *m_fileMenu;
    add(file, {&a.newCalibration, &a.openCalibration});
    gw::MenuItem* recentItem = nullptr;
    // The sub-menu starts empty and is filled later. Its item is kept so that it can be watched
    // for visibility further down.
    m_recentMenu = file.appendSubMenu(tr("Recent Calibrations"), emptyMenuIcon(), &recentItem);
    if (recentItem) recentItem->SetHelp(tr("List of recently opened Calibration files"));
    add(file, {&a.saveCalibration, &a.saveCalibrationAs, &a.saveCalibrationNewVersion});
    sep(file);
    add(file, {&a.openAspect, &a.saveAspect});
    sep(file);
    add(file, {&a.closeCalibration});
    sep(file);
    gw::MenuPopup* package = sub(file, "Package", png("package.png"));
    add(*package, {&a.createPackage, &a.createBackupPackage, &a.installPackage});
    sep(file);
    add(file, {&a.compareCalibration, &a.compareCalibrationDefaults, &a.convertCalibration, &a.editConversionTemplate,
               &a.resetCalStates});
    // These two entries are offered only when the key variable has a value at the time the menu
    // bar is built.
    if (envSet("QVV4_CAL_ENCRYPT_KEY")) add(file, {&a.encryptCalibration, &a.decryptCalibration});
    sep(file);
    add(file, {&a.exit});

    // Edit
    auto* edit = new gw::MenuPopup;
    add(*edit, {&a.undo, &a.redo, &a.undoHistory});
    sep(*edit);
    add(*edit, {&a.editCut, &a.editCopy, &a.editPaste, &a.editDelete});
    sep(*edit);
    add(*edit, {&a.selectAll, &a.selectNone, &a.selectRow, &a.selectColumn});
    sep(*edit);
    add(*edit, {&a.find});
    // If the find command declined, the separator placed for it is now last. Trimming comes before
    // the emptiness test, which counts separators as items.
    trimTrailingSeparators(*edit, {});
    m_editMenu = ifNotEmpty(edit, "&Edit");

    // ECU
    auto* ecu = new gw::MenuPopup;
    add(*ecu, {row("actions/setupConnection"), &a.connect, &a.disconnect, &a.sendCalibration, &a.sendCurrentCalibration,
               &a.receiveCalibration, &a.verifyCalibration, row("actions/programFirmware"), &a.ecuStoreChanges});
    sep(*ecu);
    add(*ecu, {&a.clearCalibration});
    sep(*ecu);
    add(*ecu, {&a.liveTrimContol, &a.ecuSimulator});
    sep(*ecu);
    // The sub-menu is appended even if all three of its commands decline. The ECU menu therefore
    // passes the emptiness test below in any case, and a menu without choices is left to
    // removeEmpty further down.
    gw::MenuPopup* security = sub(*ecu, "Security", emptyMenuIcon());
    add(*security, {&a.setPassword, &a.clearPassword, &a.resetDefaultPassword});
    sep(*ecu);
    add(*ecu, {&a.manageEcudefExtensions, &a.ecuInfo});
    trimTrailingSeparators(*ecu, {});
    m_ecuMenu = ifNotEmpty(ecu, "EC&U");

    // Telemetry
    gw::MenuPopup& telemetry = *always("&Telemetry");
    add(telemetry, {&a.canTelemetrySetup, &a.canRxSetup});

    // Logging
    gw::MenuPopup& logging = *always("&Logging");
    add(logging, {row("actions/setupInternalLogging"), row("actions/receiveInternalLog"), row("actions/exportPcLogZOL")});
    gw::MenuPopup* pcLogging = sub(logging, "&PC Logging", png("logger.png"));
    add(*pcLogging, {row("actions/pcLogging"), row("actions/pcLoggingStart"), row("actions/pcLoggingStop"),
                     row("actions/pcLoggingAddMarker")});
    gw::MenuPopup* playback = sub(logging, "Log Playback", png("log-playback.png"));
    add(*playback, {row("actions/playbackLog"), row("actions/playbackLogStartStop"), row("actions/playbackLogRewind")});

    // View
    m_viewMenu = always("&View");
    gw::MenuPopup& view = *m_viewMenu;
    add(*sub(view, "Options", png("option.png")), {&a.addOptionsFull, &a.addOptions});
    add(*sub(view, "Channels", png("parameter.png")),
        {&a.addChannelList, &a.addBarGauge, &a.addNumberGauge, &a.addScope, &a.addTacho});
    gw::MenuItem* tablesItem = nullptr;
    gw::MenuPopup* tables = view.appendSubMenu(tr("Tables"), png("table-graph.png"), &tablesItem);
    if (tablesItem) tablesItem->SetHelp(tr("Lists all Tables defined for the ECU"));
    add(*tables, {&a.addTableGraph, &a.addTableGrid});
    // Kept even first: the definition's tables follow it.
    m_tablesMenu = tables;
    // Appended directly rather than through sep, because a separator is needed here even in an
    // empty menu. It is the marker behind which rebuildDefinitionMenus deletes and refills, so it
    // must survive as long as the menu does.
    m_tablesEnd = tables->AppendSeparator();
    gw::MenuItem* mapsItem = nullptr;
    gw::MenuPopup* maps = view.appendSubMenu(tr("Maps"), png("map-graph.png"), &mapsItem);
    if (mapsItem) mapsItem->SetHelp(tr("Lists all Maps defined for the ECU"));
    add(*maps, {&a.addMapGraph, &a.addMapGrid, &a.addMapSlice, &a.addMapSiteTarget});
    m_mapsMenu = maps;
    // The same kind of marker for the maps.
    m_mapsEnd = maps->AppendSeparator();
    add(*sub(view, "Log Maps (Automapping)", png("logmap-graph.png")),
        {&a.addLogMapController, &a.addLogMapGraph, &a.addLogMapGrid, &a.addLogMapSlice, &a.addLogMapSiteTarget,
         &a.addLogMapTargetGraph, &a.addLogMapTargetGrid, &a.addLogMapTargetSlice});
    add(*sub(view, "Other", png("sequencer.png")),
        {&a.addAspectSelector, &a.addAuditView, &a.addButton, &a.addCanTelemetryView, &a.addCanRxView, &a.addCheckBox,
         &a.addComboBox, &a.addDial, &a.addGridView, &a.addGroup, &a.addImage, &a.addLabel, &a.addNotes,
         &a.addNumberEdit, &a.addOptionEditor, &a.addPinoutView, &a.addRadioButton, &a.addSequencer, &a.addSigGen,
         &a.addToggleButton, &a.addWizardListView, &a.addWizardView});
    sep(view);
    add(view, {&a.prevObject, &a.nextObject, &a.switchGraphGrid});
    sep(view);
    add(view, {&a.viewSelector, &a.viewProperties, &a.descriptions});

    // Wizards
    m_wizardsMenu = always("&Wizards");

    // Tools
    auto* tools = new gw::MenuPopup;
    add(*tools, {&a.toggleFreeze, &a.resetChannelMinMax, &a.mathsQuickKeys, &a.optionsQuickKeys,
                 &a.selectionQuickKeys, &a.toggleCoarseEdit});
    ifNotEmpty(tools, "&Tools");

    // Layout
    auto* layout = new gw::MenuPopup;
    add(*layout, {&a.layoutHierarchy});
    sep(*layout);
    add(*layout, {&a.newTab, &a.newNestedTab, &a.openLayout, &a.saveLayout, &a.previewInUserMode, &a.launchUserMode});
    gw::MenuItem* buttonsItem = nullptr;
    gw::MenuPopup* buttons = layout->appendSubMenu(tr("Layout File Buttons"), emptyMenuIcon(), &buttonsItem);
    add(*buttons, {&a.layoutFileButtons});
    // The tab buttons of the current definition follow, after a separator.
    m_tabButtonMenu = buttons;
    // Its groups are separated like those of a top-level menu. Trimming the layout menu below also
    // reaches in here.
    gw::MenuPopup* working = sub(*layout, "Working Layout", emptyMenuIcon());
    add(*working, {&a.saveWorkingLayout});
    sep(*working);
    add(*working, {&a.autoSaveLayoutAlwaysAsk, &a.autoSaveLayoutAlwaysSave, &a.autoSaveLayoutAlwaysDiscard});
    sep(*working);
    add(*working, {&a.revertToLastWorkingLayout, &a.deleteWorkingLayout});
    sep(*layout);
    add(*layout, {&a.layoutClear, &a.lock});
    sep(*layout);
    add(*layout, {&a.viewReset});
    sep(*layout);
    add(*layout, {&a.fullscreen});
    add(*sub(*layout, "Fullscreen Options", emptyMenuIcon()),
        {&a.fullscreenStatusBar, &a.fullscreenMenuBar, &a.fullscreenToolBar, &a.fullscreenDockedWindows});
    trimTrailingSeparators(*layout, {});
    m_layoutMenu = ifNotEmpty(layout, "La&yout");
    // The button sub-menu belongs to the layout menu and would have been deleted with it.
    if (!m_layoutMenu) m_tabButtonMenu = nullptr;

    // Configure
    gw::MenuPopup& configure = *always("&Configure");
    add(configure, {row("actions/preferences")});
    sep(configure);
    add(configure, {&a.actions, &a.units, &a.linkedControllers});

    // Help
    m_helpMenu = always("&Help");
    gw::MenuPopup& help = *m_helpMenu;
    add(help, {row("actions/help"), row("actions/about"), &a.safetyWarning});
    sep(help);
    add(help, {row("actions/helpDiagnostics")});
    sep(help);
    add(help, {row("actions/checkForUpdate")});
    if (envSet("QV_UPDATES_TESTING_URL")) add(help, {row("actions/developer/checkForUpdateTest")});

    // Edit, ECU and Layout were trimmed before they went on the bar, Tools has no separators, and
    // Wizards is trimmed by its own rebuild. Tables and Maps are exempt here, because trimming
    // would destroy the end markers that m_tablesEnd and m_mapsEnd point to.
    for (gw::MenuPopup* menu : {m_fileMenu, m_viewMenu, &telemetry, &logging, &configure, m_helpMenu})
        trimTrailingSeparators(*menu, {tables, maps});
    // A menu with nothing to choose is left out; those filled later show
    // once they hold something.
    m_menuVisibility = std::make_unique<MenuVisibility>(*m_menuBar);
    // These sub-menus may be empty now and get their content later, so they are watched instead of
    // being removed for good.
    for (gw::MenuItem* item : {recentItem, tablesItem, mapsItem, buttonsItem})
        if (item) m_menuVisibility->watch(*item);
    m_menuVisibility->watch(*m_wizardsMenu);
    // Tables and Maps are named as exceptions, since the definition's entries come only after
    // this.
    m_menuVisibility->removeEmpty({tables, maps});
    // The kept menus that went with it are absent now.
    for (gw::MenuPopup** kept : {&m_editMenu, &m_ecuMenu, &m_viewMenu, &m_layoutMenu, &m_helpMenu}) {
        bool onBar = false;
        // Only addresses are compared. A removed menu may already be deleted, so the kept pointer
        // must not be followed.
        for (size_t i = 0; i < m_menuBar->GetMenuCount(); ++i) onBar = onBar || m_menuBar->GetMenu(i) == *kept;
        if (!onBar) *kept = nullptr;
    }
    // Repeated because removeEmpty may have taken the layout menu after the first check.
    if (!m_layoutMenu) m_tabButtonMenu = nullptr;
    rebuildWizardsMenu();
    m_menuVisibility->refresh();
    gw::attachActionHandler(this);
    // The bar goes to the frame only when it is complete.
    SetMenuBar(m_menuBar);
}

// Can be called again whenever the list of wizards changes: it empties the menu and builds it
// anew. Before the menu or the command table exists it does nothing.
void AppMainFrame::rebuildWizardsMenu() {
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // Holds back repainting until the function returns, so the menu is not seen half built.
    // Without a top window the frame itself is locked.
    wxWindowUpdateLocker frozen(top ? top : static_cast<wxWindow*>(this));
    if (!m_wizardsMenu || !m_actions) return;
    removeAllItems(*m_wizardsMenu);
    appendAction(*m_wizardsMenu, m_actions->wizardsManage);
    // If the manage command declined, the menu is still empty and no separator is added.
    appendSeparatorIfNeeded(*m_wizardsMenu);
    if (m_wizardLibrary) vorn::BuildWizardMenu(m_wizardLibrary->wizards(), *m_wizardsMenu);
    // Without a wizard to list the command stands alone.
    if (const size_t n = m_wizardsMenu->GetMenuItemCount(); n > 0) {
        wxMenuItem* last = m_wizardsMenu->FindItemByPosition(n - 1);
        if (last->IsSeparator()) m_wizardsMenu->Destroy(last);
    }
    if (m_menuVisibility) m_menuVisibility->refresh();
}

// ---- the views of one ECU object ----------------------------------------------

namespace {

enum class ObjectView { Grid, Graph, Slice, SiteTarget, LogMapControl };

// One entry of an object's sub-menu. The texts are string literals, so copies of an item stay
// valid in the menu callbacks; the label is translated when the entry is appended.
struct ObjectViewItem {
    const char* label;
    const char* icon;
    ObjectView view;
    // The view shows the map the log map corrects.
    bool ofTarget;
};

// The lists are built once and live until the program ends, so a pointer to one may be held.
const std::vector<ObjectViewItem>& mapItems() {
    static const std::vector<ObjectViewItem> items{{"Grid", "map-grid.png", ObjectView::Grid, false},
                                                   {"Graph", "map-graph.png", ObjectView::Graph, false},
                                                   {"Slice", "map-slice.png", ObjectView::Slice, false},
                                                   {"Site Target", "map-target.png", ObjectView::SiteTarget, false}};
    return items;
}

const std::vector<ObjectViewItem>& tableItems() {
    static const std::vector<ObjectViewItem> items{{"Grid", "table-grid.png", ObjectView::Grid, false},
                                                   {"Graph", "table-graph.png", ObjectView::Graph, false}};
    return items;
}

// Grid, Graph and Slice appear twice. The first set shows the log map itself; the "Target" set has
// the same views with ofTarget set, which makes the callback switch to the log map's target.
const std::vector<ObjectViewItem>& logMapItems() {
    static const std::vector<ObjectViewItem> items{
        {"Controller", "logmap-graph.png", ObjectView::LogMapControl, false},
        {"Grid", "logmap-grid.png", ObjectView::Grid, false},
        {"Graph", "logmap-graph.png", ObjectView::Graph, false},
        {"Slice", "logmap-slice.png", ObjectView::Slice, false},
        {"Site Target", "map-target.png", ObjectView::SiteTarget, false},
        {"Target Grid", "logmap-grid.png", ObjectView::Grid, true},
        {"Target Graph", "logmap-graph.png", ObjectView::Graph, true},
        {"Target Slice", "logmap-slice.png", ObjectView::Slice, true}};
    return items;
}

}  // namespace

// Appends one entry for each view the object can be shown in and returns their number: 8 for a log
// map, 4 for a map, 2 for a table. Zero means that nothing was added, and the caller then drops
// the sub-menu.
int AppMainFrame::menuAddObjectSubItems(gw::MenuPopup& menu, vorncom::MetaObject* object) {
    if (!object) return 0;
    const std::vector<ObjectViewItem>* items = nullptr;
    // The order matters: an object that answers as both log map and map gets the log map list.
    if (object->asLogMap())
        items = &logMapItems();
    else if (object->asMap())
        items = &mapItems();
    else if (object->asTable() || object->asParameterTable())
        items = &tableItems();
    if (!items) return 0;
    // The menu lives no longer than the definition that holds the object.
    vorn::GuardedPtr<vorncom::MetaObject> target(object);
    vorn::GuardedPtr<AppMainFrame> self(this);
    for (const ObjectViewItem& item : *items) {
        // The callback runs when the user chooses the entry, possibly long after this function has
        // returned. It holds guarded pointers and its own copy of the item, and does nothing if
        // the frame or the object is gone.
        menu.append(tr(item.label), gw::findThemedPng(String(item.icon)), [self, target, item] {
            AppMainFrame* frame = self.get();
            vorncom::MetaObject* chosen = target.get();
            if (!frame || !chosen) return;
            if (item.ofTarget) {
                vorncom::LogMap* logMap = chosen->asLogMap();
                // A log map without a target has nothing to show, so the choice has no effect.
                chosen = logMap ? logMap->target() : nullptr;
                if (!chosen) return;
            }
            Session* session = frame->session();
            // Looked up at the time of the choice, so the view goes to the page that is current
            // then, not the one that was current when the menu was built.
            vorn::WorkPage* page = frame->documentArea() ? frame->documentArea()->currentWorkPage() : nullptr;
            if (!session || !page) return;
            switch (item.view) {
            case ObjectView::Grid: vorn::addGridViewForObjectToPage(session, chosen, page); break;
            case ObjectView::Graph: vorn::addGraphViewForObjectToPage(session, chosen, page); break;
            case ObjectView::Slice: vorn::addSliceViewForObjectToPage(session, chosen, page, -1, 0); break;
            case ObjectView::SiteTarget: vorn::addSiteTargetViewForObjectToPage(session, chosen, page); break;
            case ObjectView::LogMapControl: vorn::placeLogMapControlView(session, chosen, page); break;
            }
        });
    }
    return int(items->size());
}

// Lists the tables and maps of the current definition behind the end markers. The fixed entries
// before the markers are left alone.
void AppMainFrame::rebuildDefinitionMenus() {
    vorncom::Ecu* ecu = m_ecuMediator ? m_ecuMediator->calibration() : nullptr;
    vorncom::Vyn* definition = ecu ? ecu->vyn() : nullptr;
    // Repeated calls with the same definition cost nothing. The flag is needed because null is
    // also a valid state: without it, a first call with no definition would look as if it had
    // already been handled.
    if (m_definitionListed && m_listedDefinition.get() == definition) return;
    m_listedDefinition = definition;
    m_definitionListed = true;
    const std::pair<gw::MenuPopup*, wxMenuItem*> lists[] = {{m_tablesMenu, m_tablesEnd}, {m_mapsMenu, m_mapsEnd}};
    for (const auto& [menu, end] : lists)
        if (menu && end) removeItemsAfter(*menu, end);
    // Without a definition the lists stay cleared, and the refresh lets the menus adjust to that.
    if (!definition) {
        if (m_menuVisibility) m_menuVisibility->refresh();
        return;
    }
    const auto fill = [this](gw::MenuPopup* menu, const vorncom::EcuItemCollection& list, const char* icon) {
        if (!menu) return;
        for (int i = 0; i < list.count(); ++i) {
            vorncom::MetaObject* object = list.at(i);
            if (!object) continue;
            gw::MenuPopup* sub = menu->appendSubMenu(object->text(0), gw::findThemedPng(String(icon)));
            // The sub-menu has to be appended before it can be filled. If the object offers no
            // views, the entry just added is the last one and is taken out again: with 5 items,
            // that is position 4.
            if (sub && menuAddObjectSubItems(*sub, object) == 0) menu->Destroy(menu->FindItemByPosition(menu->GetMenuItemCount() - 1));
        }
    };
    fill(m_tablesMenu, definition->tables(), "table-graph.png");
    fill(m_mapsMenu, definition->maps(), "map-graph.png");
    // After both lists are filled, so that visibility is worked out once from the final content.
    if (m_menuVisibility) m_menuVisibility->refresh();
}
