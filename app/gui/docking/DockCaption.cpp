/*
 * Paints the strip above a docked window and turns mouse input on it into button clicks, selection
 * or the start of a drag. Buttons flow from m_buttons and m_extraButtons into m_visibleButtons,
 * the list that placement, painting and hit testing all read; rebuildVisibleButtons refills it.
 * The mouse handlers share m_trackedButton, the button now hovered or pressed, which a rebuild
 * clears once that button leaves the list. Colours are looked up again at each paint, so a changed
 * preference needs no more than a repaint.
 */
#include "app/gui/docking/DockCaption.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "framework/core/SmartColour.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/settings.h>
#include <wx/sizer.h>

#include <algorithm>

namespace vorn {

namespace {

// The four caption colours, bound once to the user's preference colours.
// Until the preferences are loaded they read as the system's selection and
// panel colours.
struct CaptionColour {
    const char* preference;
    int fallbackId;
};

// The choice is made at each call and nothing is cached, so a caption moves from the fallback to
// the preference at its first repaint after the bound colour gets a value.
wxColour captionColour(const CaptionColour& which, const SmartColour& bound) {
    if (bound.isSet()) return gui::wx::toWxColour(bound);
    return gui::wx::themeColour(which.fallbackId);
}

// These four objects are told apart by address in boundColour, so pass the constants themselves
// and not copies of them.
constexpr CaptionColour kText{"Preferences/FrameCaptionText", 14};
constexpr CaptionColour kTextInactive{"Preferences/FrameCaptionTextInactive", 18};
constexpr CaptionColour kBackground{"Preferences/FrameCaptionBackground", 13};
constexpr CaptionColour kBackgroundInactive{"Preferences/FrameCaptionBackgroundInactive", 15};

// The statics are built together on the first call, not at program start. An argument that is none
// of the first three constants gets the inactive background.
const SmartColour& boundColour(const CaptionColour& which) {
    static const SmartColour text(kText.preference);
    static const SmartColour textInactive(kTextInactive.preference);
    static const SmartColour background(kBackground.preference);
    static const SmartColour backgroundInactive(kBackgroundInactive.preference);
    if (&which == &kText) return text;
    if (&which == &kTextInactive) return textInactive;
    if (&which == &kBackground) return background;
    return backgroundInactive;
}

wxColour colourOf(const CaptionColour& which) { return captionColour(which, boundColour(which)); }

const wxColour kPressedHover(102, 153, 204);

}  // namespace

wxColour dockCaptionInactiveBackground() { return colourOf(kBackgroundInactive); }

// ---- tinted icon ----

void TintedIcon::setTint(const wxColour& colour) {
    // Two invalid colours count as equal, and the channels are compared only when both are valid.
    // Alpha takes part although bitmap() uses only red, green and blue.
    const bool same = colour.IsOk() == m_tint.IsOk() &&
                      (!colour.IsOk() || (colour.Red() == m_tint.Red() && colour.Green() == m_tint.Green() &&
                                          colour.Blue() == m_tint.Blue() && colour.Alpha() == m_tint.Alpha()));
    if (same) return;
    m_tint = colour;
    // Dropping the bitmap is enough: bitmap() sees an invalid cache and renders again at the next
    // call.
    m_cache = wxBitmap();
}

wxBitmap TintedIcon::bitmap(wxWindow* window) {
    if (!m_icon.hasSource()) return wxBitmap();
    wxWindow* measured = window ? window : (wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
    const int scale = gui::wx::dpiScalePercent(measured);
    if (m_cache.IsOk() && scale == m_scale) return m_cache;
    wxBitmap made = m_icon.bitmap(scale);
    if (made.IsOk() && m_tint.IsOk()) {
        wxImage image = made.ConvertToImage();
        if (!image.HasAlpha() && !image.HasMask()) image.InitAlpha();
        // The image data holds three bytes per pixel, so pixel 5 is bytes 15 to 17. Alpha lives in
        // a separate plane that this loop leaves alone, which keeps the icon's shape while its
        // colour is replaced.
        const int n = image.GetWidth() * image.GetHeight();
        unsigned char* rgb = image.GetData();
        for (int i = 0; i < n; ++i) {
            rgb[3 * i] = m_tint.Red();
            rgb[3 * i + 1] = m_tint.Green();
            rgb[3 * i + 2] = m_tint.Blue();
        }
        made = wxBitmap(image);
    }
    // A failed rendering is stored as well, but it does not pass the IsOk test above, so the next
    // call tries again.
    m_cache = made;
    m_scale = scale;
    return m_cache;
}

// ---- button ----

DockButton::DockButton(const gui::wx::Icon& icon, std::function<void()> clicked)
    : m_image(icon), m_clicked(std::move(clicked)) {}

// m_clicked stays empty here. If setClicked fills it later, a click runs both callbacks, m_toggled
// first.
DockButton::DockButton(const gui::wx::Icon& icon, const gui::wx::Icon& checkedIcon, bool checked,
                       std::function<void(bool)> toggled)
    : m_image(icon), m_checkedImage(checkedIcon), m_checked(checked), m_toggle(true), m_toggled(std::move(toggled)) {}

// Emits changed even when the value stays the same, but does not call m_toggled: that callback is
// for clicks, so code may set the state without being called back.
void DockButton::setChecked(bool checked) {
    m_checked = checked;
    changed();
}

// The caption answers changed with a repaint only. The button enters or leaves the row when
// rebuildVisibleButtons runs.
void DockButton::setVisible(bool visible) {
    m_visible = visible;
    changed();
}

void DockButton::setColour(const wxColour& colour) {
    // Painting calls this for each visible button every time, so the early return matters: it
    // leaves the tinted bitmaps in place while the colour is the same.
    if (colour == m_colour && colour.IsOk() == m_colour.IsOk()) return;
    m_colour = colour;
    m_image.setTint(colour);
    m_checkedImage.setTint(colour);
}

void DockButton::releaseAt(const wxPoint& point) {
    if (!m_pressed) return;
    // The press ends before the position is tested, so a release outside the button cancels it
    // without a click.
    m_pressed = false;
    if (!m_rect.Contains(point)) return;
    // The callbacks may drop the last reference to this button.
    RCPtr<DockButton> self(this);
    if (m_toggle) {
        // The state flips before the callback runs: an unchecked button becomes checked, repaints
        // through changed, and only then calls m_toggled with true.
        setChecked(!m_checked);
        if (m_toggled) m_toggled(m_checked);
    }
    if (m_clicked) m_clicked();
}

wxBitmap DockButton::image(wxWindow* window) {
    if (m_checked && m_checkedImage.hasSource()) return m_checkedImage.bitmap(window);
    return m_image.bitmap(window);
}

void DockButton::draw(wxDC& dc, wxWindow* window, const wxColour& background) {
    const wxColour base = m_colour.IsOk() ? m_colour : *wxBLACK;
    const wxColour hover = gui::wx::blendColours(gui::wx::contrastingTextColour(base), background, 0.2);
    if (m_pressed || m_hovered) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        // The fixed blue shows only while a release would click. A button that is just hovered, or
        // pressed with the pointer dragged off it, gets the blended colour.
        dc.SetBrush(wxBrush(m_pressed && m_hovered ? kPressedHover : hover));
        dc.DrawRectangle(m_rect);
    }
    const wxBitmap bmp = image(window);
    if (bmp.IsOk()) dc.DrawBitmap(bmp, m_rect.x, m_rect.y, true);
}

// ---- arithmetic ----

wxBitmap& sharedPaintBuffer(wxWindow* window) {
    // All callers draw into the same bitmap, so its contents mean something only during the paint
    // in progress.
    static wxBitmap buffer;
    const wxSize client = window->GetClientSize();
    const double scale = window->GetContentScaleFactor();
    // Each side grows on its own: a 300 x 24 buffer asked to serve a 200 x 40 window becomes 300 x
    // 40.
    const int w = std::max({client.x, 16, buffer.IsOk() ? int(buffer.GetLogicalWidth()) : 0});
    const int h = std::max({client.y, 16, buffer.IsOk() ? int(buffer.GetLogicalHeight()) : 0});
    if (!buffer.IsOk() || w != int(buffer.GetLogicalWidth()) || h != int(buffer.GetLogicalHeight()) ||
        buffer.GetScaleFactor() != scale)
        buffer.CreateWithDIPSize(wxSize(w, h), scale, 32);
    return buffer;
}

// At 150 percent the first value is 24. A text height of 15 gives 19, so the caption is 24 high; a
// text height of 23 gives 27, and the text decides.
int captionHeightFor(int scalePercent, int textHeight) { return std::max(16 * scalePercent / 100, textHeight + 4); }

// Rectangles run from right to left, so the first button sits furthest right. For a 200 x 24
// client at 100 percent, right starts at 199: the first x is 199 - 16 - 2 = 181, the second 163,
// and y is 4 for both. A count of zero gives an empty list.
std::vector<wxRect> captionButtonRects(const wxSize& client, int scalePercent, int count) {
    const int margin = scalePercent * 2 / 100;
    const int size = 16 * scalePercent / 100;
    const int y = (client.y - size) / 2;
    int right = client.x - 1;
    std::vector<wxRect> rects;
    for (int i = 0; i < count; ++i) {
        const int x = right - size - margin;
        rects.emplace_back(x, y, size, size);
        right = x;
    }
    return rects;
}

// ---- caption ----

DockCaption::DockCaption(wxWindow* parent, const String& title, DockedWindow* owner)
    : m_title(title), m_owner(owner) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Buttons hang from the right edge and the title is shortened to fit, so a new width moves
    // almost everything; hence the full repaint on resize.
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE | wxBORDER_NONE, "panel");
    applyFontSize();
    // applyFontSize reaches updateHeight only when it really changes the font, so the first height
    // has to be set here.
    updateHeight();
    Bind(wxEVT_PAINT, &DockCaption::onPaint, this);
    Bind(wxEVT_LEFT_DOWN, &DockCaption::onLeftDown, this);
    // The second press of a fast pair arrives as a double click; without this binding, quick
    // repeated clicks on a button would lose every other press.
    Bind(wxEVT_LEFT_DCLICK, &DockCaption::onLeftDown, this);
    Bind(wxEVT_LEFT_UP, &DockCaption::onLeftUp, this);
    Bind(wxEVT_MOTION, &DockCaption::onMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, &DockCaption::onLeave, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &DockCaption::onCaptureLost, this);
    Bind(gui::wx::VORN_EVT_SETTINGS_CHANGED, &DockCaption::onSettingsChanged, this);
    if (gui::wx::App* app = gui::wx::App::instancePointer())
        app->focusChanged.connect(this, &DockCaption::onFocusChanged);
    // The signal reports later changes only, and the focus may already be inside the parent.
    followFocus(wxWindow::FindFocus());
}

