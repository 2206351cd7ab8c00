// Runs of the real calvix program, each with its own temporary HOME, XDG
// folders and X server (an Xvfb of its own), watched and driven through
// Xlib as a window manager would: mapping, WM_DELETE_WINDOW, moves.

#include "app/base/automation/AutomationClient.h"
#include "app/base/core/TemporaryFiles.h"
#include "app/base/settings/UserSettings.h"
#include "ecu/definition/DefinitionArchive.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/FsPath.h"
#include "framework/core/XmlEntities.h"
#include "framework/platform/LocalSocket.h"
#include "framework/platform/NamedMutex.h"
#include "framework/platform/Process.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <wx/image.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

using namespace std::chrono_literals;

// How long a run may take to show its windows or end. The program is a
// sanitizer build started beside many other tests, so a busy machine can take
// far longer than a run needs alone; the limit only matters when a run hangs.
constexpr std::chrono::seconds kExitLimit{90};

using vorn::testing_support::TempFolder;
namespace fs = std::filesystem;

constexpr const char* kTitle = "Calvix 4.5.27";

// The program runs in another process and tells the test nothing of its own
// accord: its state is asked again at a calm pace (back-to-back requests
// would keep its GUI thread busy answering them) until done() holds or the
// limit passes. Returns done().
template <class Done>
bool askUntil(Done done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

pid_t spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int stderrFd = -1,
            int keepFd = -1) {
    std::vector<char*> argv, envp;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (stderrFd >= 0) posix_spawn_file_actions_adddup2(&actions, stderrFd, 2);
    (void)keepFd;
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

// Waits for the process; its exit status, or nothing when it still runs
// after the limit (it is then killed).
std::optional<int> waitExit(pid_t pid, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            if (WIFEXITED(status)) return WEXITSTATUS(status);
            return 1000 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return std::nullopt;
        }
        std::this_thread::sleep_for(20ms);
    }
}

// An X server of its own for one test.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int fds[2];
        if (pipe(fds) != 0) return;
        // Xvfb writes the display number it chose to the descriptor.
        fcntl(fds[1], F_SETFD, 0);
        m_pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", "1024x768x24", "-nolisten",
                       "tcp"},
                      environment());
        close(fds[1]);
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (number.empty()) return;
        m_name = ":" + number;
        for (int i = 0; i < 100 && !m_display; ++i) {
            m_display = XOpenDisplay(m_name.c_str());
            if (!m_display) std::this_thread::sleep_for(20ms);
        }
    }
    ~VirtualDisplay() {
        if (m_display) XCloseDisplay(m_display);
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool ok() const { return m_display != nullptr; }
    const std::string& name() const { return m_name; }
    Display* display() const { return m_display; }

    static std::vector<std::string> environment() {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        return env;
    }

    // The viewable top-level windows titled kTitle.
    std::vector<Window> mainWindows() { return windowsTitled(kTitle); }

    // The viewable top-level windows of that title.
    std::vector<Window> windowsTitled(const std::string& title) {
        std::vector<Window> found;
        Window root = DefaultRootWindow(m_display), parent, *children = nullptr;
        unsigned count = 0;
        XSync(m_display, False);
        if (!XQueryTree(m_display, root, &root, &parent, &children, &count)) return found;
        for (unsigned i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            XTextProperty name;
            if (XGetWMName(m_display, children[i], &name) && name.value) {
                if (std::string(reinterpret_cast<char*>(name.value)) == title) found.push_back(children[i]);
                XFree(name.value);
            }
        }
        if (children) XFree(children);
        return found;
    }

    // The viewable windows of that title that belong to another window: the
    // dialogs, not the splash, which carries the program's name too.
    std::vector<Window> dialogsTitled(const std::string& title) {
        std::vector<Window> found;
        for (Window window : windowsTitled(title)) {
            Window owner = 0;
            if (XGetTransientForHint(m_display, window, &owner) && owner) found.push_back(window);
        }
        return found;
    }

    bool waitForWindows(std::size_t count, std::chrono::milliseconds limit = kExitLimit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (mainWindows().size() >= count) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    // What a window manager sends when the user clicks the close box.
    void sendDeleteMessage(Window window) { sendProtocolMessage(window, "WM_DELETE_WINDOW"); }

    // A window manager's message of one of the protocols a window takes part
    // in, with the protocol's own two words.
    void sendProtocolMessage(Window window, const char* protocol, long first = 0, long second = 0) {
        XEvent event = {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, protocol, False));
        event.xclient.data.l[1] = CurrentTime;
        event.xclient.data.l[2] = first;
        event.xclient.data.l[3] = second;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    // Moves and resizes a window as a window manager does, with the request
    // to tell once the new size is taken: the toolkit sets the window's
    // counter to the asked value once it has laid the window out and drawn
    // it at that size. False when no answer came within the limit.
    bool moveResizeAndWaitDrawn(Window window, const wxRect& to, std::chrono::milliseconds limit = 30s) {
        int eventBase = 0, errorBase = 0, major = 0, minor = 0;
        if (!XSyncQueryExtension(m_display, &eventBase, &errorBase) || !XSyncInitialize(m_display, &major, &minor))
            return false;
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XSyncCounter counter = 0;
        if (XGetWindowProperty(m_display, window, XInternAtom(m_display, "_NET_WM_SYNC_REQUEST_COUNTER", False), 0, 2,
                               False, XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
            data && count >= 1)
            counter = static_cast<XSyncCounter>(reinterpret_cast<unsigned long*>(data)[0]);
        if (data) XFree(data);
        XSyncValue now;
        if (!counter || !XSyncQueryCounter(m_display, counter, &now)) return false;
        const auto value = [](const XSyncValue& v) {
            return (int64_t(XSyncValueHigh32(v)) << 32) | int64_t(uint32_t(XSyncValueLow32(v)));
        };
        const int64_t asked = value(now) + 1;
        sendProtocolMessage(window, "_NET_WM_SYNC_REQUEST", static_cast<long>(asked & 0xffffffff),
                            static_cast<long>(asked >> 32));
        XMoveResizeWindow(m_display, window, to.x, to.y, unsigned(to.width), unsigned(to.height));
        XFlush(m_display);
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (XSyncQueryCounter(m_display, counter, &now) && value(now) >= asked) return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    wxRect geometry(Window window) {
        XSync(m_display, False);
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, window, &attributes);
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
        return wxRect(x, y, attributes.width, attributes.height);
    }

    // A click of the first button at a point of the window, made as the
    // user's pointer makes it.
    void click(Window window, int x, int y) {
        const wxRect r = geometry(window);
        XTestFakeMotionEvent(m_display, -1, r.x + x, r.y + y, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XFlush(m_display);
    }

    bool viewable(Window window) {
        XSync(m_display, False);
        XWindowAttributes attributes;
        return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
    }

    wxImage capture(Window window) {
        const wxRect r = geometry(window);
        XImage* image = XGetImage(m_display, window, 0, 0, r.width, r.height, AllPlanes, ZPixmap);
        wxImage out(r.width, r.height);
        if (!image) return wxImage();
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                const unsigned long pixel = XGetPixel(image, x, y);
                out.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
            }
        XDestroyImage(image);
        return out;
    }

private:
    pid_t m_pid = -1;
    std::string m_name;
    Display* m_display = nullptr;
};

// One user's world: a home with its XDG folders, shared by the runs of a
// test that start the program more than once.
class ProgramRunTest : public ::testing::Test {
protected:
    ProgramRunTest() = default;
    // A home named otherwise than "calvix-run-XXXXXX".
    explicit ProgramRunTest(const std::string& homePrefix) : m_home(homePrefix) {}

    void SetUp() override { ASSERT_TRUE(m_x.ok()) << "Xvfb did not start"; }
    // A home deep enough has its socket in a folder of the user's in /tmp:
    // that one goes with the home.
    void TearDown() override {
        const fs::path folder = fs::path(socketPath()).parent_path();
        if (folder.parent_path() != fs::path(m_home.file("run"))) {
            std::error_code ignored;
            fs::remove_all(folder, ignored);
        }
    }

    // Where a run with this home serves automation, as the program works it
    // out: in the home's runtime folder, or, where that path would not fit a
    // socket's address (a deep TMPDIR), in a folder of the user's in /tmp.
    std::string socketPath() const {
        vorn::testing_support::ScopedEnvironment runtime;
        runtime.set("XDG_RUNTIME_DIR", m_home.file("run"));
        return vorn::automation::automationSocketPath();
    }
    std::string socketFolder() const { return fs::path(socketPath()).parent_path().string(); }

    // A client's NewCalibration of the example's definition with the
    // default options, no file yet.
    static vorn::automation::CallResult newExampleCalibration(vorn::automation::AutomationClient& client,
                                                              const vorn::automation::CallResult& app) {
        const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
        const vorncom::EcuIdentity identity =
            vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
        return client.call(app.handle, "NewCalibration", "method",
                           {vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.toJson().c_str()))),
                            vorn::Variant(vorn::VariantMap{})});
    }

    // This process takes the program's environment for as long as
    // environment lives, so that a client started here starts the program
    // with it and finds its socket; the program's runtime folder is made.
    void takeProgramEnvironment(vorn::testing_support::ScopedEnvironment& environment) const {
        for (const std::string& e : this->environment()) {
            const std::size_t equals = e.find('=');
            environment.set(e.substr(0, equals), e.substr(equals + 1));
        }
        fs::create_directories(m_home.file("run"));
    }

    std::vector<std::string> environment(bool withDisplay = true) const {
        std::vector<std::string> env;
        for (const std::string& e : VirtualDisplay::environment()) {
            const std::string name = e.substr(0, e.find('='));
            if (name == "DISPLAY" || name == "HOME" || name.rfind("XDG_", 0) == 0 || name == "ASAN_OPTIONS") continue;
            // A variable the test sets itself is the test's alone: the first
            // of two of one name is the one a program reads.
            if (std::any_of(m_extraEnvironment.begin(), m_extraEnvironment.end(),
                            [&](const std::string& x) { return x.compare(0, name.size() + 1, name + "=") == 0; }))
                continue;
            env.push_back(e);
        }
        if (withDisplay) env.push_back("DISPLAY=" + m_x.name());
        env.push_back("HOME=" + m_home.str());
        env.push_back("XDG_CONFIG_HOME=" + m_home.file("config"));
        env.push_back("XDG_DATA_HOME=" + m_home.file("data"));
        env.push_back("XDG_RUNTIME_DIR=" + m_home.file("run"));
        // GTK keeps allocations until exit that the leak checker reports.
        env.push_back("ASAN_OPTIONS=detect_leaks=0");
        env.insert(env.end(), m_extraEnvironment.begin(), m_extraEnvironment.end());
        return env;
    }

    // A run that shows its main window and is closed by the window manager's
    // close message, as a user closes it; it must end with status 0.
    void runUntilClosed() {
        const pid_t pid = start();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(m_x.waitForWindows(1)) << "no window titled " << kTitle;
        m_x.sendDeleteMessage(m_x.mainWindows().front());
        ASSERT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
    }

    pid_t start(const std::vector<std::string>& args = {}, bool withDisplay = true) {
        fs::create_directories(m_home.file("run"));
        std::vector<std::string> argv{CALVIX_EXECUTABLE};
        argv.insert(argv.end(), args.begin(), args.end());
        const int err = open(m_home.file("stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = spawn(argv, environment(withDisplay), err);
        close(err);
        return pid;
    }

    std::string stderrText() const { return m_home.get("stderr.txt"); }

    // The newest log file; empty when there is none.
    fs::path newestLog() const {
        const fs::path dir = m_home.file("config") + "/Zol/Calvix/log";
        fs::path newest;
        auto newestTime = fs::file_time_type::min();
        std::error_code ec;
        if (fs::is_directory(dir, ec))
            for (const auto& entry : fs::directory_iterator(dir, ec))
                if (entry.path().extension() == ".log" && entry.last_write_time() >= newestTime) {
                    newest = entry.path();
                    newestTime = entry.last_write_time();
                }
        return newest;
    }

    // The lines of the newest log file.
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        std::ifstream in(newestLog());
        for (std::string line; std::getline(in, line);)
            if (!line.empty()) lines.push_back(line);
        return lines;
    }

    // The whole newest log file.
    std::string logText() const {
        std::ifstream in(newestLog(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // The program's box (a window titled with its name that belongs to
    // another one) other than notThis; 0 when none shows within the limit.
    Window waitForBox(Window notThis = 0, std::chrono::milliseconds limit = std::chrono::seconds(30)) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            for (Window w : m_x.dialogsTitled("Calvix"))
                if (w != notThis) return w;
            std::this_thread::sleep_for(50ms);
        }
        return 0;
    }

    // Closes the box, then the main window, as a user closes them; the run
    // must end with status 0.
    void closeBoxThenTheProgram(Window box, pid_t pid) {
        m_x.sendDeleteMessage(box);
        const auto gone = std::chrono::steady_clock::now() + 10s;
        while (m_x.viewable(box) && std::chrono::steady_clock::now() < gone) std::this_thread::sleep_for(50ms);
        ASSERT_EQ(m_x.mainWindows().size(), 1u);
        m_x.sendDeleteMessage(m_x.mainWindows().front());
        ASSERT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
    }

    // Clicks the install prompt's command link until the prompt goes; a
    // click that reaches the prompt before it takes input is made again.
    bool chooseInstall(Window prompt) {
        for (int attempt = 0; attempt < 10; ++attempt) {
            if (!m_x.viewable(prompt)) return true;
            const wxRect r = m_x.geometry(prompt);
            m_x.click(prompt, r.width * 35 / 100, r.height * 43 / 100);
            const auto end = std::chrono::steady_clock::now() + 2s;
            while (m_x.viewable(prompt) && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
        }
        return !m_x.viewable(prompt);
    }

    // A definition package made from a small A2L file.
    std::string makePackage(const std::string& name) {
        m_home.put("engine.a2l", "/begin PROJECT P \"\" /begin MODULE M \"\" /begin MOD_PAR \"\" ECU \"OFFERED\" "
                                 "/end MOD_PAR /end MODULE /end PROJECT");
        const std::string package = m_home.file(name);
        EXPECT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(m_home.file("engine.a2l")),
                                               vorn::fromNativePath(package)));
        return package;
    }

    // An outside program's road to the simulated ECU: the program started
    // for automation through the client library, the example definition
    // installed into its store, the simulated ECU playing it connected.
    // Selects the example's ECU in the simulator without starting it: the
    // simulation stops under a connection, which then gets no answers.
    static vorn::automation::CallResult stopTheExampleSimulation(vorn::automation::AutomationClient& client,
                                                                 const vorn::automation::CallResult& app) {
        const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
        const vorncom::EcuIdentity identity =
            vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
        vorn::VariantMap stop;
        stop[vorn::String("name")] = vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.name().c_str())));
        stop[vorn::String("version")] =
            vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.versionKey().c_str())));
        return client.call(app.handle, "SimulateEcu", "method", {vorn::Variant(stop)});
    }

    // acknowledged: the home holds the user's acknowledgement of the safety
    // warning; without it the home is a plain fresh one. interactive: the
    // program is started as a user starts it (its run is interactivePid)
    // and the client connects to it.
    void connectToTheSimulatedExample(vorn::testing_support::ScopedEnvironment& environment,
                                      std::unique_ptr<vorn::automation::AutomationClient>& client,
                                      vorn::automation::CallResult& app, bool acknowledged = true,
                                      bool interactive = false) {
        using namespace vorn::automation;
        const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
        const vorncom::EcuIdentity identity =
            vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
        ASSERT_FALSE(identity.name().empty()) << archive;
        if (acknowledged) {
            // The user acknowledged the safety warning for good earlier.
            const fs::path config = m_home.file("config");
            fs::create_directories(config / "Zol" / "Calvix");
            UserSettings settings(false);
            settings.safetyWarning = false;
            settings.saveToFile(vorn::fromFsPath(config / "Zol" / "Calvix" / "user_settings.xml"));
        }

        takeProgramEnvironment(environment);
        std::string why;
        if (interactive) {
            interactivePid = start();
            ASSERT_GT(interactivePid, 0);
            ASSERT_TRUE(m_x.waitForWindows(1)) << "no window titled " << kTitle;
            client = AutomationClient::connectWhenServing(automationSocketPath(), interactivePid,
                                                          int(std::chrono::milliseconds(kExitLimit).count()), why);
            ASSERT_TRUE(client) << why << "\n" << stderrText();
        } else {
            client = AutomationClient::connectOrStart(automationSocketPath(), CALVIX_EXECUTABLE, 60000, why);
            ASSERT_TRUE(client) << why;
            ASSERT_GT(client->startedProcess(), 0);
        }
        app = client->createApplication();
        ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
        const auto lastError = [&] {
            return client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
        };
        // The outside program installs the example into the program's own store.
        const CallResult installed = client->call(
            app.handle, "InstallEcu", "method", {vorn::Variant(vorn::String(vorn::String::FromUTF8(archive.c_str())))});
        ASSERT_EQ(installed.hr, 0) << installed.description.utf8_string() << " " << lastError();

        vorn::VariantMap simulate;
        simulate[vorn::String("name")] = vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.name().c_str())));
        simulate[vorn::String("version")] = vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.versionKey().c_str())));
        simulate[vorn::String("connect")] = vorn::Variant(true);
        const CallResult simulated = client->call(app.handle, "SimulateEcu", "method", {vorn::Variant(simulate)});
        ASSERT_EQ(simulated.hr, 0) << simulated.description.utf8_string() << " " << lastError() << "\n" << logText();
        int32_t connected = 0;
        askUntil([&] {
            const CallResult state = client->call(app.handle, "IsEcuConnected", "get");
            connected = state.hr == 0 ? int32_t(state.result.toInt()) : -1;
            return connected != 0;
        }, 60s);
        ASSERT_EQ(connected, 1) << lastError() << "\n" << logText();
    }

    // After an automated connect: its transactions end, no question is left
    // on the screen, and once the run has ended its log says what was
    // answered for the user (the safety warning too, when it was on).
    void expectNoQuestionLeftOpen(std::unique_ptr<vorn::automation::AutomationClient>& client,
                                  const vorn::automation::CallResult& app, bool warningWasOn) {
        int64_t active = 1;
        askUntil([&] { return (active = client->call(app.handle, "HasActiveTransactions", "get").result.toInt()) == 0; },
                 60s);
        EXPECT_EQ(active, 0) << logText();
        EXPECT_TRUE(m_x.dialogsTitled("Calvix").empty()) << "a question is left open";
        const pid_t started = client->startedProcess();
        client.reset();
        EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
        const std::string log = logText();
        EXPECT_EQ(log.find("Safety warning not shown in an unattended run") != std::string::npos, warningWasOn) << log;
        EXPECT_NE(log.find("Unattended run: box not shown, answered Cancel: No default layout found for"),
                  std::string::npos)
            << log;
    }

    // A tool run as a user runs it, with the environment given (the test's
    // own when empty): its exit status (nothing when it did not end in
    // time) and what it wrote on its standard output and error.
    std::optional<int> runTool(std::vector<std::string> argv, std::string& out, std::string& err,
                               const std::vector<std::string>& env = {}) {
        std::vector<char*> args, envp;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        std::vector<std::string> envCopy = env;
        for (std::string& e : envCopy) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_home.file("tool-out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_home.file("tool-err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        pid_t pid = -1;
        const int started =
            posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), env.empty() ? environ : envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return std::optional<int>(-2);
        const std::optional<int> status = waitExit(pid, kExitLimit);
        out = m_home.get("tool-out.txt");
        err = m_home.get("tool-err.txt");
        while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
        return status;
    }

    // The examples of the automation reference the build wrote beside the
    // program, in the blocks of the class given: each command and what the
    // page says it prints.
    struct ReferenceExample {
        std::string command, prints;
    };
    static std::vector<ReferenceExample> referenceExamples(const std::string& blockClass) {
        const fs::path page = fs::path(CALVIX_EXECUTABLE).parent_path() / "help" / "reference" / "automation.html";
        std::ifstream in(page, std::ios::binary);
        const std::string html((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto unescaped = [](std::string t) {
            for (const auto& [entity, c] : std::vector<std::pair<std::string, std::string>>{
                     {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&#39;", "'"}, {"&amp;", "&"}})
                for (std::size_t at; (at = t.find(entity)) != std::string::npos;) t.replace(at, entity.size(), c);
            return t;
        };
        std::vector<ReferenceExample> examples;
        const std::string open = "<pre class=\"" + blockClass + "\">", close = "</pre>";
        const std::string printsOpen = "<code class=\"example-output\">", printsClose = "</code>";
        for (std::size_t at = html.find(open); at != std::string::npos; at = html.find(open, at + 1)) {
            const std::size_t begin = at + open.size(), end = html.find(close, begin);
            const std::size_t p = html.find(printsOpen, end), q = html.find(printsClose, p);
            if (end == std::string::npos || p == std::string::npos || q == std::string::npos) break;
            examples.push_back({unescaped(html.substr(begin, end - begin)),
                                unescaped(html.substr(p + printsOpen.size(), q - p - printsOpen.size()))});
        }
        return examples;
    }

    // The environment with the program and automate first on the path, as
    // a user who installed them has it.
    static std::vector<std::string> withToolsOnPath(std::vector<std::string> env) {
        std::string path = "PATH=" + fs::path(CALVIX_AUTOMATE_PROGRAM).parent_path().string() + ":" +
                           fs::path(CALVIX_EXECUTABLE).parent_path().string();
        for (std::string& e : env)
            if (e.rfind("PATH=", 0) == 0) {
                path += ":" + e.substr(5);
                e.clear();
            }
        env.erase(std::remove(env.begin(), env.end(), std::string()), env.end());
        env.push_back(path);
        return env;
    }

    void setRuntimeDir() const {
        fs::create_directories(m_home.file("run"));
        setenv("XDG_RUNTIME_DIR", m_home.file("run").c_str(), 1);
    }

    // See the tests of that name below.
    void offlineEditKeptUnlessTheCallSaysDiscard(bool interactive);
    void everyCommandInvokedPlainAnswers(bool interactive);

    VirtualDisplay m_x;
    TempFolder m_home{"calvix-run"};
    pid_t interactivePid = 0;
    // Added to the environment of the runs started from now on.
    std::vector<std::string> m_extraEnvironment;
};

TEST_F(ProgramRunTest, MapsTheMainWindowAndClosesCleanlyOnTheWindowManagersDeleteMessage) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no main window within 30 s";
    const Window window = m_x.mainWindows().front();
    // The menu bar's text and the status bar's differ from the plain
    // client area in the middle: the window was drawn. The server draws it
    // some time after it maps: the screen is read until it shows all three.
    wxImage shot;
    bool plain = false, menu = false, status = false;
    askUntil(
        [&] {
            shot = m_x.capture(window);
            if (!shot.IsOk() || shot.GetWidth() < 120 || shot.GetHeight() < 60) return false;
            const int cx = shot.GetWidth() / 2, cy = shot.GetHeight() / 2;
            const unsigned char r = shot.GetRed(cx, cy), g = shot.GetGreen(cx, cy), b = shot.GetBlue(cx, cy);
            auto differs = [&](int x0, int y0, int x1, int y1) {
                for (int y = y0; y < y1; ++y)
                    for (int x = x0; x < x1; ++x)
                        if (shot.GetRed(x, y) != r || shot.GetGreen(x, y) != g || shot.GetBlue(x, y) != b) return true;
                return false;
            };
            plain = !differs(cx - 20, cy - 20, cx + 20, cy + 20);
            menu = differs(0, 0, 80, 30);
            status = differs(0, shot.GetHeight() - 25, 120, shot.GetHeight());
            return plain && menu && status;
        },
        30s);
    ASSERT_TRUE(shot.IsOk());
    fs::create_directories(CALVIX_SCREENSHOT_FOLDER);
    wxInitAllImageHandlers();
    EXPECT_TRUE(shot.SaveFile(std::string(CALVIX_SCREENSHOT_FOLDER) + "/main-window.png", wxBITMAP_TYPE_PNG));
    EXPECT_EQ(shot.GetWidth(), 800);
    EXPECT_TRUE(plain) << "the client area is not plain";
    EXPECT_TRUE(menu) << "no menu bar drawn";
    EXPECT_TRUE(status) << "no status bar drawn";

    m_x.sendDeleteMessage(window);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("App::OnExit"), std::string::npos) << lines.back();
    EXPECT_NE(lines.front().find("Calvix Version: "), std::string::npos) << lines.front();
}

TEST_F(ProgramRunTest, SigtermAsksTheMainFrameToCloseAndTheRunEndsWithZero) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("App::OnExit"), std::string::npos) << lines.back();
}

