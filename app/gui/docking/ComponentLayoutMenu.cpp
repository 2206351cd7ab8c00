/*
 * Builds the layout entries of a menu and carries out the commands behind them on a placed dock
 * area. Menu building only looks at the selection to enable items; each callback later hands the
 * area and the shared selection to one of three functions, which filter it again through
 * liveComponents. Grouping and splitting follow one pattern: order the components by their layout
 * record, take them from their parent, put the new container at the freed index, then refresh
 * selection and geometry. Breaking a layout goes the other way and hands children up to the
 * sizer's parent.
 */
#include "app/gui/docking/ComponentLayoutMenu.h"
#include "framework/core/HookSlots.h"

#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockSplitter.h"
#include "app/gui/docking/PlacedDockArea.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace vorn {

namespace {

// A function-local static is built on first use, so the hook can be installed or queried during
// static initialisation of any source file without depending on the order of those files.
std::function<gui::wx::Action*()>& layoutHierarchyHook() {
    static std::function<gui::wx::Action*()> hook;
    return hook;
}

// Copies the selection and drops entries whose component is gone, keeping the list order. A null
// selection gives an empty vector, so callers need not tell null from empty. The copies also hold
// references while the commands move components between parents.
std::vector<RefCountedGuardedPtr<DockComponent>> liveComponents(const DockComponentSelection& selection) {
    std::vector<RefCountedGuardedPtr<DockComponent>> live;
    if (!selection) return live;
    for (const RefCountedGuardedPtr<DockComponent>& c : *selection)
        if (c.get()) live.push_back(c);
    return live;
}

wxRect rectOf(const DockComponent& c) {
    const DockLayoutRecord& r = c.layout();
    return wxRect(r.horz.position, r.vert.position, r.horz.size, r.vert.size);
}

// The fractions of a component's rectangle within an area of the given size,
// the same arithmetic as a geometry change with fractions.
void setFractionsAgainst(DockComponent& c, const wxSize& size) {
    // Positions are pixel indices, so the divisor is the size less one and frac2 refers to the
    // last pixel inside the component. In an area 101 wide, a component at 20 with size 41 gets
    // frac1 = 20 / 100 = 0.2 and frac2 = (20 + 41 - 1) / 100 = 0.6.
    DockLayoutRecord& r = c.layout();
    const double w = size.x - 1.0;
    const double h = size.y - 1.0;
    // An area one pixel wide or less would divide by zero or turn the signs round, so the old
    // fractions stay. The height is tested separately below.
    if (w > 0) {
        r.horz.frac1 = r.horz.position / w;
        r.horz.frac2 = (r.horz.position + r.horz.size - 1.0) / w;
    }
    if (h > 0) {
        r.vert.frac1 = r.vert.position / h;
        r.vert.frac2 = (r.vert.position + r.vert.size - 1.0) / h;
    }
}

// Screen order along the sizer's direction; equal coordinates keep the
// order they came in.
void sortAlong(std::vector<RefCountedGuardedPtr<DockComponent>>& components, bool horizontal) {
    std::stable_sort(components.begin(), components.end(), [horizontal](const auto& a, const auto& b) {
        return horizontal ? a->layout().horz.position < b->layout().horz.position
                          : a->layout().vert.position < b->layout().vert.position;
    });
}

// A null pointer gives false, and classes derived from DockSizer count as well.
bool isDockSizer(DockComponent* c) { return dynamic_cast<DockSizer*>(c) != nullptr; }

}  // namespace

void setLayoutHierarchyActionHook(std::function<gui::wx::Action*()> hook) { layoutHierarchyHook() = std::move(hook); }

namespace {
// The lambda reads the hook each time it is called, so a hook installed after this static object
// was built is still seen.
const vorn::HookSlot kHookSlotLayoutHierarchyActionHook("LayoutHierarchyActionHook", [] {
    return bool(layoutHierarchyHook());
});
}  // namespace

