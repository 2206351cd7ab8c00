#include "framework/services/shell/ShellPath.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace vorn;
namespace fs = std::filesystem;

namespace {

class ShellPathTest : public testing_support::TempFolderTest {
protected:
    String at(const std::string& name) const { return fromFsPath(m_dir / name); }
    ShellPath place(const std::string& name) const { return ShellPath(at(name)); }

    // The names of the breadcrumbs, outermost first.
    static std::vector<std::string> crumbs(const ShellPath& path) {
        std::vector<ShellPath> list;
        path.getBreadCrumbs(list);
        std::vector<std::string> names;
        for (const ShellPath& p : list) names.push_back(toUtf8(p.inFolderName()));
        return names;
    }
};

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    bool m_had = false;
    std::string m_old;
};

}  // namespace

TEST_F(ShellPathTest, TheDesktopIsTheRoot) {
    const ShellPath desktop = ShellPath::desktop();
    EXPECT_TRUE(desktop.isValid());
    EXPECT_TRUE(desktop.isDesktop());
    EXPECT_EQ(desktop.getDepth(), 0);
    std::vector<ShellPath> list;
    desktop.getBreadCrumbsReversed(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0], desktop);
    EXPECT_EQ(desktop.parent(), desktop);
    EXPECT_EQ(desktop.getDisplayPathAddressBar(), String(L"Desktop"));
    EXPECT_TRUE(desktop.path().isEmpty());

    // The file-system root is the desktop's item and has the desktop above it.
    const ShellPath root(String(L"/"));
    EXPECT_EQ(root.parent(), desktop);
    EXPECT_EQ(root.getDepth(), 1);
    EXPECT_EQ(ShellPath(kCsidlDrives), root);
    EXPECT_EQ(desktop.child(L"/"), root);
    EXPECT_EQ(root.getDisplayPathAddressBar(), String(L"/"));
}

TEST_F(ShellPathTest, FoldersWalkUpToTheRootWithoutTheDesktop) {
    fs::create_directories(m_dir / "a/b");
    const ShellPath b = place("a/b");
    ASSERT_TRUE(b.isValid());
    EXPECT_FALSE(b.isFile());
    EXPECT_EQ(b.path(), at("a/b"));
    EXPECT_EQ(b.inFolderName(), String(L"b"));
    EXPECT_EQ(b.addressBarName(), at("a/b"));
    EXPECT_EQ(b.getDisplayPathAddressBar(), at("a/b"));

    int components = 0;
    for (const auto& part : toFsPath(at("a/b")).relative_path()) components += !part.empty();
    EXPECT_EQ(b.getDepth(), components + 1);

    std::vector<std::string> expected{"/"};
    for (const auto& part : toFsPath(at("a/b")).relative_path()) expected.push_back(part.string());
    EXPECT_EQ(crumbs(b), expected);
    EXPECT_EQ(b.parent(), place("a"));
    EXPECT_EQ(place("a").child(L"b"), b);
    EXPECT_EQ(ShellPath(String(L"file://") + at("a/b")), b);
}

TEST_F(ShellPathTest, TheSamePlaceByAnyRoute) {
    fs::create_directories(m_dir / "a/b");
    fs::create_directories(m_dir / "c");
    fs::create_symlink(m_dir / "a", m_dir / "link");
    EXPECT_EQ(place("a/b"), place("a/./b"));
    EXPECT_EQ(place("a/b"), place("c/../a/b/"));
    EXPECT_EQ(place("link/b"), place("a/b"));
    EXPECT_NE(place("a"), place("c"));
    EXPECT_NE(place("a"), ShellPath::desktop());
    EXPECT_EQ(place("a").node().compare(place("a").node()), 0);
    EXPECT_LT(ShellPath().node().compare(place("a").node()), 0);
}

