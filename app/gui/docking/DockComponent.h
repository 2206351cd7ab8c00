#pragma once
// The node every docking layout is made of. Containers (dock areas, sizers)
// hold their children through strong intrusive pointers; everything else
// refers to a component through guarded pointers, so a destroyed component
// reads as null. Each component carries a state (docked, dragging, floating,
// hidden, auto-hidden), a geometry record that sizers and areas read and
// write, a style sheet of layout values and, on request, a property model.
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/StyleContext.h"
#include "framework/gui/controls/StyleSheet.h"

#include <wx/gdicmn.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class wxWindow;

namespace vorn {

class Archive;
class PropertyModel;
class DockArea;
class DockComponent;
class DockedWindow;
class DockedWindowInfo;
class DockedWindowList;

namespace gui::wx {
struct DragInfo;
}

// An object that publishes properties for the properties panel.
class IPropertyProvider {
public:
    virtual ~IPropertyProvider() = default;
    virtual bool hasProperties() const = 0;
    virtual std::shared_ptr<PropertyModel> propertyModel() = 0;
};

enum class DockState : int32_t { Docked = 0, Dragging = 1, Floating = 2, Hidden = 3, AutoHide = 4 };

// The stored names of the states; an unknown name reads as Docked.
String dockStateName(DockState state);
DockState dockStateFromName(const String& name);

// Where a drop goes, and the four auto-hide sides.
enum DockPosition : int {
    DockNone = 0,
    DockTop = 1,
    DockLeft = 2,
    DockRight = 3,
    DockBottom = 4,
    DockInside = 5,
    DockInsert = 6,
};

// Sizes at or above this count as unbounded.
inline constexpr int32_t kDockUnbounded = 1000000000;

struct DockAxis {
    int32_t position = 0;
    int32_t size = 0;
    double frac1 = 0.0;
    double frac2 = 0.0;
    int32_t min = 0;
    int32_t max = kDockUnbounded;
    int32_t autohide = -1;  // -1: not set
    int32_t best = -1;      // -1: not set
    int32_t priority = 0;
};

struct DockLayoutRecord {
    DockAxis horz;
    DockAxis vert;
    int32_t priority = 0;
};

class DockComponent : public RefCountedGuardedObject, public IPropertyProvider {
public:
    DockComponent();
    DockComponent(const DockComponent&) = delete;
    DockComponent& operator=(const DockComponent&) = delete;
    ~DockComponent() override = 0;

    // ---- tree ----
    virtual void getChildren(std::vector<DockComponent*>& out) = 0;
    // Strong references first, then each child detached, so detaching one
    // cannot free another before it is handed over.
    virtual std::vector<RefCountedGuardedPtr<DockComponent>> takeChildren();
    virtual int childCount() const = 0;
    virtual DockComponent* childAt(int index) const = 0;
    // Recomputes min, max and best of both axes from the content.
    virtual void updateSizeHints() = 0;
    // Moves and sizes the component's windows to its rectangle.
    virtual void applyGeometry() = 0;
    // Stores the rectangle; flags 3 with an area also recomputes the
    // fractions of the area's layout rectangle.
    virtual void setGeometry(double x, double y, double width, double height, int flags);
    virtual DockedWindow* asDockedWindow() { return nullptr; }
    virtual void areaChanged(DockArea* oldArea, DockArea* newArea) = 0;
    virtual void updateFlags() = 0;
    virtual void setContent(RefCountedGuardedPtr<DockComponent> content) = 0;
    // A null replacement removes the old child.
    virtual void replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                              RefCountedGuardedPtr<DockComponent> newChild) = 0;
    virtual bool canDrop(int position, const gui::wx::DragInfo& info, wxRect* rect) = 0;
    virtual bool drop(class IDragDockSource* source, int position) = 0;
    virtual void stateChanged(DockState newState, DockState oldState) {}
    virtual void appendChild(RefCountedGuardedPtr<DockComponent> child) { insertChild(std::move(child), childCount()); }
    virtual bool insertChild(RefCountedGuardedPtr<DockComponent> child, int index) { return false; }
    virtual bool canContain(DockComponent* other) { return false; }
    virtual void dispose() {}
    virtual void moveWindowsTo(DockedWindowList& list) = 0;
    // Left and top edges inside, right and bottom edges outside.
    virtual DockComponent* hitTest(int x, int y, DockComponent* excluded);
    virtual String title() const { return String(); }
    virtual gui::wx::Icon icon() const { return gui::wx::Icon(); }
    virtual void show(bool visible) = 0;
    virtual void activate();
    virtual bool activateWindow(wxWindow* window);
    virtual bool activateInfo(DockedWindowInfo* info);
    virtual bool isEmpty() const { return false; }
    virtual void setWindowTitle(RCPtr<DockedWindowInfo> info, const String& title) {}
    virtual bool setTitle(const String& title) { return false; }
    virtual void setWindowId(RCPtr<DockedWindowInfo> info, const std::string& id) {}
    virtual RCPtr<DockedWindowInfo> findInfo(wxWindow* window);
    virtual DockComponent* findComponentOfInfo(DockedWindowInfo* info);
    virtual DockComponent* findComponentOfWindow(wxWindow* window);
    // Refuses itself and its descendants (vorn::Exception); the old parent
    // is not told.
    virtual void setParent(DockComponent* parent);
    // 1: two children stacked, 2: side by side; 0 for everything else.
    virtual int orientation() const { return 0; }
    virtual int indexOfChild(DockComponent* child) const { return -1; }
    virtual void setShowTitleBar(bool shown) {}
    virtual void setShowBorder(bool shown) {}
    virtual bool showTitleBar() const { return false; }
    virtual bool showBorder() const { return false; }
    virtual void bringToFront() {}
    virtual wxWindow* window() const { return nullptr; }
    virtual void setSelected(bool selected) { m_selected = selected; }
    virtual bool isSelected() const { return m_selected; }
    virtual RCPtr<DockedWindowInfo> findInfoByTitle(const String& title);
    virtual RCPtr<DockedWindowInfo> findInfoById(const std::string& id);
    virtual void setFramed(bool framed) { m_framed = framed; }
    virtual gui::wx::StyleContext styleContext() const;
    virtual void defineProperties(PropertyModel& model);
    // Caption, border and tab strip around the content.
    virtual wxSize decorationSize() const { return wxSize(0, 0); }
    // One layout of the area, later, however often asked before then.
    virtual void updateLayoutLater();
    // The component lost the active role.
    virtual void deactivated() {}
    // The component's keys in a layout; every class begins with the shared
    // ones (serializeCommon), then writes or reads its own.
    virtual void serialize(Archive& ar);

