/*
 * Feeds argument lists to parseStartSwitches() and checks the flags, pack arguments, socket path
 * and file list it returns. The tests share parse(), which puts a program name in front as on a
 * real command line. A table covers the plain switches, and separate tests cover the switches that
 * consume the arguments after them.
 */
#include "app/core/StartSwitches.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using vorn::String;

StartSwitches parse(std::vector<std::string> args) {
    // The parser gets the program name as the first element, so the switches under test start at
    // index 1.
    std::vector<String> arguments{String("calvix")};
    for (const std::string& a : args) arguments.emplace_back(a.c_str());
    return parseStartSwitches(arguments);
}

struct SwitchCase {
    std::vector<std::string> args;
    bool embedding, automated, unregister, regserver, layoutTest, helpGen;
};

TEST(StartSwitches, OneDashOrSlashInAnyCaseNamesASwitchTwoDashesDoNot) {
    const SwitchCase cases[] = {
        {{"-EMBEDDING"}, true, false, false, false, false, false},
        {{"/Embedding"}, true, false, false, false, false, false},
        {{"--embedding"}, false, false, false, false, false, false},
        {{"-embeddingx", "embedding"}, false, false, false, false, false, false},
        {{"/automated", "calibration.ZolTune"}, false, true, false, false, false, false},
        {{"-regserver", "/UNREGISTER"}, false, false, true, true, false, false},
        {{"-layout-test"}, false, false, false, false, true, false},
        {{"--helpgen=folder"}, false, false, false, false, false, true},
        {{"--HELPGEN"}, false, false, false, false, false, false},
        {{"", "-"}, false, false, false, false, false, false},
    };
    for (const SwitchCase& c : cases) {
        // front() needs at least one argument in each case, which is why the case without a switch
        // holds an empty string and a lone dash rather than an empty list.
        SCOPED_TRACE(c.args.front());
        const StartSwitches s = parse(c.args);
        EXPECT_EQ(s.embedding, c.embedding);
        EXPECT_EQ(s.automated, c.automated);
        EXPECT_EQ(s.unregister, c.unregister);
        EXPECT_EQ(s.regserver, c.regserver);
        EXPECT_EQ(s.layoutTest, c.layoutTest);
        EXPECT_EQ(s.helpGen, c.helpGen);
        // automation() is derived: either embedding or automated turns it on.
        EXPECT_EQ(s.automation(), c.embedding || c.automated);
        EXPECT_FALSE(s.packEcuDefinition);
    }
}

TEST(StartSwitches, PackEcuDefinitionTakesTheNextTwoArgumentsAsGivenAndStopsReading) {
    // The switch is matched in any case, while the two arguments after it keep their capitals.
    StartSwitches s = parse({"-embedding", "--Pack-EcuDefX", "In/Def.XML", "Out.ZolEcudef", "third", "-automated"});
    EXPECT_TRUE(s.packEcuDefinition);
    EXPECT_TRUE(s.packArguments);
    EXPECT_EQ(s.packSource, String("In/Def.XML"));
    EXPECT_EQ(s.packDestination, String("Out.ZolEcudef"));
    EXPECT_TRUE(s.embedding);    // read before, without effect: the start ends
    EXPECT_FALSE(s.automated);  // never read

    // With one argument instead of two the switch is still recognised, but packArguments stays
    // false, so a caller has to check both flags.
    s = parse({"--pack-ecudef", "only-one"});
    EXPECT_TRUE(s.packEcuDefinition);
    EXPECT_FALSE(s.packArguments);
}

}  // namespace

TEST(StartSwitches, AutomationSocketTakesTheNextArgumentAsThePathAndIsNoFile) {
    // The path begins with a slash, as a switch may, yet it is taken as the socket's value and
    // lands neither among the switches nor in files.
    const StartSwitches s = parse({"-automated", "-AutomationSocket", "/run/me/other/automation", "cal.ZolTune"});
    EXPECT_TRUE(s.automated);
    EXPECT_EQ(s.automationSocket, String("/run/me/other/automation"));
    ASSERT_EQ(s.files.size(), 1u);
    EXPECT_EQ(s.files.front(), String("cal.ZolTune"));
    // Without a path after it the switch names nothing.
    EXPECT_TRUE(parse({"-automationsocket"}).automationSocket.empty());
}
