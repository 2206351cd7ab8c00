/*
 * Provides the common part of the nodes in a docking tree: geometry, state, the links to parent
 * and area, and the style sheet. Children are reached through childCount, childAt and getChildren,
 * so the searches and walks here work without knowing how a node stores them. State changes go
 * through setState, which also remembers what to return to after hiding. A change in the style
 * sheet leads to updateLayoutLater, which passes it to the area if there is one. The functions at
 * the end tie class names to creators through one factory.
 */
#include "app/gui/docking/DockComponent.h"

#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockSizer.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/Exception.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/StyleProperty.h"

#include <wx/app.h>
#include <wx/font.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <optional>
#include <unordered_set>

namespace vorn {

namespace {

// One active component serves the whole program. The pointer is guarded, so it reads as null after
// that component is destroyed.
GuardedPtr<DockComponent>& activePointer() {
    static GuardedPtr<DockComponent> active;
    return active;
}

struct StateName {
    DockState state;
    const char* name;
};
// Both directions of the name conversion read this table, so a new state needs one row here;
// without it the state would be written and read as Docked.
constexpr StateName kStateNames[] = {
    {DockState::Docked, "Docked"},     {DockState::Dragging, "Dragging"}, {DockState::Floating, "Floating"},
    {DockState::Hidden, "Hidden"},     {DockState::AutoHide, "AutoHide"},
};

struct LayoutPropertyText {
    const char* name;
    const char* label;
    const char* description;
};
// The first field is the style sheet key and has to match the names looked up in code, such as
// "padding" and "layout_spacing". Label and description are translated when the properties are
// made.
constexpr LayoutPropertyText kLayoutProperties[] = {
    {"best_width", "Preferred Width", "best_width: The preferred width of the item."},
    {"best_height", "Preferred Height", "best_height: The preferred height of the item."},
    {"min_width", "Min Width", "min_width: The minimum width of the item."},
    {"max_width", "Max Width", "max_width: The maximum width of the item."},
    {"min_height", "Min Height", "min_height: The minimum height of the item."},
    {"max_height", "Max Height", "max_height: The maximum height of the item."},
    {"layout_grow_x", "Grow Factor (X)",
     "layout_grow_x: Proportion of available space taken up by this item if expanding the size in a layout (like "
     "flex-grow css property)."},
    {"layout_shrink_x", "Shrink Factor (X)",
     "layout_shrink_x: Proportion of available space taken up by this item if shrinking the size in a layout (like "
     "flex-grow css property)."},
    {"layout_grow_y", "Grow Factor (Y)",
     "layout_grow_y: Proportion of available space taken up by this item if expanding the size in a layout (like "
     "flex-grow css property)."},
    {"layout_shrink_y", "Shrink Factor (Y)",
     "layout_shrink_y: Proportion of available space taken up by this item if shrinking the size in a layout (like "
     "flex-grow css property)."},
    {"layout_spacing", "Layout Spacing", "layout_spacing: The size of space between elements in a layout."},
    {"padding", "Padding", "padding: Inset contents of sizer."},
};

// Asks the children in order; the first useful answer wins.
template <class F>
auto askChildren(const DockComponent& self, F ask) -> decltype(ask(static_cast<DockComponent*>(nullptr))) {
    // An answer counts when it converts to true, such as a pointer that is not null. Null children
    // are skipped, and if no child answers the result is an empty value of the same type.
    for (int i = 0; i < self.childCount(); ++i) {
        DockComponent* child = self.childAt(i);
        if (!child) continue;
        if (auto answer = ask(child)) return answer;
    }
    return {};
}

// The component's own value; else its parent's resolved one; else its sheet
// with the fallback chain. Spacing is thus inherited down nested sizers.
std::optional<double> resolveSpacing(const DockComponent& component, gui::wx::StyleContext& context) {
    // lookupOwn leaves out the fallback sheet, so that a parent's value wins over this component's
    // fallback. If the outer sizer resolves to 8 and the inner one has only a fallback of 4, the
    // inner one gets 8.
    if (const gui::wx::StyleValue* own = component.styleSheet().lookupOwn("layout_spacing"))
        return own->toPixels(context);
    if (const DockComponent* p = component.parent())
        if (std::optional<double> inherited = resolveSpacing(*p, context)) return inherited;
    if (const gui::wx::StyleValue* value = component.styleSheet().lookup("layout_spacing"))
        return value->toPixels(context);
    return std::nullopt;
}

}  // namespace

String dockStateName(DockState state) {
    for (const StateName& entry : kStateNames)
        if (entry.state == state) return String(entry.name);
    return String("Docked");
}

// A name that is not in the table, an empty one included, gives Docked, so the caller gets a valid
// state for any text.
DockState dockStateFromName(const String& name) {
    for (const StateName& entry : kStateNames)
        if (name == entry.name) return entry.state;
    return DockState::Docked;
}

DockComponent::DockComponent() { m_styleSheet.changed.connect(this, &DockComponent::updateLayoutLater); }

DockComponent::~DockComponent() { m_styleSheet.setParent(nullptr); }

std::vector<RefCountedGuardedPtr<DockComponent>> DockComponent::takeChildren() {
    // The list is copied before anything is removed, because each removal changes the parent's
    // children. The counted pointers keep the children alive once the parent lets go of them.
    std::vector<DockComponent*> children;
    getChildren(children);
    std::vector<RefCountedGuardedPtr<DockComponent>> taken(children.begin(), children.end());
    for (const RefCountedGuardedPtr<DockComponent>& child : taken)
        if (child) child->removeFromParent();
    return taken;
}

// Fractions of a pixel are cut off, so 12.9 becomes 12. The pixel values are stored on each call;
// the fractions of the area change only when flags is exactly 3 and there is an area.
void DockComponent::setGeometry(double x, double y, double width, double height, int flags) {
    m_layout.horz.position = int32_t(x);
    m_layout.vert.position = int32_t(y);
    m_layout.horz.size = int32_t(width);
    m_layout.vert.size = int32_t(height);
    DockArea* dockArea = area();
    if (flags != 3 || !dockArea) return;
    const wxRect rect = dockArea->layoutRect();
    const double w = rect.width - 1.0;
    const double h = rect.height - 1.0;
    // A rectangle one pixel wide or high has no span to divide by.
    if (w > 0) {
        m_layout.horz.frac1 = m_layout.horz.position / w;
        // The end is the last pixel inside, hence the minus one here and in the span. In an area
        // 101 wide, position 20 and size 41 give 20 / 100 = 0.2 and 60 / 100 = 0.6.
        m_layout.horz.frac2 = (m_layout.horz.position + m_layout.horz.size - 1.0) / w;
    }
    if (h > 0) {
        m_layout.vert.frac1 = m_layout.vert.position / h;
        m_layout.vert.frac2 = (m_layout.vert.position + m_layout.vert.size - 1.0) / h;
    }
}

DockComponent* DockComponent::hitTest(int x, int y, DockComponent* excluded) {
    if (excluded == this) return nullptr;
    const DockAxis& h = m_layout.horz;
    const DockAxis& v = m_layout.vert;
    // The far edges are outside: position 10 with size 5 covers 10 to 14, and 15 belongs to the
    // neighbour, so adjacent components do not both claim a point.
    if (x >= h.position && x < h.position + h.size && y >= v.position && y < v.position + v.size) return this;
    return nullptr;
}

void DockComponent::activate() {
    GuardedPtr<DockComponent>& active = activePointer();
    if (active.get() == this) return;
    GuardedPtr<DockComponent> previous = active;
    // The new component is in place before the old one is told, so activeComponent already gives
    // the new one inside deactivated(). The old pointer is copied first because this line
    // overwrites it.
    active = this;
    if (DockComponent* old = previous.get()) old->deactivated();
}

DockComponent* DockComponent::activeComponent() { return activePointer().get(); }

// Only passes the request on, stopping at the first child that accepts. With no children the
// answer is false, so a component that holds a window has to override this.
bool DockComponent::activateWindow(wxWindow* window) {
    std::vector<DockComponent*> children;
    getChildren(children);
    for (DockComponent* child : children)
        if (child && child->activateWindow(window)) return true;
    return false;
}

bool DockComponent::activateInfo(DockedWindowInfo* info) {
    std::vector<DockComponent*> children;
    getChildren(children);
    for (DockComponent* child : children)
        if (child && child->activateInfo(info)) return true;
    return false;
}

RCPtr<DockedWindowInfo> DockComponent::findInfo(wxWindow*) { return {}; }

// Looks among the children only and does not consider this component itself; a match has to come
// from an override further down.
DockComponent* DockComponent::findComponentOfInfo(DockedWindowInfo* info) {
    return askChildren(*this, [info](DockComponent* child) { return child->findComponentOfInfo(info); });
}

DockComponent* DockComponent::findComponentOfWindow(wxWindow* window) {
    return askChildren(*this, [window](DockComponent* child) { return child->findComponentOfWindow(window); });
}

RCPtr<DockedWindowInfo> DockComponent::findInfoByTitle(const String& title) {
    return askChildren(*this, [&title](DockComponent* child) { return child->findInfoByTitle(title); });
}

RCPtr<DockedWindowInfo> DockComponent::findInfoById(const std::string& id) {
    return askChildren(*this, [&id](DockComponent* child) { return child->findInfoById(id); });
}

void DockComponent::setParent(DockComponent* parent) {
    // Both tests keep the tree free of cycles. The loops that climb through parent(), as in
    // isAncestorOf and dockSide, would not end in one. A null parent is accepted and clears the
    // link.
    if (parent == this) throw Exception(String("Can't set parent to self"));
    if (parent && isAncestorOf(parent)) throw Exception(String("Can't set parent to a child"));
    m_parent = parent;
}

gui::wx::StyleContext DockComponent::styleContext() const {
    // The font comes from the first window found: the component's own, the area's host window,
    // then the two windows the area itself offers. The context still gets the area's window,
    // whichever one supplied the font.
    wxWindow* target = window();
    if (!target) target = areaWindow();
    DockArea* dockArea = area();
    if (!target && dockArea) target = dockArea->window();
    if (!target && dockArea) target = dockArea->areaWindow();
    // Without a display there is no default GUI font to ask for.
    wxFont font;
    if (target)
        font = target->GetFont();
    else if (wxAppConsole* app = wxAppConsole::GetInstance(); app && app->IsGUI())
        font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    return gui::wx::StyleContext(dockArea ? dockArea->window() : nullptr, font);
}

void DockComponent::defineProperties(PropertyModel& model) {
    PropertyCategory* category = model.findOrAddCategory(String("layout"), tr("Layout"));
    for (const LayoutPropertyText& text : kLayoutProperties)
        model.addProperty(RCPtr<Property>(new gui::wx::StyleProperty(String(text.name), &styleSheet(),
                                                                      tr(text.label), tr(text.description))),
                          category);
}

void DockComponent::updateLayoutLater() {
    if (DockArea* dockArea = area()) dockArea->updateLayoutLater();
}

std::shared_ptr<PropertyModel> DockComponent::propertyModel() {
    if (!m_properties) {
        // The model is stored before it is filled, so a call to propertyModel from within
        // defineProperties gets this one instead of starting another.
        m_properties = std::make_shared<PropertyModel>();
        defineProperties(*m_properties);
    }
    return m_properties;
}

void DockComponent::setArea(DockArea* newArea) {
    // The old area is read before the member is overwritten, so areaChanged receives both. It is
    // called even when they are the same.
    DockArea* oldArea = area();
    m_area = newArea;
    areaChanged(oldArea, newArea);
}

void DockComponent::removeFromParent() {
    if (DockComponent* p = parent()) {
        // The parent may hold the last reference, so this one keeps the component alive until
        // replaceChild returns. An empty replacement means plain removal.
        RefCountedGuardedPtr<DockComponent> self(this);
        p->replaceChild(self, RefCountedGuardedPtr<DockComponent>());
    }
}

// A component is not its own ancestor, and null has none; setParent tests for itself separately.
bool DockComponent::isAncestorOf(const DockComponent* other) const {
    if (!other) return false;
    for (const DockComponent* p = other->parent(); p; p = p->parent())
        if (p == this) return true;
    return false;
}

void DockComponent::setState(DockState newState) {
    if (newState == m_state) return;
    const DockState old = m_state;
    // Dragging and Hidden are not states to come back to, so they leave the memory alone: Docked,
    // Dragging, Hidden returns to Docked. Floating returns to Floating, while AutoHide is
    // remembered as Docked.
    if (old != DockState::Dragging && old != DockState::Hidden)
        m_unhiddenState = old == DockState::AutoHide ? DockState::Docked : old;
    m_state = newState;
    GuardedPtr<DockComponent> alive(this);
    stateChanged(newState, old);
    if (!alive) return;
    // Reads m_state and not newState, because stateChanged may have set another state in the
    // meantime.
    if (m_state != DockState::Dragging) m_settledState = m_state;
}

void DockComponent::setVisible(bool visible) {
    m_visible = visible;
    show(visible);
    // Showing a hidden component also brings back the state it had before, as setState remembered
    // it.
    if (visible && m_state == DockState::Hidden) setState(m_unhiddenState);
}

void DockComponent::hide() {
    // The state goes first so that setState can note the one to return to. The call below passes
    // false and so does not undo it.
    setState(DockState::Hidden);
    setVisible(false);
}

int DockComponent::dockSide() const {
    DockArea* dockArea = area();
    if (!dockArea) return DockNone;
    DockComponent* document = dockArea->document();
    if (!document) return DockNone;
    // The side is decided at the nearest ancestor shared with the document. Collecting the
    // document's ancestors first makes each step of the climb below a single lookup.
    std::unordered_set<const DockComponent*> ancestors;
    for (const DockComponent* p = document->parent(); p; p = p->parent()) ancestors.insert(p);
    const DockComponent* child = this;
    // child trails one step behind p, so at the shared ancestor it is the branch this component
    // lies in. With orientation 2, branch 0 gives DockLeft and branch 1 DockRight; an index above
    // 1 gives DockNone.
    for (const DockComponent* p = parent(); p; child = p, p = p->parent()) {
        if (!ancestors.count(p)) continue;
        const int index = p->indexOfChild(const_cast<DockComponent*>(child));
        const int o = p->orientation();
        if (o == 1 && index == 0) return DockTop;
        if (o == 1 && index == 1) return DockBottom;
        if (o == 2 && index == 0) return DockLeft;
        if (o == 2 && index == 1) return DockRight;
        return DockNone;
    }
    return DockNone;
}

double DockComponent::padding(gui::wx::StyleContext& context) const {
    // Unlike spacing, padding is not taken from the parent component: only this sheet and its
    // fallbacks are asked, and a missing value means 0.
    const gui::wx::StyleValue* value = styleSheet().lookup("padding");
    return value ? value->toPixels(context) : 0.0;
}

double DockComponent::layoutSpacing(gui::wx::StyleContext& context) const {
    return resolveSpacing(*this, context).value_or(0.0);
}

wxRect DockComponent::clampSize(const wxRect& rect) const {
    wxRect out = rect;
    // The lower bound is at least 2, and a maximum of 2 or less means no limit. The maximum is
    // applied last and wins a conflict: width 50 with minimum 100 and maximum 80 becomes 100, then
    // 80.
    out.width = std::max(out.width, std::max(m_layout.horz.min, 2));
    if (m_layout.horz.max > 2) out.width = std::min(out.width, m_layout.horz.max);
    out.height = std::max(out.height, std::max(m_layout.vert.min, 2));
    if (m_layout.vert.max > 2) out.height = std::min(out.height, m_layout.vert.max);
    return out;
}

wxWindow* DockComponent::areaWindow() const {
    DockArea* dockArea = area();
    return dockArea ? dockArea->hostWindow() : nullptr;
}

// Searches downwards from this component. The result is null both when no component has the window
// and when the one found is not a docked window.
DockedWindow* DockComponent::dockedWindowOf(wxWindow* target) {
    if (!target) return nullptr;
    DockComponent* component = findComponentOfWindow(target);
    return component ? component->asDockedWindow() : nullptr;
}

gui::wx::StyleSheet& DockComponent::styleSheet() const {
    // A parent sheet with no m_styleFallback behind it is unhooked before any value is looked up.
    // Reading the sheet through this method rather than the member keeps that check in force.
    if (m_styleSheet.parent() && !m_styleFallback) m_styleSheet.setParent(nullptr);
    return m_styleSheet;
}

void DockComponent::setStyleFallback(gui::wx::StyleSheet* fallback) {
    // Both have to change together, since styleSheet() drops the parent when the fallback is null.
    m_styleFallback = fallback;
    m_styleSheet.setParent(fallback);
}

bool DockComponent::setStyleValue(std::string_view name, const std::string& text) {
    return m_styleSheet.setOrRemove(name, text);
}

// Appends to out without clearing it. All direct children come first, then the descendants of
// each: children A and B with C under A give A, B, C. Null children are copied too, so callers
// must test the entries.
void DockComponent::collectDescendants(std::vector<DockComponent*>& out) {
    std::vector<DockComponent*> children;
    getChildren(children);
    out.insert(out.end(), children.begin(), children.end());
    for (DockComponent* child : children)
        if (child) child->collectDescendants(out);
}

// Copies the present size, so it has to run before the component is given its size for another
// state.
void DockComponent::rememberAutoHideSize() {
    m_layout.horz.autohide = m_layout.horz.size;
    m_layout.vert.autohide = m_layout.vert.size;
}

DockSizer* DockComponent::parentSizer() const { return dynamic_cast<DockSizer*>(parent()); }

bool DockComponent::canMove() const {
    DockArea* dockArea = area();
    if (!dockArea) return false;
    // In a Placed area a component directly under a sizer cannot be moved by itself; in the other
    // cases the area's resizeAllowed decides.
    if (dockArea->kind() == DockArea::Placed && parentSizer()) return false;
    return dockArea->resizeAllowed();
}

// Registering the type along with the name lets the factory work both ways: createDockComponent
// goes from name to object, dockClassName from object back to name.
void registerDockClass(const std::type_info& type, const String& name, DockCreator creator) {
    DockComponentFactory::instance().registerClass(type, name, std::move(creator));
}

DockComponent* createDockComponent(const String& name) { return DockComponentFactory::instance().create(name); }

String dockClassName(const DockComponent& component) { return DockComponentFactory::instance().className(component); }

}  // namespace vorn
