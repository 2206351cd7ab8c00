// The program's log file kinds and the framework icons the start-up sets.

#include "app/base/core/BuiltInArt.h"

#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/App.h"

#include <gtest/gtest.h>

namespace {

using vorn::String;
namespace gw = vorn::gui::wx;

TEST(BuiltInArt, LogFileKindsAreFoundByKeyAndId) {
    const auto& kinds = vorn::logFileKinds();
    ASSERT_EQ(kinds.size(), 2u);
    EXPECT_EQ(kinds[0].id, 10);
    EXPECT_EQ(kinds[0].key, String("ZolLog"));
    EXPECT_EQ(kinds[0].displayName, String("ZOL Log"));
    EXPECT_EQ(kinds[1].id, 11);
    EXPECT_EQ(kinds[1].key, String("ZolPcLog"));
    EXPECT_EQ(kinds[1].displayName, String("ZOL PC Log"));
    // Comparing addresses shows that a second call hands out the same table. The lookups below
    // depend on that, as they are compared with pointers into it.
    EXPECT_EQ(&vorn::logFileKinds(), &kinds) << "built once";

    EXPECT_EQ(vorn::findLogFileKind(String("zollog")), &kinds[0]) << "extensions are matched without case";
    EXPECT_EQ(vorn::findLogFileKind(String("ZOLPCLOG")), &kinds[1]);
    // The explicit int32_t picks the lookup by id, while a String argument picks the lookup by
    // key. Both give null for a kind that is not in the table.
    EXPECT_EQ(vorn::findLogFileKind(int32_t(10)), &kinds[0]);
    EXPECT_EQ(vorn::findLogFileKind(String("log")), nullptr);
    EXPECT_EQ(vorn::findLogFileKind(int32_t(12)), nullptr);
}

// The default icons and the theme mode are shared by the whole process, so both are saved first
// and put back at the end.
TEST(BuiltInArt, StandardButtonsTakeTheThemedPictures) {
    gw::registerGuiResources(gw::resourceCollection());
    auto* app = dynamic_cast<gw::App*>(wxTheApp);
    ASSERT_NE(app, nullptr);
    const int mode = app->colourThemeMode();
    // These must be copies: the accessors return references to the shared icons, which the
    // installs below replace.
    const gw::Icon ok = gw::Button::defaultOkIcon(), cancel = gw::Button::defaultCancelIcon();

    app->setColourThemeMode(gw::App::NoColourTheme);
    vorn::installFrameworkIcons();
    EXPECT_EQ(gw::Button::defaultOkIcon().name(), String("tick.png"));
    EXPECT_EQ(gw::Button::defaultCancelIcon().name(), String("cross.png"));
    EXPECT_TRUE(gw::Button::defaultOkIcon().hasSource());

    // The dark theme has no drawn variant of these: the plain pictures are
    // themed (the dark variants are taken where the resources have them).
    app->setColourThemeMode(gw::App::DarkColourTheme);
    // The icons are installed again after the mode change, because the check is on what an install
    // picks under the dark theme.
    vorn::installFrameworkIcons();
    EXPECT_TRUE(gw::Button::defaultOkIcon().hasSource());
    EXPECT_EQ(gw::Button::defaultOkIcon().name(), String("tick.png"));

    app->setColourThemeMode(mode);
    gw::Button::defaultOkIcon() = ok;
    gw::Button::defaultCancelIcon() = cancel;
}

}  // namespace
