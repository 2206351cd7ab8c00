// The "ECU Information" page's body from a real definition: which rows
// appear under which facts, the order of the identity keys, the hidden
// strings, the Simulink table and the serial number's text.

#include "app/base/install/EcuInfoPage.h"

#include "ecu/definition/EcuString.h"
#include "ecu/definition/Vyn.h"
#include "framework/services/json/JsonValue.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qvcore {
namespace {

using vorn::String;
using vorncom::EcuIdentity;

// Builds one row in the same markup as the page, line breaks included, so expected bodies can be
// compared character for character. The value goes in as it stands, so text that the page escapes
// has to be passed already escaped.
String row(const char* label, const String& value) {
    return String("<tr>\n<td>") + String(label) + String("</td><td>") + value + String("</td>\n</tr>\n");
}

// A minimal definition for the page to read. The name and version are set on the vyn itself and
// also stored as an identity built from the same two texts, so both sources agree until a test
// stores another identity.
struct Definition {
    Definition() {
        vyn.setName(String("ENGINE"));
        vyn.setVersion(String("1.00"));
        EcuIdentity identity = EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.00"));
        vyn.storeIdentity(identity);
    }
    // Appends a string that points back to this vyn, so the struct has to stay where it was built
    // once strings are added. Passing kNoEcuAddress as the address makes a string without memory.
    void addString(const char* name, uint32_t address, int length) {
        vyn.ecuStrings().append(std::make_unique<vorncom::EcuString>(&vyn, String(name),
                                                                      vorncom::EcuDataRef{address, 1, 0}, length));
    }
    EcuIdentity identity() const { return vyn.identity(); }
    vorncom::Vyn vyn;
};

TEST(EcuInfoPage, WithoutADefinitionThePageSaysSo) {
    EXPECT_EQ(ecuInfoBody(EcuInfoFacts{}), String("<h3>ECU Information</h3><p>No ECU definition file loaded</p>"));
}

TEST(EcuInfoPage, TheIdentityRowsOnlyWhenTheConnectedEcuDiffers) {
    Definition d;
    const String name = d.identity().displayNameOrUnknown();
    EcuInfoFacts facts;
    facts.definition = &d.vyn;
    facts.hasSession = true;
    // With a session open but no identity reported, the page holds just the definition's name and
    // type. The same text serves as the expected body again once the reported identity equals the
    // definition's.
    const String plain = String("<h3>ECU Information</h3><table>\n") + row("ECU Definition:", name) +
                         row("Definition Type:", String("vyn")) + String("</table>");
    EXPECT_EQ(ecuInfoBody(facts), plain);
    facts.reported = d.identity();
    EXPECT_EQ(ecuInfoBody(facts), plain);

    // The name is the same and the version differs, 1.01 against 1.00, which is enough for the
    // page to show the connected ECU's identity.
    facts.reported = EcuIdentity::fromNameAndVersion(String("ENGINE"), String("1.01"));
    const String body = ecuInfoBody(facts);
    // Both rows are searched for as one text, so they have to follow each other directly and in
    // this order.
    EXPECT_NE(body.Find(row("ECU Identity:", facts.reported.displayNameOrUnknown()) +
                        row("Using Base ECU Definition:", String("Yes"))),
              wxNOT_FOUND)
        << body;
    // Without a session there is nothing to compare with.
    facts.hasSession = false;
    EXPECT_EQ(ecuInfoBody(facts).Find("ECU Identity:"), wxNOT_FOUND);
}

TEST(EcuInfoPage, SerialKeysStringsAndCalibrationName) {
    Definition d;
    EcuIdentity identity = d.identity();
    // Out of table order on purpose; a number is no text and gives no row.
    identity.set("ModuleLongID", "M-ID");
    identity.set("EPK", "<epk&>");
    identity.setNumber("URL", 5);
    // The keys were set on a copy of the identity; the page sees them after the copy is stored
    // back.
    d.vyn.storeIdentity(identity);
    d.addString("Build date", 0x200, 12);
    // A visible string without memory still gets its row, with an empty value.
    d.addString("No memory", vorncom::kNoEcuAddress, 12);
    d.addString("UNIQUE_ID", 0x300, 8);
    // This string is hidden by its name, so it adds no row of its own. The one "CoPro Version:"
    // row expected below takes its "2.5" from the facts.
    d.addString("CoPro Version", 0x400, 8);
    EcuInfoFacts facts;
    facts.definition = &d.vyn;
    // The text is given before any serial string exists, so the row missing from the first body is
    // due to the string and not to an empty text.
    facts.serialText = "{Not Connected}";
    facts.coProVersion = "2.5";

    // No serial-number string with memory yet: no serial row.
    String body = ecuInfoBody(facts);
    EXPECT_EQ(body.Find("ECU Serial Number:"), wxNOT_FOUND);

    d.addString("SERIAL_OEM", 0x100, 4);
    // The calibration name is a string the vyn already holds, so it is given an address and a
    // length here instead of being appended. Its row comes last in the table.
    d.vyn.fixedString(vorncom::Vyn::kCalibrationName)->setDataRef(vorncom::EcuDataRef{0x500, 1, 0});
    d.vyn.fixedString(vorncom::Vyn::kCalibrationName)->setLength(16);
    body = ecuInfoBody(facts);
    // The whole body is compared, which fixes the order as well as the content: "EPK" stands
    // before "Module ID" although it was set later, and "<epk&>" appears with its three special
    // characters escaped.
    const String expected =
        String("<h3>ECU Information</h3><table>\n") + row("ECU Definition:", identity.displayNameOrUnknown()) +
        row("ECU Serial Number:", String("{Not Connected}")) + row("Definition Type:", String("vyn")) +
        row("EPK:", String("&lt;epk&amp;&gt;")) + row("Module ID:", String("M-ID")) +
        row("CoPro Version:", String("2.5")) + row("Build date:", String()) + row("No memory:", String()) +
        row("Calibration Name:", String()) + String("</table>");
    EXPECT_EQ(body, expected);
}

TEST(EcuInfoPage, TheSimulinkTableTakesHeaderEntriesWithTwoTexts) {
    Definition d;
    EcuIdentity identity = d.identity();
    identity.set("ModelBuildID", "77");
    vorn::JsonValue versions(vorn::JsonValue::Array);
    // The name "b" occurs twice. The later value replaces the earlier one and the rows are sorted
    // by name, so the expected rows are a = 2 and then b = 3.
    for (const auto& [n, v] : std::vector<std::pair<const char*, const char*>>{{"b", "1"}, {"a", "2"}, {"b", "3"}}) {
        vorn::JsonObject o;
        o.append("n", vorn::JsonValue(std::string(n)));
        o.append("v", vorn::JsonValue(std::string(v)));
        versions.asArray().push_back(vorn::JsonValue(o));
    }
    identity.setValue("ModelVersion", versions);
    d.vyn.storeIdentity(identity);
    // An entry with one text has no value to show and gives no row. The next entry has three
    // texts: the second, "4.2", is the value and "extra" is ignored.
    d.vyn.systemConstants().push_back({String("Simulink Coder Version")});
    d.vyn.systemConstants().push_back({String("Simulink Model Version"), String("4.2"), String("extra")});
    d.vyn.systemConstants().push_back({String("Simulink Validation Result"), String("passed")});
    EcuInfoFacts facts;
    facts.definition = &d.vyn;
    const String body = ecuInfoBody(facts);
    const String simulink = String("<h3>Simulink Model</h3><table>\n") + row("Build ID:", String("77")) +
                            row("Model Version:", String("4.2")) + row("Validation Result:", String("passed")) +
                            row("a", String("2")) + row("b", String("3")) + String("</table>");
    EXPECT_TRUE(body.EndsWith(simulink)) << body;

    // "ModelBuildID" without "ModelVersion" and without header entries.
    Definition plain;
    EcuIdentity bare = plain.identity();
    bare.set("ModelBuildID", "9");
    plain.vyn.storeIdentity(bare);
    facts.definition = &plain.vyn;
    EXPECT_TRUE(ecuInfoBody(facts).EndsWith(String("<h3>Simulink Model</h3><table>\n") + row("Build ID:", String("9")) +
                                           String("</table>")));
}

TEST(EcuInfoPage, SerialNumberFromTheFirstFourBytesBigEndian) {
    const struct {
        std::vector<uint8_t> bytes;
        const char* text;
    } cases[] = {
        {{1, 2, 3, 4, 5}, "16909060"}, {{1, 0}, "256"}, {{}, "0"}, {{0xff, 0xff, 0xff, 0xff}, "4294967295"}, {{7}, "7"},
    };
    // The bytes 1, 2, 3, 4 give 16777216 + 131072 + 768 + 4 = 16909060, and the fifth byte is left
    // out. Fewer than four bytes are not padded on the right: {1, 0} is 256. Four 0xff bytes have
    // to come out as an unsigned number.
    for (const auto& c : cases) EXPECT_EQ(serialNumberText(c.bytes), String(c.text)) << c.text;
}

TEST(EcuInfoPage, HiddenStrings) {
    for (const char* name : {"CoPro Version", "SERIAL_OEM", "UNIQUE_ID"}) EXPECT_TRUE(isHiddenInformationString(String(name)));
    // The comparison is exact, so the same name in lower case is not hidden, nor is an empty name.
    for (const char* name : {"serial_oem", "Build date", ""}) EXPECT_FALSE(isHiddenInformationString(String(name)));
}

}  // namespace
}  // namespace qvcore
