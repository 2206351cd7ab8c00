// Custom icon files, their install into the custom icon folder, and the icon
// dialog's list, selection, delete and Enter, with real windows.
#include "app/gui/workspace/CustomIcons.h"
#include "app/gui/workspace/IconDialog.h"
#include "app/gui/workspace/IconDialogItem.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/IconEffects.h"
#include "framework/gui/controls/IconIco.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ModalDriver.h"
#include "framework/testsupport/ScreenPixels.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <typeinfo>

namespace vorn {

// GoogleTest finds this printer by argument-dependent lookup, so it has to stay in namespace vorn
// and outside the unnamed namespace below. With it a failed comparison of two items shows kind,
// name and size.
void PrintTo(const IconDialogItem& item, std::ostream* out) {
    *out << "{kind " << item.kind << ", \"" << item.name.utf8_string() << "\", size " << item.size << "}";
}

namespace {

namespace gw = gui::wx;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Sixteen units square and wholly red. The tests read the 16 back as the drawing's base size, and
// the install test swaps the colour text to get a second file that differs from this one.
const char* const kRedSvg =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 16 16\">"
    "<rect x=\"0\" y=\"0\" width=\"16\" height=\"16\" fill=\"#ff0000\"/></svg>";

// One user folder for the program: the custom icon folders live below it.
testing_support::TempFolder& userFolder() {
    // Function statics are built on the first call and live until the program ends, so the folder
    // the override names is the same one for all tests in the program.
    static testing_support::TempFolder folder("calvix-icons");
    // The lambda initialises a static, so the override and the resource registration run once,
    // however many tests call userFolder(). Later calls just return the folder.
    static const bool set = [] {
        setAppFolderOverride(1, String::FromUTF8(folder.str()));
        gw::registerGuiResources(gw::resourceCollection());
        return true;
    }();
    (void)set;
    return folder;
}

// Each test starts with no installed icon in either size and with its own empty folder for source
// files, because GoogleTest builds a new fixture object for each test. Tests can therefore reuse
// names such as mine.png and gauge.svg.
class CustomIconTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes first because customIconFolder() below must already answer with the folder under
        // the override. Otherwise the removal would reach into another user folder.
        userFolder();
        gw::ensureImageHandlers();
        // The folders are removed and not made again: the install test relies on the folder of an
        // unused size being absent. A folder that does not exist yet is no error for remove_all.
        for (int size : {IconSizeSmall, IconSizeDialog}) fs::remove_all(toPath(customIconFolder(size)));
    }
    static fs::path toPath(const String& s) { return fs::path(s.utf8_string()); }
    // Writes a solid blue picture of the given size. A failed save is recorded as a test failure
    // but the path is still returned, so the caller fails later too.
    String png(const std::string& name, int w, int h) {
        wxImage image(w, h);
        image.SetRGB(wxRect(0, 0, w, h), 0, 0, 255);
        const std::string path = files.file(name);
        EXPECT_TRUE(image.SaveFile(fromNativePath(path), wxBITMAP_TYPE_PNG));
        return String::FromUTF8(path);
    }
    // The content is written as it is, whatever the ending of the name says, so a test can pair an
    // ending with content that does not fit it. Writing the same name again replaces the earlier
    // content.
    String put(const std::string& name, const std::string& content) {
        files.put(name, content);
        return String::FromUTF8(files.file(name));
    }
    // Source files stay apart from the custom icon folders, so an icon is found there only after
    // an install.
    testing_support::TempFolder files{"calvix-icon-files"};
};

// The text of loadCustomIcon's exception, or "" when it gave an icon.
String loadError(const String& path) {
    // An exception of another type is not caught and fails the test. An Exception with an empty
    // text would look like a loaded icon, so callers have to assert that the text is not empty.
    try {
        loadCustomIcon(path, false);
        return String();
    } catch (const Exception& e) {
        return e.message();
    }
}

