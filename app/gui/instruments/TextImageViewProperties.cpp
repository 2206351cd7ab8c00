/*
 * Describes the settings of label and image views as properties, and turns their values to text or
 * archive data and back. The two define functions bind each property to one member of a settings
 * struct, which is read whole through `get` and handed back whole through `put`, so the view's own
 * setter sees every such change. ImageAlignmentPolicy supplies the text, number and editor forms
 * of the image alignments. LabelTextWrapper gathers wrapped lines into one string, and the last
 * two functions keep a picture inside an archive as Base64 text of a PNG.
 */
#include "app/gui/instruments/TextImageViewProperties.h"

#include "app/base/instruments/SettingProperty.h"
#include "app/base/instruments/ViewPropertySets.h"
#include "app/gui/instruments/ActionProperties.h"
#include "framework/core/Archive.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/SmartColourProperty.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/services/text/Base64.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/mstream.h>

#include <exception>
#include <string>
#include <string_view>
#include <vector>

using vorn::PropertyPolicy;
using vorn::String;
using vorn::tr;

namespace {

using YesNo = vorn::PropertyPolicyWithDefault<bool, vorn::YesNoPolicy>;
using TextSetting = vorn::PropertyPolicyWithDefault<String, vorn::StringPropertyPolicy>;
using Count = vorn::PropertyPolicyWithDefault<unsigned int, vorn::UnsignedIntPolicy>;

// As the pot's settings: written whether or not they hold their defaults.
YesNo yesNo(bool defaultValue) { return YesNo(defaultValue, PropertyPolicy::SaveAlways); }
TextSetting textSetting() { return TextSetting(String(), PropertyPolicy::SaveAlways); }

}  // namespace

// The lambdas hold `access` by reference, so it must live as long as the properties can be used.
// The double guiFontSize is copied into the font size policy and is not followed afterwards.
void defineLabelProperties(vorn::PropertyModel& model, LabelPropertyAccess& access, vorn::GuardedObject* owner,
                           double guiFontSize, const std::function<void()>& baseDefinitions) {
    const auto get = [&access]() -> const LabelSettings& { return access.labelSettings(); };
    const auto put = [&access](const LabelSettings& s) { access.setLabelSettings(s); };
    // Both categories are created before baseDefinitions runs, so properties the base adds to them
    // find them in place, and their position does not depend on what the base defines.
    vorn::PropertyCategory* label = model.findOrAddCategory(String("label"), tr("Label"));
    vorn::PropertyCategory* appearance = model.findOrAddCategory(String("appearance"), tr("Appearance"));
    // The callback may be empty, and calling an empty std::function would throw.
    if (baseDefinitions) baseDefinitions();
    const auto add = [&](vorn::RCPtr<vorn::Property> property, vorn::PropertyCategory* category) {
        model.addProperty(std::move(property), category);
    };
    // The keys "label" and "text" are bound to the same member, LabelSettings::text, so an edit
    // through one is what the other reads next. Both are written to the layout.
    add(makeSettingProperty("label", tr("Label"), tr("Sets the label text."), textSetting(), &LabelSettings::text, get, put,
                            owner),
        label);
    add(makeSettingProperty("drag_target", tr("Drag Target"),
                            tr("Enables mouse-dragging of the label to adjust the value of another view, specified "
                               "using its 'script ID'."),
                            textSetting(), &LabelSettings::dragTarget, get, put, owner),
        label);
    // The same text again where the look is set.
    add(makeSettingProperty("text", tr("Text"), tr("Sets the label text."), textSetting(), &LabelSettings::text, get, put,
                            owner),
        appearance);
    add(makeSettingProperty("icon", tr("Icon"), tr("Sets the icon."), IconPropertyPolicy(), &LabelSettings::icon, get,
                            put, owner),
        appearance);
    // The padding is unsigned, so no negative value can be held; the default is 5.
    add(makeSettingProperty("padding_x", tr("Padding X"), tr("Padding in the horizontal (x) direction"),
                            Count(5, PropertyPolicy::SaveAlways), &LabelSettings::paddingX, get, put, owner),
        appearance);
    add(makeSettingProperty("padding_y", tr("Padding Y"), tr("Padding in the vertical (y) direction"),
                            Count(5, PropertyPolicy::SaveAlways), &LabelSettings::paddingY, get, put, owner),
        appearance);
    // A property stores no unchanged value, so setting the alignment the
    // label has neither relayouts it nor marks the layout modified.
    add(makeSettingProperty("text_align", tr("Align Horizontal"), tr("Text alignment in the horizontal (x) direction"),
                            NamedEnumPolicy<UserTextAlign>(PropertyPolicy::SaveAlways), &LabelSettings::align, get,
                            put, owner),
        appearance);
    add(makeSettingProperty("text_valign", tr("Align Vertical"), tr("Text alignment in the vertical (y) direction"),
                            NamedEnumPolicy<UserTextVAlign>(PropertyPolicy::SaveAlways), &LabelSettings::valign, get,
                            put, owner),
        appearance);
    // Unlike its neighbours, this one is saved only if changed. Its default is the GUI's font size
    // and no constant, so a label at that size puts no number of its own into the layout.
    add(makeSettingProperty("font_size", tr("Font Size"), tr("Size of the text."),
                            BoundedRealPolicy(guiFontSize, kViewFontSizeMinimum, kViewFontSizeMaximum,
                                              PropertyPolicy::SaveIfChanged),
                            &LabelSettings::fontSize, get, put, owner),
        appearance);
    add(makeSettingProperty("font_bold", tr("Bold Font"), tr("Enable bold/normal text."), yesNo(false),
                            &LabelSettings::fontBold, get, put, owner),
        appearance);
    add(makeSettingProperty("word_wrap", tr("Word Wrap"), tr("Enable word wrapping."), yesNo(false),
                            &LabelSettings::wordWrap, get, put, owner),
        appearance);
    add(makeSettingProperty("divider_line", tr("Divider Line"), tr("Enable display of divider line (s)."), yesNo(false),
                            &LabelSettings::dividerLine, get, put, owner),
        appearance);
}