TEST_F(ProgramRunTest, SwitchesThatEndTheStartExitWith255AndShowNoWindow) {
    fs::create_directories(m_home.file("out"));
    m_home.put("out/existing.ZolEcudef", "x");
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--pack-ecudef", "only-one"}, "Invalid number of arguments"},
        {{"--PACK-ECUDEF", "def.xml", m_home.file("out/new.ZolEcudef")}, "Packing the ECU definition failed: "},
        {{"--pack-ecudef", "def.xml", m_home.file("out/existing.ZolEcudef")}, "Destination file already exists!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const pid_t pid = start(c.args);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
        EXPECT_NE(stderrText().find(c.error), std::string::npos) << stderrText();
        EXPECT_TRUE(m_x.mainWindows().empty());
    }
    EXPECT_FALSE(fs::exists(m_home.file("out/new.ZolEcudef")));

    // A wrong count of arguments also says how the switch is used.
    const pid_t pid = start({"--pack-ecudef"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
    EXPECT_NE(stderrText().find("Invalid number of arguments\nUsage: calvix --pack-ecudef <source"), std::string::npos)
        << stderrText();
}

TEST_F(ProgramRunTest, PackEcudefWritesTheArchiveAndIgnoresAThirdArgument) {
    fs::create_directories(m_home.file("out"));
    m_home.put("engine.a2l", "/begin PROJECT P \"\" /begin MODULE M \"\" /begin MOD_PAR \"\" ECU \"PACKED\" "
                             "/end MOD_PAR /end MODULE /end PROJECT");
    const std::string destination = m_home.file("out/engine.ZolEcudef");
    const pid_t pid = start({"--pack-ecudef", m_home.file("engine.a2l"), destination, "ignored"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
    EXPECT_EQ(stderrText(), "");
    EXPECT_TRUE(m_x.mainWindows().empty());
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(destination));
    EXPECT_EQ(identity.name(), "PACKED");
    EXPECT_FALSE(fs::exists(m_home.file("ignored")));
}

TEST_F(ProgramRunTest, AnEmbeddingRunMakesItsFrameButMapsNoWindow) {
    const pid_t pid = start({"-Embedding"});
    ASSERT_GT(pid, 0);
    // Started (its log exists), and no window appears meanwhile.
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (newestLog().empty() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    ASSERT_FALSE(newestLog().empty());
    EXPECT_FALSE(m_x.waitForWindows(1, 3s));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
    bool embedding = false;
    for (const std::string& line : logLines()) embedding = embedding || line.find("COM Embedding") != std::string::npos;
    EXPECT_TRUE(embedding);
}

TEST_F(ProgramRunTest, TwoInstancesRunTogetherAndBothHoldTheMutex) {
    setRuntimeDir();
    const pid_t first = start();
    const pid_t second = start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(m_x.waitForWindows(2)) << "the second instance did not start normally";
    EXPECT_TRUE(vorn::platform::isNamedMutexHeld("CalvixMutex"));
    kill(first, SIGTERM);
    EXPECT_EQ(waitExit(first, kExitLimit), std::optional<int>(0));
    EXPECT_TRUE(vorn::platform::isNamedMutexHeld("CalvixMutex")) << "the second instance holds it too";
    kill(second, SIGTERM);
    EXPECT_EQ(waitExit(second, kExitLimit), std::optional<int>(0));
    EXPECT_FALSE(vorn::platform::isNamedMutexHeld("CalvixMutex"));
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(ProgramRunTest, GeometryMovedAndResizedIsBackInTheNextRun) {
    // A first start maximises the window, and without a window manager
    // nothing can restore it: this user left it restored last time.
    fs::create_directories(m_home.file("config") + "/Zol/Calvix");
    std::ofstream(m_home.file("config") + "/Zol/Calvix/user_settings.xml")
        << "<?xml version=\"1.0\"?>\n<user_settings><frame maximized=\"0\" display_index=\"0\"/></user_settings>\n";
    pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1));
    Window window = m_x.mainWindows().front();
    ASSERT_TRUE(m_x.moveResizeAndWaitDrawn(window, wxRect(120, 90, 640, 480)))
        << "the program laid its window out at the new place and size";
    EXPECT_EQ(m_x.geometry(window), wxRect(120, 90, 640, 480));
    m_x.sendDeleteMessage(window);
    ASSERT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));

    pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1));
    window = m_x.mainWindows().front();
    // The program places its window once it maps: until then the server
    // holds the toolkit's first place.
    askUntil([&] { return m_x.geometry(window) == wxRect(120, 90, 640, 480); }, 30s);
    EXPECT_EQ(m_x.geometry(window), wxRect(120, 90, 640, 480));
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
}

TEST_F(ProgramRunTest, TheSplashShowsBeforeTheMainWindowAndGoesAfterItsMinimumTime) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    // The splash is titled with the program's name alone.
    std::vector<Window> splash;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (splash.empty() && m_x.mainWindows().empty() && std::chrono::steady_clock::now() < end) {
        splash = m_x.windowsTitled("Calvix");
        if (splash.empty()) std::this_thread::sleep_for(10ms);
    }
    ASSERT_EQ(splash.size(), 1u) << "no splash before the main window";
    // Without a compositor it shows opaque: the picture's pixels are there,
    // once the server has drawn them.
    wxImage shot;
    std::set<unsigned long> colours;
    askUntil(
        [&] {
            shot = m_x.capture(splash.front());
            colours.clear();
            for (int y = 0; shot.IsOk() && y < shot.GetHeight(); y += 3)
                for (int x = 0; x < shot.GetWidth(); x += 3)
                    colours.insert((shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y));
            return colours.size() > 20u;
        },
        30s);
    ASSERT_TRUE(shot.IsOk());
    fs::create_directories(CALVIX_SCREENSHOT_FOLDER);
    wxInitAllImageHandlers();
    shot.SaveFile(std::string(CALVIX_SCREENSHOT_FOLDER) + "/splash.png", wxBITMAP_TYPE_PNG);
    EXPECT_GT(colours.size(), 20u) << "the splash shows no picture";

    ASSERT_TRUE(m_x.waitForWindows(1));
    const auto gone = std::chrono::steady_clock::now() + 10s;
    while (!m_x.windowsTitled("Calvix").empty() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(m_x.windowsTitled("Calvix").empty()) << "the splash stayed";

    m_x.sendDeleteMessage(m_x.mainWindows().front());
    EXPECT_EQ(waitExit(pid, 30s), std::optional<int>(0));
    // This build names no update host: the start-up check asks nobody.
    bool noCheck = false;
    for (const std::string& line : logLines()) noCheck |= line.find("No update address in this build") != std::string::npos;
    EXPECT_TRUE(noCheck);
}

}  // namespace

