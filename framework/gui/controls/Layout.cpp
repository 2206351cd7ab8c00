#include "framework/gui/controls/Layout.h"

#include "framework/gui/controls/DpiScaling.h"

#include <wx/app.h>
#include <wx/dcscreen.h>
#include <wx/settings.h>
#include <wx/window.h>

#include <algorithm>
#include <atomic>

namespace vorn::gui::wx {

int defaultSpacing() {
    // Thread-safe one-time initialisation; later DPI changes are not followed.
    static const int spacing = dpiScalePercent(wxTheApp ? wxTheApp->GetTopWindow() : nullptr) * 5 / 100;
    return spacing;
}

int cachedGuiFontMetric() {
    static std::atomic<int> metric{-1};
    int value = metric.load(std::memory_order_relaxed);
    if (value < 0) {
        wxScreenDC dc;
        dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
        value = dc.GetTextExtent("Tp").GetHeight();
        metric.store(value, std::memory_order_relaxed);
    }
    return value;
}

int gapFor(wxWindow* window) { return dpiScalePercent(window) * 4 / 100; }

int stripSize(wxWindow* window) {
    return std::max(dpiScalePercent(window) * 20 / 100, textHeight() + 2 * gapFor(window));
}

int referenceTextWidth(wxDC& dc) {
    return dc.GetTextExtent("123456789-123456789-123456789-123456789-123456789-123456789-").GetWidth();
}

wxSize textSize(wxDC& dc, const wxString& text) { return dc.GetTextExtent(text); }

int lineHeight(wxDC& dc) { return dc.GetTextExtent("Tp").GetHeight(); }

int scrollBarWidth() { return wxSystemSettings::GetMetric(wxSYS_VSCROLL_X); }

// --- BoxSizer ---------------------------------------------------------------

int BoxSizer::shownCount() const {
    int count = 0;
    for (const wxSizerItem* item : m_children)
        if (item->IsShown()) ++count;
    return count;
}

wxSize BoxSizer::CalcMin() {
    wxSize size = wxBoxSizer::CalcMin();
    const int gaps = std::max(0, shownCount() - 1) * m_gap;
    if (m_orient == wxHORIZONTAL)
        size.x += gaps;
    else
        size.y += gaps;
    return size;
}

void BoxSizer::RepositionChildren(const wxSize& minSize) {
    const int gaps = std::max(0, shownCount() - 1) * m_gap;
    if (gaps <= 0) {
        wxBoxSizer::RepositionChildren(minSize);
        return;
    }
    // Lay out in the space less the gaps, then move each shown item along by
    // the gaps before it.
    const wxSize full = m_size;
    wxSize reduced = full;
    wxSize reducedMin = minSize;
    if (m_orient == wxHORIZONTAL) {
        reduced.x = std::max(0, reduced.x - gaps);
        reducedMin.x = std::max(0, reducedMin.x - gaps);
    } else {
        reduced.y = std::max(0, reduced.y - gaps);
        reducedMin.y = std::max(0, reducedMin.y - gaps);
    }
    m_size = reduced;
    wxBoxSizer::RepositionChildren(reducedMin);
    m_size = full;
    int shift = 0;
    for (wxSizerItem* item : m_children) {
        if (!item->IsShown()) continue;
        if (shift > 0) {
            // The box the base gave the item: its rectangle plus borders.
            wxPoint position = item->GetPosition();
            wxSize size = item->GetRect().GetSize();
            const int border = item->GetBorder();
            const int flag = item->GetFlag();
            if (flag & wxWEST) size.x += border;
            if (flag & wxEAST) size.x += border;
            if (flag & wxNORTH) size.y += border;
            if (flag & wxSOUTH) size.y += border;
            if (m_orient == wxHORIZONTAL)
                position.x += shift;
            else
                position.y += shift;
            item->SetDimension(position, size);
        }
        shift += m_gap;
    }
}

// --- chains -----------------------------------------------------------------

SizerItemSpec::SizerItemSpec(wxWindow* window) : m_kind(Kind::Window), m_window(window) {}
SizerItemSpec::SizerItemSpec(wxWindow** windowVariable)
    : m_kind(Kind::WindowVariable), m_windowVariable(windowVariable) {}
SizerItemSpec::SizerItemSpec(wxSizer* sizer) : m_kind(Kind::Sizer), m_sizer(sizer) {}
SizerItemSpec::SizerItemSpec(BoxSpec box) : m_kind(Kind::Box), m_box(std::make_shared<BoxSpec>(std::move(box))) {}

SizerItemSpec SizerItemSpec::spacer(int size, int proportion) {
    SizerItemSpec link;
    link.m_kind = Kind::Spacer;
    link.m_spacerSize = size;
    link.m_proportion = proportion;
    return link;
}

wxWindow* SizerItemSpec::window() const {
    if (m_kind == Kind::Window) return m_window;
    if (m_kind == Kind::WindowVariable) return m_windowVariable ? *m_windowVariable : nullptr;
    return nullptr;
}

wxSizerItem* SizerItemSpec::makeWindowItem() const {
    wxWindow* w = window();
    if (!w) return nullptr;
    return new wxSizerItem(w, m_proportion, m_flags, m_border, m_userData);
}

wxSizerItem* SizerItemSpec::makeItem() const {
    return new wxSizerItem(m_spacerSize, m_spacerSize, m_proportion, m_flags, m_border, m_userData);
}

bool SizerItemSpec::add(BoxSpec& box, int gap) {
    wxSizerItem* item = nullptr;
    switch (m_kind) {
        case Kind::Window:
        case Kind::WindowVariable:
            item = makeWindowItem();
            break;
        case Kind::Sizer:
            if (m_sizer) item = new wxSizerItem(m_sizer, m_proportion, m_flags, m_border, m_userData);
            break;
        case Kind::Box: {
            int orientation = box.m_nestedOrientation;
            if (orientation == 0) orientation = box.m_orientation == wxVERTICAL ? wxHORIZONTAL : wxVERTICAL;
            item = m_box->wrap(orientation, gap, m_proportion, m_flags, m_border, m_userData);
            break;
        }
        case Kind::Spacer:
            item = makeItem();
            break;
    }
    if (m_out) *m_out = item;
    if (!item) return false;
    if (box.m_orientation == wxVERTICAL)
        SizerChain::appendToVertical(box.m_sizer, item);
    else
        SizerChain::appendToHorizontal(box.m_sizer, item);
    return true;
}

BoxSizer* BoxSpec::build(int orientation, int gap) {
    if (m_sizer) return m_sizer;
    m_orientation = orientation;
    m_sizer = new BoxSizer(orientation, m_gap == -1 ? gap : m_gap);
    if (m_out) *m_out = m_sizer;
    for (SizerItemSpec& link : m_links) link.add(*this, gap);
    return m_sizer;
}

BoxSizer* BoxSpec::verticalSizer(int gap) { return build(wxVERTICAL, gap); }
BoxSizer* BoxSpec::horizontalSizer(int gap) { return build(wxHORIZONTAL, gap); }

wxSizerItem* BoxSpec::wrap(int orientation, int gap, int proportion, int flags, int border, wxObject* userData) {
    if (!m_item) m_item = new wxSizerItem(build(orientation, gap), proportion, flags, border, userData);
    return m_item;
}

wxSizerItem* BoxSpec::verticalItem(int gap, int proportion, int flags, int border, wxObject* userData) {
    return wrap(wxVERTICAL, gap, proportion, flags, border, userData);
}

wxSizerItem* BoxSpec::horizontalItem(int gap, int proportion, int flags, int border, wxObject* userData) {
    return wrap(wxHORIZONTAL, gap, proportion, flags, border, userData);
}

namespace SizerChain {

void appendToVertical(wxSizer* box, wxSizerItem* item) {
    item->SetFlag(item->GetFlag() & ~wxALIGN_CENTRE_VERTICAL);
    box->Add(item);
}

void appendToHorizontal(wxSizer* box, wxSizerItem* item) { box->Add(item); }

void addTo(wxSizer* sizer, const std::vector<SizerItemSpec>& links) {
    for (const SizerItemSpec& link : links)
        if (wxSizerItem* item = link.makeWindowItem()) sizer->Add(item);
}

}  // namespace SizerChain

wxSizer* setSingleItemSizer(wxWindow* window, int border, wxSizerItem* item) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    item->SetProportion(1);
    item->SetFlag(wxEXPAND | wxALL);
    item->SetBorder(border);
    sizer->Add(item);
    window->SetSizer(sizer, true);
    sizer->SetSizeHints(window);
    return sizer;
}

