// Channel mappings of log playback: defaults, scaling, the duplicate check
// and the ".vxcs" file, read back, damaged and hostile.
#include "app/base/pclog/LogChannelMappings.h"

#include "app/base/simulator/fixture/SimFixture.h"
#include "ecu/definition/Parameter.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
namespace {

namespace fx = vorncom::simfixture;

String s(const char* text) { return String::FromUTF8(text); }

// GoogleTest builds a new fixture for each test, so definition and folder are never shared between
// them. The definition supplies the channels "Run Time" and "COMOK" that the tests link to.
struct LogChannelMappingsTest : ::testing::Test {
    vorn::RefCountedGuardedPtr<vorncom::Vyn> definition = fx::makeDefinition();
    testing_support::TempFolder folder{"calvix-mappings"};
    // Just builds the name inside the folder; folder.put() or saveMappings() creates the file.
    String path(const char* name) const { return String::FromUTF8(folder.file(name).c_str()); }
};

TEST_F(LogChannelMappingsTest, DefaultsLinkByNameIgnoringCaseAndSkipRepeatedNames) {
    const LogChannelMappings m =
        defaultMappings({s("run time"), s("Speed"), s("run time"), s("COMOK")}, definition.get());
    // Four names give three mappings: the second "run time" is dropped, while "Speed" stays in the
    // list although nothing matches it. The source keeps the log's spelling and the linked channel
    // keeps the definition's.
    ASSERT_EQ(m.size(), 3u);
    EXPECT_EQ(m[0].source, s("run time"));
    ASSERT_NE(m[0].linked, nullptr);
    EXPECT_EQ(m[0].linked->name(), s("Run Time"));
    EXPECT_TRUE(m[0].parameter.empty());
    EXPECT_EQ(m[1].linked, nullptr);
    EXPECT_NE(m[2].linked, nullptr);
    // Without a definition the result is an empty list, not a list of unlinked mappings.
    EXPECT_TRUE(defaultMappings({s("Run Time")}, nullptr).empty());
}

TEST_F(LogChannelMappingsTest, ScalingTreatsAZeroMultiplierAsOne) {
    struct Case {
        double multiplier, offset, in, out;
    } cases[] = {{1, 0, 5, 5}, {2, 1, 5, 11}, {0, 3, 5, 8}, {-0.5, 0, 4, -2}};
    for (const Case& c : cases) {
        LogChannelMapping m;
        m.multiplier = c.multiplier;
        m.offset = c.offset;
        EXPECT_EQ(m.scale(c.in), c.out) << c.multiplier;
    }
}

TEST_F(LogChannelMappingsTest, DuplicatesAreReportedOnceEachAndBlockUntilAcknowledged) {
    LogChannelMappings m = defaultMappings({s("Run Time"), s("a"), s("b"), s("COMOK")}, definition.get());
    vorncom::Parameter* runTime = m[0].linked;
    m[1].linked = runTime;
    m[2].linked = runTime;
    // Every mapping that shares a channel gets a line, the first one included. COMOK is linked
    // once and does not appear.
    EXPECT_EQ(toUtf8(duplicateMappingsReport(m)), "Run Time => Run Time\na => Run Time\nb => Run Time\n");
    std::vector<std::string> warnings;
    auto warn = [&](const String& text) { warnings.push_back(toUtf8(text)); };
    EXPECT_FALSE(checkMappings(m, false, warn));
    ASSERT_EQ(warnings.size(), 1u);
    // Comparing rfind(text, 0) with 0 tests whether the message starts with that text.
    EXPECT_EQ(warnings[0].rfind("Duplicate Channel Mappings\n\nThe configuration maps the same output channel", 0), 0u);
    EXPECT_NE(warnings[0].find("Duplicate entries:\nRun Time => Run Time\na => Run Time\nb => Run Time\n"),
              std::string::npos);
    // The second argument is the user's acknowledgement: the same duplicates now pass, and no
    // further warning is given.
    EXPECT_TRUE(checkMappings(m, true, warn));
    EXPECT_EQ(warnings.size(), 1u);

    // Nothing linked: the check fails without a word.
    for (LogChannelMapping& x : m) x.linked = nullptr;
    EXPECT_FALSE(checkMappings(m, false, warn));
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_TRUE(duplicateMappingsReport(m).empty());
}

TEST_F(LogChannelMappingsTest, FilesRoundTripWithLinkedNamesAndDefaultsForMissingValues) {
    LogChannelMappings m = defaultMappings({s("Run Time"), s("Boost")}, definition.get());
    // Both values are exact in binary, so the comparisons after the round trip can ask for
    // equality.
    m[0].multiplier = 2.5;
    m[0].offset = -1;
    m[1].parameter = s("Not In Definition");
    saveMappings(path("a.vxcs"), m);
    String error;
    const LogChannelMappings back = loadMappings(path("a.vxcs"), definition.get(), &error);
    EXPECT_TRUE(error.empty()) << toUtf8(error);
    ASSERT_EQ(back.size(), 2u);
    // A linked mapping writes its channel's name; an unlinked one keeps its own.
    EXPECT_EQ(back[0].parameter, s("Run Time"));
    EXPECT_EQ(back[0].linked, m[0].linked);
    EXPECT_EQ(back[0].multiplier, 2.5);
    EXPECT_EQ(back[0].offset, -1.0);
    EXPECT_EQ(back[1].parameter, s("Not In Definition"));
    EXPECT_EQ(back[1].linked, nullptr);

    // Three mappings for three cases: a name in another case and no numbers, a multiplier without
    // an offset, and numbers that read but are not finite.
    folder.put("b.vxcs",
               "<?xml version=\"1.0\"?><log_channel_setup><channels>"
               "<mapping channel=\"x\" parameter=\"run time\"/>"
               "<mapping channel=\"y\" m=\"3\"/><mapping channel=\"z\" m=\"nan\" c=\"inf\"/>"
               "</channels></log_channel_setup>");
    const LogChannelMappings read = loadMappings(path("b.vxcs"), definition.get(), &error);
    ASSERT_EQ(read.size(), 3u) << toUtf8(error);
    EXPECT_EQ(read[0].multiplier, 1.0);
    EXPECT_EQ(read[0].offset, 0.0);
    EXPECT_NE(read[0].linked, nullptr);
    EXPECT_EQ(read[1].multiplier, 3.0);
    // Values that do not read keep their defaults; the rest loads and the
    // error names the file.
    EXPECT_EQ(read[2].source, s("z"));
    EXPECT_EQ(read[2].multiplier, 1.0);
    EXPECT_EQ(read[2].offset, 0.0);
    // A filled error does not mean the load failed: all three mappings came back with it, so a
    // caller has to look at both.
    EXPECT_NE(toUtf8(error).find("b.vxcs"), std::string::npos) << toUtf8(error);
}

TEST_F(LogChannelMappingsTest, MissingAndDamagedFilesGiveNoMappings) {
    String error;
    EXPECT_TRUE(loadMappings(path("none.vxcs"), definition.get(), &error).empty());
    // A file that does not exist is treated as having no mappings and reports no error, unlike the
    // cut-off file below.
    EXPECT_TRUE(error.empty());
    folder.put("bad.vxcs", "<log_channel_setup><channels><mapping channel=\"x\"");
    EXPECT_TRUE(loadMappings(path("bad.vxcs"), definition.get(), &error).empty());
    EXPECT_NE(toUtf8(error).find("bad.vxcs"), std::string::npos) << toUtf8(error);
    // Well-formed XML with another root element. Just the empty result is checked, as the error
    // string was already filled by the load before.
    folder.put("other.vxcs", "<something_else/>");
    EXPECT_TRUE(loadMappings(path("other.vxcs"), definition.get(), &error).empty());
}

}  // namespace
}  // namespace vorn