TEST_F(ProgramRunTest, APackageNamedOnTheCommandLineIsOfferedForInstallation) {
    m_home.put("engine.a2l", "/begin PROJECT P \"\" /begin MODULE M \"\" /begin MOD_PAR \"\" ECU \"OFFERED\" "
                             "/end MOD_PAR /end MODULE /end PROJECT");
    const std::string package = m_home.file("engine.ecudef");
    ASSERT_TRUE(vorncom::packEcuDefinition(vorn::fromNativePath(m_home.file("engine.a2l")), vorn::fromNativePath(package)));
    const pid_t pid = start({package});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no main window within 30 s";
    std::vector<Window> prompts;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while ((prompts = m_x.dialogsTitled("Calvix")).empty() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(50ms);
    ASSERT_EQ(prompts.size(), 1u) << "no install prompt within 30 s";
    // Kept once the server has drawn it: more than its background shows.
    wxImage shot;
    askUntil(
        [&] {
            shot = m_x.capture(prompts.front());
            std::set<unsigned long> colours;
            for (int y = 0; shot.IsOk() && y < shot.GetHeight(); y += 3)
                for (int x = 0; x < shot.GetWidth() && colours.size() <= 2; x += 3)
                    colours.insert((shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y));
            return colours.size() > 2;
        },
        30s);
    ASSERT_TRUE(shot.IsOk());
    fs::create_directories(CALVIX_SCREENSHOT_FOLDER);
    wxInitAllImageHandlers();
    EXPECT_TRUE(shot.SaveFile(std::string(CALVIX_SCREENSHOT_FOLDER) + "/command-line-install-prompt.png",
                              wxBITMAP_TYPE_PNG));

    // The prompt closed the splash before it showed.
    EXPECT_EQ(m_x.windowsTitled("Calvix").size(), 1u);

    // Closed without an answer: nothing is installed and the run ends as usual.
    m_x.sendDeleteMessage(prompts.front());
    const auto gone = std::chrono::steady_clock::now() + 10s;
    while (!m_x.windowsTitled("Calvix").empty() && std::chrono::steady_clock::now() < gone)
        std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(m_x.windowsTitled("Calvix").empty());
    ASSERT_EQ(m_x.mainWindows().size(), 1u);
    m_x.sendDeleteMessage(m_x.mainWindows().front());
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
    bool installing = false;
    for (const std::string& line : logLines()) installing = installing || line.find("Installing ECU definition") != std::string::npos;
    EXPECT_FALSE(installing);
}

// The desktop's close request (SIGTERM) while a box of the definition
// install is open: the box ends as its Cancel would and the program closes
// as usual.
TEST_F(ProgramRunTest, SigtermWhileABoxIsOpenEndsTheBoxAndTheRunEndsWithZero) {
    const std::string good = makePackage("engine.ecudef");
    m_home.put("corrupt.ecudef", "not an archive at all");
    struct Case {
        const char* name;
        std::string package;
        bool install;
        const char* logged;
    };
    const Case cases[] = {
        {"the install question", good, false, nullptr},
        {"the installed box", good, true, "Installed ECU Definition"},
        {"the failure box", m_home.file("corrupt.ecudef"), true, "Installation Failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = start({c.package});
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(m_x.waitForWindows(1)) << "no main window";
        const Window prompt = waitForBox();
        ASSERT_NE(prompt, 0u) << "no install prompt";
        if (c.install) {
            ASSERT_TRUE(chooseInstall(prompt)) << "the prompt took no click";
            ASSERT_NE(waitForBox(prompt), 0u) << "no box after the installation";
        }
        kill(pid, SIGTERM);
        EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
        const std::vector<std::string> lines = logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("App::OnExit"), std::string::npos) << lines.back();
        const std::string log = logText();
        EXPECT_NE(log.find("Close requested by signal 15"), std::string::npos);
        if (c.logged)
            EXPECT_NE(log.find(c.logged), std::string::npos);
        else
            EXPECT_EQ(log.find("Installing ECU definition"), std::string::npos) << "the question ended as Cancel";
    }
}

TEST_F(ProgramRunTest, TheInstalledBoxShowsTheFileNameOnALineOfItsOwn) {
    const std::string package = makePackage("Engine.ECUDEF");
    const pid_t pid = start({package});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no main window";
    const Window prompt = waitForBox();
    ASSERT_NE(prompt, 0u) << "no install prompt";
    ASSERT_TRUE(chooseInstall(prompt));
    const Window box = waitForBox(prompt);
    ASSERT_NE(box, 0u) << "no box after the installation";
    closeBoxThenTheProgram(box, pid);
    if (HasFatalFailure()) return;
    // The box logs the text it shows.
    const std::string log = logText();
    EXPECT_NE(log.find("Installed ECU Definition\nEngine.ECUDEF"), std::string::npos) << log;
    EXPECT_EQ(log.find("<br/>"), std::string::npos) << "markup reached a plain box";
}

// A start that ends before the main frame still leaves its log: the
// start-up lines and the line of its switch.
TEST_F(ProgramRunTest, StartsThatEndEarlyWriteTheirLinesToTheLog) {
    struct Case {
        std::vector<std::string> args;
        const char* line;
    };
    const Case cases[] = {
        {{"-regserver"}, "COM Regserver"},
        {{"/unregister"}, "COM Unregister"},
        {{"--pack-ecudef", "only-one"}, "done."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        const pid_t pid = start(c.args);
        ASSERT_GT(pid, 0);
        EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
        const std::string log = logText();
        for (const char* line : {"Calvix Version: ", "SSE2 Supported: ", "Deleting old log files...", c.line})
            EXPECT_NE(log.find(line), std::string::npos) << line << " missing from:\n" << log;
    }
}

// Packing runs without a display, and its exit status and message say
// whether the archive was written.
TEST_F(ProgramRunTest, PackingNeedsNoDisplayAndItsStatusTellsTheOutcome) {
    fs::create_directories(m_home.file("out"));
    m_home.put("engine.a2l", "/begin PROJECT P \"\" /begin MODULE M \"\" /begin MOD_PAR \"\" ECU \"HEADLESS\" "
                             "/end MOD_PAR /end MODULE /end PROJECT");
    std::string noise(4096, '\0');
    std::mt19937 random(7);
    for (char& c : noise) c = static_cast<char>(random());
    m_home.put("noise.vyn", noise);
    const std::string archive = makePackage("packed.ecudef");
    struct Case {
        const char* name;
        std::string source;
        bool packed;
        const char* error;
    };
    const Case cases[] = {
        {"an A2L file", m_home.file("engine.a2l"), true, ""},
        {"random bytes", m_home.file("noise.vyn"), false, "is neither a VYN definition nor an A2L file"},
        {"an archive", archive, false, "is already an ECU definition archive"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string destination = m_home.file("out/" + std::to_string(n++) + ".ecudef");
        const pid_t pid = start({"--pack-ecudef", c.source, destination}, false);
        ASSERT_GT(pid, 0);
        const std::optional<int> status = waitExit(pid, kExitLimit);
        ASSERT_TRUE(status.has_value());
        const std::string error = stderrText();
        if (c.packed) {
            EXPECT_EQ(*status, 0) << error;
            EXPECT_EQ(error, "");
            EXPECT_TRUE(fs::exists(destination));
        } else {
            EXPECT_NE(*status, 0);
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
            EXPECT_NE(error.find(c.source), std::string::npos) << "the file is named: " << error;
            // Nothing of the file's bytes is echoed; its name may be beyond ASCII.
            std::string said = error;
            for (std::size_t at; (at = said.find(c.source)) != std::string::npos;) said.erase(at, c.source.size());
            for (unsigned char b : said) EXPECT_TRUE(b == '\n' || (b >= 0x20 && b < 0x7F)) << "raw byte " << int(b);
            EXPECT_FALSE(fs::exists(destination));
        }
    }
}

// Every picture a plain run shows is shipped.
TEST_F(ProgramRunTest, ARunFindsEveryPictureItShows) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1));
    const Window window = m_x.mainWindows().front();
    // The communication state, the status bar's last pane with its
    // picture, has been drawn once its corner shows more than one colour.
    auto drawn = [&] {
        const wxImage shot = m_x.capture(window);
        if (!shot.IsOk()) return false;
        const int w = shot.GetWidth(), h = shot.GetHeight();
        std::set<unsigned long> colours;
        for (int y = h - 20; y < h; ++y)
            for (int x = w - 150; x < w; ++x)
                colours.insert((shot.GetRed(x, y) << 16) | (shot.GetGreen(x, y) << 8) | shot.GetBlue(x, y));
        return colours.size() > 2;
    };
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (!drawn() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(drawn()) << "the status bar was not drawn";
    m_x.sendDeleteMessage(window);
    ASSERT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
    const std::string log = logText();
    EXPECT_NE(log.find("App::OnExit"), std::string::npos);
    EXPECT_EQ(log.find("Resource not found"), std::string::npos) << log;
}

// The start-up writes its steps in their order; the window is titled with
// the program's name and version (mainWindows looks for that title).
TEST_F(ProgramRunTest, TheStartUpLinesComeInTheirOrderAndTheCloseEndsTheLog) {
    ASSERT_NO_FATAL_FAILURE(runUntilClosed());
    const std::vector<std::string> lines = logLines();
    const char* const steps[] = {"Calvix Version: ",
                                 "Deleting old log files...",
                                 "done.",
                                 "Registered for DLL loader notifications.",
                                 "Listing currently loaded modules...",
                                 "Module: ",
                                 "JSInitialize",
                                 "EcuMediator::EcuMediator",
                                 "No update address in this build",
                                 "App::OnExit"};
    std::size_t at = 0;
    for (const char* step : steps) {
        while (at < lines.size() && lines[at].find(step) == std::string::npos) ++at;
        ASSERT_LT(at, lines.size()) << "\"" << step << "\" missing or out of order in:\n" << logText();
    }
    EXPECT_NE(lines.back().find("App::OnExit"), std::string::npos) << lines.back();
}

// The module log names the program and the store library with the version
// their blocks carry; the system's libraries have none.
TEST_F(ProgramRunTest, TheModuleLogGivesEachOfOurFilesItsVersion) {
    ASSERT_NO_FATAL_FAILURE(runUntilClosed());
    const std::string version = std::string(", version: ") + CALVIX_PROJECT_VERSION;
    const std::string program = "Module: " + fs::canonical(CALVIX_EXECUTABLE).string() + version;
    const std::string store = "Module: " + fs::canonical(CALVIX_STORE_LIBRARY).string() + version;
    bool sawProgram = false, sawStore = false, sawLibc = false;
    for (const std::string& line : logLines()) {
        sawProgram = sawProgram || line.find(program) != std::string::npos;
        sawStore = sawStore || line.find(store) != std::string::npos;
        sawLibc = sawLibc || (line.find("/libc.so") != std::string::npos &&
                              line.find(", version: unknown") != std::string::npos);
    }
    EXPECT_TRUE(sawProgram) << program << " missing in:\n" << logText();
    EXPECT_TRUE(sawStore) << store << " missing in:\n" << logText();
    EXPECT_TRUE(sawLibc) << logText();
}

// Once every registration has run, the start-up names each hook slot that
// nothing filled; the program fills every one, so none is named, and the
// slots the frame fills count as filled.
TEST_F(ProgramRunTest, TheStartUpLeavesNoHookSlotEmpty) {
    ASSERT_NO_FATAL_FAILURE(runUntilClosed());
    const std::vector<std::string> lines = logLines();
    ASSERT_FALSE(lines.empty());
    std::vector<std::string> empty;
    const std::string marker = "Hook slot empty: ";
    for (const std::string& line : lines) {
        const std::size_t at = line.find(marker);
        if (at != std::string::npos) empty.push_back(line.substr(at + marker.size()));
    }
    EXPECT_TRUE(empty.empty()) << "empty at start-up: " << ::testing::PrintToString(empty) << "\n" << logText();
    EXPECT_NE(logText().find("EcuMediator::EcuMediator"), std::string::npos) << "the frame was made";
}

// Without its help texts the program does not start.
TEST_F(ProgramRunTest, AHelpResourceThatFailsToLoadEndsTheStartWith255AndShowsNoWindow) {
#if !CALVIX_FAULT_INJECTION
    GTEST_SKIP() << "only a build with the fault-injection table hides a resource";
#endif
    m_extraEnvironment.push_back("CALVIX_FAULT_HIDDEN_RESOURCES=help-default.xml");
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
    EXPECT_TRUE(m_x.mainWindows().empty());
    EXPECT_EQ(logText().find("App::OnExit"), std::string::npos) << "the main loop never ran";
}

// Each instance keeps its temporary files in a folder of its own: closing
// one removes its folder and leaves the other's.
TEST_F(ProgramRunTest, ClosingOneOfTwoInstancesLeavesTheOthersTemporaryFiles) {
    setRuntimeDir();
    fs::create_directories(m_home.file("tmp"));
    m_extraEnvironment.push_back("TMPDIR=" + m_home.file("tmp"));
    const pid_t first = start();
    const pid_t second = start();
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(m_x.waitForWindows(2));
    const auto folderOf = [&](pid_t pid) {
        return m_home.file("tmp/" + tempFolderName(static_cast<uint32_t>(pid)).utf8_string());
    };
    for (pid_t pid : {first, second}) {
        fs::create_directories(folderOf(pid));
        std::ofstream(folderOf(pid) + "/capture.tmp") << "in use";
    }
    kill(first, SIGTERM);
    EXPECT_EQ(waitExit(first, kExitLimit), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(folderOf(first))) << "the closed instance leaves its own folder";
    EXPECT_TRUE(fs::exists(folderOf(second) + "/capture.tmp")) << "the running instance lost its files";
    kill(second, SIGTERM);
    EXPECT_EQ(waitExit(second, kExitLimit), std::optional<int>(0));
    EXPECT_FALSE(fs::exists(folderOf(second)));
    unsetenv("XDG_RUNTIME_DIR");
}

// A first start makes the user's documents tree and writes the settings file
// in the store's own form.
TEST_F(ProgramRunTest, AFirstStartMakesTheDocumentsTreeAndKeepsItsFolders) {
    ASSERT_NO_FATAL_FAILURE(runUntilClosed());
    const fs::path documents = m_home.path() / "Documents" / "Zol" / "Calvix";
    for (const char* folder : {"Calibrations", "Aspects", "Layouts", "Telemetry setups", "Wizards", "Working Layouts",
                               "Logging Setups", "Logs"})
        EXPECT_TRUE(fs::is_directory(documents / folder)) << folder;
    const std::string settings = m_home.get("config/Zol/Calvix/user_settings.xml");
    EXPECT_NE(settings.find("<user_settings>"), std::string::npos) << settings;
    // The store writes every character beyond ASCII as a character reference.
    const std::string calibrations =
        vorn::encodeEntities(vorn::fromFsPath(documents / "Calibrations"), std::wstring_view()).utf8_string();
    EXPECT_NE(settings.find("<last_cal path=\"" + calibrations + "\""), std::string::npos) << settings;
}

// The registration runs write and remove this user's record of the
// automation server and end the start without a window.
TEST_F(ProgramRunTest, RegistrationRunsWriteAndRemoveTheUsersServerRecord) {
    const std::string record = m_home.file("config") + "/Calvix/automation-server.json";
    const std::string library = m_home.file("config") + "/Calvix/automation-typelib.json";
    pid_t pid = start({"/regserver"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
    EXPECT_TRUE(fs::exists(record));
    EXPECT_TRUE(fs::exists(library));
    EXPECT_EQ(stderrText().find("failed"), std::string::npos) << stderrText();
    std::ifstream in(record);
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("{8ca708de-6065-4baa-967c-15547cadab10}"), std::string::npos) << text;

    pid = start({"-UNREGISTER"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(library));
    // Again without a record: the type library part reports its failure.
    pid = start({"/unregister"});
    ASSERT_GT(pid, 0);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(255));
    EXPECT_NE(stderrText().find("ComUnRegisterTypeLib failed!"), std::string::npos) << stderrText();
    EXPECT_TRUE(m_x.mainWindows().empty());
}

// Another program of the same user drives an automated run over the private
// socket; the run ends when its last client lets go.
TEST_F(ProgramRunTest, AnAutomatedRunServesItsUserAndEndsWithTheLastClient) {
    using namespace vorn::automation;
    const pid_t pid = start({"-automated"});
    ASSERT_GT(pid, 0);
    const std::string socket = socketPath();
    std::string why;
    std::unique_ptr<AutomationClient> client =
        AutomationClient::connectWhenServing(socket, pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    EXPECT_EQ(vorn::platform::fileModeOf(socketFolder()), 0700);
    EXPECT_EQ(vorn::platform::fileModeOf(socket), 0600);

    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    const CallResult visible = client->call(app.handle, "Visible", "get");
    EXPECT_EQ(visible.hr, 0);
    EXPECT_EQ(visible.result.toInt(), 0);  // an automated run starts hidden

    // Saving onto an existing file with OverwriteAllow 0 is refused, saying why.
    m_home.put("existing.cal", "keep me");
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    ASSERT_EQ(client->call(options.handle, "OverwriteAllow", "put", {vorn::Variant(int32_t(0))}).hr, 0);
    const CallResult saved =
        client->call(app.handle, "SaveCalibrationAs", "method",
                     {vorn::Variant(vorn::String(vorn::String::FromUTF8(m_home.file("existing.cal").c_str()))),
                      AutomationClient::object(options.handle)});
    EXPECT_EQ(saved.hr, int32_t(0x80020009));
    EXPECT_EQ(saved.scode, int32_t(0x80004005));
    EXPECT_NE(saved.description.utf8_string().find("overwrites are not allowed"), std::string::npos)
        << saved.description.utf8_string();
    EXPECT_EQ(m_home.get("existing.cal"), "keep me");

    // A second client of the same user reaches the same application object:
    // the errors it left are the first client's to read.
    {
        auto second = AutomationClient::connect(socket);
        ASSERT_TRUE(second);
        const CallResult shared = second->createApplication();
        ASSERT_EQ(shared.hr, 0);
        const CallResult last = second->call(shared.handle, "LastErrorString", "get");
        EXPECT_NE(last.result.toString().utf8_string().find("OverwriteAllow == false"), std::string::npos);
    }
    client.reset();
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
}

// A client compiles a script in the running program and calls one of its
// functions with its own arguments.
TEST_F(ProgramRunTest, AClientsScriptFunctionAddsTheNumbersItIsGiven) {
    using namespace vorn::automation;
    const pid_t pid = start({"-automated"});
    ASSERT_GT(pid, 0);
    const std::string socket = socketPath();
    std::string why;
    std::unique_ptr<AutomationClient> client =
        AutomationClient::connectWhenServing(socket, pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    const CallResult script = client->call(app.handle, "CreateScript", "method");
    ASSERT_EQ(script.hr, 0) << script.description.utf8_string();
    const CallResult compiled = client->call(script.handle, "Compile", "method",
                                             {vorn::Variant(vorn::String("function add(a, b) { return a + b; }"))});
    ASSERT_EQ(compiled.hr, 0);
    EXPECT_EQ(compiled.result.toInt(), 1);
    ASSERT_EQ(client->call(script.handle, "Execute", "method").hr, 0);
    const CallResult add = client->call(script.handle, "GetFunction", "method", {vorn::Variant(vorn::String("add"))});
    ASSERT_EQ(add.hr, 0);
    const vorn::VariantArray arguments{vorn::Variant(int32_t(2)), vorn::Variant(int32_t(3))};
    const CallResult sum = client->call(add.handle, "Call", "method", {vorn::Variant(arguments)});
    ASSERT_EQ(sum.hr, 0) << sum.description.utf8_string();
    EXPECT_EQ(sum.result.toInt(), 5);
    client.reset();
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
}

// A client's Add command that cannot act answers at once with the reason,
// never S_OK for nothing added, nor a wait on a dialog nobody may see: in an
// interactive run, a plain call's object picker and text prompt are not
// shown (as its boxes are not), and one that adds a view answers S_OK.
TEST_F(ProgramRunTest, AnAddCommandAClientInvokesAnswersAtOnceWithTheReasonWhenItAddsNothing) {
    using namespace vorn::automation;
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no window titled " << kTitle;
    std::string why;
    std::unique_ptr<AutomationClient> client = AutomationClient::connectWhenServing(
        socketPath(), pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    const auto text = [](const std::string& t) { return vorn::Variant(vorn::String(vorn::String::FromUTF8(t.c_str()))); };
    const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
    ASSERT_EQ(client->call(app.handle, "InstallEcu", "method", {text(archive)}).hr, 0);
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
    const CallResult made =
        client->call(app.handle, "NewCalibration", "method", {text(identity.toJson()), vorn::Variant(vorn::VariantMap{})});
    ASSERT_EQ(made.hr, 0) << made.description.utf8_string();

    struct Case {
        const char* command;
        const char* reason;  // empty: it acts
    };
    const Case cases[] = {
        {"addTacho", "Pick Channel(s): the objects are chosen in a dialog, which is not shown during an automation call"},
        {"addBarGauge", "Pick Channel(s): the objects are chosen in a dialog"},
        {"addMapGraph", "Pick Map(s): the objects are chosen in a dialog"},
        {"addLabel", "Label: the command asks in a dialog, which is not shown during an automation call"},
        {"addButton", "Add Button: the command asks in a dialog"},
        {"addNotes", ""},
    };
    for (const auto& [command, reason] : cases) {
        SCOPED_TRACE(command);
        // On a thread of its own: a call that waits on a window would hold
        // the test too.
        std::promise<CallResult> answered;
        std::future<CallResult> answer = answered.get_future();
        std::thread call([&] {
            answered.set_value(
                client->call(app.handle, "InvokeAction", "method", {text(std::string("actions/") + command)}));
        });
        const bool done = askUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 60s);
        if (!done) kill(pid, SIGKILL);
        call.join();
        ASSERT_TRUE(done) << "not answered\n" << logText();
        const CallResult r = answer.get();
        if (*reason == 0) {
            EXPECT_EQ(r.hr, 0) << r.description.utf8_string();
            continue;
        }
        EXPECT_EQ(uint32_t(r.hr), 0x80020009u) << r.description.utf8_string();
        EXPECT_EQ(uint32_t(r.scode), 0x80004005u);
        EXPECT_NE(r.description.utf8_string().find(reason), std::string::npos) << r.description.utf8_string();
    }
    EXPECT_TRUE(m_x.dialogsTitled("Pick Channel(s)").empty() && m_x.windowsTitled("Label - Calvix").empty())
        << "a dialog was left open";
    // The next call of the connection is not held behind them.
    const CallResult visible = client->call(app.handle, "Visible", "get");
    EXPECT_EQ(visible.hr, 0);
    client.reset();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
}

// A client of an interactive run shares the run's own application object;
// letting it go leaves the run to its user.
TEST_F(ProgramRunTest, AnInteractiveRunOutlivesItsAutomationClients) {
    using namespace vorn::automation;
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no window titled " << kTitle;
    const std::string socket = socketPath();
    std::string why;
    std::unique_ptr<AutomationClient> client =
        AutomationClient::connectWhenServing(socket, pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult visible = client->call(app.handle, "Visible", "get");
    EXPECT_EQ(visible.result.toInt(), 1);
    // The release is answered once the GUI thread has let the object go, and
    // an ending run would have been asked to close there.
    client->release(app.handle);
    client.reset();
    // A call the GUI thread answers after that finds the run serving with
    // its window shown.
    auto next = AutomationClient::connect(socket);
    ASSERT_TRUE(next) << "the run stopped serving with its client";
    const CallResult again = next->createApplication();
    ASSERT_EQ(again.hr, 0);
    EXPECT_NE(again.handle, 0);
    const CallResult shown = next->call(again.handle, "Visible", "get");
    EXPECT_EQ(shown.hr, 0);
    EXPECT_EQ(shown.result.toInt(), 1);
    next.reset();
    int status = 0;
    EXPECT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the run ended with its client";
    ASSERT_EQ(m_x.mainWindows().size(), 1u);
    m_x.sendDeleteMessage(m_x.mainWindows().front());
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0));
}

// A run started for automation ends as its last client leaves, also when
// that client's call would have opened a dialog (a plain InvokeAction of a
// command that opens one): the dialog is refused, so the call answers at
// once, naming it, and nothing is left open to hold the run. So too when
// another client is still there as that one goes, and lets go of its
// object and leaves after it.
TEST_F(ProgramRunTest, AnAutomatedRunEndsWhenItsLastClientLeavesAfterACallWhoseDialogWasRefused) {
    using namespace vorn::automation;
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "another client leaves after the first" : "the one client alone");
        const pid_t pid = start({"-automated"});
        ASSERT_GT(pid, 0);
        const std::string socket = socketPath();
        std::string why;
        // Serving: reached once, and let go without an object taken.
        ASSERT_TRUE(AutomationClient::connectWhenServing(socket, pid, int(std::chrono::milliseconds(kExitLimit).count()),
                                                         why))
            << why << "\n" << stderrText();
        std::unique_ptr<AutomationClient> other;
        CallResult otherApp;
        if (another) {
            other = AutomationClient::connect(socket);
            ASSERT_TRUE(other);
            otherApp = other->createApplication();
            ASSERT_EQ(otherApp.hr, 0) << otherApp.description.utf8_string();
        }
        std::string out, err;
        const std::optional<int> status = runTool(
            {CALVIX_AUTOMATE_PROGRAM, "--socket", socket, "call", "InvokeAction", "method", R"(["actions/createPackage"])"},
            out, err, environment());
        EXPECT_EQ(status, std::optional<int>(1)) << out << err;
        EXPECT_NE(err.find("The window \"Create Package\""), std::string::npos) << err;
        EXPECT_NE(err.find("a run started for automation has nobody to answer it"), std::string::npos) << err;
        EXPECT_TRUE(m_x.windowsTitled("Create Package").empty()) << "a dialog is left open";
        if (another) {
            // Answered once the GUI thread has let the object go: the run
            // still had a client until then.
            other->release(otherApp.handle);
            EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), 0) << "the run ended while a client was there";
            other.reset();
        }
        EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << "the run outlived its last client\n"
                                                                     << stderrText();
    }
}