DockCaption::~DockCaption() {
    if (gui::wx::App* app = gui::wx::App::instancePointer()) app->focusChanged.disconnect(this);
    // wxWidgets does not allow a window to be destroyed while it still holds the mouse capture.
    if (HasCapture()) ReleaseMouse();
}

void DockCaption::setTitle(const String& title) {
    if (title == m_title) return;
    m_title = title;
    Refresh();
}

void DockCaption::setActive(bool active) {
    if (active == m_active) return;
    m_active = active;
    Refresh();
    // Paints at once instead of waiting for the event loop, so the colours follow the focus even
    // if long work comes next.
    Update();
}

void DockCaption::setIcon(const gui::wx::Icon& icon) {
    m_icon = icon;
    Refresh();
}

void DockCaption::onFocusChanged(wxWindow*, wxWindow* gained) { followFocus(gained); }

void DockCaption::followFocus(wxWindow* focus) {
    wxWindow* parent = GetParent();
    // With no focused window the caption keeps its present state, so it does not turn inactive
    // merely because the focus went nowhere.
    if (!parent || !focus) return;
    setActive(focus == parent || parent->IsDescendant(focus));
}

// The caption holds the reference in m_buttons; the returned pointer is for later calls on the
// button and is not the caller's to delete.
DockButton* DockCaption::addButton(const gui::wx::Icon& icon, std::function<void()> clicked,
                                   const String& toolTip) {
    RCPtr<DockButton> button(new DockButton(icon, std::move(clicked)));
    button->setToolTip(toolTip);
    button->changed.connect([this] { Refresh(); }, this);
    m_buttons.push_back(button);
    rebuildVisibleButtons();
    return button.get();
}

