// A gauge's value band in layouts: its range, its shading and either its
// gradient or its one colour; bands of layouts without a shading read solid,
// and bands whose range and shading are child elements read as the
// attributes do.

#include "app/gui/tables/ThresholdArchive.h"

#include "app/base/instruments/GaugeHelpers.h"
#include "framework/core/ArchiveXml.h"
#include "framework/core/SmartGradient.h"

#include <gtest/gtest.h>

#include <iterator>
#include <sstream>
#include <vector>

using vorn::GaugeThreshold;
using vorn::String;

namespace {

// Saves one band under a root element and returns the XML text. The band is not const because
// serializeThreshold takes the same reference for saving and for loading.
String written(GaugeThreshold& band) {
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        // The element lives in its own scope so that it is closed before toString collects the
        // text.
        vorn::ArchiveElement root(writer, L"threshold");
        serializeThreshold(writer, band);
    }
    String text;
    writer.toString(text, false);
    return text;
}

// The counterpart of written: it starts from a default band, so whatever the text leaves out keeps
// the default value, which the tests on missing shading rely on.
GaugeThreshold read(const String& text) {
    GaugeThreshold band;
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(text);
    vorn::ArchiveElement root(reader, L"threshold");
    serializeThreshold(reader, band);
    return band;
}

}  // namespace

// Each band goes through written and read. The text is checked as well as the values, since a
// round trip alone would also pass if both directions shared a wrong form.
TEST(ThresholdArchive, AShadedBandKeepsItsGradientAndASolidOneItsColour) {
    GaugeThreshold shaded;
    shaded.minimum = 1500;
    shaded.maximum = 6250.5;
    shaded.shading = GaugeThreshold::GradientFill;
    // The gradient is compared by its text at the end, so a predefined name that failed to parse
    // would leave nothing worth comparing; hence the ASSERT.
    ASSERT_TRUE(vorn::parseSmartGradient(String(L"Predefined/WhiteToRed"), shaded.gradient));
    const String text = written(shaded);
    EXPECT_NE(text.find(L"minimum=\"1500\""), String::npos) << text;
    EXPECT_NE(text.find(L"maximum=\"6250.5\""), String::npos) << text;
    EXPECT_NE(text.find(L"shading_type=\"Gradient\""), String::npos) << text;
    // The search is for the opening tag: minimum as an attribute passes, minimum as a child
    // element fails.
    EXPECT_EQ(text.find(L"<minimum>"), String::npos) << "the range and shading are attributes: " << text;
    EXPECT_EQ(text.find(L"<shading_type>"), String::npos) << text;
    EXPECT_NE(text.find(L"<gradient>"), String::npos) << text;
    EXPECT_EQ(text.find(L"<colour>"), String::npos) << "one of the two only: " << text;
    const GaugeThreshold back = read(text);
    EXPECT_EQ(back.minimum, 1500);
    EXPECT_EQ(back.maximum, 6250.5);
    EXPECT_EQ(back.shading, int(GaugeThreshold::GradientFill));
    EXPECT_EQ(back.gradient.text(), shaded.gradient.text());

    GaugeThreshold solid;
    // Minimum and shading keep their defaults here, and the read below expects Solid, so this also
    // pins the default shading.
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
    const auto from = text.find(L" shading_type=\"Solid\"");
    ASSERT_NE(from, String::npos) << text;
    // The erased piece is 21 characters long: one space, 12 for shading_type, the equals sign, two
    // quotes and 5 for Solid. The leading space goes too, which leaves the other attributes well
    // formed.
    text.erase(from, 21);
    ASSERT_EQ(text.find(L"shading_type"), String::npos) << text;
    const GaugeThreshold back = read(text);
    EXPECT_EQ(back.minimum, -10);
    EXPECT_EQ(back.maximum, 10);
    EXPECT_EQ(back.shading, int(GaugeThreshold::Solid));
    EXPECT_EQ(back.colour.text(), solid.colour.text());
}

