// Starts a program on the X display in force, waits for its main window,
// asks that window to close as a window manager would (WM_DELETE_WINDOW)
// and passes on the program's status:
//
//   gui_smoke_start --title PREFIX [--timeout SECONDS] [--] program [args...]
//
// The main window is the first viewable top-level window whose title starts
// with PREFIX. Status 0 only when the window showed, was closed and the
// program then ended with 0; otherwise a message says which step failed.

#include "tools/guitest/LeadingOptions.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

// Runs as one thread that polls: main owns a single X connection and a single child, and both of
// its loops check the child first, then the deadline. The first loop has findWindow scan the
// top-level windows afresh each round; the second only waits for the child to end. Between rounds
// waitForEvents sleeps until the display has news, so events serve as wake-ups and carry no state.
// One deadline covers both loops, and a child still running when a step fails is killed and reaped
// before the message is printed.
const char* const kName = "gui_smoke_start";
using Clock = std::chrono::steady_clock;

// Windows come and go while they are looked at; a vanished one is no error.
int ignoreErrors(Display*, XErrorEvent*) { return 0; }

// Prefers the UTF-8 _NET_WM_NAME and falls back to the older WM_NAME, which XFetchName reads. The
// length 1024 counts 32-bit units, so at most 4096 bytes of a title are read. Nullopt means that
// neither property could be read.
std::optional<std::string> title(Display* display, Window window) {
    const Atom netName = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, netName, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data) {
        std::string text(reinterpret_cast<char*>(data), count);
        XFree(data);
        // With another type the server reports that type and hands over no content, so the text is
        // dropped and WM_NAME gets its turn.
        if (type == utf8) return text;
    }
    char* name = nullptr;
    if (XFetchName(display, window, &name) && name) {
        std::string text(name);
        XFree(name);
        return text;
    }
    return std::nullopt;
}

// A window that has vanished makes XGetWindowAttributes return 0, and the && then keeps the
// unfilled attributes from being read.
bool viewable(Display* display, Window window) {
    XWindowAttributes attributes;
    return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
}

// Looks for the atom in the window's WM_PROTOCOLS list. A window without that list counts as not
// taking the message.
bool takesDeleteWindow(Display* display, Window window, Atom deleteWindow) {
    Atom* protocols = nullptr;
    int count = 0;
    bool found = false;
    if (XGetWMProtocols(display, window, &protocols, &count)) {
        for (int i = 0; i < count; ++i) found = found || protocols[i] == deleteWindow;
        XFree(protocols);
    }
    return found;
}

// The first viewable top-level window whose title starts with prefix; the
// others are watched for changes of their properties.
std::optional<Window> findWindow(Display* display, const std::string& prefix, std::string& found) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) return std::nullopt;
    std::optional<Window> result;
    for (unsigned i = 0; i < count && !result; ++i) {
        // Selected before the title is read: a title set just after the reading then still raises
        // an event, which brings on another scan.
        XSelectInput(display, children[i], PropertyChangeMask | StructureNotifyMask);
        if (!viewable(display, children[i])) continue;
        const auto text = title(display, children[i]);
        if (text && text->rfind(prefix, 0) == 0) {
            found = *text;
            result = children[i];
        }
    }
    if (children) XFree(children);
    return result;
}