DockButton* DockCaption::addToggleButton(const gui::wx::Icon& icon, const gui::wx::Icon& checkedIcon, bool checked,
                                         std::function<void(bool)> toggled, const String& toolTip) {
    RCPtr<DockButton> button(new DockButton(icon, checkedIcon, checked, std::move(toggled)));
    button->setToolTip(toolTip);
    button->changed.connect([this] { Refresh(); }, this);
    m_buttons.push_back(button);
    rebuildVisibleButtons();
    return button.get();
}

void DockCaption::setExtraButtons(std::vector<RCPtr<DockButton>> buttons) {
    // Others may still hold the old buttons, which would otherwise go on repainting this caption.
    // The disconnect uses the same owner, this, that was given to connect.
    for (const RCPtr<DockButton>& old : m_extraButtons) old->changed.disconnect(this);
    // This may destroy old buttons while m_visibleButtons still points at them, so nothing may
    // read that list before the rebuild below.
    m_extraButtons = std::move(buttons);
    for (const RCPtr<DockButton>& button : m_extraButtons) button->changed.connect([this] { Refresh(); }, this);
    rebuildVisibleButtons();
}

void DockCaption::rebuildVisibleButtons() {
    m_visibleButtons.clear();
    for (const auto* list : {&m_buttons, &m_extraButtons})
        for (const RCPtr<DockButton>& button : *list)
            if (button->isVisible()) m_visibleButtons.push_back(button.get());
    const auto live = [this](DockButton* b) {
        return std::find(m_visibleButtons.begin(), m_visibleButtons.end(), b) != m_visibleButtons.end();
    };
    // live compares addresses and never follows the pointer, because the tracked button may
    // already be gone.
    if (m_trackedButton && !live(m_trackedButton)) m_trackedButton = nullptr;
    placeButtons();
    Refresh();
}

