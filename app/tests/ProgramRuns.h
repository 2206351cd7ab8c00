#pragma once
// Runs of the program's own start-up in child processes of a test program:
// the parent starts the same executable again with a HOME of its own and a
// variable naming the run, waits for it and reads back its exit status and
// the checks it wrote. Each child writes its checks line by line ("STEP n",
// "FAIL n: what", "NOTE text") to the file the parent names, so that a
// check that fails in the child is reported by the parent's test.

#include "app/core/App.h"
#include "app/core/AppMainFrame.h"
#include "framework/testsupport/ScreenPoints.h"
#include "framework/testsupport/TempFolder.h"

#include <wx/debug.h>
#include <wx/dialog.h>
#include <wx/evtloop.h>
#include <wx/timer.h>
#include <wx/toplevel.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <execinfo.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace program_runs {

// The variable that names the run a child is to make, and the one that
// names the file its checks go to.
inline constexpr const char* kRunVariable = "CALVIX_PROGRAM_RUN";
inline constexpr const char* kChecksVariable = "CALVIX_PROGRAM_RUN_CHECKS";

// The run this process is to make, or null in the parent.
inline const char* currentRun() { return std::getenv(kRunVariable); }

// The checks of the run this process makes.
class RunChecks {
public:
    static RunChecks& instance() {
        static RunChecks checks;
        return checks;
    }
    void step(int n) {
        m_step = n;
        write("STEP " + std::to_string(n));
    }
    bool expect(bool condition, const std::string& what) {
        if (!condition) {
            ++m_failures;
            write("FAIL " + std::to_string(m_step.load()) + ": " + what);
        }
        return condition;
    }
    void note(const std::string& text) { write("NOTE " + text); }
    int failures() const { return m_failures; }

private:
    // A failed assertion may report from another thread.
    void write(const std::string& line) {
        const char* path = std::getenv(kChecksVariable);
        if (!path) return;
        const std::lock_guard<std::mutex> hold(m_lock);
        std::ofstream(path, std::ios::app) << line << '\n';
    }
    std::mutex m_lock;
    std::atomic<int> m_step = 0;
    std::atomic<int> m_failures = 0;
};

// A failed toolkit assertion in a run: its place and the calls that led
// there go to stderr, and the run fails with it. The toolkit's own handler
// asks in a modal box that nobody answers, and the run would hang there.
inline void reportRunAssertion(const wxString& file, int line, const wxString& func, const wxString& cond,
                               const wxString& msg) {
    const std::string where = file.utf8_string() + ":" + std::to_string(line) + " in " + func.utf8_string() +
                              ": \"" + cond.utf8_string() + "\" " + msg.utf8_string();
    std::fprintf(stderr, "wx assertion failed: %s\n", where.c_str());
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    RunChecks::instance().expect(false, "wx assertion failed: " + where);
}

// How long one run may take: a run whose own waits are all bounded ends
// well within it, and one that hangs is stopped before CTest's time-out
// ends the whole test program without a word.
inline std::chrono::seconds runBound() { return std::chrono::seconds(200); }

// The process and those it started, parents first.
inline std::vector<pid_t> processTree(pid_t root) {
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        std::error_code error;
        const std::string tasks = "/proc/" + std::to_string(tree[i]) + "/task";
        for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
            std::ifstream children(task.path() / "children");
            for (pid_t child; children >> child;) tree.push_back(child);
        }
    }
    return tree;
}

// Waits for the run to end; past the bound prints a stack of each thread of
// it and of what it started on standard error (gdb, a minute at most each),
// kills them and answers false.
inline bool waitForRun(pid_t pid, std::chrono::seconds bound) {
    // A poll on the run's pidfd wakes as it ends; the run is reaped by the
    // caller.
    const int fd = int(syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return true;  // no longer there
    const auto deadline = std::chrono::steady_clock::now() + bound;
    bool ended = false;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        const int ready = poll(&p, 1, int(std::max<long long>(0, left.count())));
        if (ready > 0) ended = true;
        if (ready >= 0 || errno != EINTR) break;
    }
    close(fd);
    if (ended) return true;
    const std::vector<pid_t> tree = processTree(pid);
    for (const pid_t process : tree) {
        std::fprintf(stderr, "the run (pid %d) still runs after %d s; the stacks of process %d:\n", int(pid),
                     int(bound.count()), int(process));
        std::fflush(stderr);
        const std::string target = std::to_string(process);
        std::vector<std::string> gdb{"timeout", "60", "gdb", "-batch", "-nx", "-p", target, "-ex", "thread apply all bt"};
        std::vector<char*> gdbArgv;
        for (auto& a : gdb) gdbArgv.push_back(a.data());
        gdbArgv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        pid_t debugger = -1;
        if (posix_spawnp(&debugger, "timeout", &actions, nullptr, gdbArgv.data(), environ) == 0)
            waitpid(debugger, nullptr, 0);
        posix_spawn_file_actions_destroy(&actions);
    }
    for (auto it = tree.rbegin(); it != tree.rend(); ++it) kill(*it, SIGKILL);
    return false;
}

struct RunResult {
    // The exit status; 1000 and the signal when the child was killed, -1
    // when it could not be started.
    int status = -1;
    std::string checks;
};