// Waits for an event of the display, or until the deadline or a tenth of a
// second passes, whichever comes first; the events themselves are dropped.
void waitForEvents(Display* display, Clock::time_point deadline) {
    XFlush(display);
    // Events may already have been queued during the scan's own round trips. Sleeping on the
    // socket would miss those, so select runs only when the queue is empty.
    if (XPending(display) == 0) {
        const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
        // The cap matters because the child's end need not raise an X event. With 2.5 s left the
        // wait is 100000 microseconds; with the deadline passed it is 0, never negative.
        const long wait = std::max<long>(0, std::min<long>(left.count(), 100000));
        fd_set read;
        FD_ZERO(&read);
        FD_SET(ConnectionNumber(display), &read);
        timeval timeout{0, wait};
        ::select(ConnectionNumber(display) + 1, &read, nullptr, nullptr, &timeout);
    }
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// Turns a waitpid status into words: a raw 768 gives "status 3", a raw 9 the name of signal 9.
std::string describe(int status) {
    if (WIFEXITED(status)) return "status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return std::string("signal ") + strsignal(WTERMSIG(status));
    return "status " + std::to_string(status);
}

// Every failed step ends with 1; the program's own status appears only in the text.
int fail(const std::string& text) {
    std::fprintf(stderr, "%s: %s\n", kName, text.c_str());
    return 1;
}

int usage() {
    std::fprintf(stderr, "usage: %s --title PREFIX [--timeout SECONDS] [--] program [args...]\n", kName);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const guitest::LeadingOptions options = guitest::parseLeadingOptions(argc, argv, {"--title", "--timeout"}, {});
    const int first = options.program;
    const std::string prefix = options.values.count("--title") ? options.values.at("--title") : "";
    const int timeoutSeconds = options.values.count("--timeout") ? std::atoi(options.values.at("--timeout").c_str()) : 120;
    // An empty prefix would match every title, so it is refused. atoi gives 0 for text that is no
    // number, which is refused here too.
    if (!first || prefix.empty() || timeoutSeconds <= 0) return usage();

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const char* name = std::getenv("DISPLAY");
        return fail(std::string("cannot open the display ") + (name ? name : "(DISPLAY is not set)"));
    }
    // Xlib's default handler ends the process on a protocol error, which a window destroyed in
    // mid-scan would cause.
    XSetErrorHandler(ignoreErrors);
    const Window root = DefaultRootWindow(display);
    // Creating or mapping a top-level window now raises an event that cuts short the sleep in
    // waitForEvents.
    XSelectInput(display, root, SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Waits until the server has handled the selection, so no window of the child can appear
    // before it is in force.
    XSync(display, False);

    const pid_t child = ::fork();
    // The child drops its copy of the X connection and is killed if this process dies first. A
    // failed exec shows up in the parent as status 127.
    if (child == 0) {
        ::close(ConnectionNumber(display));
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::execvp(argv[first], argv + first);
        std::fprintf(stderr, "%s: cannot start %s: %s\n", kName, argv[first], std::strerror(errno));
        ::_exit(127);
    }
    if (child < 0) return fail(std::string("cannot start ") + argv[first] + ": " + std::strerror(errno));
    const std::string program = argv[first];
    const auto deadline = Clock::now() + std::chrono::seconds(timeoutSeconds);
    auto stop = [&] {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    };

    std::string found;
    std::optional<Window> window;
    while (!window) {
        int status = 0;
        // A match here has already reaped the child, so stop() must not follow.
        if (::waitpid(child, &status, WNOHANG) == child)
            return fail(program + " ended with " + describe(status) + " before a window titled \"" + prefix +
                        "...\" showed");
        if (Clock::now() >= deadline) {
            stop();
            return fail("no window titled \"" + prefix + "...\" showed within " + std::to_string(timeoutSeconds) +
                        " s");
        }
        window = findWindow(display, prefix, found);
        if (!window) waitForEvents(display, deadline);
    }
    std::fprintf(stderr, "%s: the window \"%s\" showed; asking it to close\n", kName, found.c_str());
    if (!takesDeleteWindow(display, *window, deleteWindow)) {
        stop();
        return fail("the window \"" + found + "\" does not take WM_DELETE_WINDOW");
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = *window;
    event.xclient.message_type = protocols;
    // Format 32 means that the data is passed as longs, hence data.l below.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(deleteWindow);
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the server delivers the event to the client that created the
    // window.
    XSendEvent(display, *window, False, NoEventMask, &event);
    XFlush(display);

    // The window's disappearance is not enough: only the end of the process leaves this loop
    // before the deadline.
    for (;;) {
        int status = 0;
        if (::waitpid(child, &status, WNOHANG) == child) {
            XCloseDisplay(display);
            if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
                std::fprintf(stderr, "%s: %s closed and ended with status 0\n", kName, program.c_str());
                return 0;
            }
            return fail(program + " ended with " + describe(status) + " after its window was closed");
        }
        if (Clock::now() >= deadline) {
            stop();
            return fail(program + " did not end within " + std::to_string(timeoutSeconds) +
                        " s of being asked to close");
        }
        waitForEvents(display, deadline);
    }
}
