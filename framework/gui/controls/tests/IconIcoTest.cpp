// ICO files and the embedded PNG pictures: the ICO reader on files built
// here entry by entry, the sources by scale, and the lookups by name.

#include "framework/gui/controls/IconIco.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/MemoryStream.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

#include <wx/image.h>
#include <wx/mstream.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace vorn::gui::wx {
namespace {

using Bytes = std::vector<uint8_t>;

// Low byte first, as ICO files and the bitmap headers in them store their numbers.
void put16(Bytes& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void put32(Bytes& b, uint32_t v) {
    // Low byte first again: 100000, which is 0x000186A0, is stored as A0 86 01 00.
    for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A PNG file of one colour (alpha 200).
Bytes pngImage(int size, unsigned char red) {
    wxImage image = clearedImage(size, size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            image.SetRGB(x, y, red, 20, 30);
            image.SetAlpha(x, y, 200);
        }
    // SaveFile finds the PNG writer among the registered image handlers, so they have to be there
    // before it is called.
    ensureImageHandlers();
    wxMemoryOutputStream out;
    // This is an EXPECT because ASSERT macros return without a value and so cannot be used in a
    // function that returns Bytes.
    EXPECT_TRUE(image.SaveFile(out, wxBITMAP_TYPE_PNG));
    Bytes bytes(out.GetSize());
    out.CopyTo(bytes.data(), bytes.size());
    return bytes;
}

// A 32-bit device-independent bitmap as ICO files hold it: the header counts
// twice the rows (colour image, then the 1-bit mask), rows bottom-up.
Bytes dibImage(int size, unsigned char red) {
    Bytes b;
    // The header is 40 bytes long and the fields follow without gaps. The tests for broken files
    // patch it by position: width at byte 4, height at 8, bits per pixel at 14, compression at 16.
    // Adding or reordering a field here would make those patches hit the wrong one.
    put32(b, 40);
    put32(b, uint32_t(size));
    put32(b, uint32_t(size * 2));
    put16(b, 1);
    put16(b, 32);
    put32(b, 0);
    put32(b, uint32_t(size * size * 4));
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int i = 0; i < size * size; ++i) {
        // The byte order of a pixel is blue, green, red, alpha, so green 20 and blue 30 match
        // pngImage. All pixels are alike, which makes the row order invisible to the tests.
        b.push_back(30);
        b.push_back(20);
        b.push_back(red);
        b.push_back(255);
    }
    // Mask rows hold one bit per pixel and are padded to 4 bytes: a size of 16 takes 4 bytes, a
    // size of 48 takes 8. The zero bits mark every pixel as belonging to the picture.
    const int maskRow = ((size + 31) / 32) * 4;
    b.insert(b.end(), std::size_t(maskRow * size), 0);
    return b;
}

// One picture with its directory entry. An override of -1 means the true value is written; 0 is a
// real override, used for entries of size zero. The 64-bit type leaves room for -1 beside all
// 32-bit values.
struct Entry {
    Bytes image;
    int width;
    // Overrides of the directory fields, for broken files.
    int64_t size = -1;
    int64_t offset = -1;
};

// Writes a 6-byte header, one 16-byte directory entry per picture, then the pictures in the same
// order. Type 1 is an icon, type 2 a cursor.
Bytes icoFile(const std::vector<Entry>& entries, uint16_t type = 1) {
    Bytes file;
    put16(file, 0);
    put16(file, type);
    put16(file, uint16_t(entries.size()));
    // The pictures begin behind the whole directory: with two entries, at 6 + 32 = 38.
    uint32_t offset = uint32_t(6 + 16 * entries.size());
    for (const Entry& e : entries) {
        file.push_back(uint8_t(e.width));
        file.push_back(uint8_t(e.width));
        file.push_back(0);
        file.push_back(0);
        put16(file, 1);
        put16(file, 32);
        put32(file, e.size >= 0 ? uint32_t(e.size) : uint32_t(e.image.size()));
        put32(file, e.offset >= 0 ? uint32_t(e.offset) : offset);
        // The offset advances by the true length even if the size field was overridden, so one
        // false entry leaves the offsets of those after it correct.
        offset += uint32_t(e.image.size());
    }
    for (const Entry& e : entries) file.insert(file.end(), e.image.begin(), e.image.end());
    return file;
}

std::vector<wxBitmap> read(const Bytes& bytes) {
    TConstMemRefStream stream(bytes.data(), uint32_t(bytes.size()));
    return readIcoImages(stream);
}

// Turns the outcome into text that a table can compare. A file that reads without trouble gives
// "no error", which matches none of the expected messages. Only Exception is caught; another type
// would escape and fail the test.
String errorOf(const Bytes& bytes) {
    try {
        read(bytes);
    } catch (const Exception& e) {
        return e.message();
    }
    return String("no error");
}

TEST(IcoReader, ReadsPngAndBitmapEntriesInDirectoryOrder) {
    const Bytes file = icoFile({{dibImage(16, 10), 16}, {pngImage(32, 20), 32}, {pngImage(24, 30), 24}, {dibImage(48, 40), 48}});
    const std::vector<wxBitmap> images = read(file);
    // This has to be an ASSERT, since the loop below indexes four images.
    ASSERT_EQ(images.size(), 4u);
    const int sizes[] = {16, 32, 24, 48};
    // The red value identifies each picture, so the check covers the order as well as the sizes;
    // the directory is deliberately not sorted by size.
    const int reds[] = {10, 20, 30, 40};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(images[i].GetWidth(), sizes[i]);
        EXPECT_EQ(images[i].GetHeight(), sizes[i]) << "only the colour rows of a bitmap entry";
        const wxImage image = images[i].ConvertToImage();
        EXPECT_EQ(image.GetRed(1, 1), reds[i]);
        EXPECT_EQ(image.GetGreen(1, 1), 20);
    }
    EXPECT_EQ(images[1].ConvertToImage().GetAlpha(3, 3), 200);
}

TEST(IcoReader, RefusesBrokenFilesWithClearErrors) {
    const Bytes good = pngImage(16, 1);
    Bytes truncated = icoFile({{good, 16}, {good, 16}, {good, 16}});
    // The count still says three entries, but the file ends in the middle of the first one.
    truncated.resize(6 + 8);
    Bytes garbage(64, 0x55);
    Bytes beyond = icoFile({{good, 16}, {good, 16}});
    // Ten bytes are missing from the last picture only. Entry 1 still loads, and the message names
    // entry 2, counted from 1.
    beyond.resize(beyond.size() - 10);
    // Headers that ask for more than an icon or than the bytes hold: the
    // reader refuses them before the toolkit allocates the pixels.
    Bytes wideBitmap = dibImage(16, 1);
    // Bytes 4 to 7 hold the width; with byte 7 left at 0 they now read 0x000186A0, 100000 pixels.
    wideBitmap[4] = 0xA0;
    wideBitmap[5] = 0x86;
    wideBitmap[6] = 0x01;
    Bytes shortBitmap = dibImage(16, 1);
    // Keeps the header and ten of the sixteen colour rows. The directory entry is built from the
    // shortened data and is consistent with the file, so only the comparison with the header shows
    // that rows are missing.
    shortBitmap.resize(40 + 16 * 4 * 10);
    Bytes widePng = good;
    // A PNG file has its width at bytes 16 to 19, high byte first. Setting byte 17 turns 16 into
    // 65536 + 16 = 65552.
    widePng[17] = 0x01;
    // Run-length compressed bitmaps have no place in an icon, and the
    // toolkit's decoder of them trusts the data.
    Bytes rle8 = dibImage(16, 1);
    // The bits per pixel and the compression code are changed together, because code 1 belongs to
    // 8-bit and code 2 to 4-bit bitmaps.
    rle8[14] = 8;
    rle8[16] = 1;
    Bytes rle4 = dibImage(16, 1);
    rle4[14] = 4;
    rle4[16] = 2;

    // The messages number the entries by their place in the directory. A skipped entry of size
    // zero still counts, so the garbage behind one is reported as entry 2.
    const struct {
        const char* what;
        Bytes file;
        const char* message;
    } cases[] = {
        {"cursor", icoFile({{good, 16}}, 2), "File is not a recognised ICO format"},
        {"past the end", beyond, "Could not load Icon entry 2"},
        {"offset past the end", icoFile({{good, 16, -1, 1 << 20}}), "Could not load Icon entry 1"},
        {"size past the end", icoFile({{good, 16, 0x7FFFFFF0}}), "Could not load Icon entry 1"},
        {"undecodable", icoFile({{garbage, 16}}), "Could not load Icon entry 1"},
        {"counted after a skipped entry", icoFile({{good, 16, 0}, {garbage, 16}}), "Could not load Icon entry 2"},
        {"truncated directory", truncated, "Failed to read from stream"},
        {"bitmap 100000 wide", icoFile({{wideBitmap, 16}}), "Could not load Icon entry 1"},
        {"bitmap rows missing", icoFile({{shortBitmap, 16}}), "Could not load Icon entry 1"},
        {"png larger than an icon", icoFile({{widePng, 16}}), "Could not load Icon entry 1"},
        {"RLE8 bitmap", icoFile({{good, 16}, {rle8, 16}}), "Could not load Icon entry 2"},
        {"RLE4 bitmap", icoFile({{rle4, 16}}), "Could not load Icon entry 1"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.file), String(c.message)) << c.what;

    Bytes huge;
    put16(huge, 0);
    put16(huge, 1);
    // The file is only these 6 bytes. A count of 5000 has to be refused before the directory is
    // read, or the error would be the one for a short stream.
    put16(huge, 5000);
    EXPECT_THROW(read(huge), narrow_cast_error);
}

TEST(IcoReader, SkipsEntriesOfSizeZero) {
    // The first picture has its bytes in the file but a size field of 0; that field alone decides,
    // and the entry behind it is still found.
    const std::vector<wxBitmap> images = read(icoFile({{pngImage(16, 1), 16, 0}, {pngImage(24, 2), 24}}));
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0].GetWidth(), 24);
}