// Works in two ways: live selected components are wrapped where they stand in their common parent,
// while without any the whole current page goes into one sizer that fills its parent. The local
// reference keeps the new sizer alive until a parent has taken it; on an early return it is
// released.
DockComponent* groupComponentsInBoxSizer(PlacedDockArea* area, const DockComponentSelection& selection,
                                         bool horizontal) {
    if (!area) return nullptr;
    RefCountedGuardedPtr<DockComponent> sizer(horizontal ? static_cast<DockComponent*>(new DockHBoxSizer)
                                                         : static_cast<DockComponent*>(new DockVBoxSizer));
    sizer->setArea(area);
    const wxSize areaSize(area->layout().horz.size, area->layout().vert.size);
    wxRect bounds;
    const auto moveIn = [&](const RefCountedGuardedPtr<DockComponent>& c) {
        // Fractions and rectangle are taken before appendChild, while the layout record still
        // describes the component's place outside the sizer.
        setFractionsAgainst(*c, areaSize);
        const wxRect r = rectOf(*c);
        sizer->appendChild(c);
        // The first rectangle is taken as it is, since there is nothing yet to unite it with.
        // Rectangles (10,10,50,20) and (70,10,30,40) give (10,10,90,40).
        bounds = bounds.IsEmpty() ? r : bounds.Union(r);
        c->setSelected(false);
    };

    std::vector<RefCountedGuardedPtr<DockComponent>> components = liveComponents(selection);
    if (!components.empty()) {
        DockComponent* parent = components.front()->parent();
        // One component with a different parent clears the pointer, and the function then returns
        // before anything has been moved. A common parent of null ends the same way.
        for (const auto& c : components)
            if (c->parent() != parent) parent = nullptr;
        if (!parent) return nullptr;
        GuardedPtr<DockComponent> parentAlive(parent);
        sortAlong(components, horizontal);
        // Starts past the last child and sinks to the lowest slot a selected component held. Each
        // index is asked just before that component moves. With children A, B, C, D and the screen
        // order C, B, the start is 4, C gives 2 and B gives 1, so the sizer goes in at 1, after A.
        int index = parent->childCount();
        for (const auto& c : components) {
            if (const int at = parent->indexOfChild(c.get()); at != -1) index = std::min(index, at);
            moveIn(c);
        }
        // Moving the children out may have ended the parent, so the guard is asked before the
        // pointer is used again.
        if (!parentAlive) return nullptr;
        parent->insertChild(sizer, index);
        // Empty bounds mean that no component had a rectangle with both width and height; the
        // sizer then gets a fixed 100 by 100 so that it has some extent.
        if (bounds.IsEmpty())
            sizer->setGeometry(0, 0, 100, 100, 3);
        else
            sizer->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height, 3);
        sizer->setSelected(true);
    } else {
        // The page's components are copied first, because moveIn gives them a new parent and the
        // walk must not depend on the list they come from.
        std::vector<RefCountedGuardedPtr<DockComponent>> page;
        for (const auto& c : area->currentPage().components)
            if (c.get()) page.push_back(c);
        sortAlong(page, horizontal);
        for (const auto& c : page) moveIn(c);
        area->appendChild(sizer);
        // The gathered bounds are not used on this path: the sizer fills its parent instead of
        // keeping to the old rectangles.
        area->setStretchMode(false);
        sizer->setStyleValue("padding", "5dp");
        sizer->setFillParent(true);
    }
    // The area is read back from the sizer after insertion, and without one there is nothing to
    // refresh.
    if (DockArea* own = sizer->area()) {
        own->selectionChanged();
        own->applyGeometry();
    }
    return sizer.get();
}

// Every refusal, be it a null area, an unknown orientation, a count other than two or a missing
// parent, comes before the first change to the tree. The splitter goes to the parent of the upper
// or left component; the other one may come from elsewhere.
DockComponent* splitComponents(PlacedDockArea* area, const DockComponentSelection& selection, int orientation) {
    if (!area || (orientation != DockSplitter::Rows && orientation != DockSplitter::Columns)) return nullptr;
    std::vector<RefCountedGuardedPtr<DockComponent>> components = liveComponents(selection);
    if (components.size() != 2) return nullptr;
    RefCountedGuardedPtr<DockComponent> a = components[0], b = components[1];
    const bool rows = orientation == DockSplitter::Rows;
    // After this a is the upper or left one, whatever the order of selection. At equal positions
    // the selection order stands.
    if (rows ? a->layout().vert.position > b->layout().vert.position
             : a->layout().horz.position > b->layout().horz.position)
        std::swap(a, b);
    DockComponent* parent = a->parent();
    if (!parent) return nullptr;

    RefCountedGuardedPtr<DockSplitter> splitter(new DockSplitter);
    splitter->setArea(area);
    // The splitter starts at the first component's corner and keeps its extent across the split.
    // For rows of heights 100 and 50, the height is 150 plus the sash thickness.
    wxRect rect = rectOf(*a);
    const wxRect second = rectOf(*b);
    if (rows)
        rect.height = rect.height + second.height + DockSash::kThickness;
    else
        rect.width = rect.width + second.width + DockSash::kThickness;

    // Both leave their former parent first, as the box grouping does, so
    // that no parent lists them beside the splitter; the splitter takes the
    // place where the first one stood.
    GuardedPtr<DockComponent> parentAlive(parent);
    b->removeFromParent();
    if (!parentAlive) return nullptr;
    // Asked only after b has left, since b may have stood before a. With children b, a, c the
    // index is now 0; the earlier 1 would put the splitter behind c.
    const int index = parent->indexOfChild(a.get());
    a->removeFromParent();
    if (!parentAlive) return nullptr;

    splitter->setContent(a);
    splitter->split(b, rows ? DockBottom : DockRight);
    splitter->setGeometry(rect.x, rect.y, rect.width, rect.height, 3);
    splitter->setSizes(1, 1);
    parent->insertChild(splitter, index);
    a->setSelected(false);
    b->setSelected(false);
    splitter->activate();
    splitter->setSelected(true);
    if (DockArea* own = splitter->area()) {
        own->selectionChanged();
        own->applyGeometry();
    }
    return splitter.get();
}