TEST_F(ShellPathTest, UnknownPlacesGiveEmptyPaths) {
    put("file.txt", "x");
    const ShellPath cases[] = {
        ShellPath(String(L"relative/path")),
        ShellPath(String()),
        ShellPath(at("no/such/place")),
        place("file.txt").child(L"inner"),
        place("").child(L"../escape"),
        place("").child(L"/etc"),
        ShellPath::network(),
        ShellPath(ShellItemId()),
    };
    for (const ShellPath& p : cases) {
        EXPECT_FALSE(p.isValid());
        EXPECT_TRUE(p.normalName().isEmpty());
        EXPECT_TRUE(p.inFolderName().isEmpty());
        EXPECT_TRUE(p.path().isEmpty());
        ShellItemId holder = ShellItemId::desktop();
        p.pidlCopy(holder);
        EXPECT_TRUE(holder.isNull());
        uint32_t flags = kSfgaoFolder;
        EXPECT_EQ(p.node().attributes(flags), hresult::S_FALSE);
    }
    // An empty path never reaches the desktop.
    EXPECT_THROW(ShellPath().getDepth(), ShellException);
}

TEST_F(ShellPathTest, AttributesOfFilesFoldersAndLinks) {
    fs::create_directories(m_dir / "folder/sub");
    fs::create_directories(m_dir / "leaf");
    put("file.txt", "x");
    put(".hidden", "x");
    fs::create_symlink(m_dir / "file.txt", m_dir / "shortcut");
    const uint32_t all = kSfgaoFolder | kSfgaoFileSystem | kSfgaoFileSysAncestor | kSfgaoHasSubfolder | kSfgaoLink |
                         kSfgaoHidden;
    struct Case {
        const char* name;
        uint32_t expected;
    };
    const Case cases[] = {
        {"folder", kSfgaoFolder | kSfgaoFileSystem | kSfgaoFileSysAncestor | kSfgaoHasSubfolder},
        {"leaf", kSfgaoFolder | kSfgaoFileSystem | kSfgaoFileSysAncestor},
        {"file.txt", kSfgaoFileSystem},
        {".hidden", kSfgaoFileSystem | kSfgaoHidden},
        {"shortcut", kSfgaoFileSystem | kSfgaoLink},
    };
    for (const Case& c : cases) {
        uint32_t flags = all;
        EXPECT_EQ(place(c.name).node().attributes(flags), hresult::S_OK) << c.name;
        EXPECT_EQ(flags, c.expected) << c.name;
    }
    EXPECT_TRUE(place("file.txt").isFile());
    EXPECT_FALSE(place("folder").isFile());
    ShellItemId folder;
    EXPECT_EQ(place("folder").node().bindToFolder(folder), hresult::S_OK);
    EXPECT_EQ(folder.path(), at("folder"));
    EXPECT_EQ(place("file.txt").node().bindToFolder(folder), hresult::E_FAIL);
    EXPECT_EQ(ShellNode().bindToFolder(folder), hresult::S_FALSE);
}

TEST_F(ShellPathTest, SpecialFolders) {
    fs::create_directories(m_dir / "home/Docs");
    ScopedEnv home("HOME", (m_dir / "home").string());
    ScopedEnv documents("XDG_DOCUMENTS_DIR", (m_dir / "home/Docs").string());
    EXPECT_EQ(ShellPath(kCsidlProfile), place("home"));
    EXPECT_EQ(ShellPath(kCsidlPersonal), place("home/Docs"));
    EXPECT_TRUE(ShellPath(kCsidlDesktop).isDesktop());
    EXPECT_FALSE(ShellPath(0x3F).isValid());
}

TEST_F(ShellPathTest, WalksStopAfter256Steps) {
    fs::path deep = m_dir;
    for (int i = 0; i < 260; ++i) deep /= "d";
    fs::create_directories(deep);
    const ShellPath p(fromFsPath(deep));
    ASSERT_TRUE(p.isValid());
    try {
        p.getDepth();
        FAIL() << "no limit";
    } catch (const ShellException& e) {
        EXPECT_EQ(e.message(), String(L"ShellPath::getDepth"));
    }
    std::vector<ShellPath> list;
    try {
        p.getBreadCrumbsReversed(list);
        FAIL() << "no limit";
    } catch (const ShellException& e) {
        EXPECT_EQ(e.message(), String(L"ShellPath::getBreadCrumbsReversed"));
    }
    EXPECT_EQ(list.size(), 256u);
    EXPECT_THROW(p.getDisplayPathAddressBar(), ShellException);
    // Copies of a path share one node; changing the place gives a new one.
    ShellPath copy = p;
    EXPECT_EQ(&copy.node(), &p.node());
    copy.resolve();
    EXPECT_NE(&copy.node(), &p.node());
    EXPECT_EQ(copy, p);
}

