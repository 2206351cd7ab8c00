/*
 * Checks the writer of DBC text, the line format that describes CAN buses, messages and signals.
 * The tests build databases from buses down to signals and compare the result with whole expected
 * texts, with single lines, or with what the canmatrix reader makes of the file. text(), write()
 * and writeFile() are three ways out of the same writer and have to give the same bytes. Lines
 * come in groups, not per message: messages with their signals, attribute definitions, defaults
 * and values, value descriptions, and signal value types last. The file tests work in a folder of
 * their own that DbcFileTest makes and removes.
 */
#include "app/base/intlog/DbcDatabase.h"

#include "app/base/intlog/CanTeleSupport.h"

#include "framework/core/FsPath.h"
#include "framework/core/String.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using namespace qvcore;

namespace {

// The last line ends in a line break too, and an empty string in the list stands for a blank line.
std::string joinLines(const std::vector<std::string>& lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
}

// These lines open the text of an empty database and of a full one alike; the empty string at the
// end is the blank line after the symbol list.
std::vector<std::string> headerLines() {
    std::vector<std::string> lines = {"VERSION \"\"", "", "NS_ :"};
    for (const char* symbol :
         {"NS_DESC_", "CM_", "BA_DEF_", "BA_", "VAL_", "CAT_DEF_", "CAT_", "FILTER", "BA_DEF_DEF_", "EV_DATA_",
          "ENVVAR_DATA_", "SGTYPE_", "SGTYPE_VAL_", "BA_DEF_SGTYPE_", "BA_SGTYPE_", "SIG_TYPE_REF_", "VAL_TABLE_",
          "SIG_GROUP_", "SIG_VALTYPE_", "SIGTYPE_VALTYPE_"})
        lines.push_back(std::string("\t") + symbol);
    lines.push_back("");
    return lines;
}

// These two definitions appear only if some message is written with GenMsg values. A database
// without messages, or with negative cycle times alone, leaves them out.
const char* const kGenMsgDefinitions[] = {
    "BA_DEF_ BO_ \"GenMsgCycleTime\" INT 0 0;",
    "BA_DEF_ BO_  \"GenMsgSendType\" ENUM  \"Cyclic\",\"not_used\",\"not_used\",\"not_used\",\"not_used\","
    "\"Cyclic\",\"not_used\",\"IfActive\",\"NoMsgSendType\";",
};

// The database of the telemetry example: one bus, one extended message.
void buildExample(DbcDatabase& db) {
    DbcBus* bus = db.addBus();
    bus->setName("Engine_CTele1");
    bus->addNodeNames({"Engine"});
    DbcMessage* message = bus->addMessage();
    message->setName("CTele1_M1");
    // The extended flag is part of the number that is written: 2147484160 is 0x80000200, the flag
    // in the top bit plus 0x200.
    message->setId(0x200 | DbcMessage::kExtendedFlag);
    message->setSize(8);
    // Engine is already a node of this bus, and naming it again adds no second one: the expected
    // BU_ line holds it once.
    message->setTransmitter("Engine");
    // What is not set here keeps its default, which the expected SG_ line shows: start bit 0,
    // little-endian (@1), unsigned (+), factor 1, offset 0 and minimum 0.
    DbcSignal* rpm = message->addSignal();
    rpm->name = "RPM";
    rpm->length = 16;
    rpm->maximum = 10000;
    rpm->unit = "rpm";
    rpm->valueDescriptions = {{0, "Off"}, {1, "On"}};
}

TEST(DbcDatabase, ExampleIsWrittenByteForByte) {
    DbcDatabase db;
    buildExample(db);
    std::vector<std::string> lines = headerLines();
    for (const char* line : {"BS_:", "", "BU_: Engine", "", "BO_ 2147484160 CTele1_M1: 8 Engine",
                             " SG_ RPM : 0|16@1+ (1,0) [0|10000] \"rpm\" Vector__XXX", "", ""})
        lines.push_back(line);
    lines.push_back("BA_DEF_  \"DBName\" STRING ;");
    lines.insert(lines.end(), std::begin(kGenMsgDefinitions), std::end(kGenMsgDefinitions));
    // The example sets no cycle time, yet its message gets a send type and a cycle time of 0. Only
    // a negative cycle time suppresses these two lines.
    for (const char* line :
         {"BA_DEF_DEF_  \"DBName\" \"\";", "BA_DEF_DEF_  \"GenMsgSendType\" \"Cyclic\";",
          "BA_DEF_DEF_  \"GenMsgCycleTime\" 0;", "BA_ \"DBName\" \"Engine_CTele1\";",
          "BA_ \"GenMsgSendType\" BO_ 2147484160 0;", "BA_ \"GenMsgCycleTime\" BO_ 2147484160 0;",
          "VAL_ 2147484160 RPM 0 \"Off\" 1 \"On\" ;"})
        lines.push_back(line);
    EXPECT_EQ(db.text(), joinLines(lines));
}

TEST(DbcDatabase, EmptyDatabaseHasNoMessageAttributes) {
    DbcDatabase db;
    std::vector<std::string> lines = headerLines();
    // Without a bus there is no BS_, BU_ or BO_ line, but the DBName definition, default and value
    // are still written, with an empty name.
    for (const char* line : {"", "", "BA_DEF_  \"DBName\" STRING ;", "BA_DEF_DEF_  \"DBName\" \"\";",
                             "BA_ \"DBName\" \"\";"})
        lines.push_back(line);
    EXPECT_EQ(db.text(), joinLines(lines));
}

// The part of the text between the BU_ line and the attribute groups.
std::string textOf(const DbcDatabase& db) { return db.text(); }

bool hasLine(const std::string& text, const std::string& line) {
    // The breaks on both sides make this match a whole line and not a part of a longer one. The
    // very first line of a text has no break before it and is not found.
    return text.find("\r\n" + line + "\r\n") != std::string::npos;
}

TEST(DbcDatabase, DummyNodesCycleTimesAndTwoBuses) {
    DbcDatabase db;
    DbcBus* first = db.addBus();
    first->setName("First");
    DbcMessage* plain = first->addMessage();  // no transmitter, no cycle time
    plain->setName("Plain");
    plain->setId(0x10);
    DbcMessage* silent = first->addMessage();
    silent->setName("Silent");
    silent->setId(0x11);
    // A negative cycle time means that the message gets no GenMsg lines, unlike Plain, which sets
    // none and is written with 0.
    silent->setCycleTime(-1);
    DbcMessage* timed = first->addMessage();
    timed->setName("Timed");
    timed->setId(0x12);
    timed->setCycleTime(50);
    timed->setCycleTime(20);  // replaces the earlier value
    first->messages().push_back(nullptr);  // skipped
    DbcBus* second = db.addBus();
    second->setName("Second");

    std::string text = textOf(db);
    EXPECT_TRUE(hasLine(text, "BU_: Vector__XXX"));
    EXPECT_TRUE(hasLine(text, "BO_ 16 Plain: 8 Vector__XXX"));
    EXPECT_TRUE(hasLine(text, "BA_ \"GenMsgSendType\" BO_ 16 0;"));
    EXPECT_TRUE(hasLine(text, "BA_ \"GenMsgCycleTime\" BO_ 16 0;"));
    EXPECT_TRUE(hasLine(text, "BO_ 17 Silent: 8 Vector__XXX"));
    // This one piece would occur in a send type line as well as in a cycle time line of 0, so its
    // absence rules out both.
    EXPECT_EQ(text.find("BO_ 17 0;"), std::string::npos);
    EXPECT_EQ(text.find("BO_ 17 -1;"), std::string::npos);
    EXPECT_TRUE(hasLine(text, "BA_ \"GenMsgCycleTime\" BO_ 18 20;"));
    EXPECT_EQ(text.find("BO_ 18 50;"), std::string::npos);
    // There is one DBName for the whole text, and the last bus gives it: the name of the first bus
    // appears nowhere.
    EXPECT_TRUE(hasLine(text, "BA_ \"DBName\" \"Second\";"));
    EXPECT_EQ(text.find("\"First\""), std::string::npos);
    // The message block of the first bus runs straight into the second bus.
    EXPECT_NE(text.find("BO_ 18 Timed: 8 Vector__XXX\r\nBS_:\r\n"), std::string::npos);
    // Three setCycleTime calls on two messages share one definition, and writing the text adds
    // none to the list for DBName or GenMsgSendType.
    EXPECT_EQ(db.attributeDefinitions().size(), 1u);
}

TEST(DbcDatabase, OnlyNegativeCycleTimesWriteNoGenMsgDefinitions) {
    DbcDatabase db;
    DbcMessage* message = db.addBus()->addMessage();
    // The message exists but has nothing to write for these attributes, so the definitions and
    // defaults must go as well, not just the BA_ lines.
    message->setCycleTime(-5);
    std::string text = db.text();
    EXPECT_EQ(text.find("GenMsg"), std::string::npos);
}

TEST(DbcDatabase, FloatingCycleTimeIsTruncated) {
    DbcDatabase db;
    DbcMessage* message = db.addBus()->addMessage();
    // setCycleTime takes whole numbers, so the real value is set through the attribute itself. The
    // line gets 99 for 99.9: cut off, not rounded to 100. The 0 before it is the id of a message
    // that was given none.
    CanDbAttributeValue value(int32_t(CanDbAttributeValue::Float));
    value.setReal(99.9);
    DbcAttributeDefinition* definition =
        db.attributeDefinition("GenMsgCycleTime", DbcObjectKind::Message, CanDbAttributeValue::Float);
    message->attributes().set(definition, value);
    EXPECT_TRUE(hasLine(db.text(), "BA_ \"GenMsgCycleTime\" BO_ 0 99;"));
}

TEST(DbcDatabase, SignalLinesValueTypesAndDescriptions) {
    DbcDatabase db;
    DbcMessage* message = db.addBus()->addMessage();
    message->setName("M");
    message->setId(7);
    DbcSignal* big = message->addSignal();
    big->name = "Big";
    big->startBit = 15;
    big->length = 12;
    // The two flags become the @0- of the SG_ line: 0 for big-endian and a minus for signed.
    big->flags = CanDbSignal::BigEndian | CanDbSignal::Signed;
    big->factor = 0.0000001;
    big->offset = -40;
    big->minimum = -1.5;
    big->maximum = 2.5;
    // The literal is split because a hexadecimal escape takes every hex digit that follows, and
    // the C would be read as one.
    big->unit = "\xc2\xb0" "C";  // UTF-8 bytes go out unchanged
    // Given as 7 then 2 but written as 2 then 7: descriptions come out in rising order of value,
    // with the quotes inside a text escaped by a backslash.
    big->valueDescriptions = {{7, "say \"hi\""}, {2, "two"}};
    message->signals().push_back(nullptr);
    DbcSignal* single = message->addSignal();
    single->name = "Single";
    single->valueType = CanDbSignal::FloatValue;
    DbcSignal* wide = message->addSignal();
    wide->name = "Wide";
    wide->valueType = CanDbSignal::DoubleValue;

    std::string text = db.text();
    EXPECT_NE(text.find("BO_ 7 M: 8 Vector__XXX\r\n"
                        " SG_ Big : 15|12@0- (1e-07,-40) [-1.5|2.5] \"\xc2\xb0" "C\" Vector__XXX\r\n"
                        " SG_ Single : 0|0@1+ (1,0) [0|0] \"\" Vector__XXX\r\n"
                        " SG_ Wide : 0|0@1+ (1,0) [0|0] \"\" Vector__XXX\r\n"),
              std::string::npos);
    EXPECT_TRUE(hasLine(text, "VAL_ 7 Big 2 \"two\" 7 \"say \\\"hi\\\"\" ;"));
    // A signal without descriptions gets no VAL_ line, and an integer signal no SIG_VALTYPE_ line,
    // as integer is what a reader assumes without one.
    EXPECT_EQ(text.find("VAL_ 7 Single"), std::string::npos);
    EXPECT_EQ(text.find("SIG_VALTYPE_ 7 Big"), std::string::npos);
    // The value types close the file.
    std::string tail = "SIG_VALTYPE_ 7 Single : 1;\r\nSIG_VALTYPE_ 7 Wide : 2;\r\n";
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Signals made in the room a message was given and past it, with null
// entries and a removed one among them: each is written in its place, and
// each goes (the sanitizer build checks how) when it is removed or its
// message is.
TEST(DbcDatabase, SignalsInAndPastTheirMessagesRoom) {
    struct Case {
        std::size_t reserved, added;
    };
    // The cases are no room at all, room for each signal but not for the null entry among them,
    // far more signals than room, and a pair too short for the removal at index 3.
    for (const Case& c : {Case{0, 3}, Case{4, 4}, Case{4, 9}, Case{1, 2}}) {
        SCOPED_TRACE(testing::Message() << c.added << " signals, room for " << c.reserved);
        DbcDatabase db;
        DbcMessage* message = db.addBus()->addMessage();
        message->setName("M");
        message->setId(9);
        message->reserveSignals(c.reserved);
        message->reserveSignals(c.reserved + 5);  // more room asked for after the first
        std::string expected = "BO_ 9 M: 8 Vector__XXX";
        for (std::size_t i = 0; i < c.added; ++i) {
            // The null goes in ahead of the second signal, so the list reads signal 0, null,
            // signal 1, signal 2, and the third signal sits at index 3.
            if (i == 1) message->signals().push_back(nullptr);
            DbcSignal* signal = message->addSignal();
            // The name is too long for the short-string buffer of the common standard libraries,
            // so it owns memory of its own, and a signal that is never destroyed shows up as a
            // leak.
            signal->name = "Signal_with_a_long_name_" + std::to_string(i);
            signal->length = uint16_t(i + 1);
            EXPECT_EQ(signal->message, message);
            if (i == 2) continue;  // removed below
            // The break stands in front of each signal line, so the expected text shows that
            // neither the null entry nor the removed signal leaves a blank line behind.
            expected += "\r\n SG_ " + signal->name + " : 0|" + std::to_string(i + 1) + "@1+ (1,0) [0|0] \"\" Vector__XXX";
        }
        // reset() destroys the signal but leaves its place in the list as a null entry, which the
        // writer then skips like the other one.
        if (c.added > 2) message->signals()[3].reset();  // the third signal, after the null entry
        EXPECT_NE(db.text().find(expected + "\r\n"), std::string::npos);
        // Clearing the list destroys the signals but not the message: its BO_ line stays, and it
        // can take new signals afterwards.
        message->signals().clear();
        EXPECT_NE(db.text().find("BO_ 9 M: 8 Vector__XXX\r\n"), std::string::npos);
        message->addSignal()->name = "Again";
        EXPECT_NE(db.text().find(" SG_ Again : "), std::string::npos);
    }
}

TEST(DbcDatabase, TransmitterFilesTheMessageUnderOneNode) {
    DbcDatabase db;
    DbcBus* bus = db.addBus();
    DbcMessage* a = bus->addMessage();
    DbcMessage* b = bus->addMessage();
    a->setTransmitter("Engine");
    b->setTransmitter("Engine");
    // A message belongs to one node at a time. Moving a to Gearbox takes it off Engine's list,
    // where b remains, and the repeated call below must not enter it twice. Nodes are made at
    // first mention and keep that order.
    a->setTransmitter("Gearbox");
    a->setTransmitter("Gearbox");
    ASSERT_EQ(bus->nodes().size(), 2u);
    EXPECT_EQ(bus->nodes()[0]->name, "Engine");
    EXPECT_EQ(bus->nodes()[0]->transmitted, std::vector<DbcMessage*>{b});
    EXPECT_EQ(bus->nodes()[1]->name, "Gearbox");
    EXPECT_EQ(bus->nodes()[1]->transmitted, std::vector<DbcMessage*>{a});
    EXPECT_EQ(a->transmitter(), "Gearbox");
}

TEST(DbcDatabase, NumbersAreShortestExactInPrintfStyle) {
    struct Case {
        double value;
        const char* text;
    };
    // A plain %g would cut 1234567 to six digits and give 1.23457e+06, and a fixed seventeen
    // digits would print 0.1 as 0.10000000000000001. The text wanted is the shortest that reads
    // back as the same double.
    const Case cases[] = {
        {0.1, "0.1"},      {0.000001, "1e-06"}, {100, "100"},         {0.0000001, "1e-07"},
        {2.5, "2.5"},      {1234567, "1234567"}, {0, "0"},            {-40, "-40"},
        {1e21, "1e+21"},   {0.5 * 0.1, "0.05"},  {0.1 * 1024, "102.4"}, {1.0 / 3, "0.3333333333333333"},
        {123456.5, "123456.5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(formatDbcNumber(c.value), c.text) << c.value;
        // Reading the text back must give the very same double, so the comparison is exact and has
        // no tolerance.
        EXPECT_EQ(std::strtod(formatDbcNumber(c.value).c_str(), nullptr), c.value);
    }
    // A factor scaled by a power of two keeps every digit.
    double scaled = 0.0123 * 64;
    EXPECT_EQ(std::strtod(formatDbcNumber(scaled).c_str(), nullptr), scaled);
}

// One word of a shell command: the temporary folder's name may hold spaces.
std::string shellWord(const std::string& text) {
    std::string out = "'";
    // A single quote cannot occur inside a single-quoted shell word. It closes the word, adds an
    // escaped quote and opens it again, so it's becomes 'it'\''s'.
    for (const char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Gives each file test an empty folder of its own, so a test can count the entries and notice a
// temporary file left behind by the writer.
class DbcFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name together keep tests that run at the same time out of
        // each other's folder.
        folder = std::filesystem::temp_directory_path() /
                 ("dbc-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
    }
    // GoogleTest calls this after a failed assertion too, so the folder goes whatever the outcome.
    void TearDown() override { std::filesystem::remove_all(folder); }

    static std::string readAll(const std::filesystem::path& path) {
        // Binary mode keeps the line breaks as they are in the file. A file that cannot be opened
        // reads as an empty string.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path folder;
};

TEST_F(DbcFileTest, WriteFileWritesTheTextAndReplacesAnOldFile) {
    DbcDatabase db;
    buildExample(db);
    std::filesystem::path path = folder / "tele.dbc";
    // The stream is a temporary, closed at the end of this statement, so the old content is in the
    // file before the writer replaces it.
    std::ofstream(path) << "old content that is longer than nothing";
    ASSERT_TRUE(db.writeFile(vorn::fromFsPath(path)));
    EXPECT_EQ(readAll(path), db.text());
    // One entry in the folder means that the writer left nothing besides the file itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(DbcFileTest, UnwritablePathIsReportedAndLeavesNoFile) {
    DbcDatabase db;
    buildExample(db);
    // The parent folder does not exist, and the writer must not make it: the count at the end
    // allows for taken.dbc alone.
    EXPECT_FALSE(db.writeFile(vorn::fromFsPath(folder / "missing" / "tele.dbc")));
    std::filesystem::path asFolder = folder / "taken.dbc";
    std::filesystem::create_directory(asFolder);
    // Here the parent exists but the name belongs to a folder. The write has to fail without
    // removing that folder or leaving a partly written file beside it.
    EXPECT_FALSE(db.writeFile(vorn::fromFsPath(asFolder)));
    EXPECT_TRUE(std::filesystem::is_directory(asFolder));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);
}

TEST_F(DbcFileTest, FailedStreamIsReported) {
    DbcDatabase db;
    std::ostringstream out;
    // The stream is bad before the first byte, so write() has to look at the state of the stream
    // to return false.
    out.setstate(std::ios::badbit);
    EXPECT_FALSE(db.write(out));
}

// A text of several hundred kilobytes, one attribute longer than any piece
// the writers hand on at once: the file and the stream get the same bytes
// as the text, every line whole and in its place.
TEST_F(DbcFileTest, LargeDatabaseIsTheSameTextByEveryWayOut) {
    DbcDatabase db;
    DbcBus& bus = *db.addBus();
    bus.setName("Big");
    bus.addNodeNames({"Ecu"});
    DbcAttributeDefinition* name = db.attributeDefinition("vorn_name", DbcObjectKind::Signal, CanDbAttributeValue::Text);
    DbcAttributeDefinition* flag =
        db.attributeDefinition("vorn_is_float_output", DbcObjectKind::Signal, CanDbAttributeValue::Integer);
    const int kMessages = 400, kSignals = 8;
    std::string longText(150000, 'x');
    // Since 997 is odd, the positions alternate between even and odd: a line feed at 0, a quote at
    // 997, a line feed at 1994. Both need treatment in a quoted DBC string.
    for (std::size_t i = 0; i < longText.size(); i += 997) longText[i] = i % 2 ? '"' : '\n';
    for (int m = 0; m < kMessages; ++m) {
        DbcMessage& message = *bus.addMessage();
        message.setName("Message_" + std::to_string(m));
        message.setId(uint32_t(0x100 + m));
        message.setTransmitter("Ecu");
        // None of these is negative, so every message gets its GenMsg lines. Message 399 has id
        // 0x100 + 399 = 655 and cycle time 399 % 50 = 49, the line looked for below.
        message.setCycleTime(m % 50);
        for (int s = 0; s < kSignals; ++s) {
            DbcSignal& signal = *message.addSignal();
            signal.name = "Signal_" + std::to_string(m) + "_" + std::to_string(s);
            signal.startBit = uint16_t(8 * s);
            signal.length = 8;
            signal.factor = 0.5 * (s + 1);
            signal.valueType = s == 3 ? CanDbSignal::FloatValue : CanDbSignal::IntegerValue;
            // Only signal 4 of message 123, whose id is 0x100 + 123 = 379, carries the long text;
            // the others repeat their own name.
            signal.attributes.set(name, CanDbAttributeValue(m == 123 && s == 4 ? longText : signal.name));
            signal.attributes.set(flag, CanDbAttributeValue(int64_t(s % 2)));
            if (s == 6) signal.valueDescriptions = {{0, "off"}, {1, "on \"really\""}};
        }
    }
    const std::string text = db.text();
    ASSERT_GT(text.size(), std::size_t(400000));
    auto count = [&](const std::string& piece) {
        std::size_t n = 0;
        for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
        return n;
    };
    // The break in front and the space behind make each piece match the start of one kind of line.
    // The symbols in the header follow a tab and are not counted.
    EXPECT_EQ(count("\r\nBO_ "), std::size_t(kMessages));
    EXPECT_EQ(count("\r\n SG_ "), std::size_t(kMessages * kSignals));
    EXPECT_EQ(count("\r\nBA_ \"vorn_name\" SG_ "), std::size_t(kMessages * kSignals));
    // Only signal 6 of a message has descriptions and only signal 3 is a float, so both kinds of
    // line come once per message.
    EXPECT_EQ(count("\r\nVAL_ "), std::size_t(kMessages));
    EXPECT_EQ(count("\r\nSIG_VALTYPE_ "), std::size_t(kMessages));
    EXPECT_TRUE(hasLine(text, "BA_ \"GenMsgCycleTime\" BO_ 655 49;"));
    // The expected value is built in two steps: a line feed becomes a space, as the record has to
    // stay on one line, and each quote then gets a backslash.
    std::string escaped = longText;
    for (char& c : escaped)
        if (c == '\n') c = ' ';
    std::string quoted;
    for (char c : escaped) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
    EXPECT_TRUE(hasLine(text, "BA_ \"vorn_name\" SG_ 379 Signal_123_4 \"" + quoted + "\";"));
    // The groups come in file order: the last message line before the first
    // attribute definition, the value types last.
    EXPECT_LT(text.find("BO_ 655 Message_399"), text.find("BA_DEF_ SG_"));
    EXPECT_LT(text.find("BA_ \"DBName\" \"Big\";"), text.find("BA_ \"GenMsgSendType\" BO_ 256 0;"));
    EXPECT_LT(text.rfind("VAL_ "), text.find("SIG_VALTYPE_ "));
    std::ostringstream stream;
    EXPECT_TRUE(db.write(stream));
    EXPECT_EQ(stream.str(), text);
    const std::filesystem::path path = folder / "big.dbc";
    ASSERT_TRUE(db.writeFile(vorn::fromFsPath(path)));
    EXPECT_EQ(readAll(path), text);
}

// Reads a written file back with python3-canmatrix, an independent DBC
// reader, and prints what it understood in a fixed form.
const char* const kCanmatrixScript = R"PY(
import sys
try:
    import canmatrix.formats
except ImportError:
    sys.exit(77)
db = canmatrix.formats.loadp_flat(sys.argv[1])
for frame in db.frames:
    print("frame", frame.arbitration_id.id, int(frame.arbitration_id.extended), frame.size,
          ",".join(frame.transmitters), frame.name, frame.cycle_time)
    for s in frame.signals:
        values = ",".join("%s=%s" % (k, s.values[k]) for k in sorted(s.values))
        print("signal", s.name, s.get_startbit(bit_numbering=1), s.size, int(s.is_little_endian),
              int(s.is_signed), float(s.factor), float(s.offset), float(s.min), float(s.max), s.unit, values)
    if len(sys.argv) > 2:
        decoded = frame.decode(bytearray.fromhex(sys.argv[2]))
        for name in decoded:
            print("raw", name, decoded[name].raw_value)
)PY";

// This round trip shows that a reader which shares no code with the writer sees the same layout.
// The file is checked for its fields, and a frame packed by placeBits for its values.
TEST_F(DbcFileTest, CanmatrixReadsBackWhatWasWritten) {
    DbcDatabase db;
    buildExample(db);
    DbcMessage* message = db.buses()[0]->messages()[0].get();
    message->setCycleTime(100);
    // A signed big-endian value spanning three bytes: bits 12..1 hold it,
    // most significant at bit 12 of byte 1.
    DbcSignal* big = message->addSignal();
    big->name = "Lambda";
    // Bit 20 is bit 4 of byte 2. Being big-endian, the twelve bits run down to bit 0 of that byte
    // and go on from bit 7 to bit 1 of byte 3.
    big->startBit = 20;
    big->length = 12;
    big->flags = CanDbSignal::BigEndian | CanDbSignal::Signed;
    big->factor = 0.001;
    big->offset = 1.5;
    big->minimum = -2;
    big->maximum = 3.5;
    big->unit = "lam";

    std::filesystem::path path = folder / "tele.dbc";
    std::filesystem::path script = folder / "read.py";
    std::ofstream(script) << kCanmatrixScript;
    ASSERT_TRUE(db.writeFile(vorn::fromFsPath(path)));
    // The frame is encoded here and decoded by canmatrix: RPM 258 and
    // Lambda -3, whose twelve bits span bytes 2 and 3.
    PayloadBits rpm{258};
    placeBits(rpm, 0, 16, false);
    PayloadBits lambda{static_cast<uint64_t>(int64_t{-3})};
    // In twelve bits -3 is 0xFFD. The top five bits give 0x1F in byte 2, and the other seven,
    // 1111101, end one bit above the bottom of byte 3 as 0xFA. The upper bits of the 64-bit value
    // are dropped.
    placeBits(lambda, 20, 12, true);
    std::string frame;
    // The signals occupy different bytes, so a plain OR joins them. The lowest byte comes first:
    // 258 is 0x0102 and starts the frame as 02 01.
    for (int i = 0; i < 8; ++i) frame += toStdString(hexByteText(static_cast<uint8_t>((rpm.value | lambda.value) >> (8 * i))));
    EXPECT_EQ(frame, "02011FFA00000000");
    // Error output joins the pipe, so a Python traceback appears in the message of a failed
    // assertion.
    std::string command = "/usr/bin/python3 " + shellWord(script.string()) + " " + shellWord(path.string()) + " " + frame + " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    // The status is read only after the output has been drained. 77 is the script's own exit code
    // for a missing canmatrix module, which skips the test instead of failing it.
    int status = ::pclose(pipe);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) GTEST_SKIP() << "python3-canmatrix is not installed";
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("frame 512 1 8 Engine CTele1_M1 100\n"), std::string::npos) << output;
    EXPECT_NE(output.find("signal RPM 0 16 1 0 1.0 0.0 0.0 10000.0 rpm 0=Off,1=On\n"), std::string::npos)
        << output;
    // The order is start bit, length, little-endian flag and signed flag, so 20 12 0 1 is a
    // big-endian signed value. The blank before the line break stands ahead of an empty list of
    // value descriptions.
    EXPECT_NE(output.find("signal Lambda 20 12 0 1 0.001 1.5 -2.0 3.5 lam \n"), std::string::npos) << output;
    EXPECT_NE(output.find("raw RPM 258\n"), std::string::npos) << output;
    // The raw value is the number before factor and offset; a reader that missed the sign would
    // print 4093 here.
    EXPECT_NE(output.find("raw Lambda -3\n"), std::string::npos) << output;
}

}  // namespace

