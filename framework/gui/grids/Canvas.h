#pragma once
// Flicker-free drawing of a window through cached bitmaps in two layers: the
// base holds the expensive drawing and is filled only when it is marked
// dirty or the window changed size; the optional overlay is recomposed from
// the base (only the changed rectangle when that is all that changed) with
// light drawing on top: cursors, markers, selections. Every paint copies the
// top layer to the screen, only the update region from a paint event.
// An overlay drawn on the screen instead (attachScreenOverlay) keeps no
// buffer: it is drawn onto the paint's device over the base at every paint,
// which spares a copy of the base for every change of it.
//
// BoxAlignment places a rectangle inside another; its text form is two
// letters ("LT", "CB").
#include "framework/core/String.h"
#include "framework/gui/grids/BufferBitmap.h"

#include <wx/bitmap.h>
#include <wx/event.h>
#include <wx/gdicmn.h>

#include <functional>

class wxDC;

namespace vorn {
class Archive;
}

namespace vorn::gui::wx {

class Canvas : public wxEvtHandler {
public:
    using Draw = std::function<void(wxBitmap&)>;
    using DrawOnScreen = std::function<void(wxDC&)>;

    Canvas();
    ~Canvas() override;

    // object->draw(bitmap) fills the base layer; no overlay.
    template <class T>
    void attach(wxWindow* window, T* object, void (T::*draw)(wxBitmap&)) {
        attachCallbacks(window, bind(object, draw), Draw());
    }
    // Either member function may be null.
    template <class T>
    void attach(wxWindow* window, T* object, void (T::*base)(wxBitmap&), void (T::*overlay)(wxBitmap&)) {
        attachCallbacks(window, bind(object, base), bind(object, overlay));
    }
    void attachCallback(wxWindow* window, Draw base) { attachCallbacks(window, std::move(base), Draw()); }
    void attachCallbacks(wxWindow* window, Draw base, Draw overlay);
    // object->base(bitmap) fills the base layer; object->overlay(dc) draws
    // onto the screen over it at every paint (the device is clipped to what
    // the paint shows).
    template <class T>
    void attachScreenOverlay(wxWindow* window, T* object, void (T::*base)(wxBitmap&), void (T::*overlay)(wxDC&)) {
        attachCallbacks(window, bind(object, base), Draw());
        m_screenOverlay = [object, overlay](wxDC& dc) { (object->*overlay)(dc); };
    }

    // Recomposes the whole overlay from the base at the next paint.
    void invalidate(bool refresh = true);
    // Fills the base again at the next paint (a full redraw).
    void redraw(bool refresh = true);
    // Fills the base again at once, outside a paint, and leaves the overlay
    // and the screen to the caller (invalidate, invalidateOverlay); false
    // when there is no buffer to draw into yet, and nothing was drawn.
    bool renderBaseNow();
    // Recomposes rect of the overlay from the base and repaints only rect
    // (the whole window when rect is empty).
    void invalidateOverlay(const wxRect& rect);
    // Copies rect of the base into dc, wiping what the owner drew there
    // directly; the area is refreshed from the buffer at the next paint.
    void restoreBase(const wxRect& rect, wxDC& dc);
    // Copies the 3-pixel-wide strip at (x, y) of the top layer (the overlay
    // when there is one) into dc: erases a vertical cursor line.
    void restoreStrip(wxDC& dc, int x, int y, int height);
    // The next erase-background event paints through its DC.
    void armPaintOnNextErase();
    // Brings the layers up to date and copies the top one into dc: from a
    // paint event only the update region, else all of it.
    void paint(wxDC& dc, bool fromPaintEvent = false);

    bool isDirty() const { return m_base.dirty; }
    bool isOverlayDirty() const { return m_overlay.dirty; }
    // The base layer's bitmap; it may be larger than the size in use.
    const wxBitmap& bitmap() const { return m_base.buffer.bitmap(); }
    // The size the layers are drawn at (the client size at the last paint).
    wxSize drawSize() const;
    const BufferBitmap& baseBuffer() const { return m_base.buffer; }
    const BufferBitmap& overlayBuffer() const { return m_overlay.buffer; }
    wxWindow* window() const { return m_window; }

private:
    struct Layer {
        bool dirty = true;
        Draw draw;
        BufferBitmap buffer;
        wxRect dirtyRect;
    };

    template <class T>
    static Draw bind(T* object, void (T::*f)(wxBitmap&)) {
        if (!object || !f) return Draw();
        return [object, f](wxBitmap& bitmap) { (object->*f)(bitmap); };
    }
    void resizeLayers();
    static void render(Layer& layer, bool& untouched);
    void copyToScreen(const BufferBitmap& source, wxDC& dc, bool partial);
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);
    void onErase(wxEraseEvent& event);

    wxWindow* m_window = nullptr;
    Layer m_base;
    Layer m_overlay;
    DrawOnScreen m_screenOverlay;
    wxRect m_pendingRect;
    bool m_paintOnNextErase = false;
};

class BoxAlignment {
public:
    enum : int { Left = 0, HCentre = 1, Right = 2, Top = 0, VCentre = 4, Bottom = 8 };

    BoxAlignment() = default;
    explicit BoxAlignment(int flags) : m_flags(flags) {}

    int flags() const { return m_flags; }
    int horizontal() const { return m_flags & 3; }
    int vertical() const { return m_flags & 12; }

    // "C"/"c" centre, "R"/"r" right, anything else left; then "B"/"b"
    // bottom, "C"/"c" centre, anything else top.
    static BoxAlignment fromText(const String& text);
    String toText() const;
    // The two letters under "align"; an empty or missing value loads the
    // default flags.
    void archive(Archive& archive, int defaultFlags);
    // inner moved into outer, its size kept.
    wxRect place(const wxRect& inner, const wxRect& outer) const;

    friend bool operator==(const BoxAlignment& a, const BoxAlignment& b) { return a.m_flags == b.m_flags; }

private:
    int m_flags = 0;
};

}  // namespace vorn::gui::wx
