#pragma once
// A sizer of at most two children, one above the other (rows) or side by
// side (columns), with a sash between them that the user drags to move the
// boundary. The splitter keeps both sizes and their proportion, hands a
// change of its own size to the child with the higher priority (or shares it
// by the proportion), keeps each child at its minimum, and gives its place
// to its last child when the other one goes.
//
// While the sash is dragged a black hint bar follows the mouse inside the
// allowed range; the sizes change only when the drag ends.

#include "app/gui/docking/DockSizer.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/DragDrop.h"

#include <wx/frame.h>

#include <map>

namespace vorn {

// What a sash reports to (the splitter, the auto-hide panel).
class IDockSashHandler {
public:
    virtual ~IDockSashHandler() = default;
    // The drag ended at this screen point; apply it.
    virtual void sashMoved(const wxPoint& screenPoint) = 0;
    // The nearest allowed sash position to this screen point.
    virtual wxPoint constrainSash(const wxPoint& screenPoint) = 0;
};

// The bar shown where the sash would go while it is dragged.
class DockSashHint : public wxFrame {
public:
    DockSashHint(wxWindow* parent, const wxRect& screenRect);
    bool translucent() const { return m_translucent; }

private:
    bool m_translucent = false;
};

class DockSash : public gui::wx::Panel, public gui::wx::IDragHandler {
public:
    static constexpr int kThickness = 4;

    // orientation 4 (wxHORIZONTAL): a bar that moves up and down; 8
    // (wxVERTICAL): a bar that moves left and right.
    DockSash(wxWindow* parent, IDockSashHandler* handler, int thickness, int orientation);
    ~DockSash() override;

    int sashOrientation() const { return m_orientation; }
    int thickness() const { return m_thickness; }
    void setHandler(IDockSashHandler* handler) { m_handler = handler; }
    DockSashHint* hint() const { return m_hint; }

    // ---- drag handler ----
    void onDragStart(const wxPoint& point) override;
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;
    // A sash follows the mouse from the first movement.
    bool isImmediateDrag(const wxPoint&) override { return true; }

private:
    void onLeftDown(wxMouseEvent& event);
    void onPaint(wxPaintEvent& event);
    void destroyHint();

    int m_orientation;
    int m_thickness;
    IDockSashHandler* m_handler;
    DockSashHint* m_hint = nullptr;
    wxPoint m_dragStart;
    wxPoint m_sashStart;
};

// The words of the split orientations in layouts (0 none, 1 rows, 2
// columns). Words compare without regard to case; reading also takes the
// older "Vertical" (rows) and "Horizontal" (columns), writing gives the last
// word added for a value: "None", "Rows" and "Columns".
struct SplitOrientationNames {
    struct NoCase {
        bool operator()(const String& a, const String& b) const { return a.CmpNoCase(b) < 0; }
    };
    // What a word the table lacks reads as.
    int defaultValue = 0;
    std::map<String, int, NoCase> wordToValue;
    std::map<int, String> valueToWord;

    // Inserts the word (a word already held keeps its value) and makes it
    // the value's word.
    void add(const String& word, int value);
    int valueOf(const String& word) const;
    // Empty for a value without a word.
    String wordOf(int value) const;
};

// The process-wide table, made once and filled whenever its words are
// missing. GUI thread for the filling.
SplitOrientationNames& splitOrientationNames();

String splitOrientationName(int orientation);
int splitOrientationFromName(const String& name);

class DockSplitter : public DockSizer, public IDockSashHandler {
public:
    enum Orientation : int { None = 0, Rows = 1, Columns = 2 };

    DockSplitter();
    ~DockSplitter() override;

