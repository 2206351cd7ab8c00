#pragma once
// Remembered window geometry: one short text per window, "x,y,width,height,
// display,minimised,maximised,parent display,DPI percent", and the rules that
// bring a stored window back onto a display that exists now.
#include "framework/core/Archive.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"

#include <wx/gdicmn.h>

#include <memory>

class wxWindow;

namespace vorn::gui::wx {

// The nine fields of a geometry text with the defaults of missing ones.
struct GeometryFields {
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;
    int display = 0;
    int minimised = 0;
    int maximised = 0;
    int parentDisplay = -1;
    int dpiPercent = 0;
};

// Fields that do not read as integers keep their defaults.
GeometryFields parseGeometryText(const String& text);

// The displays as geometry sees them; the toolkit's by default, a fixed set
// in tests where Xvfb cannot vary them.
class DisplaySet {
public:
    virtual ~DisplaySet() = default;
    virtual int count() const = 0;
    // The display holding most of the window, or -1.
    virtual int displayOf(wxWindow* window) const = 0;
    virtual wxRect workArea(int index) const = 0;
    virtual int dpiPercent(wxWindow* window) const = 0;
};
const DisplaySet& toolkitDisplays();

// Top-level windows whose maximised or minimised state hides their normal
// rectangle report it through this.
class NormalRectSource {
public:
    virtual ~NormalRectSource() = default;
    virtual wxRect normalRect() const = 0;
};
// Keeps the last rectangle of window while it was neither maximised nor
// minimised; the window must be top-level.
class NormalRectTracker {
public:
    void attach(wxWindow* window);
    wxRect rect() const { return m_rect; }

private:
    wxWindow* m_window = nullptr;
    wxRect m_rect;
};

String geometryText(wxWindow* window, const DisplaySet& displays = toolkitDisplays());
// False only for an empty text.
bool applyGeometry(wxWindow* window, const String& text, const DisplaySet& displays = toolkitDisplays());

// Saving writes geometryText as the current element's text; loading reads
// that text and applies it.
void archiveGeometry(wxWindow* window, Archive& archive);

// The settings property that saves and restores window's geometry under key.
std::shared_ptr<SettingsProperty> GeometrySetting(const String& key, wxWindow* window);

}  // namespace vorn::gui::wx
