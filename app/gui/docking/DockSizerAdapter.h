#pragma once
// A toolkit sizer whose one item is a dock component, so that a dock tree
// can sit in an ordinary box sizer between other windows; and a component
// that carries nothing but a layout record, for predicting where a window
// would land in a sizer without building one for real.

#include "app/gui/docking/DockComponent.h"

#include <wx/sizer.h>

namespace vorn {

class DockWxSizerAdapter : public wxSizer {
public:
    DockWxSizerAdapter() = default;

    // Each first drops every toolkit item (no window is deleted).
    void setContent(DockComponent* component);
    // Shown instead of the content while set and alive.
    void setExclusive(DockComponent* component);
    DockComponent* content() const { return m_content.get(); }
    DockComponent* exclusive() const { return m_exclusive.get(); }
    DockComponent* activeComponent() const;

    wxSize CalcMin() override;
    void RepositionChildren(const wxSize& minSize) override;
    // Never skipped by an enclosing box sizer.
    bool AreAnyItemsShown() const override { return true; }

private:
    RefCountedGuardedPtr<DockComponent> m_content;
    RefCountedGuardedPtr<DockComponent> m_exclusive;
};

class DummyHudDockComponent : public DockComponent {
public:
    explicit DummyHudDockComponent(const DockLayoutRecord& record) { layout() = record; }

    void getChildren(std::vector<DockComponent*>& out) override { out.clear(); }
    int childCount() const override { return 0; }
    DockComponent* childAt(int) const override { return nullptr; }
    void updateSizeHints() override {}
    void applyGeometry() override {}
    void areaChanged(DockArea*, DockArea*) override {}
    void updateFlags() override {}
    void setContent(RefCountedGuardedPtr<DockComponent>) override {}
    void replaceChild(RefCountedGuardedPtr<DockComponent>, RefCountedGuardedPtr<DockComponent>) override {}
    bool canDrop(int, const gui::wx::DragInfo&, wxRect*) override { return false; }
    bool drop(IDragDockSource*, int) override { return false; }
    void moveWindowsTo(DockedWindowList&) override {}
    void show(bool) override {}
};

}  // namespace vorn