// A client that reaches a run as its last client lets go finds it ending:
// its calls are refused, saying so, and the socket is gone at once, so that
// the next client starts a run of its own, which the ending one leaves be.
TEST_F(ProgramRunTest, ARunThatIsEndingTakesNoNewClientAndTheNextOneStartsAnother) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    takeProgramEnvironment(environment);
    const std::string socket = automationSocketPath();
    std::string why;
    auto first = AutomationClient::connectOrStart(socket, CALVIX_EXECUTABLE, 60000, why);
    ASSERT_TRUE(first) << why;
    const pid_t ending = first->startedProcess();
    ASSERT_GT(ending, 0);
    // Connected before the first lets go, asking nothing yet.
    auto late = AutomationClient::connect(socket);
    ASSERT_TRUE(late);
    const CallResult app = first->createApplication();
    ASSERT_EQ(app.hr, 0);
    // Answered once the GUI thread has let the object go: the run is ending.
    first->release(app.handle);

    const CallResult refused = late->createApplication();
    EXPECT_EQ(uint32_t(refused.hr), 0x80004018u) << refused.description.utf8_string();
    EXPECT_NE(refused.description.utf8_string().find("ending its run"), std::string::npos)
        << refused.description.utf8_string();
    late.reset();

    // The next client starts a run of its own while the first one may still
    // be ending; that one keeps serving after the first has gone.
    auto next = AutomationClient::connectOrStart(socket, CALVIX_EXECUTABLE, 60000, why);
    ASSERT_TRUE(next) << why;
    EXPECT_GT(next->startedProcess(), 0) << "the client reached the ending run";
    EXPECT_NE(next->startedProcess(), ending);
    EXPECT_EQ(waitExit(ending, kExitLimit), std::optional<int>(0));
    first.reset();
    const CallResult again = next->createApplication();
    ASSERT_EQ(again.hr, 0) << again.description.utf8_string();
    const CallResult ecu = next->call(again.handle, "Ecu", "get");
    EXPECT_EQ(ecu.hr, 0) << ecu.description.utf8_string();
    EXPECT_NE(ecu.handle, 0);
    EXPECT_TRUE(fs::exists(socket)) << "the ending run took the next run's socket with it";
    EXPECT_NE(AutomationClient::connect(socket), nullptr);
    const pid_t started = next->startedProcess();
    next.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// With nothing serving, the client library starts the program for
// automation itself and reaches it once its socket is there.
TEST_F(ProgramRunTest, TheClientStartsTheProgramForAutomationWhenNoneServes) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    takeProgramEnvironment(environment);
    std::string why;
    auto client = AutomationClient::connectOrStart(automationSocketPath(), CALVIX_EXECUTABLE, 60000, why);
    ASSERT_TRUE(client) << why;
    EXPECT_TRUE(fs::exists(socketPath())) << "the started program does not serve at the home's socket";
    ASSERT_GT(client->startedProcess(), 0);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult visible = client->call(app.handle, "Visible", "get");
    EXPECT_EQ(visible.hr, 0);
    EXPECT_EQ(visible.result.toInt(), 0);  // started for automation: hidden
    client->release(app.handle);
    EXPECT_EQ(waitExit(client->startedProcess(), kExitLimit), std::optional<int>(0));
}

// A program the client starts serves at the socket the client names, not at
// the user's usual one.
TEST_F(ProgramRunTest, AStartedProgramServesAtTheSocketTheClientNames) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    takeProgramEnvironment(environment);
    // Short whatever TMPDIR is: a path named by the client is served as it
    // is or not at all.
    const TempFolder elsewhere("cvx-sock", "/tmp");
    const std::string socket = elsewhere.file("automation");
    std::string why;
    auto client = AutomationClient::connectOrStart(socket, CALVIX_EXECUTABLE, 60000, why);
    ASSERT_TRUE(client) << why << "\n" << logText();
    EXPECT_TRUE(fs::exists(socket));
    EXPECT_FALSE(fs::exists(automationSocketPath()));
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    client->release(app.handle);
    EXPECT_EQ(waitExit(client->startedProcess(), kExitLimit), std::optional<int>(0));
}

// The command-line client explains itself, refuses a socket another user
// could have made, and starts nothing for either.
TEST_F(ProgramRunTest, AutomateHelpPrintsItsUsageAndAnUnsafeSocketIsRefused) {
    // Its exit status and what it wrote on its standard output and error.
    const auto automate = [&](std::vector<std::string> args, std::string& out, std::string& err) {
        args.insert(args.begin(), {CALVIX_AUTOMATE_PROGRAM, "--program", "/nonexistent/calvix"});
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, m_home.file("out.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, m_home.file("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t pid = -1;
        const int started = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (started != 0) return std::optional<int>();
        const std::optional<int> status = waitExit(pid, kExitLimit);
        out = m_home.get("out.txt");
        err = m_home.get("err.txt");
        return status;
    };
    std::string out, err;
    for (const char* help : {"--help", "-h", "help"}) {
        SCOPED_TRACE(help);
        EXPECT_EQ(automate({help}, out, err), std::optional<int>(0));
        for (const char* part : {"usage: automate", "then MEMBER", "--socket PATH", "start the program first"})
            EXPECT_NE(out.find(part), std::string::npos) << part << "\n" << out;
        EXPECT_EQ(out.find("cannot"), std::string::npos) << out;
    }
    for (const std::vector<std::string>& wrong : std::vector<std::vector<std::string>>{
             {"jump"}, {"call"}, {"call", "Visible", "sideways"}, {"--color", "call", "Visible"}}) {
        SCOPED_TRACE(wrong.front());
        EXPECT_EQ(automate(wrong, out, err), std::optional<int>(2));
        EXPECT_NE(err.find("usage: automate"), std::string::npos) << err;
    }
    // A folder open to all, where another user could listen.
    const std::string open = m_home.file("open");
    fs::create_directories(open);
    chmod(open.c_str(), 0777);
    const int listener = vorn::platform::listenLocalSocket(open + "/automation");
    ASSERT_GE(listener, 0);
    EXPECT_EQ(automate({"--socket", open + "/automation", "call", "Visible", "get"}, out, err), std::optional<int>(1));
    EXPECT_NE(err.find("refusing the automation server at " + open + "/automation: " + open + " has mode 0777"),
              std::string::npos)
        << err;
    EXPECT_TRUE(out.empty()) << out;
    vorn::platform::closeLocalSocket(listener);
}

// The road of an outside program: it starts the program for automation,
// installs the example definition, connects to the simulated ECU playing it,
// reads the calibration as a job, waits on it and finds the file, and is
// refused a save over that file when overwrites are not allowed.
TEST_F(ProgramRunTest, TheClientConnectsToTheSimulatedEcuAndReadsItsCalibrationToAFile) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    const auto lastError = [&] {
        return client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
    };

    const CallResult ecu = client->call(app.handle, "Ecu", "get");
    ASSERT_EQ(ecu.hr, 0) << ecu.description.utf8_string();
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    const std::string file = m_home.file("read.cal");
    const vorn::Variant path(vorn::String(vorn::String::FromUTF8(file.c_str())));
    const CallResult job = client->call(ecu.handle, "ReadCalibration", "method",
                                        {path, AutomationClient::object(options.handle)});
    ASSERT_EQ(job.hr, 0) << job.description.utf8_string() << " " << lastError();
    const CallResult waited = client->call(job.handle, "Wait", "method");
    EXPECT_EQ(waited.hr, 0) << waited.description.utf8_string() << " " << lastError();
    ASSERT_TRUE(fs::exists(file)) << logText();
    EXPECT_GT(fs::file_size(file), 0u);

    // Saving onto the file just read, overwrites not allowed: refused, saying why.
    const std::string before = m_home.get("read.cal");
    ASSERT_EQ(client->call(options.handle, "OverwriteAllow", "put", {vorn::Variant(int32_t(0))}).hr, 0);
    const CallResult saved =
        client->call(app.handle, "SaveCalibrationAs", "method", {path, AutomationClient::object(options.handle)});
    EXPECT_EQ(saved.hr, int32_t(0x80020009));
    EXPECT_EQ(saved.scode, int32_t(0x80004005));
    EXPECT_NE(saved.description.utf8_string().find("overwrites are not allowed"), std::string::npos)
        << saved.description.utf8_string();
    EXPECT_EQ(m_home.get("read.cal"), before);

    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// In the real program a client's values are taken as given or refused
// naming what is expected: options that are no options object (0) are
// refused before anything is made, a map of the file-options object's
// names is read as those flags (neither discard nor ask: an untitled edit
// is kept), and a view's width beyond what its placement keeps, a truth
// value and a text with a NUL are refused naming the range it takes.
TEST_F(ProgramRunTest, AClientsValuesAreTakenAsGivenOrRefusedNamingWhatIsExpected) {
    using namespace vorn::automation;
    const pid_t pid = start({"-automated"});
    ASSERT_GT(pid, 0);
    std::string why;
    std::unique_ptr<AutomationClient> client = AutomationClient::connectWhenServing(
        socketPath(), pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    const auto text = [](const std::string& t) {
        return vorn::Variant(vorn::String(vorn::String::FromUTF8(t.data(), t.size())));
    };
    const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
    ASSERT_EQ(client->call(app.handle, "InstallEcu", "method", {text(archive)}).hr, 0);
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
    const vorn::Variant site(vorn::VariantArray{vorn::Variant(2), vorn::Variant(2)});
    const auto fuelRaw = [&] {
        const CallResult fuel = client->call(app.handle, "GetObject", "method", {text("Map"), text("Fuel")});
        if (fuel.hr != 0) return int64_t(-1);
        const CallResult raw = client->call(fuel.handle, "GetRaw", "method", {site});
        return raw.hr == 0 && raw.result.type() != vorn::Variant::Null ? raw.result.toInt64() : int64_t(-1);
    };

    const CallResult zero =
        client->call(app.handle, "NewCalibration", "method", {text(identity.toJson()), vorn::Variant(int32_t(0))});
    EXPECT_EQ(uint32_t(zero.hr), 0x80020005u) << zero.description.utf8_string();  // DISP_E_TYPEMISMATCH
    EXPECT_NE(zero.description.utf8_string().find("The options are the number 0, not an options object"),
              std::string::npos)
        << zero.description.utf8_string();
    EXPECT_EQ(fuelRaw(), -1) << "no calibration was made";

    ASSERT_EQ(client->call(app.handle, "NewCalibration", "method", {text(identity.toJson()), vorn::Variant(vorn::VariantMap{})})
                  .hr,
              0);
    const int64_t made = fuelRaw();
    ASSERT_GE(made, 0);
    const CallResult fuel = client->call(app.handle, "GetObject", "method", {text("Map"), text("Fuel")});
    ASSERT_EQ(client->call(fuel.handle, "SetRaw", "method", {vorn::Variant(made + 1), site}).hr, 0);
    ASSERT_EQ(fuelRaw(), made + 1);
    vorn::VariantMap flags;
    flags[vorn::String("SaveModifiedDiscard")] = vorn::Variant(int32_t(0));
    flags[vorn::String("SaveModifiedPrompt")] = vorn::Variant(int32_t(0));
    const CallResult kept = client->call(app.handle, "NewCalibration", "method", {text(identity.toJson()), vorn::Variant(flags)});
    EXPECT_NE(kept.hr, 0) << "neither discarded nor asked";
    EXPECT_EQ(fuelRaw(), made + 1) << "the edit is kept";
    EXPECT_NE(client->call(app.handle, "CloseCalibration", "method", {vorn::Variant(flags)}).hr, 0);
    EXPECT_EQ(fuelRaw(), made + 1) << "the edit is kept";
    // Without options the defaults discard, as they say.
    ASSERT_EQ(client->call(app.handle, "NewCalibration", "method", {text(identity.toJson())}).hr, 0);
    EXPECT_EQ(fuelRaw(), made);

    ASSERT_EQ(client->call(app.handle, "InvokeAction", "method", {text("actions/addNotes")}).hr, 0);
    const vorn::Variant created(vorn::VariantMap{{vorn::String("lastCreatedView"), vorn::Variant(true)}});
    // The view's properties as GetProperties writes them.
    const auto properties = [&] {
        const CallResult got = client->call(app.handle, "GetProperties", "method", {created});
        bool ok = false;
        const vorn::VariantMap map = vorn::Variant::parseJsonObject(got.result.toString(), &ok);
        return ok ? map : vorn::VariantMap();
    };
    const auto width = [&] {
        const vorn::VariantMap map = properties();
        const auto found = map.find(vorn::String("width"));
        return found == map.end() ? int64_t(-1) : found->second.toInt64();
    };
    const int64_t before = width();
    ASSERT_GT(before, 0) << "the added view is placed on a page: "
                         << client->call(app.handle, "GetProperties", "method", {created}).result.toString().utf8_string();
    struct Refused {
        vorn::Variant given;
        std::string reason;
    } refused[] = {
        {vorn::Variant(int64_t(2147483648)), "\"2147483648\" is not a whole number from 0 to 2147483647"},
        {vorn::Variant(int64_t(4294967295)), "\"4294967295\" is not a whole number from 0 to 2147483647"},
        {vorn::Variant(true), "type mismatch: true is a truth value, not a whole number from 0 to 2147483647"},
        {text(std::string("300\0junk", 8)), std::string("\"300\0junk\" is not a number", 26)},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.reason);
        const CallResult set = client->call(app.handle, "SetProperty", "method", {created, text("width"), r.given});
        EXPECT_EQ(uint32_t(set.hr), 0x80020009u);
        EXPECT_EQ(uint32_t(set.scode), 0x80070057u);
        EXPECT_EQ(set.description.utf8_string(), "SetProperty of \"width\": " + r.reason + "; nothing was written.");
        EXPECT_EQ(width(), before) << "nothing was written";
    }
    EXPECT_EQ(client->call(app.handle, "SetProperty", "method", {created, text("width"), vorn::Variant(before + 40)}).hr, 0);
    client.reset();
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
}

// A client's simulator property value that is no number is refused with
// the property and the text as the call's reason; a number is taken.
TEST_F(ProgramRunTest, ASimulationPropertyThatIsNoNumberIsRefusedWithItsNameAndText) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    takeProgramEnvironment(environment);
    std::string why;
    std::unique_ptr<AutomationClient> client =
        AutomationClient::connectOrStart(automationSocketPath(), CALVIX_EXECUTABLE, 60000, why);
    ASSERT_TRUE(client) << why;
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    const auto property = [&](const char* name, const vorn::Variant& value) {
        vorn::VariantMap options;
        options[vorn::String("ethernet")] = vorn::Variant(true);
        options[vorn::String("prop")] = vorn::Variant(vorn::String(name));
        options[vorn::String("value")] = value;
        return client->call(app.handle, "SetSimulationProperty", "method", {vorn::Variant(options)});
    };
    // Texts, and numbers the unsigned 32-bit field cannot hold as they are.
    const std::pair<vorn::Variant, const char*> refusals[] = {
        {vorn::Variant(vorn::String("abc")), "abc"},       {vorn::Variant(vorn::String("12abc")), "12abc"},
        {vorn::Variant(vorn::String("-1")), "-1"},         {vorn::Variant(int32_t(-1)), "-1"},
        {vorn::Variant(int64_t(4294967296)), "4294967296"}, {vorn::Variant(1.5), "1.5"},
    };
    for (const auto& [value, text] : refusals) {
        const CallResult refused = property("EepromSize", value);
        EXPECT_EQ(refused.hr, int32_t(0x80020009)) << text;
        EXPECT_EQ(refused.scode, int32_t(0x80070057)) << text;
        EXPECT_NE(refused.description.utf8_string().find(std::string("Simulation property \"EepromSize\": \"") + text +
                                                         "\" is not a whole number"),
                  std::string::npos)
            << refused.description.utf8_string();
    }
    const CallResult flag = property("FastCalEnabled", vorn::Variant(vorn::String("maybe")));
    EXPECT_NE(flag.description.utf8_string().find("Simulation property \"FastCalEnabled\": \"maybe\" is not a truth value"),
              std::string::npos)
        << flag.description.utf8_string();
    const CallResult taken = property("EepromSize", vorn::Variant(vorn::String("4096")));
    EXPECT_EQ(taken.hr, 0) << taken.description.utf8_string();

    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// A run started for automation, a calibration of the ECU's definition
// modified while the ECU is offline, then a connect: the question whether to save is answered for
// nobody, and the answer that needs a file name opens no file chooser. The
// connect answers, failing with the reason, and the change is kept. The
// same once the calibration has a file name of its own.
TEST_F(ProgramRunTest, AnAutomatedConnectOverAModifiedCalibrationAnswersWithTheReasonAndKeepsTheChange) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    const auto lastError = [&] {
        return client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
    };
    // The map is read and written by a script of the client's, as the
    // program's own scripts do.
    const CallResult script = client->call(app.handle, "CreateScript", "method");
    ASSERT_EQ(script.hr, 0) << script.description.utf8_string();
    ASSERT_EQ(client->call(script.handle, "Compile", "method",
                           {vorn::Variant(vorn::String("function get() { return ecu.map('Fuel').getReal([3, 2]); }\n"
                                                       "function set(v) { return ecu.map('Fuel').setReal(v, [3, 2]); }"))})
                  .result.toInt(),
              1);
    ASSERT_EQ(client->call(script.handle, "Execute", "method").hr, 0);
    const CallResult getter = client->call(script.handle, "GetFunction", "method", {vorn::Variant(vorn::String("get"))});
    const CallResult setter = client->call(script.handle, "GetFunction", "method", {vorn::Variant(vorn::String("set"))});
    ASSERT_EQ(getter.hr, 0);
    ASSERT_EQ(setter.hr, 0);
    const auto fuelValue = [&] {
        return client->call(getter.handle, "Call", "method", {vorn::Variant(vorn::VariantArray{})}).result.toDouble();
    };
    const std::string named = m_home.file("files/named.ZolTune");
    fs::create_directories(m_home.file("files"));
    for (const bool titled : {false, true}) {
        SCOPED_TRACE(titled ? "a calibration with a file name" : "an untitled calibration");
        ASSERT_EQ(client->call(app.handle, "DisconnectEcu", "method").hr, 0) << lastError();
        ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "IsEcuConnected", "get").result.toInt() == 0; }, 60s));
        if (!titled) {
            // A new calibration of the ECU's definition, with no file yet.
            const CallResult made = newExampleCalibration(*client, app);
            ASSERT_EQ(made.hr, 0) << made.description.utf8_string() << " " << lastError();
        } else {
            const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
            ASSERT_EQ(options.hr, 0);
            const CallResult saved = client->call(
                app.handle, "SaveCalibrationAs", "method",
                {vorn::Variant(vorn::String(vorn::String::FromUTF8(named.c_str()))), AutomationClient::object(options.handle)});
            ASSERT_EQ(saved.hr, 0) << saved.description.utf8_string() << " " << lastError();
        }
        const double written = fuelValue() + 1.0;
        const CallResult set =
            client->call(setter.handle, "Call", "method", {vorn::Variant(vorn::VariantArray{vorn::Variant(written)})});
        ASSERT_EQ(set.hr, 0) << set.description.utf8_string() << " " << lastError();
        ASSERT_EQ(fuelValue(), written) << "the change is made";

        // The connect's call on a thread of its own: a call that waits on a
        // window nobody answers would hold the test too.
        std::promise<CallResult> answered;
        std::future<CallResult> answer = answered.get_future();
        std::thread connect([&] { answered.set_value(client->call(app.handle, "ConnectEcu", "method")); });
        bool chooserShown = false;
        const bool done = askUntil(
            [&] {
                chooserShown = chooserShown || !m_x.windowsTitled("Save Calibration").empty();
                return answer.wait_for(0s) == std::future_status::ready;
            },
            60s);
        if (!done) kill(client->startedProcess(), SIGKILL);
        connect.join();
        ASSERT_TRUE(done) << "the connect is answered\n" << logText();
        const CallResult connected = answer.get();
        EXPECT_FALSE(chooserShown) << "a file chooser opened";
        EXPECT_NE(connected.hr, 0) << "the connect did not happen and says so\n" << logText();
        const std::string reason = connected.description.utf8_string() + " " + lastError();
        EXPECT_NE(reason.find("needs a file name"), std::string::npos) << reason;
        EXPECT_EQ(fuelValue(), written) << "the change is kept";
        EXPECT_EQ(client->call(app.handle, "IsEcuConnected", "get").result.toInt(), 0);
        EXPECT_TRUE(m_x.dialogsTitled("Calvix").empty()) << "a question is left open";
    }
    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// A client's offline edit: what asks the save question answers from the
