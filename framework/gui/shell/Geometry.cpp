/*
 * Turns a window's place into a nine-number text and brings a window back from such a text. Saving
 * goes through geometryText, which asks the window for its rectangle and state and a DisplaySet
 * for display numbers and DPI. Loading goes through applyGeometry, which parses the text, picks a
 * display, rescales the size and then moves the window. archiveGeometry and GeometrySetting route
 * an archive or a settings property through this same pair.
 */
#include "framework/gui/shell/Geometry.h"

#include "framework/gui/controls/DpiScaling.h"

#include <wx/display.h>
#include <wx/toplevel.h>
#include <wx/tokenzr.h>
#include <wx/wupdlock.h>

namespace vorn::gui::wx {

GeometryFields parseGeometryText(const String& text) {
    GeometryFields fields;
    // The slot order is the text format: it must match the argument order of the Format call in
    // geometryText, since fields are known by position alone.
    int* slots[] = {&fields.x,         &fields.y,         &fields.width,
                    &fields.height,    &fields.display,   &fields.minimised,
                    &fields.maximised, &fields.parentDisplay, &fields.dpiPercent};
    // Empty tokens are kept so that later fields do not shift: "10,,300" leaves y at 0 and puts
    // 300 in width.
    wxStringTokenizer tokens(text, ",", wxTOKEN_RET_EMPTY_ALL);
    for (int* slot : slots) {
        if (!tokens.HasMoreTokens())
            break;
        long value = 0;
        wxString token = tokens.GetNextToken();
        token.Trim(true).Trim(false);
        if (token.ToLong(&value))
            *slot = static_cast<int>(value);
    }
    return fields;
}

namespace {

class ToolkitDisplays final : public DisplaySet {
public:
    int count() const override { return static_cast<int>(wxDisplay::GetCount()); }
    int displayOf(wxWindow* window) const override { return wxDisplay::GetFromWindow(window); }
    wxRect workArea(int index) const override {
        // An index with no display behind it falls back to the first one.
        if (index < 0 || index >= count())
            index = 0;
        return wxDisplay(static_cast<unsigned>(index)).GetClientArea();
    }
    int dpiPercent(wxWindow* window) const override { return dpiScalePercent(window); }
};

wxRect centredOn(const wxRect& rect, const wxRect& on) {
    return wxRect(on.x + (on.width - rect.width) / 2, on.y + (on.height - rect.height) / 2, rect.width,
                  rect.height);
}

}  // namespace

const DisplaySet& toolkitDisplays() {
    static const ToolkitDisplays displays;
    return displays;
}

void NormalRectTracker::attach(wxWindow* window) {
    m_window = window;
    m_rect = window->GetRect();
    // The handler captures this, so the tracker must stay at its address for as long as the window
    // can send size and move events.
    auto remember = [this](wxEvent& event) {
        auto* top = wxDynamicCast(m_window, wxTopLevelWindow);
        if (top && !top->IsMaximized() && !top->IsIconized())
            m_rect = top->GetRect();
        // Skip lets the window's other size and move handlers, layout among them, still run.
        event.Skip();
    };
    window->Bind(wxEVT_SIZE, remember);
    window->Bind(wxEVT_MOVE, remember);
}

String geometryText(wxWindow* window, const DisplaySet& displays) {
    if (!window)
        return String();
    wxRect rect = window->GetRect();
    bool minimised = false;
    bool maximised = false;
    if (auto* top = wxDynamicCast(window, wxTopLevelWindow)) {
        minimised = top->IsIconized();
        maximised = top->IsMaximized();
        // The current rectangle is then not the one to restore, so a window that implements
        // NormalRectSource supplies it; other windows store what GetRect gave.
        if (minimised || maximised) {
            if (auto* source = dynamic_cast<NormalRectSource*>(window))
                rect = source->normalRect();
        }
    }
    wxWindow* parent = window->GetParent();
    int parentDisplay = parent ? displays.displayOf(parent) : -1;
    return String(wxString::Format("%d,%d,%d,%d,%d,%d,%d,%d,%d", rect.x, rect.y, rect.width, rect.height,
                                   displays.displayOf(window), minimised ? 1 : 0, maximised ? 1 : 0,
                                   parentDisplay, displays.dpiPercent(window)));
}

bool applyGeometry(wxWindow* window, const String& text, const DisplaySet& displays) {
    if (text.empty())
        return false;
    if (!window)
        return true;
    const GeometryFields fields = parseGeometryText(text);

    wxWindow* parent = window->GetParent();
    int target = fields.display;
    bool parentMoved = false;
    wxRect parentRect;
    // A window saved on its parent's display follows the parent: saved with both on 1 and the
    // parent now on 0, the target becomes 0.
    if (fields.parentDisplay >= 0 && fields.parentDisplay == fields.display && parent) {
        parentRect = parent->GetScreenRect();
        const int parentNow = displays.displayOf(parent);
        if (parentNow != fields.parentDisplay) {
            target = parentNow;
            parentMoved = true;
        }
    }
    // The stored display may no longer exist, such as index 2 when count is 2; the window's
    // present display takes over.
    if (!parentMoved && (target < 0 || target >= displays.count()))
        target = displays.displayOf(window);
    if (target < 0)
        target = 0;

    wxWindowUpdateLocker freeze(window);
    auto* top = wxDynamicCast(window, wxTopLevelWindow);
    // Width and height default to -1, so a text without them leaves the window where it is.
    if (!top || fields.width < 0 || fields.height < 0)
        return true;

    wxRect rect(fields.x, fields.y, fields.width, fields.height);
    bool recentre = false;
    if (parentMoved) {
        const wxRect current = window->GetScreenRect();
        rect.SetPosition(current.GetPosition());
        // Whether the window sits centred on its parent is read before the move below changes its
        // position.
        recentre = centredOn(current, parentRect) == current;
    }
    const wxRect workArea = displays.workArea(target);
    // The move comes before the DPI query so that the query sees the target display.
    window->Move(workArea.GetTopLeft());
    const int dpiNow = displays.dpiPercent(window);
    if (fields.dpiPercent != 0 && fields.dpiPercent != dpiNow) {
        // Stored at 100 percent and now at 150, 800x600 becomes 1200x900.
        const double factor = static_cast<double>(dpiNow) / fields.dpiPercent;
        rect.width = static_cast<int>(rect.width * factor);
        rect.height = static_cast<int>(rect.height * factor);
    }
    // Centring waits for the scaled size.
    if (recentre)
        rect = centredOn(rect, parentRect);
    // A rectangle that does not fit whole goes to the work area's corner; its size is not reduced.
    if (!workArea.Contains(rect))
        rect.SetPosition(workArea.GetTopLeft());
    // The normal rectangle is set before maximising, so restoring the window returns to it. The
    // stored minimised flag is not acted on.
    window->SetSize(rect);
    if (fields.maximised != 0)
        top->Maximize();
    return true;
}

void archiveGeometry(wxWindow* window, Archive& archive) {
    if (archive.isLoading()) {
        String text;
        archive.readString(text);
        applyGeometry(window, text);
    } else {
        archive.writeString(geometryText(window));
    }
}

// Both lambdas hold the bare window pointer, so the window must outlive any use of the property.
std::shared_ptr<SettingsProperty> GeometrySetting(const String& key, wxWindow* window) {
    return std::make_shared<SettingsPropertyLambda>(
        key, [window]() { return Variant(geometryText(window)); },
        [window](const Variant& value) { applyGeometry(window, value.toString()); });
}

}  // namespace vorn::gui::wx
