// The tab-button list: its three columns, its XML file with every kind of
// icon reference written and read back, small hand-written files, and the
// errors that save and load answer with false.
#include "app/gui/workspace/TabButtons.h"

#include "framework/core/AppFolders.h"
#include "framework/gui/controls/Resources.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/bitmap.h>
#include <wx/filename.h>
#include <wx/image.h>

#include <filesystem>
#include <string>

namespace {

using vorn::IconDialogItem;
using vorn::String;
using vorn::testing_support::TempFolder;

// The framework's pictures, once for the program.
class TabButtonsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        static const bool registered = [] {
            vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
            return true;
        }();
        (void)registered;
    }
};

TabButtonItem item(const char* path, IconDialogItem ref) {
    TabButtonItem it;
    it.path = String(path);
    it.iconRef = std::move(ref);
    it.icon = vorn::resolveIcon(it.iconRef, vorn::IconSizeSmall);
    return it;
}

TEST_F(TabButtonsTest, ColumnsShowTheIconTheBareNameAndThePath) {
    TabButtonList rows;
    rows.insert(rows.count(), item("/work/tabs/Engine.setup.tab", IconDialogItem(IconDialogItem::Resource, "plus.png")));
    ASSERT_EQ(rows.columnCount(vorn::rootIndex()), 3);
    const auto at = [&](int column) { return rows.index(0, column, vorn::rootIndex()); };
    EXPECT_EQ(rows.text(at(0), vorn::DisplayRole), String());
    EXPECT_TRUE(rows.data(at(0), vorn::IconRole).toIcon<vorn::gui::wx::Icon>().hasSource());
    EXPECT_EQ(rows.text(at(1), vorn::DisplayRole), String("Engine"));
    EXPECT_EQ(rows.text(at(2), vorn::DisplayRole), String("/work/tabs/Engine.setup.tab"));
}

struct ListFiles {
    ListFiles() {
        vorn::setAppFolderOverride(1, String::FromUTF8(folder.file("appdata")));
        custom = vorn::customIconFolder(vorn::IconSizeSmall);
        std::filesystem::create_directories(custom.utf8_string());
        wxImage picture(16, 16);
        picture.SetRGB(wxRect(0, 0, 16, 16), 10, 200, 30);
        EXPECT_TRUE(picture.SaveFile(wxFileName(custom, "mine.png").GetFullPath(), wxBITMAP_TYPE_PNG));
    }
    ~ListFiles() { vorn::setAppFolderOverride(1, String()); }
    String path(const char* name) const { return String::FromUTF8(folder.file(name)); }

    TempFolder folder{"tab-buttons"};
    String custom;
};