// options of its own call, never from options a call left behind. In a run
// started for automation a question outside any call (a script's connect)
// is cancelled and the edit kept; only the run's end drops it. The
// interactive program answers a client's calls alike.
void ProgramRunTest::offlineEditKeptUnlessTheCallSaysDiscard(bool interactive) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app, true, interactive);
    if (HasFatalFailure()) return;
    const auto lastError = [&] {
        return client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
    };
    const auto connected = [&] { return client->call(app.handle, "IsEcuConnected", "get").result.toInt(); };
    const auto disconnect = [&] {
        // The connect's reading of the calibration ends first.
        ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                             60s));
        ASSERT_EQ(client->call(app.handle, "DisconnectEcu", "method").hr, 0) << lastError();
        ASSERT_TRUE(askUntil([&] { return connected() == 0; }, 60s));
    };
    const vorn::Variant site(vorn::VariantArray{vorn::Variant(2), vorn::Variant(2)});
    const auto fuelRaw = [&] {
        const CallResult fuel = client->call(app.handle, "GetObject", "method",
                                             {vorn::Variant(vorn::String("Map")), vorn::Variant(vorn::String("Fuel"))});
        if (fuel.hr != 0) return int64_t(-1);
        const CallResult raw = client->call(fuel.handle, "GetRaw", "method", {site});
        return raw.hr == 0 && raw.result.type() != vorn::Variant::Null ? raw.result.toInt64() : int64_t(-1);
    };
    // The ECU's value, then an edit made offline.
    const auto editOffline = [&] {
        disconnect();
        const int64_t ecuValue = fuelRaw();
        EXPECT_GE(ecuValue, 0) << "the calibration is there";
        const CallResult fuel = client->call(app.handle, "GetObject", "method",
                                             {vorn::Variant(vorn::String("Map")), vorn::Variant(vorn::String("Fuel"))});
        EXPECT_EQ(fuel.hr, 0);
        const CallResult set = client->call(fuel.handle, "SetRaw", "method", {vorn::Variant(ecuValue + 1), site});
        EXPECT_EQ(set.hr, 0) << set.description.utf8_string();
        EXPECT_EQ(fuelRaw(), ecuValue + 1);
        return ecuValue + 1;
    };
    const auto title = [&] {
        return client->call(app.handle, "GetProperty", "method",
                            {vorn::Variant(vorn::VariantMap{}), vorn::Variant(vorn::String("applicationTitle"))})
            .result.toString()
            .utf8_string();
    };
    const auto waitForError = [&](const char* text) {
        std::string seen;
        const bool found = askUntil([&] { return (seen = lastError()).find(text) != std::string::npos; }, 30s);
        EXPECT_TRUE(found) << "the last error says \"" << text << "\": " << seen << "\n" << logText();
    };

    const auto text = [](const std::string& t) { return vorn::Variant(vorn::String(vorn::String::FromUTF8(t.c_str()))); };
    // A call that did not do what it asked fails, saying why.
    const auto expectRefused = [&](const CallResult& r, const char* reason) {
        EXPECT_EQ(uint32_t(r.hr), 0x80020009u) << r.description.utf8_string();
        EXPECT_EQ(uint32_t(r.scode), 0x80004005u);
        EXPECT_NE(r.description.utf8_string().find(reason), std::string::npos) << r.description.utf8_string();
    };
    // A client's script whose connect did not happen stops at that line
    // with the reason (its run answers as runs do, its error on the script).
    const auto expectScriptStopped = [&](const char* source, const char* reason) {
        const CallResult made = client->call(app.handle, "CreateScript", "method");
        EXPECT_EQ(made.hr, 0) << made.description.utf8_string();
        EXPECT_EQ(client->call(made.handle, "Compile", "method", {text(source)}).result.toInt(), 1);
        const CallResult run = client->call(made.handle, "Execute", "method");
        EXPECT_EQ(run.hr, 0) << run.description.utf8_string();
        EXPECT_NE(run.result.toInt(), 1) << "the script went on past its connect";
        const std::string error = client->call(made.handle, "LastError", "get").result.toString().utf8_string();
        EXPECT_EQ(error.rfind("Line 1: ", 0), 0u) << error;
        EXPECT_NE(error.find(reason), std::string::npos) << error;
    };
    {
        SCOPED_TRACE("a client's script's connect");
        const int64_t edited = editOffline();
        const std::string modifiedTitle = title();
        // The script runs in the client's call, which asked nobody.
        expectScriptStopped("ecu.connect(); 1", "needs a file name");
        EXPECT_EQ(connected(), 0);
        EXPECT_EQ(fuelRaw(), edited) << "the edit is kept";
        EXPECT_EQ(title(), modifiedTitle);
    }

    // A new calibration with its default options (which discard), connected
    // through the simulator (whose options discard too) and edited offline.
    const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
    const CallResult made = client->call(app.handle, "NewCalibration", "method",
                                         {vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.toJson().c_str()))),
                                          vorn::Variant(vorn::VariantMap{})});
    ASSERT_EQ(made.hr, 0) << made.description.utf8_string() << " " << lastError();
    vorn::VariantMap simulate;
    simulate[vorn::String("name")] = vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.name().c_str())));
    simulate[vorn::String("version")] = vorn::Variant(vorn::String(vorn::String::FromUTF8(identity.versionKey().c_str())));
    simulate[vorn::String("connect")] = vorn::Variant(true);
    ASSERT_EQ(client->call(app.handle, "SimulateEcu", "method", {vorn::Variant(simulate)}).hr, 0) << lastError();
    ASSERT_TRUE(askUntil([&] { return connected() == 1; }, 60s)) << lastError();
    const int64_t edited = editOffline();
    const pid_t runPid = interactive ? interactivePid : client->startedProcess();
    // Every command that would lose the untitled edit, plain and deferred:
    // the calibration cannot be saved unasked, so the question fails and the
    // calibration stays as it is. A plain call fails with the reason; a
    // deferred one answered before it ran and leaves the reason behind.
    struct Invoked {
        const char* action;
        bool deferred;
    } invoked[] = {{"actions/connect", false},          {"actions/connect", true}, {"actions/closeCalibration", false},
                   {"actions/closeCalibration", true}, {"actions/exit", false},   {"actions/exit", true}};
    for (const Invoked& i : invoked) {
        SCOPED_TRACE(std::string(i.action) + (i.deferred ? " deferred" : " plain"));
        vorn::VariantMap options;
        options[vorn::String("discardModifiedFiles")] = vorn::Variant(false);
        if (i.deferred) options[vorn::String("deferred")] = vorn::Variant(true);
        const CallResult answer = client->call(app.handle, "InvokeAction", "method",
                                               {vorn::Variant(vorn::String(i.action)), vorn::Variant(options)});
        if (i.deferred) {
            EXPECT_EQ(answer.hr, 0) << answer.description.utf8_string();
            waitForError("needs a file name");
        } else {
            expectRefused(answer, "needs a file name");
        }
        EXPECT_EQ(connected(), 0);
        EXPECT_EQ(fuelRaw(), edited) << "the edit is kept";
        EXPECT_TRUE(m_x.dialogsTitled("Calvix").empty()) << "a question is left open";
    }
    {
        SCOPED_TRACE("the file members, with either form of options");
        // A file-options object that neither discards nor asks.
        const CallResult fileOptions = client->call(app.handle, "CreateFileOptions", "method");
        ASSERT_EQ(fileOptions.hr, 0);
        ASSERT_EQ(client->call(fileOptions.handle, "SaveModifiedDiscard", "put", {vorn::Variant(int32_t(0))}).hr, 0);
        vorn::VariantMap keep;
        keep[vorn::String("discardModifiedFiles")] = vorn::Variant(false);
        const vorn::Variant forms[] = {AutomationClient::object(fileOptions.handle), vorn::Variant(keep)};
        const CallResult ecu = client->call(app.handle, "Ecu", "get");
        ASSERT_EQ(ecu.hr, 0) << ecu.description.utf8_string();
        for (const vorn::Variant& form : forms) {
            expectRefused(client->call(app.handle, "CloseCalibration", "method", {form}), "needs a file name");
            expectRefused(client->call(ecu.handle, "Connect", "method", {form}), "needs a file name");
            EXPECT_EQ(connected(), 0);
            EXPECT_EQ(fuelRaw(), edited) << "the edit is kept";
            const CallResult renewed = client->call(app.handle, "NewCalibration", "method", {text(identity.toJson()), form});
            expectRefused(renewed, "needs a file name");
            EXPECT_EQ(fuelRaw(), edited) << "the edit is kept";
        }
    }
    if (interactive) {
        SCOPED_TRACE("while a deferred command's dialog is open");
        // A dialog the user's program shows for a deferred command, which a
        // client could go on to drive (a run started for automation refuses
        // it, as below).
        ASSERT_EQ(client->call(app.handle, "InvokeAction", "method",
                               {text("actions/createPackage"), vorn::Variant(vorn::VariantMap{
                                                                   {vorn::String("deferred"), vorn::Variant(true)}})})
                      .hr,
                  0);
        std::vector<Window> dialog;
        ASSERT_TRUE(askUntil([&] { return !(dialog = m_x.windowsTitled("Create Package")).empty(); }, 60s))
            << logText();
        // Its call has answered: what asks meanwhile asks under its own call.
        vorn::VariantMap keep;
        keep[vorn::String("discardModifiedFiles")] = vorn::Variant(false);
        expectRefused(client->call(app.handle, "InvokeAction", "method", {text("actions/exit"), vorn::Variant(keep)}),
                      "needs a file name");
        expectScriptStopped("ecu.connect(); 1", "needs a file name");
        const CallResult connect = client->call(app.handle, "ConnectEcu", "method");
        EXPECT_NE(connect.hr, 0);
        expectRefused(client->call(app.handle, "CloseCalibration", "method", {vorn::Variant(keep)}), "needs a file name");
        EXPECT_EQ(connected(), 0);
        EXPECT_EQ(fuelRaw(), edited) << "the edit is kept";
        EXPECT_FALSE(m_x.windowsTitled("Create Package").empty()) << "the dialog is still the user's";
        m_x.sendDeleteMessage(dialog.front());
        EXPECT_TRUE(askUntil([&] { return m_x.windowsTitled("Create Package").empty(); }, 60s));
    }
    {
        SCOPED_TRACE("the pickers, prompts and choosers of deferred commands");
        // An interactive run shows them for its user; a run started for
        // automation has nobody to answer them and refuses at once.
        struct Deferred {
            const char* action;
            const char* window;
            bool dialog;  // a dialog of the main window, not a window of its own
            const char* refusal;
        } deferred[] = {
            {"actions/openCalibration", "Open Calibration", true,
             "Open Calibration: the file is chosen in a dialog, and a run started for automation has nobody to answer it"},
            {"actions/saveCalibrationAs", "Save Calibration", true,
             "needs a file name, and no file can be chosen without a user to choose it"},
            {"actions/addTacho", "Pick Channel(s)", true,
             "Pick Channel(s): the objects are chosen in a dialog, and a run started for automation has nobody to "
             "answer it"},
            {"actions/addLabel", "Label - Calvix", false,
             "Label: the command asks in a dialog, and a run started for automation has nobody to answer it"},
        };
        for (const Deferred& d : deferred) {
            SCOPED_TRACE(d.action);
            const CallResult answer =
                client->call(app.handle, "InvokeAction", "method",
                             {text(d.action), vorn::Variant(vorn::VariantMap{{vorn::String("deferred"), vorn::Variant(true)}})});
            EXPECT_EQ(answer.hr, 0) << answer.description.utf8_string();
            const auto shown = [&] { return d.dialog ? m_x.dialogsTitled(d.window) : m_x.windowsTitled(d.window); };
            if (!interactive) {
                waitForError(d.refusal);
                EXPECT_TRUE(shown().empty()) << "nobody is there to answer it";
                continue;
            }
            std::vector<Window> windows;
            ASSERT_TRUE(askUntil([&] { return !(windows = shown()).empty(); }, 60s)) << "shown for the user\n" << logText();
            m_x.sendDeleteMessage(windows.front());
            EXPECT_TRUE(askUntil([&] { return shown().empty(); }, 60s));
        }
        // The image view asks for its picture as the other Add commands ask:
        // a plain call refuses at once, before it adds the view.
        expectRefused(client->call(app.handle, "InvokeAction", "method", {text("actions/addImage")}),
                      "Select image: the command asks in a dialog");
        EXPECT_TRUE(m_x.dialogsTitled("Select image").empty());
        EXPECT_EQ(fuelRaw(), edited) << "the edit is kept";
    }
    EXPECT_EQ(waitpid(runPid, nullptr, WNOHANG), 0) << "an exit that was refused ended the run";
    // A call whose options discard drops the edit and connects.
    vorn::VariantMap discard;
    discard[vorn::String("discardModifiedFiles")] = vorn::Variant(true);
    discard[vorn::String("deferred")] = vorn::Variant(true);
    ASSERT_EQ(client->call(app.handle, "InvokeAction", "method",
                           {vorn::Variant(vorn::String("actions/connect")), vorn::Variant(discard)})
                  .hr,
              0);
    EXPECT_TRUE(askUntil([&] { return connected() == 1; }, 60s)) << lastError() << "\n" << logText();

    if (interactive) {
        ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                             60s));
        client.reset();
        // The user's program outlives its client; a SIGTERM closes its frame
        // (its title names the calibration now, not only the program).
        EXPECT_EQ(waitpid(interactivePid, nullptr, WNOHANG), 0) << "the run ended with its client";
        kill(interactivePid, SIGTERM);
        EXPECT_EQ(waitExit(interactivePid, kExitLimit), std::optional<int>(0)) << stderrText();
        return;
    }
    // The run's end, as the last client lets go, drops an edit left open.
    editOffline();
    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
    EXPECT_NE(logText().find("Unattended run: the modified calibration was not saved"), std::string::npos);
}

TEST_F(ProgramRunTest, AClientsOfflineEditIsKeptUnlessTheCallInForceSaysDiscard) {
    offlineEditKeptUnlessTheCallSaysDiscard(false);
}

TEST_F(ProgramRunTest, InTheInteractiveProgramAClientsOfflineEditIsKeptUnlessTheCallInForceSaysDiscard) {
    offlineEditKeptUnlessTheCallSaysDiscard(true);
}

// No layout is installed for the ECU, and the client calls nothing that
// lets the program's events run inside a call after it connected: the layout
// question comes from the connect's own events, outside any call. The
// program started for automation asks nobody: the connect ends, the
// questions answered as a call's boxes are, and logged. acknowledged: the
// home holds the user's acknowledgement of the safety warning (else it is a
// plain fresh home, where it would be asked inside SimulateEcu).
TEST_F(ProgramRunTest, FromAFreshHomeTheAutomatedConnectEndsWithNoQuestionLeftOpen) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app, false);
    if (HasFatalFailure()) return;
    expectNoQuestionLeftOpen(client, app, true);
}

TEST_F(ProgramRunTest, WithTheWarningAcknowledgedTheLayoutQuestionOfAnAutomatedConnectIsNotLeftOpen) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app, true);
    if (HasFatalFailure()) return;
    expectNoQuestionLeftOpen(client, app, false);
}