TEST_F(ShellPathTest, ShortcutFilesKeepTargetAndDescription) {
    fs::create_directories(m_dir / "my maps/100%");
    ShellLink link;
    link.target = place("my maps/100%");
    link.description = L"Maps\nfor \\ the \u00e9cu";
    ASSERT_TRUE(link.save(at("maps.desktop")));
    const std::string text = get("maps.desktop");
    EXPECT_NE(text.find("Type=Link\n"), std::string::npos);
    EXPECT_NE(text.find("my%20maps/100%25\n"), std::string::npos) << text;

    ShellLink loaded;
    ASSERT_TRUE(loaded.load(at("maps.desktop")));
    EXPECT_EQ(loaded.target, link.target);
    EXPECT_EQ(loaded.description, link.description);

    put("app.desktop", "[Desktop Entry]\nType=Application\nExec=rm -rf /\nURL=file:///tmp\n");
    EXPECT_FALSE(ShellLink().load(at("app.desktop")));
    EXPECT_FALSE(ShellLink().load(at("missing.desktop")));
    ShellLink none;
    EXPECT_FALSE(none.save(at("none.desktop")));
}

// Homes, folders and files named in the users' own letters, and a folder
// copied from elsewhere whose name is not UTF-8 (shown with U+FFFD).
TEST_F(ShellPathTest, PlacesNamedBeyondAsciiAreFoundWalkedAndLinked) {
    const struct {
        const char* folder;
        const char* file;
        const wchar_t* folderText;
        const wchar_t* fileText;
    } names[] = {
        {"h\xC3\xB6m\xC3\xA9 \xC3\xBC", "kalibrierung-\xC3\xA9.ZolTune", L"h\u00F6m\u00E9 \u00FC",
         L"kalibrierung-\u00E9.ZolTune"},
        {"\xC3\x9C" "bung \xC3\xB8", "zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune", L"\u00DCbung \u00F8",
         L"zweite-\u00DF\u65E5\u672C.ZolTune"},
        {"Pr\xFC" "fstand", "caf\xE9.fin", L"Pr\uFFFDfstand", L"caf\uFFFD.fin"},  // Latin-1 on disk
    };
    for (const auto& name : names) {
        SCOPED_TRACE(name.file);
        fs::create_directories(m_dir / name.folder / "sub");
        put(std::string(name.folder) + "/" + name.file, "x");

        const ShellPath folder = place(name.folder);
        ASSERT_TRUE(folder.isValid());
        EXPECT_EQ(folder.inFolderName(), String(name.folderText));
        uint32_t flags = kSfgaoFolder | kSfgaoHasSubfolder;
        EXPECT_EQ(folder.node().attributes(flags), hresult::S_OK);
        EXPECT_EQ(flags, kSfgaoFolder | kSfgaoHasSubfolder);

        const ShellPath file = folder.child(String(name.fileText));
        ASSERT_TRUE(file.isValid());
        EXPECT_TRUE(file.isFile());
        EXPECT_EQ(file.path(), at(std::string(name.folder) + "/" + name.file));
        EXPECT_EQ(crumbs(file).back(), toUtf8(String(name.fileText)));

        ShellLink link;
        link.target = folder;
        link.description = String(name.folderText);
        ASSERT_TRUE(link.save(folder.path() + L"/" + String(name.fileText) + L".desktop"));
        ShellLink loaded;
        ASSERT_TRUE(loaded.load(folder.path() + L"/" + String(name.fileText) + L".desktop"));
        EXPECT_EQ(loaded.target, folder);
        EXPECT_EQ(loaded.description, link.description);
    }
    ScopedEnv home("HOME", (m_dir / names[1].folder).string());
    EXPECT_EQ(ShellPath(kCsidlProfile), place(names[1].folder));
}

