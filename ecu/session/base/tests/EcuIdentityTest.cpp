#include "ecu/session/base/EcuIdentity.h"

#include "framework/core/TextConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using vorncom::EcuIdentity;

namespace {

EcuIdentity parsed(const std::string& json) {
    EcuIdentity id;
    EXPECT_TRUE(id.parseJson(json)) << json;
    return id;
}

std::string utf8(const vorn::String& s) {
    return vorn::toUtf8(s);
}

}  // namespace

TEST(EcuIdentity, TextDisplayNameAndKeysOfTheKindsOfIdentity) {
    struct Case {
        const char* what;
        EcuIdentity id;
        const char* json;
        const char* displayName;
        const char* shownOrUnknown;
        const char* version;
        const char* versionKey;
        bool vyn;
        bool a2l;
    } cases[] = {
        {"padded VYN", EcuIdentity::fromNameAndVersion("RX36    ", "3.10 "),
         R"({"Name":"RX36    ","Version":"3.10 ","DefinitionType":"vyn"})", "RX36    3.10 ", "RX36    3.10 ", "3.10 ",
         "3.10 ", true, false},
        {"unpadded VYN", EcuIdentity::fromNameAndVersion("RX36", "3.10"),
         R"({"Name":"RX36","Version":"3.10","DefinitionType":"vyn"})", "RX36    3.10", "RX36    3.10", "3.10", "3.10",
         true, false},
        {"8-character name", EcuIdentity::fromNameAndVersion("ABCDEFGH", "1.00"),
         R"({"Name":"ABCDEFGH","Version":"1.00","DefinitionType":"vyn"})", "ABCDEFGH1.00", "ABCDEFGH1.00", "1.00",
         "1.00", true, false},
        {"long name", EcuIdentity::fromNameAndVersion("ABCDEFGHI", "1.00"),
         R"({"Name":"ABCDEFGHI","Version":"1.00","DefinitionType":"vyn"})", "ABCDEFGHI 1.00", "ABCDEFGHI 1.00", "1.00",
         "1.00", true, false},
        {"A2L",
         parsed(R"({"ProjectName":"ENGINE_CTRL","ProjectVersion":"P1","ModuleVersion":"2.4","ECU":"M1",)"
                R"("EPK":"EPK-77","FileName":"engine.a2l","DefinitionType":"A2L"})"),
         R"({"ProjectName":"ENGINE_CTRL","ProjectVersion":"P1","ModuleVersion":"2.4","ECU":"M1",)"
         R"("EPK":"EPK-77","FileName":"engine.a2l","DefinitionType":"A2L"})",
         "ENGINE_CTRL 2.4", "ENGINE_CTRL 2.4", "2.4", "EPK-77", false, true},
        {"A2L with a short project name", parsed(R"({"ProjectName":"M1","ProjectVersion":"7","DefinitionType":"a2l"})"),
         R"({"ProjectName":"M1","ProjectVersion":"7","DefinitionType":"a2l"})", "M1 7", "M1 7", "7", "", false, true},
        {"A2L versioned by its project name", parsed(R"({"ProjectName":"ENGINE_V12","DefinitionType":"a2l"})"),
         R"({"ProjectName":"ENGINE_V12","DefinitionType":"a2l"})", "ENGINE_V12 V12", "ENGINE_V12 V12", "V12", "", false,
         true},
        {"virtual version over a model build",
         parsed(R"({"Name":"RX46","Version":"2.00","VirtualVersion":"2.10","ModelBuildID":"B77"})"),
         R"({"Name":"RX46","Version":"2.00","VirtualVersion":"2.10","ModelBuildID":"B77"})", "RX46    2.10",
         "RX46    2.10", "2.10", "B77", true, false},
        {"file digest only", parsed(R"({"FileSha1":"0123456789ABCDEF0123456789ABCDEF01234567"})"),
         R"({"FileSha1":"0123456789ABCDEF0123456789ABCDEF01234567"})", "", "Unknown", "",
         "0123456789ABCDEF0123456789ABCDEF01234567", false, false},
        {"only Error", parsed(R"({"Error":"Failed to read the file"})"), R"({"Error":"Failed to read the file"})", "",
         "Unknown", "", "", false, false},
        {"empty", EcuIdentity(), "{}", "", "Unknown", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.id.toJson(), c.json);
        EXPECT_EQ(utf8(c.id.displayName()), c.displayName);
        EXPECT_EQ(utf8(c.id.displayNameOrUnknown()), c.shownOrUnknown);
        EXPECT_EQ(c.id.version(), c.version);
        EXPECT_EQ(c.id.versionKey(), c.versionKey);
        EXPECT_EQ(c.id.buildKey(), c.versionKey);
        EXPECT_EQ(c.id.isVynDefinition(), c.vyn);
        EXPECT_EQ(c.id.isA2l(), c.a2l);

        // The JSON form reads back into the same entries and the same bytes.
        EcuIdentity back;
        ASSERT_TRUE(back.parseJson(c.id.toJson()));
        EXPECT_EQ(back, c.id);
        EXPECT_EQ(back.toJson(), c.json);
    }
}

