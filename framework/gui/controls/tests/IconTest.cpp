// Icons and the sources with pixels of their own: sizes and scale factors by
// kind and percent, the caching rule, identity, bundles and files.

#include "framework/gui/controls/Icon.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/IconBitmaps.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/controls/IconText.h"
#include "framework/gui/svg/SvgDocument.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <memory>
#include <string>

namespace vorn::gui::wx {
namespace {

// A bitmap with alpha whose pixels tell it apart: colour (r, g, b), a
// diagonal of opaque black.
wxBitmap sample(int width, int height, unsigned char r = 200, unsigned char g = 10, unsigned char b = 50) {
    // The per-pixel SetAlpha() below needs an image that already has an alpha channel, so the
    // image must come back from clearedImage() with one.
    wxImage image = clearedImage(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            image.SetRGB(x, y, r, g, b);
            image.SetAlpha(x, y, x == y ? 255 : 128);
        }
    // A depth of 32 keeps the alpha channel in the bitmap.
    return wxBitmap(image, 32);
}

// Parses the text into a new document. The caller owns it and hands it on to an IconSourceSvg.
std::unique_ptr<agg::svg::document> svg(const char* text) {
    auto doc = std::make_unique<agg::svg::document>();
    doc->parse(text);
    return doc;
}

const char kSquare24[] = R"(<svg viewBox="0 0 24 24"><rect x="2" y="2" width="20" height="20" fill="#00f"/></svg>)";

// One expected result: width and height are the bitmap's own pixels, scale is what
// GetScaleFactor() must return.
struct SizeCase {
    int percent;
    int width, height;
    double scale;
};

// Runs the cases in order against one source, so the source also has to cope with the percent
// changing between calls. A failed ASSERT_TRUE leaves this helper only; the calling test carries
// on with its next source.
void expectSizes(IconSource& source, const std::vector<SizeCase>& cases, const char* kind) {
    for (const SizeCase& c : cases) {
        const wxBitmap b = source.createBitmap(c.percent);
        ASSERT_TRUE(b.IsOk()) << kind << " " << c.percent;
        EXPECT_EQ(b.GetWidth(), c.width) << kind << " " << c.percent;
        EXPECT_EQ(b.GetHeight(), c.height) << kind << " " << c.percent;
        EXPECT_DOUBLE_EQ(b.GetScaleFactor(), c.scale) << kind << " " << c.percent;
    }
}

TEST(IconSources, SizesAndScaleFactorsByKindAndPercent) {
    // A fixed source ignores the percent: at 200 it still gives 16 x 16 with factor 1.0.
    IconSourceFixed fixed(sample(16, 16));
    expectSizes(fixed, {{100, 16, 16, 1.0}, {200, 16, 16, 1.0}}, "fixed");

    IconSourceScaled scaled(sample(16, 16), 100);
    expectSizes(scaled, {{100, 16, 16, 1.0}, {125, 20, 20, 1.25}, {150, 24, 24, 1.5}, {300, 48, 48, 3.0}}, "scaled");
    // Held pixels that count as 200 percent are halved for 100: 32 x 16 becomes 16 x 8. At 200 the
    // held bitmap itself comes back, so its own factor of 1.0 is reported and not 2.0. At 400 a
    // new 64 x 32 bitmap is made with factor 4.0.
    IconSourceScaled scaled200(sample(32, 16), 200);
    expectSizes(scaled200, {{100, 16, 8, 1.0}, {200, 32, 16, 1.0}, {400, 64, 32, 4.0}}, "scaled 200");
    EXPECT_EQ(scaled200.nativeScalePercent(), 200);

    IconSourceBitmaps bitmaps;
    // An entry is handed out as it was added, so its scale factor has to be set here by the
    // caller. The percents without an entry, 150 and 400, are resized and get their factor from
    // the source.
    bitmaps.add(200, withScaleFactor(sample(32, 32), 2.0));
    bitmaps.add(100, sample(16, 16));
    expectSizes(bitmaps, {{100, 16, 16, 1.0}, {200, 32, 32, 2.0}, {150, 24, 24, 1.5}, {400, 64, 64, 4.0}}, "bitmaps");
    EXPECT_EQ(bitmaps.nativeScalePercent(), 200);

    IconSourceEmpty empty(wxSize(16, 16));
    expectSizes(empty, {{100, 16, 16, 1.0}, {125, 20, 20, 1.25}, {150, 24, 24, 1.5}, {175, 28, 28, 1.75}}, "empty");
    // 15 * 1.25 = 18.75 and 9 * 1.25 = 11.25 become 19 and 12. The height shows that the size is
    // rounded up, since the nearest whole number would be 11.
    IconSourceEmpty odd(wxSize(15, 9));
    expectSizes(odd, {{125, 19, 12, 1.25}}, "empty rounded up");

    // The base size is the width at 100 percent whatever the view box says: the 24-unit drawing
    // comes out 16 wide, and 32 at 200 percent. A base of -1 takes the drawing's own size instead,
    // so 125 percent gives 24 * 1.25 = 30.
    IconSourceSvg based(svg(kSquare24), 16);
    expectSizes(based, {{100, 16, 16, 1.0}, {200, 32, 32, 2.0}, {150, 24, 24, 1.5}}, "svg with base size");
    IconSourceSvg natural(svg(kSquare24), -1);
    expectSizes(natural, {{100, 24, 24, 1.0}, {125, 30, 30, 1.25}}, "svg at its size");
    IconSourceSvg same(svg(kSquare24), 24);
    expectSizes(same, {{100, 24, 24, 1.0}}, "svg whose base is its width");

    IconSourceText text(wxSize(32, 16), 0, String("A"));
    expectSizes(text, {{100, 32, 16, 1.0}, {200, 64, 32, 2.0}, {150, 48, 24, 1.5}}, "text");
}

// IsSameAs() compares the shared bitmap data and not the pixels, so it tells a reused bitmap from
// one made again with equal content.
TEST(IconSources, EachPercentIsMadeOnceAndSharedUntilThePercentChanges) {
    const wxBitmap held = sample(16, 16);
    IconSourceScaled scaled(held, 100);
    // The native percent hands out the held bitmap itself.
    EXPECT_TRUE(scaled.createBitmap(100).IsSameAs(held));
    const wxBitmap first = scaled.createBitmap(150);
    EXPECT_TRUE(scaled.createBitmap(150).IsSameAs(first));
    const wxBitmap other = scaled.createBitmap(200);
    EXPECT_FALSE(other.IsSameAs(first));
    // One resized bitmap is remembered at a time: making 200 dropped the one for 150, so this
    // request builds a new one. Since first is still held here, its data cannot have been reused
    // by chance.
    EXPECT_FALSE(scaled.createBitmap(150).IsSameAs(first));

    IconSourceBitmaps bitmaps;
    const wxBitmap entry = sample(16, 16);
    bitmaps.add(100, entry);
    EXPECT_TRUE(bitmaps.createBitmap(100).IsSameAs(entry));
    const wxBitmap resized = bitmaps.createBitmap(300);
    EXPECT_TRUE(bitmaps.createBitmap(300).IsSameAs(resized));
    // Adding forgets the resized one and replaces the entry of its percent.
    const wxBitmap replacement = sample(16, 16, 1, 2, 3);
    bitmaps.add(100, replacement);
    EXPECT_EQ(bitmaps.entries().size(), 1u);
    EXPECT_TRUE(bitmaps.createBitmap(100).IsSameAs(replacement));
    // The size for 300 was made from the old entry. If add() kept it, the icon would show old
    // pixels at one scale and new ones at another.
    EXPECT_FALSE(bitmaps.createBitmap(300).IsSameAs(resized));

    // With no entries there is nothing to resize from: createBitmap() answers with an invalid
    // bitmap, while scaledInside() throws, so callers have to handle the two differently.
    IconSourceBitmaps none;
    EXPECT_FALSE(none.createBitmap(100).IsOk());
    EXPECT_FALSE(none.createBitmap(250).IsOk());
    EXPECT_THROW(none.scaledInside(wxSize(16, 16)), Exception);
}

TEST(IconSources, ScaledInsideFitsTheBox) {
    // The smaller ratio wins: 40 / 16 = 2.5 and 20 / 32 = 0.625, so 16 x 32 becomes 10 x 20 and
    // keeps its proportions.
    IconSourceScaled tall(sample(16, 32), 100);
    const wxBitmap fitted = tall.scaledInside(wxSize(40, 20));
    EXPECT_EQ(fitted.GetWidth(), 10);
    EXPECT_EQ(fitted.GetHeight(), 20);

    IconSourceFixed fixed(sample(16, 16));
    EXPECT_EQ(fixed.scaledInside(wxSize(40, 40)).GetWidth(), 16);

    // An empty source has no proportions to keep and takes the box as it is.
    IconSourceEmpty empty(wxSize(16, 16));
    const wxBitmap area = empty.scaledInside(wxSize(7, 5));
    EXPECT_EQ(area.GetWidth(), 7);
    EXPECT_EQ(area.GetHeight(), 5);

    // Here the bitmap fills the whole box and the drawing is centred in it. The square drawing is
    // 24 pixels wide in a 48-pixel box, covering columns 12 to 35, so (24, 12) is painted and (2,
    // 12) stays clear.
    IconSourceSvg based(svg(kSquare24), 16);
    const wxBitmap remembered = based.createBitmap(100);
    const wxBitmap inside = based.scaledInside(wxSize(48, 24));
    EXPECT_EQ(inside.GetWidth(), 48);
    EXPECT_EQ(inside.GetHeight(), 24);
    EXPECT_DOUBLE_EQ(inside.GetScaleFactor(), 1.0 * 16 / 24);
    const wxImage image = inside.ConvertToImage();
    EXPECT_EQ(image.GetAlpha(24, 12), 255);
    EXPECT_EQ(image.GetAlpha(2, 12), 0);
    // Fitting into a box must leave the bitmap remembered for createBitmap() alone; otherwise a
    // single odd-sized request would cost the next normal paint a new rendering.
    EXPECT_TRUE(based.createBitmap(100).IsSameAs(remembered));
}

// The view box starts at (10, 10) and is drawn at two pixels per unit. If that origin were not
// subtracted, the square would begin at pixel 20 and the samples at 0 and 16 would be clear.
TEST(IconSources, SvgDrawingFillsItsBitmapWhateverTheViewBoxOrigin) {
    IconSourceSvg shifted(svg(R"(<svg viewBox="10 10 16 16"><rect x="10" y="10" width="16" height="16" fill="red"/></svg>)"), 16);
    const wxImage image = shifted.createBitmap(200).ConvertToImage();
    ASSERT_EQ(image.GetWidth(), 32);
    for (int p : {0, 16, 31}) {
        EXPECT_EQ(image.GetAlpha(p, p), 255) << p;
        EXPECT_EQ(image.GetRed(p, p), 255) << p;
    }
}

// A view box of 1e9 units at its own size would ask for a bitmap of 1e9 by 1e9 pixels, and a
// document with nothing parsed has no drawing even when a base size is given. Both end in an
// invalid bitmap, not an exception.
TEST(IconSources, HugeOrEmptyDocumentsGiveNoBitmap) {
    IconSourceSvg huge(svg(R"(<svg viewBox="0 0 1e9 1e9"><rect width="1" height="1"/></svg>)"), -1);
    EXPECT_FALSE(huge.createBitmap(100).IsOk());
    IconSourceSvg nothing(std::make_unique<agg::svg::document>(), 16);
    EXPECT_FALSE(nothing.createBitmap(100).IsOk());
}

TEST(IconSources, TextRecoversItsEdgesAsAlpha) {
    IconSourceText text(wxSize(32, 16), 0, String("A"));
    text.textColour.setColour(ColourRgba{0, 0, 160, 255});
    // The font height is half of the height passed in: 16 gives 8 and 32 gives 16.
    EXPECT_EQ(text.fontPixelHeightFor(16), 8);
    EXPECT_EQ(text.fontPixelHeightFor(32), 16);
    // At 400 percent the 32 x 16 text area becomes 128 x 64 pixels, large enough for the letter to
    // have both solid strokes and soft edges.
    const wxImage image = text.createBitmap(400).ConvertToImage();
    ASSERT_TRUE(image.HasAlpha());
    int opaque = 0, partial = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x) {
            const int a = image.GetAlpha(x, y);
            // Where the letter covers a pixel completely, the colour must be exactly the text
            // colour. Partly covered pixels are merely counted, as their colour depends on
            // rounding.
            if (a == 255) {
                ++opaque;
                EXPECT_EQ((std::vector<int>{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)}),
                          (std::vector<int>{0, 0, 160}));
            } else if (a > 0) {
                ++partial;
            }
        }
    EXPECT_GT(opaque, 10) << "the letter is drawn";
    EXPECT_GT(partial, 0) << "its edges are anti-aliased";
    // Corners are never touched by a centred letter.
    EXPECT_EQ(image.GetAlpha(0, 0), 0);
    EXPECT_EQ(image.GetAlpha(image.GetWidth() - 1, image.GetHeight() - 1), 0);
}