TEST_F(CustomIconTest, FilesThatAreNoIconAreRefusedWithTheirPathInTheText) {
    // One side is 257 and the other 16 in each of the two pictures, so width and height are tested
    // separately. 257 is the first size past the limit, as a 256-pixel picture loads in the next
    // test.
    const String wide = png("wide.png", 257, 16);
    const String tall = png("tall.png", 16, 257);
    const String fakePng = put("fake.png", "not a png at all");
    // The length is passed because the content holds zero bytes. Built from the bare literal, the
    // string would end at the first of them.
    const String brokenIco = put("broken.ico", std::string("\0\0\1\0\1\0\20\20\0\0\1\0\40\0\377\377\0\0\26\0\0\0", 22));
    const String text = put("notes.txt", "hello");
    // Nothing is written under this name. Its ending is one the loader handles, so the refusal has
    // to come from the absent file and not from the file type.
    const String missing = String::FromUTF8(files.file("missing.svg"));
    struct Case {
        String path;
        String expected;  // empty: only "the text names the path"
    } cases[] = {
        {wide, "Image is too large to use as an Icon: " + wide},
        {tall, "Image is too large to use as an Icon: " + tall},
        {fakePng, "Failed to load PNG " + fakePng},
        {brokenIco, String()},
        {text, "Could not load " + text + ": File type not handled"},
        {missing, "Could not load " + missing + ": File does not exist"},
    };
    for (const Case& c : cases) {
        const String error = loadError(c.path);
        ASSERT_FALSE(error.empty()) << c.path;
        // An empty expected text means that the wording is not fixed: it is enough that the
        // message contains "ICO" or "Icon entry".
        if (!c.expected.empty())
            EXPECT_EQ(error, c.expected);
        else
            EXPECT_TRUE(error.Contains("ICO") || error.Contains("Icon entry")) << error;
    }
}

TEST_F(CustomIconTest, EachFileKindBecomesItsIconSource) {
    // The limit is inclusive: 256 pixels a side still load.
    const String largest = png("largest.png", 256, 256);
    const String retina = png("retina.png", 32, 32);
    const String capitals = put("ARROW.SVG", kRedSvg);
    const String themed = put("themed.svg.autotheme", kRedSvg);

    const gw::Icon big = loadCustomIcon(largest, false);
    const auto* bitmaps = dynamic_cast<const gw::IconSourceBitmaps*>(big.source().get());
    ASSERT_NE(bitmaps, nullptr);
    ASSERT_EQ(bitmaps->entries().size(), 1u);
    // The percentage relates the picture's side to a 16-pixel icon: 256 / 16 gives 1600 percent,
    // and the 32-pixel picture below gives 200.
    EXPECT_EQ(bitmaps->entries().front().percent, 1600);
    const gw::Icon two = loadCustomIcon(retina, false);
    // The cast to a reference throws std::bad_cast when the source is of another type, which fails
    // the test without a separate null check.
    EXPECT_EQ(dynamic_cast<const gw::IconSourceBitmaps&>(*two.source()).entries().front().percent, 200);
    EXPECT_TRUE(two.name().empty());

    const gw::Icon svg = loadCustomIcon(capitals, false);
    const auto* drawing = dynamic_cast<const gw::IconSourceSvg*>(svg.source().get());
    ASSERT_NE(drawing, nullptr) << "an SVG in capitals is an SVG";
    EXPECT_EQ(drawing->baseSize(), 16);
    EXPECT_EQ(svg.bitmap(100).GetWidth(), 16);

    // typeid compares the exact dynamic type, so a class derived from the expected one would fail.
    // A file becomes themed in two ways: by its .autotheme ending with the flag false, as here, or
    // by the flag true with a plain ending, as in the next line.
    EXPECT_EQ(typeid(*loadCustomIcon(themed, false).source()), typeid(gw::IconSourceAutoTheme));
    EXPECT_EQ(typeid(*loadCustomIcon(capitals, true).source()), typeid(gw::IconSourceAutoTheme));
}