namespace {

// Gives three adjoining bands: solid green from 0 to 4000, shaded from 4000 to 6000 and solid from
// 6000 to 7000 with the default colour. The list tests count on the shaded band being at index 1.
vorn::GaugeThresholdList threeBands() {
    vorn::GaugeThresholdList bands(3);
    bands[0].minimum = 0;
    bands[0].maximum = 4000;
    bands[0].colour = vorn::SmartColour("#00FF00");
    bands[1].minimum = 4000;
    bands[1].maximum = 6000;
    bands[1].shading = GaugeThreshold::GradientFill;
    bands[2].minimum = 6000;
    bands[2].maximum = 7000;
    return bands;
}

}  // namespace

TEST(ThresholdArchive, AListKeepsOneItemPerBandInOrderAndReadsBackEqual) {
    vorn::GaugeThresholdList bands = threeBands();
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"threshold_markers");
        serializeThresholds(writer, bands);
    }
    String text;
    writer.toString(text, false);
    // Three items; the solid ones carry a colour, the shaded one a gradient.
    std::vector<String> items;
    // The space in the pattern matches items that carry attributes, which is the form expected
    // here. Going on from at + 1 steps past the match just found, so the loop ends.
    for (std::size_t at = text.find(L"<item "); at != String::npos; at = text.find(L"<item ", at + 1)) {
        const std::size_t end = text.find(L"</item>", at);
        ASSERT_NE(end, String::npos) << text;
        // Cutting the text at the closing tag keeps the checks below inside one band; a search in
        // the whole text would find the colour of a neighbour.
        items.push_back(text.substr(at, end - at));
    }
    // The checks below index items 0 to 2, so a wrong count has to end the test here.
    ASSERT_EQ(items.size(), 3u) << text;
    EXPECT_NE(items[0].find(L"<colour>"), String::npos);
    EXPECT_EQ(items[0].find(L"<gradient>"), String::npos);
    EXPECT_NE(items[1].find(L"<gradient>"), String::npos);
    EXPECT_EQ(items[1].find(L"<colour>"), String::npos);
    EXPECT_NE(items[1].find(L"shading_type=\"Gradient\""), String::npos) << "the shading by name: " << items[1];
    EXPECT_NE(items[2].find(L"shading_type=\"Solid\""), String::npos) << items[2];

    // Loading replaces what the list held; other children are ignored.
    String withStranger = text;
    // The foreign element goes in front of the first item, so a reader that took children by
    // position instead of by name would be off by one.
    withStranger.insert(withStranger.find(L"<item "), String(L"<note>x</note>"));
    // Starting with five bands tells replacing from other behaviour: appending would give 8 and
    // overwriting in place would leave 5, while 3 are expected.
    vorn::GaugeThresholdList back(5);
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(withStranger);
    {
        vorn::ArchiveElement root(reader, L"threshold_markers");
        serializeThresholds(reader, back);
    }
    EXPECT_EQ(back, bands);
    // These two values are checked singly so that the test does not rest on the list comparison
    // alone.
    EXPECT_EQ(back[1].shading, int(GaugeThreshold::GradientFill));
    EXPECT_EQ(back[0].maximum, 4000);
}

TEST(ThresholdArchive, AnEmptyListWritesNoItemAndUnknownShadingReadsSolid) {
    vorn::GaugeThresholdList none;
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"threshold_markers");
        serializeThresholds(writer, none);
    }
    String text;
    writer.toString(text, false);
    EXPECT_EQ(text.find(L"<item"), String::npos) << text;

    GaugeThreshold shaded;
    shaded.shading = GaugeThreshold::GradientFill;
    shaded.colour = vorn::SmartColour("#0000FF");
    String band = written(shaded);
    const std::size_t at = band.find(L"\"Gradient\"") + 1;
    ASSERT_NE(at, String::npos) << band;
    // The 8 characters of Gradient are replaced and the quotes around them stay, so the attribute
    // is still well formed and just its value is unknown.
    band.replace(at, 8, String(L"Striped"));
    const GaugeThreshold back = read(band);
    EXPECT_EQ(back.shading, int(GaugeThreshold::Solid));
}

