// The run process step with real child programs: shell scripts in a
// temporary folder that exit with a code, die of a signal, write a lot or
// little, or ignore the request to close; the argument vector the step
// makes; and the failures before anything starts.
#include "app/base/sequencer/SeqProcessItems.h"
#include "app/base/sequencer/tests/SequencerFixture.h"

#include "framework/core/FsPath.h"
#include "framework/services/system/Process.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vorn::seq_tests {
namespace {

using namespace std::chrono_literals;
using testing_support::runLoopUntil;

struct ProcessRun {
    ProcessRun() {
        step = new SeqItemRunProcess(s.model.get());
        item = step;
        step->setName(String("Proc"));
        s.model->appendItem(item);
    }
    // A shell script of that body, executable, in the folder.
    String script(const std::string& name, const std::string& body) {
        folder.put(name, "#!/bin/sh\n" + body + "\n");
        ::chmod(folder.file(name).c_str(), 0755);
        return fromNativePath(folder.file(name));
    }
    // Runs the step to its end.
    bool run() {
        s.controller->runSingle(s.model->indexOf(step));
        return runLoopUntil([this] { return !s.controller->running(); }, 30s);
    }
    std::string message() const { return utf8(step->resultMessage()); }

    testing_support::TempFolder folder{"seq-process"};
    Sequencer s;
    SeqItemRunProcess* step = nullptr;
    SeqItemPtr item;
};

TEST(SeqRunProcess, TheExitOrTheEndOfTheChildDecidesTheStep) {
    struct Case {
        const char* body;
        SeqValueCheckMethod method;
        int check;
        SeqItemState state;
        const char* message;
    } cases[] = {
        {"exit 0", SeqValueCheckMethod::EqualTo, 0, SeqItemState::Passed, ""},
        {"exit 1", SeqValueCheckMethod::EqualTo, 0, SeqItemState::Failed, "Process returned an unexpected exit code: (1)"},
        {"exit 255", SeqValueCheckMethod::EqualTo, 0, SeqItemState::Failed,
         "Process returned an unexpected exit code: (255)"},
        {"exit 3", SeqValueCheckMethod::None, 0, SeqItemState::Passed, ""},
        {"exit 2", SeqValueCheckMethod::GreaterThan, 1, SeqItemState::Passed, ""},
        {"kill -SEGV $$", SeqValueCheckMethod::None, 0, SeqItemState::Failed,
         "Process did not finish normally: process crashed, with exception code 0xC000000B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ProcessRun r;
        r.step->setProgram(r.script("child.sh", c.body));
        r.step->setCheckMethod(c.method);
        r.step->setCheckCode(c.check);
        ASSERT_TRUE(r.run());
        EXPECT_EQ(r.step->state(), c.state);
        if (*c.message) {
            EXPECT_EQ(r.message(), c.message);
        }
    }
}

TEST(SeqRunProcess, OutputGoesToTheTraceTheBoundedVariableAndTheWholeFile) {
    ProcessRun r;
    r.step->setProgram(r.script("lines.sh", "printf 'one\\r\\n'"));
    ASSERT_TRUE(r.run());
    EXPECT_TRUE(std::find(r.s.traces.begin(), r.s.traces.end(), "one") != r.s.traces.end());

    ProcessRun two;
    two.step->setProgram(two.script("two.sh", "printf 'x\\ny\\n'"));
    two.step->setOutputVariable(String("out"));
    ASSERT_TRUE(two.run());
    EXPECT_TRUE(std::find(two.s.traces.begin(), two.s.traces.end(), "x\ny") != two.s.traces.end());
    EXPECT_EQ(two.s.env->lookup(String("out")).toString(), String("x\ny\n"));

    // The child writes 2 MiB, waits on a pipe of the test's until the step
    // has taken all of that in, then writes 1 MiB more: the variable, full by
    // then, takes none of the last part however the output was cut into
    // chunks, while the file takes every byte.
    ProcessRun big;
    const std::string gate = big.folder.file("gate");
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    big.step->setProgram(big.script("big.sh", "head -c 2097152 /dev/zero | tr '\\0' 'a'\nread go < '" + gate +
                                                  "'\nhead -c 1048576 /dev/zero | tr '\\0' 'a'"));
    big.step->setOutputVariable(String("out"));
    big.step->setOutputFile(String::FromUTF8(big.folder.file("capture.txt").c_str()));
    big.s.controller->runSingle(big.s.model->indexOf(big.step));
    const auto traced = [&] {
        std::size_t n = 0;
        for (const std::string& t : big.s.traces)
            if (!t.empty() && t.find_first_not_of('a') == std::string::npos) n += t.size();
        return n;
    };
    ASSERT_TRUE(runLoopUntil([&] { return traced() >= 2097152u; }, 30s));
    {
        std::ofstream open(gate);
        open << "go\n";
    }
    ASSERT_TRUE(runLoopUntil([&] { return !big.s.controller->running(); }, 30s));
    EXPECT_EQ(big.step->state(), SeqItemState::Passed) << big.message();
    EXPECT_EQ(traced(), 3145728u);
    const std::size_t held = big.s.env->lookup(String("out")).toString().length();
    EXPECT_EQ(held, SeqItemRunProcess::kCaptureLimit);
    EXPECT_EQ(big.folder.get("capture.txt").size(), 3145728u);
}

// The capture file may lie in folders named beyond ASCII, or in one whose
// name is no UTF-8 as a file list shows it; the program may be named so too.
TEST(SeqRunProcess, TheOutputFileAndProgramMayBeNamedBeyondAscii) {
    for (const char* name : {"Übung ø/kalibrierung-é.txt", "zweite-ß日本/café 日本.log", "caf\xE9 \xFF/capture.txt"}) {
        SCOPED_TRACE(name);
        ProcessRun r;
        const std::filesystem::path file = r.folder.path() / name;
        std::filesystem::create_directories(file.parent_path());
        r.step->setProgram(r.script("child é 日本.sh", "printf 'one ø'"));
        r.step->setOutputFile(fromNativePath(file.string()));
        ASSERT_TRUE(r.run());
        EXPECT_EQ(r.step->state(), SeqItemState::Passed) << r.message();
        EXPECT_EQ(r.folder.get(name), "one ø");
    }
}

TEST(SeqRunProcess, CancelClosesTheChildOrKillsItAfterTheDelay) {
    EXPECT_EQ(SeqItemRunProcess::kDefaultKillDelayMs, 10000);
    struct Case {
        const char* body;
        const char* message;
    } cases[] = {
        {"sleep 30 &", "Process closed"},
        {"trap '' TERM", "Process killed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        ProcessRun r;
        r.step->setKillDelay(300);
        // The child says when its shell has got as far as the line above, so
        // the close request meets a child that has set its trap.
        const std::string ready = r.folder.file("ready");
        r.step->setProgram(r.script("stubborn.sh", std::string(c.body) + "\n: > '" + ready +
                                                       "'\nwhile true; do sleep 0.05; done"));
        r.s.controller->runSingle(r.s.model->indexOf(r.step));
        ASSERT_TRUE(runLoopUntil([&] { return r.folder.exists("ready"); }));
        ASSERT_TRUE(r.step->process() && r.step->process()->isRunning());
        r.s.controller->cancel();
        ASSERT_TRUE(runLoopUntil([&] { return !r.s.controller->running(); }, 20s));
        EXPECT_EQ(r.step->state(), SeqItemState::Canceled);
        EXPECT_TRUE(r.s.traced(c.message)) << r.message();
    }
}

TEST(SeqRunProcess, TheChildGetsTheArgumentsAsWordsWithNoShell) {
    ProcessRun r;
    const String echo = r.script("args.sh", "for a in \"$@\"; do printf '[%s]' \"$a\"; done");
    r.step->setProgram(echo);
    r.s.env->setVariable(String("who"), Variant(String("a; rm -rf x")));
    r.step->setArguments(String::FromUTF8("one \"two words\" 'it''s' back\\ slash $(who)"));
    r.step->setOutputVariable(String("out"));
    ASSERT_TRUE(r.run());
    EXPECT_EQ(utf8(r.s.env->lookup(String("out")).toString()), "[one][two words][its][back slash][a; rm -rf x]");

    // A script runs through /bin/sh; a relative program is the executable's
    // folder's.
    r.step->setBatch(true);
    const std::vector<String> line = r.step->commandLine(String("tool.sh"), {String("-v")});
    ASSERT_EQ(line.size(), 3u);
    EXPECT_EQ(line[0], String("/bin/sh"));
    EXPECT_EQ(utf8(line[1]), std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/tool.sh");
    EXPECT_EQ(line[2], String("-v"));
}

TEST(SeqRunProcess, FailuresBeforeTheStartNameTheirField) {
    struct Case {
        const char* program;
        const char* arguments;
        const char* outputFile;
        const char* start;
    } cases[] = {
        {"/bin/true", "", "$(", "Failed to process macros in output file name: "},
        {"$(", "", "", "Failed to process macros in program name: "},
        {"/bin/true", "$(", "", "Failed to process macros in arguments: "},
        {"/bin/true", "\"open", "", "Failed to start process: "},
        {"/no/such/program", "", "", "Failed to start process: "},
        {"/bin/true", "", "/no/such/folder/out.txt", "Failed to open process capture output file:\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.program + std::string(" ") + c.arguments + " " + c.outputFile);
        ProcessRun r;
        r.step->setProgram(String(c.program));
        r.step->setArguments(String(c.arguments));
        r.step->setOutputFile(String(c.outputFile));
        ASSERT_TRUE(r.run());
        EXPECT_EQ(r.step->state(), SeqItemState::Failed);
        EXPECT_EQ(r.message().rfind(c.start, 0), 0u) << r.message();
    }
}

}  // namespace
}  // namespace vorn::seq_tests
