// The folder lister and the file list model over real folders in a
// temporary place, with HOME and the XDG folders pointed there, driven
// through the real event loop.
#include "framework/gui/files/FileListModel.h"

#include "framework/core/ModelProxySort.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

namespace vorn::gui::wx {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// FromUTF8 gives an empty string for bytes that are no UTF-8, so this is for plain paths only.
// Names in Latin-1 are compared by their bytes instead.
String u8(const std::string& s) { return String(wxString::FromUTF8(s)); }
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

// Each test fills dir with its own entries and lists it. HOME lies in a second folder, so nothing
// stored there is counted as a row.
class FileListTest : public ::testing::Test {
protected:
    void SetUp() override {
        env.set("HOME", home.str());
        env.set("XDG_DATA_HOME", home.file("data"));
        env.set("XDG_CONFIG_HOME", home.file("config"));
        fs::create_directories(home.file("data"));
    }
    void put(const std::string& name, std::size_t size = 0) const {
        // The content is only filler; what counts is the exact size, by which some tests tell
        // files apart. The default of 0 makes an empty file.
        std::ofstream(fs::path(dir.str()) / name, std::ios::binary) << std::string(size, 'x');
    }
    void mkdir(const std::string& name) const { fs::create_directories(fs::path(dir.str()) / name); }

    // The names of a finished listing of the folder.
    std::set<std::string> listing(FileListThread& thread, FileListRequest request) {
        std::vector<int> done;
        // Connected before the request is posted, so the signal cannot be missed however quickly
        // the worker is done.
        SignalConnection connection = thread.finished.connect([&](int g) { done.push_back(g); });
        const int g = thread.post(std::move(request));
        // EXPECT is used in this helper because it returns a value; ASSERT would need a void
        // function.
        EXPECT_TRUE(runLoopUntil([&] { return !done.empty(); }));
        FileListItems items;
        // The result is fetched by the number post returned; the signal itself carries only that
        // number, not the items.
        EXPECT_TRUE(thread.takeResult(g, items));
        std::set<std::string> names;
        // Names come from the bytes of the native path and not from the display text, so names
        // that are no UTF-8 can be compared exactly.
        for (const auto& item : items) names.insert(fs::path(item->nativePath).filename().native());
        return names;
    }

