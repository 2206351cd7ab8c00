// The channel grid's choices: the waveform shapes' name table, the order
// the shape combo lists them in, the update-rate texts read back, and the
// shape kept by its name in layouts.

#include "app/base/tables/ParameterGridChoices.h"

#include "app/base/tables/ParameterGridModel.h"
#include "app/testsupport/tables/ItemGridWorld.h"
#include "framework/core/ArchiveXml.h"

#include <gtest/gtest.h>

using vorn::String;

// The numbers are spelled out because a layout may still hold a shape as its number, as the last
// test in this file reads "5" back as the square wave. Renumbering a shape would change what such
// a layout loads.
TEST(ChannelGridChoices, WaveformShapesHaveOneNameEachAndUnknownNamesGiveNone) {
    const struct {
        int value;
        const wchar_t* name;
    } table[] = {{0, L"None"},     {1, L"Sine"},   {2, L"Saw Up"}, {3, L"Saw Down"},
                 {4, L"Triangle"}, {5, L"Square"}, {6, L"Random"}};
    const auto& names = vorn::EnumRegistry<SimWaveformShape>::instance();
    for (const auto& row : table) {
        EXPECT_EQ(names.text(SimWaveformShape(row.value)), String(row.name));
        EXPECT_EQ(int(waveShapeFromName(String(row.name))), row.value) << row.name;
    }
    EXPECT_EQ(names.text(SimWaveformShape(7)), String()) << "a value without a name has the empty text";
    // A lookup needs the whole name, so "Sawtooth" matches neither "Saw Up" nor "Saw Down".
    // Failure gives the same value as the name "None", and a caller cannot tell the two apart.
    EXPECT_EQ(waveShapeFromName(String(L"Sawtooth")), SimWaveNone);
    EXPECT_EQ(waveShapeFromName(String()), SimWaveNone);

    std::vector<String> listed;
    for (const auto& [name, value] : waveShapeChoices()) {
        listed.push_back(name);
        EXPECT_EQ(waveShapeFromName(name), value);
    }
    // Comparing the whole vector fixes both the members and their order. The list is alphabetical
    // and not by value: "Saw Down" (3) stands before "Saw Up" (2).
    EXPECT_EQ(listed, (std::vector<String>{String(L"None"), String(L"Random"), String(L"Saw Down"), String(L"Saw Up"),
                                           String(L"Sine"), String(L"Square"), String(L"Triangle")}));
}

TEST(ChannelGridChoices, RateTextsMapBackExactlyAndAnythingElseIsZero) {
    const std::vector<std::pair<String, int>> choices = updateRateChoices();
    ASSERT_EQ(choices.size(), 8u);
    EXPECT_EQ(choices.front().first, String(L"0 (Fastest)"));
    EXPECT_EQ(choices[3].first, String(L"3 (Default)"));
    EXPECT_EQ(choices.back().first, String(L"7 (Slowest)"));
    for (const auto& [text, rate] : choices) EXPECT_EQ(updateRateFromText(text), rate) << text;
    EXPECT_EQ(updateRateText(-1), String()) << "a mixed selection shows nothing";
    EXPECT_EQ(updateRateFromText(String(L"5")), 5);
    // A bare "3" fails because that rate's full text is "3 (Default)", while "5" above is the full
    // text of its rate. Case and leading blanks count too. The fallback 0 is also the rate of "0
    // (Fastest)".
    for (const wchar_t* text : {L"", L"3", L"3 (default)", L"9", L" 5"})
        EXPECT_EQ(updateRateFromText(String(text)), 0) << "no exact match: " << String(text);
}

TEST(ChannelGridChoices, LayoutsKeepTheShapeByName) {
    tables_test::ItemGridWorld w;
    ParameterGridModel model;
    model.setSession(w.session.get());
    // Waves are saved only while their column is shown. These column ids include it, so the shapes
    // appear in the text written below.
    model.setColumnIds({0, 1, 7, 8, 9, 10, 11, 12});
    {
        vorn::ArchiveXml reader(vorn::Archive::Load);
        reader.fromString(String(L"<objects><entry name=\"RPM\"><wave shape=\"Triangle\"/></entry>"
                                 L"<entry name=\"Coolant\"><wave shape=\"Wobble\" min=\"3\"/></entry>"
                                 L"<entry name=\"Coolant\"><wave shape=\"5\"/></entry></objects>"));
        vorn::ArchiveElement root(reader, L"objects");
        model.serializeObjects(reader);
    }
    ASSERT_EQ(model.entryCount(), 3);
    EXPECT_EQ(model.entry(0)->wave.shape, kWaveTriangle);
    EXPECT_EQ(model.entry(1)->wave.shape, kWaveNone) << "an unknown name";
    EXPECT_EQ(model.entry(1)->wave.minimum, 3.0);
    EXPECT_EQ(model.entry(2)->wave.shape, kWaveSquare) << "the number earlier layouts of ours wrote";

    // With this change the three entries carry three different names. The last entry was read from
    // the number 5 and must come out as "Square", so saving turns an older layout into the named
    // form.
    model.entry(1)->wave.shape = kWaveSawDown;
    vorn::ArchiveXml writer(vorn::Archive::Save);
    {
        // The inner block closes the root element before the text is taken from the writer.
        vorn::ArchiveElement root(writer, L"objects");
        model.serializeObjects(writer);
    }
    String text;
    writer.toString(text, false);
    EXPECT_NE(text.Find(L"shape=\"Triangle\""), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"shape=\"Saw Down\""), wxNOT_FOUND) << text;
    EXPECT_NE(text.Find(L"shape=\"Square\""), wxNOT_FOUND) << text;
}