// Covers sameSource() kind by kind. Two sources are equal when they are of the same kind and hold
// the same content, even if they are separate objects; two null sources are equal, and a null
// never equals a real one.
TEST(IconSources, EqualityByKindAndContent) {
    const wxBitmap a = sample(16, 16);
    const wxBitmap b = sample(16, 16, 1, 2, 3);
    const auto fixedA = std::make_shared<IconSourceFixed>(a);
    EXPECT_TRUE(sameSource(fixedA, std::make_shared<IconSourceFixed>(sample(16, 16))));
    EXPECT_FALSE(sameSource(fixedA, std::make_shared<IconSourceFixed>(b)));
    // The same bitmap in a different kind of source is not equal, because the two kinds answer
    // differently at other percents.
    EXPECT_FALSE(sameSource(fixedA, std::make_shared<IconSourceScaled>(a, 100)));
    EXPECT_TRUE(sameSource(nullptr, nullptr));
    EXPECT_FALSE(sameSource(fixedA, nullptr));

    EXPECT_TRUE(sameSource(std::make_shared<IconSourceScaled>(a, 100), std::make_shared<IconSourceScaled>(a, 100)));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceScaled>(a, 100), std::make_shared<IconSourceScaled>(a, 200)));

    // Adds the entries in the order given, so the first check below can show that the order of
    // adding does not matter while percents and the number of entries do.
    auto bitmaps = [](std::vector<std::pair<int, wxBitmap>> entries) {
        auto s = std::make_shared<IconSourceBitmaps>();
        for (auto& [p, bm] : entries) s->add(p, bm);
        return s;
    };
    EXPECT_TRUE(sameSource(bitmaps({{100, a}, {200, b}}), bitmaps({{200, b}, {100, a}})));
    EXPECT_FALSE(sameSource(bitmaps({{100, a}, {200, b}}), bitmaps({{100, a}, {150, b}})));
    EXPECT_FALSE(sameSource(bitmaps({{100, a}}), bitmaps({{100, a}, {200, b}})));

    EXPECT_TRUE(sameSource(std::make_shared<IconSourceEmpty>(wxSize(3, 4)), std::make_shared<IconSourceEmpty>(wxSize(3, 4))));
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceEmpty>(wxSize(3, 4)), std::make_shared<IconSourceEmpty>(wxSize(4, 3))));

    EXPECT_TRUE(sameSource(std::make_shared<IconSourceSvg>(svg(kSquare24), 16), std::make_shared<IconSourceSvg>(svg(kSquare24), 16)));
    // The same drawing with another base size gives other bitmap sizes, so it must not compare
    // equal.
    EXPECT_FALSE(sameSource(std::make_shared<IconSourceSvg>(svg(kSquare24), 16), std::make_shared<IconSourceSvg>(svg(kSquare24), -1)));

    auto text = [](const char* t) { return std::make_shared<IconSourceText>(wxSize(16, 16), 0, String(t)); };
    EXPECT_TRUE(sameSource(text("V"), text("V")));
    EXPECT_FALSE(sameSource(text("V"), text("W")));
    // Colours are changed after construction, so equality has to look at their current state and
    // not just at the constructor arguments.
    auto recoloured = text("V");
    recoloured->secondColour.setColour(ColourRgba{1, 2, 3, 255});
    EXPECT_FALSE(sameSource(text("V"), recoloured));
}

