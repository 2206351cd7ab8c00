/*
 * Divides a sizer's rectangle among an ordered list of dock components, in one row or one column.
 * Size hints travel up: updateSizeHints refreshes the children, has buildItems turn their styles
 * and records into items, and stores the totals as this sizer's own hints. Geometry travels down:
 * setGeometry stores the rectangle and calls layout, which calls setGeometry on the children;
 * applyGeometry repeats the layout and passes itself on. List entries can go dead, so loops test
 * get() first.
 */
#include "app/gui/docking/DockSizer.h"

#include "app/gui/docking/DockArea.h"
#include "framework/core/ClassRegistry.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyAccessor.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/gui/controls/IconResources.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace vorn {

// These strings are the class names a stored layout is read back by; after renaming one,
// components saved under the old name can no longer be created and are skipped.
CALVIX_REGISTER(registerDockClass(typeid(DockHBoxSizer), String("DockHBoxSizer"),
                                  [] { return static_cast<DockComponent*>(createDockHBoxSizer()); }))
CALVIX_REGISTER(registerDockClass(typeid(DockVBoxSizer), String("DockVBoxSizer"),
                                  [] { return static_cast<DockComponent*>(createDockVBoxSizer()); }))

DockVBoxSizer* createDockVBoxSizer() { return new DockVBoxSizer; }
DockHBoxSizer* createDockHBoxSizer() { return new DockHBoxSizer; }

namespace {

// Stands for "no maximum" in the layout arithmetic. Being finite, it can be summed and compared
// like a real limit.
constexpr double kUnbounded = 1e9;

// The style keys of one direction.
struct DirectionKeys {
    const char* min;
    const char* max;
    const char* best;
    const char* shrink;
    const char* grow;
};
constexpr DirectionKeys kWidthKeys{"min_width", "max_width", "best_width", "layout_shrink_x", "layout_grow_x"};
constexpr DirectionKeys kHeightKeys{"min_height", "max_height", "best_height", "layout_shrink_y", "layout_grow_y"};

// A length in whole pixels, or fallback when the key is absent. Callers take a negative result as
// unset: 12.9 pixels gives 12, while 3e9 gives INT32_MIN and so counts as no limit.
int32_t readLength(const gui::wx::StyleSheet& sheet, gui::wx::StyleContext& context, const char* key,
                   int32_t fallback) {
    const gui::wx::StyleValue* value = sheet.lookup(key);
    if (!value) return fallback;
    const double pixels = std::trunc(value->toPixels(context));
    // Negated so that NaN, which fails both comparisons, also returns here and does not reach the
    // cast, whose result would be undefined.
    if (!(pixels >= double(INT32_MIN) && pixels <= double(INT32_MAX))) return INT32_MIN;
    return int32_t(pixels);
}

// An absent key counts as factor 1, so children share growing and shrinking equally unless styled
// otherwise; 0 opts out.
double readFactor(const gui::wx::StyleSheet& sheet, const char* key) {
    const gui::wx::StyleValue* value = sheet.lookup(key);
    return value ? value->number : 1.0;
}

// Beyond the 32-bit range reads as unbounded.
int32_t toRecordValue(double value) {
    const double t = std::trunc(value);
    if (!(t >= double(INT32_MIN) && t <= double(INT32_MAX))) return INT32_MIN;
    return int32_t(t);
}

void writeLength(gui::wx::StyleSheet& sheet, const char* key, double pixels) {
    if (pixels >= 1e8)
        sheet.setOrRemove(key, std::string());
    else
        sheet.setLength(key, pixels);
}

void writeFlag(gui::wx::StyleSheet& sheet, const char* key, bool on) { sheet.setOrRemove(key, on ? "1" : ""); }

}  // namespace

// ---- sizer ----

DockSizer::DockSizer() {
    m_defaults.set("layout_spacing", std::string("5dp"));
    setStyleFallback(&m_defaults);
}

// m_defaults is destroyed before the base class, so the base must stop pointing at it first.
DockSizer::~DockSizer() { setStyleFallback(nullptr); }