// Starts this executable again as the run of that name, with the arguments
// on its command line, HOME, the XDG folders and TMPDIR inside home and the given
// "NAME=value" variables, and waits for it (past the bound it is stopped,
// as waitForRun says, and the checks end with a failure). A wrapper (a program and its
// options) runs the executable in its stead, as the GUI test launcher does.
inline RunResult runChild(const vorn::testing_support::TempFolder& home, const std::string& name,
                          const std::vector<std::string>& arguments = {},
                          const std::vector<std::string>& variables = {},
                          const std::vector<std::string>& wrapper = {},
                          std::chrono::seconds bound = runBound()) {
    namespace fs = std::filesystem;
    for (const char* sub : {"config", "data", "cache", "state", "run", "tmp"}) fs::create_directories(home.file(sub));
    fs::permissions(home.file("run"), fs::perms::owner_all);
    fs::permissions(home.file("tmp"), fs::perms::owner_all);
    const std::string checks = home.file("checks-" + name + ".txt");
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry(*e);
        const std::string key = entry.substr(0, entry.find('='));
        if (key == "HOME" || key == "TMPDIR" || key.rfind("XDG_", 0) == 0 || key == kRunVariable || key == kChecksVariable)
            continue;
        if (std::any_of(variables.begin(), variables.end(),
                        [&](const std::string& v) { return v.compare(0, key.size() + 1, key + "=") == 0; }))
            continue;
        env.push_back(entry);
    }
    env.insert(env.end(), variables.begin(), variables.end());
    env.push_back("HOME=" + home.str());
    env.push_back("XDG_CONFIG_HOME=" + home.file("config"));
    env.push_back("XDG_DATA_HOME=" + home.file("data"));
    env.push_back("XDG_CACHE_HOME=" + home.file("cache"));
    env.push_back("XDG_STATE_HOME=" + home.file("state"));
    env.push_back("XDG_RUNTIME_DIR=" + home.file("run"));
    // Temporary files too: nothing the run writes meets another program's.
    env.push_back("TMPDIR=" + home.file("tmp"));
    env.push_back(std::string(kRunVariable) + "=" + name);
    env.push_back(std::string(kChecksVariable) + "=" + checks);
    std::vector<std::string> args(wrapper);
    // A wrapper's own /proc/self/exe would be the wrapper.
    args.push_back(wrapper.empty() ? std::string("/proc/self/exe") : fs::read_symlink("/proc/self/exe").string());
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    RunResult result;
    pid_t pid = -1;
    if (posix_spawn(&pid, args.front().c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0) return result;
    const bool stopped = !waitForRun(pid, bound);
    int status = 0;
    waitpid(pid, &status, 0);
    std::ifstream in(checks);
    result.checks.assign(std::istreambuf_iterator<char>(in), {});
    if (stopped)
        result.checks += "FAIL: the run \"" + name + "\" still ran after " + std::to_string(bound.count()) +
                         " s; its threads' stacks are on standard error\n";
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return result;
}

// Ends every modal dialog that comes up with its OK or Yes button, as a
// user who accepts what the program offers would, and notes its title.
class AcceptEveryDialog : public wxTimer {
public:
    AcceptEveryDialog() { Start(100); }
    void Notify() override {
        for (wxWindow* w : wxTopLevelWindows) {
            auto* dialog = dynamic_cast<wxDialog*>(w);
            if (!dialog || !dialog->IsModal() || !dialog->IsShownOnScreen()) continue;
            if (dialog != m_seen) {
                m_seen = dialog;
                m_ticks = 0;
                RunChecks::instance().note("dialog " + dialog->GetTitle().utf8_string());
            }
            // A click lost on a loaded machine is sent again.
            if (++m_ticks % 20 != 4) return;
            // Clicked once the box is where it stays on the screen.
            for (int id : {wxID_OK, wxID_YES})
                if (wxWindow* button = dialog->FindWindow(id); button && button->IsShownOnScreen()) {
                    vorn::testing_support::clickCentreNow(button);
                    return;
                }
        }
    }

private:
    wxWindow* m_seen = nullptr;
    int m_ticks = 0;
};

// The program's own application object with a run's script. The prompts of
// the start-up are answered while it runs; the script starts once the
// frame's start-up has finished (or a minute has passed), from a timer of
// the main loop itself: inside a box's modal loop the script's own loops
// would keep the box from returning.
class ScriptedApp : public ::App {
public:
    // The handler is in place before the toolkit starts: an assertion of
    // the start-up itself must not wait in a box either.
    explicit ScriptedApp(std::string run) : m_run(std::move(run)) { wxSetAssertHandler(&reportRunAssertion); }
    bool OnInit() override {
        if (!::App::OnInit()) return false;
        m_answers = makeAnswers();
        m_startedAt = std::chrono::steady_clock::now();
        m_start.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            auto* frame = dynamic_cast<::AppMainFrame*>(GetTopWindow());
            const bool ready = frame && frame->IsShownOnScreen() && frame->startUpFinished() &&
                               wxEventLoopBase::GetActive() == GetMainLoop();
            if (!ready && std::chrono::steady_clock::now() - m_startedAt < std::chrono::seconds(60)) return;
            m_start.Stop();
            script();
        });
        m_start.Start(50);
        return true;
    }
    int OnExit() override {
        m_answers.reset();
        return ::App::OnExit();
    }

protected:
    const std::string& run() const { return m_run; }
    // What answers the run's prompts while it lives.
    virtual std::unique_ptr<wxTimer> makeAnswers() { return std::make_unique<AcceptEveryDialog>(); }
    virtual void script() = 0;

private:
    std::string m_run;
    wxTimer m_start;
    std::unique_ptr<wxTimer> m_answers;
    std::chrono::steady_clock::time_point m_startedAt;
};

}  // namespace program_runs
