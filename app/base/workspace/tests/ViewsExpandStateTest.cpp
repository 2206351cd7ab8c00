// The file that keeps the catalogue tree's expansion: its name, its place
// in the user data folder and a round trip through it.

#include "app/base/workspace/ViewsExpandState.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace vorn;

// The dot before the version belongs to the version: with an empty one the name is "Demo.xml", not
// "Demo..xml".
TEST(ViewsExpandState, TheFileIsNamedAfterTheDefinitionAndItsVersion) {
    EXPECT_EQ(expandStateFileName(String(L"Demo"), String(L"1.2")), String(L"Demo.1.2.xml"));
    EXPECT_EQ(expandStateFileName(String(L"Demo"), String()), String(L"Demo.xml"));
    // A name cannot lead the file out of its folder.
    EXPECT_EQ(expandStateFileName(String(L"../../x"), String(L"a/b")), String(L".._.._x.a_b.xml"));
}

TEST(ViewsExpandState, RowsGoThroughTheFileInTheUserDataFolder) {
    vorn::testing_support::TempFolder home;
    vorn::testing_support::ScopedEnvironment env;
    // All three variables have to point into the temporary folder before expandStatePath runs, or
    // the test would look up, and create, folders in the real user's home.
    env.set("HOME", home.str());
    env.set("XDG_CONFIG_HOME", home.file("config"));
    env.set("XDG_DATA_HOME", home.file("data"));

    const String path = expandStatePath(String(L"Demo"), String(L"1.2"));
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(path.StartsWith(String(wxString::FromUTF8(home.str()))));
    EXPECT_TRUE(path.EndsWith(L"/views_state/Demo.1.2.xml"));
    // Nothing has been written yet, so asking for the path is what makes the folder.
    // writeExpandState depends on that, since it fails where the folder does not exist.
    EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::path(path.utf8_string()).parent_path()));
    // Without a definition name there is no path, even when a version is given.
    EXPECT_TRUE(expandStatePath(String(), String(L"1")).empty());

    ExpandStateRows missing;
    EXPECT_FALSE(readExpandState(path, missing));

    // The braces fill name, selected, expanded and children in that order, so this row is expanded
    // and not selected.
    ExpandStateRow top{String(L"Demo1.2"), false, true, {}};
    ExpandStateRow all{String(L"All"), false, false, {}};
    all.selected = true;
    // The writer leaves out what lies under a collapsed row, so this child must be gone after
    // reading, while the selected mark of its parent stays.
    all.children.push_back({String(L"dropped, since All is collapsed"), true, true, {}});
    // The name holds characters that XML reserves, and has to come back unchanged through the
    // escaping.
    ExpandStateRow maps{String(L"Maps"), false, true, {{String(L"Fuel <&> \"x\""), true, true, {}}}};
    ExpandStateRow grouped{String(L"All (Grouped)"), false, true, {maps}};
    top.children = {all, grouped};
    ASSERT_TRUE(writeExpandState(path, {top}));

    const std::string text = home.get(std::filesystem::relative(path.utf8_string(), home.str()).string());
    EXPECT_NE(text.find("<views>"), std::string::npos) << text;
    EXPECT_NE(text.find("<expand_state>"), std::string::npos) << text;
    // Two of the rows written are expanded, yet the file never says so in this form; the reads
    // below show that the expansion is recovered all the same.
    EXPECT_EQ(text.find("expanded=\"true\""), std::string::npos) << text;

    ExpandStateRows read;
    ASSERT_TRUE(readExpandState(path, read));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[0].name, String(L"Demo1.2"));
    ASSERT_EQ(read[0].children.size(), 2u);
    EXPECT_FALSE(read[0].children[0].expanded);
    EXPECT_TRUE(read[0].children[0].selected);
    EXPECT_TRUE(read[0].children[0].children.empty());
    EXPECT_TRUE(read[0].children[1].expanded);
    EXPECT_FALSE(read[0].children[1].selected);
    ASSERT_EQ(read[0].children[1].children.size(), 1u);
    ASSERT_EQ(read[0].children[1].children[0].children.size(), 1u);
    EXPECT_EQ(read[0].children[1].children[0].children[0].name, String(L"Fuel <&> \"x\""));
    EXPECT_TRUE(read[0].children[1].children[0].children[0].selected);
}

TEST(ViewsExpandState, ADamagedFileReadsAsNoState) {
    vorn::testing_support::TempFolder folder;
    folder.put("bad.xml", "<views><expand_state><item name=");
    folder.put("other.xml", "<something/>");
    // The list starts with a row in it, so that finding it empty afterwards proves that a failed
    // read clears what the caller passed in.
    ExpandStateRows rows{{String(L"x"), false, true, {}}};
    EXPECT_FALSE(readExpandState(String(wxString::FromUTF8(folder.file("bad.xml"))), rows));
    EXPECT_TRUE(rows.empty());
    EXPECT_FALSE(readExpandState(String(wxString::FromUTF8(folder.file("other.xml"))), rows));
    EXPECT_FALSE(writeExpandState(String(wxString::FromUTF8(folder.file("no/such/folder/x.xml"))), {}));
}