TEST(IconSourceIco, EntriesByScalePercent) {
    // With a base of -1 the smallest picture, 16, stands for 100 percent. The others follow from
    // it, 24 / 16 = 150, 32 / 16 = 200 and 48 / 16 = 300, and end up in ascending order although
    // the file holds them mixed.
    IconSourceIco four(icoFile({{pngImage(32, 1), 32}, {dibImage(16, 2), 16}, {pngImage(48, 3), 48}, {pngImage(24, 4), 24}}), -1);
    std::vector<int> percents;
    for (const auto& e : four.entries()) percents.push_back(e.percent);
    EXPECT_EQ(percents, (std::vector<int>{100, 150, 200, 300}));
    EXPECT_EQ(four.baseSize(), 16);
    EXPECT_DOUBLE_EQ(four.entries()[1].bitmap.GetScaleFactor(), 1.5);

    const Bytes one = icoFile({{pngImage(32, 1), 32}});
    IconSourceIco natural(one, -1);
    EXPECT_EQ(natural.entries().front().percent, 100);
    EXPECT_EQ(natural.createBitmap(200).GetWidth(), 64);

    // With a base of 16 the single 32-pixel picture is the one for 200 percent, and 100 percent
    // has to be made by shrinking it.
    IconSourceIco based(one, 16);
    EXPECT_EQ(based.entries().front().percent, 200);
    // An exact match hands out the stored bitmap itself, sharing its data, without resizing.
    EXPECT_TRUE(based.createBitmap(200).IsSameAs(based.entries().front().bitmap));
    EXPECT_EQ(based.createBitmap(100).GetWidth(), 16);
    EXPECT_EQ(based.nativeScalePercent(), 200);
    EXPECT_THROW(based.scaledInside(wxSize(8, 8)), Exception);

    IconSourceIco twins(icoFile({{pngImage(32, 1), 32}, {pngImage(32, 2), 32}}), -1);
    ASSERT_EQ(twins.entries().size(), 1u);
    // Two pictures of the same size claim the same percent, and the later one in the file replaces
    // the earlier.
    EXPECT_EQ(twins.entries().front().bitmap.ConvertToImage().GetRed(0, 0), 2);

    // A base of 0 would divide by zero; it counts as none.
    IconSourceIco zero(one, 0);
    EXPECT_EQ(zero.entries().front().percent, 100);
}

