/*
 * Turns member calls into JSON lines on one socket and the answers into CallResult. The public
 * calls fill a map, request adds the id and serialises it, and sendRaw writes the line and blocks
 * in readLine until a whole answer is in. The calls share the descriptor and m_buffer, which keeps
 * bytes received past a newline for the next read. Answers are paired with requests by order
 * alone, so one exchange must finish before the next begins. A broken connection comes back as a
 * negative hr, like a failure reported by the server.
 */
#include "app/automation/server/client/AutomationClient.h"

#include "framework/platform/LocalSocket.h"
#include "framework/platform/Process.h"

#include <chrono>

namespace vorn::automation {

// With XDG_RUNTIME_DIR set to /tmp/r, the transport test's expectation gives
// /tmp/r/Calvix/automation.
std::string automationSocketPath() {
    return platform::privateSocketFolder(kSocketFolderName) + "/" + kSocketFileName;
}

// The client owns the descriptor. Closing it also makes the server release the objects this
// connection held; a process started by connectOrStart is not ended here.
AutomationClient::~AutomationClient() { platform::closeHandle(m_fd); }

std::unique_ptr<AutomationClient> AutomationClient::connect(const std::string& socketPath) {
    const int fd = platform::connectLocalSocket(socketPath);
    if (fd < 0) return nullptr;
    // The constructor is private, which std::make_unique cannot reach.
    return std::unique_ptr<AutomationClient>(new AutomationClient(fd));
}

std::unique_ptr<AutomationClient> AutomationClient::connectWhenServing(const std::string& socketPath, int pid,
                                                                       int timeoutMs, std::string& why) {
    int exitHandle = platform::processExitHandle(pid);
    bool ended = false;
    int fd = -1;
    if (exitHandle >= 0) {
        fd = platform::connectLocalSocketWhenListening(socketPath, timeoutMs, exitHandle, &ended);
        platform::closeHandle(exitHandle);
    } else {
        // No exit handle from this system: the process's end is looked for
        // between slices of the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // With a limit of 250 ms, slices that run in full start at 0, 100 and 200, and the last
        // ends near 300: the deadline is looked at only between slices.
        while (fd < 0 && !ended && std::chrono::steady_clock::now() < deadline) {
            fd = platform::connectLocalSocketWhenListening(socketPath, 100);
            ended = fd < 0 && platform::childHasEnded(pid);
        }
    }
    if (fd >= 0) return std::unique_ptr<AutomationClient>(new AutomationClient(fd));
    // Asked once more because the process may end just as the limit passes; the reason then names
    // its end, not the time.
    if (ended || platform::childHasEnded(pid)) {
        why = "the program ended before it served";
        return nullptr;
    }
    why = "no automation server answered within " + std::to_string(timeoutMs) + " ms";
    return nullptr;
}

std::unique_ptr<AutomationClient> AutomationClient::connectOrStart(const std::string& socketPath,
                                                                   const std::string& program, int timeoutMs,
                                                                   std::string& why) {
    // A server already running is preferred; m_started then stays -1, which tells the caller that
    // no process is its to look after.
    if (auto client = connect(socketPath)) return client;
    platform::SpawnOptions options;
    options.arguments = {program, "-automated"};
    options.newSession = true;
    const int pid = platform::spawnProcess(options);
    if (pid < 0) {
        why = "cannot start " + program;
        return nullptr;
    }
    auto client = connectWhenServing(socketPath, pid, timeoutMs, why);
    if (client) {
        client->m_started = pid;
        return client;
    }
    // Waits only for a child that has already ended, so this does not block. The exit code makes
    // the reason more exact than the one from connectWhenServing, which stands when the child is
    // still running.
    if (platform::childHasEnded(pid)) {
        platform::ProcessEnd end;
        platform::waitProcess(pid, end);
        why = program + " ended before it served (exit " + std::to_string(end.code) + ")";
    }
    return nullptr;
}

Variant AutomationClient::object(int64_t handle) {
    VariantMap map;
    map[String("$handle")] = Variant(handle);
    return Variant(map);
}

CallResult AutomationClient::createApplication() {
    VariantMap message;
    message[String("kind")] = Variant(String("create"));
    // Creation addresses no existing object, so the handle is 0, the value CallResult also uses
    // for none.
    message[String("handle")] = Variant(int64_t(0));
    return request(std::move(message));
}

CallResult AutomationClient::call(int64_t handle, const std::string& name, const std::string& kind,
                                  const VariantArray& args) {
    VariantMap message;
    message[String("handle")] = Variant(handle);
    message[String("name")] = Variant(String(String::FromUTF8(name.c_str())));
    message[String("kind")] = Variant(String(String::FromUTF8(kind.c_str())));
    message[String("args")] = Variant(args);
    return request(std::move(message));
}

CallResult AutomationClient::callDispId(int64_t handle, int32_t dispid, const std::string& kind,
                                        const VariantArray& args) {
    VariantMap message;
    message[String("handle")] = Variant(handle);
    message[String("dispid")] = Variant(dispid);
    message[String("kind")] = Variant(String(String::FromUTF8(kind.c_str())));
    message[String("args")] = Variant(args);
    return request(std::move(message));
}

void AutomationClient::release(int64_t handle) {
    VariantMap message;
    message[String("handle")] = Variant(handle);
    message[String("kind")] = Variant(String("release"));
    // The answer is read even though it is dropped; left in the stream, it would be taken for the
    // answer to the next call.
    request(std::move(message));
}

namespace {

CallResult lost(const char* what) {
    CallResult r;
    // As a signed number this is -2147023174, so succeeded() is false.
    r.hr = int32_t(0x800706BA);  // RPC_S_SERVER_UNAVAILABLE
    r.description = String(what);
    return r;
}

}  // namespace

// If the buffer holds one whole line and half of another, the first is returned without its
// newline and the half stays for the next call.
bool AutomationClient::readLine(std::string& line) {
    for (;;) {
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        // Looked at only when no newline was found, so an unfinished line can pass the limit by at
        // most one chunk before the read gives up.
        if (m_buffer.size() > kMaxMessageBytes) return false;
        char chunk[65536];
        const int64_t n = platform::receiveSome(m_fd, chunk, sizeof chunk);
        if (n <= 0) return false;
        m_buffer.append(chunk, std::size_t(n));
    }
}

// The text must hold no newline of its own: the server would see two requests, and only one answer
// is read here.
CallResult AutomationClient::sendRaw(const std::string& text) {
    const std::string line = text + "\n";
    if (m_fd < 0 || !platform::sendAll(m_fd, line.data(), line.size()))
        return lost("The connection to the server is closed.");
    std::string answerLine;
    if (!readLine(answerLine)) return lost("The server closed the connection.");
    bool ok = false;
    const VariantMap answer = Variant::parseJsonObject(answerLine, &ok);
    if (!ok) return lost("The server's answer is not readable.");
    CallResult r;
    auto field = [&](const char* key) -> const Variant* {
        auto it = answer.find(String(key));
        return it == answer.end() ? nullptr : &it->second;
    };
    if (const Variant* v = field("hr")) r.hr = int32_t(v->toInt64());
    if (const Variant* v = field("scode")) r.scode = int32_t(v->toInt64());
    if (const Variant* v = field("description")) r.description = v->toString();
    if (const Variant* v = field("result")) {
        r.result = *v;
        // Only a map with "$handle" is an object; any other map stays a plain result and the
        // handle remains 0.
        if (v->type() == Variant::Map) {
            const VariantMap& map = v->asMap();
            auto h = map.find(String("$handle"));
            if (h != map.end()) r.handle = h->second.toInt64();
            auto i = map.find(String("$interface"));
            if (i != map.end()) r.interfaceName = i->second.toString();
        }
    }
    return r;
}

CallResult AutomationClient::request(VariantMap message) {
    message[String("id")] = Variant(m_nextId++);
    return sendRaw(Variant(message).toJson().utf8_string());
}

}  // namespace vorn::automation
