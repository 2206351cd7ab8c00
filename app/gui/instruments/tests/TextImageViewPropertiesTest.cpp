// The label and image views' property sets over record-backed accessors,
// the label's word wrap on a real window, the image alignment choice, and
// the picture a layout embeds, pixel for pixel.

#include "app/gui/instruments/TextImageViewProperties.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/FunctionProperty.h"
#include "framework/core/Logger.h"
#include "framework/testsupport/KeptLog.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/core/Property.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Variant.h"
#include "framework/services/text/Base64.h"

#include <gtest/gtest.h>

#include <fstream>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/tokenzr.h>

using vorn::String;

namespace {

String S(const wchar_t* text) { return String(text); }

// Record behind the label's properties, passed to defineLabelProperties both as the accessor and
// as the guarded object. The tests declare it ahead of the model, so the model is destroyed first
// and its accessors never outlive the record.
struct RecordLabel : vorn::GuardedObject, LabelPropertyAccess {
    LabelSettings settings;
    int stores = 0;
    const LabelSettings& labelSettings() const override { return settings; }
    void setLabelSettings(const LabelSettings& s) override {
        settings = s;
        // Counted on every call, even when the settings are equal, so a test can tell a store of
        // the same value from no store at all.
        ++stores;
    }
};

// Like RecordLabel, but the background colour is handed out by pointer to a member. The record
// therefore has to stay in place for as long as a model uses it.
struct RecordImage : vorn::GuardedObject, ImageViewPropertyAccess {
    ImageViewSettings settings;
    vorn::SmartColour background;
    const ImageViewSettings& imageViewSettings() const override { return settings; }
    void setImageViewSettings(const ImageViewSettings& s) override { settings = s; }
    vorn::SmartColour* imageBackgroundColour() override { return &background; }
};

String archived(vorn::PropertyModel& model) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        // The inner scope ends the root element before the text is taken from the archive.
        vorn::ArchiveElement root(out, L"view");
        model.serialize(out);
    }
    String xml;
    out.toString(xml, false);
    // Without line breaks, neighbouring elements form one unbroken string, so a single Find can
    // check several properties and their order together.
    xml.Replace(wxT("\n"), wxEmptyString);
    xml.Replace(wxT("\r"), wxEmptyString);
    return xml;
}

// Prints the tree below a node in order, recursively. A category's name goes in brackets, and
// children follow between "( " and ") ". A category "style" holding align_x and align_y gives
// "[style] ( align_x align_y ) ". Every entry ends in a blank, which the expected texts have to
// include. The node passed in is not printed itself.
String layout(const vorn::PropertyNode& node) {
    String out;
    for (const auto& child : node.children) {
        const bool category = dynamic_cast<vorn::PropertyCategory*>(child->property.get()) != nullptr;
        out += category ? S(L"[") + child->property->name() + S(L"]") : child->property->name();
        out += S(L" ");
        if (!child->children.empty()) out += S(L"( ") + layout(*child) + S(L") ");
    }
    return out;
}

// A property with no storage: its setter drops the value. It serves only to show where the base
// property lands among the others.
void addBaseProperty(vorn::PropertyModel& model) {
    model.addProperty(vorn::makeFunctionProperty<String, vorn::StringPropertyPolicy>(
        "script_id", S(L"Script ID"), S(L"The view's name for scripts."), vorn::StringPropertyPolicy(),
        [] { return String(); }, [](const String&) {}));
}

// A picture whose every pixel differs, with a graded alpha.
wxBitmap gradedPicture(int width, int height) {
    wxImage image(width, height);
    // A wxImage made from a size has no alpha channel, and SetAlpha needs one.
    image.InitAlpha();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The factors keep red and green within a byte for the sizes used here: at 7 x 5 the
            // largest are 40 * 6 = 240 and 50 * 4 = 200. Nothing wraps around, so red and green
            // together identify a pixel, and swapped rows or columns would show.
            image.SetRGB(x, y, static_cast<unsigned char>(40 * x), static_cast<unsigned char>(50 * y),
                         static_cast<unsigned char>(x * y + 3));
            // Alpha falls by 9 per step right or down, to 255 - 9 * 10 = 165 in the last corner of
            // a 7 x 5 picture, so a lost or flattened channel changes the text of pixelsOf.
            image.SetAlpha(x, y, static_cast<unsigned char>(255 - 9 * (x + y)));
        }
    return wxBitmap(image, 32);
}