// Appends without clearing out and skips dead entries, so positions in out can differ from the
// indexes childAt takes.
void DockSizer::getChildren(std::vector<DockComponent*>& out) {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get()) out.push_back(c);
}

std::vector<RefCountedGuardedPtr<DockComponent>> DockSizer::takeChildren() { return std::exchange(m_children, {}); }

DockComponent* DockSizer::childAt(int index) const {
    if (index < 0 || index >= int(m_children.size())) return nullptr;
    return m_children[size_t(index)].get();
}

void DockSizer::applyGeometry() {
    if (!area()) return;
    layout(0);
    // Walks a copy, since a call into a child may change m_children and invalidate the iterators;
    // the other copies here do the same.
    const auto children = m_children;
    for (const RefCountedGuardedPtr<DockComponent>& child : children)
        if (DockComponent* c = child.get()) c->applyGeometry();
}

// The base call comes first, because layout works from the stored record and not from these
// arguments.
void DockSizer::setGeometry(double x, double y, double width, double height, int flags) {
    DockComponent::setGeometry(x, y, width, height, flags);
    layout(flags);
}

void DockSizer::areaChanged(DockArea*, DockArea* newArea) {
    const auto children = m_children;
    for (const RefCountedGuardedPtr<DockComponent>& child : children)
        if (DockComponent* c = child.get()) c->setArea(newArea);
    updateFlags();
}

void DockSizer::updateFlags() {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get()) c->updateFlags();
}

// Matches the old child by object. An empty newChild makes this a removal, as removeDeadEntries
// then sweeps out the emptied entry. If old is null or not in the list, nothing is replaced, but
// the layout is still redone. The pointers come by value, so a caller may pass an entry of
// m_children itself.
void DockSizer::replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                             RefCountedGuardedPtr<DockComponent> newChild) {
    DockComponent* old = oldChild.get();
    bool replaced = false;
    for (RefCountedGuardedPtr<DockComponent>& entry : m_children)
        if (old && entry.get() == old) {
            entry = newChild;
            replaced = true;
        }
    removeDeadEntries();
    if (replaced) {
        // A removed child is a root again, so it may be placed anywhere.
        if (old && old != newChild.get() && old->parent() == this) old->setParent(nullptr);
        if (DockComponent* c = newChild.get()) {
            c->setParent(this);
            c->setArea(area());
        }
    }
    if (area()) {
        applyGeometry();
        notifyLayoutChanged();
    }
}

bool DockSizer::drop(IDragDockSource* source, int position) {
    DockArea* dockArea = area();
    return dockArea && dockArea->dock(source, this, position);
}

// Adds child in front of the entry now at index, or at the end when index is negative or too
// large. A child already here is only moved; a new one leaves its old parent first and then takes
// on this sizer's area and visibility.
bool DockSizer::insertChild(RefCountedGuardedPtr<DockComponent> child, int index) {
    DockComponent* c = child.get();
    if (!c || !canContain(c)) return false;
    const int count = int(m_children.size());
    const int point = index >= 0 && index < count ? index : count;
    const auto at = std::find_if(m_children.begin(), m_children.end(),
                                 [c](const RefCountedGuardedPtr<DockComponent>& e) { return e.get() == c; });
    if (at == m_children.end()) {
        c->removeFromParent();
        m_children.insert(m_children.begin() + std::min(point, int(m_children.size())), child);
        c->setParent(this);
        c->setArea(area());
        c->setVisible(isVisible());
    } else {
        const int from = int(at - m_children.begin());
        m_children.erase(at);
        // Erasing the child shifts later entries down by one, so a target behind it shifts too. In
        // A B C D, moving A to index 2 gives point 2 and to 1: B A C D, still in front of C.
        const int to = std::min(point > from ? point - 1 : point, int(m_children.size()));
        m_children.insert(m_children.begin() + to, child);
    }
    if (area()) {
        applyGeometry();
        notifyLayoutChanged();
    }
    return true;
}

// Refusing the sizer itself and its ancestors keeps the tree free of loops.
bool DockSizer::canContain(DockComponent* other) { return other && other != this && !other->isAncestorOf(this); }

