/*
 * Carries out a drop of one layout node on another. dropNode first asks canDropNode, which goes by
 * the two targets' tags, and then takes one of two routes: a dock component is inserted into a
 * dock area or component, while a tab page is moved within its container or taken out and put into
 * another. On both routes the checks that can refuse come before the page is detached or the
 * component handed over.
 */
#include "app/gui/workspace/LayoutDrops.h"
#include "app/gui/docking/DockComponent.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "app/gui/workspace/GroupPanel.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/TabsView.h"
#include "app/gui/workspace/WorkPage.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/TabBar.h"

namespace vorn {

namespace {

using gui::wx::TabPage;

bool isComponentTag(LayoutTarget::Tag tag) { return tag == LayoutTarget::Component || tag == LayoutTarget::Docked; }

bool isPageTag(LayoutTarget::Tag tag) {
    switch (tag) {
        case LayoutTarget::Root:
        case LayoutTarget::Page:
        case LayoutTarget::TabCtrl:
        case LayoutTarget::Window:
        case LayoutTarget::Group:
        case LayoutTarget::Tabs: return true;
        default: return false;
    }
}

bool isTabContainerTag(LayoutTarget::Tag tag) {
    return tag == LayoutTarget::Tabs || tag == LayoutTarget::TabCtrl || tag == LayoutTarget::TabGroup;
}

// The page the dragged node stands for in its container.
TabPage draggedPage(const LayoutModelNode& dragged) {
    const LayoutTarget target = dragged.target();
    // The bool tells the two kinds of page apart: a nested tabs view is a sizer and gets false, a
    // window gets true. A group is represented by its panel, because the panel and not its inner
    // page is what the container holds.
    if (target.tag == LayoutTarget::Tabs) return TabPage(false, target.tabs());
    if (target.tag == LayoutTarget::Group) return TabPage(true, target.groupPanelObject());
    return TabPage(true, target.asWindow());
}

bool inItsContainer(const LayoutModelNode& dragged) {
    const TabPage page = draggedPage(dragged);
    return dragged.container().holds(page);
}

// Whether putting component into where would put it inside itself.
bool wouldNest(DockComponent* component, DockComponent* where) {
    // A null on either side also answers true, so the callers refuse such a drop without a test of
    // their own.
    return !component || !where || component == where || component->isAncestorOf(where);
}

bool insertInto(DockComponent* where, DockComponent* component, int index) {
    if (wouldNest(component, where)) return false;
    // Holds a reference across the insertion, so the component survives if its old parent lets go
    // of it on the way.
    RefCountedGuardedPtr<DockComponent> keep(component);
    return where->insertChild(keep, index);
}

bool insertIntoComponent(DockComponent* target, DockComponent* component, int index) {
    if (!target || wouldNest(component, target)) return false;
    // Only a placed area has pages to switch; for another kind of area the cast gives null and the
    // page steps are skipped.
    auto* placed = dynamic_cast<PlacedDockArea*>(target->area());
    const int previousPage = placed ? placed->currentPageIndex() : -1;
    // -1 is the area's default page.
    if (placed) placed->setCurrentPage(placed->pageOfComponent(target));
    const bool taken = insertInto(target, component, index);
    // With page 2 current and the target on page 0, the area is turned to page 0 for the
    // insertion. If that is refused it goes back to 2; if it is taken, page 0 stays in front and
    // shows the result.
    if (!taken && placed && placed->currentPageIndex() != previousPage) placed->setCurrentPage(previousPage);
    return taken;
}

DockComponent* pageArea(WorkPage* page) { return page ? &page->dockArea() : nullptr; }

// Takes the page out of the dragged node's container, keeping it, together
// with what its tab showed.
bool detachFromContainer(const LayoutModelNode& dragged, TabPage page, gui::wx::TabBarPage& info) {
    const TabContainerAdapter& container = dragged.container();
    if (!container.isSet() || container.indexOf(page) < 0) return false;
    // The record must be read before the detach, since it is looked up in the container by the
    // page.
    info = container.record(page);
    container.detach(page);
    return true;
}

// Moves a page between containers; only windows change their parent
// window, so a nested tabs view moves within its own container only.
bool movePage(const LayoutModelNode& dragged, gui::wx::TabControl* control, TabsView* tabs, int index) {
    const TabPage page = draggedPage(dragged);
    if (page.isNull() || !inItsContainer(dragged)) return false;
    const bool sameContainer = (control && dragged.containerTabControl() == control) ||
                               (tabs && dragged.containerTabsView() == tabs);
    if (control) {
        const int count = control->tabBar()->pageCount();
        // An index of an existing page is a plain move within the control. With three pages, 0 to
        // 2 go this way, while -1 or 3 names no page to move to and falls through to detach and
        // insert.
        if (sameContainer && index >= 0 && index < count) {
            dragged.container().move(page, control->pageAt(index));
            return true;
        }
        if (!sameContainer && !page.window()) return false;
        // Refuses a window that contains the control, which would otherwise become its own
        // descendant. The test stands before the detach, so a refusal leaves the page where it
        // was.
        if (!sameContainer && page.window()->IsDescendant(control)) return false;
        gui::wx::TabBarPage info;
        if (!detachFromContainer(dragged, page, info)) return false;
        if (!sameContainer) page.window()->Reparent(control->pagePanel());
        info.page = page;
        control->insertPage(info, index, page);
        return true;
    }
    if (tabs) {
        const int count = tabs->tabCount();
        if (sameContainer && index >= 0 && index < count) {
            dragged.container().move(page, tabs->tabAt(index));
            return true;
        }
        if (!sameContainer && !page.window()) return false;
        // A tabs view is a sizer and cannot be a parent window, so the page goes under the window
        // that contains the view.
        wxWindow* host = tabs->containingWindow();
        if (!sameContainer && (!host || page.window()->IsDescendant(host))) return false;
        gui::wx::TabBarPage info;
        if (!detachFromContainer(dragged, page, info)) return false;
        if (!sameContainer) page.window()->Reparent(host);
        // Built from the detached tab's record, so what the tab showed goes along with the page.
        TabsView::TabSidebarItem item(info);
        item.page = page;
        tabs->insertTab(item, index, page);
        return true;
    }
    return false;
}

bool moveIntoGroup(const LayoutModelNode& dragged, const LayoutTarget& group, int index) {
    gui::wx::TabControl* control = group.tabCtrl();
    if (!control || !dragged.hasContainer()) return false;
    const TabPage page = draggedPage(dragged);
    if (page.isNull() || !inItsContainer(dragged)) return false;
    // A page from another container first joins the control and is then put into the group. Its
    // place at the insertion does not matter, because movePageToGroup sets the final one from
    // index. A page already in the control needs only that last step.
    if (dragged.containerTabControl() != control) {
        if (!page.window()) return false;
        gui::wx::TabBarPage info;
        if (!detachFromContainer(dragged, page, info)) return false;
        page.window()->Reparent(control->pagePanel());
        info.page = page;
        control->insertPage(info, -1, page);
    }
    control->movePageToGroup(group.groupId(), index, page);
    return true;
}

}  // namespace

bool canDropNode(const LayoutModelNode& dragged, const LayoutModelNode& target) {
    const LayoutTarget from = dragged.target();
    const LayoutTarget to = target.target();
    switch (to.tag) {
        case LayoutTarget::Page:
        case LayoutTarget::Group:
        case LayoutTarget::WizardStep: return isComponentTag(from.tag);
        case LayoutTarget::Component: return isComponentTag(from.tag) && !wouldNest(from.dockComponent(), to.dockComponent());
        // A docked window holds views, not components.
        case LayoutTarget::Docked: return false;
        case LayoutTarget::Wizard:
            // With one step the wizard's node lists the page's components directly and can take
            // another. With several it lists steps, and a component has to be dropped on one of
            // those.
            return isComponentTag(from.tag) && to.wizardObject()->stepCount() == 1 && to.wizardObject()->page();
        default: break;
    }
    if (isTabContainerTag(to.tag)) return isPageTag(from.tag) && inItsContainer(dragged);
    return false;
}

bool dropNode(const LayoutModelNode& dragged, const LayoutModelNode& target, int index) {
    // The branches below use the target's objects without null checks and rely on the tags
    // accepted here.
    if (!canDropNode(dragged, target)) return false;
    const LayoutTarget from = dragged.target();
    const LayoutTarget to = target.target();
    DockComponent* component = from.dockComponent();
    switch (to.tag) {
        case LayoutTarget::Page: return insertInto(pageArea(to.workPage()), component, index);
        case LayoutTarget::Component: return insertIntoComponent(to.dockComponent(), component, index);
        case LayoutTarget::Group: return insertInto(pageArea(to.groupPanelObject()->innerPage()), component, index);
        case LayoutTarget::Wizard: return insertInto(pageArea(to.wizardObject()->page()), component, index);
        case LayoutTarget::WizardStep: {
            ILayoutWizard* wizard = to.wizardObject();
            // The step is made current before the page is asked for, so the component goes into
            // what the wizard shows for that step and not for the one shown before.
            wizard->setCurrentStep(to.step());
            return insertInto(pageArea(wizard->page()), component, index);
        }
        case LayoutTarget::Tabs: return movePage(dragged, nullptr, to.tabs(), index);
        case LayoutTarget::TabCtrl: return movePage(dragged, to.tabCtrl(), nullptr, index);
        case LayoutTarget::TabGroup: return moveIntoGroup(dragged, to, index);
        default: return false;
    }
}

}  // namespace vorn