TEST_F(TabButtonsTest, EveryKindOfIconReferenceIsWrittenAndReadBack) {
    ListFiles files;
    wxImage red(8, 8);
    red.SetRGB(wxRect(0, 0, 8, 8), 255, 0, 0);
    const vorn::gui::wx::Icon embedded{wxBitmap(red)};

    TabButtons list;
    list.ecuName = String("Engine ECU");
    list.ecuVersion = String("1.2");
    const IconDialogItem refs[] = {
        IconDialogItem(IconDialogItem::Resource, "plus.png"), IconDialogItem(IconDialogItem::Themed, "tab"),
        IconDialogItem(IconDialogItem::CustomFile, "mine.png"), IconDialogItem(embedded, vorn::IconSizeSmall),
        IconDialogItem()};
    int n = 0;
    for (const IconDialogItem& ref : refs) {
        const std::string path = "/layouts/l" + std::to_string(n++) + ".tab";
        list.buttons.insert(list.buttons.count(), item(path.c_str(), ref));
    }
    ASSERT_EQ(list.buttons.items[3].iconRef.kind, IconDialogItem::Embedded);
    ASSERT_TRUE(list.save(files.path("list.vtb")));

    // A custom file is written as its path and file name only.
    TempFolder& f = files.folder;
    const std::string xml = f.get("list.vtb");
    const auto third = xml.find("l2.tab");
    ASSERT_NE(third, std::string::npos);
    const std::string thirdItem = xml.substr(third, xml.find("</item>", third) - third);
    EXPECT_NE(thirdItem.find("icon_file"), std::string::npos) << thirdItem;
    EXPECT_NE(thirdItem.find("mine.png"), std::string::npos) << thirdItem;
    EXPECT_EQ(thirdItem.find("icon_name"), std::string::npos);
    EXPECT_EQ(thirdItem.find("img"), std::string::npos);

    TabButtons read;
    ASSERT_TRUE(read.load(files.path("list.vtb")));
    EXPECT_EQ(read.ecuName, String("Engine ECU"));
    EXPECT_EQ(read.ecuVersion, String("1.2"));
    ASSERT_EQ(read.buttons.count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        const TabButtonItem& got = read.buttons.items[std::size_t(i)];
        EXPECT_EQ(got.path, list.buttons.items[std::size_t(i)].path);
        EXPECT_EQ(got.iconRef.kind, refs[i].kind);
        if (refs[i].kind != IconDialogItem::Embedded) {
            EXPECT_TRUE(got.iconRef == refs[i]);
        }
        EXPECT_EQ(got.icon.hasSource(), refs[i].kind != IconDialogItem::None);
    }
    // The custom file's own picture came back.
    const wxImage mine = read.buttons.items[2].icon.bitmap(100).ConvertToImage();
    ASSERT_TRUE(mine.IsOk());
    EXPECT_EQ(mine.GetGreen(4, 4), 200);
    const wxImage back = read.buttons.items[3].icon.bitmap(100).ConvertToImage();
    ASSERT_TRUE(back.IsOk());
    EXPECT_EQ(back.GetRed(2, 2), 255);
}

TEST_F(TabButtonsTest, HandWrittenFilesReadAsTheirElementsSay) {
    ListFiles files;
    struct Case {
        const char* name;
        const char* xml;
        int count;
        int firstKind;
        const char* firstName;
    } cases[] = {
        {"no icon at all",
         "<tab_buttons><ecu_name>E</ecu_name><buttons><item><path>/a.tab</path></item></buttons></tab_buttons>", 1,
         IconDialogItem::None, ""},
        {"the themed name is read first",
         "<tab_buttons><buttons><item><path>/a.tab</path><icon_name>plus.png</icon_name>"
         "<icon_theme>tab</icon_theme></item></buttons></tab_buttons>",
         1, IconDialogItem::Themed, "tab"},
        {"a resource name before a custom file",
         "<tab_buttons><buttons><item><path>/a</path><icon_file>mine.png</icon_file><icon_name>plus.png</icon_name>"
         "</item><item><path>/b</path></item></buttons></tab_buttons>",
         2, IconDialogItem::Resource, "plus.png"},
        {"no tab_buttons element", "<other><buttons><item><path>/a</path></item></buttons></other>", 0, 0, ""},
        {"tab_buttons without buttons", "<tab_buttons><ecu_name>E</ecu_name></tab_buttons>", 0, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        files.folder.put("in.vtb", c.xml);
        TabButtons list;
        list.buttons.insert(0, item("/stale.tab", IconDialogItem()));
        ASSERT_TRUE(list.load(files.path("in.vtb")));
        ASSERT_EQ(list.buttons.count(), c.count);
        if (c.count == 0) continue;
        EXPECT_EQ(list.buttons.items[0].iconRef.kind, c.firstKind);
        EXPECT_EQ(list.buttons.items[0].iconRef.name, String(c.firstName));
    }
}

TEST_F(TabButtonsTest, UnreadableOrUnwritableFilesAnswerFalse) {
    ListFiles files;
    TabButtons list;
    EXPECT_FALSE(list.load(files.path("missing.vtb")));
    files.folder.put("broken.vtb", "<tab_buttons><buttons><item>");
    EXPECT_FALSE(list.load(files.path("broken.vtb")));
    list.buttons.insert(0, item("/a.tab", IconDialogItem()));
    EXPECT_FALSE(list.save(files.path("no/such/folder/list.vtb")));
    EXPECT_EQ(list.buttons.count(), 1);
}

}  // namespace
