/*
 * Resolves a chosen face and style against a default font, describes the result for display and
 * carries it through archives. The two flags decide which side supplies what: toFont and describe
 * fall back to the default face also when the own font is invalid. Weights and styles pass through
 * two small tables that serve both directions of the text conversion. The free functions at the
 * end fit a font to a pixel height and check that a face is installed.
 */
#include "framework/gui/controls/FontSelection.h"

#include "framework/core/Archive.h"
#include "framework/core/Translator.h"

#include <wx/dc.h>
#include <wx/fontenum.h>
#include <wx/settings.h>

namespace vorn::gui::wx {

namespace {

struct TextTable {
    const wchar_t* text;
    int value;
};
// Text is matched exactly, case included. A value outside the tables, such as weight 600, becomes
// the empty text, which reads back as the fallback 400.
constexpr TextTable kWeights[] = {{L"normal", 400}, {L"bold", 700}};
constexpr TextTable kStyles[] = {{L"normal", wxFONTSTYLE_NORMAL}, {L"italic", wxFONTSTYLE_ITALIC}};

template <std::size_t N>
String textOf(const TextTable (&table)[N], int value) {
    for (const TextTable& row : table)
        if (row.value == value) return String(row.text);
    return String();
}

template <std::size_t N>
int valueOf(const TextTable (&table)[N], const String& text, int fallback) {
    for (const TextTable& row : table)
        if (text == row.text) return row.value;
    return fallback;
}

// The attribute through its table as text; binary archives keep the number.
void archiveTabled(Archive& archive, const wchar_t* name, int& value, String (*toText)(int),
                   int (*fromText)(const String&)) {
    // Binary archives bypass the tables, so a weight of 600 survives there unchanged.
    if (archive.isBinary()) {
        archiveIntAttribute(archive, name, value);
        return;
    }
    String text = archive.isLoading() ? String() : toText(value);
    // When loading, value is replaced only if the attribute call returns true; otherwise it keeps
    // what it held before.
    if (archiveStringAttribute(archive, name, text) && archive.isLoading()) value = fromText(text);
}

}  // namespace

String fontWeightText(int weight) { return textOf(kWeights, weight); }
int fontWeightFromText(const String& text) { return valueOf(kWeights, text, 400); }
String fontStyleText(int style) { return textOf(kStyles, style); }
int fontStyleFromText(const String& text) { return valueOf(kStyles, text, wxFONTSTYLE_NORMAL); }

FontSelection::FontSelection() : font(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT)) {}

wxFont FontSelection::toFont(const wxFont& defaultFont) const {
    // The point size comes from whichever font is picked here. The result is a copy, so setting
    // weight and style below leaves both source fonts as they were.
    wxFont result = useDefaultFace || !font.IsOk() ? defaultFont : font;
    if (!useDefaultStyle && result.IsOk()) {
        result.SetNumericWeight(weight);
        result.SetStyle(static_cast<wxFontStyle>(style));
    }
    return result;
}

String FontSelection::faceName() const { return font.IsOk() ? String(font.GetFaceName()) : String(); }

String FontSelection::styleName(const FontStyle& fontStyle) {
    String out;
    // Only exactly 700 counts as bold and only the italic style as italic; anything else adds no
    // word, and no words at all read as "Normal".
    if (fontStyle.weight == 700) out = tr("Bold");
    if (fontStyle.style == wxFONTSTYLE_ITALIC) {
        if (!out.empty()) out += L" ";
        out += tr("Italic");
    }
    return out.empty() ? tr("Normal") : out;
}

String FontSelection::styleName(const wxFont& f) {
    if (!f.IsOk()) return styleName(FontStyle{});
    return styleName(FontStyle{f.GetStyle(), f.GetNumericWeight()});
}

String FontSelection::describe(const wxFont& defaultFont) const {
    const bool followsDefault = useDefaultFace || !font.IsOk();
    const wxFont& used = followsDefault ? defaultFont : font;
    const String face = used.IsOk() ? String(used.GetFaceName()) : String();
    const String styleText = useDefaultStyle ? styleName(defaultFont) : styleName(FontStyle{style, weight});
    // With a default face "Sans" and an own bold style this gives "Default: Sans (Bold)".
    const String pattern = followsDefault ? tr("Default: ") + String(L"%0 (%1)") : String(L"%0 (%1)");
    return pattern.arg(face).arg(styleText);
}

void FontSelection::serialize(Archive& archive) {
    // Saving and loading share the attribute calls: face goes out filled when saving and comes in
    // when loading. Everything after the isLoading test repairs the font from the loaded name.
    String face = !archive.isLoading() && font.IsOk() ? String(font.GetFaceName()) : String();
    archiveBoolAttribute(archive, L"default_face", useDefaultFace);
    archiveStringAttribute(archive, L"face", face);
    archiveBoolAttribute(archive, L"default_style", useDefaultStyle);
    archiveTabled(archive, L"weight", weight, fontWeightText, fontWeightFromText);
    archiveTabled(archive, L"style", style, fontStyleText, fontStyleFromText);
    if (!archive.isLoading()) return;
    if (face.empty()) {
        font = wxFont();
        return;
    }
    // A face name can only be put on a valid font, so an invalid one is first replaced by the
    // system's GUI font.
    if (!font.IsOk()) font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    if (!font.SetFaceName(face)) {
        // The warning is for a face that was really in use; with the default face on, a missing
        // name is dropped silently. Either way font ends up invalid.
        if (!useDefaultFace) {
            archive.warnings()(String(tr("Font face not found: %0, using default face.")).arg(face));
            useDefaultFace = true;
        }
        font = wxFont();
    }
}

// Fonts are compared by face name, so a different point size alone does not make two selections
// unequal. Weight and style count even while the default style is followed.
bool operator==(const FontSelection& a, const FontSelection& b) {
    return a.useDefaultFace == b.useDefaultFace && a.useDefaultStyle == b.useDefaultStyle && a.weight == b.weight &&
           a.style == b.style && a.faceName() == b.faceName();
}

wxFont fitFontToHeight(wxFont font, wxDC& dc, int height) {
    // The lower bound of 1 keeps a device context that reports no resolution from causing a
    // division by zero.
    const int ppi = std::max(1, dc.GetPPI().y);
    // The loop decrements before its first try: height 20 at 96 pixels per inch gives 15 + 3 = 18,
    // so 17 points is measured first.
    int n = height * 72 / ppi + 3;
    for (;;) {
        --n;
        font.SetPointSize(n);
        dc.SetFont(font);
        const int measured = dc.GetTextExtent(L"8").y;
        // A measured height of 0 counts as no measurement and the search goes on; the limit of 4
        // ends it even if the text is still too high. dc keeps the last font tried.
        if (n <= 4 || (measured != 0 && measured <= height)) break;
    }
    return font;
}

bool isFontFaceInstalled(const wxString& face) {
    return !face.empty() && wxFontEnumerator::IsValidFacename(face);
}

}  // namespace vorn::gui::wx