TEST_F(CustomIconTest, InstallingCopiesIntoTheFolderOfTheSizeAndReplacesAnEarlierCopy) {
    const String source = put("gauge.svg", kRedSvg);
    String installed;
    // The last argument asks for theming, which the install records by adding .autotheme to the
    // file name. With false the name stays as it was, as mine.png does in the dialog tests.
    ASSERT_TRUE(installCustomIcon(source, installed, IconSizeDialog, true));
    EXPECT_EQ(wxFileName(installed).GetFullName(), "gauge.svg.autotheme");
    EXPECT_EQ(wxFileName(installed).GetPath(), customIconFolder(IconSizeDialog));
    EXPECT_TRUE(fs::exists(toPath(installed)));
    EXPECT_FALSE(fs::exists(toPath(customIconFolder(IconSizeSmall))));

    // The new colour has as many characters as the old one, so both files are equally long and the
    // copy can be told from its predecessor by content alone.
    const std::string second = std::string(kRedSvg).replace(std::string(kRedSvg).find("ff0000"), 6, "00ff00");
    put("gauge.svg", second);
    ASSERT_TRUE(installCustomIcon(source, installed, IconSizeDialog, true));
    std::ifstream in(toPath(installed));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), second);

    // The item knows just a name and a size. Its path has to equal the one the install returned,
    // so both sides must agree on the folder and the ending.
    const IconDialogItem item(IconDialogItem::CustomFile, String("gauge.svg.autotheme"), IconSizeDialog);
    EXPECT_EQ(item.displayName(), "gauge");
    EXPECT_EQ(item.customFilePath(), installed);
    EXPECT_TRUE(item.icon().hasSource());
    EXPECT_EQ(item.icon().name(), "gauge.svg.autotheme");
}

// "gauge.svg.autotheme" loses .autotheme, then .svg. "x.autotheme.png" does not end in .autotheme,
// so it loses just .png and the theming ending left at the end stays. A second .png stays as well,
// and endings in capitals are not trimmed.
TEST(IconNames, TrimmingTakesTheThemingEndingThenOneFileEnding) {
    const struct {
        const char* name;
        const char* shown;
    } cases[] = {
        {"gauge.svg.autotheme", "gauge"}, {"tab.png", "tab"},      {"a.ico", "a"},
        {"b.png.png", "b.png"},           {"C.PNG", "C.PNG"},      {"plain", "plain"},
        {".autotheme", ""},               {"x.autotheme.png", "x.autotheme"},
    };
    for (const auto& c : cases) EXPECT_EQ(trimIconName(String(c.name)), String(c.shown)) << c.name;
    // Unlike the trimming above, the test for a usable file name ignores case.
    EXPECT_TRUE(isCustomIconFileName(String("A.SVG")));
    EXPECT_FALSE(isCustomIconFileName(String("readme.txt")));
}

TEST(IconReferences, ThemedIconsResolveToTheResourceOfTheirSize) {
    // This is a plain TEST without the fixture's SetUp, so it has to register the resources itself
    // or no themed icon could be found.
    userFolder();
    EXPECT_EQ(resolveIcon(IconDialogItem(IconDialogItem::Themed, String("lock")), IconSizeDialog).source()->name(),
              "lock.48x48.png");
    EXPECT_EQ(resolveIcon(IconDialogItem(IconDialogItem::Themed, String("lock")), IconSizeSmall).source()->name(),
              "lock.png");
    userFolder();
    // A custom icon whose file is absent gives an icon without a source. It does not throw, unlike
    // loadCustomIcon().
    EXPECT_FALSE(resolveIcon(IconDialogItem(IconDialogItem::CustomFile, String("gone.png")), IconSizeSmall).hasSource());
    // The display name drops the .png ending but keeps the size in the resource name.
    EXPECT_EQ(iconDisplayName(gw::FindPng(String("lock.48x48.png"))), "lock.48x48");
}