void DockSizer::dispose() {
    // A child that disposes of itself leaves the list meanwhile.
    const auto children = m_children;
    for (const RefCountedGuardedPtr<DockComponent>& child : children)
        if (DockComponent* c = child.get()) c->dispose();
    removeDeadEntries();
}

void DockSizer::moveWindowsTo(DockedWindowList& list) {
    const auto children = m_children;
    for (const RefCountedGuardedPtr<DockComponent>& child : children)
        if (DockComponent* c = child.get()) c->moveWindowsTo(list);
}

// Never returns the sizer itself: a point in the padding or spacing gives null. The base result is
// used only as a yes or no.
DockComponent* DockSizer::hitTest(int x, int y, DockComponent* excluded) {
    if (excluded == this || !DockComponent::hitTest(x, y, nullptr)) return nullptr;
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get())
            if (DockComponent* hit = c->hitTest(x, y, excluded)) return hit;
    return nullptr;
}

String DockSizer::title() const { return m_titleText.empty() ? kindName() : m_titleText; }

void DockSizer::show(bool visible) {
    const auto children = m_children;
    for (const RefCountedGuardedPtr<DockComponent>& child : children)
        if (DockComponent* c = child.get()) c->setVisible(visible);
}

bool DockSizer::activateWindow(wxWindow* window) {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get())
            if (c->activateWindow(window)) return true;
    return false;
}

bool DockSizer::activateInfo(DockedWindowInfo* info) {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get())
            if (c->activateInfo(info)) return true;
    return false;
}

// Compares with the stored text, not with title(): on an untitled sizer, the displayed kind name
// counts as new text and is stored.
bool DockSizer::setTitle(const String& text) {
    if (text == m_titleText) return false;
    m_titleText = text;
    notifyLayoutChanged();
    return true;
}

int DockSizer::indexOfChild(DockComponent* child) const {
    if (!child) return -1;
    for (size_t i = 0; i < m_children.size(); ++i)
        if (m_children[i].get() == child) return int(i);
    return -1;
}

void DockSizer::setShowTitleBar(bool shown) {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get()) c->setShowTitleBar(shown);
}

void DockSizer::setShowBorder(bool shown) {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get()) c->setShowBorder(shown);
}

bool DockSizer::showTitleBar() const {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get())
            if (c->showTitleBar()) return true;
    return false;
}

bool DockSizer::showBorder() const {
    for (const RefCountedGuardedPtr<DockComponent>& child : m_children)
        if (DockComponent* c = child.get())
            if (c->showBorder()) return true;
    return false;
}

namespace {

// The title as the property reaches it: through the sizer's own title
// operations, nothing while the sizer is gone.
struct SizerTitleAccessor {
    using ValueType = String;
    GuardedPtr<DockSizer> sizer;
    String get() const {
        DockSizer* target = sizer.get();
        return target ? target->title() : String();
    }
    void set(const String& text) const {
        if (DockSizer* target = sizer.get()) target->setTitle(text);
    }
};

}  // namespace

RCPtr<Property> DockSizer::makeTitleProperty(const String& description, DockSizer* sizer) {
    return RCPtr<Property>(new Property2<SizerTitleAccessor, StringPropertyPolicy>(
        makePropertyDescription(String("title"), tr("Title"), description), StringPropertyPolicy(),
        SizerTitleAccessor{GuardedPtr<DockSizer>(sizer)}));
}

void DockSizer::defineProperties(PropertyModel& model) {
    PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    model.addProperty(makeTitleProperty(tr("Name of the sizer"), this), appearance);
    DockComponent::defineProperties(model);
}

void DockSizer::notifyLayoutChanged() {
    if (DockArea* dockArea = area()) dockArea->emitChanged();
}

void DockSizer::removeDeadEntries() {
    std::erase_if(m_children, [](const RefCountedGuardedPtr<DockComponent>& e) { return !e; });
}

// ---- box sizer ----

DockBoxSizer::DockBoxSizer(int orientation) : m_orientation(orientation == 8 ? 8 : 4) {}

