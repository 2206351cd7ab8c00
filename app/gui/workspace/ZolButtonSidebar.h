#pragma once
// The tab button sidebar: the narrow column of large command buttons beside
// the document area (open, save, connection settings, diagnostics, ECU
// logging, PC logging, log playback, one button per user wizard that asks
// to be shown there, then a gap that takes the free height, ECU information
// and help). It is a work page whose layout stays locked and which offers
// no page menu; its buttons are button views in one column sizer that
// fills the page.
//
// The column is rebuilt once per event whenever the session or the list of
// user wizards changes; buttons are kept by their command key and reused,
// so a rebuild makes no new windows for buttons it already has.
//
// The button and label views are made by class name ("ButtonView",
// "LabelView") through the view registry and configured through
// ICreatedView (caption, command); the user-wizard model, which lives above
// this layer, comes through setButtonSidebarHooks. GUI thread only.

#include "app/gui/workspace/WorkPage.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

class Session;

namespace vorn {

class DockComponent;
class DockVBoxSizer;

// The user wizards as the sidebar sees them.
class ISidebarWizards {
public:
    virtual ~ISidebarWizards() = default;
    // The script ids of the wizards whose "show_on_zol_sidebar" flag is
    // set, in the wizard model's order.
    virtual std::vector<String> sidebarWizardIds() const = 0;

    // Raised when the list of wizards changes.
    Signal<> changed;
};

struct ButtonSidebarHooks {
    // The user-wizard model; null while no wizards are loaded.
    std::function<ISidebarWizards*()> wizards;
};
void setButtonSidebarHooks(ButtonSidebarHooks hooks);

// The display title of a command reference: for "wizard/" and a path the
// wizard's title from the wizard tree, otherwise the command's label; empty
// when neither is known.
String commandTitle(const std::string& reference);

// One fixed button of the column: its label (empty: the command's title)
// and its command key.
struct SidebarButtonEntry {
    const char* label;
    const char* actionKey;
};
// The buttons above the wizards, and those below the gap, in column order.
const std::vector<SidebarButtonEntry>& sidebarTopEntries();
const std::vector<SidebarButtonEntry>& sidebarBottomEntries();

class ZolButtonSidebar : public WorkPage {
public:
    explicit ZolButtonSidebar(wxWindow* parent);

    // Queues one rebuild on the window's event queue; further requests
    // before it runs cost nothing.
    void scheduleRebuild();
    void rebuild();
    void onSessionChanged(Session* session);

    // The sidebar stays locked and has no page menu.
    void setLayoutLocked(bool) override {}
    void addPageMenuItems(gui::wx::MenuPopup&, MenuStyle, wxContextMenuEvent*) override {}
    // Never joins the hidden pages that tabs unload: the buttons are made
    // by the rebuild, not read back from a layout.
    bool Show(bool show = true) override;

    // The docked windows of the latest rebuild in column order, the gap
    // among them.
    std::vector<DockComponent*> currentButtons() const;
    // The live docked window of the button made for the key, or null.
    DockComponent* buttonFor(const String& key) const;
    DockComponent* spacer() const { return m_spacer.get(); }
    DockVBoxSizer* column() const;
    bool isRebuildPending() const { return m_rebuildPending; }
    int rebuildCount() const { return m_rebuilds; }

    // The minimum height of a button: 48 pixels at 96 DPI, scaled.
    static int buttonHeight(int scalePercent) { return scalePercent * 48 / 100; }
    // The sidebar's least width: 160 pixels at 96 DPI, scaled.
    static int sidebarWidth(int scalePercent) { return scalePercent * 160 / 100; }

private:
    DockComponent* addButton(const String& key, const String& label, const std::string& minHeight);
    void addSpacer();
    void appendToColumn(DockComponent* window);
    // The width the widest button's controls need.
    int widestButton() const;
    // The sidebar is its least width, or wider when a button's label needs it.
    void fitWidth();

    bool m_rebuildPending = false;
    int m_rebuilds = 0;
    std::unordered_map<String, GuardedPtr<DockComponent>> m_buttonsByAction;
    std::vector<GuardedPtr<DockComponent>> m_currentButtons;
    GuardedPtr<DockComponent> m_spacer;
    RefCountedGuardedPtr<DockComponent> m_column;
    SignalConnection m_sessionConnection;
    SignalConnection m_wizardConnection;
};

}  // namespace vorn
