#pragma once
// Sizer nodes of a docking tree. A DockSizer owns an ordered list of child
// components and places them inside its own rectangle; it has no window.
// DockBoxSizer lays them out in one row or one column like a flexible box:
// each child has a minimum, a preferred and a maximum size and a grow and a
// shrink factor, all read from style values; free space is shared by the
// factors, children that reach a limit are frozen and the rest shared again.

#include "app/gui/docking/DockComponent.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"

#include <vector>

namespace vorn {

// The per-pass cache of pixels per length unit: the style context already
// keeps one scale per unit, unknown (NaN) until first asked.
using LayoutUnitScales = gui::wx::StyleContext;

class DockSizer : public DockComponent {
public:
    DockSizer();
    ~DockSizer() override;

    void getChildren(std::vector<DockComponent*>& out) override;
    std::vector<RefCountedGuardedPtr<DockComponent>> takeChildren() override;
    int childCount() const override { return int(m_children.size()); }
    DockComponent* childAt(int index) const override;
    void applyGeometry() override;
    void setGeometry(double x, double y, double width, double height, int flags) override;
    void areaChanged(DockArea* oldArea, DockArea* newArea) override;
    void updateFlags() override;
    void setContent(RefCountedGuardedPtr<DockComponent>) override {}
    void replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                      RefCountedGuardedPtr<DockComponent> newChild) override;
    bool canDrop(int, const gui::wx::DragInfo&, wxRect*) override { return false; }
    bool drop(IDragDockSource* source, int position) override;
    bool insertChild(RefCountedGuardedPtr<DockComponent> child, int index) override;
    bool canContain(DockComponent* other) override;
    void dispose() override;
    void moveWindowsTo(DockedWindowList& list) override;
    DockComponent* hitTest(int x, int y, DockComponent* excluded) override;
    String title() const override;
    void show(bool visible) override;
    bool activateWindow(wxWindow* window) override;
    bool activateInfo(DockedWindowInfo* info) override;
    bool setTitle(const String& title) override;
    int indexOfChild(DockComponent* child) const override;
    void setShowTitleBar(bool shown) override;
    void setShowBorder(bool shown) override;
    bool showTitleBar() const override;
    bool showBorder() const override;
    void defineProperties(PropertyModel& model) override;
    void serialize(Archive& ar) override;

    // Places every child inside the current rectangle; flags go to each
    // child's setGeometry.
    virtual void layout(int flags) = 0;
    using DockComponent::layout;

    const String& titleText() const { return m_titleText; }
    // The sizer's own defaults and computed size hints, the parent sheet of
    // its style sheet.
    gui::wx::StyleSheet& defaults() { return m_defaults; }
    // The "title" property: a text edited through title and setTitle that
    // reads and writes nothing once the sizer is gone.
    static RCPtr<Property> makeTitleProperty(const String& description, DockSizer* sizer);

protected:
    // The translated kind name shown when the title is empty.
    virtual String kindName() const { return tr("Sizer"); }
    // The area's layout-changed notice.
    void notifyLayoutChanged();
    std::vector<RefCountedGuardedPtr<DockComponent>> m_children;

private:
    void removeDeadEntries();
    String m_titleText;
    gui::wx::StyleSheet m_defaults;
};

// One child's share of a box sizer's layout, rebuilt by every pass.
struct DockBoxSizerItem {
    DockAxis axis;
    DockComponent* component = nullptr;
    double minMain = 0;
    double sizeMain = 0;
    double maxMain = 0;
    double minCross = 0;
    double bestCross = 0;
    double maxCross = 0;
    double shrinkMain = 1.0;
    double growMain = 1.0;
    double weight = 1.0;
    bool flexMain = true;
    bool flexCross = true;
    double shrinkCross = 1.0;
    double growCross = 1.0;
};

class DockBoxSizer : public DockSizer {
public:
    // 4 (wxHORIZONTAL): a row; 8 (wxVERTICAL): a column.
    explicit DockBoxSizer(int orientation);

    void updateSizeHints() override;
    void layout(int flags) override;
    using DockComponent::layout;

    int boxOrientation() const { return m_orientation; }
    bool isRow() const { return m_orientation == 4; }
    const std::vector<DockBoxSizerItem>& items() const { return m_items; }
    double spacingPixels() const { return m_spacingPixels; }
    double paddingPixels() const { return m_paddingPixels; }

private:
    // Returns the preferred main total.
    double buildItems(gui::wx::StyleContext& context);

    int m_orientation;
    std::vector<DockBoxSizerItem> m_items;
    double m_spacingPixels = 0;
    double m_paddingPixels = 0;
    double m_gaps = 0;
};

class DockHBoxSizer : public DockBoxSizer {
public:
    DockHBoxSizer() : DockBoxSizer(4) {}
    gui::wx::Icon icon() const override;

protected:
    String kindName() const override { return tr("HBox"); }
};

class DockVBoxSizer : public DockBoxSizer {
public:
    DockVBoxSizer() : DockBoxSizer(8) {}
    gui::wx::Icon icon() const override;

protected:
    String kindName() const override { return tr("VBox"); }
};

DockVBoxSizer* createDockVBoxSizer();
DockHBoxSizer* createDockHBoxSizer();

}  // namespace vorn