// Rebuilds m_items from the live children and returns the preferred main length, m_gaps included.
// layout alters sizeMain and flexMain, so it must start from fresh items. They hold bare pointers,
// valid only while the children live.
double DockBoxSizer::buildItems(gui::wx::StyleContext& context) {
    m_spacingPixels = layoutSpacing(context);
    m_paddingPixels = padding(context);
    std::vector<DockComponent*> live;
    getChildren(live);
    const size_t n = live.size();
    // Padding at both ends plus spacing between neighbours: padding 2, spacing 5 and three
    // children give 4 + 10 = 14. Testing n keeps the unsigned n - 1 from wrapping.
    m_gaps = 2 * m_paddingPixels + (n > 0 ? double(n - 1) * m_spacingPixels : 0.0);
    m_items.assign(n, DockBoxSizerItem());
    const DirectionKeys& mainKeys = isRow() ? kWidthKeys : kHeightKeys;
    const DirectionKeys& crossKeys = isRow() ? kHeightKeys : kWidthKeys;
    double total = m_gaps;
    for (size_t i = 0; i < n; ++i) {
        DockComponent* child = live[i];
        DockBoxSizerItem& item = m_items[i];
        item.component = child;
        const DockLayoutRecord& record = child->layout();
        item.axis = isRow() ? record.horz : record.vert;
        DockAxis cross = isRow() ? record.vert : record.horz;
        const wxSize decoration = child->decorationSize();
        const int mainDecoration = isRow() ? decoration.x : decoration.y;
        const int crossDecoration = isRow() ? decoration.y : decoration.x;
        const gui::wx::StyleSheet& sheet = child->styleSheet();

        DockAxis& axis = item.axis;
        axis.min = readLength(sheet, context, mainKeys.min, axis.min);
        axis.max = readLength(sheet, context, mainKeys.max, axis.max);
        axis.best = readLength(sheet, context, mainKeys.best, axis.best);
        item.shrinkMain = readFactor(sheet, mainKeys.shrink);
        item.growMain = readFactor(sheet, mainKeys.grow);
        // Decoration is added to set lengths only; an unset -1 plus a decoration of 4 would turn
        // into a real limit of 3.
        for (int32_t* v : {&axis.min, &axis.max, &axis.best})
            if (*v >= 0) *v += mainDecoration;

        int32_t crossMin = readLength(sheet, context, crossKeys.min, cross.min);
        int32_t crossMax = readLength(sheet, context, crossKeys.max, cross.max);
        int32_t crossBest = readLength(sheet, context, crossKeys.best, cross.best);
        item.shrinkCross = readFactor(sheet, crossKeys.shrink);
        item.growCross = readFactor(sheet, crossKeys.grow);
        for (int32_t* v : {&crossMin, &crossMax, &crossBest})
            if (*v >= 0) *v += crossDecoration;

        // Main: a maximum below the minimum wins; a factor of 0 pins the size.
        if (axis.min < 0) axis.min = 0;
        // An unset best is negative and so gives way to the minimum: min 40 without a best yields
        // 40.
        axis.size = std::max(axis.best, axis.min);
        if (axis.max < 0) {
            item.maxMain = kUnbounded;
        } else {
            item.maxMain = axis.max;
            axis.size = std::min(axis.size, axis.max);
        }
        if (item.shrinkMain == 0) axis.min = axis.size;
        if (item.growMain == 0) axis.max = axis.size;
        item.sizeMain = axis.size;
        item.minMain = axis.min;

        // Nothing is shared out across, so here the factors matter only as zero or not: shrink 0
        // raises the minimum to the best size, and grow 0 without a maximum caps the child there.
        // With best 50 and grow 0, a row 200 high leaves the child 50 high.
        if (crossMin < 0) crossMin = 0;
        crossBest = std::max(crossBest, crossMin);
        if (crossMax >= 0) {
            item.maxCross = crossMax;
            crossBest = std::min(crossBest, crossMax);
        } else {
            item.maxCross = item.growCross == 0 ? double(crossBest) : kUnbounded;
        }
        item.bestCross = crossBest;
        item.minCross = item.shrinkCross != 0 ? double(crossMin) : double(crossBest);

        // A child takes part only if a factor is nonzero and its limits leave room to move; with
        // minimum, preferred and maximum all 100 it stays out.
        item.flexMain = (item.growMain != 0 || item.shrinkMain != 0) &&
                        !(item.maxMain == item.minMain && item.minMain == item.sizeMain);
        item.flexCross = (item.growCross != 0 || item.shrinkCross != 0) &&
                         !(item.maxCross == item.minCross && item.minCross == item.bestCross);
        total += item.sizeMain;
    }
    return total;
}

