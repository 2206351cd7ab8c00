#pragma once
// The property sets of the label and image views, which hold toolkit
// values (an icon, a picture, a colour): each view's settings as a record
// with their defaults and the definitions that publish them over a small
// accessor the view implements (as ControlViewIconProperties.h), the
// label's word-wrap line assembly, the image view's alignment choice, and
// the picture a layout embeds for an image view (BitmapPanelBase shows it).
//
// GUI thread only.

#include "app/base/graphs/DisplayModes.h"
#include "app/base/instruments/ViewNameTables.h"
#include "app/gui/workspace/BitmapPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/SmartColour.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Icon.h"

#include <wx/bitmap.h>
#include <wx/textwrapper.h>

#include <functional>

class wxWindow;

namespace vorn {
class Archive;
class PropertyModel;
}  // namespace vorn

inline constexpr const char* kLabelViewIcon = "gauge-text.png";

struct LabelSettings {
    vorn::String text;
    // The script ID of the view that dragging the label adjusts.
    vorn::String dragTarget;
    vorn::gui::wx::Icon icon;
    unsigned int paddingX = 5;
    unsigned int paddingY = 5;
    UserTextAlign align = kTextAlignLeft;
    UserTextVAlign valign = kTextVAlignTop;
    // 0: no size of its own.
    double fontSize = 0.0;
    bool fontBold = false;
    bool wordWrap = false;
    bool dividerLine = false;
};

class LabelPropertyAccess {
public:
    virtual ~LabelPropertyAccess() = default;
    virtual const LabelSettings& labelSettings() const = 0;
    virtual void setLabelSettings(const LabelSettings& settings) = 0;
};

// "label" and "appearance" first, then the base definitions, then the
// label's properties; "label" and "text" are one setting shown in both
// categories. guiFontSize is the system's GUI font size, the font size's
// default.
void defineLabelProperties(vorn::PropertyModel& model, LabelPropertyAccess& access, vorn::GuardedObject* owner,
                           double guiFontSize, const std::function<void()>& baseDefinitions);

// Word wrap for the label: the lines the toolkit breaks the text into,
// joined by line feeds.
class LabelTextWrapper : public wxTextWrapper {
public:
    vorn::String wrap(wxWindow* window, const vorn::String& text, int width);

protected:
    void OnOutputLine(const wxString& line) override;

private:
    vorn::String m_out;
    bool m_first = true;
};

// The choice of the alignment's labels on one axis ("Left", "Center",
// "Right" or "Top", "Center", "Bottom"), listed in that order; a text that
// is no label gives the default value.
struct ImageAlignmentPolicy : vorn::PropertyPolicy {
    bool vertical = false;
    vorn::BitmapAlignment defaultValue = vorn::AlignCentre;

    ImageAlignmentPolicy() = default;
    ImageAlignmentPolicy(bool vertical, vorn::BitmapAlignment defaultValue, int saveMode);
    vorn::String toText(vorn::BitmapAlignment value) const;
    bool parseText(const vorn::String& text, vorn::BitmapAlignment& out) const;
    vorn::Variant toVariant(vorn::BitmapAlignment value) const { return vorn::Variant(toText(value)); }
    bool fromVariant(const vorn::Variant& value, vorn::BitmapAlignment& out) const;
    bool isDefaultValue(vorn::BitmapAlignment value) const { return value == defaultValue; }
    void describeEditor(vorn::PropertyEditorRequest& request) const;
};

struct ImageViewSettings {
    vorn::String image;
    bool stretch = false;
    bool fixedAspectRatio = true;
    vorn::BitmapAlignment alignX = vorn::AlignCentre;
    vorn::BitmapAlignment alignY = vorn::AlignCentre;
};

class ImageViewPropertyAccess {
public:
    virtual ~ImageViewPropertyAccess() = default;
    virtual const ImageViewSettings& imageViewSettings() const = 0;
    virtual void setImageViewSettings(const ImageViewSettings& settings) = 0;
    // The panel's background, edited in place by its colour property.
    virtual vorn::SmartColour* imageBackgroundColour() = 0;
};

// After the view base's definitions: "image" at the top level (its file
// dialog is the image panel's, askForImage), then "style" with the
// background, stretch, aspect and alignments.
void defineImageViewProperties(vorn::PropertyModel& model, ImageViewPropertyAccess& access,
                               vorn::GuardedObject* owner);

// Writes an embedded picture ("data": PNG bytes in Base64); an invalid
// picture writes nothing.
void writeEmbeddedPicture(vorn::Archive& archive, const wxBitmap& picture);
// Reads one back. A non-empty "name" leaves the picture as it is, and so
// does "data" that is no PNG or whose header claims more than the icon
// readers' largest side (kMaxIconSide); empty "data" clears it. The result
// is 32 bits a pixel.
void readEmbeddedPicture(vorn::Archive& archive, wxBitmap& picture);