TEST(Icon, EmptyIconsDrawNothing) {
    const Icon none;
    EXPECT_FALSE(none.hasSource());
    EXPECT_FALSE(none.bitmap(100).IsOk());
    EXPECT_FALSE(none.bundle().IsOk());
    // An invalid bitmap is treated as no picture: no source is created, which makes this icon
    // equal to a default one.
    const Icon fromNull{wxBitmap()};
    EXPECT_FALSE(fromNull.hasSource());
    EXPECT_FALSE(fromNull.bitmap(nullptr).IsOk());
    EXPECT_TRUE(none == fromNull);
}

TEST(Icon, BundleHoldsTheSixScales) {
    const Icon icon = makeScaledIcon(sample(16, 16));
    const wxBitmapBundle bundle = icon.bundle();
    ASSERT_TRUE(bundle.IsOk());
    const double factors[] = {1.0, 1.25, 1.5, 2.0, 3.0, 4.0};
    // Each factor times 16 is a whole number (16, 20, 24, 32, 48, 64), so the int conversion loses
    // nothing and the widths can be compared exactly.
    for (double f : factors) {
        const wxBitmap b = bundle.GetBitmap(wxSize(int(16 * f), int(16 * f)));
        EXPECT_EQ(b.GetWidth(), int(16 * f)) << f;
    }
    // A fixed icon's one bitmap keeps its own factor in the source.
    const Icon fixed(sample(16, 16));
    fixed.bundle();
    EXPECT_DOUBLE_EQ(fixed.bitmap(100).GetScaleFactor(), 1.0);
}