TEST(IconSourceIco, EqualWhenBaseAndBytesAre) {
    const Bytes file = icoFile({{pngImage(16, 1), 16}});
    const Bytes other = icoFile({{pngImage(16, 2), 16}});
    EXPECT_TRUE(sameSource(std::make_shared<IconSourceIco>(file, -1), std::make_shared<IconSourceIco>(file, -1)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceIco>(file, -1), std::make_shared<IconSourceIco>(file, 32)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceIco>(file, -1), std::make_shared<IconSourceIco>(other, -1)));
    const std::vector<wxBitmap> a = read(file);
    const std::vector<wxBitmap> b = read(other);
    // Sources made from bitmaps carry no file bytes to tell them apart. With the same base they
    // count as equal, although one picture has red 1 and the other red 2.
    EXPECT_TRUE(sameSource(std::make_shared<IconSourceIco>(a, 16), std::make_shared<IconSourceIco>(b, 16)));
    // A set of bitmaps is another kind, even with the same pictures.
    auto plain = std::make_shared<IconSourceBitmaps>();
    plain->add(100, a[0]);
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceIco>(a, 16), plain));
}

// ------------------------------------------------------------- resources

class CaptureLog : public logging::LoggerPolicy {
public:
    // Keeps a reference, so the vector has to outlive the logger that owns this policy.
    explicit CaptureLog(std::vector<std::string>& lines) : m_lines(lines) {}
    void write(const std::string& line) override { m_lines.push_back(line); }
    void flush() override {}

private:
    std::vector<std::string>& m_lines;
};

