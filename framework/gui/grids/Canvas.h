#pragma once
// Flicker-free drawing of a window through a cached back buffer: the owner's
// draw callback fills the buffer only when it is marked dirty or the window
// changed size; every paint copies the buffer to the screen.
#include <wx/bitmap.h>
#include <wx/event.h>

#include <functional>

namespace vorn::gui::wx {

class Canvas : public wxEvtHandler {
public:
    // object->draw(bitmap) fills the whole bitmap.
    template <class T>
    void attach(wxWindow* window, T* object, void (T::*draw)(wxBitmap&)) {
        attachCallback(window, [object, draw](wxBitmap& bitmap) { (object->*draw)(bitmap); });
    }
    void attachCallback(wxWindow* window, std::function<void(wxBitmap&)> draw);

    // Repaint from the buffer.
    void invalidate(bool refresh = true);
    // Fill the buffer again, then repaint.
    void redraw(bool refresh = true);
    bool isDirty() const { return m_dirty; }
    // Brings the buffer up to date and copies it into dc.
    void paint(wxDC& dc);
    const wxBitmap& bitmap() const { return m_bitmap; }
    wxWindow* window() const { return m_window; }

private:
    void onPaint(wxPaintEvent& event);
    void onSize(wxSizeEvent& event);

    wxWindow* m_window = nullptr;
    std::function<void(wxBitmap&)> m_draw;
    wxBitmap m_bitmap;
    bool m_dirty = true;
};

}  // namespace vorn::gui::wx