// Adds one real dialog per test to the cleared icon folders. The fixture keeps the pointer and
// destroys the window when the test ends.
class IconDialogTest : public CustomIconTest {
protected:
    void TearDown() override {
        // Runs after a failed ASSERT too, and some of those come before the dialog is made, hence
        // the null check. Top-level windows are ended with Destroy(), not delete, so that
        // wxWidgets can finish their pending events first.
        if (dialog) dialog->Destroy();
    }
    IconDialog* open(int size) {
        // Shown without a modal loop, so the test body can go on and call the dialog's methods
        // directly.
        dialog = new IconDialog(nullptr, String("Pick"), size);
        dialog->Show();
        return dialog;
    }
    // Compares names alone; the kind and size of the item do not matter here.
    bool listed(const char* name) const {
        const auto& items = dialog->items().items;
        return std::any_of(items.begin(), items.end(), [name](const IconDialogItem& i) { return i.name == name; });
    }
    IconDialog* dialog = nullptr;
};

TEST_F(IconDialogTest, TheListStartsWithNoneThenThemedThenCustomIcons) {
    open(IconSizeDialog);
    const auto& items = dialog->items().items;
    ASSERT_GT(items.size(), 2u);
    EXPECT_EQ(items.front(), IconDialogItem(IconDialogItem::None, String("[none]"), IconSizeDialog));
    // SetUp emptied the custom icon folders, so themed icons are all that can follow the first
    // entry.
    for (std::size_t i = 1; i < items.size(); ++i) EXPECT_EQ(items[i].kind, IconDialogItem::Themed) << i;
    EXPECT_TRUE(listed("lock"));
    // An item built from a size alone is what selected() answers while nothing is selected.
    EXPECT_EQ(dialog->selected(), IconDialogItem(IconSizeDialog));
    EXPECT_GT(dialog->cellSize().y, 48) << "a cell holds a 48-pixel icon and its name";
    // The button row fits: every button has room for its label.
    for (gw::Button* button : {dialog->installThemedButton(), dialog->installVerbatimButton(), dialog->deleteButton(),
                               dialog->okButton(), dialog->cancelButton()}) {
        EXPECT_GE(button->GetSize().x, button->GetBestSize().x) << button->GetLabel();
        EXPECT_LE(button->GetRect().GetRight(), dialog->GetClientSize().x) << button->GetLabel();
    }

    String installed;
    // The file arrives without the dialog's help, so the list shows it after populate() has read
    // the folder again.
    ASSERT_TRUE(installCustomIcon(png("mine.png", 48, 48), installed, IconSizeDialog, false));
    put("ignored.txt", "x");
    dialog->populate();
    EXPECT_EQ(dialog->items().items.back(), IconDialogItem(IconDialogItem::CustomFile, String("mine.png"), IconSizeDialog));
    EXPECT_EQ(dialog->items().items.size(), items.size());
}

TEST_F(IconDialogTest, OnlyACustomIconCanBeDeletedAndDeletingRemovesItsFile) {
    String installed;
    // Installed before the dialog opens, so its first list already holds the icon.
    ASSERT_TRUE(installCustomIcon(png("mine.png", 16, 16), installed, IconSizeSmall, false));
    open(IconSizeSmall);
    const IconDialogItem custom(IconDialogItem::CustomFile, String("mine.png"), IconSizeSmall);
    dialog->select(IconDialogItem(IconDialogItem::Themed, String("lock"), IconSizeSmall));
    EXPECT_EQ(dialog->selected().name, "lock");
    EXPECT_FALSE(dialog->deleteButton()->IsEnabled());
    // Called directly, past the disabled button: the method itself has to leave a themed icon
    // alone.
    dialog->deleteSelected();
    EXPECT_TRUE(listed("lock"));

    dialog->select(custom);
    EXPECT_EQ(dialog->selected(), custom);
    EXPECT_TRUE(dialog->deleteButton()->IsEnabled());
    dialog->deleteSelected();
    EXPECT_FALSE(fs::exists(toPath(installed)));
    EXPECT_FALSE(listed("mine.png"));
    // With the file and its entry gone, no custom icon is selected any more, so the button is
    // disabled again.
    EXPECT_FALSE(dialog->deleteButton()->IsEnabled());
}