// Selected components that are not sizers are ignored. Children are appended to the parent, not
// inserted at the index where the sizer stood.
void breakComponentLayout(PlacedDockArea* area, const DockComponentSelection& selection) {
    if (!area) return;
    std::vector<RefCountedGuardedPtr<DockComponent>> sizers;
    for (const auto& c : liveComponents(selection))
        if (isDockSizer(c.get())) sizers.push_back(c);
    GuardedPtr<PlacedDockArea> alive(area);
    // Several passes let nested selected sizers empty into each other's
    // parents.
    for (size_t pass = 0; pass < sizers.size(); ++pass) {
        // A sizer without a parent keeps its children, as there is nowhere to put them. The number
        // of passes is bounded by the number of sizers, so the loop ends even when such a sizer
        // never becomes empty.
        for (const auto& s : sizers) {
            if (!s.get()) continue;
            DockComponent* parent = s->parent();
            if (!parent) continue;
            for (RefCountedGuardedPtr<DockComponent>& child : s->takeChildren()) parent->appendChild(child);
        }
        const bool allEmpty =
            std::all_of(sizers.begin(), sizers.end(), [](const auto& s) { return !s.get() || s->childCount() == 0; });
        if (allEmpty) break;
    }
    // Removal waits until the emptying is over, so a nested sizer still has a parent to pass its
    // children to.
    for (const auto& s : sizers)
        if (s.get()) s->removeFromParent();
    if (!alive) return;
    area->applyGeometry();
    area->clearSelection();
}

// The enabled states are fixed while the menu is built, but the commands check their conditions
// again when they run, as components may have died in between. The two grouping items stay enabled
// for any selection.
void AppendComponentLayoutMenu(gui::wx::MenuPopup& menu, PlacedDockArea* area, DockComponentSelection selection) {
    if (const auto& hook = layoutHierarchyHook())
        if (gui::wx::Action* action = hook()) {
            action->appendTo(menu);
            menu.appendSeparator();
        }
    GuardedPtr<PlacedDockArea> watched(area);
    // Wraps a command so that it runs only while the area lives. The captured pointer shares the
    // list itself, so later changes to that list are seen by the command.
    const auto command = [watched, selection](auto run) {
        return [watched, selection, run] {
            if (PlacedDockArea* live = watched.get()) run(live, selection);
        };
    };
    const std::vector<RefCountedGuardedPtr<DockComponent>> live = liveComponents(selection);
    const bool two = live.size() == 2;
    const bool anySizer = std::any_of(live.begin(), live.end(), [](const auto& c) { return isDockSizer(c.get()); });

    menu.append(wxID_ANY, tr("Layout &Horizontally"), tr("Layout in columns (horizontal box sizer)."),
                command([](PlacedDockArea* a, const DockComponentSelection& s) { groupComponentsInBoxSizer(a, s, true); }))
        ->setIcon(gui::wx::findThemedPng(String("sizer-column.png")));
    menu.append(wxID_ANY, tr("Layout &Vertically"), tr("Layout in rows (vertical box sizer)."),
                command([](PlacedDockArea* a, const DockComponentSelection& s) { groupComponentsInBoxSizer(a, s, false); }))
        ->setIcon(gui::wx::findThemedPng(String("sizer-row.png")));
    gui::wx::MenuItem* columns =
        menu.append(wxID_ANY, tr("Split &Columns"), tr("Layout in a column splitter."),
                    command([](PlacedDockArea* a, const DockComponentSelection& s) {
                        splitComponents(a, s, DockSplitter::Columns);
                    }));
    columns->setIcon(gui::wx::findThemedPng(String("split-cols.png")));
    columns->Enable(two);
    gui::wx::MenuItem* rowsItem =
        menu.append(wxID_ANY, tr("Split &Rows"), tr("Layout in a row splitter."),
                    command([](PlacedDockArea* a, const DockComponentSelection& s) {
                        splitComponents(a, s, DockSplitter::Rows);
                    }));
    rowsItem->setIcon(gui::wx::findThemedPng(String("split-rows.png")));
    rowsItem->Enable(two);
    menu.appendSeparator();
    gui::wx::MenuItem* breakItem =
        menu.append(wxID_ANY, tr("Break Layout"), tr("Un-group the items within selected sizer(s) and delete the sizers."),
                    command([](PlacedDockArea* a, const DockComponentSelection& s) { breakComponentLayout(a, s); }));
    breakItem->setIcon(gui::wx::findThemedPng(String("ungroup.png")));
    breakItem->Enable(anySizer);
}

}  // namespace vorn
