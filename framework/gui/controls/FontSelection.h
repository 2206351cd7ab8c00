#pragma once
// A font the user chose: a face and a style, each of which may instead
// follow a default font that the place of use supplies (a view's text font).
// Font properties hold it, archive it as attributes ("default_face", "face",
// "default_style", "weight", "style") and describe it in property grids.
// GUI thread only.
#include "framework/core/String.h"

#include <wx/font.h>

class wxDC;

namespace vorn {
class Archive;
}

namespace vorn::gui::wx {

struct FontStyle {
    int style = wxFONTSTYLE_NORMAL;  // 90 normal, 93 italic
    int weight = 400;                // 400 normal, 700 bold
    friend bool operator==(const FontStyle& a, const FontStyle& b) {
        return a.style == b.style && a.weight == b.weight;
    }
};

// The archive texts of weights ("normal", "bold") and styles ("normal",
// "italic"): a value missing from the table writes the empty text, a text
// missing from it reads as the default (400, 90).
String fontWeightText(int weight);
int fontWeightFromText(const String& text);
String fontStyleText(int style);
int fontStyleFromText(const String& text);

class FontSelection {
public:
    FontSelection();

    // The default font unless a valid face of our own is chosen; our weight
    // and style unless the default style is followed.
    wxFont toFont(const wxFont& defaultFont) const;
    // The chosen face; empty without a valid font.
    String faceName() const;
    // "Normal", "Bold", "Italic" or "Bold Italic", each word translated.
    static String styleName(const FontStyle& style);
    static String styleName(const wxFont& font);
    // "Face (Style)", or "Default: Face (Style)" when the default face is used.
    String describe(const wxFont& defaultFont) const;
    // Attributes of the current element. A face the system does not have
    // warns the archive and falls back to the default face.
    void serialize(Archive& archive);

    friend bool operator==(const FontSelection& a, const FontSelection& b);

    wxFont font;
    bool useDefaultFace = true;
    bool useDefaultStyle = true;
    int weight = 400;
    int style = wxFONTSTYLE_NORMAL;
};

// The largest point size (from two above the nominal size of height down to
// 4) at which the text "8" is at most height pixels high in dc.
wxFont fitFontToHeight(wxFont font, wxDC& dc, int height);

// A font asked for by face name counts only when that face is installed:
// the toolkit otherwise hands back a valid font of some other face.
bool isFontFaceInstalled(const wxString& face);

}  // namespace vorn::gui::wx
