// Saving a processed log with new notes through the real store: how the
// typed notes replace the stored ones, that the log's data comes along,
// and that a log that cannot be read writes nothing.
#include "app/base/intlog/LogNotesRewrite.h"

#include "ecu/session/base/Corvane5.h"
#include "framework/core/Exception.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using vorn::String;

namespace {

String path(const std::string& p) { return String(String::FromUTF8(p.c_str())); }

// A log item below the root, its notes and a data block, as processing
// writes them.
void writeLog(const std::string& file, const String& notes, const std::vector<uint8_t>& data, bool underRoot) {
    // With underRoot set, the notes and data go on the root itself, otherwise on an appended child
    // 138. The ASSERT macros return from this helper only, so a failed step ends the writing but
    // not the test that called it.
    Corvane5::LegacySession document;
    Corvane5::Item item = underRoot ? document.root() : document.root().appendChild(138);
    ASSERT_TRUE(bool(item));
    ASSERT_EQ(item.setUtf16(1135, notes), 0);
    ASSERT_EQ(item.setData(data), 0);
    ASSERT_EQ(document.save(path(file)), 0);
}

// Reads back either layout of writeLog: child 138 if there is one, else the root. A failed open is
// recorded as a test failure, and the function still goes on to return what it could read.
std::vector<uint8_t> dataOf(const std::string& file) {
    Corvane5::LegacySession document;
    EXPECT_EQ(document.open(path(file)), 0);
    Corvane5::Item item = document.root().firstChild(138);
    if (!item) item = document.root();
    std::vector<uint8_t> out;
    item.getData(out);
    return out;
}

}  // namespace

TEST(LogNotesRewrite, TheTypedNotesReplaceTheStartTextOrTheWholeNotes) {
    vorn::testing_support::TempFolder folder;
    std::vector<uint8_t> data(300000);
    // Since 31 is odd, the pattern runs through 256 different byte values before it repeats (0,
    // 31, 62 and so on), so lost, zeroed or slightly shifted stretches show up in the comparison.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31);
    struct Case {
        const char* what;
        const wchar_t* stored;
        const wchar_t* atStart;
        const wchar_t* typed;
        const wchar_t* expected;
        bool underRoot;
    };
    // A start text found in the stored notes is replaced wherever it occurs, and the text around
    // it stays: "first run" turns into "wet track" behind "ECU: Bench". An empty start text, or
    // one that does not occur, makes the typed text replace the notes as a whole.
    const Case cases[] = {
        {"start text inside the notes", L"ECU: Bench\nfirst run", L"first run", L"wet track", L"ECU: Bench\nwet track",
         false},
        {"every occurrence", L"a-b-a", L"a", L"c", L"c-b-c", false},
        {"no start text", L"generated", L"", L"typed", L"typed", false},
        {"start text not found", L"generated", L"other", L"typed", L"typed", false},
        {"notes on the root", L"x", L"x", L"y", L"y", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The folder outlives the loop and the names repeat, so from the second case on the
        // rewrite also has to replace an existing target.
        const std::string source = folder.file("source.log"), target = folder.file("target.log");
        writeLog(source, String(c.stored), data, c.underRoot);
        qvcore::rewriteLogNotes(path(source), path(target), String(c.atStart), String(c.typed));
        EXPECT_EQ(qvcore::storedLogNotes(path(target)), String(c.expected));
        EXPECT_EQ(dataOf(target), data) << "the log's data comes along";
        EXPECT_EQ(qvcore::storedLogNotes(path(source)), String(c.stored)) << "the source is untouched";
    }
}

TEST(LogNotesRewrite, ALogThatCannotBeReadThrowsAndWritesNothing) {
    vorn::testing_support::TempFolder folder;
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // rewrite opens the file.
    std::ofstream(folder.file("broken.log")) << "not a store document";
    const std::string target = folder.file("target.log");
    EXPECT_THROW(qvcore::rewriteLogNotes(path(folder.file("broken.log")), path(target), String(), String(L"n")),
                 vorn::Exception);
    EXPECT_THROW(qvcore::rewriteLogNotes(path(folder.file("missing.log")), path(target), String(), String(L"n")),
                 vorn::Exception);
    // Both calls above were given this same target, so one check covers the unreadable and the
    // missing source.
    EXPECT_FALSE(std::filesystem::exists(target));
}
