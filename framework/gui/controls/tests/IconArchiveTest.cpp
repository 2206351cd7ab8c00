// The archived form of icons: each shape saved and read back through an XML
// archive, and the rules by which names and recoloured pictures are read.

#include "framework/gui/controls/Icon.h"

#include "framework/core/AppFolders.h"

#include "framework/core/ArchiveXml.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/svg/SvgDocument.h"
#include "framework/services/text/Base64.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <wx/image.h>
#include <wx/mstream.h>

#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

// The icon is taken by value because the same serialize() both saves and loads and so needs an
// object it may change. The block closes the element before the text is read.
String saved(Icon icon) {
    ArchiveXml writer(Archive::Save);
    {
        ArchiveElement element(writer, L"icon");
        icon.serialize(writer);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// The second parameter is the icon that exists before reading. Passing one with a picture shows
// whether the archive clears it, replaces it or leaves it alone; an empty start could not tell the
// first from the last.
Icon loaded(const String& xml, Icon icon = Icon()) {
    ArchiveXml reader(Archive::Load);
    reader.fromString(xml);
    ArchiveElement element(reader, L"icon");
    icon.serialize(reader);
    return icon;
}

Icon roundTrip(const Icon& icon) { return loaded(saved(icon)); }

String xml(const char* body) {
    return String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + String(body);
}
// The same for a body with text beyond ASCII, such as a path.
String xml(const String& body) { return String("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + body; }

// Gives null when the source is of another type or there is none. The pointer is borrowed from the
// icon's source, so callers keep the icon in a named variable for as long as they use it.
template <class Kind>
Kind* kind(const Icon& icon) {
    return dynamic_cast<Kind*>(icon.source().get());
}

// Sets the mode for one scope. The destructor goes back to no colour theme and not to the mode
// found at the start, so nesting two of these would not restore the outer one.
struct ThemeMode {
    explicit ThemeMode(int mode) { static_cast<App*>(wxTheApp)->setColourThemeMode(mode); }
    ~ThemeMode() { static_cast<App*>(wxTheApp)->setColourThemeMode(App::NoColourTheme); }
};

// The logger owns this object and destroys it, so the lines go into the caller's vector, where
// they can still be read afterwards. That vector must outlive the logger.
class CaptureLog : public logging::LoggerPolicy {
public:
    explicit CaptureLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// Red follows x and blue follows y, so shifted or swapped pixels show up. The diagonal is opaque
// and the rest has alpha 90, so a lost alpha channel shows up too. The largest size used is 16,
// where 10 * 15 = 150 still fits a byte.
wxBitmap sample(int size) {
    wxImage image = clearedImage(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            image.SetRGB(x, y, 10 * x, 200, 10 * y);
            image.SetAlpha(x, y, x == y ? 255 : 90);
        }
    return wxBitmap(image, 32);
}

// Compares the pixels through the identity keys, as two bitmaps made separately would not be the
// same object even with equal content.
bool samePixels(const wxBitmap& a, const wxBitmap& b) {
    IdentityKey ka, kb;
    ka.addPixels(a);
    kb.addPixels(b);
    return ka.finish() == kb.finish();
}

class IconArchive : public ::testing::Test {
protected:
    // Runs once before the suite; the lookups by name in these tests depend on the resources being
    // registered.
    static void SetUpTestSuite() { registerGuiResources(resourceCollection()); }
};

TEST_F(IconArchive, ResourceNamesDropTheDarkPrefix) {
    // Lives to the end of the test, so both the first lookup and the one made while loading happen
    // in the dark theme.
    ThemeMode dark(App::DarkColourTheme);
    const Icon close = findThemedPng(String("close.png"));
    ASSERT_EQ(close.name(), String("dark-close.png"));
    const String text = saved(close);
    EXPECT_NE(text.Find(L"name=\"close.png\""), wxNOT_FOUND) << text;
    // In a colour theme the lookup chooses again.
    EXPECT_EQ(loaded(text).name(), String("dark-close.png"));
}

TEST_F(IconArchive, NamesAreLookedUpWithLegacyFormsAndMissingOnesLogged) {
    // With no colour theme the prefix is dropped when reading as well: "dark-close.png" gives
    // "close.png". The older form "tick_png" becomes "tick.png".
    const Icon plain = loaded(xml("<icon name=\"dark-close.png\"/>"));
    EXPECT_EQ(plain.name(), String("close.png"));
    ASSERT_NE(kind<IconSourcePngResource>(plain), nullptr);
    EXPECT_EQ(loaded(xml("<icon name=\"tick_png\"/>")).name(), String("tick.png"));

    std::vector<std::string> lines;
    logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<CaptureLog>(lines)));
    const Icon missing = loaded(xml("<icon name=\"gone.png\"/>"));
    // Removing the logger here ends its use of the local vector before the lines are examined. The
    // missing name is only logged; it does not throw.
    logging::Logger::install(nullptr);
    EXPECT_FALSE(missing.hasSource());
    bool found = false;
    for (const std::string& l : lines) found |= l.find("Icon::serialize cannot find resource gone.png") != std::string::npos;
    EXPECT_TRUE(found);
}

TEST_F(IconArchive, AutoThemeKeepsItsInnerIcon) {
    // The wrapper becomes an element of its own and the name goes on the source inside it, so
    // reading has to rebuild both layers.
    const Icon themed(std::make_shared<IconSourceAutoTheme>(FindPng(String("info.png")).source()));
    const String text = saved(themed);
    EXPECT_NE(text.Find(L"<autotheme><source name=\"info.png\"/></autotheme>"), wxNOT_FOUND) << text;
    const Icon back = loaded(text);
    auto* theme = kind<IconSourceAutoTheme>(back);
    ASSERT_NE(theme, nullptr);
    EXPECT_TRUE(sameSource(theme->inner(), FindPng(String("info.png")).source()));
}

TEST_F(IconArchive, ColourizedPicturesInThePanelTextColourReadBackAsThePicture) {
    const Icon tick = FindPng(String("tick.png"));
    // This one colour does not come back as a colourized source. The result is the named resource
    // with the tick picture inside, free to take the panel's colour anew.
    const Icon panel = makeColourizedIcon(tick, themeColour(18));
    const Icon back = roundTrip(panel);
    auto* resource = kind<IconSourceResource>(back);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource->name(), String("tick.png"));
    EXPECT_TRUE(sameSource(resource->inner(), tick.source()));

    // Any other colour has to be kept, so pure red is written out as "#FF0000" and the colourized
    // layer returns around the same picture.
    const Icon red = makeColourizedIcon(tick, wxColour(255, 0, 0));
    const String text = saved(red);
    EXPECT_NE(text.Find(L"colour=\"#FF0000\""), wxNOT_FOUND) << text;
    const Icon redBack = loaded(text);
    auto* colourized = kind<IconSourceColourized>(redBack);
    ASSERT_NE(colourized, nullptr);
    EXPECT_EQ(colourized->colour(), wxColour(255, 0, 0));
    EXPECT_TRUE(sameSource(colourized->inner(), tick.source()));

    // Recolouring a recoloured picture in the same colour reads back as the
    // one recoloured picture.
    const Icon twice(std::make_shared<IconSourceColourized>(red.source(), wxColour(255, 0, 0)));
    const Icon twiceBack = roundTrip(twice);
    auto* outer = kind<IconSourceColourized>(twiceBack);
    ASSERT_NE(outer, nullptr);
    // Had both layers been kept, the inner source would be another colourized one and this cast
    // would give null.
    EXPECT_NE(kind<IconSourcePngResource>(Icon(outer->inner())), nullptr);
}

// Eight digits put alpha first: "#80FF0000" is red with alpha 0x80 = 128. Forms without alpha are
// opaque, and a text that is no colour reads as opaque black and not as an error.
TEST_F(IconArchive, ColourTextForms) {
    const struct {
        const char* colour;
        wxColour expected;
    } cases[] = {
        {"#80FF0000", wxColour(255, 0, 0, 128)},
        {"255,0,0", wxColour(255, 0, 0, 255)},
        {"#00FF00", wxColour(0, 255, 0, 255)},
        {"nonsense", wxColour(0, 0, 0, 255)},
    };
    for (const auto& c : cases) {
        // Each colour is read twice: around an empty source, where the colour alone must not make
        // an icon, and around a real picture, where the parsed colour can be inspected.
        const String text = String("<icon><colourized colour=\"") + String(c.colour) +
                            String("\"><source src=\"\"/></colourized></icon>");
        const Icon icon = loaded(xml(text.ToStdString().c_str()));
        EXPECT_FALSE(icon.hasSource()) << "nothing inside to colour";
        const Icon tinted = loaded(xml((String("<icon><colourized colour=\"") + String(c.colour) +
                                        String("\"><source name=\"save.png\"/></colourized></icon>"))
                                           .ToStdString()
                                           .c_str()));
        auto* colourized = kind<IconSourceColourized>(tinted);
        ASSERT_NE(colourized, nullptr) << c.colour;
        EXPECT_EQ(colourized->colour(), c.expected) << c.colour;
    }
}

TEST_F(IconArchive, IcoAndSvgKeepTheirBytesAndBaseSize) {
    // A one-image ICO file with a PNG entry.
    wxImage image = sample(16).ConvertToImage();
    // The PNG handler has to be registered before SaveFile(), which fails for a format without
    // one.
    ensureImageHandlers();
    wxMemoryOutputStream out;
    ASSERT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<uint8_t> png(out.GetSize());
    out.CopyTo(png.data(), png.size());
    std::vector<uint8_t> ico = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
    // Appends two four-byte numbers, lowest byte first, so 22 becomes 22, 0, 0, 0. The 14 bytes
    // above and these 8 make 22, which is where the PNG data starts.
    for (uint32_t v : {uint32_t(png.size()), 22u})
        for (int i = 0; i < 4; ++i) ico.push_back(uint8_t(v >> (8 * i)));
    ico.insert(ico.end(), png.begin(), png.end());

    // The base size of 32 differs on purpose from the 16 pixel image: a size worked out again from
    // the picture would be noticed. The name given here is not archived, so it comes back empty.
    const Icon file(std::make_shared<IconSourceIco>(ico, 32), String("ignored"));
    const Icon fileBack = roundTrip(file);
    auto* icoBack = kind<IconSourceIco>(fileBack);
    ASSERT_NE(icoBack, nullptr);
    EXPECT_EQ(icoBack->bytes(), ico);
    EXPECT_EQ(icoBack->baseSize(), 32);
    EXPECT_TRUE(fileBack.name().empty());

    // Line breaks, a tab, quotes, an ampersand and angle brackets all have to pass through the XML
    // unchanged, because the source text is compared character by character.
    const std::string svgText =
        "<svg viewBox=\"0 0 8 8\">\n  <rect width=\"8\" height=\"4\" fill=\"#f00\"/>\n\t<!-- a & b < c -->\n</svg>\n";
    auto document = std::make_unique<agg::svg::document>();
    document->parse(svgText);
    const Icon drawing(std::make_shared<IconSourceSvg>(std::move(document), 16));
    const Icon drawingBack = roundTrip(drawing);
    auto* svgBack = kind<IconSourceSvg>(drawingBack);
    ASSERT_NE(svgBack, nullptr);
    EXPECT_EQ(svgBack->document().source_text(), svgText);
    EXPECT_EQ(svgBack->baseSize(), 16);
    // The two documents are separate objects, so sources count as the same by their content and
    // not by their address.
    EXPECT_TRUE(sameSource(drawing.source(), drawingBack.source()));
}

// A bare bitmap has neither a name nor a file to refer to, so its pixels are embedded. PNG loses
// nothing, and the comparison below covers the alpha values as well.
TEST_F(IconArchive, OtherPixelsTravelAsPngData) {
    const Icon fixed(sample(12));
    const String text = saved(fixed);
    EXPECT_NE(text.Find(L"<data>"), wxNOT_FOUND) << text;
    const Icon back = loaded(text);
    auto* scaled = kind<IconSourceScaled>(back);
    ASSERT_NE(scaled, nullptr);
    EXPECT_EQ(scaled->nativeScalePercent(), 100);
    EXPECT_TRUE(samePixels(back.bitmap(100), fixed.bitmap(100)));

    // The icon going in has a picture, so this shows that an empty data element clears it.
    EXPECT_FALSE(loaded(xml("<icon><data></data></icon>"), fixed).hasSource());

    // A picture whose header asks for more than any icon is not decoded.
    wxMemoryOutputStream out;
    ensureImageHandlers();
    ASSERT_TRUE(sample(4).ConvertToImage().SaveFile(out, wxBITMAP_TYPE_PNG));
    std::vector<uint8_t> png(out.GetSize());
    out.CopyTo(png.data(), png.size());
    // In a PNG the width is stored from offset 16, highest byte first. Changing the second byte
    // turns a width of 4 into 0x7F0004, or 8323076 pixels, while the data stays tiny.
    png[17] = 0x7F;
    const std::string huge = "<icon><data>" + base64Encode(png) + "</data></icon>";
    EXPECT_FALSE(loaded(xml(huge.c_str()), fixed).hasSource());
}

// Files of the program's own folder travel by path; a document naming any
// other file of the machine reads nothing.
TEST_F(IconArchive, FilesTravelByPathOnlyFromTheProgramsFolder) {
    testing_support::TempFolder program;
    testing_support::TempFolder elsewhere;
    // The temporary folder may be reached through a symbolic link. Resolving it first lets the
    // path that comes back be compared as plain text.
    const std::filesystem::path root = std::filesystem::canonical(program.path());
    const String savedFolder = applicationFolder();
    // The application folder is shared by the whole process, so the old value is kept and put back
    // at the end of the test.
    setApplicationFolder(fromFsPath(root));
    std::filesystem::create_directories(root / "icons");
    const String path = fromFsPath(root / "icons" / "p.png");
    const String outside = fromFsPath(std::filesystem::canonical(elsewhere.path()) / "o.png");
    ensureImageHandlers();
    ASSERT_TRUE(sample(8).ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG));
    ASSERT_TRUE(sample(8).ConvertToImage().SaveFile(outside, wxBITMAP_TYPE_PNG));
    Icon file;
    ASSERT_TRUE(file.loadFile(path));
    const String text = saved(file);
    EXPECT_NE(text.Find(L"src="), wxNOT_FOUND) << text;
    const Icon back = loaded(text);
    EXPECT_EQ(back.name(), path);
    EXPECT_TRUE(samePixels(back.bitmap(100), file.bitmap(100)));
    // A relative path is looked up from the application folder and not from the current directory.
    EXPECT_TRUE(loaded(xml("<icon src=\"icons/p.png\"/>")).hasSource());

    // These loads start from an icon that has a picture, so each one shows that a refused or
    // missing file clears the icon and does not leave the old picture standing.
    EXPECT_FALSE(loaded(xml("<icon src=\"\"/>"), file).hasSource());
    EXPECT_FALSE(loaded(xml("<icon src=\"/no/such/file.png\"/>"), file).hasSource());
    // This file exists and is a valid picture, so only its place outside the folder can be the
    // reason that nothing is read.
    const String away = String(L"<icon src=\"") + outside + String(L"\"/>");
    EXPECT_FALSE(loaded(xml(away), file).hasSource());
    // Begins inside the folder and climbs out again. With the root at /tmp/a and the file at
    // /tmp/b/o.png, the path is icons/../../b/o.png, which leads to the real file.
    const String up = String(L"<icon src=\"icons/../../") +
                      fromFsPath(std::filesystem::relative(toFsPath(outside), root.parent_path())) +
                      String(L"\"/>");
    EXPECT_FALSE(loaded(xml(up), file).hasSource()) << up;
    setApplicationFolder(savedFolder);
}

// An element with nothing in it leaves the existing icon as it was, unlike an empty src or an
// empty data element, which clear it.
TEST_F(IconArchive, EmptyIconsWriteNothingAndNothingLeavesTheIcon) {
    const String text = saved(Icon());
    EXPECT_NE(text.Find(L"<icon/>"), wxNOT_FOUND) << text;
    const Icon kept(sample(4));
    EXPECT_TRUE(loaded(xml("<icon/>"), kept) == kept);
}

// Damaged content throws, whereas an unknown name or a missing file just gives an icon without a
// source. The second text is well-formed base64 for four bytes, so it fails as an ICO and not in
// decoding. In the third the drawing parses as XML, but X is no path command.
TEST_F(IconArchive, BrokenContentIsAnError) {
    EXPECT_THROW(loaded(xml("<icon><ico>not*base64</ico></icon>")), Exception);
    EXPECT_THROW(loaded(xml("<icon><ico>AAACAA==</ico></icon>")), Exception);
    EXPECT_THROW(loaded(xml("<icon><svg>&lt;svg&gt;&lt;path d='M0 0 X'/&gt;&lt;/svg&gt;</svg></icon>")), Exception);
}

}  // namespace
}  // namespace vorn::gui::wx
