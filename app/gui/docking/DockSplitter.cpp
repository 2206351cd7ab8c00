/*
 * Keeps up to two docked components on either side of a draggable sash. Sizes flow downwards:
 * setSizes() stores a request and its proportion, layout() clamps the two sizes to the children's
 * minimums and places first child, sash and second child, and a nested splitter receives its share
 * through setGeometry(). A drag flows upwards: the sash moves a hint through constrainSash() and
 * on the drop calls sashMoved(), which ends in setSizes() again. Setting content, replacing or
 * splitting a child and loading a layout go through reseat(), which keeps slots, orientation and
 * sash in step. updateSizeHints() reports the combined needs of both sides to whatever holds the
 * splitter.
 */
#include "app/gui/docking/DockSplitter.h"

#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockLayoutArchive.h"
#include "framework/core/Archive.h"
#include "framework/core/ArchiveTracked.h"
#include "framework/core/ClassRegistry.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/Stacking.h"

#include <wx/dcbuffer.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <utility>

namespace vorn {

CALVIX_REGISTER(registerDockClass(typeid(DockSplitter), String("DockSplitter"),
                                  [] { return static_cast<DockComponent*>(createDockSplitter()); }))

DockSplitter* createDockSplitter() { return new DockSplitter; }

int widenAcrossSplit(DockComponent* component, int extra) {
    if (!component || extra <= 0 || component->state() != DockState::Docked) return 0;
    DockComponent* child = component;
    // child trails p by one level, so at the split it is the direct child that holds the component
    // and shows which side to widen. Row splits and other containers are passed over. The first
    // column split decides: when it has no room the answer is 0 and the climb goes no further.
    for (DockComponent* p = component->parent(); p; child = p, p = p->parent()) {
        auto* split = dynamic_cast<DockSplitter*>(p);
        if (!split || split->orientation() != DockSplitter::Columns) continue;
        DockComponent* first = split->firstChild();
        DockComponent* second = split->secondChild();
        if (!first || !second || first->state() != DockState::Docked || second->state() != DockState::Docked)
            return 0;
        const bool isFirst = first == child;
        DockComponent* other = isFirst ? second : first;
        const int mine = isFirst ? split->size1() : split->size2();
        const int theirs = isFirst ? split->size2() : split->size1();
        // The other side (the documents, mostly) keeps its minimum and at
        // least half of the split.
        const int keep = std::max({0, other->layout().horz.min, (mine + theirs + 1) / 2});
        // With mine 300, theirs 700, a minimum of 200 on the other side and extra 400, keep is
        // 500, so 200 pixels are gained and both sides end at 500. The +1 above rounds the half up
        // in favour of the other side.
        const int gained = std::min(extra, theirs - keep);
        if (gained <= 0) return 0;
        if (isFirst)
            split->setSizes(mine + gained, theirs - gained);
        else
            split->setSizes(theirs - gained, mine + gained);
        return gained;
    }
    return 0;
}

namespace {

constexpr int kHintAlpha = 127;

// size1 / (size1 + size2); two empty sides share evenly.
double proportionOf(int size1, int size2) {
    // Adding as doubles keeps two large sizes from overflowing an int and makes the division below
    // a real one.
    const double total = double(size1) + double(size2);
    return total != 0 ? size1 / total : 0.5;
}

bool isDocked(const DockComponent* c) { return c && c->state() == DockState::Docked; }

// The first side's share of the available pixels. Plain truncation of
// available x (size1 / total) lost a pixel to rounding whenever the sizes
// already filled the space, so every re-seat would creep by one.
int shareOf(int available, double proportion) {
    // A size of 29 out of 100 shows the loss: 100 * 0.29 comes to just under 29 in floating point
    // and would truncate to 28. The small nudge brings it back to 29 and is far too small to lift
    // a real fraction to the next pixel.
    const double share = available * proportion;
    return int(share + (share >= 0 ? 1e-7 : -1e-7));
}

}  // namespace

// ---- names ----

void SplitOrientationNames::add(const String& word, int value) {
    // emplace leaves a word that is already held alone, while the assignment below replaces the
    // value's word, so the two maps treat repeats differently.
    wordToValue.emplace(word, value);
    valueToWord[value] = word;
}

int SplitOrientationNames::valueOf(const String& word) const {
    const auto it = wordToValue.find(word);
    return it == wordToValue.end() ? defaultValue : it->second;
}

String SplitOrientationNames::wordOf(int value) const {
    const auto it = valueToWord.find(value);
    return it == valueToWord.end() ? String() : it->second;
}

SplitOrientationNames& splitOrientationNames() {
    // Made once, also when two threads ask first; destroyed at exit.
    static SplitOrientationNames table;
    if (table.wordToValue.empty()) {
        table.defaultValue = DockSplitter::None;
        // The order counts, because the last word added for a value is the one written to layouts.
        // With "Vertical" after "Rows", new layouts would be saved with the older word.
        table.add(String("None"), DockSplitter::None);
        table.add(String("Vertical"), DockSplitter::Rows);
        table.add(String("Horizontal"), DockSplitter::Columns);
        table.add(String("Rows"), DockSplitter::Rows);
        table.add(String("Columns"), DockSplitter::Columns);
    }
    return table;
}

String splitOrientationName(int orientation) { return splitOrientationNames().wordOf(orientation); }

int splitOrientationFromName(const String& name) { return splitOrientationNames().valueOf(name); }

// ---- hint ----

DockSashHint::DockSashHint(wxWindow* parent, const wxRect& screenRect)
    : wxFrame(parent, wxID_ANY, wxString(), screenRect.GetPosition(), screenRect.GetSize(),
              wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT | wxFRAME_TOOL_WINDOW | wxFRAME_NO_TASKBAR, "DockSashHint") {
    gui::wx::keepFromWindowManager(this);
    SetBackgroundColour(*wxBLACK);
    wxWindow* top = parent ? wxGetTopLevelParent(parent) : nullptr;
    // The top-level parent is asked, not the hint itself. Without a parent the hint stays opaque.
    m_translucent = top && top->CanSetTransparent();
    if (m_translucent) SetTransparent(kHintAlpha);
    // Without a window manager a new frame may take the keyboard: Escape
    // still ends the drag as it does over the area.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        // Escape is swallowed only while a drag has a handler. Other keys are skipped so that
        // wxWidgets goes on processing them.
        gui::wx::DragEventHandler& drag = gui::wx::DragEventHandler::instance();
        if (event.GetKeyCode() == WXK_ESCAPE && drag.handler())
            drag.finishDrag(true);
        else
            event.Skip();
    });
}