// The base class calls OnOutputLine for each line before Wrap returns, so m_out is complete by
// then. Both members are reset first, which lets one wrapper serve several texts.
String LabelTextWrapper::wrap(wxWindow* window, const String& text, int width) {
    m_out.clear();
    m_first = true;
    Wrap(window, text, width);
    return m_out;
}

void LabelTextWrapper::OnOutputLine(const wxString& line) {
    // The break goes before each line but the first, so none trails: "Engine" and "speed" give
    // "Engine\nspeed". A flag is needed because m_out is still empty after a blank first line, and
    // testing that would lose the break: "" and "a" must give "\na".
    if (!m_first) m_out += L"\n";
    m_first = false;
    m_out += line;
}

namespace {

// Indexed directly by the alignment value, so the order has to follow BitmapAlignment from
// AlignStart to AlignEnd. These words are also what parseText compares with, so they stay
// untranslated here; describeEditor translates them for display.
const wchar_t* const kHorizontalLabels[] = {L"Left", L"Center", L"Right"};
const wchar_t* const kVerticalLabels[] = {L"Top", L"Center", L"Bottom"};

}  // namespace

ImageAlignmentPolicy::ImageAlignmentPolicy(bool vertical, vorn::BitmapAlignment defaultValue, int saveMode)
    : vorn::PropertyPolicy(saveMode), vertical(vertical), defaultValue(defaultValue) {}

String ImageAlignmentPolicy::toText(vorn::BitmapAlignment value) const {
    // fromVariant can turn any number into an alignment, so the range is checked before the value
    // becomes an index. A value outside it, such as 7, gives the empty text.
    if (value < vorn::AlignStart || value > vorn::AlignEnd) return String();
    return String((vertical ? kVerticalLabels : kHorizontalLabels)[value]);
}

// Never fails: text that matches no label gives the policy's default. With `vertical` set,
// "Bottom" gives AlignEnd, but "Left" is not among the labels and gives the default.
bool ImageAlignmentPolicy::parseText(const String& text, vorn::BitmapAlignment& out) const {
    out = defaultValue;
    for (int value = vorn::AlignStart; value <= vorn::AlignEnd; ++value)
        if (text == String((vertical ? kVerticalLabels : kHorizontalLabels)[value])) out = vorn::BitmapAlignment(value);
    return true;
}

// Takes text or a number. Text follows parseText and so falls back to the default, whereas a null
// or empty variant is refused and leaves `out` as it was.
bool ImageAlignmentPolicy::fromVariant(const vorn::Variant& value, vorn::BitmapAlignment& out) const {
    if (value.type() == vorn::Variant::String || value.type() == vorn::Variant::Utf8)
        return parseText(value.toString(), out);
    if (value.type() == vorn::Variant::Null || value.type() == vorn::Variant::Empty) return false;
    out = vorn::BitmapAlignment(value.toInt64());
    return true;
}

void ImageAlignmentPolicy::describeEditor(vorn::PropertyEditorRequest& request) const {
    request.kind = vorn::PropertyEditorKind::EnumCombo;
    request.choices.clear();
    // Each choice pairs the translated label with the alignment's number, so what is chosen does
    // not depend on the language shown.
    for (int value = vorn::AlignStart; value <= vorn::AlignEnd; ++value)
        request.choices.emplace_back(tr(toText(vorn::BitmapAlignment(value))), value);
}