// Turns a bitmap into comparable text: the size, a colon, then red, green, blue and alpha in hex,
// row by row. Red 40, green 50, blue 4 and alpha 237 print as "283204ed". An image without alpha
// counts as fully opaque, and an invalid bitmap has its own text, so it can be compared as well.
String pixelsOf(const wxBitmap& bitmap) {
    if (!bitmap.IsOk()) return S(L"(none)");
    const wxImage image = bitmap.ConvertToImage();
    String out = String::Format(L"%dx%d:", image.GetWidth(), image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            out += String::Format(L"%02x%02x%02x%02x ", image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y),
                                  image.HasAlpha() ? image.GetAlpha(x, y) : 255);
    return out;
}

// Writes the picture inside view and img elements, the same nesting readBack opens, so its result
// can be passed straight there.
String embedded(const wxBitmap& picture) {
    vorn::ArchiveXml out(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(out, L"view");
        vorn::ArchiveElement img(out, L"img");
        writeEmbeddedPicture(out, picture);
    }
    String xml;
    out.toString(xml, false);
    return xml;
}

// The bitmap comes in by reference with whatever it held before, which lets a caller see whether a
// failed read left it alone.
void readBack(const String& xml, wxBitmap& picture) {
    vorn::ArchiveXml in(vorn::Archive::Load);
    in.fromString(xml);
    vorn::ArchiveElement root(in, L"view");
    vorn::ArchiveElement img(in, L"img");
    readEmbeddedPicture(in, picture);
}

// Builds by hand the nesting that readBack expects, for items that the writer would not produce.
String imgWith(const String& items) { return S(L"<?xml version=\"1.0\"?><view><img>") + items + S(L"</img></view>"); }

}  // namespace

TEST(TextImageViewProperties, ALabelsSetItsOrderAndOneTextUnderTwoKeys) {
    RecordLabel label;
    vorn::PropertyModel model;
    // The base property is added through the callback, and the expected layout puts it after both
    // categories.
    defineLabelProperties(model, label, &label, 10.0, [&model] { addBaseProperty(model); });
    EXPECT_EQ(layout(model.rootNode()),
              S(L"[label] ( label drag_target ) [appearance] ( text icon padding_x padding_y text_align text_valign "
                L"font_size font_bold word_wrap divider_line ) script_id "));
    EXPECT_EQ(model.findProperty(S(L"drag_target"))->helpText(),
              S(L"Enables mouse-dragging of the label to adjust the value of another view, specified using its "
                L"'script ID'."));
    EXPECT_EQ(model.findProperty(S(L"text_valign"))->label(), S(L"Align Vertical"));
    const String xml = archived(model);
    // Searched as one string, so this checks the values of an untouched label and also that the
    // four items are adjacent and in this order.
    EXPECT_NE(xml.Find(S(L"<padding_x value=\"5\"/><padding_y value=\"5\"/><text_align value=\"Left\"/>"
                         L"<text_valign value=\"Top\"/>")),
              wxNOT_FOUND)
        << xml;

    // The category "label" has the key too: take the property inside it.
    vorn::Property* labelText = model.rootNode().children.at(0)->children.at(0)->property.get();
    ASSERT_EQ(labelText->name(), S(L"label"));
    vorn::Property* appearanceText = model.findProperty(S(L"text"));
    // Both properties work on the one settings.text. The text is set through each key in turn and
    // read through the other, so a separate copy behind either would be noticed.
    appearanceText->setValue(S(L"Boost"));
    EXPECT_EQ(labelText->valueText(), S(L"Boost"));
    labelText->setValue(S(L"Boost [kPa]"));
    EXPECT_EQ(appearanceText->valueText(), S(L"Boost [kPa]"));
    EXPECT_EQ(label.settings.text, S(L"Boost [kPa]"));
}

