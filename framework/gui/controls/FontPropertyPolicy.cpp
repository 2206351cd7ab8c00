/*
 * Turns a FontSelection into its three-field property text and back, and builds the editor that
 * works on that text. createEditor parses the property's current text into the starting selection,
 * and each accepted change goes back through toText into setValue, so the property itself sees
 * nothing but text.
 */
#include "framework/gui/controls/FontPropertyPolicy.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Property.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/FontSelector.h"

#include <wx/arrstr.h>
#include <wx/settings.h>
#include <wx/window.h>

namespace vorn::gui::wx {

// A default style writes two empty fields whatever weight and style hold; a bold italic own face
// gives "Face;bold;italic".
String FontPropertyPolicy::toText(const FontSelection& value) const {
    const String face = value.useDefaultFace ? String() : value.faceName();
    if (value.useDefaultStyle) return face + String(L";;");
    return face + String(L";") + fontWeightText(value.weight) + String(L";") + fontStyleText(value.style);
}

bool FontPropertyPolicy::parseText(const String& text, FontSelection& out) const {
    // Face names hold no semicolons: three fields exactly.
    const wxArrayString fields = wxSplit(text, L';', L'\0');
    // ";;" splits into three empty fields and passes; an empty text gives none and is refused.
    if (fields.size() != 3) return false;
    const String face(fields[0]);
    const String weight(fields[1]);
    const String style(fields[2]);
    FontSelection read;
    // One filled field is enough to leave the default style: ";bold;" reads as weight 700 with the
    // normal style as fallback.
    read.useDefaultStyle = weight.empty() && style.empty();
    if (!read.useDefaultStyle) {
        read.weight = fontWeightFromText(weight);
        read.style = fontStyleFromText(style);
    }
    read.font = wxFont();
    read.useDefaultFace = true;
    if (!face.empty() && isFontFaceInstalled(wxString(face))) {
        wxFont chosen = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
        if (chosen.SetFaceName(wxString(face))) {
            read.font = chosen;
            read.useDefaultFace = false;
        }
    }
    // out is written only here, so a refused text leaves the caller's value alone.
    out = read;
    return true;
}

bool FontPropertyPolicy::fromVariant(const Variant& value, FontSelection& out) const {
    if (value.type() == Variant::Null || value.type() == Variant::Empty) return false;
    bool ok = false;
    const String text = value.toString(&ok);
    return ok && parseText(text, out);
}

wxWindow* FontPropertyPolicy::createEditor(const PropertyEditorRequest& request) const {
    FontSelection current;
    Property* property = request.property;
    // A text that fails to parse leaves current as constructed, with default face and style.
    if (property) parseText(property->valueText(), current);
    const wxFont base = defaultFont.IsOk() ? defaultFont : request.parent->GetFont();
    auto* selector = new FontSelector(request.parent, tr("Pick Font"), current, base);
    GuardedPtr<Property> liveProperty(property);
    // The handler holds a guarded property and its own copy of the policy, so it relies on neither
    // outliving the editor.
    const FontPropertyPolicy policy = *this;
    selector->changed.connect([liveProperty, policy](const FontSelection& chosen) {
        if (liveProperty) liveProperty->setValue(policy.toText(chosen));
    });
    return selector;
}

}  // namespace vorn::gui::wx
