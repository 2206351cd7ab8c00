// File names from templates on a fixed clock: the token table, the extension
// rule, the counter, the ECU fields taken from a session, and templates that
// would loop or leave their folder.
#include "app/base/pclog/LogFileNameFormatter.h"

#include "app/base/session/Session.h"
#include "ecu/session/Ecu.h"
#include "ecu/testsupport/SessionFixture.h"
#include "framework/core/ModelIndex.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using vorn::LogFileNameFormatter;
using vorn::String;

namespace {

// 7 March 2024, 09:05:03 local time.
bool fixedClock(std::tm& tm) {
    // The struct is cleared first, so the fields not set here, such as the weekday and the
    // daylight saving flag, are zero whatever the caller passed in.
    tm = std::tm{};
    tm.tm_year = 2024 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 7;
    tm.tm_hour = 9;
    tm.tm_min = 5;
    tm.tm_sec = 3;
    return true;
}

std::string utf8(const String& s) { return std::string(s.utf8_str()); }

// Each call builds a new formatter, so no captured time or ECU field carries over from one case to
// the next.
std::string formatted(const char* templ, uint32_t counter = 0, const Session* session = nullptr,
                      const char* extension = ".ZolPcLog") {
    LogFileNameFormatter formatter;
    formatter.setClock(fixedClock);
    return utf8(formatter.format(session, counter, String(extension), String(templ)));
}

TEST(LogFileNameFormatter, ExpandsEveryTokenAtOneInstant) {
    // In "%d%%M%" the two signs in the middle close one token and open the next, so the result is
    // 73 with no percent sign. Tokens are case-sensitive: %dd% is expanded, while %DD% stays in
    // the name as typed.
    const struct {
        const char* templ;
        uint32_t counter;
        const char* expected;
    } cases[] = {
        {"", 0, "log.ZolPcLog"},
        {"%yyyy%-%MM%-%dd%", 0, "2024-03-07.ZolPcLog"},
        {"%d%.%M%", 0, "7.3.ZolPcLog"},  // ".3" is not the extension
        {"run.ZOLPCLOG", 0, "run.ZOLPCLOG"},
        {"%MMM% %MMMM%", 0, "Mar March.ZolPcLog"},
        {"%h%:%hh% %m%:%mm% %s%:%ss%", 0, "9:09 5:05 3:03.ZolPcLog"},
        {"%date%_%time%", 0, "2024-03-07_09-05-03.ZolPcLog"},
        {"%datetime%", 0, "2024-03-07-09-05-03.ZolPcLog"},
        {"%counter%", 7, "0007.ZolPcLog"},
        {"%counter%", 12345, "12345.ZolPcLog"},
        {"100%%", 0, "100%.ZolPcLog"},
        {"%%%%", 0, "%.ZolPcLog"},
        {"%d%%M%", 0, "73.ZolPcLog"},
        {"%DD%_%unknown%_50%", 0, "%DD%_%unknown%_50%.ZolPcLog"},
        {"%name%_%serial%", 0, "_.ZolPcLog"},  // no session: empty ECU fields
        {"logs.d/run", 0, "logs.d/run.ZolPcLog"},  // a dot in a folder is no extension
    };
    for (const auto& c : cases) EXPECT_EQ(formatted(c.templ, c.counter), c.expected) << c.templ;
}

TEST(LogFileNameFormatter, TableRowsAreTheTokensInOrder) {
    LogFileNameFormatter formatter;
    auto& model = formatter.components();
    // A different count stops the test here, since the rows below are read by fixed number and 20
    // is the last.
    ASSERT_EQ(model.count(), 21);
    EXPECT_EQ(utf8(model.text(vorn::ModelIndex(0, 0), vorn::DisplayRole)), "%%");
    EXPECT_EQ(utf8(model.text(vorn::ModelIndex(20, 0), vorn::DisplayRole)), "%counter%");
    EXPECT_EQ(utf8(model.text(vorn::ModelIndex(17, 1), vorn::DisplayRole)), "ECU Name");
    EXPECT_EQ(utf8(model.columnHeaderText(1, vorn::ModelIndex())), "Description");
}

TEST(LogFileNameFormatter, FailuresStandInsteadOfTheToken) {
    LogFileNameFormatter formatter;
    EXPECT_EQ(utf8(formatter.getReplacement(String("%x%"), [] () -> String { throw std::runtime_error("bad"); })),
              "ERROR");
    // An int is not a std::exception, so a handler for that type alone would let this one through.
    EXPECT_EQ(utf8(formatter.getReplacement(String("%x%"), [] () -> String { throw 5; })), "ERROR");
    // Month names before any capture have no month to name.
    EXPECT_EQ(utf8(formatter.applyReplacements(String("a%MMM%b"))), "aERRORb");
    // A clock that fails gives an empty name, even for a template with no time token in it.
    formatter.setClock([](std::tm&) { return false; });
    EXPECT_TRUE(formatter.format(nullptr, 1, String(".ZolPcLog"), String("x")).isEmpty());
}

TEST(LogFileNameFormatter, EcuFieldsAreOnePathComponentAndNeverLoop) {
    LogFileNameFormatter formatter;
    formatter.setClock(fixedClock);
    ASSERT_TRUE(formatter.captureDateTime());
    // A name holding its own token is inserted once, not searched again.
    formatter.setEcuFields(String("%name%"), String("../1.0"), String(".."));
    // A field of ".." alone becomes two underscores, as it would otherwise name the parent folder;
    // in "../1.0" only the slash is replaced.
    EXPECT_EQ(utf8(formatter.applyReplacements(String("%name%-%version%-%serial%"))), "%name%-.._1.0-__");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x01c"
    // would be the single character 0x1C.
    formatter.setEcuFields(String("a/b\x01" "c"), String("."), String("42"));
    // A slash inside a field becomes an underscore, while the slashes of the template itself stay.
    EXPECT_EQ(utf8(formatter.applyReplacements(String("%name%/%version%/%serial%"))), "a_b_c/_/42");
}

TEST(LogFileNameFormatter, SessionGivesNameVersionAndSerial) {
    vorncom::test::Definition definition("RX36", "3.10");
    vorncom::Ecu ecu;
    ecu.setVyn(definition.get());
    // Read with the high byte first, 0x0001E240 is 123456.
    ecu.setSerialNumber({0x00, 0x01, 0xE2, 0x40, 0x99});  // the first four bytes count
    Session session(&ecu, nullptr, Session::kPrivate);
    EXPECT_EQ(formatted("%name%_%version%_%serial%", 0, &session), "RX36_3.10_123456.ZolPcLog");
    // An empty serial number gives 0, unlike a missing session, which leaves the field empty.
    ecu.setSerialNumber({});
    EXPECT_EQ(formatted("%serial%", 0, &session), "0.ZolPcLog");
}

}  // namespace