    testing_support::TempFolder home{"calvix-files-home"};
    testing_support::TempFolder dir{"calvix-files"};
    testing_support::ScopedEnvironment env;
};

TEST_F(FileListTest, FiltersKeepFoldersAndMatchFilesWithoutCase) {
    put("a.txt");
    put("B.LOG");
    put("c.cal");
    put("archive.zip");
    mkdir("sub.d");
    put(".hidden.txt");
    FileListThread thread;
    thread.start();
    // Patterns are separated by semicolons and matched without case, so "*.log" finds B.LOG. They
    // apply to files only: sub.d stays although it matches none. Empty patterns in ";;*.cal;" are
    // skipped and do not match everything, while a wholly empty filter does. The hidden file is in
    // none of the results, though "*.txt" would fit it.
    struct Case {
        const char* filter;
        bool includeFolders, foldersOnly;
        std::set<std::string> expected;
    } cases[] = {
        {"*.txt;*.log", true, false, {"a.txt", "B.LOG", "sub.d"}},
        {"", true, false, {"a.txt", "B.LOG", "c.cal", "archive.zip", "sub.d"}},
        {";;*.cal;", false, false, {"c.cal"}},
        {"*.txt", true, true, {"sub.d"}},
        {"", false, false, {"a.txt", "B.LOG", "c.cal", "archive.zip"}},
    };
    // One worker thread answers the requests one after the other, each under its own number.
    for (const Case& c : cases) {
        FileListRequest request;
        request.folder = dir.str();
        request.filter = String(c.filter);
        request.includeFolders = c.includeFolders;
        request.foldersOnly = c.foldersOnly;
        EXPECT_EQ(listing(thread, request), c.expected) << c.filter << " " << c.includeFolders << c.foldersOnly;
    }
}

TEST_F(FileListTest, OddNamesKeepTheirExactBytes) {
    // In UTF-8 the byte E9 opens a sequence of three, but a dot follows, so the name is broken
    // there. The cast keeps it one raw byte.
    const std::string latin1 = std::string("caf") + char(0xE9) + ".txt";  // no UTF-8
    put(latin1);
    put("two  spaces .txt");
    put("\xC3\xA9t\xC3\xA9.txt");  // "été" in UTF-8
    FileListThread thread;
    thread.start();
    FileListRequest request;
    request.folder = dir.str();
    EXPECT_EQ(listing(thread, request), (std::set<std::string>{latin1, "two  spaces .txt", "\xC3\xA9t\xC3\xA9.txt"}));
    // Only the broken byte is replaced; the dot after it is not swallowed and the extension stays
    // readable.
    EXPECT_EQ(displayText(latin1), String(L"caf\uFFFD.txt"));
    EXPECT_EQ(displayText("\xC3\xA9t\xC3\xA9"), String(L"\u00E9t\u00E9"));
    EXPECT_EQ(displayText("\xE2\x82"), String(L"\uFFFD"));  // cut short: one broken sequence
    // After ED only 80 to 9F may follow in UTF-8, so A0 does not continue it and each of the three
    // bytes becomes a mark of its own. E2 82 above is a proper beginning, which is why it gives a
    // single one.
    EXPECT_EQ(displayText("\xED\xA0\x80"), String(L"\uFFFD\uFFFD\uFFFD"));  // a surrogate
}

// Names in the users' own letters, and one copied from elsewhere in Latin-1:
// each shows as its text, and its text finds the very entry again.
TEST_F(FileListTest, NamesBeyondAsciiShowAsTextAndFindTheirEntryAgain) {
    // The bytes on disk beside the text to show. One literal is split before "bung" because a
    // hexadecimal escape takes as many digits as it can, and the b would become part of it.
    const struct {
        const char* bytes;
        const wchar_t* shown;
    } names[] = {{"kalibrierung-\xC3\xA9.ZolTune", L"kalibrierung-\u00E9.ZolTune"},
                 {"zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune", L"zweite-\u00DF\u65E5\u672C.ZolTune"},
                 {"\xC3\x9C" "bung \xC3\xB8", L"\u00DCbung \u00F8"},
                 {"caf\xE9.fin", L"caf\uFFFD.fin"}};
    for (const auto& name : names) put(name.bytes);
    FileListThread thread;
    thread.start();
    std::vector<int> done;
    SignalConnection connection = thread.finished.connect([&](int g) { done.push_back(g); });
    FileListRequest request;
    request.folder = dir.str();
    const int g = thread.post(request);
    ASSERT_TRUE(runLoopUntil([&] { return !done.empty(); }));
    FileListItems items;
    ASSERT_TRUE(thread.takeResult(g, items));
    // The folder holds these entries alone, so an exact count also rules out names listed twice.
    ASSERT_EQ(items.size(), std::size(names));
    for (const auto& name : names) {
        SCOPED_TRACE(name.bytes);
        // Searched by bytes, since the test relies on no order of the listing.
        const auto it = std::find_if(items.begin(), items.end(), [&](const auto& item) {
            return fs::path(item->nativePath).filename().native() == name.bytes;
        });
        ASSERT_NE(it, items.end());
        EXPECT_EQ((*it)->displayName, String(name.shown));
        // The path text leads back to the exact bytes even for the Latin-1 name, whose display
        // text has only a replacement mark for E9. Opening or renaming must therefore start from
        // the path and not from the display name.
        EXPECT_EQ(nativeBytes((*it)->path), (*it)->nativePath);
        EXPECT_EQ(ShellPath((*it)->path).inFolderName(), String(name.shown));
    }
}

TEST_F(FileListTest, TwoQuickRequestsListOnlyTheSecond) {
    put("a.txt");
    mkdir("f");
    FileListThread thread;
    std::vector<int> done;
    SignalConnection connection = thread.finished.connect([&](int g) { done.push_back(g); });
    FileListRequest first;
    first.folder = dir.str();
    first.includeFolders = true;
    FileListRequest second = first;
    second.foldersOnly = true;
    // Both wait before the worker runs.
    const int g1 = thread.post(first);
    const int g2 = thread.post(second);
    thread.start();
    ASSERT_TRUE(runLoopUntil([&] { return !done.empty(); }));
    // Leaves time for a late signal of the first request; without it the check for exactly one
    // signal could pass too early.
    runLoopFor(100ms);
    EXPECT_EQ(done, std::vector<int>{g2});
    FileListItems items;
    // A replaced request has no result, and the items handed in stay empty.
    EXPECT_FALSE(thread.takeResult(g1, items));
    EXPECT_TRUE(items.empty());
    ASSERT_TRUE(thread.takeResult(g2, items));
    ASSERT_EQ(items.size(), 1u);
    // The first request would have listed a.txt as well, so a lone folder shows that the second
    // one's settings were used.
    EXPECT_TRUE(items[0]->folder);
}

TEST_F(FileListTest, ANewRequestAbandonsALargeListingMidway) {
    for (int i = 0; i < 400; ++i) put("f" + std::to_string(i));
    testing_support::TempFolder other{"calvix-files-other"};
    other.put("only.txt", "x");
    FileListThread thread;
    // The hook runs on the worker thread while the test reads and sets these on the main thread,
    // so both are atomic.
    std::atomic<int> entries{0};
    std::atomic<bool> release{false};
    // The worker stops after ten entries of the large folder until told.
    thread.setEntryHook([&] {
        // The counter runs across all listings and is compared for equality, so the worker halts
        // just once, at the tenth entry, and not again in the small folder.
        if (++entries == 10)
            while (!release) std::this_thread::sleep_for(1ms);
    });
    std::vector<int> done;
    SignalConnection connection = thread.finished.connect([&](int g) { done.push_back(g); });
    thread.start();
    FileListRequest large;
    large.folder = dir.str();
    const int g1 = thread.post(large);
    // From here the worker is held inside the large folder, so the next post is certain to arrive
    // in the middle of that listing.
    ASSERT_TRUE(runLoopUntil([&] { return entries >= 10; }));
    FileListRequest small;
    small.folder = other.str();
    const int g2 = thread.post(small);
    // Released only after the new request is posted; the other way round, the worker might finish
    // the large folder before it has a reason to stop.
    release = true;
    ASSERT_TRUE(runLoopUntil([&] { return !done.empty(); }));
    runLoopFor(100ms);
    EXPECT_EQ(done, std::vector<int>{g2});
    // The count includes the one entry of the small folder, and a full reading would have given at
    // least 400.
    EXPECT_LT(entries.load(), 400);  // the large folder was not read to its end
    FileListItems items;
    EXPECT_FALSE(thread.takeResult(g1, items));
    ASSERT_TRUE(thread.takeResult(g2, items));
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]->displayName, String(L"only.txt"));
}