TEST_F(IconDialogTest, AnInstalledFileIsListedAndSelected) {
    open(IconSizeSmall);
    // One call copies the file, refreshes the list and selects the new entry, so no populate() is
    // needed here. The dialog supplies the size.
    ASSERT_TRUE(dialog->installFile(put("gauge.svg", kRedSvg), true));
    EXPECT_EQ(dialog->selected(), IconDialogItem(IconDialogItem::CustomFile, String("gauge.svg.autotheme"), IconSizeSmall));
    EXPECT_EQ(dialog->selected().displayName(), "gauge");
    EXPECT_TRUE(dialog->deleteButton()->IsEnabled());
}

TEST_F(IconDialogTest, PreselectFindsTheItemAnIconCameFrom) {
    open(IconSizeDialog);
    String installed;
    ASSERT_TRUE(installCustomIcon(png("mine.png", 48, 48), installed, IconSizeDialog, false));
    dialog->populate();
    // The dark variant of the picture has another resource name, "dark-lock.48x48.png", and still
    // has to lead to the item named "lock".
    const auto darkLock =
        std::make_shared<gw::IconSourcePngResource>(String("dark-lock.48x48.png"), &gw::resourceCollection());
    dialog->preselect(gw::Icon(darkLock));
    EXPECT_EQ(dialog->selected(), IconDialogItem(IconDialogItem::Themed, String("lock"), IconSizeDialog));
    dialog->preselect(IconDialogItem(IconDialogItem::CustomFile, String("mine.png"), IconSizeDialog).icon());
    EXPECT_EQ(dialog->selected().name, "mine.png");
    // An icon without a source matches no item. The selection of mine.png has to be cleared and
    // not left standing.
    dialog->preselect(gw::Icon());
    EXPECT_EQ(dialog->selected(), IconDialogItem(IconSizeDialog)) << "nothing equal: nothing selected";
}

TEST_F(IconDialogTest, EnterOnTheGridAcceptsTheCurrentIconAndTheGridShowsIt) {
    // Built without open(), because ShowModal() below has to be the call that shows the dialog.
    dialog = new IconDialog(nullptr, String("Pick"), IconSizeDialog);
    const IconDialogItem lock(IconDialogItem::Themed, String("lock"), IconSizeDialog);
    dialog->select(lock);
    EXPECT_GE(dialog->reflowColumns(), 1);
    int answer = 0;
    bool shot = false;
    // The steps are prepared before ShowModal() blocks. Their order matters: the focus goes to the
    // grid first because the simulated Enter reaches the focused window, and the picture is taken
    // before Enter closes the dialog.
    testing_support::ModalDriver<IconDialog> driver({
        [](IconDialog* d) { d->grid()->SetFocus(); },
        [&shot](IconDialog* d) {
            // The grid is painted: some pixel of it differs from its background.
            testing_support::ScreenPixels pixels(d->grid());
            const wxSize size = d->grid()->GetSize();
            const wxImage image = pixels.image();
            fs::create_directories(VORN_VIEWS_SCREENSHOT_FOLDER);
            image.SaveFile(std::string(VORN_VIEWS_SCREENSHOT_FOLDER) + "/icon-dialog.png", wxBITMAP_TYPE_PNG);
            // The pixel three in from the bottom right corner stands for the background, so the
            // check depends on no icon being drawn there.
            const wxColour background = pixels.at(size.x - 3, size.y - 3);
            int differing = 0;
            for (int y = 0; y < size.y; y += 2)
                for (int x = 0; x < size.x; x += 2)
                    if (pixels.at(x, y) != background) ++differing;
            // Every second pixel in both directions is sampled. More than 50 have to differ, so a
            // few stray pixels do not count as drawn icons.
            shot = differing > 50;
        },
        [](IconDialog*) { wxUIActionSimulator().Char(WXK_RETURN); },
    });
    answer = dialog->ShowModal();
    // Enter has to end the dialog like the OK button, although the grid has the focus.
    EXPECT_EQ(answer, wxID_OK);
    EXPECT_EQ(dialog->selected(), lock);
    EXPECT_TRUE(shot) << "the icons are drawn on the screen";
}

}  // namespace
}  // namespace vorn