// ---- sash ----

DockSash::DockSash(wxWindow* parent, IDockSashHandler* handler, int thickness, int orientation)
    : gui::wx::Panel(parent, wxString("DockSash"), wxNO_BORDER),
      m_orientation(orientation == wxVERTICAL ? wxVERTICAL : wxHORIZONTAL),
      m_thickness(thickness),
      m_handler(handler) {
    // wxAutoBufferedPaintDC needs this style. The system then no longer erases the background, so
    // onPaint() has to fill the whole bar itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Equal minimum and maximum sizes fix the thickness, and -1 leaves the length free for
    // layout() to set. The cursor points along the direction of travel, which is across the bar.
    if (m_orientation == wxHORIZONTAL) {
        SetMinSize(wxSize(-1, thickness));
        SetMaxSize(wxSize(-1, thickness));
        SetSize(wxSize(-1, thickness));
        SetCursor(wxCursor(wxCURSOR_SIZENS));
    } else {
        SetMinSize(wxSize(thickness, -1));
        SetMaxSize(wxSize(thickness, -1));
        SetSize(wxSize(thickness, -1));
        SetCursor(wxCursor(wxCURSOR_SIZEWE));
    }
    Bind(wxEVT_PAINT, &DockSash::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DockSash::onLeftDown, this);
}

DockSash::~DockSash() {
    // startDrag() was given this object as its handler, so a running drag must end while the sash
    // still exists. It ends as cancelled, so onDrop() does not report a new position.
    if (isDragging()) gui::wx::DragEventHandler::instance().finishDrag(true);
    destroyHint();
}

void DockSash::onPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(paintBackgroundColour()));
    dc.Clear();
}

void DockSash::onLeftDown(wxMouseEvent& event) {
    if (wxWindow* parent = GetParent()) parent->SetFocus();
    // The press is passed in screen coordinates because onDragMove() measures the mouse against a
    // sash position that is also kept in screen coordinates.
    gui::wx::startDrag(this, 1, ClientToScreen(event.GetPosition()), nullptr);
}

void DockSash::onDragStart(const wxPoint& point) {
    destroyHint();
    const wxPoint pressed = gui::wx::DragEventHandler::instance().info().startPosition;
    // Measuring from the press, not from the first movement, keeps the bar under the spot that was
    // gripped. A start position with both coordinates negative counts as not recorded, and the
    // current point is used instead.
    m_dragStart = pressed.x < 0 && pressed.y < 0 ? point : pressed;
    m_sashStart = GetScreenPosition();
    m_hint = new DockSashHint(this, wxRect(m_sashStart, GetSize()));
    m_hint->ShowWithoutActivating();
    onDragMove(point);
}

void DockSash::onDragMove(const wxPoint& point) {
    if (!m_hint) return;
    // Each move starts again from the original sash position, so clamping never adds up: a mouse
    // that leaves the allowed range and returns meets the bar at the same grip. With the sash at y
    // 200 and the press at 202, a mouse at 250 puts the hint at 248.
    wxPoint at = m_sashStart;
    if (m_orientation == wxHORIZONTAL)
        at.y += point.y - m_dragStart.y;
    else
        at.x += point.x - m_dragStart.x;
    if (m_handler) at = m_handler->constrainSash(at);
    m_hint->Move(at);
}

