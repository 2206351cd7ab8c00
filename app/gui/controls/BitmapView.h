#pragma once
// The image view ("BitmapView"): one picture on a work page, a bitmap file
// or an SVG drawing, with the image panel's scaling and alignment and a
// background colour of its own. A layout embeds the picture, so a page
// keeps its images on another computer; the "image" property then holds
// only the file's name. Files dropped on the view load the first of them.
// GUI thread only.

#include "app/gui/instruments/TextImageViewProperties.h"
#include "app/gui/workspace/BitmapPanel.h"
#include "framework/core/SmartColour.h"

#include <wx/dnd.h>

namespace vorn {

class BitmapView;

// Accepts files over the view as a link; dropping loads the first one.
class BitmapPanelFileDropTarget : public wxFileDropTarget {
public:
    explicit BitmapPanelFileDropTarget(BitmapView* view);
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;

private:
    GuardedPtr<GuardedObject> m_view;
};

class BitmapView : public BitmapPanelBase, public ImageViewPropertyAccess {
public:
    explicit BitmapView(wxWindow* parent);
    ~BitmapView() override;

    bool isSerialising() const { return m_serialising; }
    // The background property's colour; unset: the window's own.
    SmartColour& backgroundSetting() { return m_backgroundColour; }

    // ---- ImageViewPropertyAccess ----
    const ImageViewSettings& imageViewSettings() const override;
    void setImageViewSettings(const ImageViewSettings& settings) override;
    SmartColour* imageBackgroundColour() override { return &m_backgroundColour; }

    // ---- AppView ----
    void defineProperties(PropertyModel& model) override;
    // "stretch", "fixed_aspect", "align", the picture ("img" or "svg"),
    // then the common archive with the properties.
    void serialize(Archive& ar) override;
    // The common entries, then "&Load Image...".
    void addContextMenuItems(gui::wx::MenuPopup& menu, MenuStyle style, wxContextMenuEvent* event) override;
    gui::wx::Icon icon() const override;
    void refresh() override;

    // ---- IColourObserver ----
    void colourChanged(IColourSource* source) override;
    void sourceReplaced(IColourSource* old, IColourSource* replacement) override;

private:
    void applyBackground();

    mutable ImageViewSettings m_settings;
    SmartColour m_backgroundColour;
    bool m_serialising = false;
};

}  // namespace vorn
