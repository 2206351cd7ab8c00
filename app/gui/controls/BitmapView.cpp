/*
 * Shows a picture in a layout panel and stores the picture itself in the layout, with its stretch,
 * aspect and alignment. New pictures arrive by a dropped file, the context menu or the image
 * settings, and these paths mark the layout as modified. Serialising handles the picture first and
 * then runs the base class with m_serialising set; while it is set, new settings change the
 * remembered file name but load no file. The view observes its background colour and passes
 * changes on to the panel.
 */
#include "app/gui/controls/BitmapView.h"

#include "app/base/core/ClassRegistries.h"
#include "framework/core/Archive.h"
#include "framework/core/Files.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"

#include <wx/filename.h>

namespace vorn {

namespace {

inline constexpr const char* kImageViewIcon = "gauge-image.png";

// A missing element leaves value untouched, so the caller's current state serves as the default
// when loading.
void archiveImageFlag(Archive& ar, const wchar_t* name, bool& value) {
    ArchiveElement element(ar, name);
    if (element) Archive::transferValue(ar, value);
}

// Horizontal letter first, then vertical: 0 and 2 give "LB", 1 and 0 give "CT". Clamping keeps an
// index outside 0..2 within the tables, so 5 is written as R or B.
String imageAlignmentText(int horizontal, int vertical) {
    static const wchar_t* const across[] = {L"L", L"C", L"R"};
    static const wchar_t* const down[] = {L"T", L"C", L"B"};
    return String(across[std::clamp(horizontal, 0, 2)]) + String(down[std::clamp(vertical, 0, 2)]);
}

// An unknown letter keeps that axis as it is.
void readImageAlignment(const String& text, int& horizontal, int& vertical) {
    if (text.length() < 2) return;
    // A letter's position is its value, matching the tables above. "RX" sets horizontal to 2 and
    // leaves vertical alone; text after the second letter is ignored.
    const String across(L"LCR"), down(L"TCB");
    const int h = across.Find(text[0]);
    const int v = down.Find(text[1]);
    if (h != wxNOT_FOUND) horizontal = h;
    if (v != wxNOT_FOUND) vertical = v;
}

}  // namespace

// ---- the drop target ----

BitmapPanelFileDropTarget::BitmapPanelFileDropTarget(BitmapView* view)
    : m_view(static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(view))) {}

wxDragResult BitmapPanelFileDropTarget::OnDragOver(wxCoord, wxCoord, wxDragResult) { return wxDragLink; }

// Uses the first file and ignores the rest. Returns false, a refused drop, when the view is gone
// or the list is empty.
bool BitmapPanelFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) {
    auto* view = dynamic_cast<BitmapView*>(m_view.get());
    if (!view || files.empty()) return false;
    view->loadImage(String(files[0]));
    view->markLayoutModified();
    return true;
}

// ---- the view ----

BitmapView::BitmapView(wxWindow* parent) : BitmapPanelBase(parent, "BitmapView") {
    setBestSize(gui::wx::scaleSize(this, 200, 200));
    // The window takes ownership of the drop target and deletes it.
    SetDropTarget(new BitmapPanelFileDropTarget(this));
    m_backgroundColour.addObserver(this);
}

BitmapView::~BitmapView() { m_backgroundColour.removeObserver(this); }

// Rebuilds m_settings from the panel on each call and returns a reference to it. A caller that
// wants to compare before and after needs a copy, as the next call overwrites it.
const ImageViewSettings& BitmapView::imageViewSettings() const {
    m_settings.image = imagePath();
    m_settings.stretch = stretch();
    m_settings.fixedAspectRatio = keepAspect();
    m_settings.alignX = BitmapAlignment(horizontalAlignment());
    m_settings.alignY = BitmapAlignment(verticalAlignment());
    return m_settings;
}

// Applies only what differs, so changing the alignment, for example, doesn't read the image file
// again.
void BitmapView::setImageViewSettings(const ImageViewSettings& settings) {
    if (settings.image != imagePath()) {
        if (m_serialising) {
            // The layout carries the picture; the name only says where it came from.
            const String& path = settings.image;
            // A path that doesn't exist on this machine is cut to its file name: "/pics/gauge.png"
            // becomes "gauge.png".
            keepImagePath(fileExists(path) ? path : String(wxFileName(path).GetFullName()));
        } else {
            loadImage(settings.image);
        }
    }
    if (settings.stretch != stretch()) setStretch(settings.stretch);
    if (settings.fixedAspectRatio != keepAspect()) setKeepAspect(settings.fixedAspectRatio);
    if (settings.alignX != horizontalAlignment()) setHorizontalAlignment(settings.alignX);
    if (settings.alignY != verticalAlignment()) setVerticalAlignment(settings.alignY);
    // Skipped while serialising, or merely loading a layout would mark it as changed.
    if (!m_serialising) markLayoutModified();
}