bool DockSash::onDrop(bool cancelled, const wxPoint&) {
    if (!cancelled && m_hint && m_handler) {
        // The position is read first, because destroyHint() clears the pointer. The hint goes
        // before the handler is told, as sashMoved() leads to a new layout and an immediate
        // repaint.
        const wxPoint at = m_hint->GetScreenPosition();
        destroyHint();
        m_handler->sashMoved(at);
    }
    destroyHint();
    return true;
}

// Covers a drag that ends without a drop. After onDrop() the hint is already gone and
// destroyHint() does nothing.
void DockSash::onDragEnd(bool, const wxPoint&) { destroyHint(); }

void DockSash::destroyHint() {
    if (!m_hint) return;
    DockSashHint* hint = m_hint;
    // The member is cleared first, so a repeated call finds nothing to destroy. Destroy() takes
    // the place of delete because wxWidgets puts off deleting a top-level window until its pending
    // events are done.
    m_hint = nullptr;
    hint->Destroy();
}

// ---- splitter ----

DockSplitter::DockSplitter() = default;

// The sash is a child window of the area's host and would otherwise outlive the splitter, still
// holding it as its handler.
DockSplitter::~DockSplitter() { destroySash(); }

String DockSplitter::kindName() const { return tr("Splitter"); }

void DockSplitter::getChildren(std::vector<DockComponent*>& out) {
    out.clear();
    if (DockComponent* c = m_first.get()) out.push_back(c);
    if (DockComponent* c = m_second.get()) out.push_back(c);
}

std::vector<RefCountedGuardedPtr<DockComponent>> DockSplitter::takeChildren() {
    // The references move into the result, which keeps the children alive once the slots are
    // empty. Slots and sash are cleared before any parent pointer changes, so code run by
    // setParent() finds a splitter that already holds nothing. A child that names another parent
    // by then keeps it.
    std::vector<RefCountedGuardedPtr<DockComponent>> taken;
    for (RefCountedGuardedPtr<DockComponent>* slot : {&m_first, &m_second}) {
        if (*slot) taken.push_back(std::move(*slot));
        slot->reset();
    }
    destroySash();
    for (const RefCountedGuardedPtr<DockComponent>& child : taken)
        if (child->parent() == this) child->setParent(nullptr);
    return taken;
}

int DockSplitter::childCount() const { return (m_first ? 1 : 0) + (m_second ? 1 : 0); }

DockComponent* DockSplitter::childAt(int index) const {
    DockComponent* first = m_first.get();
    DockComponent* second = m_second.get();
    // A lone child is found at index 0 whichever slot it sits in.
    if (index == 0) return first ? first : second;
    if (index == 1 && first && second) return second;
    return nullptr;
}

// Answers the slot, not the place among the children held: a lone child in the second slot gives
// 1, although childAt(0) returns it.
int DockSplitter::indexOfChild(DockComponent* child) const {
    if (!child) return -1;
    if (child == m_first.get()) return 0;
    if (child == m_second.get()) return 1;
    return -1;
}

int DockSplitter::extent() const { return isRows() ? layout().vert.size : layout().horz.size; }

int DockSplitter::mainPosition() const { return isRows() ? layout().vert.position : layout().horz.position; }

int DockSplitter::sashThickness() const {
    // Read from the window, so a sash that exists but is hidden still counts, while no sash gives
    // 0.
    const DockSash* sash = m_sash.get();
    if (!sash) return 0;
    return isRows() ? sash->GetSize().y : sash->GetSize().x;
}

void DockSplitter::destroySash() {
    if (DockSash* sash = m_sash.get()) {
        // The member is cleared and the handler removed before Destroy(), because the sash's
        // destructor may end a drag and must not call back into the splitter.
        m_sash.reset();
        sash->setHandler(nullptr);
        sash->Destroy();
    }
}

void DockSplitter::updateSashEnabled() {
    DockSash* sash = m_sash.get();
    DockArea* dockArea = area();
    if (sash && dockArea) sash->Enable(dockArea->resizeAllowed());
}

void DockSplitter::adopt(DockComponent* child) {
    child->setParent(this);
    child->setArea(area());
    // Only a docked child is made visible; one in another state keeps that state.
    if (child->state() == DockState::Docked) child->setVisible(true);
}

