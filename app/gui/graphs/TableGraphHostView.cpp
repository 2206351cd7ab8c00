/*
 * Passes the view's commands on to the hosted graph panel and keeps no selection or follow state
 * of its own. Selection commands and copying call the panel directly. Follow commands from the
 * toggles, from runAction and from the context menu meet in applyFollowMode, which sets the mode,
 * refreshes the properties panel and marks the layout. The graph must exist before these commands
 * run.
 */
#include "app/gui/graphs/TableGraphHostView.h"

#include "app/base/graphs/MapGraphActions.h"
#include "app/gui/graphs/TableGraphPanel.h"
#include "app/gui/workspace/PropertiesPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/menu.h>

#include <functional>

using vorn::String;
using vorn::tr;

namespace {

// A toolkit check item: GTK fixes an item's kind when it is appended.
void appendCheck(wxMenu& menu, const String& label, bool checked, std::function<void()> choose) {
    // The handler is bound to the menu under this item's id, so it lives as long as the menu and
    // answers this item alone.
    wxMenuItem* item = menu.AppendCheckItem(wxID_ANY, label);
    item->Check(checked);
    menu.Bind(wxEVT_MENU, [choose](wxCommandEvent&) { choose(); }, item->GetId());
}

}  // namespace

TableGraphHostView::TableGraphHostView(wxWindow* parent) : MetaModelView(parent, wxT("MetaModelView")) {}

// Null until the derived view has made the graph. The methods below use the result without a
// check.
TableGraphPanel* TableGraphHostView::panel() const { return m_graph ? m_graph->graph() : nullptr; }

void TableGraphHostView::printClient() { panel()->redrawAll(); }

// ---- selection ----

bool TableGraphHostView::moveSelection(int dx, int dy) {
    panel()->moveSelection(dx, dy);
    return true;
}

bool TableGraphHostView::extendSelection(int dx, int dy) {
    panel()->extendSelection(dx, dy);
    return true;
}

bool TableGraphHostView::moveSelectionToEdge(int dx, int dy) {
    panel()->jumpSelection(dx, dy);
    return true;
}

bool TableGraphHostView::extendSelectionToEdge(int dx, int dy) {
    panel()->extendSelectionToEdge(dx, dy);
    return true;
}

void TableGraphHostView::collapseSelection() { panel()->syncSelection(); }

void TableGraphHostView::selectAll() { panel()->selectAll(); }

void TableGraphHostView::selectNone() { panel()->clearSelection(); }

void TableGraphHostView::copy() {
    const String text = panel()->copyText();
    // With nothing selected the clipboard keeps its content.
    if (text.IsEmpty()) return;
    wxClipboardLocker lock;
    if (!lock) return;
    // The clipboard takes ownership of the data object; the locker closes the clipboard when the
    // method returns.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    // The text outlives the program with the desktop's clipboard manager.
    wxTheClipboard->Flush();
}

AbstractMetaObjectModelProxy* TableGraphHostView::valueModel() { return &panel()->proxy(); }

double TableGraphHostView::softSelectionRange() const { return panel()->softSelectionRange(); }

// ---- following the ECU ----

int TableGraphHostView::followMode() const { return panel()->followMode(); }

void TableGraphHostView::setFollowMode(int mode) {
    const int before = panel()->followMode();
    panel()->setFollowMode(mode);
    // Compares what the panel holds before and after, not the argument, because the panel turns an
    // unknown mode into kFollowDisabled.
    if (panel()->followMode() != before) markLayoutModified();
}

void TableGraphHostView::applyFollowMode(int mode) {
    setFollowMode(mode);
    vorn::refreshPropertiesPanelFor(*this);
    markLayoutModified();
}

bool TableGraphHostView::toggleFollowHard() {
    // Switches off only from its own mode: in soft mode this goes to hard, and a second call then
    // goes to disabled.
    applyFollowMode(followMode() != kFollowHardSelection ? kFollowHardSelection : kFollowDisabled);
    return true;
}

bool TableGraphHostView::toggleFollowSoft() {
    applyFollowMode(followMode() != kFollowSoftSelection ? kFollowSoftSelection : kFollowDisabled);
    return true;
}

bool TableGraphHostView::selectSiteAtCursor() {
    panel()->selectEcuSite();
    return true;
}

bool TableGraphHostView::runAction(const std::string& key) {
    // The key is first resolved to a record and the record's name picks the command, so different
    // keys for one action end up in the same place.
    const ObjectActionRecord* record = findMapGraphAction(key);
    if (!record) return false;
    const std::string name = record->name;
    if (name == "object_toggle_follow_hard_") return toggleFollowHard();
    if (name == "object_toggle_follow_soft_") return toggleFollowSoft();
    if (name == "object_select_site_at_cursor_") return selectSiteAtCursor();
    return false;
}

void TableGraphHostView::appendFollowItems(vorn::gui::wx::MenuPopup& menu) {
    // The menu's callbacks may run after the view is gone, so they test this guard before they
    // touch it.
    vorn::GuardedPtr<vorn::GuardedObject> alive(static_cast<vorn::GuardedObject*>(this));
    using vorn::gui::wx::findThemedPng;
    vorn::gui::wx::MenuPopup* follow = menu.appendSubMenu(tr("Follow ECU Mode"), vorn::gui::wx::Icon());
    const struct {
        const char* label;
        int mode;
    } modes[] = {{"Off", kFollowDisabled}, {"Hard Selection", kFollowHardSelection}, {"Soft Selection", kFollowSoftSelection}};
    for (const auto& m : modes) {
        const int mode = m.mode;
        appendCheck(*follow, tr(m.label), followMode() == mode, [this, alive, mode] {
            if (alive) applyFollowMode(mode);
        });
    }
    menu.appendSeparator();
    IObjectActionTable* table = objectActionTable();
    for (const char* name : {"object_toggle_follow_hard_", "object_toggle_follow_soft_", "object_select_site_at_cursor_"}) {
        // The view's own action table comes first, with the map graph actions as the fallback when
        // it has none. A name that is not found is left out of the menu.
        const ObjectActionRecord* record = table ? table->findObjectAction(name) : findMapGraphAction(name);
        if (!record) continue;
        String label = tr(record->label);
        // In a menu label the tab separates the text from the shortcut.
        if (record->shortcut && *record->shortcut) label += String(L"\t") + String(record->shortcut);
        // The callback keeps its own copy of the name and does not depend on the record.
        const std::string id = record->name;
        vorn::gui::wx::MenuItem* item = menu.append(label, String(), vorn::gui::wx::Icon(), [this, alive, id] {
            if (alive) runAction(id);
        });
        item->setHelpId(record->helpId);
        if (record->icon && *record->icon) item->setIcon(findThemedPng(String(record->icon)));
    }
}
