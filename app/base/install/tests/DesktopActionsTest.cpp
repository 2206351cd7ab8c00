// The desktop hand-offs of the installation windows: the editor command from
// the setting or the desktop's default, the path put in as one argument,
// and the file manager's D-Bus call with the path safely encoded.

#include "app/base/install/DesktopActions.h"

#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/platform/DesktopLaunch.h"
#include "framework/testsupport/MemorySettings.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using Command = std::vector<std::string>;

using vorn::testing_support::MemorySettings;

TEST(VynEditor, TheSettingWinsOverTheDesktopDefault) {
    MemorySettings settings;
    int queries = 0;
    std::string answer;
    const qvcore::DefaultApplicationQuery query = [&](const std::string& mime) {
        ++queries;
        EXPECT_EQ(mime, "application/x-vyn");
        return answer;
    };
    const struct {
        const char* answer;
        Command command;
    } desktop[] = {
        {"vyn-editor.desktop\n", {"gtk-launch", "vyn-editor", "%1"}},
        {"", {}},
        {"../../bin/evil.desktop\n", {}},
    };
    for (const auto& c : desktop) {
        SCOPED_TRACE(c.answer);
        answer = c.answer;
        EXPECT_EQ(qvcore::vynEditCommandFrom(&settings, query), c.command);
    }
    settings.setValue(vorn::String(qvcore::kVynEditCommandSetting),
                      vorn::Variant(vorn::VariantArray{vorn::Variant(vorn::String("kate")), vorn::Variant(vorn::String("-n")),
                                                       vorn::Variant(vorn::String("%1"))}));
    queries = 0;
    EXPECT_EQ(qvcore::vynEditCommandFrom(&settings, query), (Command{"kate", "-n", "%1"}));
    EXPECT_EQ(queries, 0);
}

TEST(VynEditor, ThePathIsOneArgument) {
    const std::string path = "/data/my file; rm -rf ~.vyn";
    EXPECT_EQ(qvcore::editCommandFor({"kate", "-n", "%1"}, path), (Command{"kate", "-n", path}));
    EXPECT_EQ(qvcore::editCommandFor({"editor"}, path), (Command{"editor", path}));
    // "%1" inside a longer argument is left alone: only a whole argument stands for the file.
    EXPECT_EQ(qvcore::editCommandFor({"editor", "--x=%1"}, path), (Command{"editor", "--x=%1", path}));
    EXPECT_TRUE(qvcore::editCommandFor({}, path).empty());
}

TEST(FileManager, ShowItemsCallEncodesThePath) {
    EXPECT_EQ(vorn::platform::fileUri("/tmp/a b/it's_[1].vyn"), "file:///tmp/a%20b/it%27s_%5B1%5D.vyn");
    EXPECT_EQ(vorn::platform::fileUri("/t/\xc3\xa9"), "file:///t/%C3%A9");
    const Command command = vorn::platform::fileManagerShowItemsCommand("/tmp/x'y.vyn");
    ASSERT_GE(command.size(), 3u);
    EXPECT_EQ(command.front(), "gdbus");
    EXPECT_EQ(command[command.size() - 2], "['file:///tmp/x%27y.vyn']");
    EXPECT_NE(std::find(command.begin(), command.end(), "org.freedesktop.FileManager1.ShowItems"), command.end());
}

TEST(CommandOutput, StandardOutputOnlyOnSuccess) {
    EXPECT_EQ(qvcore::commandOutput({"printf", "%s", "desktop.id"}), "desktop.id");
    EXPECT_EQ(qvcore::commandOutput({"false"}), "");
    EXPECT_EQ(qvcore::commandOutput({"/no/such/program"}), "");
}

}  // namespace