namespace {

// Two buses with every kind of line: transmitters and none, cycle times of
// each kind, signals of both byte orders and all value types, attributes of
// text (with quotes, line breaks and tabs), integer and float kinds, value
// descriptions, a skipped signal, and numbers of every form the writer
// gives.
void buildVaried(DbcDatabase& db) {
    // The text of this database is recorded in data/varied.dbc, so a change to a name, a number or
    // the order of calls here needs a matching change there.
    DbcBus* engine = db.addBus();
    engine->setName("Engine_CTele1");
    engine->addNodeNames({"Engine", "Body"});
    DbcAttributeDefinition* name =
        db.attributeDefinition("vorn_name", DbcObjectKind::Signal, CanDbAttributeValue::Text);
    DbcAttributeDefinition* flag =
        db.attributeDefinition("vorn_is_float_output", DbcObjectKind::Signal, CanDbAttributeValue::Integer);
    DbcAttributeDefinition* gain =
        db.attributeDefinition("vorn_gain", DbcObjectKind::Signal, CanDbAttributeValue::Float);
    const double numbers[] = {0.1,   -40,      6513.5, 1e-7,  -1e21, 1e21,       1234567, 1.0 / 3,
                              65535, -0.0,     999999, 1e6,   123456.5, -32768.25, 5e-324, 0.000123};
    std::size_t next = 0;
    // The sixteen numbers go round in turn and each signal takes five: factor, offset, minimum,
    // maximum and gain. Five and sixteen share no divisor, so a field meets a different number
    // from signal to signal. The first signal gets 0.1, -40, 6513.5, 1e-7 and -1e21.
    auto number = [&] { return numbers[next++ % std::size(numbers)]; };
    for (int m = 0; m < 5; ++m) {
        DbcMessage* message = engine->addMessage();
        message->setName("CTele1_M" + std::to_string(m + 1));
        // Messages 1 and 3 are extended, the other three standard.
        message->setId(uint32_t(0x100 + m) | (m % 2 ? DbcMessage::kExtendedFlag : 0));
        message->setSize(uint16_t(m + 4));
        // Message 3 has no transmitter, so Body sends message 1 only and Engine sends 0, 2 and 4.
        if (m != 3) message->setTransmitter(m % 2 ? "Body" : "Engine");
        if (m == 1) message->setCycleTime(100);
        // Together with the line above this gives all three kinds: 100 for message 1, a negative
        // value for message 2, and none for the rest.
        if (m == 2) message->setCycleTime(-5);
        for (int s = 0; s < 3; ++s) {
            // The null entry stands between two real signals of the last message, where skipping
            // it must not disturb its neighbours.
            if (m == 4 && s == 1) message->signals().push_back(nullptr);
            DbcSignal* signal = message->addSignal();
            signal->name = "S" + std::to_string(m) + "_" + std::to_string(s);
            signal->startBit = uint16_t(8 * s + m);
            // The lengths are 4, 10 and 16 bits for the three signals of a message, the second
            // being the big-endian one.
            signal->length = uint16_t(4 + 6 * s);
            signal->flags = uint8_t((s == 1 ? CanDbSignal::BigEndian : 0) | (m % 3 == 0 ? CanDbSignal::Signed : 0));
            signal->valueType = s == 0   ? CanDbSignal::IntegerValue
                                : s == 1 ? CanDbSignal::FloatValue
                                         : CanDbSignal::DoubleValue;
            signal->factor = number();
            signal->offset = number();
            signal->minimum = number();
            signal->maximum = number();
            signal->unit = s == 2 ? "" : "km/h";
            // Quotes, a carriage return with line feed, and a tab in one text cover the characters
            // that the writer might have to change inside a quoted value.
            signal->attributes.set(name,
                                   CanDbAttributeValue(std::string("say \"") + signal->name + "\"\r\nnext\tline"));
            signal->attributes.set(flag, CanDbAttributeValue(int64_t(s % 2)));
            CanDbAttributeValue real(int32_t(CanDbAttributeValue::Float));
            real.setReal(number());
            signal->attributes.set(gain, real);
            // The float signal has no descriptions and so no VAL_ line. The others have a negative
            // value, a quoted text and an empty text.
            if (s != 1) signal->valueDescriptions = {{-1, "minus \"one\""}, {int64_t(m), "own"}, {300, ""}};
        }
    }
    DbcBus* second = db.addBus();
    second->setName("Second");
    DbcMessage* timed = second->addMessage();
    timed->setName("Timed");
    timed->setId(0x7FF);
    // A real cycle time as in FloatingCycleTimeIsTruncated, but in a database where setCycleTime
    // has been used on other messages before.
    CanDbAttributeValue cycle(int32_t(CanDbAttributeValue::Float));
    cycle.setReal(99.9);
    timed->attributes().set(
        db.attributeDefinition("GenMsgCycleTime", DbcObjectKind::Message, CanDbAttributeValue::Float), cycle);
    DbcSignal* plain = timed->addSignal();
    plain->name = "Plain";
}

}  // namespace

// The whole text of a database of every kind of line, as the writer has
// always written it (data/varied.dbc), by each way out of the writer.
TEST(DbcDatabase, VariedDatabaseIsWrittenByteForByte) {
    // The path is relative, so the test has to run in the folder that holds data; otherwise the
    // assertion below stops it and names the file.
    std::ifstream in("data/varied.dbc", std::ios::binary);
    ASSERT_TRUE(in) << "data/varied.dbc";
    // The extra parentheses around the first iterator keep C++ from reading this line as the
    // declaration of a function.
    const std::string recorded((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DbcDatabase db;
    buildVaried(db);
    EXPECT_EQ(db.text(), recorded);
    std::ostringstream stream;
    EXPECT_TRUE(db.write(stream));
    EXPECT_EQ(stream.str(), recorded);
    // This test does not use DbcFileTest, so it makes its own name in the temporary folder, with
    // the process id in it, and removes the file itself.
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("dbc-varied-" + std::to_string(::getpid()) + ".dbc");
    ASSERT_TRUE(db.writeFile(vorn::fromFsPath(file)));
    std::ifstream written(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>()), recorded);
    std::filesystem::remove(file);
}