TEST_F(FileListTest, GenerationsWrapToZeroAndMissingFoldersSendNothing) {
    FileListThread thread;
    // The number after the largest 32-bit value must be 0 and not an overflow, so the two posts
    // below get 0 and 1. Zero is thus a valid number and cannot stand for "no request".
    thread.setLastGeneration(INT32_MAX);
    FileListRequest request;
    request.folder = dir.file("missing");
    std::vector<int> done;
    SignalConnection connection = thread.finished.connect([&](int g) { done.push_back(g); });
    thread.start();
    EXPECT_EQ(thread.post(request), 0);
    EXPECT_EQ(thread.post(request), 1);
    runLoopFor(200ms);
    // A folder that cannot be read sends no signal at all, not even for an empty result, so the
    // test can only wait a while and see that none came.
    EXPECT_TRUE(done.empty());
}

// Reads a top-level cell by position from either model, the plain list or the sorting one above
// it.
String cell(const Model& model, int row, int column, int role = DisplayRole) {
    return model.text(model.index(row, column, invalidIndex()), role);
}

bool waitForRows(FileListModel& model, int rows) {
    // Waits for exactly this count. It answers false when the time runs out, so callers assert it
    // before they touch a row.
    return runLoopUntil([&] { return model.rowCount(invalidIndex()) == rows; });
}