// Children go first, because buildItems reads the hints they leave behind. The totals go into the
// defaults sheet, for an enclosing sizer, and into the record, for layout and the sizer adapter.
void DockBoxSizer::updateSizeHints() {
    std::vector<DockComponent*> live;
    getChildren(live);
    for (DockComponent* child : live) child->updateSizeHints();
    gui::wx::StyleContext context = styleContext();
    const double best = buildItems(context);

    double mainMin = m_gaps, mainMax = m_gaps;
    double largestMinCross = 0, largestBestCross = 0, crossBound = kUnbounded;
    bool anyFlexMain = false, anyGrowMain = false, anyShrinkMain = false;
    bool anyFlexCross = false, anyGrowCross = false, anyShrinkCross = false;
    for (const DockBoxSizerItem& item : m_items) {
        mainMin += item.minMain;
        mainMax += item.maxMain;
        // Must be updated before crossBound, which rests on it. With minima 20 and 80 and maxima
        // 100 and 60, the bound becomes 100, then 60, and is lifted to 80.
        largestMinCross = std::max(largestMinCross, item.minCross);
        largestBestCross = std::max(largestBestCross, item.bestCross);
        // The cross maximum never falls below the cross minimum.
        crossBound = std::max(std::min(crossBound, item.maxCross), largestMinCross);
        anyFlexMain |= item.flexMain;
        anyGrowMain |= item.growMain != 0;
        anyShrinkMain |= item.shrinkMain != 0;
        anyFlexCross |= item.flexCross;
        anyGrowCross |= item.growCross != 0;
        anyShrinkCross |= item.shrinkCross != 0;
    }
    // Only the cross values need the padding added; the main totals already have it through
    // m_gaps.
    const double inset = 2 * m_paddingPixels;
    const double crossMin = inset + largestMinCross;
    const double crossBest = inset + largestBestCross;
    const double crossMax = inset + crossBound;

    const DirectionKeys& mainKeys = isRow() ? kWidthKeys : kHeightKeys;
    const DirectionKeys& crossKeys = isRow() ? kHeightKeys : kWidthKeys;
    gui::wx::StyleSheet& sheet = defaults();
    writeLength(sheet, mainKeys.min, mainMin);
    writeLength(sheet, mainKeys.max, mainMax);
    writeLength(sheet, mainKeys.best, best);
    writeFlag(sheet, mainKeys.shrink, anyFlexMain && anyShrinkMain);
    writeFlag(sheet, mainKeys.grow, anyFlexMain && anyGrowMain);
    writeLength(sheet, crossKeys.min, crossMin);
    writeLength(sheet, crossKeys.max, crossMax);
    writeLength(sheet, crossKeys.best, crossBest);
    writeFlag(sheet, crossKeys.shrink, anyFlexCross && anyShrinkCross);
    writeFlag(sheet, crossKeys.grow, anyFlexCross && anyGrowCross);

    DockAxis& mainAxis = isRow() ? layout().horz : layout().vert;
    DockAxis& crossAxis = isRow() ? layout().vert : layout().horz;
    mainAxis.min = toRecordValue(mainMin);
    mainAxis.max = toRecordValue(mainMax);
    mainAxis.best = toRecordValue(best);
    crossAxis.min = toRecordValue(crossMin);
    crossAxis.max = toRecordValue(crossMax);
    crossAxis.best = toRecordValue(crossBest);
    // A size below the new minimum is raised to it, so 80 with minimum 120 becomes 120 and the
    // children may extend past the room the sizer was given.
    for (DockAxis* a : {&layout().horz, &layout().vert})
        if (a->min >= 0 && a->size < a->min) a->size = a->min;
}