void defineImageViewProperties(vorn::PropertyModel& model, ImageViewPropertyAccess& access,
                               vorn::GuardedObject* owner) {
    // As with the label, `access` is held by reference and must outlive the use of these
    // properties.
    const auto get = [&access]() -> const ImageViewSettings& { return access.imageViewSettings(); };
    const auto put = [&access](const ImageViewSettings& s) { access.setImageViewSettings(s); };
    vorn::FilenamePolicy file;
    file.title = tr("Select Image");
    // Added without a category, while the look of the image goes under "style".
    model.addProperty(makeSettingProperty("image", tr("Image Filename"),
                                          tr("Selects filename to use for the displayed image"), file,
                                          &ImageViewSettings::image, get, put, owner));
    vorn::PropertyCategory* style = model.findOrAddCategory(String("style"), tr("Style"));
    // A view without a background colour returns null and simply gets no such property. Where
    // there is one, the property works on the SmartColour itself and bypasses `get` and `put`, so
    // it must stay valid as long as the property.
    if (vorn::SmartColour* background = access.imageBackgroundColour())
        model.addProperty(vorn::RCPtr<vorn::Property>(new vorn::SmartColourProperty(
                              String("background_colour"), tr("Background Colour"), background,
                              tr("Background colour for the image panel"))),
                          style);
    const auto add = [&](vorn::RCPtr<vorn::Property> property) { model.addProperty(std::move(property), style); };
    add(makeSettingProperty("stretch", tr("Stretch"), tr("Stretch image to fill view"), yesNo(false),
                            &ImageViewSettings::stretch, get, put, owner));
    add(makeSettingProperty("fixed_aspect_ratio", tr("Fixed Aspect Ratio"),
                            tr("Maintain image aspect ratio when resizing."), yesNo(true),
                            &ImageViewSettings::fixedAspectRatio, get, put, owner));
    add(makeSettingProperty("align_x", tr("Align X"), tr("Horizontal image alignment."),
                            ImageAlignmentPolicy(false, vorn::AlignCentre, PropertyPolicy::SaveAlways),
                            &ImageViewSettings::alignX, get, put, owner));
    add(makeSettingProperty("align_y", tr("Align Y"), tr("Vertical image alignment."),
                            ImageAlignmentPolicy(true, vorn::AlignCentre, PropertyPolicy::SaveAlways),
                            &ImageViewSettings::alignY, get, put, owner));
}

// Writes a "data" entry only if there is a valid picture and its encoding succeeds; otherwise the
// archive gets nothing. PNG is lossless and keeps the alpha channel, and Base64 makes its bytes
// fit a text entry.
void writeEmbeddedPicture(vorn::Archive& archive, const wxBitmap& picture) {
    if (!picture.IsOk()) return;
    // The PNG handler has to be registered before SaveFile can encode.
    vorn::gui::wx::ensureImageHandlers();
    wxMemoryOutputStream out;
    {
        // Silences the toolkit's own error messages for this block only; failure is handled
        // through the return value.
        wxLogNull quiet;
        if (!picture.ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG)) return;
    }
    std::vector<uint8_t> bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    String data(vorn::base64Encode(bytes).c_str());
    vorn::Archive::serializeNamed(archive, L"data", data);
}

// The picture is replaced only after everything has succeeded. A named picture, text that does not
// decode, a refused size or a failed load all leave the old one in place; only empty data clears
// it.
void readEmbeddedPicture(vorn::Archive& archive, wxBitmap& picture) {
    String name;
    vorn::Archive::serializeNamed(archive, L"name", name);
    // A name means that the picture is not embedded here, so the data is not even read.
    // writeEmbeddedPicture stores no name.
    if (!name.empty()) return;
    String data;
    vorn::Archive::serializeNamed(archive, L"data", data);
    if (data.empty()) {
        picture = wxBitmap();
        return;
    }
    // The decoder gets a view into this string, so the string needs a variable that outlives the
    // call. Base64 is plain ASCII, so narrowing loses nothing.
    const std::string narrow = data.toAnsi();
    std::vector<uint8_t> bytes;
    try {
        bytes = vorn::base64Decode(std::string_view(narrow));
    } catch (const std::exception&) {
        return;  // not Base64: a damaged layout keeps the picture it had
    }
    // The header's size is checked before the reader allocates what it asks.
    if (!vorn::gui::wx::pngSizeFits(bytes.data(), bytes.size())) return;
    vorn::gui::wx::ensureImageHandlers();
    wxImage image;
    {
        wxLogNull quiet;
        // The stream reads straight from `bytes` without copying them, so the vector must stay
        // alive and unchanged until the load is done.
        wxMemoryInputStream in(bytes.data(), bytes.size());
        if (!image.LoadFile(in, wxBITMAP_TYPE_PNG) || !image.IsOk()) return;
    }
    // A PNG without transparency loads with no alpha channel. Adding one, opaque where no mask
    // says otherwise, gives the 32-bit bitmap below defined alpha values in either case.
    if (!image.HasAlpha()) image.InitAlpha();
    picture = wxBitmap(image, 32);
}
