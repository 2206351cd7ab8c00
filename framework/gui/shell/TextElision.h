#pragma once
// Texts shortened to a width in pixels: cut at the end with a trailing
// ellipsis (U+2026), or, for paths, cut in the middle so that the first and
// the last element stay readable. All measure with the DC's current font.
#include "framework/core/String.h"

#include <wx/gdicmn.h>

class wxDC;

namespace vorn::gui::wx {

// text followed by U+2026.
String withEllipsis(const String& text);

// Shortens text in place to width; a negative width empties it.
void elide(String& text, int width, wxDC& dc);
// The same with the text's already measured extent (extent.width is the
// width of text as given).
void elideInPlace(String& text, const wxRect& extent, int width, wxDC& dc);
// A shortened copy; extent.width is the measured width of text.
String elided(const String& text, const wxRect& extent, int width, wxDC& dc);

// A path shortened in its middle to width; empty for a negative width.
String elidedPath(const String& path, int width, wxDC& dc);
// The path elider behind elidedPath: keeps the path's first and last element
// where they fit and replaces characters of the middle by U+2026. Empty for a
// negative maximum width.
String ellipsizePath(const String& text, int maxWidth, wxDC& dc);

}  // namespace vorn::gui::wx
