// A gauge's value band in layouts: its range, its shading and either its
// gradient or its one colour; bands of layouts without a shading read solid.

#include "app/editors/tables/ThresholdArchive.h"

#include "app/views/instruments/base/GaugeHelpers.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/SmartGradient.h"

#include <gtest/gtest.h>

using vorn::GaugeThreshold;
using vorn::String;

namespace {

String written(GaugeThreshold& band) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        // The inner block ends the root element's lifetime before toString takes the text, so the
        // text is made from a finished element.
        vorn::ArchiveElement root(writer, L"threshold");
        serializeThreshold(writer, band);
    }
    String text;
    writer.toString(text, false);
    return text;
}

GaugeThreshold read(const String& text) {
    GaugeThreshold band;
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    vorn::ArchiveElement root(reader, L"threshold");
    // The same serializeThreshold call serves both directions; the mode given to the archive, Save
    // or Load, decides whether the band is the source or the target.
    serializeThreshold(reader, band);
    return band;
}

}  // namespace

TEST(ThresholdArchive, AShadedBandKeepsItsGradientAndASolidOneItsColour) {
    GaugeThreshold shaded;
    shaded.minimum = 1500;
    // The fraction shows that a bound is not cut to a whole number on its way through the text.
    // One half has an exact binary form, so the comparison below can be exact.
    shaded.maximum = 6250.5;
    shaded.shading = GaugeThreshold::GradientFill;
    ASSERT_TRUE(vorn::parseSmartGradient(String(L"Predefined/WhiteToRed"), shaded.gradient));
    const String text = written(shaded);
    EXPECT_NE(text.find(L"<shading_type>"), String::npos) << text;
    EXPECT_NE(text.find(L"<gradient>"), String::npos) << text;
    EXPECT_EQ(text.find(L"<colour>"), String::npos) << "one of the two only: " << text;
    const GaugeThreshold back = read(text);
    EXPECT_EQ(back.minimum, 1500);
    EXPECT_EQ(back.maximum, 6250.5);
    EXPECT_EQ(back.shading, int(GaugeThreshold::GradientFill));
    EXPECT_EQ(back.gradient.text(), shaded.gradient.text());

    // The shading is left at its default here, so the check for Solid further down also covers a
    // band whose shading nobody set.
    GaugeThreshold solid;
    solid.maximum = 80;
    solid.colour = vorn::SmartColour("#00FF00");
    const String solidText = written(solid);
    EXPECT_NE(solidText.find(L"<colour>"), String::npos) << solidText;
    EXPECT_EQ(solidText.find(L"<gradient>"), String::npos) << solidText;
    const GaugeThreshold solidBack = read(solidText);
    EXPECT_EQ(solidBack.shading, int(GaugeThreshold::Solid));
    EXPECT_EQ(solidBack.colour.text(), solid.colour.text());
}

TEST(ThresholdArchive, ABandWithoutShadingReadsSolidWithItsColour) {
    GaugeThreshold solid;
    solid.minimum = -10;
    solid.maximum = 10;
    solid.colour = vorn::SmartColour("#0000FF");
    String text = written(solid);
    // The form of layouts from before shaded bands.
    const auto from = text.find(L"<shading_type>");
    const auto to = text.find(L"</shading_type>");
    // Both positions must be found before the erase, because npos in its arithmetic would cut out
    // a wrong range.
    ASSERT_NE(from, String::npos);
    ASSERT_NE(to, String::npos);
    // 15 is the length of the closing tag: 12 letters of the name plus three signs. The cut thus
    // runs from the start of the opening tag to the end of the closing one.
    text.erase(from, to + 15 - from);
    // Makes sure the element is really gone; otherwise the read below would pass without testing a
    // missing shading.
    ASSERT_EQ(text.find(L"shading_type"), String::npos) << text;
    const GaugeThreshold back = read(text);
    EXPECT_EQ(back.minimum, -10);
    EXPECT_EQ(back.maximum, 10);
    EXPECT_EQ(back.shading, int(GaugeThreshold::Solid));
    EXPECT_EQ(back.colour.text(), solid.colour.text());
}
