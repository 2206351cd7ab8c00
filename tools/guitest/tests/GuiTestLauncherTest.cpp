/*
 * Runs the launcher as a shell command and judges it from outside, by its exit status, its
 * captured output and what it leaves on disk and in /proc. A test makes a temporary folder, builds
 * a command line from launcher() and passes it to run(), which hands back an Outcome; where the
 * command prints values joined by bars, field() picks them apart. The tests about separation start
 * two runs from two threads and compare the results after both have joined. Such runs share one
 * folder, so they need different names.
 */
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using vorn::testing_support::TempFolder;

struct Outcome {
    // Stays -1 when the shell did not exit normally, a value no exit status can take.
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command line with its output in files of the folder.
Outcome run(const TempFolder& folder, const std::string& name, const std::string& command) {
    // The name decides the files, so runs that overlap must not share one; a later run may reuse a
    // name, since the redirection empties the files first.
    const std::string out = folder.file(name + ".out"), err = folder.file(name + ".err");
    // Input comes from /dev/null, so a program that reads cannot wait on the terminal of the test.
    const int raw = std::system((command + " >'" + out + "' 2>'" + err + "' </dev/null").c_str());
    Outcome result;
    // std::system gives a wait status, not an exit code, and WEXITSTATUS means something only when
    // WIFEXITED holds.
    result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    result.out = folder.get(name + ".out");
    result.err = folder.get(name + ".err");
    return result;
}

std::string launcher() { return std::string("'") + GUI_TEST_LAUNCHER + "'"; }

// Index counts from 0. The last field carries the newline of echo, which is cut off:
// field(":5|/tmp/h\n", 1) gives "/tmp/h".
std::string field(const std::string& text, int index) {
    std::istringstream in(text);
    std::string word;
    for (int i = 0; i <= index && std::getline(in, word, '|'); ++i) {
    }
    while (!word.empty() && word.back() == '\n') word.pop_back();
    return word;
}

TEST(GuiTestLauncher, EachProgramHasAServerAndFoldersOfItsOwnThatGoAfterIt) {
    TempFolder folder("launcher");
    // The inner script is in single quotes, so its variables are expanded by the sh that the
    // launcher starts and not by the outer shell. The tests after echo are joined by &&, so status
    // 0 means that the socket, the HOME folder and a filled authority file were all there while
    // the program ran. ${DISPLAY#:} makes ":7" into "7" for the socket name X7.
    const std::string show =
        launcher() + " sh -c 'echo \"$DISPLAY|$HOME|$XDG_CONFIG_HOME|$XDG_RUNTIME_DIR|$XAUTHORITY|$CALVIX_XVFB_PID\"; "
                     "test -S /tmp/.X11-unix/X${DISPLAY#:} && test -d \"$HOME\" && test -s \"$XAUTHORITY\"'";
    Outcome first, second;
    // Each thread fills an Outcome of its own, which is read only after the join, so no lock is
    // needed.
    std::thread a([&] { first = run(folder, "a", show); });
    std::thread b([&] { second = run(folder, "b", show); });
    a.join();
    b.join();
    ASSERT_EQ(first.status, 0) << first.err;
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(field(first.out, 0), field(second.out, 0));
    EXPECT_NE(field(first.out, 1), field(second.out, 1));
    for (const Outcome* r : {&first, &second}) {
        EXPECT_EQ(field(r->out, 2), field(r->out, 1) + "/.config");
        EXPECT_FALSE(fs::exists(field(r->out, 1))) << "the temporary HOME stays after the program";
        EXPECT_FALSE(fs::exists(field(r->out, 3)));
        // The server's process, not its socket: another launcher running
        // beside this test may take the same display number at once.
        const std::string pid = field(r->out, 5);
        // An empty pid would give a path that opens nothing, and the check below would then pass
        // without looking at a process.
        ASSERT_FALSE(pid.empty());
        std::string command;
        // When the process is gone the file does not open and command stays empty, which passes. A
        // pid taken over by another program passes too, as its name differs.
        std::ifstream(std::string("/proc/") + pid + "/comm") >> command;
        EXPECT_NE(command, "Xvfb") << "the server outlives the program";
    }
}

// Temporary files of one program never meet another's: each has a TMPDIR
// of its own, gone with it, as do programs run without a display.
TEST(GuiTestLauncher, EachProgramHasATemporaryFolderOfItsOwnWithOrWithoutADisplay) {
    TempFolder folder("launcher");
    // ${DISPLAY-none} prints "none" only when DISPLAY is unset; a variable that is set but empty
    // would print as an empty field.
    const std::string show = " sh -c 'echo \"$TMPDIR|$HOME|$XDG_RUNTIME_DIR|${DISPLAY-none}|$XDG_STATE_HOME\"; "
                             "test -d \"$TMPDIR\" && touch \"$TMPDIR/made\"'";
    for (const char* options : {"", " --no-display"}) {
        SCOPED_TRACE(options);
        Outcome first, second;
        std::thread a([&] { first = run(folder, "a", launcher() + options + show); });
        std::thread b([&] { second = run(folder, "b", launcher() + options + show); });
        a.join();
        b.join();
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(second.status, 0) << second.err;
        EXPECT_NE(field(first.out, 0), field(second.out, 0));
        for (const Outcome* r : {&first, &second}) {
            const fs::path temporary = field(r->out, 0), home = field(r->out, 1);
            EXPECT_EQ(temporary.parent_path(), home.parent_path()) << "TMPDIR lies in the program's own folder";
            EXPECT_EQ(field(r->out, 4), home.string() + "/.local/state");
            EXPECT_FALSE(fs::exists(temporary)) << "the temporary folder stays after the program";
            // Compares two truths, so it fails both when a display is missing without the option
            // and when one is there despite it.
            EXPECT_EQ(field(r->out, 3) == "none", std::string(options) == " --no-display") << field(r->out, 3);
        }
    }
}

// A program that runs past the bound gets the stacks of its threads
// printed, once, and runs on to its own end; without the bound, nothing is
// printed.
TEST(GuiTestLauncher, AProgramPastTheBoundGetsItsThreadsStacksPrinted) {
    TempFolder folder("launcher");
    // Sleeping 4 s against a bound of 1 s leaves about 3 s to take the stacks while the program
    // still runs.
    const std::string program = " --no-display sh -c 'sleep 4; echo ended'";
    const Outcome bounded = run(folder, "bounded", "CALVIX_TEST_STACK_AFTER=1 " + launcher() + program);
    EXPECT_EQ(bounded.status, 0) << bounded.err;
    EXPECT_EQ(bounded.out, "ended\n");
    EXPECT_NE(bounded.err.find("still runs after 1 s"), std::string::npos) << bounded.err;
    EXPECT_NE(bounded.err.find("#0 "), std::string::npos) << bounded.err;
    // 2 s is still longer than the bound used above, so the silence comes from the missing
    // variable and not from a short run.
    const Outcome plain = run(folder, "plain", launcher() + " --no-display sh -c 'sleep 2; echo ended'");
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err.find("still runs"), std::string::npos) << plain.err;
}