    // ---- component ----
    void getChildren(std::vector<DockComponent*>& out) override;
    std::vector<RefCountedGuardedPtr<DockComponent>> takeChildren() override;
    int childCount() const override;
    DockComponent* childAt(int index) const override;
    void updateSizeHints() override;
    void applyGeometry() override { layout(0); }
    void setGeometry(double x, double y, double width, double height, int flags) override;
    void areaChanged(DockArea* oldArea, DockArea* newArea) override;
    void updateFlags() override;
    void setContent(RefCountedGuardedPtr<DockComponent> content) override;
    void replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                      RefCountedGuardedPtr<DockComponent> newChild) override;
    bool canDrop(int, const gui::wx::DragInfo&, wxRect*) override { return false; }
    void stateChanged(DockState newState, DockState oldState) override;
    bool insertChild(RefCountedGuardedPtr<DockComponent> child, int index) override;
    bool canContain(DockComponent* other) override;
    void dispose() override;
    void moveWindowsTo(DockedWindowList& list) override;
    DockComponent* hitTest(int x, int y, DockComponent* excluded) override;
    gui::wx::Icon icon() const override;
    void show(bool visible) override;
    bool activateWindow(wxWindow* window) override;
    bool activateInfo(DockedWindowInfo* info) override;
    DockComponent* findComponentOfInfo(DockedWindowInfo* info) override;
    DockComponent* findComponentOfWindow(wxWindow* window) override;
    int orientation() const override { return m_orientation; }
    int indexOfChild(DockComponent* child) const override;
    // A splitter keeps no sizer children; these pass nothing on.
    void setShowTitleBar(bool) override {}
    void setShowBorder(bool) override {}
    bool showTitleBar() const override { return false; }
    bool showBorder() const override { return false; }
    void serialize(Archive& ar) override;
    void layout(int flags) override;
    using DockComponent::layout;

    // ---- own ----
    // Gives the child a neighbour on the side position (DockTop, DockLeft,
    // DockRight, DockBottom); false when both slots are taken or the side is
    // none of the four.
    bool split(RefCountedGuardedPtr<DockComponent> component, int position);
    // Stores the sizes and their proportion, lays the splitter out and
    // updates the area's window at once.
    void setSizes(int size1, int size2);

    DockComponent* firstChild() const { return m_first.get(); }
    DockComponent* secondChild() const { return m_second.get(); }
    int size1() const { return m_size1; }
    int size2() const { return m_size2; }
    double proportion() const { return m_proportion; }
    DockSash* sash() const { return m_sash.get(); }
    bool isRows() const { return m_orientation == Rows; }
    // The size along the split direction, and the sash's share of it.
    int extent() const;
    int sashThickness() const;

    // ---- sash handler ----
    void sashMoved(const wxPoint& screenPoint) override;
    wxPoint constrainSash(const wxPoint& screenPoint) override;

protected:
    String kindName() const override;

private:
    void reseat(int orientation, RefCountedGuardedPtr<DockComponent> first, RefCountedGuardedPtr<DockComponent> second);
    void sizesFromProportion();
    void clampSizes();
    void destroySash();
    void updateSashEnabled();
    void adopt(DockComponent* child);
    int mainPosition() const;
    // Screen point to component coordinates of the area and back.
    wxPoint toComponent(const wxPoint& screenPoint) const;
    wxPoint toScreen(const wxPoint& componentPoint) const;

    GuardedPtr<DockSash> m_sash;
    RefCountedGuardedPtr<DockComponent> m_first;
    RefCountedGuardedPtr<DockComponent> m_second;
    int m_orientation = Columns;
    double m_proportion = 0.5;
    int m_size1 = 1;
    int m_size2 = 1;
    // The sizes last asked for (docked, dragged, loaded): a side squeezed
    // below its own while the splitter was small gets it back as it grows.
    int m_wanted1 = -1;
    int m_wanted2 = -1;
};

DockSplitter* createDockSplitter();

// Widens a docked component by up to `extra` pixels across the nearest
// side-by-side split that holds it, taking the room from the other side of
// that split, which keeps its minimum width and at least half the split.
// Answers the pixels it gained (0 when no such split has room, or either
// side is not docked).
int widenAcrossSplit(DockComponent* component, int extra);

}  // namespace vorn
