// The sequencer environment: variables and their signals, macro expansion
// with its functions, numbers from macros and the serial port names.

#include "app/base/sequencer/SequencerEnv.h"

#include "framework/core/GuardedPtr.h"
#include "framework/services/ports/SerialPortAsync.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Copies up to the first zero byte, while the buffer returned by utf8_str() is still alive.
std::string utf8(const String& text) { return std::string(text.utf8_str().data()); }

// Records what the environment signals, in order.
struct SignalLog : GuardedObject {
    // A log hears only what is signalled after it is made, so a test that creates one in its body
    // does not see the variables set by the fixture. Entries are "changed name=value" for a single
    // variable, "all" for the list, and a trace gets " timed" when its flag is set.
    explicit SignalLog(SequencerEnv& env) {
        env.variableChanged.connect([this](const String& name, const Variant& value) {
            events.push_back("changed " + utf8(name) + "=" + utf8(value.toString()));
        }, this);
        env.variablesChanged.connect([this] { events.push_back("all"); }, this);
        env.traceRequested.connect([this](const String& text, bool withTime) {
            events.push_back("trace " + utf8(text) + (withTime ? " timed" : ""));
        }, this);
        env.clearTraceRequested.connect([this] { events.push_back("clear"); }, this);
    }
    std::vector<std::string> events;
};