namespace vorn {
namespace {

TEST(IconDialogItemLayoutTest, IconAndNameSitBelowEachOtherCentredInTheCell) {
    wxBitmap target(200, 200);
    wxMemoryDC dc(target);
    // The font is set before the text is measured, since the expected extent and the layout must
    // both come from the same font.
    dc.SetFont(*wxNORMAL_FONT);
    const IconDialogItem none(IconDialogItem::None, String("[none]"), IconSizeDialog);
    const wxSize text = dc.GetTextExtent(String("[none]"));
    const wxRect cell(10, 20, 100, 80);
    // No picture: a square of 16 pixels at the scale.
    const struct {
        // The margin is 5 pixels at 100 percent and is cut to whole pixels: 150 percent gives 7.5,
        // so 7. The icon square grows from 16 to 24 and 32.
        int scale, margin, icon;
    } cases[] = {{100, 5, 16}, {150, 7, 24}, {200, 10, 32}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scale);
        IconDialogItemLayout layout;
        const wxRect bounds = layout.layout(dc, none, cell, c.scale);
        EXPECT_FALSE(layout.bitmap.IsOk());
        EXPECT_EQ(layout.label, String("[none]"));
        // At 100 percent the icon starts at x = 10 + (100 - 16) / 2 = 52 and y = 20 + 5 = 25.
        EXPECT_EQ(layout.iconRect, wxRect(10 + (100 - c.icon) / 2, 20 + c.margin, c.icon, c.icon));
        // The name starts a margin below the icon's last row.
        EXPECT_EQ(layout.textRect.y, layout.iconRect.GetBottom() + c.margin);
        EXPECT_EQ(layout.textRect.GetSize(), text);
        EXPECT_EQ(layout.textRect.x, 10 + (100 - text.x) / 2);
        EXPECT_EQ(bounds, layout.bounds);
        EXPECT_EQ(bounds.y, 20);
        // Three margins: above the icon, between icon and name, and below the name. One pixel is
        // taken off because GetBottom() is the icon's last row and not the row after it. At 100
        // percent that is 15 + 16 - 1 = 30 plus the text height.
        EXPECT_EQ(bounds.height, 3 * c.margin + c.icon - 1 + text.y);
        EXPECT_EQ(bounds.width, std::max(c.icon, text.x) + 2 * c.margin);
        // The cell size measured without a cell has to equal the bounds laid out in one, or items
        // would not fit the cells sized for them.
        EXPECT_EQ(iconCellLayout(dc, none, c.scale), bounds.GetSize());
    }
    // wxWidgets wants a bitmap taken out of its device context before the bitmap is destroyed.
    dc.SelectObject(wxNullBitmap);
}

TEST_F(IconDialogTest, TheLayoutOfAThemedIconUsesItsBitmapSize) {
    open(IconSizeDialog);
    ASSERT_GT(dialog->items().items.size(), 1u);
    // Entry 0 is the "[none]" item, so entry 1 is the first themed icon, whichever that is.
    const IconDialogItem lock = dialog->items().items[1];
    wxBitmap target(200, 200);
    wxMemoryDC dc(target);
    dc.SetFont(*wxNORMAL_FONT);
    IconDialogItemLayout layout;
    layout.layout(dc, lock, wxRect(0, 0, 120, 120), 100);
    ASSERT_TRUE(layout.bitmap.IsOk());
    EXPECT_EQ(layout.iconRect.GetSize(), layout.bitmap.GetSize());
    EXPECT_EQ(layout.iconRect.y, 5);
    // The same rule as without a picture, with the bitmap's height in place of the square: a
    // bitmap 48 pixels high puts the name at 5 + 48 - 1 + 5 = 57.
    EXPECT_EQ(layout.textRect.y, 5 + layout.bitmap.GetHeight() - 1 + 5);
    dc.SelectObject(wxNullBitmap);
}

}  // namespace
}  // namespace vorn