TEST(ThresholdArchive, AnArchiveWithoutNamesKeepsTheCountAndTheBands) {
    vorn::GaugeThresholdList bands = threeBands();
    std::stringstream stream;
    {
        // The plain archive runs straight on the stream. The scope ends the writer before the
        // reader opens the same stream.
        vorn::Archive writer(static_cast<std::ostream*>(&stream), vorn::Archive::Save);
        serializeThresholds(writer, bands);
    }
    // One band to start with and three expected, so the count must come from the stream and not
    // from the list passed in.
    vorn::GaugeThresholdList back(1);
    vorn::Archive reader(static_cast<std::istream*>(&stream), vorn::Archive::Load);
    serializeThresholds(reader, back);
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(back[1].shading, int(GaugeThreshold::GradientFill));
    EXPECT_EQ(back[2].minimum, 6000);
    EXPECT_EQ(back[0].maximum, 4000);
}

// Each row pairs an item's XML with the band it should give. The rows cover missing shading,
// shading by name and, in the last one, shading by number, where 1 reads as GradientFill.
TEST(ThresholdArchive, BandsReadAlikeFromAttributesAndFromChildElements) {
    const struct {
        const wchar_t* item;
        double minimum, maximum;
        int shading;
    } cases[] = {
        {L"<item minimum=\"100\" maximum=\"200\"/>", 100, 200, GaugeThreshold::Solid},
        {L"<item minimum=\"300\" maximum=\"400\" shading_type=\"Gradient\"/>", 300, 400, GaugeThreshold::GradientFill},
        {L"<item minimum=\"-5.5\" maximum=\"7\" shading_type=\"Solid\"><colour><value>#00FF00</value></colour></item>", -5.5, 7,
         GaugeThreshold::Solid},
        {L"<item><minimum>100</minimum><maximum>200</maximum></item>", 100, 200, GaugeThreshold::Solid},
        {L"<item><minimum>300</minimum><maximum>400</maximum><shading_type>Gradient</shading_type></item>", 300, 400,
         GaugeThreshold::GradientFill},
        {L"<item><minimum>1</minimum><maximum>2</maximum><shading_type>1</shading_type></item>", 1, 2,
         GaugeThreshold::GradientFill},
    };
    // The cases are joined into one list and read in one pass, so back[i] belongs to cases[i] as
    // long as the order is kept.
    String all(L"<threshold_markers>");
    for (const auto& c : cases) all += c.item;
    all += L"</threshold_markers>";
    vorn::GaugeThresholdList back;
    vorn::ArchiveXml reader(vorn::Archive::Load);
    reader.fromString(all);
    {
        vorn::ArchiveElement root(reader, L"threshold_markers");
        serializeThresholds(reader, back);
    }
    // The loop runs over back but indexes cases too, so the sizes must agree before it starts.
    ASSERT_EQ(back.size(), std::size(cases));
    for (std::size_t i = 0; i < back.size(); ++i) {
        // Adds the item's XML to a failure message, since the line number is the same for each
        // case.
        SCOPED_TRACE(String(cases[i].item).utf8_string());
        EXPECT_EQ(back[i].minimum, cases[i].minimum);
        EXPECT_EQ(back[i].maximum, cases[i].maximum);
        EXPECT_EQ(back[i].shading, cases[i].shading);
    }
    // Case 2 is the one row with a colour, given as a value element inside the colour element.
    EXPECT_EQ(back[2].colour.text(), vorn::SmartColour("#00FF00").text());

    // What is read is written back in attribute form and reads back equal.
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        vorn::ArchiveElement root(writer, L"threshold_markers");
        serializeThresholds(writer, back);
    }
    String text;
    writer.toString(text, false);
    EXPECT_EQ(text.find(L"<minimum>"), String::npos) << text;
    vorn::GaugeThresholdList again;
    vorn::ArchiveXml rereader(vorn::Archive::Load);
    rereader.fromString(text);
    {
        vorn::ArchiveElement root(rereader, L"threshold_markers");
        serializeThresholds(rereader, again);
    }
    EXPECT_EQ(again, back);
}