wxSizer* makeExpandingBoxSizer(wxWindow* window, wxSizerItem* item) {
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    item->SetProportion(1);
    item->SetFlag(wxEXPAND);
    sizer->Add(item);
    window->SetSizer(sizer, true);
    sizer->SetSizeHints(window);
    return sizer;
}

wxSizer* setChainSizer(wxWindow* window, BoxSpec& chain) {
    const int s = defaultSpacing();
    wxSizerItem* item = chain.verticalItem(s, 1, wxEXPAND | wxALL, s);
    return setSingleItemSizer(window, s, item);
}

// --- flexible grids -----------------------------------------------------------

wxFlexGridSizer* FlexGridBuilder::sizer(int gap) {
    if (m_sizer) return m_sizer;
    m_sizer = new wxFlexGridSizer(m_rows, m_columns, m_verticalGap == -1 ? gap : m_verticalGap,
                                  m_horizontalGap == -1 ? gap : m_horizontalGap);
    if (m_out) *m_out = m_sizer;
    for (const SizerItemSpec& link : m_links) {
        wxSizerItem* item = link.makeWindowItem();
        if (link.m_out) *link.m_out = item;
        if (item) m_sizer->Add(item);
    }
    applyGrowable();
    return m_sizer;
}

void FlexGridBuilder::applyGrowable() {
    if (!m_sizer) return;
    if (m_growableColumn >= 0 && !m_sizer->IsColGrowable(m_growableColumn)) m_sizer->AddGrowableCol(m_growableColumn, 0);
    if (m_growableRow >= 0 && !m_sizer->IsRowGrowable(m_growableRow)) m_sizer->AddGrowableRow(m_growableRow, 0);
}

wxSizerItem* FlexGridBuilder::gridItem(int gap, int proportion, int flags, int border, wxObject* userData) {
    if (!m_item) m_item = new wxSizerItem(sizer(gap), proportion, flags, border, userData);
    return m_item;
}

// --- windows ----------------------------------------------------------------

FreezeGuard::FreezeGuard(wxWindow* window) {
    if (window && !window->IsBeingDeleted()) {
        window->Freeze();
        m_window = window;
    }
}

FreezeGuard::~FreezeGuard() {
    if (m_window) m_window->Thaw();
    m_window = nullptr;
}

bool isWindowOrDescendant(const wxWindow* ancestor, const wxWindow* window) {
    if (!ancestor || !window) return false;
    for (const wxWindow* w = window; w; w = w->GetParent())
        if (w == ancestor) return true;
    return false;
}

void reparentWindow(wxWindow* window, wxWindow* newParent) {
    if (!window) return;
    if (window->GetParent() == newParent) return;
    if (wxSizer* sizer = window->GetContainingSizer()) sizer->Detach(window);
    window->Reparent(newParent);
}

}  // namespace vorn::gui::wx