void DockCaption::applyFontSize() {
    const wxFont gui = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    double minimum = 0;
    try {
        minimum = ::appSettings().user.minFontPointSize();
    } catch (...) {
        // An unreadable setting counts as the default size.
    }
    // With a minimum of 11 and a GUI font of 9 points the caption uses 11; with no minimum it uses
    // 9.
    const double size = std::max(minimum, gui.GetFractionalPointSize());
    wxFont font = GetFont().IsOk() ? GetFont() : gui;
    // An unchanged size ends here, which spares the window a new height and a sizer layout.
    if (font.GetFractionalPointSize() == size) return;
    font.SetFractionalPointSize(size);
    SetFont(font);
    Refresh();
}

void DockCaption::updateHeight() {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    wxString printable;
    // Measuring a fixed set of characters rather than the title keeps the height the same whatever
    // the title says.
    for (char c = '!'; c <= '~'; ++c) printable += c;
    const int height = captionHeightFor(gui::wx::dpiScalePercent(this), dc.GetTextExtent(printable).y);
    SetMinSize(wxSize(-1, height));
    SetMaxSize(wxSize(-1, height));
}

bool DockCaption::SetFont(const wxFont& font) {
    // The base class returns false when the font is not changed, and then height and layout stay
    // as they are.
    if (!wxWindow::SetFont(font)) return false;
    updateHeight();
    if (wxSizer* sizer = GetContainingSizer()) sizer->Layout();
    return true;
}

void DockCaption::onSettingsChanged(wxEvent& event) {
    applyFontSize();
    event.Skip();
}

void DockCaption::placeButtons() {
    const std::vector<wxRect> rects =
        captionButtonRects(GetClientSize(), gui::wx::dpiScalePercent(this), int(m_visibleButtons.size()));
    for (size_t i = 0; i < rects.size(); ++i) m_visibleButtons[i]->setRect(rects[i]);
    // The last rectangle is the leftmost one and bounds the title. With buttons at 181 and 163 and
    // no icon, the room is 163 - 2 = 161 pixels. In a narrow caption it can be zero or negative,
    // which paint tests for.
    const int right = rects.empty() ? GetClientSize().x - 1 : rects.back().x;
    m_titleRoom = right - titleStart();
}

int DockCaption::titleStart() const {
    const wxBitmap bmp = m_icon.bitmap(const_cast<DockCaption*>(this));
    // The icon is drawn at x = 2, so a width of 16 puts the title at 20, two pixels after the
    // icon.
    return bmp.IsOk() ? int(bmp.GetLogicalWidth()) + 4 : 2;
}

void DockCaption::onPaint(wxPaintEvent&) {
    wxBufferedPaintDC dc(this, sharedPaintBuffer(this));
    paint(dc);
}

void DockCaption::paint(wxDC& dc) {
    const wxColour background = colourOf(m_active ? kBackground : kBackgroundInactive);
    wxColour text = colourOf(m_active ? kText : kTextInactive);
    // Taken before the text is dimmed below: on a disabled caption the buttons get a theme colour,
    // while the title is blended with the background.
    const wxColour buttonColour = IsEnabled() ? text : gui::wx::themeColour(17);
    for (DockButton* button : m_visibleButtons) button->setColour(buttonColour);
    if (!IsEnabled()) text = gui::wx::blendColours(text, background, 0.5);
    const wxSize client = GetClientSize();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(background));
    dc.DrawRectangle(0, 0, client.x, client.y);
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);

    // No size handler is bound, so this brings the rectangles and m_titleRoom up to date with the
    // client size before they are used.
    placeButtons();
    for (DockButton* button : m_visibleButtons) button->draw(dc, this, background);

    const int textHeight = dc.GetTextExtent(m_title).y;
    const int ty = (client.y - textHeight) / 2;
    const wxBitmap bmp = m_icon.bitmap(this);
    if (bmp.IsOk()) dc.DrawBitmap(bmp, 2, (client.y - int(bmp.GetLogicalHeight())) / 2, true);
    const int start = titleStart();
    if (m_titleRoom >= 1) {
        wxDCClipper clip(dc, wxRect(start, 0, m_titleRoom, client.y));
        dc.DrawText(wxControl::Ellipsize(m_title, dc, wxELLIPSIZE_END, m_titleRoom), start, ty);
    }
}

