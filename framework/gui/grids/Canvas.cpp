/*
 * Paints a window from cached bitmaps and converts alignments to and from text. Size events,
 * redraw() and the invalidate methods set dirty flags and usually request a refresh; paint() then
 * sizes the buffers, runs the draw callbacks of dirty layers, copies base to overlay where needed
 * and sends the top layer to the screen. Both layers share the window's client coordinates, so
 * copies use the same position on both sides. BoxAlignment packs the horizontal choice into the
 * low two bits and the vertical one into the next two.
 */
#include "framework/gui/grids/Canvas.h"

#include "framework/core/Archive.h"

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/window.h>

namespace vorn::gui::wx {

Canvas::Canvas() = default;

Canvas::~Canvas() {
    m_base.buffer.reset();
    m_overlay.buffer.reset();
}

void Canvas::attachCallbacks(wxWindow* window, Draw base, Draw overlay) {
    m_window = window;
    m_base.draw = std::move(base);
    m_overlay.draw = std::move(overlay);
    m_screenOverlay = DrawOnScreen();
    m_base.buffer.setWindow(window);
    m_overlay.buffer.setWindow(window);
    // wxBG_STYLE_PAINT stops erase events, so an armed canvas leaves the style alone until
    // onErase() has had its one event. Arming therefore has to come before attaching.
    if (!m_paintOnNextErase) window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Canvas is a wxEvtHandler, so wxWidgets drops these bindings when it is destroyed.
    window->Bind(wxEVT_SIZE, &Canvas::onSize, this);
    window->Bind(wxEVT_PAINT, &Canvas::onPaint, this);
    window->Bind(wxEVT_ERASE_BACKGROUND, &Canvas::onErase, this);
    m_base.dirty = true;
    invalidate(true);
}

void Canvas::invalidate(bool refresh) {
    m_overlay.dirty = true;
    const wxSize client = m_window ? m_window->GetClientSize() : wxSize();
    m_overlay.dirtyRect = wxRect(0, 0, client.x, client.y);
    if (refresh && m_window) m_window->Refresh(true);
}

void Canvas::redraw(bool refresh) {
    m_base.dirty = true;
    invalidate(refresh);
}

bool Canvas::renderBaseNow() {
    resizeLayers();
    if (!m_base.draw || !m_base.buffer.bitmap().IsOk()) return false;
    // render() skips a clean layer, so the flag is forced. It is cleared again there, so the next
    // paint takes the base for unchanged and copies only the overlay's dirty rectangle: the caller
    // must invalidate what changed.
    m_base.dirty = true;
    bool untouched = true;
    render(m_base, untouched);
    return true;
}

void Canvas::invalidateOverlay(const wxRect& rect) {
    m_overlay.dirty = true;
    // Rectangles add up until the next paint: (10, 0, 3, 20) and (50, 0, 3, 20) become (10, 0, 43,
    // 20).
    m_overlay.dirtyRect.Union(rect);
    if (!m_window) return;
    if (rect.IsEmpty())
        m_window->Refresh(false);
    else
        m_window->Refresh(false, &rect);
}

void Canvas::restoreBase(const wxRect& rect, wxDC& dc) {
    const wxBitmap& bitmap = m_base.buffer.bitmap();
    if (!bitmap.IsOk()) return;
    wxMemoryDC source(const_cast<wxBitmap&>(bitmap));
    dc.Blit(rect.x, rect.y, rect.width, rect.height, &source, rect.x, rect.y, wxCOPY);
    // Remembered so that copyToScreen() can request a repaint of this area when the update region
    // differs from it.
    m_pendingRect.Union(rect);
}

void Canvas::restoreStrip(wxDC& dc, int x, int y, int height) {
    const wxBitmap& bitmap = m_overlay.draw ? m_overlay.buffer.bitmap() : m_base.buffer.bitmap();
    if (!bitmap.IsOk()) return;
    wxMemoryDC source(const_cast<wxBitmap&>(bitmap));
    dc.Blit(x, y, 3, height, &source, x, y, wxCOPY);
}

void Canvas::armPaintOnNextErase() { m_paintOnNextErase = true; }

wxSize Canvas::drawSize() const {
    if (m_base.draw) return m_base.buffer.size();
    return m_overlay.buffer.size();
}

void Canvas::resizeLayers() {
    const wxSize client = m_window ? m_window->GetClientSize() : wxSize();
    for (Layer* layer : {&m_base, &m_overlay}) {
        if (!layer->draw) {
            layer->buffer.reset();
            continue;
        }
        // An unchanged size keeps the cached drawing; a shrink reuses the allocation but still
        // marks the layer dirty.
        if (layer->buffer.ensureSize(client.x, client.y, 24)) layer->dirty = true;
    }
}

void Canvas::render(Layer& layer, bool& untouched) {
    if (!layer.dirty || !layer.draw) return;
    layer.draw(layer.buffer.bitmap());
    layer.dirty = false;
    untouched = false;
}

void Canvas::paint(wxDC& dc, bool fromPaintEvent) {
    resizeLayers();
    const wxSize client = m_window ? m_window->GetClientSize() : wxSize();
    if (client.x <= 0 || client.y <= 0) return;
    if (m_base.draw && !m_base.buffer.bitmap().IsOk()) {
        dc.Clear();
        return;
    }
    bool untouched = true;
    const BufferBitmap* source = nullptr;
    if (!m_overlay.draw) {
        render(m_base, untouched);
        source = &m_base.buffer;
    } else if (!m_base.draw) {
        render(m_overlay, untouched);
        source = &m_overlay.buffer;
    } else {
        const bool baseWasDirty = m_base.dirty;
        render(m_base, untouched);
        // A new base shows through everywhere, not only in the changed rectangle.
        if (baseWasDirty) m_overlay.dirtyRect = wxRect(0, 0, client.x, client.y);
        // redraw(), onSize() and attachCallbacks() mark the overlay dirty along with the base.
        // Marking the base alone would leave the old overlay on the screen.
        if (m_overlay.dirty && m_overlay.buffer.bitmap().IsOk()) {
            const wxRect whole(0, 0, client.x, client.y);
            wxRect part = m_overlay.dirtyRect;
            if (part == whole) {
                untouched = false;
            } else {
                // The rectangle may reach outside the window: (290, 10, 20, 20) in a client 300
                // pixels wide is cut to a width of 10.
                part.Intersect(whole);
            }
            if (!part.IsEmpty()) {
                // The base's pixels wipe the old marks before the overlay is drawn. Both DCs end
                // with this block because a bitmap can be selected into only one DC at a time, and
                // the callback gets the overlay's bitmap next.
                wxMemoryDC from(m_base.buffer.bitmap());
                wxMemoryDC to(m_overlay.buffer.bitmap());
                to.Blit(part.x, part.y, part.width, part.height, &from, part.x, part.y, wxCOPY);
            }
            bool ignored = true;
            render(m_overlay, ignored);
        }
        source = &m_overlay.buffer;
    }
    (void)untouched;
    copyToScreen(*source, dc, fromPaintEvent);
    if (m_screenOverlay && source->bitmap().IsOk()) m_screenOverlay(dc);
    // Emptied after the copy, so the repaint requested for this area does not request another one.
    m_pendingRect = wxRect();
    m_overlay.dirtyRect = wxRect();
}

void Canvas::copyToScreen(const BufferBitmap& source, wxDC& dc, bool partial) {
    if (!source.bitmap().IsOk()) {
        dc.Clear();
        return;
    }
    const int bw = source.width(), bh = source.height();
    const wxSize client = m_window->GetClientSize();
    const wxRect used(0, 0, bw, bh);
    wxMemoryDC from(const_cast<wxBitmap&>(source.bitmap()));
    if (partial) {
        wxRect box = m_window->GetUpdateRegion().GetBox();
        if (box.IsEmpty() && !m_pendingRect.IsEmpty()) {
            m_window->Refresh(true, &m_pendingRect);
        } else {
            box.Intersect(used);
            if (!box.IsEmpty()) dc.Blit(box.x, box.y, box.width, box.height, &from, box.x, box.y, wxCOPY);
            if (!m_pendingRect.IsEmpty() && m_pendingRect != box) m_window->Refresh(true, &m_pendingRect);
        }
    } else {
        dc.Blit(0, 0, bw, bh, &from, 0, 0, wxCOPY);
    }
    // With 300 x 200 in use and a client of 320 x 210, the strips (0, 200, 300, 10) and (300, 0,
    // 20, 210) get the background colour.
    if (bw != client.x || bh != client.y) {
        dc.SetBrush(wxBrush(m_window->GetBackgroundColour()));
        dc.SetPen(*wxTRANSPARENT_PEN);
        if (client.y > bh) dc.DrawRectangle(0, bh, bw, client.y - bh);
        if (client.x > bw) dc.DrawRectangle(bw, 0, client.x - bw, client.y);
    }
}

void Canvas::onPaint(wxPaintEvent&) {
    // A paint handler must create a wxPaintDC even when paint() returns early.
    wxPaintDC dc(m_window);
    paint(dc, true);
}

void Canvas::onSize(wxSizeEvent& event) {
    event.Skip();
    m_base.dirty = true;
    invalidate(true);
}

void Canvas::onErase(wxEraseEvent& event) {
    // Returning without Skip() suppresses the default erase, and with it the flicker.
    if (!m_paintOnNextErase || !m_window) return;
    wxDC* dc = event.GetDC();
    if (!dc) return;
    dc->SetBackground(wxBrush(m_window->GetBackgroundColour()));
    dc->Clear();
    m_window->SetBackgroundStyle(wxBG_STYLE_PAINT);
    paint(*dc, false);
    m_paintOnNextErase = false;
}

// ---- BoxAlignment ------------------------------------------------------------

BoxAlignment BoxAlignment::fromText(const String& text) {
    int flags = 0;
    if (!text.empty()) {
        // The position decides the meaning: "CB" gives 1 | 8 = 9, while "BC" is left and
        // vertically centred, since B means nothing in first place.
        const wchar_t h = text[0];
        if (h == L'C' || h == L'c')
            flags = HCentre;
        else if (h == L'R' || h == L'r')
            flags = Right;
    }
    if (text.length() > 1) {
        const wchar_t v = text[1];
        if (v == L'B' || v == L'b')
            flags |= Bottom;
        else if (v == L'C' || v == L'c')
            flags |= VCentre;
    }
    return BoxAlignment(flags);
}

String BoxAlignment::toText() const {
    std::wstring out;
    static const wchar_t* const horizontalLetters = L"LCR";
    static const wchar_t* const verticalLetters = L"TCB";
    if (horizontal() < 3) out += horizontalLetters[horizontal()];
    if ((vertical() >> 2) < 3) out += verticalLetters[vertical() >> 2];
    return String(out);
}

void BoxAlignment::archive(Archive& archive, int defaultFlags) {
    String text;
    if (!archive.isLoading()) {
        text = toText();
        archiveStringAttribute(archive, L"align", text);
        return;
    }
    // Unknown letters do not load the default: they count as left and top.
    if (archiveStringAttribute(archive, L"align", text) && !text.empty())
        *this = fromText(text);
    else
        m_flags = defaultFlags;
}

wxRect BoxAlignment::place(const wxRect& inner, const wxRect& outer) const {
    wxRect r = inner;
    // With flags 9, (0, 0, 40, 10) placed in (100, 50, 100, 30) becomes (130, 70, 40, 10). An
    // inner rectangle larger than the outer one sticks out.
    switch (horizontal()) {
    case HCentre: r = r.CentreIn(outer, wxHORIZONTAL); break;
    case Right: r.x = outer.x + outer.width - inner.width; break;
    default: r.x = outer.x; break;
    }
    switch (vertical()) {
    case VCentre: r.y = wxRect(r).CentreIn(outer, wxVERTICAL).y; break;
    case Bottom: r.y = outer.y + outer.height - inner.height; break;
    default: r.y = outer.y; break;
    }
    return r;
}

}  // namespace vorn::gui::wx
