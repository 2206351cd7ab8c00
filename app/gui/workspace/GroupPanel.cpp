#include "app/gui/workspace/GroupPanel.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/Archive.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <vector>

namespace vorn {

GroupPanel::GroupPanel(wxWindow* parent) : AppViewPanel(parent, "GroupPanel") {
    m_page = new WorkPage(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_page, 1, wxEXPAND);
    SetSizer(sizer);
    m_page->setShowTitleBars(false);
    m_page->setShowBorders(false);
    m_page->setStretchMenuEnabled(false);
    // The group is sized around its windows: scroll bars would take room
    // from the rightmost and lowest ones.
    m_page->setEnableScrollX(false);
    m_page->setEnableScrollY(false);
    m_page->dockArea().changed.connect([this] { innerLayoutChanged(); }, static_cast<AppViewPanel*>(this));
}

GroupPanel::~GroupPanel() {
    // The inner page goes after this part of the panel, with the toolkit's
    // children; its last changes must not reach a panel half taken apart.
    m_page->dockArea().changed.disconnect(static_cast<AppViewPanel*>(this));
}

void GroupPanel::innerLayoutChanged() {
    if (WorkPage* outer = WorkPage::pageOfWindow(GetParent())) outer->dockArea().emitChanged();
}

void GroupPanel::addWindow(DockedWindow* window, const wxRect& rect) {
    if (window) m_page->addWindowAt(window, rect);
}

int GroupPanel::childCount() const { return m_page->dockArea().childCount(); }

DockComponent* GroupPanel::childAt(int index) const { return m_page->dockArea().childAt(index); }

void GroupPanel::ungroup() {
    WorkPage* outer = WorkPage::pageOfWindow(GetParent());
    DockedWindow* own = dockedWindow();
    if (!outer || !own) return;
    std::vector<DockComponent*> children;
    m_page->dockArea().getChildren(children);
    if (children.empty()) {
        closeInDock();
        return;
    }
    // The inner page's origin on the surrounding page: inside the group's
    // frame and below its caption.
    const wxSize frame = own->decorationSize();
    const int dx = frame.x, dy = frame.y;
    const int ox = own->layout().horz.position + dx / 2 + 1;
    const int oy = own->layout().vert.position + dy - dx + dx / 2 + 1;
    std::vector<RefCountedGuardedPtr<DockComponent>> moved(children.begin(), children.end());
    std::vector<DockComponent*> selected;
    {
        wxWindowUpdateLocker freeze(outer);
        PlacedDockArea& area = outer->dockArea();
        for (RefCountedGuardedPtr<DockComponent>& c : moved) {
            DockedWindow* docked = c ? c->asDockedWindow() : nullptr;
            if (!docked) continue;  // sizers and splitters go with the group
            const DockLayoutRecord r = docked->layout();
            area.dock(docked, nullptr, DockInside);
            // Fractions follow, so a stretching page keeps the new places.
            docked->setGeometry(r.horz.position + ox, r.vert.position + oy, r.horz.size, r.vert.size, 3);
            selected.push_back(docked);
        }
        area.applyGeometry();
        area.clearSelection();
        area.selectComponents(selected);
    }
    // The view goes with its docked window later, not under this call.
    closeInDock();
}

void GroupPanel::serialize(Archive& ar) {
    AppView::serialize(ar);
    ArchiveElement panel(ar, L"panel");
    if (panel) m_page->serializeContent(ar);
}

void GroupPanel::paste() { m_page->pasteComponents(); }

void GroupPanel::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    m_page->addPageMenuItems(menu, style, event);
    menu.appendSeparator();
    gui::wx::MenuItem* item =
        menu.append(tr("Ungroup"), gui::wx::findThemedPng(String("ungroup.png")), [this] { ungroup(); });
    // Ungrouping changes the surrounding page, which its lock forbids.
    WorkPage* outer = WorkPage::pageOfWindow(GetParent());
    item->Enable(outer && !outer->isLayoutLocked());
    menu.appendSeparator();
    AppView::addContextMenuItems(menu, style, event);
}

void GroupPanel::setToolTip(const String& text) {
    AppView::setToolTip(text);
    m_page->SetToolTip(text);
}

String GroupPanel::defaultTitle() { return tr("Group"); }

// The group picture the program ships is "gauge-group", as on the page.
gui::wx::Icon GroupPanel::icon() const { return gui::wx::findThemedPng(String("gauge-group.png")); }

bool GroupPanel::Show(bool show) {
    const bool result = AppViewPanel::Show(show);
    if (m_page) m_page->Show(show);
    return result;
}

}  // namespace vorn

CALVIX_REGISTER(vorn::registerView(typeid(vorn::GroupPanel), "GroupPanel",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::GroupPanel(parent); }))