DockButton* DockCaption::buttonAt(const wxPoint& point) const {
    for (DockButton* button : m_visibleButtons)
        if (button->rect().Contains(point)) return button;
    return nullptr;
}

void DockCaption::untrack() {
    if (m_trackedButton) m_trackedButton->setHovered(false);
    m_trackedButton = nullptr;
    Refresh();
}

void DockCaption::onLeftDown(wxMouseEvent& event) {
    // Activating or selecting the owner runs code that may destroy this caption, so self is tested
    // before any member is touched again.
    GuardedPtr<DockCaption> self(this);
    // A press that ended elsewhere leaves no button half pressed.
    for (DockButton* button : m_visibleButtons) button->setPressed(false);
    if (DockedWindow* owner = m_owner.get()) {
        if (event.ControlDown()) {
            owner->setSelected(true);
            if (DockArea* area = owner->area()) area->selectionChanged();
        } else {
            owner->activate();
        }
    }
    if (!self) return;
    // The calls above may have changed the size or the buttons, so the rectangles are renewed
    // before the hit test.
    placeButtons();
    if (DockButton* button = buttonAt(event.GetPosition())) {
        button->setPressed(true);
        // The capture brings the release here even when the pointer has left the caption by then.
        if (!HasCapture()) CaptureMouse();
        if (m_trackedButton && m_trackedButton != button) m_trackedButton->setHovered(false);
        m_trackedButton = button;
        button->setHovered(true);
        Refresh();
        return;
    }
    // A press beside the buttons may begin a drag. The owner is asked for again because it may
    // have gone during activation.
    if (DockedWindow* owner = m_owner.get()) owner->beginDrag(1, ClientToScreen(event.GetPosition()));
}

void DockCaption::onLeftUp(wxMouseEvent& event) {
    DockButton* tracked = m_trackedButton;
    if (!tracked) {
        for (DockButton* button : m_visibleButtons) button->setPressed(false);
        event.Skip();
        return;
    }
    Refresh();
    // The capture is given up before the callback runs, since the callback may open another window
    // or destroy this one.
    if (HasCapture()) ReleaseMouse();
    GuardedPtr<DockCaption> self(this);
    // The callback may replace the buttons and drop the caption's reference; this one keeps the
    // button usable for the lines after the click.
    RCPtr<DockButton> keep(tracked);
    keep->releaseAt(event.GetPosition());
    // A click may have closed the window and its caption with it.
    if (!self) return;
    keep->setHovered(false);
    keep->setPressed(false);
    m_trackedButton = nullptr;
    Refresh();
}

void DockCaption::onMotion(wxMouseEvent& event) {
    DockButton* under = buttonAt(event.GetPosition());
    SetToolTip(under ? wxString(under->toolTip()) : wxString());
    // A pressed button keeps the pointer until the release, wherever it
    // goes meanwhile: it only shows whether the release would click.
    if (m_trackedButton && m_trackedButton->isPressed()) {
        m_trackedButton->setHovered(under == m_trackedButton);
        Refresh();
        event.Skip();
        return;
    }
    if (m_trackedButton && m_trackedButton != under) m_trackedButton->setHovered(false);
    if (!under) {
        if (HasCapture()) ReleaseMouse();
        m_trackedButton = nullptr;
    } else {
        m_trackedButton = under;
        under->setHovered(true);
    }
    Refresh();
    event.Skip();
}

void DockCaption::onLeave(wxMouseEvent& event) {
    // While a captured press lasts, the button stays tracked so that onLeftUp can still finish it;
    // only the hover goes.
    if (m_trackedButton && m_trackedButton->isPressed() && HasCapture())
        m_trackedButton->setHovered(false);
    else
        untrack();
    event.Skip();
}

// The capture is already lost here, so it must not be released again. wxWidgets expects any window
// that captures the mouse to handle this event.
void DockCaption::onCaptureLost(wxMouseCaptureLostEvent&) { untrack(); }

}  // namespace vorn