TEST(TextImageViewProperties, ALabelsAlignmentsByNameNumberAndOnlyOnChange) {
    RecordLabel label;
    vorn::PropertyModel model;
    defineLabelProperties(model, label, &label, 10.0, {});
    vorn::Property* align = model.findProperty(S(L"text_align"));
    vorn::Property* valign = model.findProperty(S(L"text_valign"));
    struct Case {
        vorn::Property* property;
        vorn::Variant value;
        const wchar_t* shown;
    };
    // The cases run in order on the same two properties. "Middle" means the centre for text_align,
    // while text_valign still shows Top after it. The number 2 picks Right or Bottom, depending on
    // the property.
    const Case cases[] = {
        {align, vorn::Variant(S(L"Middle")), L"Center"}, {valign, vorn::Variant(S(L"Middle")), L"Top"},
        {align, vorn::Variant(int64_t(2)), L"Right"},    {valign, vorn::Variant(int64_t(2)), L"Bottom"},
        {valign, vorn::Variant(S(L"Center")), L"Center"}, {align, vorn::Variant(int64_t(5)), L""},
    };
    for (const Case& c : cases) {
        c.property->setValueVariant(c.value);
        EXPECT_EQ(c.property->valueText(), S(c.shown)) << c.value.toString();
    }
    // Taken after the loop, whose last vertical case left text_valign at Center, so the next call
    // sets the value already held.
    const int stores = label.stores;
    valign->setValue(S(L"Center"));
    EXPECT_EQ(label.stores, stores) << "the same alignment stores nothing";
    model.findProperty(S(L"padding_x"))->setValue(S(L"9"));
    EXPECT_EQ(label.settings.paddingX, 9u);
    // A well-formed number, yet the size stays 0. The same property takes "14" in the next test,
    // so it is the value that is refused here and not its form.
    model.findProperty(S(L"font_size"))->setValue(S(L"30"));
    EXPECT_EQ(label.settings.fontSize, 0.0);
}

using vorn::testing_support::KeptLog;

// A layout's numbers read by their start, as every number of a document
// does, noted once for the layout's file; what a person types reads whole.
TEST(TextImageViewProperties, ALayoutsNumbersReadByTheirStartAndTypedOnesWhole) {
    struct Case {
        const wchar_t* padding;
        const wchar_t* fontSize;
        unsigned int paddingX;
        double points;
        const char* noted;  // the first text of the file with more after its number
    };
    // In document order padding_x comes first, then padding_y with "7 px", then font_size. Only
    // the first text with something after its number is noted: "9 px" in the first case, otherwise
    // "7 px", even where "12.5pt" follows. "px" and "big" do not start with a number, so they
    // leave the initial 5 and 0 and are not the noted text.
    for (const Case& c : {Case{L"9 px", L"14 pt", 9u, 14.0, "9 px"}, Case{L"9", L"14", 9u, 14.0, "7 px"},
                          Case{L"11", L"12.5pt", 11u, 12.5, "7 px"}, Case{L"px", L"big", 5u, 0.0, "7 px"}}) {
        // The installed log keeps a pointer to this vector, so the vector is declared first and
        // the logger is taken out again before the round ends.
        std::vector<std::string> lines;
        vorn::logging::Logger::install(std::make_unique<vorn::logging::Logger>(std::make_unique<KeptLog>(&lines)));
        RecordLabel label;
        vorn::PropertyModel model;
        defineLabelProperties(model, label, &label, 10.0, {});
        vorn::testing_support::TempFolder folder;
        const auto file = folder.path() / "Engine page.xml";
        // The stream is a temporary, destroyed at the end of this statement. The file is thus
        // flushed and closed before the archive opens it.
        std::ofstream(file, std::ios::binary)
            << vorn::toUtf8(S(L"<?xml version=\"1.0\"?><view><appearance><padding_x value=\"") + S(c.padding) +
                            S(L"\"/><padding_y value=\"7 px\"/><font_size value=\"") + S(c.fontSize) +
                            S(L"\"/></appearance></view>"));
        const String path = vorn::fromFsPath(file);
        {
            vorn::ArchiveXml in(path, vorn::Archive::Load);
            vorn::ArchiveElement root(in, L"view");
            model.serialize(in);
        }
        // Flushed while the logger is still installed, so that the lines have arrived before they
        // are searched below.
        vorn::logging::flush();
        vorn::logging::Logger::install(nullptr);
        EXPECT_EQ(label.settings.paddingX, c.paddingX) << S(c.padding);
        EXPECT_EQ(label.settings.fontSize, c.points) << S(c.fontSize);
        EXPECT_EQ(label.settings.paddingY, 7u);
        // Only lines with this wording are counted, so other log output does not disturb the
        // result.
        std::size_t notes = 0;
        for (const std::string& line : lines)
            if (line.find("characters after the number") != std::string::npos) {
                ++notes;
                // The log's lines are in the ANSI code page, the path in them too.
                EXPECT_NE(line.find("Reading \"" + path.toAnsi() + "\": characters after the number in \"" +
                                    c.noted + "\" were ignored"),
                          std::string::npos)
                    << line;
            }
        EXPECT_EQ(notes, 1u) << "once for the file, " << S(c.padding);
    }

    // Typed into the property grid, the same texts are refused.
    RecordLabel label;
    vorn::PropertyModel model;
    defineLabelProperties(model, label, &label, 10.0, {});
    // Unlike on loading, a typed text with anything after the number changes nothing: the padding
    // stays 5 and the size 0.
    model.findProperty(S(L"padding_x"))->setValue(S(L"9 px"));
    model.findProperty(S(L"font_size"))->setValue(S(L"14 pt"));
    EXPECT_EQ(label.settings.paddingX, 5u);
    EXPECT_EQ(label.settings.fontSize, 0.0);
    // Blanks around the number are accepted.
    model.findProperty(S(L"padding_x"))->setValue(S(L" 9 "));
    model.findProperty(S(L"font_size"))->setValue(S(L"14"));
    EXPECT_EQ(label.settings.paddingX, 9u);
    EXPECT_EQ(label.settings.fontSize, 14.0);
}

