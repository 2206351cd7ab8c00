#pragma once
// The policy of a font property: a FontSelection stored as the text
// "face;weight;style" (an empty face follows the default font's face, empty
// weight and style its style, as in ";;" for the default font itself),
// edited in a FontSelector titled "Pick Font". GUI thread only.
#include "framework/core/PropertyEditorHost.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/FontSelection.h"

#include <wx/font.h>

class wxWindow;

namespace vorn::gui::wx {

struct FontPropertyPolicy : PropertyPolicy {
    // The font the selection follows where it keeps the default: the
    // owner's text font. Invalid: the editor's own font.
    wxFont defaultFont;

    FontPropertyPolicy() = default;
    explicit FontPropertyPolicy(const wxFont& defaultFont, int saveMode = SaveIfChanged)
        : PropertyPolicy(saveMode), defaultFont(defaultFont) {}

    String toText(const FontSelection& value) const;
    // False for a text that is not of that form; a face the system lacks
    // reads as the default face.
    bool parseText(const String& text, FontSelection& out) const;
    Variant toVariant(const FontSelection& value) const { return Variant(toText(value)); }
    bool fromVariant(const Variant& value, FontSelection& out) const;
    static bool sameValue(const FontSelection& a, const FontSelection& b) { return a == b; }
    static bool isDefaultValue(const FontSelection& value) { return value.useDefaultFace && value.useDefaultStyle; }
    void describeEditor(PropertyEditorRequest& request) const { request.kind = PropertyEditorKind::Text; }
    wxWindow* createEditor(const PropertyEditorRequest& request) const;
};

}  // namespace vorn::gui::wx