// PC logging from an outside program: two channels of the simulated ECU
// listed in the PC logging view, a log started and stopped, then exported as
// a job the client waits on, and the export's file is there.
TEST_F(ProgramRunTest, TheClientLogsTwoChannelsOfTheSimulatedEcuAndExportsTheLog) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    const auto lastError = [&] {
        return client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
    };
    const auto text = [](const std::string& s) { return vorn::Variant(vorn::String(vorn::String::FromUTF8(s.c_str()))); };

    // The outside program keeps the ECU's calibration first, as a job it
    // waits on. The connect's own synchronisation holds the comms (no live
    // values) until it ends; the download can end before it (its requests
    // go between the synchronisation's), so the client waits for no
    // transaction to be left, the download's included.
    const CallResult ecu = client->call(app.handle, "Ecu", "get");
    ASSERT_EQ(ecu.hr, 0) << ecu.description.utf8_string();
    const CallResult readOptions = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(readOptions.hr, 0);
    const CallResult read = client->call(ecu.handle, "ReadCalibration", "method",
                                         {text(m_home.file("read.cal")), AutomationClient::object(readOptions.handle)});
    ASSERT_EQ(read.hr, 0) << read.description.utf8_string() << " " << lastError();
    ASSERT_EQ(client->call(read.handle, "Wait", "method").hr, 0) << lastError();
    ASSERT_TRUE(fs::exists(m_home.file("read.cal")));
    int64_t active = 1;
    askUntil([&] { return (active = client->call(app.handle, "HasActiveTransactions", "get").result.toInt()) == 0; },
             60s);
    EXPECT_EQ(active, 0) << logText();

    const CallResult logging = client->call(app.handle, "PCLogging", "get");
    ASSERT_EQ(logging.hr, 0) << logging.description.utf8_string();
    ASSERT_EQ(client->call(logging.handle, "CreateTab", "method", {vorn::Variant(int32_t(1))}).hr, 0);
    const std::string folder = m_home.file("pc logs");
    ASSERT_EQ(client->call(logging.handle, "LogFolder", "put", {text(folder)}).hr, 0) << lastError();
    ASSERT_EQ(client->call(logging.handle, "FileNameFormat", "put", {text("automated_%counter%")}).hr, 0);
    ASSERT_EQ(client->call(logging.handle, "ClearChannelList", "method").hr, 0);
    for (const char* name : {"RPM", "Load"}) {
        const CallResult added = client->call(logging.handle, "AppendChannel", "method", {text(name)});
        ASSERT_EQ(added.hr, 0) << name;
        EXPECT_EQ(added.result.toInt(), 1) << name;
    }
    EXPECT_EQ(client->call(logging.handle, "ChannelCount", "get").result.toInt(), 2);

    const CallResult started = client->call(logging.handle, "Start", "method", {text("")});
    ASSERT_EQ(started.hr, 0) << started.description.utf8_string() << " " << lastError() << "\n" << logText();
    const std::string log = started.result.toString().utf8_string();
    EXPECT_EQ(fs::path(log).parent_path(), fs::path(folder));
    EXPECT_EQ(fs::path(log).extension(), ".ZolPcLog");
    EXPECT_EQ(client->call(logging.handle, "Running", "get").result.toInt(), 1);
    // A channel's stream is made with its first values: the file grows.
    ASSERT_TRUE(fs::exists(log)) << log;
    const auto opened = fs::file_size(log);
    askUntil([&] { return fs::file_size(log) > opened; }, 60s);
    ASSERT_GT(fs::file_size(log), opened) << "nothing recorded";
    const CallResult stopped = client->call(logging.handle, "Stop", "method");
    ASSERT_EQ(stopped.hr, 0);
    EXPECT_EQ(stopped.result.toString().utf8_string(), log);
    // The log is closed once the logging thread has ended.
    int64_t running = 1;
    askUntil([&] { return (running = client->call(logging.handle, "Running", "get").result.toInt()) == 0; }, 60s);
    ASSERT_EQ(running, 0) << logText();
    ASSERT_TRUE(fs::exists(log)) << log;

    const CallResult exporter = client->call(logging.handle, "CreateExporter", "method", {text(log)});
    ASSERT_EQ(exporter.hr, 0) << exporter.description.utf8_string() << " " << lastError();
    ASSERT_EQ(client->call(exporter.handle, "ChannelCount", "get").result.toInt(), 2);
    std::set<std::string> names;
    for (int32_t i = 0; i < 2; ++i)
        names.insert(
            client->call(exporter.handle, "GetChannel", "method", {vorn::Variant(i)}).result.toString().utf8_string());
    EXPECT_EQ(names, (std::set<std::string>{"RPM", "Load"}));
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    const std::string stf = m_home.file("exported.stf");
    const CallResult job =
        client->call(exporter.handle, "Export", "method", {text(stf), AutomationClient::object(options.handle)});
    ASSERT_EQ(job.hr, 0) << job.description.utf8_string() << " " << lastError();
    ASSERT_NE(job.handle, 0) << lastError();
    const CallResult waited = client->call(job.handle, "Wait", "method");
    EXPECT_EQ(waited.hr, 0) << waited.description.utf8_string() << " " << lastError();
    ASSERT_TRUE(fs::exists(stf)) << logText();
    EXPECT_GT(fs::file_size(stf), 0u);

    // Exporting onto it again, overwrites not allowed: no job, the reason.
    const std::string before = m_home.get("exported.stf");
    const CallResult again =
        client->call(exporter.handle, "Export", "method", {text(stf), AutomationClient::object(options.handle)});
    EXPECT_EQ(again.hr, 0);
    EXPECT_EQ(again.handle, 0);
    EXPECT_EQ(lastError(), "Overwrite of file disabled in file options.");
    EXPECT_EQ(m_home.get("exported.stf"), before);

    const pid_t process = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(process, kExitLimit), std::optional<int>(0)) << stderrText();
}

// The command-line client against the program connected to the simulated
// example: an object the definition does not have ends the chain with the
// member's reason; a site is one whole number per axis within it, and a
// text written must be a number all through. What is refused writes nothing.
TEST_F(ProgramRunTest, AutomateSaysWhyAnObjectIsMissingAndWritesOnlyTheCellASiteNames) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    const auto text = [](const char* t) { return vorn::Variant(vorn::String(t)); };

    // A client that probes for an object gets no object and the reason.
    const CallResult missing = client->call(app.handle, "GetObject", "method", {text("Map"), text("Fuell")});
    EXPECT_EQ(missing.hr, 0);
    EXPECT_EQ(missing.handle, 0);
    EXPECT_EQ(missing.description.utf8_string(), "GetObject: the loaded definition has no Map named \"Fuell\".");
    EXPECT_EQ(client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string(),
              "GetObject: the loaded definition has no Map named \"Fuell\".");
    EXPECT_NE(client->call(app.handle, "GetObject", "method", {text("Maps"), text("Fuel")}).hr, 0);

    const CallResult fuel = client->call(app.handle, "GetObject", "method", {text("Map"), text("Fuel")});
    ASSERT_EQ(fuel.hr, 0) << fuel.description.utf8_string();
    ASSERT_NE(fuel.handle, 0);
    const auto cell = [&](int x, int y) {
        const vorn::VariantArray site{vorn::Variant(int32_t(x)), vorn::Variant(int32_t(y))};
        const CallResult r = client->call(fuel.handle, "GetReal", "method", {vorn::Variant(site)});
        EXPECT_EQ(r.hr, 0) << r.description.utf8_string();
        return r.result.toDouble();
    };
    const double origin = cell(0, 0), oneOne = cell(1, 1), target = cell(2, 3), zeroFive = cell(0, 5);

    struct Case {
        std::vector<std::string> chain;
        int status;
        const char* said;  // on the error output
    };
    const std::string fuelMap = R"(["Map", "Fuel"])";
    const std::vector<Case> cases = {
        {{"call", "GetObject", "method", R"(["Map", "Fuell"])"}, 1,
         "GetObject returned no object: GetObject: the loaded definition has no Map named \"Fuell\"."},
        {{"call", "GetObject", "method", R"(["Map", "Fuell"])", "then", "GetReal", "method", "[[3, 2]]"}, 1,
         "GetObject returned no object for GetReal: GetObject: the loaded definition has no Map named \"Fuell\"."},
        {{"call", "GetObject", "method", R"(["Security", "Key"])"}, 1,
         "the loaded definition has no Security named \"Key\"."},
        {{"call", "GetObject", "method", R"(["Maps", "Fuel"])"}, 1, "E_INVALIDARG"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", "[40, [4294967297, 1]]"}, 1,
         "SetReal of \"Fuel\": index 0 of the site, 4294967297, is outside"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", "[40, [4294967296, 0]]"}, 1,
         "index 0 of the site, 4294967296, is outside"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", "[40, [-1, 0]]"}, 1,
         "index 0 of the site, -1, is outside"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", "[40, [0, 5.5]]"}, 1,
         "index 1 of the site, 5.5, is not a whole number"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", "[40, []]"}, 1,
         "SetReal of \"Fuel\": no site was given"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", "[9.9]"}, 1,
         "SetReal of \"Fuel\": no site was given; a site of \"Fuel\" is 2 whole numbers, one per axis"},
        {{"call", "GetObject", "method", fuelMap, "then", "GetReal", "method", "[[1]]"}, 1,
         "GetReal of \"Fuel\": the site has 1 index"},
        {{"call", "GetObject", "method", fuelMap, "then", "SetString", "method", R"(["12abc", [2, 3]])"}, 1,
         "SetString of \"Fuel\": \"12abc\" is not a number."},
        {{"call", "GetObject", "method", fuelMap, "then", "SetString", "method", R"(["1,5", [2, 3]])"}, 1,
         "\"1,5\" is not a number."},
        {{"call", "GetObject", "method", fuelMap, "then", "SetString", "method", R"(["7x", [2, 3]])"}, 1,
         "\"7x\" is not a number."},
        {{"call", "GetObject", "method", fuelMap, "then", "SetReal", "method", R"(["12abc", [2, 3]])"}, 1,
         "SetReal of \"Fuel\": \"12abc\" is not a number."},
        {{"call", "GetObject", "method", fuelMap, "then", "SetRaw", "method", R"(["1,5", [2, 3]])"}, 1,
         "SetRaw of \"Fuel\": \"1,5\" is not a number."},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{CALVIX_AUTOMATE_PROGRAM};
        argv.insert(argv.end(), c.chain.begin(), c.chain.end());
        std::string out, err, shown;
        for (const std::string& w : c.chain) shown += w + " ";
        EXPECT_EQ(runTool(argv, out, err), std::optional<int>(c.status)) << shown << "\n" << err;
        EXPECT_NE(err.find(c.said), std::string::npos) << shown << "\n" << err;
        EXPECT_EQ(err.find("Dimensions::toOffset"), std::string::npos) << shown << "\n" << err;
        EXPECT_TRUE(out.empty()) << shown << "\n" << out;
    }
    EXPECT_EQ(cell(0, 0), origin);
    EXPECT_EQ(cell(1, 1), oneOne);
    EXPECT_EQ(cell(2, 3), target);
    EXPECT_EQ(cell(0, 5), zeroFive);

    // A missing object that no later call needs ("and" goes on with the
    // object before it) does not end the chain: the calls after it are made
    // and the last answer is printed, the missing one's reason shown.
    {
        std::string out, err;
        EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "call", "GetObject", "method", R"(["Map", "Fuell"])", "and",
                           "GetObject", "method", fuelMap, "then", "GetReal", "method", "[[2, 3]]"},
                          out, err),
                  std::optional<int>(0))
            << err;
        EXPECT_NEAR(std::stod(out.empty() ? std::string("nan") : out), target, 1e-9) << out << "\n" << err;
        EXPECT_NE(err.find("the loaded definition has no Map named \"Fuell\"."), std::string::npos) << err;
        EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "call", "GetObject", "method", fuelMap, "and", "GetObject",
                           "method", R"(["Map", "Fuell"])"},
                          out, err),
                  std::optional<int>(1))
            << "the last answer is missing\n" << err;
        EXPECT_TRUE(out.empty()) << out;
    }

    // The cell a site names takes a number, and only that cell.
    const double value = std::abs(target - 24.5) < 2 ? 31.5 : 24.5;
    std::string out, err;
    EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "call", "GetObject", "method", fuelMap, "then", "SetString", "method",
                       "[\"" + std::to_string(value) + "\", [2, 3]]"},
                      out, err),
              std::optional<int>(0))
        << err;
    EXPECT_NEAR(cell(2, 3), value, 0.5);
    EXPECT_EQ(cell(0, 0), origin);
    EXPECT_EQ(cell(1, 1), oneOne);

    // The reference's example of a site, run as written from a shell.
    const std::vector<ReferenceExample> examples = referenceExamples("example-connected");
    EXPECT_FALSE(examples.empty()) << "the reference shows no example of a site";
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env = withToolsOnPath(env);
    for (const ReferenceExample& example : examples) {
        EXPECT_EQ(runTool({"/bin/sh", "-c", example.command}, out, err, env), std::optional<int>(0))
            << example.command << "\n" << err;
        EXPECT_EQ(out, example.prints) << example.command << "\n" << err;
    }
    EXPECT_NEAR(cell(3, 2), 24.5, 1e-9);

    // Saved, so that the run ends without a question about the change.
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    const CallResult saved = client->call(app.handle, "SaveCalibrationAs", "method",
                                          {vorn::Variant(vorn::String(vorn::String::FromUTF8(m_home.file("written.cal").c_str()))),
                                           AutomationClient::object(options.handle)});
    EXPECT_EQ(saved.hr, 0) << saved.description.utf8_string();
    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// Someone else makes the socket's folder while the program automate started
// is starting (here the program's own start, open to all): the program
// cannot serve there; automate ends it and says why. A starter that runs the
// program as its child has that child ended too.
TEST_F(ProgramRunTest, AStartedProgramThatCannotServeIsEndedAndAutomateSaysWhy) {
    const std::string folder = socketFolder();
    const std::string pidFile = m_home.file("started.pid");
    const std::string starter = m_home.file("starter.sh");
    struct Case {
        const char* how;
        std::string run;  // the starter's last lines: the program, run so
    };
    const std::vector<Case> cases = {
        {"exec", "echo $$ > '" + pidFile + "'\nexec '" + std::string(CALVIX_EXECUTABLE) + "' \"$@\"\n"},
        {"child", "'" + std::string(CALVIX_EXECUTABLE) + "' \"$@\" &\necho $! > '" + pidFile + "'\nwait\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        fs::remove(pidFile, ignored);
        m_home.put("starter.sh", "#!/bin/sh\nmkdir -p '" + folder + "'\nchmod 0777 '" + folder + "'\n" + c.run);
        chmod(starter.c_str(), 0700);
        fs::create_directories(m_home.file("run"));
        std::string out, err;
        EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "--program", starter, "call", "Visible", "get"}, out, err,
                          environment()),
                  std::optional<int>(1));
        // The program refused by its socket's folder ends by itself, saying
        // why; automate names the folder's fault too.
        // The exit status is the starter's: the program's own, or its shell's.
        EXPECT_NE(err.find(" ended before it served (exit "), std::string::npos) << err;
        EXPECT_NE(err.find("): " + folder + " has mode 0777, not 0700"), std::string::npos) << err;
        EXPECT_NE(err.find("calvix: The automation server does not start: " + folder + " has mode 0777, not 0700"),
                  std::string::npos)
            << err;
        EXPECT_EQ(err.find("refusing"), std::string::npos) << err;
        EXPECT_TRUE(out.empty()) << out;
        const std::string pid = m_home.get("started.pid");
        ASSERT_FALSE(pid.empty());
        const pid_t started = pid_t(std::stol(pid));
        // automate returns once the program has gone. An orphan whose new
        // parent does not reap it stays a zombie, which has ended too.
        std::ifstream stat("/proc/" + pid.substr(0, pid.find_first_of("\n")) + "/stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        const bool running = close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z' &&
                             line[close + 2] != 'X';
        EXPECT_FALSE(running) << "the started program still runs";
        if (running) kill(started, SIGKILL);
    }
}

// The automation reference's examples, run as a user runs them from a shell
// with the tools on the path: each prints what the page says it prints.
TEST_F(ProgramRunTest, TheAutomationReferencesExamplesRunAsWritten) {
    const std::vector<ReferenceExample> examples = referenceExamples("example");
    ASSERT_GE(examples.size(), 2u) << "the page shows no examples";
    const std::vector<std::string> env = withToolsOnPath(environment());
    fs::create_directories(m_home.file("run"));
    const std::string socket = socketPath();
    for (const ReferenceExample& example : examples) {
        std::string out, err;
        EXPECT_EQ(runTool({"/bin/sh", "-c", example.command}, out, err, env), std::optional<int>(0))
            << example.command << "\n" << err;
        EXPECT_EQ(out, example.prints) << example.command << "\n" << err;
        // The program automate started ends with its last client.
        EXPECT_TRUE(askUntil([&] { return !fs::exists(socket); }, kExitLimit)) << example.command;
    }
}

// A SimulateEcu that is refused (automate --help's example with a
// definition the user has not installed, an identity that is no JSON) says
// why at once and changes nothing: the user's connection to the simulated
// ECU and its simulation go on, and the next read reads from it.
TEST_F(ProgramRunTest, ARefusedSimulateEcuLeavesTheUsersConnectionAndSimulationAsTheyWere) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app, true, true);
    if (HasFatalFailure()) return;
    // The connect's reading of the calibration ends first.
    ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                         60s));
    struct Case {
        const char* options;
        const char* reason;
    };
    const Case cases[] = {
        {R"({"name":"RX4","version":"1.0","connect":true})",
         "No ECU definition named \"RX4\" version \"1.0\" is installed, so it cannot be simulated; the simulator was "
         "left as it was."},
        {R"({"name":"RX4","version":"1.0"})", "No ECU definition named \"RX4\" version \"1.0\" is installed"},
        {R"({"identity":"{not json","start":true})", "The identity is not the JSON text of an ECU identity"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const std::string file = m_home.file("refused.cal");
        std::string out, err;
        EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "read-calibration", file, c.options}, out, err),
                  std::optional<int>(1));
        EXPECT_NE(err.find("SimulateEcu failed"), std::string::npos) << err;
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_FALSE(fs::exists(file));
        // Still online, and the next read reads from the simulation.
        EXPECT_EQ(client->call(app.handle, "IsEcuConnected", "get").result.toInt(), 1);
        const std::string next = m_home.file("next.cal");
        fs::remove(next);
        EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "read-calibration", next}, out, err), std::optional<int>(0))
            << err << "\n" << logText();
        EXPECT_EQ(out, "read " + next);
        EXPECT_TRUE(fs::exists(next) && fs::file_size(next) > 0) << logText();
    }
    EXPECT_TRUE(m_x.dialogsTitled("Warning").empty()) << "the ECU went offline";
    EXPECT_EQ(logText().find("Cannot run until you have a valid vyn file selected"), std::string::npos) << logText();
    client.reset();
    kill(interactivePid, SIGTERM);
    EXPECT_EQ(waitExit(interactivePid, kExitLimit), std::optional<int>(0)) << stderrText();
}

// In a program that automate started, nobody can answer a window: a read
// with no port chosen is refused at once with the reason instead of waiting
// on the port picker, and an object asked for with no definition loaded is
// refused naming the cause. Each run ends with its client.
TEST_F(ProgramRunTest, InAProgramAutomateStartedAReadWithNoPortAndAnObjectWithNoDefinitionAreRefusedSayingWhy) {
    const std::vector<std::string> env = withToolsOnPath(environment());
    fs::create_directories(m_home.file("run"));
    const std::string socket = socketPath();
    const std::string file = m_home.file("read.cal");
    struct Case {
        std::vector<std::string> args;
        std::vector<const char*> said;
        const char* logged;  // in the run's log
    };
    const std::vector<Case> cases = {
        {{"read-calibration", file},
         {"ReadCalibration failed", "Select Port: no port is selected for connecting to the ECU"},
         "Automation call: box not shown: Select Port"},
        {{"call", "GetObject", "method", R"(["Map", "Fuel"])"},
         {"E_POINTER", "GetObject of Map \"Fuel\": no ECU definition is loaded, so it has no objects."},
         "Automation: the last client let go; ending the run"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.front());
        std::vector<std::string> argv{CALVIX_AUTOMATE_PROGRAM};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        std::string out, err;
        EXPECT_EQ(runTool(argv, out, err, env), std::optional<int>(1)) << err << "\n" << logText();
        for (const char* part : c.said) EXPECT_NE(err.find(part), std::string::npos) << part << "\n" << err;
        EXPECT_TRUE(out.empty()) << out;
        EXPECT_TRUE(askUntil([&] { return !fs::exists(socket); }, kExitLimit)) << "the run outlived its client";
        // The run writes its log on as it ends.
        EXPECT_TRUE(askUntil([&] { return logText().find(c.logged) != std::string::npos; }, kExitLimit)) << logText();
    }
    EXPECT_FALSE(fs::exists(file));
}