TEST(EcuIdentity, JsonOfEveryValueKindRoundTripsByteForByte) {
    const std::string json =
        R"({"Name":"Motor\u00e9 \"X\"","Version":"1.0","ConnectReason":3,"Offset":-2,"Scale":0.25,)"
        R"("HasCalBlockTransfer":true,"Missing":null,"ModelVersion":[{"n":"ctl","v":"4"}],"Extra":{"a":[1,2]}})";
    EcuIdentity id;
    ASSERT_TRUE(id.parseJson(json));
    const std::string written = id.toJson();
    EcuIdentity again;
    ASSERT_TRUE(again.parseJson(written));
    EXPECT_EQ(again.toJson(), written);
    EXPECT_EQ(again, id);
    // Non-ASCII text is kept as UTF-8 and decoded for display.
    EXPECT_EQ(id.name(), "Motor\xC3\xA9 \"X\"");
    EXPECT_TRUE(id.displayName() == vorn::String(L"Motor\u00e9 \"X\" 1.0"));

    // Numbers compare by value, however they were read or set.
    EXPECT_EQ(parsed(R"({"N":3,"L":[1.0]})"), parsed(R"({"N":3.0,"L":[1]})"));
    EXPECT_NE(parsed(R"({"N":3})"), parsed(R"({"N":"3"})"));
    EXPECT_NE(parsed(R"({"N":-1})"), parsed(R"({"N":18446744073709551615})"));
    EXPECT_NE(parsed(R"({"A":1,"B":2})"), parsed(R"({"B":2,"A":1})"));
    EXPECT_NE(parsed(R"({"O":{"a":1}})"), parsed(R"({"O":{"a":2}})"));
    EcuIdentity made = EcuIdentity::fromNameAndVersion("RX36", "3.10");
    made.setNumber("ConnectReason", 3);
    made.setNumber("Offset", -2);
    made.setHasCalBlockTransfer(true);
    EcuIdentity read;
    ASSERT_TRUE(read.parseJson(made.toJson()));
    EXPECT_EQ(read, made);
}

TEST(EcuIdentity, TextsThatAreNoJsonObjectLeaveTheIdentityEmpty) {
    for (const char* text : {"", "not json", "[1,2]", "\"Name\"", R"({"Name":"RX36")", R"({"Name":"RX36"} tail)"}) {
        SCOPED_TRACE(text);
        EcuIdentity id = EcuIdentity::fromNameAndVersion("RX36", "3.10");
        EXPECT_FALSE(id.parseJson(text));
        EXPECT_TRUE(id.empty());
    }
    EcuIdentity id;
    EXPECT_TRUE(id.fromText(R"({"Name":"RX36"})"));
    EXPECT_TRUE(id.fromJson(R"({"Name":"RX46"})"));
    EXPECT_EQ(id.name(), "RX46");
}

