/*
 * Exports captures through TxtExporter and HtmlExporter and compares the files they write with
 * expected text. The fixture gives each test its own folder and builds records with appendRecord
 * before handing them to a File. The tests cover the layout of each record kind, ranges over a
 * ring that has wrapped, progress and cancelling, and an output path that cannot be opened.
 */
#include "framework/services/capture/CaptureExport.h"

#include "framework/core/Exception.h"

#include "framework/core/FsPath.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace vorn;
using namespace vorn::vcap;

namespace {

// Fifteen lines, a number the cancelling test counts on. Each page must start with these exact
// bytes.
const char* const kHead =
    "<html>\n"
    "<title>Trace</title>\n"
    "<style>\n"
    "*{font-family:monospace,\"consolas\",\"courier new\";font-size:11px;}\n"
    "m-tx{color:dodgerblue;display:block;}\n"
    "m-rx{color:seagreen;display:block;}\n"
    "m-nfo{color:black;display:block;}\n"
    "m-err{color:crimson;display:block;}\n"
    "m-wrn{color:goldenrod;display:block;}\n"
    "m-dbg{color:purple;display:block;}\n"
    "m-etx{color:salmon;display:block;}\n"
    "m-erx{color:crimson;display:block;}\n"
    "m-unk{color:black;display:block;}\n"
    "</style>\n"
    "<body>\n";
const char* const kFoot = "</body>\n</html>\n";

class CaptureExportTest : public testing::Test {
protected:
    String path(const char* name) const { return fromFsPath(m_dir / name); }
    std::string read(const char* name) const {
        std::ifstream in(m_dir / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Writes one record as a batch of its own. The payload is passed with its size, so zero bytes
    // inside it are kept.
    static void add(File& file, uint8_t type, uint16_t format, uint64_t time, const std::string& payload) {
        RecordHeader header;
        header.type = type;
        header.format = format;
        header.time = time;
        const PayloadSpan span{payload.data(), payload.size()};
        std::vector<uint8_t> bytes;
        appendRecord(bytes, header, &span, 1);
        file.write(bytes.data(), bytes.size());
    }

    testing_support::TempFolder m_folder{"vcapx"};
    // Initialised from m_folder, so it has to stay declared after it.
    const fs::path m_dir = m_folder.path();
};

TEST_F(CaptureExportTest, ExportsAReopenedCaptureAsTextAndHtml) {
    {
        // The inner scope closes the recording before the export, so the exporters work only from
        // the saved copy.
        File recording({File::ModeRecord, path("rec.vcap"), 4ull * kBlockSize});
        add(recording, RecordTx, 10, 3723004005ull, std::string("\x01\xAB", 2));
        // The explicit length keeps the final zero byte, which the exports must show as 00.
        add(recording, RecordRx, 10, 3723005000ull, std::string("\x0A\xFF\x00", 3));
        add(recording, RecordInfo, kFormatText, 0, " port <COM1> & \xC3\xA9t\xC3\xA9 ");
        add(recording, RecordTx, kFormatText, 1000, "AT");
        add(recording, RecordWarning, kFormatNone, 2000, std::string("\x7F", 1));
        add(recording, RecordTxError, kFormatText, 3000, "ERROR");
        add(recording, RecordDebug, kFormatExpired, 0, "");
        // A kind outside RecordType: the text line has no kind name and the page uses the m-unk
        // tag.
        add(recording, 42, 10, 0, "z");
        recording.saveCopy(path("saved.vcap"));
    }
    File capture({File::ModeRead, path("saved.vcap"), 0});

    TxtExporter text(capture, path("out.txt"));
    EXPECT_TRUE(text.run());
    // Records without a time start with just a space. The warning, whose format is kFormatNone,
    // gets no line here at all, though the page below shows it.
    EXPECT_EQ(read("out.txt"),
              "01:02:03:004 TX 01AB\n"
              "01:02:03:005 RX 0AFF00\n"
              "  port <COM1> & \xC3\xA9t\xC3\xA9 \n"
              "00:00:00:001 TX AT\n"
              "00:00:00:003 ETX ERROR\n"
              " <expired>\n"
              " 7A\n");

    HtmlExporter html(capture, path("out.html"));
    EXPECT_TRUE(html.run());
    // Appended, not joined with +: GCC 12 misreads the joined literal's copy
    // at -O2 as running past the string.
    std::string html_expected(kHead);
    // The page differs from the text file in places: the TX text "AT" appears as hexadecimal 4154,
    // the warning's payload as 7F, and the expired record as an empty entry. Spaces at either end
    // of the info text become &nbsp;, while those inside stay plain.
    html_expected.append("<m-tx>01:02:03:004 TX 01AB</m-tx>\n"
                         "<m-rx>01:02:03:005 RX 0AFF00</m-rx>\n"
                         "<m-nfo> &nbsp;port &lt;COM1&gt; &amp; &eacute;t&eacute;&nbsp;</m-nfo>\n"
                         "<m-tx>00:00:00:001 TX 4154</m-tx>\n"
                         "<m-wrn>00:00:00:002 WRN 7F</m-wrn>\n"
                         "<m-etx>00:00:00:003 ETX ERROR</m-etx>\n"
                         "<m-dbg> </m-dbg>\n"
                         "<m-unk> 7A</m-unk>\n");
    html_expected.append(kFoot);
    EXPECT_EQ(read("out.html"), html_expected);
}

TEST_F(CaptureExportTest, RangesSelectRecordsAndStopAtRecordsNoLongerThere) {
    File ring({File::ModeRecord, path("ring.vcap"), 2ull * kBlockSize});
    const std::string payload(1000, 'p');
    for (int i = 0; i < 700; ++i) add(ring, RecordRx, kFormatText, 0, payload);  // wraps: the oldest are gone

    struct Case {
        const char* name;
        uint32_t first, end;
        std::size_t lines;
    };
    // An end equal to first means up to the last record: 695 to 695 covers 695 through 699, hence
    // 5 lines. An end below first selects nothing, and run still succeeds.
    const Case cases[] = {
        {"gone records first", 0, 10, 0},
        {"first beyond end", 650, 640, 0},
        {"a range of the newest", 690, 695, 5},
        {"from first to the end", 695, 695, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TxtExporter text(ring, path("r.txt"));
        text.setRange(c.first, c.end);
        EXPECT_TRUE(text.run());
        const std::string out = read("r.txt");
        EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), c.lines);

        HtmlExporter html(ring, path("r.html"));
        html.setRange(c.first, c.end);
        EXPECT_TRUE(html.run());
        const std::string page = read("r.html");
        // With nothing to print the page still has its head and foot.
        if (c.lines == 0) {
            EXPECT_EQ(page, std::string(kHead).append(kFoot));
        }
    }
}

TEST_F(CaptureExportTest, ProgressReportsWindowsAndCanCancel) {
    File file({File::ModeRecord, path("p.vcap"), 4ull * kBlockSize});
    for (int i = 0; i < 600; ++i) add(file, RecordTx, 10, 0, "ab");

    std::vector<std::pair<uint32_t, uint32_t>> calls;
    TxtExporter all(file, path("all.txt"));
    all.setProgress([&](uint32_t done, uint32_t total) {
        calls.emplace_back(done, total);
        return true;
    });
    EXPECT_TRUE(all.run());
    // One call follows each window of 256 records, and the last reports the remainder: 600 = 256 +
    // 256 + 88.
    EXPECT_EQ(calls, (std::vector<std::pair<uint32_t, uint32_t>>{{256, 600}, {512, 600}, {600, 600}}));

    HtmlExporter cancelled(file, path("c.html"));
    cancelled.setProgress([](uint32_t, uint32_t) { return false; });
    EXPECT_FALSE(cancelled.run());
    const std::string page = read("c.html");
    // The callback refuses after the first window, whose 256 lines are already written. The two
    // foot lines still follow, so a cancelled page is closed properly: 15 + 256 + 2 = 273 lines.
    EXPECT_EQ(std::count(page.begin(), page.end(), '\n'), 15 + 256 + 2);
    EXPECT_EQ(page.substr(page.size() - std::string(kFoot).size()), kFoot);
}

TEST_F(CaptureExportTest, OutputThatCannotBeOpenedThrows) {
    File file({File::ModeRecord, path("o.vcap"), 4ull * kBlockSize});
    add(file, RecordTx, 10, 0, "ab");
    // Constructing the exporter must not throw, as the output is opened only by run.
    TxtExporter text(file, path("no-such-folder/out.txt"));
    EXPECT_THROW(text.run(), WinApiException);
}

}  // namespace