TEST(TextImageViewProperties, WordWrapJoinsTheBrokenLinesWithLineFeeds) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, S(L"wrap"));
    const String text = S(L"Engine speed limit reached in second gear");
    // Measured on the frame itself, so the limit fits whatever font the system uses. It has room
    // for the first three of seven words.
    const int width = frame->GetTextExtent(S(L"Engine speed limit")).GetWidth();
    LabelTextWrapper wrapper;
    const String wrapped = wrapper.wrap(frame, text, width);
    // Empty tokens are kept, so a doubled or trailing line feed appears as an empty line and fails
    // the check in the loop.
    wxArrayString lines = wxStringTokenize(wrapped, S(L"\n"), wxTOKEN_RET_EMPTY_ALL);
    ASSERT_GE(lines.size(), 3u) << wrapped;
    String rejoined;
    for (const wxString& line : lines) {
        EXPECT_FALSE(line.empty()) << wrapped;
        EXPECT_LE(frame->GetTextExtent(line).GetWidth(), width) << line;
        // Lines are joined with one blank. Equality with the source text then shows that each
        // break replaced exactly one blank and that no word was lost, repeated or split.
        rejoined += (rejoined.empty() ? S(L"") : S(L" ")) + line;
    }
    EXPECT_EQ(rejoined, text);
    EXPECT_EQ(wrapper.wrap(frame, S(L"Idle"), width), S(L"Idle")) << "a second text starts afresh";
    // A wxWidgets window is released through Destroy rather than delete, since events for it may
    // still be pending.
    frame->Destroy();
}

TEST(TextImageViewProperties, AnImageViewsSetAndItsAlignmentChoice) {
    RecordImage image;
    vorn::PropertyModel model;
    // Added directly and first this time, so script_id leads the layout.
    addBaseProperty(model);
    defineImageViewProperties(model, image, &image);
    EXPECT_EQ(layout(model.rootNode()),
              S(L"script_id image [style] ( background_colour stretch fixed_aspect_ratio align_x align_y ) "));
    EXPECT_EQ(model.findProperty(S(L"image"))->label(), S(L"Image Filename"));
    EXPECT_EQ(model.findProperty(S(L"fixed_aspect_ratio"))->helpText(),
              S(L"Maintain image aspect ratio when resizing."));

    vorn::Property* alignY = model.findProperty(S(L"align_y"));
    vorn::Property* alignX = model.findProperty(S(L"align_x"));
    // The member pointer names the field each case must change. The cases share one record, and
    // each one expecting the centre follows a case that set another value on the same axis, so the
    // centre cannot be a leftover. A name from the other axis, such as "Left" for align_y, gives
    // the centre.
    const struct {
        vorn::Property* property;
        const wchar_t* text;
        vorn::BitmapAlignment ImageViewSettings::*field;
        vorn::BitmapAlignment value;
    } cases[] = {
        {alignY, L"Top", &ImageViewSettings::alignY, vorn::AlignStart},
        {alignY, L"Left", &ImageViewSettings::alignY, vorn::AlignCentre},
        {alignY, L"Bottom", &ImageViewSettings::alignY, vorn::AlignEnd},
        {alignY, L"Center", &ImageViewSettings::alignY, vorn::AlignCentre},
        {alignX, L"Right", &ImageViewSettings::alignX, vorn::AlignEnd},
        {alignX, L"bottom", &ImageViewSettings::alignX, vorn::AlignCentre},
    };
    for (const auto& c : cases) {
        c.property->setValue(S(c.text));
        EXPECT_EQ(image.settings.*c.field, c.value) << S(c.text);
    }
    vorn::PropertyEditorRequest request;
    // With true as the first argument the policy offers the vertical names.
    ImageAlignmentPolicy(true, vorn::AlignCentre, vorn::PropertyPolicy::SaveAlways).describeEditor(request);
    // Must stop the test on failure, since the next check indexes three choices.
    ASSERT_EQ(request.choices.size(), 3u);
    EXPECT_EQ(request.choices[0].first + request.choices[1].first + request.choices[2].first, S(L"TopCenterBottom"))
        << "listed in table order";

}