TEST(EcuIdentity, IdentityTextSplitsIntoNameAndVersionUntrimmed) {
    EcuIdentity id = EcuIdentity::fromIdentityText("RX36    3.10 ");
    EXPECT_EQ(id.name(), "RX36    ");
    EXPECT_EQ(id.version(), "3.10 ");
    EXPECT_EQ(id.text("DefinitionType"), std::optional<std::string>("vyn"));
    EXPECT_EQ(id, EcuIdentity::fromNameAndVersion("RX36    ", "3.10 "));
    EXPECT_EQ(EcuIdentity::fromIdentityText("RX36").version(), "");
}

TEST(EcuIdentity, MatchesByNameVersionAndModelBuild) {
    const EcuIdentity padded = EcuIdentity::fromNameAndVersion("RX36    ", "3.10 ");
    const EcuIdentity unpadded = EcuIdentity::fromNameAndVersion("RX36", "3.10");
    EcuIdentity build1 = padded;
    build1.set("ModelBuildID", "B1");
    EcuIdentity build2 = padded;
    build2.set("ModelBuildID", "B2");
    EcuIdentity legacy = padded;
    legacy.setNumber("LegacyIdentity", 1);
    EcuIdentity virtualBuild =
        parsed(R"({"Name":"RX46","Version":"2.00","VirtualVersion":"2.10","ModelBuildID":"B7"})");
    EcuIdentity base46 = EcuIdentity::fromPairs({{"Name", "RX46"}, {"Version", "2.00"}});
    EcuIdentity otherType = padded;
    otherType.set("DefinitionType", "A2L");
    EcuIdentity numberBuild = padded;
    numberBuild.setNumber("ModelBuildID", 12);
    EcuIdentity textBuild = padded;
    textBuild.set("ModelBuildID", "12");

    struct Case {
        const char* what;
        EcuIdentity a, b;
        bool matches;
    } cases[] = {
        {"same identity", padded, padded, true},
        {"padding is part of the texts", padded, unpadded, false},
        {"other version", padded, EcuIdentity::fromNameAndVersion("RX36    ", "3.11 "), false},
        {"other name", padded, EcuIdentity::fromNameAndVersion("RX37    ", "3.10 "), false},
        {"same model build", build1, build1, true},
        {"different model builds", build1, build2, false},
        {"a model build on one side only", build1, padded, false},
        {"a legacy side skips the model build", build1, legacy, true},
        {"legacy against another build", legacy, build2, true},
        {"virtual version differs", parsed(R"({"Name":"RX46","Version":"2.00","VirtualVersion":"2.10"})"), base46,
         false},
        {"base identity drops the build keys", virtualBuild.baseIdentity(), base46, true},
        {"definition type is not compared", padded, otherType, true},
        {"a number build equals its text", numberBuild, textBuild, true},
        {"only Error against empty", parsed(R"({"Error":"x"})"), EcuIdentity(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.a.matches(c.b), c.matches);
        EXPECT_EQ(EcuIdentity::matches(c.b, c.a), c.matches);
    }
}

TEST(EcuIdentity, BaseIdentityRemovesModelKeysOnlyWithAModelBuild) {
    EcuIdentity id = parsed(R"({"Name":"A","ModelVersion":[],"VirtualVersion":"2","Version":"1"})");
    EXPECT_EQ(id.baseIdentity().toJson(), R"({"Name":"A","ModelVersion":[],"Version":"1"})");
    id.set("ModelBuildID", "M");
    EXPECT_EQ(id.baseIdentity().toJson(), R"({"Name":"A","Version":"1"})");
    EXPECT_EQ(id.withoutBuildKeys(), id.baseIdentity());
    EXPECT_TRUE(id.hasModel());
    EXPECT_FALSE(id.baseIdentity().hasModel());
}

TEST(EcuIdentity, SettersKeepTheOrderAndRemoveTakesEveryEntryOfAKey) {
    EcuIdentity id = parsed(R"({"A":"1","B":"2","A":"3"})");
    id.set("B", "two");
    id.set("C", vorn::String(L"dr\u00e9i"));
    EXPECT_EQ(id.toJson(), "{\"A\":\"1\",\"B\":\"two\",\"A\":\"3\",\"C\":\"dr\xC3\xA9i\"}");
    EXPECT_EQ(id.text("A"), std::optional<std::string>("1"));  // the first entry answers
    id.remove("A");
    EXPECT_EQ(id.toJson(), "{\"B\":\"two\",\"C\":\"dr\xC3\xA9i\"}");

    // A text literal is a text, never the boolean setter.
    id.set("Name", "RX36");
    EXPECT_EQ(id.name(), "RX36");
    id.set("Flag", true);
    EXPECT_EQ(id.value("Flag")->kind(), vorn::JsonValue::Bool);
}

TEST(EcuIdentity, LookupsByKind) {
    EcuIdentity id = parsed(R"({"T":"text","N":42,"B":false,"One":"1","Yes":"TRUE","Zero":0,"Obj":{}})");
    EXPECT_EQ(id.text("T"), std::optional<std::string>("text"));
    EXPECT_EQ(id.get("N"), std::nullopt);  // a number is no text
    EXPECT_EQ(id.number("N"), std::optional<double>(42));
    EXPECT_EQ(id.number("T"), std::nullopt);
    EXPECT_TRUE(id.has("Obj"));
    EXPECT_FALSE(id.has("Nope"));
    EXPECT_EQ(id.value("Nope"), nullptr);
    EXPECT_TRUE(id.isTrue("N"));
    EXPECT_TRUE(id.isTrue("One"));
    EXPECT_TRUE(id.isTrue("Yes"));
    EXPECT_FALSE(id.isTrue("B"));
    EXPECT_FALSE(id.isTrue("Zero"));
    EXPECT_FALSE(id.isTrue("T"));
    EXPECT_FALSE(id.isTrue("Nope"));

    EcuIdentity transfer;
    transfer.setHasCalBlockTransfer(true);
    EXPECT_TRUE(transfer.hasCalBlockTransfer());
    EXPECT_EQ(transfer.toJson(), R"({"HasCalBlockTransfer":1})");
    transfer.setHasCalBlockTransfer(false);
    EXPECT_FALSE(transfer.hasCalBlockTransfer());
}

TEST(EcuIdentity, DefinitionTypeFromTheKeyOrFromTheOtherKeys) {
    struct Case {
        const char* json;
        const char* type;
        bool vyn;
    } cases[] = {
        {R"({"Name":"RX36","DefinitionType":"VYN"})", "vyn", true},
        {R"({"Name":"RX36","Version":"1"})", "vyn", true},
        {R"({"Version":"1"})", "", true},
        {R"({"ProjectName":"P","ModuleVersion":"1"})", "a2l", false},
        {R"({"EPK":"x"})", "", false},
        {R"({"Name":"X","DefinitionType":"json"})", "json", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        EcuIdentity id = parsed(c.json);
        EXPECT_EQ(id.definitionType(), c.type);
        EXPECT_EQ(id.isVynDefinition(), c.vyn);
    }
}

TEST(EcuIdentity, ModelVersionsAreGatheredByName) {
    EcuIdentity id = parsed(
        R"({"ModelVersion":[{"n":"b","v":"1"},{"n":"a","v":"2"},{"n":"b","v":"3"},)"
        R"({"n":"c"},{"v":"4"},{"n":"d","v":5},"x"]})");
    std::map<std::string, std::string> expected{{"a", "2"}, {"b", "3"}};
    EXPECT_EQ(id.modelVersions(), expected);
    EXPECT_TRUE(EcuIdentity().modelVersions().empty());
}