// Collects log lines while it exists. The destructor body uninstalls the logger before the member
// lines is destroyed, so the reference in CaptureLog stays valid to the end. A copied object would
// be wrong to use, since the logger writes to the lines of the first one. Afterwards no logger is
// installed, whichever was there before.
struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() { logging::Logger::install(std::make_unique<logging::Logger>(std::make_unique<CaptureLog>(lines))); }
    ~LogCapture() { logging::Logger::install(nullptr); }
    bool contains(const std::string& text) const {
        for (const std::string& l : lines)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }
};

struct ThemeMode {
    explicit ThemeMode(int mode) { static_cast<App*>(wxTheApp)->setColourThemeMode(mode); }
    ~ThemeMode() { static_cast<App*>(wxTheApp)->setColourThemeMode(App::NoColourTheme); }
};

// The entry points into bytes and does not copy them. The vector must stay alive and unchanged
// while a collection holding the entry is in use, so a temporary must not be passed.
ResourceEntry pngEntry(const Bytes& bytes, const char* name, int scale) {
    ResourceEntry e;
    e.type = "png";
    e.name = name;
    e.scale = scale;
    e.data = bytes.data();
    e.size = uint32_t(bytes.size());
    return e;
}

TEST(IconSourcePngResource, DrawsTheNearestScaleResized) {
    // Declared before the collection and so destroyed after it, because the entries refer to these
    // bytes.
    const Bytes p100 = pngImage(16, 1), p150 = pngImage(24, 2), p200 = pngImage(32, 3);
    ResourceCollection collection;
    collection.add(pngEntry(p100, "a.png", 100));
    collection.add(pngEntry(p150, "a.png", 150));
    collection.add(pngEntry(p200, "a.png", 200));
    IconSourcePngResource source(String("a.png"), &collection);
    EXPECT_EQ(source.nativeScalePercent(), 200);
    EXPECT_EQ(source.name(), String("a.png"));

    // The red value tells which stored picture was drawn. 125 is as far from 100 as from 150, and
    // the larger one wins, shrunk from 24 to 20 pixels. 300 has no match and enlarges the 200
    // percent picture from 32 to 48.
    const struct {
        int percent, width, red;
    } cases[] = {{100, 16, 1}, {125, 20, 2}, {150, 24, 2}, {200, 32, 3}, {300, 48, 3}};
    for (const auto& c : cases) {
        const wxBitmap b = source.createBitmap(c.percent);
        EXPECT_EQ(b.GetWidth(), c.width) << c.percent;
        EXPECT_DOUBLE_EQ(b.GetScaleFactor(), c.percent / 100.0) << c.percent;
        EXPECT_EQ(b.ConvertToImage().GetRed(5, 5), c.red) << c.percent;
    }
    // The picture is square and keeps its proportions, so the smaller side of the box, 20, sets
    // the height.
    EXPECT_EQ(source.scaledInside(wxSize(64, 20)).GetHeight(), 20);

    IconSourcePngResource unknown(String("b.png"), &collection);
    EXPECT_FALSE(unknown.createBitmap(100).IsOk());
    EXPECT_EQ(unknown.nativeScalePercent(), 100);

    // A null collection is accepted by the constructor and by nativeScalePercent; only drawing
    // throws.
    IconSourcePngResource detached(String("a.png"), nullptr);
    EXPECT_EQ(detached.nativeScalePercent(), 100);
    try {
        detached.createBitmap(100);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid resource collection");
    }

    EXPECT_TRUE(sameSource(std::make_shared<IconSourcePngResource>(String("a.png"), &collection),
                           std::make_shared<IconSourcePngResource>(String("a.png"), &collection)));
    ResourceCollection other;
    EXPECT_FALSE(sameSource(std::make_shared<IconSourcePngResource>(String("a.png"), &collection),
                            std::make_shared<IconSourcePngResource>(String("a.png"), &other)));
}