TEST_F(FileListTest, SortByNamePutsFoldersFirstWithoutCase) {
    put("b.txt");
    put("A.txt");
    mkdir("z");
    FileListModel model(nullptr);
    // Mode and folder are both set before the loop first runs, so the wait is for a listing that
    // includes the folder z.
    model.setMode(FilesAndFolders);
    model.setFolder(ShellPath(u8(dir.str())));
    ASSERT_TRUE(waitForRows(model, 3));
    // Declared after the model it reads from, so it is destroyed first and never outlives its
    // source.
    ModelProxySort sort;
    sort.setSourceModel(&model);
    sort.setSort(0, SortAscending);
    std::vector<String> names;
    for (int r = 0; r < 3; ++r) names.push_back(cell(sort, r, 0));
    // The order comes from the sort keys: a folder's key begins with a tab, which sorts before any
    // letter, so z precedes both files.
    EXPECT_EQ(names, (std::vector<String>{L"z", L"A.txt", L"b.txt"}));
}

TEST_F(FileListTest, ColumnsSizesAndTypes) {
    // The sizes sit on the edges of the rounding: 1023 bytes is one short of a kilobyte and shows
    // as 0 KB, and 1048576 is exactly 1024 KB.
    put("small.txt", 1023);
    put("big.bin", 1048576);
    mkdir("folder");
    FileListModel model(nullptr);
    model.setMode(FilesAndFolders);
    model.setColumns({FileColumnName, FileColumnSize, FileColumnType, FileColumnModified});
    model.setFolder(ShellPath(u8(dir.str())));
    ASSERT_TRUE(waitForRows(model, 3));
    EXPECT_EQ(model.columnHeaderText(0, invalidIndex()), String(L"Name"));
    EXPECT_EQ(model.columnHeaderText(3, invalidIndex()), String(L"Date Modified"));
    // Column 7 lies beyond the four that are set; header, id and cells answer with empty values
    // instead of failing.
    EXPECT_EQ(model.columnHeaderText(7, invalidIndex()), String());
    EXPECT_EQ(model.columnId(7), FileColumnNone);
    for (int row = 0; row < 3; ++row) {
        // The unsorted model promises no order here, so each row is recognised by its name.
        const String name = cell(model, row, 0);
        EXPECT_EQ(cell(model, row, 7), String());
        // The size column sorts by the number of bytes and not by its text, where "1024 KB" would
        // come before "9 KB".
        const Variant sizeKey = model.data(model.index(row, 1, invalidIndex()), SortRole);
        if (name == L"folder") {
            EXPECT_EQ(cell(model, row, 1), String());
            EXPECT_EQ(cell(model, row, 2), String(L"Folder"));
            // The leading tab is in the sort key only; the shown name does not have it.
            EXPECT_EQ(model.data(model.index(row, 0, invalidIndex()), SortRole).toString(), String(L"\tfolder"));
        } else if (name == L"small.txt") {
            EXPECT_EQ(cell(model, row, 1), String(L"0 KB"));
            EXPECT_EQ(sizeKey.toUInt64(), 1023u);
            // The wording of a file type can differ between machines, so only its presence is
            // checked.
            EXPECT_FALSE(cell(model, row, 2).isEmpty());
        } else {
            EXPECT_EQ(sizeKey.toUInt64(), 1048576u);
            EXPECT_EQ(model.filePath(row), u8(dir.file("big.bin")));
        }
        EXPECT_FALSE(cell(model, row, 3).isEmpty()) << "a date for " << name;
    }
    // The name cell has to be editable, or renaming in place could not begin there.
    EXPECT_EQ(model.flags(model.index(0, 0, invalidIndex())), ItemSelectable | ItemEditable);
}