void DockSplitter::reseat(int orientation, RefCountedGuardedPtr<DockComponent> first,
                          RefCountedGuardedPtr<DockComponent> second) {
    // Read before the slots are overwritten. It tells a pair that is being re-seated from one that
    // has just come together, and only the latter has its sizes dealt out by priority below. The
    // former occupants are let go without a change to their parent, so callers detach them first.
    const bool hadBoth = m_first && m_second;
    m_first = std::move(first);
    m_second = std::move(second);
    m_orientation = orientation;
    if (DockComponent* c = m_first.get()) adopt(c);
    if (DockComponent* c = m_second.get()) adopt(c);

    // The bar lies across the split, so rows need a horizontal one. Any orientation other than
    // Rows, None included, is laid out as columns. A sash fixes its direction when it is made, so
    // one with the wrong direction is replaced.
    const int wanted = isRows() ? wxHORIZONTAL : wxVERTICAL;
    if (DockSash* sash = m_sash.get(); sash && sash->sashOrientation() != wanted) destroySash();
    wxWindow* host = areaWindow();
    if (!m_sash && host && m_first && m_second) {
        m_sash = new DockSash(host, this, DockSash::kThickness, wanted);
        updateSashEnabled();
    }

    int new1 = m_size1, new2 = m_size2;
    DockComponent* a = m_first.get();
    DockComponent* b = m_second.get();
    if (a && b) {
        // A child that has no size yet but knows its best size starts from that; otherwise the
        // slot's present size stands.
        const auto startSize = [this](DockComponent* c, int current) {
            const DockAxis& axis = isRows() ? c->layout().vert : c->layout().horz;
            return axis.size <= 0 && axis.best >= 0 ? axis.best : current;
        };
        new1 = startSize(a, m_size1);
        new2 = startSize(b, m_size2);
        // In a new pair the child with the lower priority gets its best size and the other one the
        // rest. With 200 each and the first side ahead, a best of 120 for the second gives 280 and
        // 120. Equal priorities keep the starting sizes. setSizes() then scales the pair to the
        // room there is.
        if (!hadBoth) {
            const int total = new1 + new2;
            const int pa = a->layout().priority, pb = b->layout().priority;
            const auto best = [this](DockComponent* c) { return (isRows() ? c->layout().vert : c->layout().horz).best; };
            if (pa > pb) {
                new2 = best(b);
                new1 = total - new2;
            } else if (pb > pa) {
                new1 = best(a);
                new2 = total - new1;
            }
        }
    }
    setSizes(new1, new2);
    if (DockArea* dockArea = area()) dockArea->emitChanged();
}

void DockSplitter::sizesFromProportion() {
    const int available = extent() - sashThickness();
    m_size1 = shareOf(available, m_proportion);
    // The second side takes the remainder, so the two always add up to the available pixels: 301
    // at a proportion of 0.5 gives 150 and 151.
    m_size2 = available - m_size1;
}

void DockSplitter::setSizes(int size1, int size2) {
    // The request is kept unscaled in the wanted sizes, while the working sizes are scaled to fill
    // the splitter. On an extent of 404 with a sash of 4, a request of 1 and 3 becomes 100 and
    // 300.
    m_size1 = m_wanted1 = size1;
    m_size2 = m_wanted2 = size2;
    m_proportion = proportionOf(size1, size2);
    sizesFromProportion();
    // Flag 2 tells nested splitters that a boundary next to them moved, which setGeometry()
    // handles differently from an ordinary resize.
    layout(2);
    if (DockArea* dockArea = area()) {
        dockArea->applyGeometry();
        if (wxWindow* host = dockArea->hostWindow()) {
            host->Refresh();
            host->Update();
        }
    }
}

void DockSplitter::clampSizes() {
    // Changes only the working sizes. The proportion and the wanted sizes stay as they were, so
    // being squeezed is not taken for a new choice.
    int s1 = std::max(0, m_size1), s2 = std::max(0, m_size2);
    const int whole = extent();
    const int available = whole - sashThickness();
    DockComponent* a = m_first.get();
    DockComponent* b = m_second.get();
    if (isDocked(a) && isDocked(b)) {
        const int min1 = isRows() ? a->layout().vert.min : a->layout().horz.min;
        const int min2 = isRows() ? b->layout().vert.min : b->layout().horz.min;
        // At most one minimum is enforced, the first side's before the second's. With 100 pixels
        // available and minimums of 70 and 60, sizes of 50 and 50 become 70 and 30.
        if (min1 >= 0 && s1 < min1) {
            s1 = min1;
            s2 = available - s1;
        } else if (min2 >= 0 && s2 < min2) {
            s2 = min2;
            s1 = available - s2;
        }
    }
    s1 = std::max(0, s1);
    s2 = std::max(0, s2);
    // Catches a minimum larger than the splitter. With 100 pixels beside a sash of 4, a first
    // minimum of 150 gives 150 and 0 at this point, and the first side is then cut to 100.
    if (s2 > available) {
        s2 = std::max(0, available);
        s1 = 0;
    } else if (s1 > whole) {
        s1 = std::max(0, available);
        s2 = 0;
    }
    m_size1 = s1;
    m_size2 = s2;
}