TEST_F(ShellPathTest, TypedFoldersMapIntoTheCurrentBranch) {
    fs::create_directories(m_dir / "work/maps/2024");
    fs::create_directories(m_dir / "other");
    const ShellPath current = place("work");
    // The typed folder is the current folder's twin: the current one itself.
    EXPECT_EQ(place("work").mapIntoBranch(current), current);
    const ShellPath mapped = place("work/maps/2024").mapIntoBranch(current);
    ASSERT_TRUE(mapped.isValid());
    EXPECT_EQ(mapped.path(), at("work/maps/2024"));
    // Outside the branch, and from a folder without a file-system path.
    EXPECT_FALSE(place("other").mapIntoBranch(current).isValid());
    EXPECT_FALSE(place("work/maps").mapIntoBranch(ShellPath::desktop()).isValid());
    EXPECT_FALSE(ShellPath().mapIntoBranch(current).isValid());
}

TEST_F(ShellPathTest, PathsInsideTheDocumentsFolder) {
    fs::create_directories(m_dir / "home/Docs/ecu maps");
    fs::create_directories(m_dir / "home/Docs2");
    ScopedEnv home("HOME", (m_dir / "home").string());
    ScopedEnv documents("XDG_DOCUMENTS_DIR", (m_dir / "home/Docs").string());
    const ShellPath docs(kCsidlPersonal);
    ASSERT_TRUE(docs.isValid());

    ShellPath out;
    ASSERT_TRUE(ShellPath::fromDocumentsPath(at("home/DOCS"), out));
    EXPECT_EQ(out, docs);
    ASSERT_TRUE(ShellPath::fromDocumentsPath(at("home/docs/ecu maps"), out));
    EXPECT_EQ(out.path(), at("home/Docs/ecu maps"));
    // Texts that are not inside it leave out as it was.
    const ShellPath before = out;
    EXPECT_FALSE(ShellPath::fromDocumentsPath(at("home/Docs2"), out));
    EXPECT_FALSE(ShellPath::fromDocumentsPath(at("home/Doc"), out));
    EXPECT_FALSE(ShellPath::fromDocumentsPath(at("home/Docs/missing"), out));
    EXPECT_EQ(out, before);
    // The text conversion tries it for text the file system does not know.
    EXPECT_EQ(ShellPath(at("home/DOCS/ecu maps")).path(), at("home/Docs/ecu maps"));
    EXPECT_EQ(ShellPath(at("home/Docs2")).path(), at("home/Docs2"));
}

TEST_F(ShellPathTest, ShortcutsResolveAndKeepTheirStateOnFailure) {
    fs::create_directories(m_dir / "target");
    put("plain.txt", "x");
    ShellLink link;
    link.target = place("target");
    link.description = L"kept";
    ASSERT_TRUE(link.save(at("t.desktop")));
    EXPECT_EQ(link.file(), at("t.desktop"));
    EXPECT_EQ(ShellLink::resolveShortcut(at("t.desktop")), at("target"));
    EXPECT_EQ(ShellLink::resolveShortcut(at("plain.txt")), at("plain.txt"));

    // A link whose target has gone loads as false and changes nothing.
    ShellLink gone;
    gone.target = place("target");
    gone.description = L"gone";
    ASSERT_TRUE(gone.save(at("gone.desktop")));
    fs::remove(m_dir / "target");
    ShellLink loaded;
    EXPECT_FALSE(loaded.load(at("t.desktop")));
    fs::create_directories(m_dir / "again");
    loaded.target = place("again");
    loaded.description = L"before";
    EXPECT_FALSE(loaded.load(at("gone.desktop")));
    EXPECT_EQ(loaded.target, place("again"));
    EXPECT_EQ(loaded.description, String(L"before"));
    EXPECT_TRUE(loaded.file().isEmpty());
}