TEST(IconSourceResource, NamesTakePartInEquality) {
    const auto inner = std::make_shared<IconSourceEmpty>(wxSize(4, 4));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceResource>(inner, String("a")),
                            std::make_shared<IconSourceResource>(inner, String("b"))));
    // The inner sources are separate objects of equal size, so they too are compared by value.
    EXPECT_TRUE(sameSource(std::make_shared<IconSourceResource>(inner, String("a")),
                           std::make_shared<IconSourceResource>(std::make_shared<IconSourceEmpty>(wxSize(4, 4)), String("a"))));
    IconSourceResource named(inner, String("x"));
    EXPECT_EQ(named.name(), String("x"));
    EXPECT_EQ(named.createBitmap(200).GetWidth(), 8);
}

class Lookup : public ::testing::Test {
protected:
    // Runs once before the first test of this fixture. The collection is shared by the whole
    // program, so what is added here remains for later tests.
    static void SetUpTestSuite() {
        registerGuiResources(resourceCollection());
        // A picture whose name keeps it out of theming.
        const ResourceCollection::Entries* tick = resourceCollection().entries("png", "tick.png");
        // A copy is taken, so the embedded entry keeps its name; both entries point to the same
        // picture bytes.
        ResourceEntry plain = tick->front();
        plain.name = "__plain.png";
        resourceCollection().add(plain);
    }
};

TEST_F(Lookup, FindPngKnowsTheEmbeddedPictures) {
    const Icon tick = FindPng(String("tick.png"));
    ASSERT_TRUE(tick.hasSource());
    EXPECT_EQ(tick.name(), String("tick.png"));
    EXPECT_NE(dynamic_cast<IconSourcePngResource*>(tick.source().get()), nullptr);
    EXPECT_EQ(tick.bitmap(150).GetWidth(), 24);

    LogCapture log;
    const Icon missing = FindPng(String("no-such-picture.png"));
    EXPECT_FALSE(missing.hasSource());
    EXPECT_TRUE(log.contains("FindPng: Resource not found: no-such-picture.png"));
}

TEST_F(Lookup, ThemedLookupPicksDarkVariantsOrInverts) {
    {
        // Without a colour theme the plain picture.
        const Icon close = findThemedPng(String("close.png"));
        EXPECT_EQ(close.name(), String("close.png"));
        EXPECT_NE(dynamic_cast<IconSourcePngResource*>(close.source().get()), nullptr);
    }
    ThemeMode dark(App::DarkColourTheme);
    LogCapture log;
    const Icon close = findThemedPng(String("close.png"));
    // The picture has a dark variant of its own, which is preferred to inverting, and the icon
    // carries the name of that variant.
    EXPECT_EQ(close.name(), String("dark-close.png"));
    EXPECT_NE(dynamic_cast<IconSourcePngResource*>(close.source().get()), nullptr);

    const Icon info = findThemedPng(String("info.png"));
    // Without a dark variant the plain picture is wrapped twice: the inner source inverts by
    // theme, and the outer one keeps the name under which it was asked for.
    auto* named = dynamic_cast<IconSourceResource*>(info.source().get());
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->name(), String("info.png"));
    EXPECT_NE(dynamic_cast<IconSourceAutoTheme*>(named->inner().get()), nullptr);

    // Even under the dark theme, the two leading underscores keep this one a plain PNG source
    // without inversion.
    const Icon plain = findThemedPng(String("__plain.png"));
    EXPECT_NE(dynamic_cast<IconSourcePngResource*>(plain.source().get()), nullptr);

    EXPECT_FALSE(findThemedPng(String("nothing.png")).hasSource());
    // A missing dark variant is no warning; a missing picture is.
    EXPECT_FALSE(log.contains("dark-info.png"));
    EXPECT_TRUE(log.contains("FindPng: Resource not found: nothing.png"));
}

// A narrow name finds the same picture with or without its extension.
TEST_F(Lookup, ANarrowNameIsFoundWithOrWithoutItsExtension) {
    LogCapture log;
    for (const char* name : {"tick", "tick.png"}) {
        const Icon tick = findThemedPng(name);
        EXPECT_TRUE(tick.hasSource()) << name;
        EXPECT_EQ(tick.name(), String("tick.png")) << name;
    }
    // One log covers both names, so a failed first attempt that was then made good by a second
    // lookup would show up here as well.
    EXPECT_FALSE(log.contains("not found")) << "a picture was looked up under a wrong name";
}

}  // namespace
}  // namespace vorn::gui::wx
