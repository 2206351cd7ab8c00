#pragma once
// A reusable off-screen bitmap that only grows: its allocation (the
// capacity) is kept across smaller requests, so a window that shrinks and
// grows back reuses it. GTK cannot make a bitmap report less than it holds
// (wxBitmap::SetWidth and SetHeight are deprecated there), so the buffer keeps
// the size in use itself; users draw, copy and clear only that part.
#include <wx/bitmap.h>

class wxWindow;

namespace vorn::gui::wx {

class BufferBitmap {
public:
    explicit BufferBitmap(wxWindow* window = nullptr) : m_window(window) {}

    // Creates it for window's DPI scale factor from now on.
    void setWindow(wxWindow* window) { m_window = window; }
    // Brings the size in use to width x height, growing the allocation in
    // each dimension that exceeds it (a new bitmap); depth 32 has alpha.
    // True when the size in use changed.
    bool ensureSize(int width, int height, int depth);
    // Capacity 0 x 0 and the null bitmap.
    void reset();

    wxBitmap& bitmap() { return m_bitmap; }
    const wxBitmap& bitmap() const { return m_bitmap; }
    // The size in use; the bitmap itself may be larger.
    int width() const { return m_width; }
    int height() const { return m_height; }
    wxSize size() const { return {m_width, m_height}; }
    int capacityWidth() const { return m_capacityWidth; }
    int capacityHeight() const { return m_capacityHeight; }
    // How many bitmaps were made so far.
    int allocations() const { return m_allocations; }

private:
    void create(int depth);

    int m_capacityWidth = 0;
    int m_capacityHeight = 0;
    wxWindow* m_window = nullptr;
    wxBitmap m_bitmap;
    int m_width = 0;
    int m_height = 0;
    int m_allocations = 0;
};

}  // namespace vorn::gui::wx