void BitmapView::defineProperties(PropertyModel& model) {
    AppViewPanel::defineProperties(model);
    defineImageViewProperties(model, *this, static_cast<GuardedObject*>(static_cast<gui::wx::Panel*>(this)));
}

void BitmapView::serialize(Archive& ar) {
    bool stretchOn = stretch();
    bool fixed = keepAspect();
    archiveImageFlag(ar, L"stretch", stretchOn);
    archiveImageFlag(ar, L"fixed_aspect", fixed);
    String align = imageAlignmentText(horizontalAlignment(), verticalAlignment());
    Archive::serializeNamed(ar, L"align", align);
    if (ar.isLoading()) {
        setStretch(stretchOn);
        setKeepAspect(fixed);
        // Start from the current alignment, since readImageAlignment leaves an axis alone when it
        // can't read its letter.
        int h = horizontalAlignment(), v = verticalAlignment();
        readImageAlignment(align, h, v);
        setHorizontalAlignment(h);
        setVerticalAlignment(v);
        // Cleared first, so a layout without a picture doesn't leave the previous one showing.
        clearPicture();
        wxBitmap picture;
        {
            // The block closes the img element before svg is looked up beside it.
            ArchiveElement img(ar, L"img");
            if (img) readEmbeddedPicture(ar, picture);
        }
        if (picture.IsOk()) {
            setPictureBitmap(picture);
        } else {
            String svg;
            if (Archive::serializeNamed(ar, L"svg", svg) && !svg.empty())
                setPictureSvg(std::string(svg.ToUTF8().data()));  // an unreadable drawing leaves none
        }
    } else {
        // Writes one form at most: the bitmap if there is one, otherwise the drawing, and neither
        // for an empty view. Loading tries them in the same order.
        const wxBitmap picture = pictureBitmap();
        if (picture.IsOk()) {
            ArchiveElement img(ar, L"img");
            writeEmbeddedPicture(ar, picture);
        } else if (!pictureSvg().empty()) {
            String svg = String::FromUTF8(pictureSvg().c_str());
            Archive::serializeNamed(ar, L"svg", svg);
        }
    }
    // Restores the earlier value, not plain false, so a nested call doesn't end the outer one's
    // state. The catch does the same on failure; a flag left set would stop later settings from
    // loading their image.
    const bool was = m_serialising;
    m_serialising = true;
    try {
        AppViewPanel::serialize(ar);
    } catch (...) {
        m_serialising = was;
        throw;
    }
    m_serialising = was;
    if (ar.isLoading()) applyBackground();
}

void BitmapView::addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) {
    AppViewPanel::addContextMenuItems(menu, style, event);
    // The menu action is posted and runs later, when the view may have been destroyed; the guarded
    // pointer is tested then, before the view is touched.
    GuardedPtr<gui::wx::Panel> alive(this);
    // Runs after the menu has closed, while the view still exists.
    menu.append(tr("&Load Image..."), gui::wx::findThemedPng(kImageViewIcon), [this, alive] {
        postDelegate([this, alive] {
            if (alive && askForImage(*this)) markLayoutModified();
        });
    });
}

gui::wx::Icon BitmapView::icon() const { return gui::wx::findThemedPng(kImageViewIcon); }

void BitmapView::refresh() {
    AppViewPanel::refresh();
    invalidate();
}

// An unset colour is passed as no value, which is different from passing some default colour.
void BitmapView::applyBackground() {
    setBackground(m_backgroundColour.isSet() ? std::optional<wxColour>(gui::wx::toWxColour(m_backgroundColour))
                                             : std::nullopt);
}

void BitmapView::colourChanged(IColourSource* source) {
    if (source == &m_backgroundColour)
        applyBackground();
    else
        BitmapPanelBase::colourChanged(source);
}

// Compares the old source, since that is the one the view knows, then reads m_backgroundColour
// afresh. Other sources are left to the base class.
void BitmapView::sourceReplaced(IColourSource* old, IColourSource* replacement) {
    if (old == &m_backgroundColour)
        applyBackground();
    else
        BitmapPanelBase::sourceReplaced(old, replacement);
}

}  // namespace vorn

// Registers the factory under the view's name. The new view belongs to its parent window, which
// deletes it.
CALVIX_REGISTER(vorn::registerView(typeid(vorn::BitmapView), "BitmapView",
                                   [](wxWindow* parent) -> wxWindow* { return new vorn::BitmapView(parent); }))
