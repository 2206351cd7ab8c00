#include "framework/gui/shell/TextElision.h"

#include <wx/dc.h>

#include <algorithm>
#include <cstddef>
#include <optional>

namespace vorn::gui::wx {
namespace {

constexpr wchar_t kEllipsis = 0x2026;

int widthOf(wxDC& dc, const wxString& text) { return text.empty() ? 0 : dc.GetTextExtent(text).GetWidth(); }

// No character is narrower than one pixel, so more characters than pixels
// can never fit.
void cutToWidth(wxString& text, int width) {
    if (text.length() > static_cast<std::size_t>(width)) text.Truncate(static_cast<std::size_t>(width));
}

}  // namespace

String withEllipsis(const String& text) {
    String result = text;
    result += kEllipsis;
    return result;
}

void elide(String& text, int width, wxDC& dc) {
    if (width < 0) {
        text.clear();
        return;
    }
    cutToWidth(text, width);
    const wxSize size = dc.GetTextExtent(text);
    elideInPlace(text, wxRect(0, 0, size.GetWidth(), size.GetHeight()), width, dc);
}

void elideInPlace(String& text, const wxRect& extent, int width, wxDC& dc) {
    if (width < 0) {
        text.clear();
        return;
    }
    cutToWidth(text, width);
    const std::size_t n = text.length();
    if (extent.width <= width || n <= 1) return;
    // The last two characters give way to the ellipsis; a two-character text
    // keeps its first, since an ellipsis alone tells the reader nothing.
    String kept = text.Left(std::max<std::size_t>(n - 2, 1));
    text = withEllipsis(kept);
    while (kept.length() > 1 && widthOf(dc, text) > width) {
        kept.RemoveLast();
        text = withEllipsis(kept);
    }
}

String elided(const String& text, const wxRect& extent, int width, wxDC& dc) {
    if (width < 0) return String();
    if (extent.width <= width || text.length() <= 1) return text;
    String copy = text;
    cutToWidth(copy, std::max(width, 1));
    // Each step drops one character; the first is always kept.
    if (copy.length() > 1) copy.RemoveLast();
    String result = withEllipsis(copy);
    while (copy.length() > 1 && widthOf(dc, result) > width) {
        copy.RemoveLast();
        result = withEllipsis(copy);
    }
    return result;
}

String elidedPath(const String& path, int width, wxDC& dc) {
    if (width < 0) return String();
    return ellipsizePath(path, width, dc);
}

String ellipsizePath(const String& text, int maxWidth, wxDC& dc) {
    if (maxWidth < 0) return String();
    if (widthOf(dc, text) <= maxWidth) return text;
    const wxString ellipsis(kEllipsis, 1);
    wxString head, tail, middle = text;
    const auto fitsWhole = [&](const wxString& candidate) { return widthOf(dc, candidate) <= maxWidth; };

    // The last element (with its separator) becomes the tail when it fits
    // beside the ellipsis.
    const std::size_t last = middle.find_last_of(L"\\/");
    if (last != wxString::npos && fitsWhole(head + ellipsis + middle.Mid(last) + tail)) {
        tail = middle.Mid(last) + tail;
        middle.Truncate(last);
    }
    // The first element up to and including its separator becomes the head.
    const std::size_t first = middle.find_first_of(L"\\/");
    if (first != wxString::npos && fitsWhole(head + middle.Left(first + 1) + ellipsis + tail)) {
        head += middle.Left(first + 1);
        middle.Remove(0, first + 1);
    }

    bool cut = false;
    if (middle.length() > static_cast<std::size_t>(maxWidth)) {
        middle.Remove(0, middle.length() - static_cast<std::size_t>(maxWidth));
        cut = true;
    }
    // Head, tail and ellipsis are measured once; when they alone are too wide
    // the middle goes altogether.
    std::optional<int> fixedWidth;
    const auto fits = [&]() {
        if (!fixedWidth) fixedWidth = widthOf(dc, head) + widthOf(dc, tail) + widthOf(dc, ellipsis);
        if (*fixedWidth > maxWidth) {
            middle.clear();
            return false;
        }
        return *fixedWidth + widthOf(dc, middle) <= maxWidth;
    };
    while (!fits() && middle.length() >= 2) {
        middle.Remove(0, 1);
        cut = true;
    }
    return cut ? String(head + ellipsis + middle + tail) : String(head + middle + tail);
}

}  // namespace vorn::gui::wx
