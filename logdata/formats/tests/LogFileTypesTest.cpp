/*
 * Checks how a log file's path and contents become a numeric code, how comma-separated text is
 * recognised, and how file dialog filter strings are built. The detection tests write small
 * made-up files into a temporary folder and compare the code that comes back, with 0 meaning
 * unknown. The store classifier and the log type detector are shared state set through free
 * functions, so the tests that install one also clear it, and their outcome does not depend on the
 * order in which they run.
 */
#include "logdata/formats/LogFileTypes.h"

#include "framework/core/Exception.h"
#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"
#include "logdata/files/LogFormatRegistry.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace yev {
namespace {

using vorn::testing_support::TempFolder;

vorn::String text(const std::string& s) { return vorn::String::FromUTF8(s.c_str()); }
std::string utf8(const vorn::String& s) { return vorn::toUtf8(s); }

// A header of 64 bytes with the signature at its offset.
std::string header(const std::string& signature, size_t offset = 0) {
    // The filler is neither a comma nor a line break, so nothing but the signature or the file's
    // extension can decide the code. The replacement has the signature's own length, which keeps
    // the total at 64 bytes as long as offset plus signature fits: 36 + 18 = 54 for the compound
    // case.
    std::string bytes(64, '\x01');
    bytes.replace(offset, signature.size(), signature);
    return bytes;
}

// lines lines, the first commaLines of them with a comma, each ending in '\n'.
std::string commaText(int lines, int commaLines, size_t width = 20) {
    std::string out;
    for (int i = 0; i < lines; ++i) {
        std::string line = i < commaLines ? "1.5,2.5" : "1.5 2.5";
        // Pads to width - 1 so that the line break brings each line to exactly width bytes. The
        // width must be at least 8, or the 7 characters of data are cut.
        line.resize(width - 1, ' ');
        out += line + "\n";
    }
    return out;
}

// Installs a classifier for one scope. The destructor leaves none installed instead of restoring
// an earlier one, so scopes must not be nested.
struct ClassifierScope {
    explicit ClassifierScope(StoreLogClassifier c) { setStoreLogClassifier(std::move(c)); }
    ~ClassifierScope() { setStoreLogClassifier({}); }
};

TEST(LogFileTypesTest, ContentSignaturesAndExtensionsGiveTheirCodes) {
    TempFolder folder("calvix-logtypes");
    const std::string compound = header("VORN COMPOUND FILE", 36);
    // Searches the whole path, folder included, so the temporary folder's name must contain
    // neither "partner" nor "odd".
    ClassifierScope classifier([](const vorn::String& path) {
        return utf8(path).find("partner") != std::string::npos ? 3 : utf8(path).find("odd") != std::string::npos ? 7 : 2;
    });
    struct Case {
        const char* name;
        std::string content;
        int32_t code;
    };
    const Case cases[] = {
        {"run.vlog", compound, 4},
        {"run.WUXVLOG", compound, 9},
        {"run.wuxvlog", compound, 9},
        {"run.zolpclog", compound, 11},
        {"track.itl", header("EL-L"), 5},
        {"track2.itl", header("L-LE"), 5},
        {"store.stf", header("CORVANE"), 2},
        {"store-partner.stf", header("CORVANE"), 3},
        // A classification the loader has no use for is unknown.
        {"store-odd.stf", header("CORVANE"), 0},
        // The kinds' extensions decide before the content, in any case.
        {"named.ZOLLOG", header("EL-L"), 10},
        {"named.zolpclog", header("nothing"), 11},
        {"plain.txt", header("nothing at all"), 0},
        // Shorter than any signature: unknown rather than a read error.
        {"short.vlog", "EL-L and a little", 0},
        {"empty.vlog", "", 0},
        // The compound signature at another offset is no compound file.
        {"shifted.vlog", header("VORN COMPOUND FILE", 35), 0},
    };
    for (const Case& c : cases) {
        folder.put(c.name, c.content);
        EXPECT_EQ(detectLogFileType(text(folder.file(c.name))), c.code) << c.name;
    }
    // Clearing early, while the scope is still alive, shows that the CORVANE signature alone gives
    // no code: the same file gave 2 above.
    setStoreLogClassifier({});
    EXPECT_EQ(detectLogFileType(text(folder.file("store.stf"))), 0) << "no classifier";
}

TEST(LogFileTypesTest, AFileThatCannotBeOpenedReportsTheStreamsError) {
    TempFolder folder("calvix-logtypes");
    // Detection by contents has to open the file, so a missing one throws instead of giving 0.
    EXPECT_THROW(detectLogFileContents(text(folder.file("absent.vlog"))), vorn::Exception);
    // The kind's extension needs no file.
    EXPECT_EQ(detectLogFileType(text(folder.file("absent.ZolLog"))), 10);
}

TEST(LogFileTypesTest, CommaSeparatedTextNeedsMoreThan128LinesMostlyWithCommas) {
    TempFolder folder("calvix-logtypes");
    struct Case {
        int lines;
        int commaLines;
        int32_t code;
    };
    // Both limits are strict. With 129 lines, 65 comma lines are more than half (130 > 129) and 64
    // are not (128 < 129); 128 lines are too few even if all have commas.
    const Case cases[] = {
        {128, 128, 0},
        {129, 65, 12},
        {129, 64, 0},
        {400, 399, 12},
    };
    for (const Case& c : cases) {
        const std::string content = commaText(c.lines, c.commaLines);
        folder.put("table.txt", content);
        EXPECT_EQ(detectLogFileContents(text(folder.file("table.txt"))), c.code) << c.lines << "/" << c.commaLines;
        // Runs the same bytes through the stream check directly, so the file route and the stream
        // route must agree.
        std::istringstream stream(content);
        EXPECT_EQ(looksLikeCommaSeparated(stream), c.code == 12) << c.lines << "/" << c.commaLines;
    }
    // A last line without its '\n' is no line.
    std::string open = commaText(128, 128) + "1,2";
    folder.put("open.txt", open);
    EXPECT_EQ(detectLogFileContents(text(folder.file("open.txt"))), 0);
}

TEST(LogFileTypesTest, OnlyTheFirstMebibyteIsCounted) {
    TempFolder folder("calvix-logtypes");
    constexpr size_t kWindow = 0x100000;
    // 128 whole comma lines, padding, and a 129th comma line whose '\n' is
    // the window's last byte or the first byte after it.
    const std::string lines = commaText(128, 128);
    for (const bool inside : {true, false}) {
        std::string content = lines;
        const size_t end = inside ? kWindow : kWindow + 1;
        content += ",";
        // Leaves room for the line break at index end - 1: 1048575 is the last byte inside the
        // window, 1048576 the first one outside.
        content.resize(end - 1, 'x');
        content += "\n";
        // Ten more comma lines past the window. Were they counted, the outside case would also
        // exceed 128 lines and give 12 instead of 0.
        content += commaText(10, 10);
        folder.put("long.csv", content);
        EXPECT_EQ(detectLogFileContents(text(folder.file("long.csv"))), inside ? 12 : 0) << inside;
        std::istringstream stream(content);
        EXPECT_EQ(looksLikeCommaSeparated(stream), inside) << inside;
    }
}

TEST(LogFileTypesTest, FilterTexts) {
    const LogKind one{10, vorn::String("ZolLog"), vorn::String("ZOL Log")};
    const LogKind two{11, vorn::String("ZolPcLog"), vorn::String("ZOL PC Log")};
    struct Case {
        std::vector<LogKind> kinds;
        unsigned flags;
        const char* filter;
    };
    // Two kinds get a combined entry first, then one entry apiece; a single kind gets just its
    // own. Flag 1 appends the All Files entry, even to an empty list.
    const Case cases[] = {
        {{}, 0, "Log Files ()|"},
        {{}, 1, "Log Files ()||All Files (*)|*"},
        {{one}, 0, "ZOL Log Files (*.ZolLog)|*.ZolLog"},
        {{one}, 1, "ZOL Log Files (*.ZolLog)|*.ZolLog|All Files (*)|*"},
        {{one, two}, 0,
         "Log Files (*.ZolLog;*.ZolPcLog)|*.ZolLog;*.ZolPcLog|ZOL Log Files (*.ZolLog)|*.ZolLog|"
         "ZOL PC Log Files (*.ZolPcLog)|*.ZolPcLog"},
        {{one, two}, 1,
         "Log Files (*.ZolLog;*.ZolPcLog)|*.ZolLog;*.ZolPcLog|ZOL Log Files (*.ZolLog)|*.ZolLog|"
         "ZOL PC Log Files (*.ZolPcLog)|*.ZolPcLog|All Files (*)|*"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(utf8(logFilesFilter(c.kinds, c.flags)), c.filter) << c.kinds.size() << " kinds, flags " << c.flags;
    // The overload without a list takes only the flags, so this pins the built-in table to these
    // two kinds in this order.
    EXPECT_EQ(utf8(logFilesFilter(1)), utf8(logFilesFilter({one, two}, 1))) << "the kinds table";
    EXPECT_EQ(utf8(stfLogFilter()), "ZOL Log Files (*.ZolLog)|*.ZolLog");
    EXPECT_EQ(stfLogKind().code, 10);
}

TEST(LogFileTypesTest, RegisteringHandsTheDetectionToTheLoader) {
    TempFolder folder("calvix-logtypes");
    folder.put("track.itl", header("EL-L"));
    // Starts from no detector, so the 0 below shows that the loader recognises nothing by itself
    // and that the later 5 comes from the registration.
    setLogTypeDetector({});
    EXPECT_EQ(detectLogType(text(folder.file("track.itl"))), 0);
    registerLogFormats();
    EXPECT_EQ(detectLogType(text(folder.file("track.itl"))), 5);
    setLogTypeDetector({});
}

}  // namespace
}  // namespace yev