void DockSplitter::setGeometry(double x, double y, double width, double height, int flags) {
    const DockLayoutRecord& record = layout();
    // Copied by value, since record refers to the live layout record and the old numbers are still
    // needed for the comparison.
    const wxRect old(record.horz.position, record.vert.position, record.horz.size, record.vert.size);
    const wxRect now{int(x), int(y), int(width), int(height)};
    if (now == old) {
        // An unchanged rectangle is still laid out, because the children, their states or the
        // sizes may have changed inside it.
        layout(flags);
        return;
    }
    const int oldPos = isRows() ? old.y : old.x;
    const int newPos = isRows() ? now.y : now.x;
    const int oldExtent = isRows() ? old.height : old.width;
    const int newExtent = isRows() ? now.height : now.width;
    // Only a change along the split alters the two sizes; a change across it simply reaches both
    // children through layout().
    if ((oldPos != newPos || oldExtent != newExtent) && m_first && m_second) {
        const int d = newExtent - oldExtent;
        const int available = newExtent - sashThickness();
        // One side takes the whole difference and the other is worked out as the remainder.
        // Growing from 404 to 424 with a sash of 4, sizes of 250 and 150 become 270 and 150.
        const auto firstTakes = [&] {
            m_size1 += d;
            m_size2 = available - m_size1;
        };
        const auto secondTakes = [&] {
            m_size2 += d;
            m_size1 = available - m_size2;
        };
        // The side next to the moved edge takes the change, so this splitter's own sash stays
        // where it is on screen. If the left edge goes from 200 to 220 while the right edge stays,
        // the first side loses 20 pixels; if only the right edge moves, the second side takes it.
        if (flags == 2) {
            if (oldPos != newPos)
                firstTakes();
            else
                secondTakes();
        } else {
            const int p1 = m_first->layout().priority, p2 = m_second->layout().priority;
            // What the side that takes the change can spare, down to its least size.
            const auto spare = [this](DockComponent* c, int size) {
                const int min = isRows() ? c->layout().vert.min : c->layout().horz.min;
                return std::max(0, size - std::max(0, min));
            };
            if (p1 > p2) {
                firstTakes();
                // On growth, a second side that was squeezed below its wanted size gets room back
                // first. At 300 and 120 with 200 wanted, growing by 50 gives 350 and 120, then 80
                // pixels go back and leave 270 and 200. The first side never gives more than it
                // has above its minimum.
                if (d > 0 && m_size2 < m_wanted2) {
                    const int back = std::min(m_wanted2 - m_size2, spare(m_first.get(), m_size1));
                    m_size2 += back;
                    m_size1 -= back;
                }
            } else if (p2 > p1) {
                secondTakes();
                if (d > 0 && m_size1 < m_wanted1) {
                    const int back = std::min(m_wanted1 - m_size1, spare(m_second.get(), m_size2));
                    m_size1 += back;
                    m_size2 -= back;
                }
            } else {
                m_size1 = shareOf(available, m_proportion);
                m_size2 = available - m_size1;
            }
        }
        // Taken before layout() clamps the sizes, so the proportion does not pick up the effect of
        // a minimum.
        m_proportion = proportionOf(m_size1, m_size2);
    }
    // The base call comes first because layout() reads position and size from the record.
    DockComponent::setGeometry(x, y, width, height, flags);
    layout(flags);
}

void DockSplitter::layout(int flags) {
    // A lone child moves to the first slot, so the code below can take an empty first slot to mean
    // an empty splitter.
    if (!m_first && m_second) std::swap(m_first, m_second);
    if (!m_second) destroySash();
    if (!m_first) return;
    const DockLayoutRecord& r = layout();
    const int x = r.horz.position, y = r.vert.position, w = r.horz.size, h = r.vert.size;
    // Without an area to fill, the children keep their old geometry and the stored sizes are not
    // clamped down to nothing.
    if (w == 0 || h == 0) return;
    DockComponent* a = m_first.get();
    DockComponent* b = m_second.get();
    DockSash* sash = m_sash.get();
    // A single docked child gets the full rectangle, the sash's strip included. The two sizes are
    // left alone, so the boundary returns when the other side is docked again.
    if (!isDocked(a)) {
        if (isDocked(b)) b->setGeometry(x, y, w, h, flags);
        if (sash) sash->Hide();
    } else if (!isDocked(b)) {
        a->setGeometry(x, y, w, h, flags);
        if (sash) sash->Hide();
    } else {
        clampSizes();
        const int t = sashThickness();
        wxRect sashRect;
        if (isRows()) {
            // The three parts follow each other without a gap: from y 0 with a first size of 250
            // and a sash of 4, the sash starts at 250 and the second child at 254.
            a->setGeometry(x, y, w, m_size1, flags);
            sashRect = wxRect(x, y + m_size1, w, t);
            b->setGeometry(x, y + m_size1 + t, w, m_size2, flags);
        } else {
            a->setGeometry(x, y, m_size1, h, flags);
            sashRect = wxRect(x + m_size1, y, t, h);
            b->setGeometry(x + m_size1 + t, y, m_size2, h, flags);
        }
        if (sash) {
            DockArea* dockArea = area();
            // Children are placed in component coordinates, but the sash is a real window and
            // needs those of the host.
            sash->SetSize(dockArea ? dockArea->componentToWindow(sashRect) : sashRect);
            sash->Show(state() != DockState::Hidden && state() != DockState::AutoHide);
        }
    }
    // Placing one child may have disposed of the other.
    if (isDocked(m_first.get())) m_first->applyGeometry();
    if (isDocked(m_second.get())) m_second->applyGeometry();
}