TEST(Icon, LoadFileKeepsThePathOrStaysEmpty) {
    testing_support::TempFolder folder;
    const String path = fromFsPath(folder.path() / "picture.png");
    // The PNG handler has to be registered before SaveFile() is called, or there is nothing to
    // write the format.
    wxInitAllImageHandlers();
    ASSERT_TRUE(sample(8, 6).ConvertToImage().SaveFile(path, wxBITMAP_TYPE_PNG));

    Icon icon;
    ASSERT_TRUE(icon.loadFile(path));
    EXPECT_EQ(icon.name(), path);
    // The file becomes a scaled source, not a fixed one, which is why the 8-pixel picture is 16
    // wide at 200 percent below.
    EXPECT_NE(dynamic_cast<IconSourceScaled*>(icon.source().get()), nullptr);
    EXPECT_EQ(icon.bitmap(200).GetWidth(), 16);

    // A failed load does not keep the previous picture: both the source and the name from the
    // successful load above are cleared.
    EXPECT_FALSE(icon.loadFile(fromFsPath(folder.path() / "missing.png")));
    EXPECT_FALSE(icon.hasSource());
    EXPECT_TRUE(icon.name().empty());
}

TEST(Icon, PathIconsDrawTheirPathInTheColour) {
    // The path runs (0, 0), (16, 0), (16, 16) and back, filling the upper right half of the
    // square. So (14, 2) is inside and opaque, and (2, 14) is outside and clear.
    const Icon arrow = makePathIcon("M0 0 H16 V16 Z", wxColour(10, 200, 30));
    const wxImage image = arrow.bitmap(100).ConvertToImage();
    ASSERT_EQ(image.GetWidth(), 16);
    EXPECT_EQ(image.GetAlpha(14, 2), 255);
    EXPECT_EQ(image.GetGreen(14, 2), 200);
    EXPECT_EQ(image.GetAlpha(2, 14), 0);
    EXPECT_EQ(makePathIcon("M0 0 H16 V16 Z").bitmap(200).GetWidth(), 32);
    // A letter that is no path command raises an exception and does not produce an empty icon.
    EXPECT_THROW(makePathIcon("M0 0 X", wxColour(0, 0, 0)), Exception);
}

TEST(Icon, VariantsCarryIconsWithTheirSources) {
    const Icon icon = makeScaledIcon(sample(8, 8));
    const Variant value(icon);
    ASSERT_EQ(value.type(), Variant::Icon);
    const Variant copy = value;
    const Icon back = copy.toIcon<Icon>();
    // Compares the source pointers: copying the icon into a Variant, copying that and reading it
    // back must not duplicate the source. The next check compares by content, with a source made
    // separately.
    EXPECT_EQ(back.source(), icon.source()) << "copies share the source";
    EXPECT_TRUE(back == makeScaledIcon(sample(8, 8)));
    EXPECT_FALSE(back == makeScaledIcon(sample(8, 8, 1, 2, 3)));
    // The name is part of an icon's identity: the same source under another name is a different
    // icon.
    EXPECT_FALSE(back == Icon(icon.source(), String("named")));
    Icon out;
    EXPECT_FALSE(Variant(1).getIcon(out));
    EXPECT_TRUE(copy.getIcon(out));
    EXPECT_EQ(out.bitmap(200).GetWidth(), 16);
}

}  // namespace
}  // namespace vorn::gui::wx
