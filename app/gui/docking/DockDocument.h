#pragma once
// The leaf of a docking layout that stands for the program's document area:
// one plain window, without caption or tabs, that the layout places, sizes
// and moves between areas like any other component. Other components dock
// beside it, never into it. The window is not owned: when the document goes,
// the window goes back under the parent it had when it was attached.

#include "app/gui/docking/DockComponent.h"

#include <wx/weakref.h>
#include <wx/window.h>

namespace vorn {

class DockDocument : public DockComponent {
public:
    DockDocument() = default;
    explicit DockDocument(wxWindow* window) { setWindow(window); }
    ~DockDocument() override;

    void setWindow(wxWindow* window);
    wxWindow* documentWindow() const { return m_window.get(); }
    wxWindow* homeParent() const { return m_homeParent.get(); }

    void getChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    int childCount() const override { return 0; }
    DockComponent* childAt(int) const override { return nullptr; }
    void updateSizeHints() override;
    void applyGeometry() override;
    void setGeometry(double x, double y, double width, double height, int flags) override;
    void areaChanged(DockArea* oldArea, DockArea* newArea) override;
    void updateFlags() override {}
    void setContent(RefCountedGuardedPtr<DockComponent>) override {}
    void replaceChild(RefCountedGuardedPtr<DockComponent>, RefCountedGuardedPtr<DockComponent>) override {}
    // Beside the document on every side; never inside it.
    bool canDrop(int position, const gui::wx::DragInfo& info, wxRect* rect) override;
    bool drop(IDragDockSource* source, int position) override;
    void moveWindowsTo(DockedWindowList&) override {}
    void setFramed(bool) override {}
    void show(bool visible) override;
    void activate() override;
    DockComponent* findComponentOfInfo(DockedWindowInfo* info) override;
    DockComponent* findComponentOfWindow(wxWindow* window) override;
    void serialize(Archive& ar) override;

private:
    wxWeakRef<wxWindow> m_window;
    wxWeakRef<wxWindow> m_homeParent;
};

}  // namespace vorn