void DockSplitter::updateSizeHints() {
    DockComponent* a = m_first.get();
    DockComponent* b = m_second.get();
    // The children go first, so the visibility test and the sums below work on their current
    // values.
    if (a) a->updateSizeHints();
    if (b) b->updateSizeHints();
    // The splitter follows its children: one docked child is enough to show it, and it hides when
    // none is docked.
    if (state() == DockState::Hidden && (isDocked(a) || isDocked(b)))
        setVisible(true);
    else if (state() != DockState::Hidden && !isDocked(a) && !isDocked(b))
        setState(DockState::Hidden);

    DockLayoutRecord& r = layout();
    for (DockAxis* axis : {&r.horz, &r.vert}) axis->min = axis->max = axis->best = 0;
    r.priority = 0;
    // A docked first child gives the base; a docked second one adds along
    // the split and widens across it.
    DockComponent* base = isDocked(a) ? a : nullptr;
    DockComponent* other = isDocked(b) ? b : nullptr;
    if (base) {
        const DockLayoutRecord& c = base->layout();
        r.horz.min = c.horz.min;
        r.horz.max = c.horz.max;
        r.horz.best = c.horz.best;
        r.vert.min = c.vert.min;
        r.vert.max = c.vert.max;
        r.vert.best = c.vert.best;
        r.priority = c.priority;
    }
    // Negative values become 0 so that the additions below start from a real size. A negative
    // maximum is kept and later gets no sash thickness added.
    for (DockAxis* axis : {&r.horz, &r.vert}) {
        axis->min = std::max(0, axis->min);
        axis->best = std::max(0, axis->best);
    }
    DockAxis& along = isRows() ? r.vert : r.horz;
    if (const DockSash* sash = m_sash.get(); sash && sash->IsShown()) {
        const int t = sashThickness();
        along.min += t;
        if (along.max >= 0) along.max += t;
    }
    if (other) {
        const DockLayoutRecord& c = other->layout();
        r.priority = std::max(r.priority, c.priority);
        const DockAxis& cAlong = isRows() ? c.vert : c.horz;
        const DockAxis& cAcross = isRows() ? c.horz : c.vert;
        DockAxis& across = isRows() ? r.horz : r.vert;
        // Along the split the needs add up, across it the larger one counts. Two columns with
        // minimums of 100 by 50 and 80 by 70 and a visible sash of 4 need 184 by 70.
        if (cAlong.min >= 0) along.min += cAlong.min;
        if (cAlong.best >= 0) along.best += cAlong.best;
        if (cAcross.min >= 0) across.min = std::max(across.min, cAcross.min);
        if (cAcross.best >= 0) across.best = std::max(across.best, cAcross.best);
    }
}

void DockSplitter::areaChanged(DockArea* oldArea, DockArea* newArea) {
    if (DockSash* sash = m_sash.get())
        if (wxWindow* host = newArea ? newArea->hostWindow() : nullptr)
            if (sash->GetParent() != host) sash->Reparent(host);
    // Without an area there is no host window to hold the sash.
    if (!newArea) destroySash();
    if (DockComponent* c = m_first.get()) c->setArea(newArea);
    if (DockComponent* c = m_second.get()) c->setArea(newArea);
    // A splitter filled before it had an area could not make a sash, so it is re-seated once a
    // host may exist. In a move from one area to another the existing sash has been re-parented
    // above.
    if (!oldArea && newArea) reseat(m_orientation, m_first, m_second);
    updateFlags();
}

void DockSplitter::updateFlags() {
    updateSashEnabled();
    if (DockComponent* c = m_first.get()) c->updateFlags();
    if (DockComponent* c = m_second.get()) c->updateFlags();
}

void DockSplitter::setContent(RefCountedGuardedPtr<DockComponent> content) {
    if (DockComponent* c = content.get()) {
        // The splitter takes over the content's state before adopting it, so hidden content does
        // not sit in a docked splitter.
        if (c->state() != state()) setState(c->state());
    }
    reseat(Columns, std::move(content), RefCountedGuardedPtr<DockComponent>());
}

void DockSplitter::replaceChild(RefCountedGuardedPtr<DockComponent> oldChild,
                                RefCountedGuardedPtr<DockComponent> newChild) {
    DockComponent* old = oldChild.get();
    if (!old) return;
    // Working on copies leaves the members untouched until reseat() changes everything together.
    // An empty newChild clears the slot, and layout() then moves the remaining child to the first
    // one.
    RefCountedGuardedPtr<DockComponent> first = m_first, second = m_second;
    if (first.get() == old)
        first = newChild;
    else if (second.get() == old)
        second = newChild;
    else
        return;
    if (old != newChild.get() && old->parent() == this) old->setParent(nullptr);
    reseat(m_orientation, std::move(first), std::move(second));
}