// A locale that groups thousands with a comma, whatever the machine has.
struct CommaGroups : std::numpunct<wchar_t> {
    wchar_t do_thousands_sep() const override { return L','; }
    // The string holds one character with the value 3: groups of three digits, and the last size
    // given repeats for the rest of the number.
    std::string do_grouping() const override { return "\3"; }
};

TEST_F(FileListTest, SizeTextsGroupDigitsByLocale) {
    // The locale takes over the facet and deletes it with its last copy, so there is no delete
    // here.
    const std::locale commas(std::locale::classic(), new CommaGroups);
    EXPECT_EQ(fileSizeText(1023, commas), String(L"0 KB"));
    EXPECT_EQ(fileSizeText(1048576, commas), String(L"1,024 KB"));
    EXPECT_EQ(fileSizeText(1048576, std::locale::classic()), String(L"1024 KB"));
    // 5 times 2^40 bytes divided by 1024 is 5 times 2^30, or 5,368,709,120. The ull suffix makes
    // the shift 64 bits wide, which the value needs.
    EXPECT_EQ(fileSizeText(5ull << 40, commas), String(L"5,368,709,120 KB"));
}

TEST_F(FileListTest, IconsAndTypesAreLookedUpOncePerExtension) {
    put("a.txt");
    put("b.txt");
    put("c.TXT");
    put("noext");
    mkdir("f1");
    mkdir("f2");
    FileListModel model(nullptr);
    model.setMode(FilesAndFolders);
    model.setFolder(ShellPath(u8(dir.str())));
    ASSERT_TRUE(waitForRows(model, 6));
    // Two passes over six rows ask 24 times for an icon or a type, while only four lookups are
    // allowed; the second pass must be answered entirely from what the first one found.
    for (int pass = 0; pass < 2; ++pass)
        for (int row = 0; row < 6; ++row) {
            EXPECT_TRUE(model.icon(row).hasSource()) << cell(model, row, 0);
            // The text is not needed, only the lookup it may cause, which has to share its entry
            // with the icon.
            model.typeName(row);
        }
    // .txt, .TXT, no extension, folders.
    EXPECT_EQ(model.extensionLookups(), 4);
}

TEST_F(FileListTest, TwoRefreshesShowOnlyTheLatestListing) {
    put("a.txt");
    FileListModel model(nullptr);
    int resets = 0;
    SignalConnection connection = model.layoutChanged->connect([&] { ++resets; });
    model.setFolder(ShellPath(u8(dir.str())));
    // Written before the loop has run since setFolder, so the first listing may or may not have
    // seen it; the refresh that follows must settle it.
    put("b.txt");
    model.refresh();
    // At least one and not exactly one, because the new file can also set off a re-listing of its
    // own.
    ASSERT_TRUE(runLoopUntil([&] { return resets >= 1; }));
    runLoopFor(200ms);
    EXPECT_EQ(model.rowCount(invalidIndex()), 2);
}