TEST(TextImageViewProperties, AnEmbeddedPictureComesBackPixelForPixel) {
    const wxBitmap picture = gradedPicture(7, 5);
    const String xml = embedded(picture);
    // An embedded picture is written without a name element; the next test shows that a name
    // beside the data keeps the data from being read.
    EXPECT_EQ(xml.Find(S(L"<name")), wxNOT_FOUND) << xml;
    wxBitmap read;
    readBack(xml, read);
    ASSERT_TRUE(read.IsOk()) << xml;
    EXPECT_EQ(read.GetDepth(), 32);
    EXPECT_EQ(pixelsOf(read), pixelsOf(picture));
    EXPECT_EQ(embedded(wxBitmap()).Find(S(L"<data")), wxNOT_FOUND) << "an invalid picture writes nothing";
}

TEST(TextImageViewProperties, AnEmbeddedPictureThatCannotBeReadLeavesThePicture) {
    const wxBitmap picture = gradedPicture(3, 2);
    // Taken as text before any reading, so the comparison does not depend on the bitmap objects,
    // which can share their data when copied.
    const String kept = pixelsOf(picture);
    // The "data" item of another picture, as a layout holds it.
    const String other = embedded(gradedPicture(4, 4));
    const int from = other.Find(S(L"<data"));
    const int to = other.Find(S(L"</data>"));
    ASSERT_TRUE(from != wxNOT_FOUND && to > from) << other;
    // The cut runs from the opening "<data" through the closing tag. The 7 is the length of
    // "</data>", because "to" is where that tag starts.
    const String valid = other.Mid(size_t(from), size_t(to + 7 - from));
    // A PNG header claiming 100000 x 100000 pixels.
    const unsigned char huge[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0,    1,   0x86, 0xa0, 0, 1, 0x86, 0xa0, 8, 6, 0, 0, 0};
    const std::string hugeData = vorn::base64Encode(huge, sizeof huge);
    // The member "cleared" tells the two outcomes apart: true means the target must end up
    // invalid, false that it must keep its old pixels.
    const struct {
        const char* what;
        String items;
        bool cleared;
    } cases[] = {
        {"a name beside the data", S(L"<name>logo.png</name>") + valid, false},
        {"no PNG", S(L"<data>bm90IGEgcGljdHVyZQ==</data>"), false},
        {"no Base64", S(L"<data>%%%%</data>"), false},
        {"a huge header", S(L"<data>") + String(hugeData.c_str()) + S(L"</data>"), false},
        {"empty data", S(L"<data></data>"), true},
    };
    for (const auto& c : cases) {
        // Each case starts from the original picture, so one result cannot hide the next.
        wxBitmap target = picture;
        readBack(imgWith(c.items), target);
        EXPECT_EQ(pixelsOf(target), c.cleared ? S(L"(none)") : kept) << c.what << ": " << imgWith(c.items);
    }
    wxBitmap target = picture;
    // Counter-check for the first case: the same data alone replaces the 3 x 2 picture by the 4 x
    // 4 one, so there it was the name that stopped the reading and not the data.
    readBack(imgWith(valid), target);
    EXPECT_EQ(pixelsOf(target).BeforeFirst(':'), S(L"4x4")) << "the same item without a name is read";
}