void DockSplitter::stateChanged(DockState newState, DockState) {
    if (DockSash* sash = m_sash.get())
        sash->Show(newState != DockState::Hidden && newState != DockState::AutoHide);
}

bool DockSplitter::canContain(DockComponent* other) {
    return (!m_first || !m_second) && DockSizer::canContain(other);
}

bool DockSplitter::insertChild(RefCountedGuardedPtr<DockComponent> child, int index) {
    DockComponent* c = child.get();
    if (!c || !canContain(c)) return false;
    // The child leaves its old parent before the slots are filled; the reference passed in keeps
    // it alive meanwhile.
    c->removeFromParent();
    // Index 0 puts the child in front and moves a present one to the second slot; any other index
    // puts it behind.
    if (index == 0) {
        if (m_first) m_second = std::move(m_first);
        m_first = child;
    } else {
        if (m_second) m_first = std::move(m_second);
        m_second = child;
    }
    c->setParent(this);
    c->setArea(area());
    return true;
}

void DockSplitter::dispose() {
    // Replacing or removing this splitter in its parent may release the last other reference, so
    // one is held until the function returns.
    RefCountedGuardedPtr<DockComponent> self(this);
    if (DockComponent* c = m_first.get()) c->dispose();
    if (DockComponent* c = m_second.get()) c->dispose();
    if (!m_first && m_second) std::swap(m_first, m_second);
    DockComponent* owner = parent();
    if (m_first && !m_second) {
        // The surviving child is taken out of its slot and detached before the owner puts it in
        // the splitter's place, so it is never held by two parents at once.
        RefCountedGuardedPtr<DockComponent> last = std::move(m_first);
        m_first.reset();
        destroySash();
        if (last->parent() == this) last->setParent(nullptr);
        if (owner)
            owner->replaceChild(self, last);
        else
            m_first = std::move(last);
    } else if (!m_first && !m_second) {
        removeFromParent();
    }
}

void DockSplitter::moveWindowsTo(DockedWindowList& list) {
    if (DockComponent* c = m_second.get()) c->moveWindowsTo(list);
    if (DockComponent* c = m_first.get()) c->moveWindowsTo(list);
}

DockComponent* DockSplitter::hitTest(int x, int y, DockComponent* excluded) {
    // An excluded splitter excludes everything inside it. The splitter never answers itself, so a
    // point on the sash gives nullptr.
    if (excluded == this || !DockComponent::hitTest(x, y, nullptr)) return nullptr;
    for (DockComponent* c : {m_first.get(), m_second.get()})
        if (isDocked(c))
            if (DockComponent* hit = c->hitTest(x, y, excluded)) return hit;
    return nullptr;
}

gui::wx::Icon DockSplitter::icon() const {
    return gui::wx::FindPng(String(m_orientation == Columns ? "split-cols.png" : "split-rows.png"));
}

void DockSplitter::show(bool visible) {
    if (isDocked(m_second.get())) m_second->setVisible(visible);
    if (isDocked(m_first.get())) m_first->setVisible(visible);
    if (DockSash* sash = m_sash.get()) sash->Show(visible);
}

bool DockSplitter::activateWindow(wxWindow* window) {
    return (m_first && m_first->activateWindow(window)) || (m_second && m_second->activateWindow(window));
}

bool DockSplitter::activateInfo(DockedWindowInfo* info) {
    return (m_first && m_first->activateInfo(info)) || (m_second && m_second->activateInfo(info));
}

DockComponent* DockSplitter::findComponentOfInfo(DockedWindowInfo* info) {
    DockComponent* found = m_first ? m_first->findComponentOfInfo(info) : nullptr;
    if (!found && m_second) found = m_second->findComponentOfInfo(info);
    return found;
}

DockComponent* DockSplitter::findComponentOfWindow(wxWindow* window) {
    DockComponent* found = m_first ? m_first->findComponentOfWindow(window) : nullptr;
    if (!found && m_second) found = m_second->findComponentOfWindow(window);
    return found;
}

bool DockSplitter::split(RefCountedGuardedPtr<DockComponent> component, int position) {
    if (m_first && m_second) return false;
    // The first component fills the splitter, and position has no effect yet.
    if (!m_first && !m_second) {
        setContent(std::move(component));
        return true;
    }
    if (!m_first) std::swap(m_first, m_second);
    const int whole = extent();
    // Equal halves are only a starting point: reseat() may put best sizes in their place, and
    // setSizes() fits the pair into the room beside the sash.
    m_size1 = whole / 2;
    m_size2 = whole - m_size1;
    switch (position) {
    case DockTop: reseat(Rows, std::move(component), m_first); return true;
    case DockLeft: reseat(Columns, std::move(component), m_first); return true;
    case DockRight: reseat(Columns, m_first, std::move(component)); return true;
    case DockBottom: reseat(Rows, m_first, std::move(component)); return true;
    default: return false;
    }
}