    // ---- properties ----
    bool hasProperties() const override { return true; }
    std::shared_ptr<PropertyModel> propertyModel() override;

    // ---- plain operations ----
    // Geometry, state, state to return to, style and fill flag; reading
    // applies the state read.
    void serializeCommon(Archive& ar);
    DockComponent* parent() const { return m_parent.get(); }
    DockArea* area() const { return m_area.get(); }
    // Calls areaChanged, also when the area stays the same.
    void setArea(DockArea* area);
    void removeFromParent();
    // Walks other's parents (not other itself).
    bool isAncestorOf(const DockComponent* other) const;

    DockState state() const { return m_state; }
    DockState unhiddenState() const { return m_unhiddenState; }
    DockState settledState() const { return m_settledState; }
    void setState(DockState state);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    void hide();
    // The side of the area's document this component sits on.
    int dockSide() const;

    double layoutSpacing(gui::wx::StyleContext& context) const;
    double padding(gui::wx::StyleContext& context) const;
    // Never below 2 x 2; a limit of 2 or less never caps.
    wxRect clampSize(const wxRect& rect) const;

    wxWindow* areaWindow() const;
    DockedWindow* dockedWindowOf(wxWindow* window);

    DockLayoutRecord& layout() { return m_layout; }
    const DockLayoutRecord& layout() const { return m_layout; }
    bool framed() const { return m_framed; }
    bool fillParent() const { return m_fillParent; }
    void setFillParent(bool fill) { m_fillParent = fill; }

    // The component's own layout values; missing ones come from the
    // fallback sheet (a sizer's defaults, a docked window's active view).
    gui::wx::StyleSheet& styleSheet() const;
    void setStyleFallback(gui::wx::StyleSheet* fallback);
    gui::wx::StyleSheet* styleFallback() const { return m_styleFallback.get(); }
    bool setStyleValue(std::string_view name, const std::string& text);

    // Children first, then their descendants, level by level.
    void collectDescendants(std::vector<DockComponent*>& out);
    void rememberAutoHideSize();
    class DockSizer* parentSizer() const;
    bool canMove() const;

    // The one active component of the program, or null.
    static DockComponent* activeComponent();

private:
    GuardedPtr<DockComponent> m_parent;
    GuardedPtr<DockArea> m_area;
    DockLayoutRecord m_layout;
    DockState m_state = DockState::Docked;
    DockState m_unhiddenState = DockState::Docked;
    DockState m_settledState = DockState::Docked;
    bool m_selected = false;
    bool m_framed = false;
    bool m_fillParent = false;
    bool m_visible = true;
    mutable gui::wx::StyleSheet m_styleSheet;
    // The sheet's parent, watched: a fallback that died is cut off before
    // the sheet is read again.
    GuardedPtr<gui::wx::StyleSheet> m_styleFallback;
    std::shared_ptr<PropertyModel> m_properties;
};

// ---- creation by class name ----
using DockCreator = std::function<DockComponent*()>;
// A second registration of a name replaces its creator.
void registerDockClass(const std::type_info& type, const String& name, DockCreator creator);
// Exact, case-sensitive look-up; null for an unknown name.
DockComponent* createDockComponent(const String& name);
// Empty for an unregistered type.
String dockClassName(const DockComponent& component);

}  // namespace vorn