TEST(GuiTestLauncher, TheProgramsStatusIsTheLaunchers) {
    TempFolder folder("launcher");
    struct Case {
        const char* command;
        int status;
    };
    // A program ended by a signal is reported the way shells do it, 128 plus the signal's number:
    // 143 for SIGTERM. 127 is the shells' status for a command that is not found.
    const Case cases[] = {
        {"true", 0},
        {"sh -c 'exit 7'", 7},
        {"sh -c 'kill -TERM $$'", 128 + 15},
        {"/nonexistent/program", 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(run(folder, "status", launcher() + " " + c.command).status, c.status);
    }
    // Wrong use of the launcher itself, with no program or an unknown option, gives 2.
    EXPECT_EQ(run(folder, "usage", launcher()).status, 2);
    EXPECT_EQ(run(folder, "usage", launcher() + " --bogus true").status, 2);
}

TEST(GuiTestLauncher, AServerThatCannotStartFailsWithAMessage) {
    TempFolder folder("launcher");
    // A server that is not there, one that ends at once, and one that never
    // takes a display.
    folder.put("ends.sh", "#!/bin/sh\necho broken font path >&2\nexit 3\n");
    // With exec the sleep takes over the shell's process, so the process that was started is the
    // sleep itself and not a shell with a child.
    folder.put("hangs.sh", "#!/bin/sh\nexec sleep 600\n");
    fs::permissions(folder.file("ends.sh"), fs::perms::owner_all);
    fs::permissions(folder.file("hangs.sh"), fs::perms::owner_all);
    struct Case {
        std::string server;
        std::string says;
    };
    const Case cases[] = {
        {"/nonexistent/Xvfb", "ended with status 127 before it took a display"},
        {folder.file("ends.sh"), "ended with status 3 before it took a display\nbroken font path"},
        {folder.file("hangs.sh"), "wrote no display number within 1 s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.server);
        // The server and the timeout are set for this one command only. The touched file is the
        // trace the program would leave if it ran.
        const Outcome r = run(folder, "server",
                          "CALVIX_XVFB='" + c.server + "' CALVIX_XVFB_TIMEOUT=1 " + launcher() + " touch '" +
                              folder.file("ran") + "'");
        // 125 keeps a failed server apart from the statuses of the program cases above, 127 among
        // them.
        EXPECT_EQ(r.status, 125);
        EXPECT_NE(r.err.find("gui_test_launcher: " + c.server + " did not start: "), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(folder.file("ran"))) << "the program ran without a server";
    }
}

TEST(GuiTestLauncher, LeakChecksAreTurnedOffOnlyWhenAsked) {
    TempFolder folder("launcher");
    const std::string show = " sh -c 'echo \"$ASAN_OPTIONS\"'";
    EXPECT_EQ(run(folder, "asan", "ASAN_OPTIONS=a=1 " + launcher() + show).out, "a=1\n");
    EXPECT_EQ(run(folder, "asan", "ASAN_OPTIONS=a=1 " + launcher() + " --no-leak-check" + show).out,
              "a=1:detect_leaks=0\n");
    // An empty value gets no leading colon, and "--" ends the launcher's own options before the
    // program.
    EXPECT_EQ(run(folder, "asan", "ASAN_OPTIONS= " + launcher() + " --no-leak-check --" + show).out,
              "detect_leaks=0\n");
}

TEST(GuiTestLauncher, StrictStringChecksAreLeftOnlyToProgramsWithoutADisplay) {
    TempFolder folder("launcher");
    const std::string show = " sh -c 'echo \"$ASAN_OPTIONS\"'";
    // The caller's text is kept and the switch-off is appended, since the sanitizers let the last
    // setting of a flag win. It is added only when the caller had turned the check on: "a=1" comes
    // back unchanged.
    const struct {
        std::string options, flags, expected;
    } cases[] = {
        {"a=1:strict_string_checks=1", "", "a=1:strict_string_checks=1:strict_string_checks=0\n"},
        {"strict_string_checks=1", " --no-leak-check",
         "strict_string_checks=1:detect_leaks=0:strict_string_checks=0\n"},
        {"a=1:strict_string_checks=1", " --no-display", "a=1:strict_string_checks=1\n"},
        {"a=1", "", "a=1\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(run(folder, "strict", "ASAN_OPTIONS=" + c.options + " " + launcher() + c.flags + show).out,
                  c.expected)
            << c.options << c.flags;
    }
}

// Menus that close when their owner loses the focus, and fields that type
// and click through the X server, run twice at the same moment: on a shared
// display the two would steal each other's focus.
TEST(GuiTestLauncher, FocusAndPopupTestsRunSideBySide) {
    TempFolder folder("launcher");
    // The two macros are joined to neighbouring literals, so they must expand to string literals.
    const std::string command = "cd '" GUI_TEST_PROGRAM_DIR "' && " + launcher() + " --no-leak-check '" +
                                GUI_TEST_PROGRAM + "' --gtest_filter='ScrolledMenu*'";
    Outcome first, second;
    std::thread a([&] { first = run(folder, "a", command); });
    std::thread b([&] { second = run(folder, "b", command); });
    a.join();
    b.join();
    EXPECT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(second.status, 0) << second.out << second.err;
    EXPECT_NE(first.out.find("[  PASSED  ]"), std::string::npos);
}

}  // namespace
