/*
 * Checks the A2L reader through its public calls: which blocks, tokens, identity fields and
 * messages a text or a set of files gives. Small texts go straight to parseText(); tests of
 * includes, wide encodings and rewriting put real files in a temporary folder and use parse(). One
 * valid sample, kValid, serves several tests, so its line layout and field values are part of what
 * they expect. Failing inputs are checked by code and by exact position.
 */
#include "ecu/definition/a2l/A2lFile.h"

#include "framework/testsupport/RewrittenFile.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

namespace {

const char* kValid = R"(ASAP2_VERSION 1 61
/* a comment with /begin inside */
/begin PROJECT P_ENGINE "Engine project"
  /begin HEADER "header" VERSION "V1.2" PROJECT_NO P123 /end HEADER
  /begin MODULE ENG "engine module"
    /begin MOD_PAR "parameters"
      VERSION "M-07" ECU "ENGINE" EPK "EPK-2024" ADDR_EPK 0x8000 SUPPLIER "Zol"
      /begin MEMORY_SEGMENT Cal "" DATA FLASH INTERN 0x8000 0x1000 -1 -1 -1 -1 -1 /end MEMORY_SEGMENT
    /end MOD_PAR
    /begin MOD_COMMON "" BYTE_ORDER MSB_LAST /end MOD_COMMON
    /begin IF_DATA XCP /begin PROTOCOL_LAYER 0x100 /end PROTOCOL_LAYER "x" /end IF_DATA
    // a line comment /end MODULE
    /begin CHARACTERISTIC Idle "idle \"speed\"" VALUE 0x8010 RL_W 0 CM_RPM 0 8000 /end CHARACTERISTIC
    /begin MEASUREMENT Rpm "" UWORD CM_RPM 0 0 0 8000 /end MEASUREMENT
    /begin COMPU_METHOD CM_RPM "" RAT_FUNC "%6.1" "rpm" /end COMPU_METHOD
    /begin RECORD_LAYOUT RL_W FNC_VALUES 1 UWORD COLUMN_DIR DIRECT /end RECORD_LAYOUT
  /end MODULE
/end PROJECT
)";

TEST(A2lFileTest, ValidFileGivesBlocksAndIdentity) {
    A2L::File file;
    // On failure the first message is printed, since the code alone does not say where the reader
    // stopped.
    ASSERT_EQ(file.parseText(kValid, "engine.a2l"), 0) << (file.messages().empty() ? "" : file.messages()[0].text);
    EXPECT_TRUE(file.messages().empty());
    const A2L::Block* characteristic = file.find("CHARACTERISTIC");
    ASSERT_NE(characteristic, nullptr);
    EXPECT_EQ(file.token(*characteristic, 0), "Idle");
    // Only the outer quotes are dropped; the backslashes stay, because a token is a view of the
    // text and not a converted copy.
    EXPECT_EQ(file.token(*characteristic, 1), "idle \\\"speed\\\"");
    EXPECT_EQ(characteristic->line, 13);
    EXPECT_EQ(characteristic->column, 5);
    EXPECT_EQ(file.blocks()[characteristic->parent].keyword, "MODULE");
    const A2L::Block* segment = file.find("MEMORY_SEGMENT");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(file.blocks()[segment->parent].keyword, "MOD_PAR");
    ASSERT_EQ(file.ifData().size(), 1u);
    EXPECT_EQ(file.ifData()[0].name, "XCP");
    const std::string text(kValid);
    // The extent is cut out of the original text, which works because this is the first and only
    // file of the parse. It must run past the inner /end PROTOCOL_LAYER to the /end of IF_DATA
    // itself.
    EXPECT_EQ(text.substr(file.ifData()[0].offset, file.ifData()[0].length),
              "/begin IF_DATA XCP /begin PROTOCOL_LAYER 0x100 /end PROTOCOL_LAYER \"x\" /end IF_DATA");
    // A block inside IF_DATA belongs to its text and does not become a Block of its own.
    EXPECT_EQ(file.find("PROTOCOL_LAYER"), nullptr);

    const auto identity = file.identity();
    // The map gives access by name; at() throws for a missing field, which fails the test.
    const std::map<std::string, std::string> fields(identity.begin(), identity.end());
    EXPECT_EQ(fields.at("ProjectName"), "P_ENGINE");
    EXPECT_EQ(fields.at("ProjectNo"), "P123");
    EXPECT_EQ(fields.at("ProjectVersion"), "V1.2");
    EXPECT_EQ(fields.at("ModuleName"), "ENG");
    EXPECT_EQ(fields.at("ECU"), "ENGINE");
    EXPECT_EQ(fields.at("EPK"), "EPK-2024");
    // Addresses stay as they are written and are not turned into numbers.
    EXPECT_EQ(fields.at("AddrEPK"), "0x8000");
    EXPECT_EQ(fields.at("ModuleVersion"), "M-07");
    // The two numbers after ASAP2_VERSION, 1 and 61, are joined with a dot.
    EXPECT_EQ(fields.at("Asap2Version"), "1.61");
}