// automate --help's read-calibration example names the example definition
// the README's user has: once it is installed, the example reads the
// simulated ECU's calibration in a program automate starts for it.
TEST_F(ProgramRunTest, AutomateHelpsReadCalibrationExampleReadsTheExampleDefinitionsSimulation) {
    const std::vector<std::string> env = withToolsOnPath(environment());
    fs::create_directories(m_home.file("run"));
    const std::string socket = socketPath();
    std::string help, err;
    ASSERT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "--help"}, help, err, env), std::optional<int>(0));
    const std::size_t begin = help.find("'{\"name\"");
    ASSERT_NE(begin, std::string::npos) << help;
    const std::size_t end = help.find('\'', begin + 1);
    ASSERT_NE(end, std::string::npos) << help;
    const std::string example = help.substr(begin + 1, end - begin - 1);
    const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
    EXPECT_NE(example.find("\"name\":\"" + identity.name() + "\""), std::string::npos) << example;
    EXPECT_NE(example.find("\"version\":\"" + identity.versionKey() + "\""), std::string::npos) << example;

    std::string out;
    ASSERT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "call", "InstallEcu", "method", "[\"" + archive + "\"]"}, out, err, env),
              std::optional<int>(0))
        << err;
    ASSERT_TRUE(askUntil([&] { return !fs::exists(socket); }, kExitLimit)) << "the run outlived its client";
    const std::string file = m_home.file("example.cal");
    EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "read-calibration", file, example}, out, err, env),
              std::optional<int>(0))
        << err << "\n" << logText();
    EXPECT_EQ(out, "read " + file);
    EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 0) << logText();
    EXPECT_TRUE(askUntil([&] { return !fs::exists(socket); }, kExitLimit)) << "the run outlived its client";
}

// A client's read of an ECU that no longer answers (its simulation stopped
// under the connection) ends with the reason, the operation cancelled,
// instead of waiting for ever; the run goes on and ends with its client.
TEST_F(ProgramRunTest, AClientsReadOfAnEcuThatStoppedAnsweringEndsWithTheReason) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                         60s));
    // The same ECU selected, not started: the simulation stops.
    const CallResult stopped = stopTheExampleSimulation(*client, app);
    ASSERT_EQ(stopped.hr, 0) << stopped.description.utf8_string();

    const std::string file = m_home.file("silent.cal");
    std::string out, err;
    EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "read-calibration", file}, out, err), std::optional<int>(1))
        << err << "\n" << logText();
    EXPECT_NE(err.find("Read Calibration: the ECU has not answered for 20 seconds, so the operation was cancelled."),
              std::string::npos)
        << err;
    EXPECT_TRUE(out.empty()) << out;
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                         60s))
        << "the read was left running";
    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// Many users' homes, and the folders and files they keep their work in, are
// named beyond ASCII. The program's own start-up and the README's first
// steps run here with a HOME "…hömé ü…" and folders and files with é, ß, ø,
// 日本 and spaces in their names.
class NamesBeyondAscii : public ProgramRunTest {
protected:
    NamesBeyondAscii() : ProgramRunTest("calvix-h\xC3\xB6m\xC3\xA9 \xC3\xBC") {}
    static vorn::Variant text(const std::string& utf8) {
        return vorn::Variant(vorn::String(vorn::String::FromUTF8(utf8.c_str())));
    }
    std::string made(const std::string& folder) const {
        fs::create_directories(fs::path(m_home.file(folder)));
        return m_home.file(folder);
    }
};

TEST_F(NamesBeyondAscii, TheInteractiveStartShowsTheMainWindowAndClosesCleanly) {
    const pid_t pid = start();
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no main window\n" << stderrText();
    // What the start left to the event loop (the store's watcher, the
    // start-up's deferred work) has run once a client's call is answered.
    std::string why;
    std::unique_ptr<vorn::automation::AutomationClient> client = vorn::automation::AutomationClient::connectWhenServing(
        socketPath(), pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    const vorn::automation::CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    EXPECT_EQ(client->call(app.handle, "IsEcuConnected", "get").hr, 0);
    client.reset();
    m_x.sendDeleteMessage(m_x.mainWindows().front());
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
    EXPECT_EQ(stderrText().find("Unhandled"), std::string::npos) << stderrText();
}

// A definition named on the command line from a folder of the user's is
// offered and installed in the C locale too, where the toolkit's own
// reading of the command line drops such a name.
TEST_F(NamesBeyondAscii, ADefinitionNamedOnTheCommandLineIsInstalledInTheCLocale) {
    const std::string work = made("\xC3\x9C" "bung \xC3\xB8 \xE6\x97\xA5\xE6\x9C\xAC");
    const std::string archive = work + "/Beispiel-\xC3\xA9.ZolEcudef";
    fs::copy_file(std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef", archive);
    m_extraEnvironment = {"LC_ALL=C", "LANG=C"};
    const pid_t pid = start({archive});
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(m_x.waitForWindows(1)) << "no main window\n" << stderrText();
    const Window prompt = waitForBox();
    ASSERT_NE(prompt, 0u) << "no install prompt\n" << logText();
    ASSERT_TRUE(chooseInstall(prompt));
    const Window box = waitForBox(prompt);
    ASSERT_NE(box, 0u) << "no box after the installation\n" << logText();
    closeBoxThenTheProgram(box, pid);
    if (HasFatalFailure()) return;
    const std::string log = logText();
    EXPECT_NE(log.find("Installed ECU Definition\nBeispiel-"), std::string::npos) << log;
    EXPECT_EQ(log.find("filesystem error"), std::string::npos) << log;
}

TEST_F(NamesBeyondAscii, InstallReadEditSaveOpenAPcLogALayoutAndAScript) {
    using namespace vorn::automation;
    const std::vector<std::string> env = withToolsOnPath(environment());
    fs::create_directories(m_home.file("run"));
    const std::string socket = socketPath();
    std::string out, err;

    // The definition installed from a folder of the user's.
    const std::string work = made("\xC3\x9C" "bung \xC3\xB8");
    const std::string archive = work + "/Example.ZolEcudef";
    fs::copy_file(std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef", archive);
    ASSERT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "call", "InstallEcu", "method", "[\"" + archive + "\"]"}, out, err, env),
              std::optional<int>(0))
        << out << err << "\n" << logText();
    ASSERT_TRUE(askUntil([&] { return !fs::exists(socket); }, kExitLimit)) << "the run outlived its client";

    // Read from the simulated ECU into a file named beyond ASCII.
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::String(vorn::String::FromUTF8(archive.c_str())));
    ASSERT_FALSE(identity.name().empty());
    const std::string read = work + "/kalibrierung-\xC3\xA9.ZolTune";
    const std::string example =
        "{\"name\":\"" + identity.name() + "\",\"version\":\"" + identity.versionKey() + "\",\"connect\":true}";
    ASSERT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "read-calibration", read, example}, out, err, env),
              std::optional<int>(0))
        << err << "\n" << logText();
    EXPECT_EQ(out, "read " + read);
    ASSERT_TRUE(fs::exists(read) && fs::file_size(read) > 0) << logText();
    ASSERT_TRUE(askUntil([&] { return !fs::exists(socket); }, kExitLimit)) << "the run outlived its client";

    // Opened, edited and saved as another name; the copy holds the edit.
    vorn::testing_support::ScopedEnvironment environment;
    takeProgramEnvironment(environment);
    std::string why;
    std::unique_ptr<AutomationClient> client =
        AutomationClient::connectOrStart(automationSocketPath(), CALVIX_EXECUTABLE, 60000, why);
    ASSERT_TRUE(client) << why;
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    const auto lastError = [&] {
        return client->call(app.handle, "LastErrorString", "get").result.toString().utf8_string();
    };
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    const auto open = [&](const std::string& file) {
        const CallResult opened =
            client->call(app.handle, "OpenCalibration", "method", {text(file), AutomationClient::object(options.handle)});
        return opened.hr == 0 ? std::string() : opened.description.utf8_string() + " " + lastError();
    };
    const auto fuelCell = [&](const char* member, std::vector<vorn::Variant> args) {
        const CallResult map = client->call(app.handle, "GetObject", "method", {text("Map"), text("Fuel")});
        EXPECT_EQ(map.hr, 0) << lastError();
        return client->call(map.handle, member, "method", std::move(args));
    };
    const vorn::Variant site(vorn::VariantArray{vorn::Variant(int32_t(3)), vorn::Variant(int32_t(2))});
    ASSERT_EQ(open(read), "");
    ASSERT_EQ(fuelCell("SetReal", {vorn::Variant(55.0), site}).hr, 0) << lastError();
    const std::string copy = made("Kalibrierungen \xE6\x97\xA5\xE6\x9C\xAC") + "/zweite-\xC3\x9F\xE6\x97\xA5\xE6\x9C\xAC.ZolTune";
    const CallResult saved =
        client->call(app.handle, "SaveCalibrationAs", "method", {text(copy), AutomationClient::object(options.handle)});
    ASSERT_EQ(saved.hr, 0) << saved.description.utf8_string() << " " << lastError();
    ASSERT_TRUE(fs::exists(copy));
    ASSERT_EQ(client->call(app.handle, "CloseCalibration", "method", {AutomationClient::object(options.handle)}).hr, 0)
        << lastError();
    ASSERT_EQ(open(copy), "");
    EXPECT_NEAR(fuelCell("GetReal", {site}).result.toDouble(), 55.0, 1e-9) << lastError();

    // A layout saved into a folder of the user's and loaded back.
    const std::string layout = made("Layouts \xC3\xB8") + "/mein Layout-\xC3\xA9.ZolLayout";
    const CallResult savedLayout = client->call(app.handle, "SaveLayout", "method", {text(layout), vorn::Variant(vorn::VariantMap{})});
    EXPECT_EQ(savedLayout.hr, 0) << savedLayout.description.utf8_string() << " " << lastError();
    EXPECT_TRUE(fs::exists(layout) && fs::file_size(layout) > 0);
    const CallResult loaded = client->call(app.handle, "LoadLayout", "method", {text(layout), vorn::Variant(vorn::VariantMap{})});
    EXPECT_EQ(loaded.hr, 0) << loaded.description.utf8_string() << " " << lastError();

    // A script file of the user's compiled and run.
    const std::string scriptFile = made("Skripte \xC3\x9F") + "/rechnen-\xE6\x97\xA5\xE6\x9C\xAC.js";
    std::ofstream(scriptFile) << "function twice(a) { return 2 * a; }\n";
    const CallResult script = client->call(app.handle, "CreateScript", "method");
    ASSERT_EQ(script.hr, 0) << script.description.utf8_string();
    const CallResult compiled = client->call(script.handle, "CompileFile", "method", {text(scriptFile)});
    ASSERT_EQ(compiled.hr, 0) << compiled.description.utf8_string() << " " << lastError();
    EXPECT_EQ(compiled.result.toInt(), 1)
        << client->call(script.handle, "LastError", "get").result.toString().utf8_string();
    ASSERT_EQ(client->call(script.handle, "Execute", "method").hr, 0);
    const CallResult twice = client->call(script.handle, "GetFunction", "method", {text("twice")});
    ASSERT_EQ(twice.hr, 0);
    EXPECT_EQ(client->call(twice.handle, "Call", "method", {vorn::Variant(vorn::VariantArray{vorn::Variant(int32_t(21))})})
                  .result.toInt(),
              42);

    // A PC log of the simulated ECU recorded into a folder of the user's.
    vorn::VariantMap simulate;
    simulate[vorn::String("name")] = text(identity.name());
    simulate[vorn::String("version")] = text(identity.versionKey());
    simulate[vorn::String("connect")] = vorn::Variant(true);
    ASSERT_EQ(client->call(app.handle, "SimulateEcu", "method", {vorn::Variant(simulate)}).hr, 0) << lastError();
    ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "IsEcuConnected", "get").result.toInt() == 1; }, 60s))
        << lastError() << "\n" << logText();
    askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; }, 60s);
    const CallResult logging = client->call(app.handle, "PCLogging", "get");
    ASSERT_EQ(logging.hr, 0) << logging.description.utf8_string();
    ASSERT_EQ(client->call(logging.handle, "CreateTab", "method", {vorn::Variant(int32_t(1))}).hr, 0);
    const std::string logs = m_home.file("PC-Logs \xC3\xB8 \xE6\x97\xA5\xE6\x9C\xAC");
    ASSERT_EQ(client->call(logging.handle, "LogFolder", "put", {text(logs)}).hr, 0) << lastError();
    ASSERT_EQ(client->call(logging.handle, "FileNameFormat", "put", {text("fahrt-\xC3\xA9_%counter%")}).hr, 0);
    ASSERT_EQ(client->call(logging.handle, "ClearChannelList", "method").hr, 0);
    ASSERT_EQ(client->call(logging.handle, "AppendChannel", "method", {text("RPM")}).result.toInt(), 1);
    const CallResult started = client->call(logging.handle, "Start", "method", {text("")});
    ASSERT_EQ(started.hr, 0) << started.description.utf8_string() << " " << lastError() << "\n" << logText();
    const std::string log = started.result.toString().utf8_string();
    EXPECT_EQ(fs::path(log).parent_path(), fs::path(logs));
    EXPECT_EQ(fs::path(log).filename().string().rfind("fahrt-\xC3\xA9_", 0), 0u) << log;
    ASSERT_TRUE(fs::exists(log)) << log;
    const auto opened = fs::file_size(log);
    askUntil([&] { return fs::file_size(log) > opened; }, 60s);
    EXPECT_GT(fs::file_size(log), opened) << "nothing recorded";
    ASSERT_EQ(client->call(logging.handle, "Stop", "method").hr, 0);
    askUntil([&] { return client->call(logging.handle, "Running", "get").result.toInt() == 0; }, 60s);

    const pid_t run = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(run, kExitLimit), std::optional<int>(0)) << stderrText();
    EXPECT_EQ(logText().find("filesystem error"), std::string::npos) << logText();
}

// The connect's look for a matching calibration scans the user's
// Calibrations folder in a window; with thousands of files there it was
// still scanning when a client's read came, and the read waited inside it
// for ever. In a run nobody watches nothing is scanned, and the read ends.
TEST_F(ProgramRunTest, AReadBesideThousandsOfCalibrationFilesEnds) {
    const std::vector<std::string> env = withToolsOnPath(environment());
    fs::create_directories(m_home.file("run"));
    const fs::path calibrations = fs::path(m_home.str()) / "Documents" / "Zol" / "Calvix" / "Calibrations";
    fs::create_directories(calibrations);
    for (int i = 0; i < 3000; ++i) std::ofstream(calibrations / ("old" + std::to_string(i) + ".cal")) << "x";
    const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
    const vorncom::EcuIdentity identity =
        vorncom::EcuDefArchiveReader::readArchiveIdentity(vorn::fromNativePath(archive));
    std::string out, err;
    ASSERT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "call", "InstallEcu", "method", "[\"" + archive + "\"]"}, out, err, env),
              std::optional<int>(0))
        << err;
    ASSERT_TRUE(askUntil([&] { return !fs::exists(socketPath()); }, kExitLimit)) << "the run outlived its client";
    const std::string file = m_home.file("beside.cal");
    const std::string simulate =
        "{\"name\":\"" + identity.name() + "\",\"version\":\"" + identity.versionKey() + "\",\"connect\":true}";
    EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "read-calibration", file, simulate}, out, err, env),
              std::optional<int>(0))
        << err << "\n" << logText();
    EXPECT_EQ(out, "read " + file);
    EXPECT_TRUE(fs::exists(file) && fs::file_size(file) > 0) << logText();
    EXPECT_TRUE(askUntil([&] { return !fs::exists(socketPath()); }, kExitLimit)) << "the run outlived its client";
}

// A termination request (the desktop's SIGTERM) while a client's call waits
// for a job: the wait leaves, the job is cancelled, and the program ends
// long before the job's own bound would have ended the wait.
TEST_F(ProgramRunTest, ATerminationRequestEndsTheProgramFromInsideAClientsWaitForAJob) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                         60s));
    // The simulation stops under the connection: the read gets no answer
    // and its wait would last the job's whole bound.
    ASSERT_EQ(stopTheExampleSimulation(*client, app).hr, 0);
    const CallResult ecu = client->call(app.handle, "Ecu", "get");
    ASSERT_EQ(ecu.hr, 0) << ecu.description.utf8_string();
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    const std::string file = m_home.file("ended.cal");
    const CallResult job = client->call(
        ecu.handle, "ReadCalibration", "method",
        {vorn::Variant(vorn::String(vorn::String::FromUTF8(file.c_str()))), AutomationClient::object(options.handle)});
    ASSERT_EQ(job.hr, 0) << job.description.utf8_string();
    ASSERT_NE(job.handle, 0);

    const pid_t pid = client->startedProcess();
    std::promise<CallResult> answered;
    std::future<CallResult> answer = answered.get_future();
    std::thread wait([&] { answered.set_value(client->call(job.handle, "Wait", "method")); });
    const bool waiting =
        askUntil([&] { return logText().find("EcuJob::wait: Read Calibration") != std::string::npos; }, 60s);
    if (waiting) kill(pid, SIGTERM);
    const std::optional<int> status = waitExit(pid, kExitLimit);
    wait.join();
    ASSERT_TRUE(waiting) << logText();
    EXPECT_EQ(status, std::optional<int>(0)) << stderrText();
    const std::string log = logText();
    EXPECT_NE(log.find("Read Calibration: the program was asked to end, so the operation was cancelled."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("seconds, so the operation was cancelled"), std::string::npos) << log;
    // The answer went out before the end, or the connection closed with it.
    const CallResult waited = answer.get();
    EXPECT_NE(waited.hr, 0);
    if (waited.hr == int32_t(0x80004005)) {
        EXPECT_NE(waited.description.utf8_string().find("asked to end"), std::string::npos)
            << waited.description.utf8_string();
    }
}