// updateSizeHints runs before the axes are read, since it can change both their size and their
// maximum.
void DockBoxSizer::layout(int flags) {
    if (childCount() == 0) return;
    updateSizeHints();
    const DockAxis& mainAxis = isRow() ? layout().horz : layout().vert;
    const DockAxis& crossAxis = isRow() ? layout().vert : layout().horz;
    double available = mainAxis.size;
    if (mainAxis.max >= 0) available = std::min(available, double(mainAxis.max));

    gui::wx::StyleContext context = styleContext();
    const double preferred = buildItems(context);
    // One layout either grows or shrinks: a preferred 300 in 250 uses the shrink factors, in 400
    // the grow factors. A zero factor in that direction freezes the child at its preferred size.
    const bool shrinking = preferred > available;
    for (DockBoxSizerItem& item : m_items) {
        item.weight = shrinking ? item.shrinkMain : item.growMain;
        if (item.weight == 0) item.flexMain = false;
    }

    // Each round shares the remaining room on top of the sizes reached so far. Say three children
    // prefer 100 with grow 1, the first has maximum 120, and 600 is available without gaps. Round
    // one makes them 200 and cuts the first to 120; round two shares 600 - 520 = 80, ending at
    // 120, 240 and 240. Another round requires a newly frozen child, so the loop ends.
    for (;;) {
        bool clamped = false;
        double weights = 0, used = m_gaps;
        bool anyActive = false;
        for (const DockBoxSizerItem& item : m_items) {
            used += item.sizeMain;
            if (item.flexMain) {
                weights += item.weight;
                anyActive = true;
            }
        }
        if (!anyActive || weights == 0) break;
        const double remaining = available - used;
        for (DockBoxSizerItem& item : m_items) {
            if (!item.flexMain) continue;
            // remaining is negative when shrinking. Factors alone decide, not the child's size:
            // -60 over factors 1 and 2 takes away 20 and 40.
            double s = item.sizeMain + remaining * item.weight / weights;
            if (s >= item.maxMain) {
                s = item.maxMain;
                item.flexMain = false;
                clamped = true;
            }
            if (item.minMain >= s) {
                s = item.minMain;
                item.flexMain = false;
                clamped = true;
            }
            item.sizeMain = s;
        }
        // Go on only if a child hit a limit and so changed what the others can get; the tolerance
        // stops the loop once just rounding noise was shared.
        if (!(std::fabs(remaining) >= 0.000001 && clamped)) break;
    }

    double x = layout().horz.position + m_paddingPixels;
    double y = layout().vert.position + m_paddingPixels;
    const double innerCross = crossAxis.size - 2 * m_paddingPixels;
    for (const DockBoxSizerItem& item : m_items) {
        DockComponent* child = item.component;
        double cross = std::min(innerCross, item.maxCross);
        const int32_t recordCrossMax = isRow() ? child->layout().vert.max : child->layout().horz.max;
        if (recordCrossMax >= 0) cross = std::min(cross, double(recordCrossMax));
        const double width = isRow() ? item.sizeMain : cross;
        const double height = isRow() ? cross : item.sizeMain;
        const double right = x + width;
        const double bottom = y + height;
        // Edges are cut to whole pixels; the sums carry rounding noise (a
        // grown item's size is the free room less sizes with fractions),
        // which must not cost a pixel: 519.9999999 is the edge 520.
        const auto edge = [](double at) { return std::floor(at + 1e-6); };
        // Sizes are differences of cut edges, so fractions open no gaps: two children of 50.5 from
        // 0 without spacing get edges 0, 50 and 101, hence widths 50 and 51.
        const double left = edge(x), top = edge(y);
        child->setGeometry(left, top, edge(right) - left, edge(bottom) - top, flags);
        if (isRow())
            x = right + m_spacingPixels;
        else
            y = bottom + m_spacingPixels;
    }
}

gui::wx::Icon DockHBoxSizer::icon() const { return gui::wx::FindPng(String("sizer-column.png")); }

gui::wx::Icon DockVBoxSizer::icon() const { return gui::wx::FindPng(String("sizer-row.png")); }

}  // namespace vorn