// ---- sash handler ----

wxPoint DockSplitter::toComponent(const wxPoint& screenPoint) const {
    // Goes from screen to host window to component coordinates; toScreen() takes the same steps
    // backwards. The one-pixel rectangle only carries the point through the area's conversion,
    // which works on rectangles.
    wxPoint p = screenPoint;
    DockArea* dockArea = area();
    if (wxWindow* host = areaWindow()) p = host->ScreenToClient(p);
    if (dockArea) p = dockArea->windowToComponent(wxRect(p, wxSize(1, 1))).GetPosition();
    return p;
}

wxPoint DockSplitter::toScreen(const wxPoint& componentPoint) const {
    wxPoint p = componentPoint;
    DockArea* dockArea = area();
    if (dockArea) p = dockArea->componentToWindow(wxRect(p, wxSize(1, 1))).GetPosition();
    if (wxWindow* host = areaWindow()) p = host->ClientToScreen(p);
    return p;
}

wxPoint DockSplitter::constrainSash(const wxPoint& screenPoint) {
    wxPoint p = toComponent(screenPoint);
    const DockLayoutRecord& r = layout();
    const bool rows = isRows();
    // v refers into p, so only the coordinate along the split is limited and the other passes
    // through unchanged.
    int& v = rows ? p.y : p.x;
    const int start = rows ? r.vert.position : r.horz.position;
    const int size = rows ? r.vert.size : r.horz.size;
    const auto minOf = [rows](const DockComponent* c) {
        return c ? (rows ? c->layout().vert.min : c->layout().horz.min) : -1;
    };
    const int min1 = minOf(m_first.get()), min2 = minOf(m_second.get());
    // From a start of 0 with a size of 404, minimums of 100 and 80 and a sash of 4, the sash may
    // stand between 100 and 320. A negative minimum counts as none.
    const int lowest = min1 >= 0 ? start + min1 : start;
    if (v > lowest) {
        const int highest = start + size - (min2 >= 0 ? min2 : 0) - sashThickness();
        if (v > highest) v = highest;
    } else {
        v = lowest;
    }
    return toScreen(p);
}

void DockSplitter::sashMoved(const wxPoint& screenPoint) {
    // Constrained again, so the sizes keep to the range whatever point is passed in. The second
    // size is the remainder beside the sash, so the pair already fills the splitter and setSizes()
    // leaves the boundary where it was dropped.
    const wxPoint p = toComponent(constrainSash(screenPoint));
    const DockLayoutRecord& r = layout();
    const int t = sashThickness();
    int s1, s2;
    if (isRows()) {
        s1 = p.y - r.vert.position;
        s2 = r.vert.size - t - s1;
    } else {
        s1 = p.x - r.horz.position;
        s2 = r.horz.size - t - s1;
    }
    setSizes(s1, s2);
}

// ---- layouts ----

void DockSplitter::serialize(Archive& ar) {
    DockSizer::serialize(ar);
    int orientation = m_orientation;
    // Binary archives hold the number, others the word. A missing word leaves the present
    // orientation, and an unknown one reads as None.
    if (ar.isBinary()) {
        archiveIntAttribute(ar, L"split", orientation);
    } else {
        String name = ar.isLoading() ? String() : splitOrientationName(m_orientation);
        if (archiveStringAttribute(ar, L"split", name) && ar.isLoading()) orientation = splitOrientationFromName(name);
    }
    archiveDoubleAttribute(ar, L"proportion", m_proportion);
    archiveIntAttribute(ar, L"size1", m_size1);
    archiveIntAttribute(ar, L"size2", m_size2);
    if (!ar.isLoading()) {
        std::vector<RefCountedGuardedPtr<DockComponent>> both{m_first, m_second};
        serializeComponentList(ar, both, area(), this);
        return;
    }
    std::vector<RefCountedGuardedPtr<DockComponent>> read;
    serializeComponentList(ar, read, area(), this);
    RefCountedGuardedPtr<DockComponent> first, second;
    if (read.size() > 0) first = read[0];
    if (read.size() > 1) second = read[1];
    // A number outside the known orientations is replaced before it reaches reseat().
    if (orientation < None || orientation > Columns) orientation = None;
    for (DockComponent* c : {first.get(), second.get()})
        if (c && c->state() != DockState::Docked) c->setVisible(false);
    const double proportion = m_proportion;
    // The loaded sizes pass through here to setSizes() and so become the wanted sizes, unless a
    // child without a size brings its own best.
    reseat(orientation, std::move(first), std::move(second));
    // Re-seating made the proportion of the sizes at hand; the stored one
    // decides once the splitter has its size.
    m_proportion = proportion;
}

}  // namespace vorn