TEST_F(FileListTest, RenameKeepsBytesAndNeverOverwrites) {
    const std::string latin1 = std::string("caf") + char(0xE9);
    // The different sizes, 3 and 5, tell the two files apart after the rename.
    put(latin1, 3);
    put("taken.txt", 5);
    FileListModel model(nullptr);
    model.setFolder(ShellPath(u8(dir.str())));
    ASSERT_TRUE(waitForRows(model, 2));
    // Which of the two comes first is not fixed, so the row is found by its exact bytes.
    int row = model.item(0)->nativePath == dir.file(latin1) ? 0 : 1;
    // Taken names and names that leave the folder are refused.
    EXPECT_FALSE(model.renameRow(row, L"taken.txt"));
    // A name is refused unless it is a plain one: a path that climbs out of the folder and an
    // empty text both fail, and the file stays as it was.
    EXPECT_FALSE(model.renameRow(row, L"../escaped"));
    EXPECT_FALSE(model.renameRow(row, L""));
    EXPECT_TRUE(fs::exists(dir.file(latin1)));
    EXPECT_EQ(fs::file_size(dir.file("taken.txt")), 5u);
    ASSERT_TRUE(waitForRows(model, 2));
    // A row number holds for one listing only, so it is looked up again in case the list was read
    // anew.
    row = model.item(0)->nativePath == dir.file(latin1) ? 0 : 1;
    // Setting the value of the name cell, as an editor in the grid would, also ends in a rename on
    // disk.
    EXPECT_TRUE(model.setData(model.index(row, 0, invalidIndex()), ValueRole, Variant(String(L"renamed"))));
    EXPECT_FALSE(fs::exists(dir.file(latin1)));
    // Three bytes, so this is the Latin-1 file under its new name, and its odd old name could be
    // addressed.
    EXPECT_EQ(fs::file_size(dir.file("renamed")), 3u);
}

TEST_F(FileListTest, ChangesOnDiskReListAndRowsOfPathsFindsThem) {
    put("a.txt");
    FileListModel model(nullptr);
    model.setFolder(ShellPath(u8(dir.str())));
    ASSERT_TRUE(waitForRows(model, 1));
    put("b.txt");
    ASSERT_TRUE(waitForRows(model, 2)) << "the watcher re-lists";
    // Paths without a row are left out instead of giving an invalid one, so "gone" adds nothing
    // and the count is 1.
    const ModelSelection rows = model.rowsOfPaths({ShellPath(u8(dir.file("b.txt"))), ShellPath(u8(dir.file("gone")))});
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(model.filePath(rows.front().row()), u8(dir.file("b.txt")));
}

TEST_F(FileListTest, ChangingTheColumnCountAnnouncesTheColumns) {
    FileListModel model(nullptr);
    std::vector<std::string> events;
    SignalConnection c1 = model.columnsRemoved->connect(
        [&](const ModelIndex&, int a, int b) { events.push_back("removed " + std::to_string(a) + "-" + std::to_string(b)); });
    SignalConnection c2 = model.columnsInserted->connect(
        [&](const ModelIndex&, int a, int b) { events.push_back("inserted " + std::to_string(a) + "-" + std::to_string(b)); });
    SignalConnection c3 = model.dataChanged->connect([&](const ModelSelection&, const Model*) { events.push_back("changed"); });
    // The count goes from one column to three, so views are told that 0-0 went and 0-2 came, and
    // then that the contents changed.
    model.setColumns({FileColumnName, FileColumnSize, FileColumnType});
    // Still three columns, only in another order, so a plain "changed" is enough and no view has
    // to rebuild its columns.
    model.setColumns({FileColumnType, FileColumnSize, FileColumnName});
    EXPECT_EQ(events, (std::vector<std::string>{"removed 0-0", "inserted 0-2", "changed", "changed"}));
    EXPECT_EQ(model.columnHeaderText(0, invalidIndex()), String(L"Type"));
}

TEST_F(FileListTest, TheDesktopHoldsTheFileSystemRoot) {
    FileListModel model(nullptr);
    int resets = 0;
    SignalConnection c = model.layoutChanged->connect([&] { ++resets; });
    model.setMode(FilesAndFolders);
    model.setFolder(ShellPath::desktop());
    // The desktop is no folder on disk here; its single entry is the root of the file system.
    ASSERT_TRUE(waitForRows(model, 1));
    EXPECT_EQ(model.filePath(0), String(L"/"));
    EXPECT_EQ(model.typeName(0), String(L"Folder"));
    EXPECT_EQ(cell(model, 0, 0), String(L"/"));
    // Files only: the desktop has none.
    const int before = resets;
    model.setMode(FilesOnly);
    ASSERT_TRUE(runLoopUntil([&] { return resets > before; }));
    EXPECT_EQ(model.rowCount(invalidIndex()), 0);
}

}  // namespace
}  // namespace vorn::gui::wx
