/*
 * Follows a layout file's record from its name to its full summary. The constructor takes variant,
 * ECU, version and install type from the path alone, and read() then adds notes, time, identity
 * and the contents tree from the file, or throws and leaves what the name gave.
 * readLayoutSummaries() does the same for many records at once and must match the single reads
 * without throwing. The version tag and the contents tree, which the records rely on, are also
 * tested on their own.
 */
#include "app/base/layouts/LayoutFileInfo.h"

#include "app/base/layouts/tests/LayoutHome.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/services/parsers/VersionCode.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace layout_test;
using vorn::layouts::LayoutContentItem;
using vorn::layouts::LayoutFileInfo;

class LayoutFileInfoTest : public LayoutHome {};

// The tag is digits, one separating character and digits, with an optional V in front, and nothing
// may follow. An invalid tag has -1 for both numbers and an empty text, so it cannot be taken for
// version 0.
TEST(LayoutVersionTag, TextMustEndAfterTheMinorDigits) {
    struct Case {
        const char* text;
        bool valid;
        int major, minor;
        char letter;
    };
    const Case cases[] = {
        {"01B23", true, 1, 23, 'B'},
        {"V01B23", true, 1, 23, 'B'},
        {"1.2", true, 1, 2, '.'},
        {"00X00", true, 0, 0, 'X'},
        {"1B", false, -1, -1, 0},
        {"01B23x", false, -1, -1, 0},
        {"01BB23", false, -1, -1, 0},
        {"Layout", false, -1, -1, 0},
        {"", false, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const vorn::VersionCode tag{std::string(c.text)};
        EXPECT_EQ(tag.isValid(), c.valid) << c.text;
        EXPECT_EQ(tag.major, c.major) << c.text;
        EXPECT_EQ(tag.minor, c.minor) << c.text;
        // The separator is compared only for valid tags, so its value in an invalid one is not
        // pinned down.
        if (c.valid) {
            EXPECT_EQ(tag.separator, c.letter) << c.text;
        }
        EXPECT_EQ(tag.text, c.valid ? std::string(c.text) : std::string()) << c.text;
    }
    // Invalid before valid; then major, minor, letter.
    EXPECT_TRUE(vorn::VersionCode("x") < vorn::VersionCode("00X00"));
    // The numbers come before the letter: 01C10 is less than 01B11 because 10 is less than 11. The
    // letter decides only when both numbers are equal.
    EXPECT_TRUE(vorn::VersionCode("01B99") < vorn::VersionCode("02A00"));
    EXPECT_TRUE(vorn::VersionCode("01C10") < vorn::VersionCode("01B11"));
    EXPECT_TRUE(vorn::VersionCode("01B10") < vorn::VersionCode("01C10"));
}

TEST_F(LayoutFileInfoTest, FileNamesGiveVariantEcuAndVersion) {
    struct Case {
        const char* name;
        const char* variant;
        const char* ecu;
        const char* version;
    };
    // Names are read from the end. A last part that is a valid version is taken as such, the part
    // before it is the ECU, and the rest is the variant. In Race.ECU1.1B the 1B is no version, so
    // it becomes the ECU and the variant is Race.ECU1. Blanks are trimmed from the ECU and the
    // version, but the variant keeps its trailing one.
    const Case cases[] = {
        {"Race.ECU1.01B23.ZolLayout", "Race", "ECU1", "01B23"},
        {"Race . ECU1 . 01B23 .ZolLayout", "Race ", "ECU1", "01B23"},
        {"Race.01B23.ZolLayout", "Race", "", "01B23"},
        {"My.Layout.ZolLayout", "My", "Layout", ""},
        {"Race.Extra.ZolLayout", "Race", "Extra", ""},
        {"Plain.ZolLayout", "Plain", "", ""},
        {"Race.ECU1.1B.ZolLayout", "Race.ECU1", "1B", ""},
        {"Race.ECU1.01B23x.ZolLayout", "Race.ECU1", "01B23x", ""},
        {"Race.ECU1.V01B23.ZolLayout", "Race", "ECU1", "V01B23"},
    };
    for (const Case& c : cases) {
        // No such file is written: the constructor needs only the path. The folder lies outside
        // both roots, hence no install type.
        const LayoutFileInfo info(S(m_home.file(std::string("elsewhere/") + c.name)));
        EXPECT_EQ(u(info.variant), c.variant) << c.name;
        EXPECT_EQ(u(info.ecuName), c.ecu) << c.name;
        EXPECT_EQ(u(info.version), c.version) << c.name;
        EXPECT_FALSE(info.installed) << c.name;
        EXPECT_EQ(u(info.installType), "") << c.name;
    }
}

TEST_F(LayoutFileInfoTest, InstallTypeFollowsTheFolder) {
    // These files do not exist either, so the type comes from comparing the path with the two
    // roots.
    const LayoutFileInfo factory(S(factoryRoot() + "/layouts/ECU1/Race/Race.ECU1.01B23.ZolLayout"));
    EXPECT_TRUE(factory.installed);
    EXPECT_TRUE(factory.factory);
    EXPECT_EQ(u(factory.installType), "Factory");
    const LayoutFileInfo user(S(userRoot() + "/layouts/ECU1/Race/Race.ZolLayout"));
    EXPECT_TRUE(user.installed);
    EXPECT_FALSE(user.factory);
    EXPECT_EQ(u(user.installType), "User");
    // A sibling folder whose name merely starts like the data folder.
    const LayoutFileInfo sibling(S(userRoot() + "2/Race.ZolLayout"));
    // Comparing only the leading characters would count this folder as installed. The match has to
    // end at a folder boundary.
    EXPECT_FALSE(sibling.installed);
}

TEST_F(LayoutFileInfoTest, NormalisedNamesLoseBlanksAroundTheirParts) {
    // Blanks go at the start and in front of each dot, but not after one: " Race . ECU1 " becomes
    // "Race. ECU1".
    const std::pair<const char*, const char*> cases[] = {
        {" Race . ECU1 . 01B23 .ZolLayout", "Race. ECU1. 01B23.ZolLayout"},
        {"Race.ECU1.01B23.ZolLayout", "Race.ECU1.01B23.ZolLayout"},
        {"Race .ZolLayout", "Race.ZolLayout"},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(u(vorn::layouts::normaliseLayoutFileName(S(name))), expected) << name;
}

TEST_F(LayoutFileInfoTest, ReadTakesTheSummaryAndTheContentsTree) {
    // The name says Other and 02A00 while the identity says ECU1 and 01B23, so the checks can tell
    // which source won. The body mixes a processing instruction, a comment, entities and a CDATA
    // section, which must not disturb the summary.
    const std::string path = write(
        m_home.file("in/Race.Other.02A00.ZolLayout"),
        layoutXml(" qvversion=\"3.2.1.77\" timestamp=\"133000000000000000\"",
                  "<?pi ignored?><!-- a comment --><notes>Line one &amp; two\nsecond line</notes>"
                  "<identity><![CDATA[{\"Name\":\"ECU1\",\"Version\":\"01B23\"}]]></identity>"
                  "<tabs><tab name=\"Fuel &lt;main&gt;\" current_tab=\"0\"><page><components>"
                  "<component class=\"DockedWindow\"><info title=\"Map\"><window/></info></component>"
                  "</components></page></tab>"
                  "<tab name=\"Ign\"><sidebar-left><component><info title=\"Side\"/></component></sidebar-left></tab>"
                  "<wizard title=\"Setup\"><step><tab name=\"inner\"/></step></wizard></tabs>"
                  "<info title=\"not a window\"/>"));
    LayoutFileInfo info{S(path)};
    info.read();
    EXPECT_EQ(u(info.writerVersion), "3.2.1.77");
    EXPECT_EQ(info.timestamp, 133000000000000000ull);
    EXPECT_FALSE(info.date.empty());
    EXPECT_EQ(u(info.notes), "Line one & two\nsecond line");
    // The identity wins over the file name.
    EXPECT_EQ(u(info.ecuName), "ECU1");
    EXPECT_EQ(u(info.version), "01B23");
    // The identity holds no variant, so this part still comes from the file name.
    EXPECT_EQ(u(info.variant), "Race");
    EXPECT_EQ(u(info.ecuText()), u(info.identity.displayNameOrUnknown()));

    // Fuel, Ign and Setup. The info element after the tabs belongs to no component and must add no
    // item. The test stops here on a wrong count, since the iterator below is advanced without a
    // check.
    ASSERT_EQ(info.contents.size(), 3u);
    auto it = info.contents.begin();
    const LayoutContentItem& fuel = *it++;
    EXPECT_EQ(u(fuel.text()), "Fuel <main>");
    EXPECT_TRUE(fuel.isTab());
    // current_tab="0" is enough to mark the tab as current. Ign has no such attribute and is not.
    EXPECT_TRUE(fuel.current());
    EXPECT_EQ(u(fuel.icon()), "tab.png");
    ASSERT_EQ(fuel.children().size(), 1u);
    // The page and components elements between tab and window make no level of their own: the
    // window hangs directly under the tab.
    EXPECT_EQ(u(fuel.children().front().text()), "Map");
    EXPECT_EQ(u(fuel.children().front().icon()), "windows.png");
    const LayoutContentItem& ign = *it++;
    EXPECT_FALSE(ign.current());
    ASSERT_EQ(ign.children().size(), 1u);
    EXPECT_TRUE(ign.children().front().isSidebar());
    EXPECT_EQ(u(ign.children().front().icon()), "view-sidebar.png");
    // A sidebar has no title, so its text is empty. "Side" belongs to the window inside it.
    EXPECT_EQ(u(ign.children().front().text()), "");
    ASSERT_EQ(ign.children().front().children().size(), 1u);
    const LayoutContentItem& setup = *it++;
    EXPECT_TRUE(setup.isWizard());
    EXPECT_EQ(u(setup.text()), "Setup");
    EXPECT_EQ(u(setup.icon()), "wizard.png");
    ASSERT_EQ(setup.children().size(), 1u);
}

// The contents as the scans build them: an item's last text wins, an item
// never closed holds every item after it, and two trees compare by what
// they hold, not by the texts they let go.
TEST(LayoutContentsTest, BuiltInTheFilesOrder) {
    using vorn::layouts::LayoutContentKind;
    using vorn::layouts::LayoutContents;
    const auto setText = [](LayoutContents& c, const char* text) {
        const vorn::String s = S(text);
        c.setText(s.wc_str(), s.length());
    };
    LayoutContents a;
    a.open(LayoutContentKind::Tab);
    // Replaced by the next call, so "first" must not appear in the description.
    setText(a, "first");
    setText(a, "Fuel");
    a.setCurrent();
    a.open(LayoutContentKind::Window);
    setText(a, "Map");
    // Each close() ends one level, here the window and then the tab, so the wizard opens at the
    // top level.
    a.close();
    a.close();
    // None of these three is closed, so each holds the next: wizard, sidebar, window.
    a.open(LayoutContentKind::Wizard);
    a.open(LayoutContentKind::Sidebar);
    a.open(LayoutContentKind::Window);
    setText(a, "Deep");

    // Writes one line per item, parents before children, indented by depth and with the number of
    // children, so a wrong nesting shows in the text. The walk is a std::function because it has
    // to call itself.
    auto describe = [](const LayoutContents& c) {
        std::string text;
        const std::function<void(const vorn::layouts::LayoutContentItems&, int)> walk =
            [&](const vorn::layouts::LayoutContentItems& items, int depth) {
                for (const LayoutContentItem& item : items) {
                    text += std::string(std::size_t(depth), ' ') + "[" + u(item.text()) + "] " + u(item.icon()) +
                            (item.current() ? " current" : "") + " " + std::to_string(item.children().size()) + "\n";
                    walk(item.children(), depth + 1);
                }
            };
        walk(c.items(), 0);
        return text;
    };
    EXPECT_EQ(describe(a), "[Fuel] tab.png current 1\n [Map] windows.png 0\n[] wizard.png 1\n [] view-sidebar.png 1\n"
                           "  [Deep] windows.png 0\n");
    // size() counts only the top level: five items were opened, two of them there.
    EXPECT_EQ(a.size(), 2u);

    LayoutContents b;
    b.open(LayoutContentKind::Tab);
    setText(b, "Fuel");
    b.setCurrent();
    b.open(LayoutContentKind::Window);
    setText(b, "Map");
    // Does the work of the two close() calls in the first tree. This tree also never had the text
    // "first", so equality shows that replaced texts are not compared.
    b.closeAll();
    b.open(LayoutContentKind::Wizard);
    b.open(LayoutContentKind::Sidebar);
    b.open(LayoutContentKind::Window);
    setText(b, "Deep");
    EXPECT_TRUE(a == b);
    // The last window is still open and takes the new text, which is now the only difference
    // between the trees.
    setText(b, "Other");
    EXPECT_FALSE(a == b);
    // After closeAll the next item is at the top level again.
    b.closeAll();
    b.open(LayoutContentKind::Tab);
    // Tab, wizard and the new tab. Had closeAll() left the wizard open, the count would still be
    // two.
    EXPECT_EQ(b.size(), 3u);
    EXPECT_EQ(b.items().size(), 3u);
}

// Many records read together, large and small files and broken ones mixed,
// on the threads the batch uses: each record is what its own read() gives,
// with nothing of a file read before it on the same thread.
TEST_F(LayoutFileInfoTest, ManyRecordsReadTogetherAsEachAlone) {
    std::vector<std::string> paths;
    // The four kinds alternate, ten of each, so a thread can meet a small or broken file straight
    // after a large one and would show leftovers from it.
    for (int i = 0; i < 40; ++i) {
        const std::string n = std::to_string(i);
        std::string body;
        switch (i % 4) {
        case 0:  // large: the tabs fill a buffer later files reuse
            for (int t = 0; t < 200 + i; ++t)
                body += "<tab name=\"Big " + n + "." + std::to_string(t) + "\"><info title=\"x\"/></tab>";
            body = "<notes>big " + n + "</notes><tabs>" + body + "</tabs>";
            break;
        case 1: body = "<notes>small " + n + "</notes><tabs><tab name=\"Small " + n + "\"/></tabs>"; break;
        // The notes are complete before the break, so a scan has them in hand when it fails. They
        // must still not reach the record.
        case 2: body = "<notes>cut " + n + "</notes><tabs><tab name=\"x\">"; break;  // no end tags
        default: body = "<tabs><wizard title=\"W" + n + "\"/></tabs>"; break;
        }
        // Each file has its own ECU name and time stamp, so values mixed up between records would
        // show.
        paths.push_back(write(m_home.file("many/L" + n + ".ECU" + n + ".01B23.ZolLayout"),
                              layoutXml(" timestamp=\"" + std::to_string(1000 + i) + "\"", body)));
    }
    // A file that does not exist is part of the batch too: it must fail by itself without stopping
    // the others.
    paths.push_back(m_home.file("many/Missing.ZolLayout"));
    std::vector<LayoutFileInfo> together;
    for (const std::string& p : paths) together.emplace_back(S(p));
    vorn::layouts::readLayoutSummaries(together);

    // Puts what is compared into one text. Of the contents it takes the top-level texts and their
    // numbers of children, not the deeper levels.
    auto describe = [](const LayoutFileInfo& info) {
        std::string text = u(info.variant) + " " + u(info.ecuName) + " " + u(info.version) + " [" + u(info.notes) +
                           "] " + std::to_string(info.timestamp) + " " + u(info.date);
        for (const LayoutContentItem& item : info.contents) text += " " + u(item.text()) + "/" + std::to_string(item.children().size());
        return text;
    };
    // Ten cut files (2, 6, up to 38) and the missing one make the eleven failures expected below.
    int failed = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        LayoutFileInfo alone{S(paths[i])};
        // A single read() throws where the batch leaves the record as its name made it. The record
        // is compared in both cases, since a failed read must leave the same state either way.
        try {
            alone.read();
        } catch (const std::exception&) {
            ++failed;
        }
        EXPECT_EQ(describe(together[i]), describe(alone)) << paths[i];
    }
    // The broken and the missing files failed, and kept what their names gave.
    EXPECT_EQ(failed, 11);
    // Record 2 is a cut file. It keeps the ECU from its name but has no notes and no date, because
    // a failed read passes on nothing from the file.
    EXPECT_EQ(u(together[2].ecuName), "ECU2");
    EXPECT_TRUE(together[2].notes.empty());
    EXPECT_TRUE(together[2].date.empty());
    EXPECT_EQ(u(together[4].notes), "big 4");
    // File 4 is a large one with 200 + 4 tabs. File 5 is a small one, so its first item must not
    // come from a larger file read earlier.
    EXPECT_EQ(together[4].contents.size(), 204u);
    EXPECT_EQ(u(together[5].contents.front().text()), "Small 5");
}

TEST_F(LayoutFileInfoTest, AStoppedBatchLeavesTheFilesNotBegunUnread) {
    std::vector<LayoutFileInfo> records;
    for (int i = 0; i < 30; ++i)
        records.emplace_back(S(write(m_home.file("stop/S" + std::to_string(i) + ".ZolLayout"),
                                     layoutXml(" timestamp=\"5\"", "<notes>n</notes>"))));
    // Atomic because the question may be asked from several threads at once. The first three
    // answers are "go on" and later ones are "stop".
    std::atomic<int> asked{0};
    vorn::layouts::readLayoutSummaries(records, [&] { return ++asked > 3; });
    int read = 0;
    // Notes are set only by a successful read, so they tell which records were begun.
    for (const LayoutFileInfo& info : records) read += info.notes == "n";
    EXPECT_EQ(read, 3);
    // Never asked again after the first no for each run of files.
    EXPECT_LE(asked.load(), 3 + 8);
    // The same records go through again with nothing to stop them: those read before and those
    // left out must all end up read, so a stopped batch can simply be run again.
    vorn::layouts::readLayoutSummaries(records, [] { return false; });
    read = 0;
    for (const LayoutFileInfo& info : records) read += info.notes == "n";
    EXPECT_EQ(read, 30);
}

TEST_F(LayoutFileInfoTest, WithoutIdentityTheNameBuildsOneAndTheFileTimeStandsIn) {
    // The content gives neither a time stamp nor an identity, so both have to come from elsewhere:
    // the file's last write time and the parts of its name.
    const std::string path = write(m_home.file("in/Road.ECU2.01C05.ZolLayout"), layoutXml("", "<tabs/>"));
    LayoutFileInfo info{S(path)};
    info.read();
    EXPECT_EQ(u(info.ecuName), "ECU2");
    EXPECT_EQ(info.identity.text("Name").value_or(""), "ECU2");
    EXPECT_EQ(info.identity.text("Version").value_or(""), "01C05");
    // An identity built from a name also gets a definition type, which the file name does not
    // contain.
    EXPECT_EQ(info.identity.text("DefinitionType").value_or(""), "vyn");
    EXPECT_EQ(info.timestamp, vorn::lastWriteTime(S(path)));
    EXPECT_EQ(u(info.date), u(vorn::layouts::layoutDateText(info.timestamp)));
    EXPECT_FALSE(info.date.empty());

    // A time stamp that is no number counts as none.
    const std::string bad = write(m_home.file("in/Any.ZolLayout"), layoutXml(" timestamp=\"soon\"", ""));
    LayoutFileInfo any{S(bad)};
    any.read();
    EXPECT_EQ(any.timestamp, vorn::lastWriteTime(S(bad)));
    // "Any" gives neither an ECU nor a version, so no identity is built, and the ECU text is empty
    // rather than a word for unknown.
    EXPECT_TRUE(any.identity.empty());
    EXPECT_EQ(u(any.ecuText()), "");
}

TEST_F(LayoutFileInfoTest, BrokenFilesThrowAndKeepWhatTheNameGave) {
    struct Case {
        const char* name;
        std::string text;
        std::string message;  // a prefix; empty: any
    };
    const std::string folder = m_home.file("bad");
    const Case cases[] = {
        {"Open.ECU1.01B23.ZolLayout", "<template><tabs>", "Failed to parse file: " + folder + "/Open.ECU1.01B23.ZolLayout (1:"},
        {"Syntax.ZolLayout", "<template>\n<tab name=\"a></template>", "Failed to parse file: "},
        {"Lines.ZolLayout", "<template>\r\n<tabs>\r\n  <<</tabs></template>", "Failed to parse file: " + folder + "/Lines.ZolLayout (3:"},
        {"Empty.ZolLayout", "", "MemoryMappedFile::map: File is zero size"},
    };
    for (const Case& c : cases) {
        const std::string path = write(folder + "/" + c.name, c.text);
        LayoutFileInfo info{S(path)};
        try {
            info.read();
            ADD_FAILURE() << c.name << " read without error";
        } catch (const vorn::Exception& e) {
            // Cut to the length of the expected prefix; an empty prefix would accept any text.
            EXPECT_EQ(u(e.message()).substr(0, c.message.size()), c.message) << c.name << ": " << u(e.message());
        }
        // The date is filled only by a read that succeeds, so an empty one marks a record whose
        // content is not known.
        EXPECT_TRUE(info.date.empty()) << c.name;
    }
    // A second record on the file with the missing end tags shows that the parts taken from the
    // name survive the exception.
    LayoutFileInfo open{S(folder + "/Open.ECU1.01B23.ZolLayout")};
    EXPECT_THROW(open.read(), vorn::Exception);
    EXPECT_EQ(u(open.variant), "Open");
    EXPECT_EQ(u(open.version), "01B23");
    LayoutFileInfo missing{S(folder + "/Missing.ZolLayout")};
    // The expected type is wider than above: for a missing file the test asks only for some
    // standard exception.
    EXPECT_THROW(missing.read(), std::exception);
}

}  // namespace
