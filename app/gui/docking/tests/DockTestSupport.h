#pragma once
// Small docking fixtures: a leaf that keeps the geometry it is given and
// counts its calls, and an area without a window that lays its content out
// over a fixed rectangle and counts its layouts.

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"

#include <string>
#include <vector>

namespace vorn::docking_test {

class Leaf : public DockComponent {
public:
    // best, min and max as a layout record holds them (-1: not set).
    explicit Leaf(int bestWidth = -1, int bestHeight = -1) {
        layout().horz.best = bestWidth;
        layout().vert.best = bestHeight;
    }

    void getChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    int childCount() const override { return 0; }
    DockComponent* childAt(int) const override { return nullptr; }
    void updateSizeHints() override {}
    void applyGeometry() override { ++applied; }
    void areaChanged(DockArea*, DockArea*) override {}
    void updateFlags() override {}
    void setContent(RefCountedGuardedPtr<DockComponent>) override {}
    void replaceChild(RefCountedGuardedPtr<DockComponent>, RefCountedGuardedPtr<DockComponent>) override {}
    bool canDrop(int, const gui::wx::DragInfo&, wxRect*) override { return false; }
    bool drop(IDragDockSource*, int) override { return false; }
    void moveWindowsTo(DockedWindowList&) override {}
    void show(bool) override {}
    void stateChanged(DockState newState, DockState oldState) override {
        changes.push_back({newState, oldState});
    }
    void deactivated() override { ++deactivations; }
    // Claims one window, compared by address only.
    DockComponent* findComponentOfWindow(wxWindow* window) override {
        return window && window == answersFor ? this : nullptr;
    }

    wxRect rect() const {
        return wxRect(layout().horz.position, layout().vert.position, layout().horz.size, layout().vert.size);
    }

    struct Change {
        DockState now, before;
    };
    std::vector<Change> changes;
    wxWindow* answersFor = nullptr;
    int applied = 0;
    int deactivations = 0;
};

class TestArea : public DockArea {
public:
    explicit TestArea(int kind = Workspace, wxRect rect = wxRect(0, 0, 400, 100)) : DockArea(kind), m_rect(rect) {}

    wxWindow* hostWindow() const override { return nullptr; }
    wxRect layoutRect() const override { return m_rect; }
    bool dock(IDragDockSource*, DockComponent*, int) override { return false; }

    void setRect(const wxRect& rect) { m_rect = rect; }
    int layouts = 0;

protected:
    void layoutContent() override {
        ++layouts;
        if (DockComponent* c = content()) {
            c->setGeometry(m_rect.x, m_rect.y, m_rect.width, m_rect.height, 0);
            c->applyGeometry();
        }
    }

private:
    wxRect m_rect;
};

}  // namespace vorn::docking_test