// Starts each test with ten variables covering text, bytes, signed and unsigned integers, a bool
// and a real. The listing test spells out these names, so adding or renaming one here changes its
// expected result.
class SequencerEnvTest : public ::testing::Test {
protected:
    SequencerEnvTest() {
        env.setVariable("text", Variant(String("abc")));
        env.setVariable("five", Variant(String("5")));
        env.setVariable("bytes", Variant(std::vector<uint8_t>{0x0A, 0xFF}));
        env.setVariable("four", Variant(std::vector<uint8_t>{1, 2, 3, 4}));
        env.setVariable("i32", Variant(int32_t(255)));
        env.setVariable("neg", Variant(int32_t(-1)));
        env.setVariable("u64", Variant(uint64_t(0x1234)));
        env.setVariable("yes", Variant(true));
        env.setVariable("real", Variant(2.5));
        env.setVariable("count", Variant(String("0x10")));
    }
    std::string expand(const char* text, bool* ok = nullptr) {
        bool expanded = false;
        const std::string result = utf8(env.expandMacros(text, &expanded));
        if (ok) *ok = expanded;
        return result;
    }
    // Returns the message of a std::runtime_error so tests can compare wording. Other exception
    // types are not caught and fail the test.
    std::string thrownBy(const char* text) {
        try {
            bool ok = false;
            env.expandMacros(text, &ok);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "nothing thrown";
    }
    // Must stay above env, which is bound to the held object when the members are initialized in
    // declaration order.
    RCPtr<SequencerEnv> envHolder{new SequencerEnv};
    SequencerEnv& env = *envHolder;
};

struct ExpandCase {
    const char* text;
    bool ok;
    std::string result;
};

TEST_F(SequencerEnvTest, ExpandsMacrosInOneScan) {
    // A lone $ is dropped, but one at the very end is an error, and so is an unclosed macro. An
    // error empties the whole result: "cost$" does not give "cost". An unknown name is no error
    // and expands to nothing. In "$$(five)x" the first $ is dropped and the second opens the
    // macro, giving "5x". Parentheses are paired, so in "$(@size(text)" the single ) closes the
    // function and the macro stays open.
    const ExpandCase cases[] = {
        {"Value is $(five)", true, "Value is 5"},
        {"Value is $(nope)", true, "Value is "},
        {"a$b", true, "ab"},
        {"$$(five)$", false, ""},
        {"$$(five)x", true, "5x"},
        {"cost$", false, ""},
        {"$(five", false, ""},
        {"$(@size(text)", false, ""},
        {"$(@size(text))/$(@size(four))", true, "3/4"},
        {"$()", true, ""},
        {"no macros at all", true, "no macros at all"},
        {"", true, ""},
    };
    for (const ExpandCase& c : cases) {
        SCOPED_TRACE(c.text);
        bool ok = !c.ok;
        EXPECT_EQ(expand(c.text, &ok), c.result);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST_F(SequencerEnvTest, FunctionsGiveSizeAndHexByValueKind) {
    // size counts bytes for a byte array and characters of the text form otherwise, so 255 gives
    // 3. hexstr pads integers to the width of their type, 8 digits for 32 bits and 16 for 64,
    // while text and reals pass unchanged. The nested case measures "0x000000FF", which is 10
    // characters. With a space before the @ the macro is no function call but an unknown name, so
    // it expands to nothing.
    const std::pair<const char*, const char*> cases[] = {
        {"$(@size(text))", "3"},
        {"$(@size(four))", "4"},
        {"$(@size(i32))", "3"},
        {"$(@size( nope ))", "0"},
        {"$(@hexstr(bytes))", "0AFF"},
        {"$(@hexstr(i32))", "0x000000FF"},
        {"$(@hexstr(neg))", "0xFFFFFFFF"},
        {"$(@hexstr(u64))", "0x0000000000001234"},
        {"$(@hexstr(yes))", "0x01"},
        {"$(@hexstr(text))", "abc"},
        {"$(@hexstr(real))", "2.5"},
        {"$(@size ( @hexstr(i32) ) )", "10"},
        {"$( @size(text))", ""},
    };
    for (const auto& [text, result] : cases) {
        SCOPED_TRACE(text);
        bool ok = false;
        EXPECT_EQ(expand(text, &ok), result);
        EXPECT_TRUE(ok);
    }
}

TEST_F(SequencerEnvTest, FunctionErrorsLeaveTheExpansion) {
    EXPECT_EQ(thrownBy("$(@foo(x))"), "Undefined function 'foo'");
    EXPECT_EQ(thrownBy("$(@size)"), "Syntax error, expected opening parenthesis in function expression '@size'");
    EXPECT_EQ(thrownBy("$(@size(x)"), "nothing thrown");  // unclosed macro: ok false, nothing evaluated
    // expandMacros() turns away an unclosed macro before evaluating it, so the missing parenthesis
    // of the function itself is reached by calling evaluateFunction() directly.
    EXPECT_THROW(env.evaluateFunction("@size(x", false), std::runtime_error);
    try {
        env.evaluateFunction("@size(x", false);
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Syntax error, expected closing parenthesis in function expression '@size(x'");
    }
    // Deep nesting from outside text is an error, not a crash.
    std::string deep = "$(";
    for (int i = 0; i < 5000; ++i) deep += "@size(";
    deep += "text";
    // 5000 parentheses close the functions and one more closes the macro. With one too few the
    // macro would count as unclosed and the nesting would not be reached.
    deep.append(5001, ')');
    EXPECT_NE(thrownBy(deep.c_str()).find("nested too deeply"), std::string::npos);
}

TEST_F(SequencerEnvTest, VariableIsStrictAndLookupLenient) {
    auto message = [this](const char* name) -> std::string {
        try {
            env.variable(name);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "nothing thrown";
    };
    EXPECT_EQ(message(""), "Cannot access empty variable names");
    EXPECT_EQ(message("nope"), "Variable 'nope' does not exist");
    // Strictness reaches into function arguments: variable() throws for the unknown inner name,
    // while lookup() below takes it as empty and gives size 0.
    EXPECT_EQ(message("@size(nope)"), "Variable 'nope' does not exist");
    EXPECT_EQ(env.variable("@size(text)"), Variant(int32_t(3)));
    EXPECT_EQ(env.variable("five"), Variant(String("5")));
    EXPECT_EQ(env.lookup("nope").type(), Variant::Null);
    EXPECT_EQ(env.lookup("").type(), Variant::Null);
    EXPECT_EQ(env.lookup("@size(nope)"), Variant(int32_t(0)));
}

TEST_F(SequencerEnvTest, SetVariableSignalsOnlyRealChangesButAlwaysTheList) {
    SignalLog log(env);
    // Six calls give seven events. The same text again signals only the list. The number 5 in
    // place of the text "5" counts as a change of type although both print alike, and repeating it
    // does not. A new variable holding a null value signals no change, and removing a name that
    // does not exist still signals the list.
    env.setVariable("five", Variant(String("5")));
    env.setVariable("five", Variant(int32_t(5)));
    env.setVariable("five", Variant(int32_t(5)));
    env.setVariable("new", Variant());
    env.removeVariable("new");
    env.removeVariable("never");
    EXPECT_EQ(log.events, (std::vector<std::string>{"all", "changed five=5", "all", "all", "all", "all", "all"}));
    EXPECT_FALSE(env.hasVariable("new"));
    EXPECT_EQ(env.variable("five").type(), Variant::Int32);
}

TEST_F(SequencerEnvTest, NamesStaySortedForListing) {
    env.setVariable("Zeta", Variant(1));
    env.setVariable("alpha", Variant(2));
    env.removeVariable("real");
    std::vector<std::string> names;
    for (int i = 0; i < env.variableCount(); ++i) names.push_back(utf8(env.variableName(i)));
    // Capitals sort before small letters, so "Zeta" leads. Ten fixture names plus two minus "real"
    // make eleven.
    EXPECT_EQ(names, (std::vector<std::string>{"Zeta", "alpha", "bytes", "count", "five", "four", "i32", "neg",
                                               "text", "u64", "yes"}));
    // An index outside 0 to count - 1, here one below and one above, gives an empty name instead
    // of an error.
    EXPECT_EQ(utf8(env.variableName(-1)), "");
    EXPECT_EQ(utf8(env.variableName(env.variableCount())), "");
}

TEST_F(SequencerEnvTest, ExpandsToIntegers) {
    struct Case {
        const char* text;
        unsigned int value;
        bool ok;
    };
    // Expansion comes first, then the number is read: "1$(five)" becomes "15", and "0x10" is read
    // as hexadecimal 16. Empty text counts as 0 and succeeds, also when an unknown name produced
    // it. Failures return 0 as well, so only the flag tells them apart.
    const Case cases[] = {
        {"$(five)", 5, true}, {"$(count)", 16, true}, {"1$(five)", 15, true}, {"", 0, true},
        {"$(nope)", 0, true},
        {"cost$", 0, false},   {"abc", 0, false},     {"-3", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts as the opposite of the expected flag, so a call that leaves it untouched is
        // noticed.
        bool ok = !c.ok;
        const unsigned int value = env.expandToInteger(c.text, &ok);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST_F(SequencerEnvTest, SerialPortNamesLiveInVariables) {
    SignalLog log(env);
    EXPECT_EQ(utf8(env.serialPortName(1)), "");
    // Without a name there is no port object to hand out.
    EXPECT_EQ(env.serialPort(1), nullptr);
    env.setSerialPortName(1, "/dev/ttyS7");
    EXPECT_EQ(utf8(env.variable("env.ports.serial1.name").toString()), "/dev/ttyS7");
    // Writing the variable directly works as well as the setter, since the name is read back from
    // it.
    env.setVariable("env.ports.serial12.name", Variant(String("COM12")));
    EXPECT_EQ(utf8(env.serialPortName(12)), "COM12");
    const auto port = env.serialPort(1);
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->isOpen());
    // An unopened port is made anew on each request, as the steps open it.
    EXPECT_NE(env.serialPort(1), nullptr);
    const std::size_t before = log.events.size();
    env.setSerialPortName(1, "/dev/ttyS7");
    // Setting the same port name is dropped entirely, without even the list signal that
    // setVariable() sends for an unchanged value.
    EXPECT_EQ(log.events.size(), before);
    SerialPortBase::Settings settings;
    settings.baud = 19200;
    // Settings can be stored for a port that has no name yet. A port without stored settings, such
    // as 4, reports the defaults.
    env.setSerialPortSettings(3, settings);
    EXPECT_EQ(env.serialPortSettings(3).baud, 19200u);
    EXPECT_EQ(env.serialPortSettings(4).baud, SerialPortBase::Settings().baud);
    EXPECT_EQ(env.canPort(2).get(), nullptr);
}

// A pseudo-terminal stands in for a serial device.
struct PseudoTerminal {
    // The slave's name is taken only after access is granted and the pair unlocked. If a step
    // fails, device stays empty, which the test checks before using it.
    PseudoTerminal() : master(posix_openpt(O_RDWR | O_NOCTTY)) {
        if (master >= 0 && grantpt(master) == 0 && unlockpt(master) == 0) device = ptsname(master);
    }
    ~PseudoTerminal() {
        if (master >= 0) close(master);
    }
    int master;
    std::string device;
};

TEST_F(SequencerEnvTest, RenamingASerialPortClosesItButTheSameNameDoesNot) {
    PseudoTerminal terminal;
    ASSERT_FALSE(terminal.device.empty());
    SerialPortBase::Settings settings;
    settings.baud = 9600;
    env.setSerialPortSettings(2, settings);
    env.setSerialPortName(2, String(terminal.device.c_str()));
    const auto port = env.serialPort(2);
    ASSERT_NE(port, nullptr);
    ASSERT_EQ(port->open(terminal.device, env.serialPortSettings(2)), ErrorNone);
    ASSERT_TRUE(port->isOpen());
    // Repeating the name must leave the connection alone, since a step may set it again while the
    // port is in use.
    env.setSerialPortName(2, String(terminal.device.c_str()));
    EXPECT_TRUE(port->isOpen());
    EXPECT_EQ(env.serialPort(2), port);  // an open port is kept across requests
    env.setSerialPortName(2, "/dev/null-port");
    EXPECT_FALSE(port->isOpen());
    // The test still holds the old port, closed but alive, so its address cannot be reused and the
    // comparison does prove a different object.
    EXPECT_NE(env.serialPort(2), port);
}

TEST_F(SequencerEnvTest, TraceRequestsCarryTheTime) {
    SignalLog log(env);
    // The one-argument call asks for the time, which shows as the "timed" mark in the log.
    env.trace("hello");
    env.clearTrace();
    EXPECT_EQ(log.events, (std::vector<std::string>{"trace hello timed", "clear"}));
}

}  // namespace
}  // namespace vorn