// A run started for automation shows no window: where its server cannot
// serve (the socket's folder is open to others, or another run serves
// there) it ends at once, saying why, instead of staying unreachable.
TEST_F(ProgramRunTest, AnAutomatedRunThatCannotServeEndsWithTheReason) {
    const struct {
        const char* name;
        fs::perms folderMode;
        bool otherServer;
        const char* reason;
    } cases[] = {
        {"open", fs::perms::all, false, "has mode 0777, not 0700"},
        {"taken", fs::perms::owner_all, true, "another instance serves at"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = fs::path(m_home.file("run")) / c.name;
        fs::create_directories(folder);
        fs::permissions(folder, c.folderMode);
        const std::string socket = (folder / "automation").string();
        int listener = -1;
        if (c.otherServer) {
            listener = vorn::platform::listenPrivateLocalSocket(socket);
            ASSERT_GE(listener, 0);
        }
        const pid_t pid = start({"-automated", "-automationsocket", socket});
        ASSERT_GT(pid, 0);
        const std::optional<int> status = waitExit(pid, kExitLimit);
        if (listener >= 0) vorn::platform::closeLocalSocket(listener);
        ASSERT_TRUE(status.has_value()) << "the run did not end\n" << stderrText();
        EXPECT_NE(*status, 0);
        const std::string err = stderrText();
        EXPECT_NE(err.find(c.reason), std::string::npos) << err;
        EXPECT_NE(err.find("a run started for automation has nothing else to do, so it ends"), std::string::npos)
            << err;
    }
}

// Every call of automate has a bound: a server that takes the call and
// never answers ends the run with the reason; the bound is an option, and a
// value that is no number of seconds in range is refused before anything
// is tried.
TEST_F(ProgramRunTest, AutomatesCallsEndAtTheirBoundWithTheReason) {
    const fs::path folder = fs::path(m_home.file("run")) / "silent";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const std::string socket = (folder / "automation").string();
    const int listener = vorn::platform::listenPrivateLocalSocket(socket);
    ASSERT_GE(listener, 0);
    // Takes the connection and reads what comes, answering nothing.
    std::atomic<bool> stop{false};
    std::thread silent([&] {
        int peer = -1;
        while (!stop && peer < 0) {
            std::vector<vorn::platform::SocketWait> waits(1);
            waits[0].fd = listener;
            waits[0].read = true;
            if (vorn::platform::waitSockets(waits, 100) && waits[0].readable)
                peer = vorn::platform::acceptLocalSocket(listener);
        }
        char sink[4096];
        while (!stop && peer >= 0) {
            std::vector<vorn::platform::SocketWait> waits(1);
            waits[0].fd = peer;
            waits[0].read = true;
            if (vorn::platform::waitSockets(waits, 100) && waits[0].readable &&
                vorn::platform::readAvailable(peer, sink, sizeof sink) == 0)
                break;
        }
        if (peer >= 0) vorn::platform::closeLocalSocket(peer);
    });
    std::string out, err;
    const std::optional<int> status =
        runTool({CALVIX_AUTOMATE_PROGRAM, "--socket", socket, "--timeout", "2", "call", "IsEcuConnected", "get"}, out,
                err, environment());
    stop = true;
    silent.join();
    vorn::platform::closeLocalSocket(listener);
    EXPECT_EQ(status, std::optional<int>(1)) << err;
    EXPECT_NE(err.find("The server did not answer within 2 seconds; the connection was closed."), std::string::npos)
        << err;
    EXPECT_TRUE(out.empty()) << out;

    for (const char* wrong : {"0", "-5", "soon", "2s", "86401", "99999999999"}) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "--socket", socket, "--timeout", wrong, "call", "Visible", "get"},
                          out, err, environment()),
                  std::optional<int>(2));
        EXPECT_NE(err.find(std::string("--timeout takes a whole number of seconds from 1 to 86400, not ") + wrong),
                  std::string::npos)
            << err;
    }
    std::string help;
    ASSERT_EQ(runTool({CALVIX_AUTOMATE_PROGRAM, "--help"}, help, err), std::optional<int>(0));
    EXPECT_NE(help.find("--timeout SECONDS"), std::string::npos) << help;
}

// A run started for automation ends when its last client leaves, also while
// that client's call waits for a job: the wait leaves at once, the job is
// cancelled, and the run ends long before the job's own bound. Here the last
// client is automate, whose call bound passes first.
TEST_F(ProgramRunTest, AnAutomatedRunEndsWhenItsLastClientLeavesDuringAWaitForAJob) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    if (HasFatalFailure()) return;
    ASSERT_TRUE(askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; },
                         60s));
    // The simulation stops under the connection: the read gets no answer.
    ASSERT_EQ(stopTheExampleSimulation(*client, app).hr, 0);
    const pid_t pid = client->startedProcess();

    const std::string file = m_home.file("left.cal");
    std::string out, err;
    std::optional<int> status;
    std::thread tool([&] {
        status = runTool({CALVIX_AUTOMATE_PROGRAM, "--timeout", "3", "read-calibration", file}, out, err);
    });
    const bool waiting =
        askUntil([&] { return logText().find("EcuJob::wait: Read Calibration") != std::string::npos; }, 60s);
    client.reset();  // automate's connection is the last one now
    tool.join();
    ASSERT_TRUE(waiting) << logText();
    EXPECT_EQ(status, std::optional<int>(1)) << err;
    EXPECT_NE(err.find("Wait failed"), std::string::npos) << err;
    EXPECT_NE(err.find("The server did not answer within 3 seconds; the connection was closed."), std::string::npos)
        << err;
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
    const std::string log = logText();
    EXPECT_NE(log.find("Read Calibration: the program was asked to end, so the operation was cancelled."),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("seconds, so the operation was cancelled"), std::string::npos) << log;
    EXPECT_FALSE(fs::exists(file));
}

// A client's plain InvokeAction of every command of the action table, in a
// run started for automation and in the program as the user starts it: no
// call waits on a window nobody answers. Each answers within the bound (a
// second when quiet; the bound leaves room for a loaded machine), a command
// whose window is refused fails naming it and leaves no window open, and
// the program serves after every one. The run's own end and the crash on
// purpose are not invoked.
void ProgramRunTest::everyCommandInvokedPlainAnswers(bool interactive) {
    using namespace vorn::automation;
    const pid_t pid = interactive ? start() : start({"-automated"});
    ASSERT_GT(pid, 0);
    if (interactive) {
        ASSERT_TRUE(m_x.waitForWindows(1)) << "no window titled " << kTitle;
    }
    std::string why;
    std::unique_ptr<AutomationClient> client = AutomationClient::connectWhenServing(
        socketPath(), pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
    ASSERT_TRUE(client) << why << "\n" << stderrText();
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    const auto text = [](const std::string& t) { return vorn::Variant(vorn::String(vorn::String::FromUTF8(t.c_str()))); };
    const std::string archive = std::string(CALVIX_EXAMPLES_FOLDER) + "/Example.ZolEcudef";
    ASSERT_EQ(client->call(app.handle, "InstallEcu", "method", {text(archive)}).hr, 0);
    const CallResult made = newExampleCalibration(*client, app);
    ASSERT_EQ(made.hr, 0) << made.description.utf8_string();

    // Every command the program binds, as it lists them.
    const CallResult help = client->call(app.handle, "GenerateHelpInfo", "method", {vorn::Variant(vorn::VariantMap{})});
    ASSERT_EQ(help.hr, 0) << help.description.utf8_string();
    const std::string listing = help.result.toString().utf8_string();
    std::set<std::string> commands;
    for (std::size_t at = listing.find("\"actions/"); at != std::string::npos; at = listing.find("\"actions/", at + 1))
        commands.insert(listing.substr(at + 1, listing.find('"', at + 1) - at - 1));
    ASSERT_GT(commands.size(), 200u);

    // A call on a thread of its own, so that one that waited would not hold
    // the test: its answer, or nothing when none came within the bound.
    const auto invoke = [&](const std::string& command, const vorn::VariantMap& options) -> std::optional<CallResult> {
        std::promise<CallResult> answered;
        std::future<CallResult> answer = answered.get_future();
        std::thread call([&] {
            answered.set_value(client->call(app.handle, "InvokeAction", "method", {text(command), vorn::Variant(options)}));
        });
        const bool done = askUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 15s);
        if (!done) kill(pid, SIGKILL);
        call.join();
        if (!done) return std::nullopt;
        return answer.get();
    };
    const auto serving = [&] { return client->call(app.handle, "Visible", "get").hr == 0; };

    struct Withheld {
        const char* command;
        const char* reason;  // what the answer names
        const char* title;   // the window that must not be left open; empty: its title is the program's
    };
    const Withheld withheld[] = {
        {"about", "\"About Calvix\"", "About Calvix"},
        {"addOptionEditor", "\"Select Object\"", "Select Object"},
        {"createBackupPackage", "\"Create Backup Package\"", "Create Backup Package"},
        {"createPackage", "\"Create Package\"", "Create Package"},
        {"deleteWorkingLayout", "delete to the last working layout", ""},
        {"exportPcLogZOL", "\"Select PC Log File\"", "Select PC Log File"},
        {"installPackage", "\"Install Package File\"", "Install Package File"},
        {"layoutFileButtons", "\"Layout File Buttons\"", "Layout File Buttons"},
        {"newNestedTab", "Enter a name for the new tab", "New Tab - Calvix"},
        {"newTab", "Enter a name for the new tab", "New Tab - Calvix"},
        {"openAspect", "\"Choose a calibration aspect file to open\"", "Choose a calibration aspect file to open"},
        {"openLayout", "\"Open Layout\"", "Open Layout"},
        {"safetyWarning", "The window \"Calvix\"", ""},
        {"saveAspect", "\"Create Calibration Aspect\"", "Create Calibration Aspect"},
        {"saveLayout", "\"Save Layout\"", "Save Layout"},
        {"switchLayout", "\"Switch Layout\"", "Switch Layout"},
        // The wizards that run beside the program.
        {"newCalibration", "\"Create New Calibration\"", "Create New Calibration"},
        {"programFirmware", "Firmware", ""},
        // With no port selected the port is asked for.
        {"clearCalibration", "Select Port", "Select Port"},
        {"ecuStoreChanges", "Select Port", "Select Port"},
        {"receiveCalibration", "Select Port", "Select Port"},
        {"sendCurrentCalibration", "Select Port", "Select Port"},
        {"sendCalibration", "Choose a calibration file to upload", "Choose a calibration file to upload"},
        {"openCalibration", "Open Calibration", "Open Calibration"},
        {"compareCalibration", "Compare Calibration (Source)", "Compare Calibration (Source)"},
        {"convertCalibration", "\"Convert Calibration\"", "Convert Calibration"},
    };
    const std::string nobody = interactive ? "which is not shown during an automation call"
                                           : "a run started for automation has nobody to";
    for (const Withheld& w : withheld) {
        const std::string command = std::string("actions/") + w.command;
        SCOPED_TRACE(command);
        ASSERT_TRUE(commands.count(command)) << "no such command";
        const std::optional<CallResult> r = invoke(command, {});
        ASSERT_TRUE(r) << "not answered\n" << logText();
        EXPECT_EQ(uint32_t(r->hr), 0x80020009u) << r->description.utf8_string();
        EXPECT_EQ(uint32_t(r->scode), 0x80004005u) << r->description.utf8_string();
        const std::string reason = r->description.utf8_string();
        EXPECT_NE(reason.find(w.reason), std::string::npos) << reason;
        if (std::string(w.reason) != "Select Port" || interactive) {
            EXPECT_NE(reason.find(nobody), std::string::npos) << reason;
        }
        if (*w.title) {
            EXPECT_TRUE(m_x.windowsTitled(w.title).empty()) << "left open";
        }
        EXPECT_TRUE(m_x.dialogsTitled("Calvix").empty()) << "a box is left open";
        ASSERT_TRUE(serving());
    }
    if (!interactive) {
        // Deferred, in a run that nobody watches, the same windows are
        // refused after the call: none shows, and the program serves on.
        for (const Withheld& w : withheld) {
            SCOPED_TRACE(std::string("deferred ") + w.command);
            vorn::VariantMap deferred;
            deferred[vorn::String("deferred")] = vorn::Variant(true);
            const std::optional<CallResult> r = invoke(std::string("actions/") + w.command, deferred);
            ASSERT_TRUE(r) << "not answered\n" << logText();
            EXPECT_EQ(r->hr, 0) << r->description.utf8_string();
            // The request runs before the next call is served.
            ASSERT_TRUE(serving());
            ASSERT_TRUE(serving());
            if (*w.title) {
                EXPECT_TRUE(m_x.windowsTitled(w.title).empty()) << "shown";
            }
            EXPECT_TRUE(m_x.dialogsTitled("Calvix").empty()) << "a box is shown";
        }
    }

    const std::set<std::string> notInvoked{"actions/exit", "actions/developer/forceCrash"};
    for (const std::string& command : commands) {
        if (notInvoked.count(command)) continue;
        SCOPED_TRACE(command);
        const std::optional<CallResult> r = invoke(command, {});
        ASSERT_TRUE(r) << "not answered\n" << logText();
        // A failure says why.
        if (r->hr != 0) {
            EXPECT_FALSE(r->description.empty());
        }
        ASSERT_TRUE(serving()) << "not serving after it";
    }
    client.reset();
    kill(pid, SIGTERM);
    EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
}

TEST_F(ProgramRunTest, EveryCommandInvokedPlainInAnAutomatedRunAnswersAndFailsWhereItsWindowIsRefused) {
    everyCommandInvokedPlainAnswers(false);
}

TEST_F(ProgramRunTest, EveryCommandInvokedPlainInTheInteractiveProgramAnswersAndFailsWhereItsWindowIsRefused) {
    everyCommandInvokedPlainAnswers(true);
}

// A NewCalibration for a definition that is not installed answers
// E_INVALIDARG with the reason, and the install prompt it would have put up
// is not shown; an object whose keys are not the identity's (lower case)
// is no identity, and nothing is searched for it.
TEST_F(ProgramRunTest, ANewCalibrationOfADefinitionNotInstalledIsRefusedWithTheReasonAndNoPrompt) {
    using namespace vorn::automation;
    for (const bool interactive : {false, true}) {
        SCOPED_TRACE(interactive ? "the user's program" : "a run started for automation");
        const pid_t pid = interactive ? start() : start({"-automated"});
        ASSERT_GT(pid, 0);
        if (interactive) {
            ASSERT_TRUE(m_x.waitForWindows(1)) << "no window titled " << kTitle;
        }
        std::string why;
        std::unique_ptr<AutomationClient> client = AutomationClient::connectWhenServing(
            socketPath(), pid, int(std::chrono::milliseconds(kExitLimit).count()), why);
        ASSERT_TRUE(client) << why << "\n" << stderrText();
        const CallResult app = client->createApplication();
        ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
        const auto text = [](const std::string& t) {
            return vorn::Variant(vorn::String(vorn::String::FromUTF8(t.c_str())));
        };
        struct Case {
            const char* identity;
            const char* reason;
        } cases[] = {
            {R"({"Name":"NOTINSTALLED","Version":"09.99","DefinitionType":"vyn"})",
             "\"Install ECU: NOTINSTALLED 09.99\""},
            {R"({"name":"EXAMPLE","version":"01.00"})", "it needs the text key \"Name\""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.identity);
            const CallResult r = client->call(app.handle, "NewCalibration", "method",
                                              {text(c.identity), vorn::Variant(vorn::VariantMap{})});
            EXPECT_EQ(uint32_t(r.hr), 0x80020009u) << r.description.utf8_string();
            EXPECT_EQ(uint32_t(r.scode), 0x80070057u) << r.description.utf8_string();
            EXPECT_NE(r.description.utf8_string().find(c.reason), std::string::npos) << r.description.utf8_string();
            EXPECT_TRUE(m_x.dialogsTitled("Calvix").empty()) << "a prompt is left open";
        }
        client.reset();
        kill(pid, SIGTERM);
        EXPECT_EQ(waitExit(pid, kExitLimit), std::optional<int>(0)) << stderrText();
    }
}

// A refused open changes nothing: the plain InvokeAction of Open Calibration
// while the ECU is connected fails at its chooser, and the link stays.
TEST_F(ProgramRunTest, ARefusedOpenCalibrationLeavesTheEcuConnected) {
    using namespace vorn::automation;
    vorn::testing_support::ScopedEnvironment environment;
    std::unique_ptr<AutomationClient> client;
    CallResult app;
    connectToTheSimulatedExample(environment, client, app);
    const auto text = [](const std::string& t) { return vorn::Variant(vorn::String(vorn::String::FromUTF8(t.c_str()))); };
    askUntil([&] { return client->call(app.handle, "HasActiveTransactions", "get").result.toInt() == 0; }, 60s);
    const CallResult r = client->call(app.handle, "InvokeAction", "method", {text("actions/openCalibration")});
    EXPECT_EQ(uint32_t(r.hr), 0x80020009u) << r.description.utf8_string();
    EXPECT_NE(r.description.utf8_string().find("Open Calibration"), std::string::npos) << r.description.utf8_string();
    // What the refused command would have done next is done by now: a
    // second call is served after it.
    EXPECT_EQ(client->call(app.handle, "HasActiveTransactions", "get").hr, 0);
    EXPECT_EQ(client->call(app.handle, "IsEcuConnected", "get").result.toInt(), 1) << logText();
    const pid_t started = client->startedProcess();
    client.reset();
    EXPECT_EQ(waitExit(started, kExitLimit), std::optional<int>(0)) << stderrText();
}

// While a box of the interactive start-up waits for the user (a file named
// on the command line that cannot be read), a client's calls are answered,
// the first create included; the box stays the user's.
TEST_F(ProgramRunTest, AClientsCallsAreAnsweredWhileAStartUpBoxIsUp) {
    using namespace vorn::automation;
    const std::string broken = m_home.file("BROKEN.ZolTune");
    m_home.put("BROKEN.ZolTune", "this is no calibration");
    const pid_t pid = start({broken});
    ASSERT_GT(pid, 0);
    const Window box = waitForBox();
    ASSERT_NE(box, Window(0)) << "no start-up box\n" << logText();
    std::string why;
    std::unique_ptr<AutomationClient> client;
    std::promise<CallResult> answered;
    std::future<CallResult> answer = answered.get_future();
    std::thread call([&] {
        client = AutomationClient::connectWhenServing(socketPath(), pid,
                                                      int(std::chrono::milliseconds(kExitLimit).count()), why);
        CallResult r;
        if (client) {
            r = client->createApplication();
            if (r.hr == 0) r = client->call(r.handle, "Visible", "get");
        }
        answered.set_value(r);
    });
    const bool done = askUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 30s);
    if (!done) m_x.sendDeleteMessage(box);
    call.join();
    ASSERT_TRUE(done) << "not answered while the box was up\n" << logText();
    ASSERT_TRUE(client) << why;
    const CallResult visible = answer.get();
    EXPECT_EQ(visible.hr, 0) << visible.description.utf8_string();
    EXPECT_TRUE(m_x.viewable(box)) << "the box is the user's";
    client.reset();
    closeBoxThenTheProgram(box, pid);
}
