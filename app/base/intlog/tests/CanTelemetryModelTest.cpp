/*
 * Checks how CAN telemetry is shown and asked for: identifiers as text and back, the HTML page
 * made from a TeleInfo tree, and the question whether an ECU has telemetry channels. The last test
 * swaps two process-wide settings, the active wxLog target and the telemetry setup loader, and
 * puts both back at its end. Its RecordingLog keeps what HasCanTelemetry logs.
 */
#include "app/base/intlog/CanTelemetryModel.h"

#include "ecu/session/Ecu.h"

#include <gtest/gtest.h>

#include <wx/log.h>

#include <string>
#include <vector>

namespace {

TEST(CanTelemetryModel, IdentifierTextInBothBases) {
    struct Case {
        uint32_t value;
        bool extended;
        int base;
        const char* text;
    };
    // Base 16 pads a standard identifier to three digits and an extended one to eight; base 10
    // does not pad, so 0x123 is 291 with either flag.
    const Case cases[] = {
        {0x123, false, 16, "0x123"},    {0x123, true, 16, "0x00000123"}, {0x123, false, 10, "291"},
        {0x123, true, 10, "291"},       {0x7, false, 16, "0x007"},       {0x1FFFFFFF, true, 16, "0x1FFFFFFF"},
        {0xABC, false, 16, "0xABC"},    {0, false, 10, "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canTeleIdText(c.value, c.extended, c.base), vorn::String(c.text)) << c.text;
}

TEST(CanTelemetryModel, IdentifierParsesOnlyInItsBase) {
    struct Case {
        const char* text;
        int base;
        std::optional<uint32_t> value;
    };
    // Base 16 takes the 0x mark in either case or none, but not the mark without digits.
    // 4294967295 is the largest 32-bit value, and one more must give no value rather than wrap to
    // 0.
    const Case cases[] = {
        {"0x123", 16, 0x123u}, {"123", 16, 0x123u},       {" 0X1f ", 16, 0x1Fu},     {"291", 10, 291u},
        {"0x123", 10, {}},     {"12a", 10, {}},           {"", 16, {}},              {"0x", 16, {}},
        {"xyz", 16, {}},       {"4294967295", 10, 0xFFFFFFFFu}, {"4294967296", 10, {}}, {"-5", 10, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseCanTeleId(vorn::String(c.text), c.base), c.value) << c.text;
}

TEST(CanTelemetryModel, InformationDocumentHasHeadingsTablesAndNotesLast) {
    TeleInfo info;
    info.header = "Telemetry information for CAN channel 1: Body <A&B>";
    info.notes = "CAN Speed: 500k<br />";
    TeleInfoMessage first;
    // Message text and notes bring their own markup and enter the page unchanged, whereas the
    // header is escaped: its angle brackets and ampersand come out as entities.
    first.text = "CAN message 1<br />CAN ID: 0x123 (291) - standard";
    TeleInfoRow word;
    word.kind = TeleInfoRow::Word;
    word.byteIndex = 0;
    word.mostSignificant = true;
    // Ten cells for eleven columns: the renderer makes the Byte cell itself from kind, byteIndex
    // and mostSignificant, here "Word 0*".
    word.cells = {"RPM", "rpm", "1", "", "0", "0", "8000", "No", "", ""};
    TeleInfoRow sub;
    sub.byteIndex = 1;
    sub.cells = {"low"};
    word.subRows.push_back(sub);
    first.rows.push_back(word);
    info.messages.push_back(first);
    info.messages.push_back(TeleInfoMessage{"CAN message 2<br />CAN ID: 0x124 (292) - standard", {}});

    const std::wstring html = renderTeleInfoHtml(info).ToStdWstring();
    ASSERT_EQ(html.rfind(L"<html><head><style type=\"text/css\">*{font-family:sans-serif;}</style></head><body>", 0),
              0u);
    const std::size_t heading = html.find(L"<h2>Telemetry Details</h2>");
    const std::size_t header = html.find(L"<p>Telemetry information for CAN channel 1: Body &lt;A&amp;B&gt;</p>");
    const std::size_t message1 = html.find(L"<p>CAN message 1<br />CAN ID: 0x123 (291) - standard</p>");
    const std::size_t msb = html.find(L"<tr><td valign=\"top\">Word 0*</td><td valign=\"top\">RPM</td>"
                                      L"<td valign=\"top\">rpm</td>");
    // A further object at the same memory has an empty first cell.
    const std::size_t subRow = html.find(L"</tr><tr><td valign=\"top\"></td><td valign=\"top\">low</td></tr>");
    const std::size_t message2 = html.find(L"CAN message 2");
    const std::size_t noData = html.find(L"<table border=\"0\" cellspacing=\"5\" width=\"100%\"><thead>"
                                         L"<tr bgcolor=\"#EEEEEE\"><td>No Data</td></tr></thead></table>");
    const std::size_t notes = html.find(L"<p>CAN Speed: 500k<br /></p>");
    // npos is the largest size_t, so a missing piece could still satisfy some of the order checks
    // below; presence has to be settled first.
    for (std::size_t at : {heading, header, message1, msb, subRow, message2, noData, notes})
        ASSERT_NE(at, std::wstring::npos) << html;
    EXPECT_LT(heading, header);
    EXPECT_LT(header, message1);
    EXPECT_LT(message1, msb);
    EXPECT_LT(msb, subRow);
    EXPECT_LT(subRow, message2);
    EXPECT_LT(message2, noData);
    EXPECT_LT(noData, notes);
    EXPECT_EQ(html.find(L"No Data"), html.rfind(L"No Data"));  // only the empty table
    EXPECT_NE(html.find(L"<table border=\"0\" cellspacing=\"5\" width=\"100%\"><thead><tr bgcolor=\"#EEEEEE\">"
                        L"<td>Byte</td><td>Name</td><td>Units</td><td>Gain</td><td>Scalar</td><td>Offset</td>"
                        L"<td>Min</td><td>Max</td><td>Signed?</td><td>Bitmask</td><td>Scaling Equation</td>"
                        L"</tr></thead><tr>"),
              std::wstring::npos);
    // The closing tags are 14 characters long. The opening matched above is longer than that, so
    // the subtraction cannot wrap.
    EXPECT_EQ(html.substr(html.size() - 14), L"</body></html>");
}

// Keeps what is logged.
class RecordingLog : public wxLog {
public:
    std::vector<std::pair<wxLogLevel, wxString>> records;
    std::vector<wxString> functions;

protected:
    // Taking the whole record here keeps the bare message, before wxLog adds a time stamp or level
    // prefix. A null function name is stored as an empty one, so both lists share their indexes.
    void DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) override {
        records.emplace_back(level, message);
        functions.emplace_back(info.func ? info.func : "");
    }
};

TEST(CanTelemetryModel, HasCanTelemetryCountsChannelsAndWarnsOfAnInvalidDescription) {
    vorncom::Ecu ecu;
    auto* log = new RecordingLog;
    wxLog* previousLog = wxLog::SetActiveTarget(log);
    EXPECT_FALSE(HasCanTelemetry(&ecu));  // no loader

    int channels = 0;
    bool invalid = false;
    // The lambda holds channels and invalid by reference: the test steers it by changing them, and
    // it has to be replaced before they go out of scope.
    TelemetrySetupLoader previous = setTelemetrySetupLoader([&](vorncom::Ecu*) -> CanTeleChannels {
        if (invalid) throw InvalidCTeleSetup("CAN message 1 offset 2 already occupied by 'a' when adding 'b'.");
        return CanTeleChannels(std::size_t(channels));
    });
    EXPECT_FALSE(HasCanTelemetry(&ecu));
    EXPECT_FALSE(HasCanTelemetry(nullptr));
    channels = 2;
    EXPECT_TRUE(HasCanTelemetry(&ecu));
    EXPECT_TRUE(log->records.empty());

    invalid = true;
    EXPECT_FALSE(HasCanTelemetry(&ecu));
    // The caller of build gets the exception, while HasCanTelemetry turns it into false and a
    // warning. A single record after both calls shows that build logs nothing.
    EXPECT_THROW(TelemetrySetup::build(&ecu), InvalidTelemetrySetup);
    ASSERT_EQ(log->records.size(), 1u);
    EXPECT_EQ(log->records[0].first, wxLOG_Warning);
    EXPECT_EQ(log->records[0].second,
              "CAN Telemetry Definition in ECU Definition File is Invalid:\n\n"
              "CAN message 1 offset 2 already occupied by 'a' when adding 'b'.");
    EXPECT_EQ(log->functions[0], "HasCanTelemetry");

    setTelemetrySetupLoader(previous);
    // SetActiveTarget returns the target it replaces without deleting it, so the recording log is
    // freed here, after its last use.
    delete wxLog::SetActiveTarget(previousLog);
}

}  // namespace