TEST(A2lFileTest, ErrorsGiveTheirCodeAndPosition) {
    // The start member holds only the beginning of the message, so the details after it may change
    // freely.
    struct Case {
        const char* text;
        int code;
        int line, column;
        const char* start;
    };
    // The position is that of the token at fault: the wrong /end for a mismatch, the innermost
    // open /begin at the end of the text, the opening quote or comment mark for something left
    // open. For a missing include it is the file name, here the quote at column 29, and for a
    // missing block name the /begin before it.
    const Case cases[] = {
        {"/begin MODULE m \"\"\n  /begin CHARACTERISTIC c \"\"\n  /end MEASUREMENT\n/end MODULE", 1000, 3, 3,
         "End of block mismatch"},
        {"/end MODULE", 1000, 1, 1, "End of block mismatch"},
        {"/begin MODULE m \"\"\n/begin MOD_PAR \"\"", 1001, 2, 1, "Unexpected end of file"},
        {"/begin MODULE m \"open\n", 1004, 1, 17, "Unterminated string"},
        {"/begin MODULE m /* never closed", 1005, 1, 17, "Unterminated comment"},
        {"/begin MODULE m \"\"\n  @ /end MODULE", 1006, 2, 3, "Unexpected character"},
        {"/begin MODULE m \"\" /include \"absent.a2l\" /end MODULE", 1002, 1, 29, "Include file not found"},
        {"/begin \"MODULE\"", 1008, 1, 1, "Expected a block name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        A2L::File file;
        EXPECT_EQ(file.parseText(c.text, "/nowhere/bad.a2l"), c.code);
        ASSERT_FALSE(file.messages().empty());
        const A2L::Message& m = file.messages().front();
        EXPECT_EQ(m.code, c.code);
        EXPECT_EQ(m.file, "/nowhere/bad.a2l");
        EXPECT_EQ(m.line, c.line);
        EXPECT_EQ(m.column, c.column);
        // rfind() with position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(m.text.rfind(c.start, 0), 0u) << m.text;
        // After a failure no blocks are handed out, even where some were opened before the error.
        EXPECT_TRUE(file.blocks().empty());
        EXPECT_EQ(A2L::codeText(c.code).empty(), false);
    }
    A2L::File noModule;
    // A text without a MODULE still counts as read, with a code of 4000 and a message as the
    // remark.
    EXPECT_EQ(noModule.parseText("/begin PROJECT p \"\" /end PROJECT", "x.a2l"), 4000);
    EXPECT_EQ(noModule.messages().at(0).text, "No MODULE block");
}

TEST(A2lFileTest, IncludesAreReadRelativeToTheirFile) {
    vorn::testing_support::TempFolder folder;
    std::filesystem::create_directories(folder.path() / "parts");
    // The temporary stream is destroyed at the end of the statement, so the file is complete on
    // disk before it is parsed.
    std::ofstream(folder.path() / "main.a2l") << "/begin PROJECT p \"\"\n/include \"parts/module.a2l\"\n/end PROJECT\n";
    std::ofstream(folder.path() / "parts" / "module.a2l")
        << "/begin MODULE m \"\"\n /include \"meas.a2l\"\n/end MODULE\n";
    std::ofstream(folder.path() / "parts" / "meas.a2l") << "\n/begin MEASUREMENT r \"\" UBYTE /end MEASUREMENT\n";
    A2L::File file;
    ASSERT_EQ(file.parse((folder.path() / "main.a2l").string()), 0);
    const A2L::Block* measurement = file.find("MEASUREMENT");
    ASSERT_NE(measurement, nullptr);
    // The inner name is looked up from the parts folder, that of the including file, and not from
    // the folder of main.a2l.
    EXPECT_EQ(file.files().at(measurement->file), (folder.path() / "parts" / "meas.a2l").string());
    EXPECT_EQ(measurement->line, 2);

    // An error inside an include names that file.
    std::ofstream(folder.path() / "parts" / "meas.a2l") << "/begin MEASUREMENT r \"\"\n/end CHARACTERISTIC\n";
    // The same object parses again; at(0) below is the new error only because the earlier parse's
    // state was dropped.
    EXPECT_EQ(file.parse((folder.path() / "main.a2l").string()), 1000);
    EXPECT_EQ(file.messages().at(0).file, (folder.path() / "parts" / "meas.a2l").string());
    EXPECT_EQ(file.messages().at(0).line, 2);

    // A file that includes itself stops at the nesting bound.
    std::ofstream(folder.path() / "self.a2l") << "/include \"self.a2l\"\n";
    EXPECT_EQ(file.parse((folder.path() / "self.a2l").string()), 1003);
    // A missing main file gives code 1, unlike the 1002 of a missing include.
    EXPECT_EQ(file.parse((folder.path() / "absent.a2l").string()), 1);
}

TEST(A2lFileTest, BlockTokensStayTogetherAroundNestedBlocksAndIncludes) {
    vorn::testing_support::TempFolder folder;
    // MOD_PAR's own tokens are interrupted by a typed block, an untyped one and an include, and
    // continue after each.
    std::ofstream(folder.path() / "main.a2l")
        << "/begin PROJECT p \"\"\n/begin MODULE m \"\"\n"
           "/begin MOD_PAR \"pars\" VERSION \"V1\"\n"
           "  /begin MEMORY_SEGMENT Seg \"\" DATA /end MEMORY_SEGMENT\n"
           "  /begin CALIBRATION_METHOD \"m\" 1 /end CALIBRATION_METHOD\n"
           "  ECU \"AFTER\" /include \"tail.a2l\" SUPPLIER \"S\"\n"
           "/end MOD_PAR\n/end MODULE\n/end PROJECT\n";
    std::ofstream(folder.path() / "tail.a2l") << "EPK \"FROM-INCLUDE\"\n";
    A2L::File file;
    ASSERT_EQ(file.parse((folder.path() / "main.a2l").string()), 0);
    const A2L::Block* modPar = file.find("MOD_PAR");
    ASSERT_NE(modPar, nullptr);
    // The tokens of both inner blocks are absent, also those of CALIBRATION_METHOD, which is not
    // kept as a block. Those from the include stand where it was named.
    const std::vector<std::string_view> expected = {"pars", "VERSION", "V1",           "ECU",     "AFTER",
                                                    "EPK",  "FROM-INCLUDE", "SUPPLIER", "S"};
    EXPECT_EQ(file.tokens(*modPar), expected);
    EXPECT_EQ(file.token(*modPar, 99), "");
    const A2L::Block* segment = file.find("MEMORY_SEGMENT");
    ASSERT_NE(segment, nullptr);
    // An empty string still takes its place, so the tokens after it keep their index.
    EXPECT_EQ(file.tokens(*segment), (std::vector<std::string_view>{"Seg", "", "DATA"}));
    const auto identity = file.identity();
    const std::map<std::string, std::string> fields(identity.begin(), identity.end());
    EXPECT_EQ(fields.at("ECU"), "AFTER");
    EXPECT_EQ(fields.at("EPK"), "FROM-INCLUDE");
    EXPECT_EQ(fields.at("ModuleVersion"), "V1");
}

// The text in UTF-16 or UTF-32 of either byte order, with its mark.
std::string wideText(const std::string& ascii, int width, bool bigEndian) {
    std::string out;
    // Writes one unit of width bytes. For 0xFEFF at width 2 the shifts are 8 then 0 in big-endian
    // order, giving FE FF, and 0 then 8 in little-endian order, giving FF FE.
    auto unit = [&](uint32_t value) {
        for (int i = 0; i < width; ++i) {
            const int shift = 8 * (bigEndian ? width - 1 - i : i);
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    };
    unit(0xFEFF);
    for (unsigned char c : ascii) unit(c);
    return out;
}

TEST(A2lFileTest, WideTextWithAByteOrderMarkIsDecoded) {
    vorn::testing_support::TempFolder folder;
    for (int width : {2, 4})
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(std::to_string(width) + (bigEndian ? " BE" : " LE"));
            const std::string bytes = wideText(kValid, width, bigEndian);
            EXPECT_TRUE(A2L::startsWithWideByteOrderMark(bytes));
            const auto path = folder.path() / "wide.a2l";
            // Binary mode keeps the library from translating newline bytes, which would shift the
            // units after them.
            std::ofstream(path, std::ios::binary) << bytes;
            A2L::File file;
            ASSERT_EQ(file.parse(path.string()), 0);
            const A2L::Block* characteristic = file.find("CHARACTERISTIC");
            ASSERT_NE(characteristic, nullptr);
            EXPECT_EQ(file.token(*characteristic, 0), "Idle");
            EXPECT_EQ(characteristic->line, 13);
            A2L::File fromText;
            ASSERT_EQ(fromText.parseText(bytes, "wide.a2l"), 0);
            // The path through a file and the path through text in memory must decode alike.
            EXPECT_EQ(fromText.identity(), file.identity());
        }
    EXPECT_FALSE(A2L::startsWithWideByteOrderMark(kValid));
    // A UTF-8 mark is skipped and does not stick to the first word.
    A2L::File utf8;
    ASSERT_EQ(utf8.parseText("\xEF\xBB\xBF" + std::string(kValid), "bom.a2l"), 0);
    const auto identity = utf8.identity();
    const std::map<std::string, std::string> fields(identity.begin(), identity.end());
    // If the mark stuck to ASAP2_VERSION, the word would not be recognized and this field would be
    // missing.
    EXPECT_EQ(fields.at("Asap2Version"), "1.61");
}

TEST(A2lFileTest, NullOptionalErrorCarriesItsCode) {
    try {
        throw A2L::NullOptionalError();
    } catch (const A2L::Error& e) {
        // Caught through the base class, so the code has to travel with the exception.
        EXPECT_EQ(e.code(), 3003);
        EXPECT_STREQ(e.what(), "A2L::NullOptionalError");
    }
}

// A file rewritten in place while it is parsed (the main file, a wide one or
// an include) gives the result of the text that was there: whole, cut short,
// or empty; never a crash.
TEST(A2lFileTest, FilesRewrittenWhileTheyAreParsedGiveTheResultOfSomePrefix) {
    vorn::testing_support::TempFolder folder;
    std::ofstream(folder.path() / "main.a2l") << "/begin PROJECT p \"\"\n/include \"part.a2l\"\n/end PROJECT\n";
    const std::string module = "/begin MODULE m \"\" /begin MOD_PAR \"\" ECU \"INCLUDED\" /end MOD_PAR /end MODULE\n";
    // The rewritten file and the parsed one differ in the include case, where the main file stays
    // as it is while part.a2l changes.
    const struct {
        const char* name;
        const char* rewritten;
        const char* parsed;
        std::string content;
        const char* ecu;
    } cases[] = {
        {"plain", "plain.a2l", "plain.a2l", kValid, "ENGINE"},
        {"wide", "wide.a2l", "wide.a2l", wideText(kValid, 2, false), "ENGINE"},
        {"include", "part.a2l", "main.a2l", module, "INCLUDED"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string parsed = (folder.path() / c.parsed).string();
        A2L::File file;
        const auto race = vorn::testing_support::expectReadsSurviveRewrites(
            (folder.path() / c.rewritten).string(), c.content, [&](const std::string&) {
                // One File object serves all the reads of a case, so leftovers of a parse that was
                // cut short would show in the next outcome.
                const int code = file.parse(parsed);
                std::string outcome = std::to_string(code);
                if (!file.messages().empty()) outcome += " " + file.messages()[0].text;
                for (const auto& [key, value] : file.identity()) outcome += " " + key + "=" + value;
                return outcome;
            });
        // Code 0 followed directly by a field; an outcome with a remark would start with 4000
        // instead.
        EXPECT_EQ(race.whole.substr(0, 2), "0 ") << race.whole;
        // The ECU value proves that the content of the rewritten file was read.
        EXPECT_NE(race.whole.find(std::string("ECU=") + c.ecu), std::string::npos) << race.whole;
    }
}

}  // namespace
