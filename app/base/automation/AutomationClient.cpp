/*
 * Exchanges JSON lines with an automation server over a local socket, one request and one answer
 * at a time. connectOrStart tries a server that is already there, and if none answers it spawns
 * the program and lets connectWhenServing wait for it; both ways pass trustedServer before a
 * client is built. The call methods build a map, request numbers it, wireLine encodes it, and
 * sendRaw sends it and takes the reply through readLine and readAnswer. These steps share m_fd,
 * m_buffer and m_timedOut without a lock, so calls on one client must not overlap. A time-out
 * closes m_fd, after which further calls fail at once.
 */
#include "app/base/automation/AutomationClient.h"

#include "framework/platform/EffectiveUser.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/LocalSocket.h"
#include "framework/platform/Process.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

namespace vorn::automation {

std::string automationSocketPath() {
    return platform::privateSocketPath(kSocketFolderName, kSocketFileName);
}

namespace {

// The largest magnitude a double holds every integer up to.
constexpr uint64_t kExactInDouble = uint64_t(1) << 53;

// The result points into the map, so it is good only while the map lives and the entry stays in
// it.
const Variant* entryOf(const VariantMap& map, const char* key) {
    auto it = map.find(String(key));
    return it == map.end() ? nullptr : &it->second;
}

// The digits of a typed integer, read exactly; false when they are not all
// digits of an integer of that kind (a minus for the signed kind only, no
// space, no plus).
bool typedDigits(const Variant& text, bool isUnsigned, Variant& out) {
    // A number under a typed key is not accepted: {"$int64": 5} stays an ordinary map in fromWire.
    if (text.type() != Variant::String) return false;
    const std::string digits = text.toString().utf8_string();
    const char* const begin = digits.data();
    const char* const end = begin + digits.size();
    if (isUnsigned) {
        uint64_t u = 0;
        const auto read = std::from_chars(begin, end, u);
        // Both tests are needed: ec catches empty text and overflow, such as 18446744073709551616,
        // while ptr catches trailing characters, since "12x" parses as 12 and stops before the x.
        if (read.ec != std::errc() || read.ptr != end) return false;
        out = Variant(u);
    } else {
        int64_t i = 0;
        const auto read = std::from_chars(begin, end, i);
        if (read.ec != std::errc() || read.ptr != end) return false;
        out = Variant(i);
    }
    return true;
}

}  // namespace

// Rebuilds the value depth first, so integers nested in maps and lists are converted too. Int32,
// texts and other types without a case here pass unchanged.
Variant toWire(const Variant& value) {
    switch (value.type()) {
    case Variant::Int64:
    case Variant::UInt64: {
        const bool isUnsigned = value.type() == Variant::UInt64;
        // The negation is done in unsigned arithmetic because negating INT64_MIN as a signed value
        // would overflow. For -5 the subtraction wraps to 5; for INT64_MIN it gives 2^63.
        const uint64_t magnitude = isUnsigned ? value.toUInt64()
                                   : value.toInt64() < 0 ? uint64_t(0) - uint64_t(value.toInt64())
                                                         : uint64_t(value.toInt64());
        // Whole doubles up to 2^53 are written as plain integers.
        if (magnitude <= kExactInDouble)
            return isUnsigned ? Variant(double(value.toUInt64())) : Variant(double(value.toInt64()));
        // Reached from 2^53 + 1 on: a signed 9007199254740993 becomes {"$int64":
        // "9007199254740993"}, while 9007199254740992 still goes as a number. A minus is kept in
        // the digits.
        VariantMap typed;
        typed[String(isUnsigned ? "$uint64" : "$int64")] =
            Variant(String(String::FromUTF8(
                (isUnsigned ? std::to_string(value.toUInt64()) : std::to_string(value.toInt64())).c_str())));
        return Variant(typed);
    }
    case Variant::Double:
    case Variant::Float:
        // JSON has no NaN or infinity: they cross as null.
        return std::isfinite(value.toDouble()) ? value : Variant();
    case Variant::Map: {
        VariantMap map;
        for (const auto& [key, element] : value.asMap()) map[key] = toWire(element);
        return Variant(map);
    }
    case Variant::Array: {
        VariantArray list;
        list.reserve(value.asArray().size());
        for (const Variant& element : value.asArray()) list.push_back(toWire(element));
        return Variant(list);
    }
    default: return value;
    }
}

// Undoes only the typed form. A plain number keeps the type it has, so an Int64 of 5 that toWire
// made a double is not made an integer again here.
Variant fromWire(const Variant& value) {
    switch (value.type()) {
    case Variant::Map: {
        const VariantMap& map = value.asMap();
        // The typed form has exactly one key; with a second key beside it the map is an ordinary
        // object. Digits that fail to parse also leave it a map, which readWholeNumber relies on
        // to tell the two apart.
        if (map.size() == 1) {
            Variant out;
            if (const Variant* i = entryOf(map, "$int64"); i && typedDigits(*i, false, out)) return out;
            if (const Variant* u = entryOf(map, "$uint64"); u && typedDigits(*u, true, out)) return out;
        }
        VariantMap copy;
        for (const auto& [key, element] : map) copy[key] = fromWire(element);
        return Variant(copy);
    }
    case Variant::Array: {
        VariantArray list;
        list.reserve(value.asArray().size());
        for (const Variant& element : value.asArray()) list.push_back(fromWire(element));
        return Variant(list);
    }
    default: return value;
    }
}

// The conversion must come before toJson, so that large integers are already texts when the JSON
// is written. sendRaw adds the line end.
std::string wireLine(const VariantMap& message) { return toWire(Variant(message)).toJson().utf8_string(); }

// Writes out only on success, so a caller's preset value survives a false return.
bool readWholeNumber(const Variant& v, int64_t& out) {
    switch (v.type()) {
    case Variant::Int32:
    case Variant::UInt32:
    case Variant::Int64: out = v.toInt64(); return true;
    case Variant::UInt64:
        // Refused rather than cast, since a larger value would wrap to a negative number.
        if (v.toUInt64() > uint64_t(INT64_MAX)) return false;
        out = int64_t(v.toUInt64());
        return true;
    case Variant::Double:
    case Variant::Float: {
        const double d = v.toDouble();
        // 2^63 itself is beyond the range: the bound is exact as a double.
        if (!std::isfinite(d) || d != std::trunc(d) || d < -9223372036854775808.0 || d >= 9223372036854775808.0)
            return false;
        // The range test above keeps this cast defined, and the trunc test means nothing is cut
        // off: 3.0 gives 3, while 3.5 was turned away.
        out = int64_t(d);
        return true;
    }
    case Variant::String: {
        const std::string digits = v.toString().utf8_string();
        const char* const begin = digits.data();
        const char* const end = begin + digits.size();
        // A sign only as a minus before a digit: " 1", "+1" and "1abc" are
        // no handle.
        const char* first = begin != end && *begin == '-' ? begin + 1 : begin;
        if (first == end || *first < '0' || *first > '9') return false;
        int64_t value = 0;
        // Parses from begin, not first, so that the minus counts: "-12" gives -12. The check above
        // has already turned away a lone "-" and "--1".
        const auto read = std::from_chars(begin, end, value);
        if (read.ec != std::errc() || read.ptr != end) return false;
        out = value;
        return true;
    }
    case Variant::Map: {
        // A result that is not a map is an Int64 or UInt64 here, so the call below goes one level
        // deep at most. It also applies the range rule: {"$uint64": "9223372036854775808"} is
        // refused.
        const Variant typed = fromWire(v);
        if (typed.type() == Variant::Map) return false;
        return readWholeNumber(typed, out);
    }
    default: return false;
    }
}

// The table holds unsigned codes, so hr is compared by its bits: -2147467259 is 0x80004005 and
// gives "E_FAIL".
std::string hresultName(int32_t hr) {
    struct Name {
        uint32_t code;
        const char* name;
    };
    static constexpr Name kNames[] = {
        {0x00000000, "S_OK"},
        {0x00000001, "S_FALSE"},
        {0x8000FFFF, "E_UNEXPECTED"},
        {0x80004001, "E_NOTIMPL"},
        {0x80004002, "E_NOINTERFACE"},
        {0x80004003, "E_POINTER"},
        {0x80004004, "E_ABORT"},
        {0x80004005, "E_FAIL"},
        {0x80004018, "CO_E_SERVER_STOPPING"},
        {0x80070005, "E_ACCESSDENIED"},
        {0x8007000E, "E_OUTOFMEMORY"},
        {0x80070057, "E_INVALIDARG"},
        {0x80020001, "DISP_E_UNKNOWNINTERFACE"},
        {0x80020003, "DISP_E_MEMBERNOTFOUND"},
        {0x80020004, "DISP_E_PARAMNOTFOUND"},
        {0x80020005, "DISP_E_TYPEMISMATCH"},
        {0x80020006, "DISP_E_UNKNOWNNAME"},
        {0x80020009, "DISP_E_EXCEPTION"},
        {0x8002000B, "DISP_E_BADINDEX"},
        {0x8002000E, "DISP_E_BADPARAMCOUNT"},
        {0x8002000F, "DISP_E_PARAMNOTOPTIONAL"},
        {0x80010108, "RPC_E_DISCONNECTED"},
        {0x800706BA, "RPC_S_SERVER_UNAVAILABLE"},
        {0x800706BB, "RPC_S_SERVER_TOO_BUSY"},
    };
    for (const Name& n : kNames)
        if (n.code == uint32_t(hr)) return n.name;
    return std::string();
}

// Counts in a single pass without parsing. For {"id":1,"args":[2,3]} it starts at 1 and adds two
// openings, two colons and two commas, giving 7 for a line that holds five values, so it can
// exceed the real number.
std::size_t requestElementBound(const std::string& line) {
    std::size_t count = 1;
    bool inText = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (inText) {
            if (c == '\\') ++i;
            else if (c == '"') inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == ',' || c == '[' || c == '{' || c == ':') {
            ++count;
        }
    }
    return count;
}

namespace {

// Any negative ownerUid stands for the effective user. The folder check and the peer check both
// take their user from here, so they cannot disagree.
uint32_t trustedOwner(const ServerTrust& trust) {
    return trust.ownerUid < 0 ? platform::effectiveUserId() : uint32_t(trust.ownerUid);
}

// "/run/u/automation" gives "/run/u"; a bare file name lies in the current folder.
std::string socketFolder(const std::string& socketPath) {
    const std::size_t slash = socketPath.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : socketPath.substr(0, slash);
}

// Sets why only on failure, adding the socket path to the reason the platform check gives.
bool trustedFolder(const std::string& socketPath, const ServerTrust& trust, std::string& why) {
    std::string reason;
    if (platform::checkPrivateFolder(socketFolder(socketPath), trustedOwner(trust), reason)) return true;
    why = "refusing the automation server at " + socketPath + ": " + reason +
          "; only a folder of your own (mode 0700, no link) is trusted";
    return false;
}

// Asks the program to end and waits a little for it; then ends it. The
// program was started in a session of its own, so it leads a process group:
// what it started in turn (a wrapper's child, say) is asked and ended with
// it. The child is reaped either way.
void endStartedProgram(int pid) {
    platform::requestGroupTermination(pid);
    // One deadline covers both waits below: if the program takes eight seconds to end, the rest of
    // its group gets the remaining two.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Clamped at zero, so a deadline that has passed never becomes a negative wait.
    const auto left = [&] {
        return int(std::max<int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                            deadline - std::chrono::steady_clock::now())
                                            .count()));
    };
    int exitHandle = platform::processExitHandle(pid);
    bool ended = false;
    if (exitHandle >= 0) {
        bool ready = false;
        ended = platform::waitReadable(&exitHandle, &ready, 1, left()) && ready;
        platform::closeHandle(exitHandle);
    } else {
        // Without an exit handle the end is polled for. The state is tested before the time, so an
        // ended program is noticed even at the deadline.
        while (!(ended = platform::childHasEnded(pid)) && left() > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Comes before waitProcess, which would otherwise wait for a program that ignored the request
    // to end.
    if (!ended) platform::killProcess(pid);
    platform::ProcessEnd end;
    platform::waitProcess(pid, end);
    // The group's other processes are no children of ours and give no
    // handle to wait on: they are looked for until the same deadline.
    while (platform::processGroupRuns(pid) && left() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    // Asked again because the loop above also stops at the deadline, with processes of the group
    // possibly still running.
    if (platform::processGroupRuns(pid)) platform::killProcessGroup(pid);
}

}  // namespace

// Two separate conditions must hold: the folder passes the private-folder check for the expected
// user, and the process at the other end runs as that user. The descriptor stays the caller's to
// close, whatever the result.
bool trustedServer(int fd, const std::string& socketPath, const ServerTrust& trust, std::string& why) {
    const uint32_t owner = trustedOwner(trust);
    if (!trustedFolder(socketPath, trust, why)) return false;
    uint32_t peer = 0;
    // A peerUid function in trust replaces the platform's lookup. A peer whose user cannot be
    // found out is refused, the same as a stranger's.
    const bool known = trust.peerUid ? trust.peerUid(fd, peer) : platform::localSocketPeerUid(fd, peer);
    if (!known) {
        why = "refusing the automation server at " + socketPath + ": the user it runs as cannot be told";
        return false;
    }
    if (peer != owner) {
        // The name only makes the message readable; the decision rests on the number, and a user
        // without a name is shown by number alone.
        const std::string name = platform::userNameOf(peer);
        why = "refusing the automation server at " + socketPath + ": it runs as another user (" +
              std::to_string(peer) + (name.empty() ? "" : ", " + name) + ")";
        return false;
    }
    return true;
}

// Closes the connection only. A program that connectOrStart started is not ended here;
// startedProcess gives its pid to whoever has to do that.
AutomationClient::~AutomationClient() { platform::closeHandle(m_fd); }

std::unique_ptr<AutomationClient> AutomationClient::connect(const std::string& socketPath) {
    std::string why;
    return connect(socketPath, why);
}

std::unique_ptr<AutomationClient> AutomationClient::connect(const std::string& socketPath, std::string& why,
                                                            bool* refused, const ServerTrust& trust) {
    // refused separates a server that is there but not trusted from no server at all.
    // connectOrStart depends on this: it starts a program only in the second case.
    if (refused) *refused = false;
    int fd = platform::connectLocalSocket(socketPath);
    if (fd < 0) {
        why = "no automation server answers at " + socketPath;
        return nullptr;
    }
    if (!trustedServer(fd, socketPath, trust, why)) {
        platform::closeHandle(fd);
        if (refused) *refused = true;
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot be used. From here on the client owns
    // fd.
    return std::unique_ptr<AutomationClient>(new AutomationClient(fd));
}

std::unique_ptr<AutomationClient> AutomationClient::connectWhenServing(const std::string& socketPath, int pid,
                                                                       int timeoutMs, std::string& why,
                                                                       const ServerTrust& trust) {
    int exitHandle = platform::processExitHandle(pid);
    bool ended = false;
    int fd = -1;
    if (exitHandle >= 0) {
        // The exit handle lets this wait stop as soon as the process ends, instead of running to
        // the time-out.
        fd = platform::connectLocalSocketWhenListening(socketPath, timeoutMs, exitHandle, &ended);
        platform::closeHandle(exitHandle);
    } else {
        // No exit handle from this system: the process's end is looked for
        // between slices of the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (fd < 0 && !ended && std::chrono::steady_clock::now() < deadline) {
            // The deadline is tested only between slices, so the whole wait can pass timeoutMs by
            // up to about 100 ms. The process is looked at only when no connection was made, so a
            // connection wins over an end seen at the same time.
            fd = platform::connectLocalSocketWhenListening(socketPath, 100);
            ended = fd < 0 && platform::childHasEnded(pid);
        }
    }
    if (fd >= 0) {
        if (!trustedServer(fd, socketPath, trust, why)) {
            platform::closeHandle(fd);
            return nullptr;
        }
        return std::unique_ptr<AutomationClient>(new AutomationClient(fd));
    }
    // ended can still be false when the process ended just as the wait ran out, so it is asked
    // once more to give the right reason.
    if (ended || platform::childHasEnded(pid)) {
        why = "the program ended before it served";
        return nullptr;
    }
    why = "no automation server answered within " + std::to_string(timeoutMs) + " ms";
    return nullptr;
}

std::unique_ptr<AutomationClient> AutomationClient::connectOrStart(const std::string& socketPath,
                                                                   const std::string& program, int timeoutMs,
                                                                   std::string& why, const ServerTrust& trust) {
    // No program can serve at a path a socket's address does not hold: one
    // started for it would be waited for to the end of the time-out.
    if (socketPath.size() > platform::localSocketPathLimit()) {
        why = "no automation server can serve at " + socketPath + ": the path is " + std::to_string(socketPath.size()) +
              " bytes long, more than the " + std::to_string(platform::localSocketPathLimit()) +
              " a local socket takes";
        return nullptr;
    }
    // A folder that is there must be the user's own before anything is
    // tried: where nobody listens in another's folder, the program started
    // for it could not serve there and would stay running, unseen. A folder
    // that is not there yet is the started program's to make.
    if (!platform::pathAbsent(socketFolder(socketPath)) && !trustedFolder(socketPath, trust, why)) return nullptr;
    bool refused = false;
    if (auto client = connect(socketPath, why, &refused, trust)) return client;
    if (refused) return nullptr;
    // Drops the "no automation server answers" text from connect, which is no failure now that a
    // program is to be started.
    why.clear();
    platform::SpawnOptions options;
    options.arguments = {program, "-automated", "-automationsocket", socketPath};
    // Its own session makes the program the leader of a process group with its pid, which
    // endStartedProgram needs to reach the program's children as well.
    options.newSession = true;
    const int pid = platform::spawnProcess(options);
    if (pid < 0) {
        const std::wstring reason = platform::systemErrorMessage(platform::lastError());
        why = "no automation server answers at " + socketPath + ", and " + program + " cannot be started" +
              (reason.empty() ? std::string() : ": " + String(reason).utf8_string());
        return nullptr;
    }
    auto client = connectWhenServing(socketPath, pid, timeoutMs, why, trust);
    if (client) {
        // Set only on this path, so a client of a server that was already running reports -1 and
        // its holder does not take that process for its own.
        client->m_started = pid;
        return client;
    }
    // An ended child is reaped here for its exit code; one that still runs goes to
    // endStartedProgram, which reaps it. Either way no child is left behind on failure.
    if (platform::childHasEnded(pid)) {
        platform::ProcessEnd end;
        platform::waitProcess(pid, end);
        why = program + " ended before it served (exit " + std::to_string(end.code) + ")";
    } else {
        // Started for this client alone, a program that does not serve
        // would stay running where nobody can reach it.
        endStartedProgram(pid);
        // The old why is placed inside the new one, as in "prog did not serve at /run/u/automation
        // (no automation server answered within 5000 ms) and was ended".
        why = program + " did not serve at " + socketPath + " (" + why + ") and was ended";
    }
    // The folder may have been made meanwhile by someone else, which no
    // program of this user serves in.
    std::string folderWhy;
    // Calls checkPrivateFolder directly because trustedFolder would overwrite why; here the
    // folder's reason is added to the one already found.
    if (!platform::pathAbsent(socketFolder(socketPath)) &&
        !platform::checkPrivateFolder(socketFolder(socketPath), trustedOwner(trust), folderWhy))
        why += ": " + folderWhy;
    return nullptr;
}

// The same form readAnswer looks for in results. toWire converts the handle along with the rest of
// the arguments, so one beyond 2^53 is sent in its typed form.
Variant AutomationClient::object(int64_t handle) {
    VariantMap map;
    map[String("$handle")] = Variant(handle);
    return Variant(map);
}

CallResult AutomationClient::createApplication() {
    VariantMap message;
    message[String("kind")] = Variant(String("create"));
    // There is no object to address yet, so the handle is 0. The new object's handle comes back in
    // the handle field of the CallResult.
    message[String("handle")] = Variant(int64_t(0));
    return request(std::move(message));
}

// Neither name nor kind is checked here; a wrong one shows up only in the server's answer.
CallResult AutomationClient::call(int64_t handle, const std::string& name, const std::string& kind,
                                  const VariantArray& args) {
    VariantMap message;
    message[String("handle")] = Variant(handle);
    message[String("name")] = Variant(String(String::FromUTF8(name.c_str())));
    message[String("kind")] = Variant(String(String::FromUTF8(kind.c_str())));
    message[String("args")] = Variant(args);
    return request(std::move(message));
}

// Like call, but the member is given by "dispid" in place of "name".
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
    // The answer is waited for although it is dropped: left unread, it would be taken for the next
    // call's. So a release can block, and can close the connection at the answer limit.
    request(std::move(message));
}

namespace {

// Gives a failure of the connection the shape of a failed call, so callers need to test only
// succeeded().
CallResult lost(const char* what) {
    CallResult r;
    r.hr = int32_t(0x800706BA);  // RPC_S_SERVER_UNAVAILABLE
    r.description = String(what);
    return r;
}

// An HRESULT as a JSON number, signed or unsigned.
bool readCode(const Variant& value, int32_t& out) {
    int64_t code = 0;
    // Takes both spellings of a code: 2147500037 and -2147467259 give the same 32 bits,
    // 0x80004005. Values outside both ranges are refused, not cut down.
    if (!readWholeNumber(value, code) || code < INT32_MIN || code > int64_t(UINT32_MAX)) return false;
    out = int32_t(uint32_t(code));
    return true;
}

}  // namespace

// Starts from a fresh CallResult, so nothing of an earlier answer remains and absent fields keep
// their defaults. After a false return r may be partly filled and must not be used.
bool readAnswer(const std::string& line, CallResult& r) {
    r = CallResult();
    bool ok = false;
    const VariantMap answer = Variant::parseJsonObject(line, &ok);
    if (!ok) return false;
    auto field = [&](const char* key) -> const Variant* {
        auto it = answer.find(String(key));
        return it == answer.end() ? nullptr : &it->second;
    };
    if (const Variant* v = field("hr"); v && !readCode(*v, r.hr)) return false;
    if (const Variant* v = field("scode"); v && !readCode(*v, r.scode)) return false;
    if (const Variant* v = field("description")) r.description = v->toString();
    if (const Variant* v = field("result")) {
        // An object reference stays a map in result, and its parts are copied out as well:
        // {"$handle": 7, "$interface": "X"} also sets handle to 7 and interfaceName to "X". For
        // any other result handle stays 0.
        r.result = fromWire(*v);
        if (v->type() == Variant::Map) {
            const VariantMap& map = v->asMap();
            auto h = map.find(String("$handle"));
            if (h != map.end() && !readWholeNumber(h->second, r.handle)) return false;
            auto i = map.find(String("$interface"));
            if (i != map.end()) r.interfaceName = i->second.toString();
        }
    }
    return true;
}

// Bytes after the line end stay in m_buffer for the next call, so a chunk that holds more than one
// line loses nothing.
bool AutomationClient::readLine(std::string& line) {
    m_timedOut = false;
    // A negative limit is clamped only to keep this sum harmless; the deadline is not looked at in
    // that case.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(m_answerLimitMs, 0));
    for (;;) {
        // The buffer is searched before any wait, since a whole line may already be there from an
        // earlier read.
        const std::size_t end = m_buffer.find('\n');
        if (end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        // Tested only when no line end was found, so it stops a line without an end from growing
        // the buffer without bound.
        if (m_buffer.size() > kMaxMessageBytes) return false;
        if (m_answerLimitMs >= 0) {
            // Bytes, the end or a failure, or the limit.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // The cast drops fractions, so less than one millisecond counts as none. The wait
            // below adds one to make up for the dropped part and not wake just before the
            // deadline.
            if (left.count() <= 0) {
                m_timedOut = true;
                return false;
            }
            std::vector<platform::SocketWait> waits(1);
            waits[0].fd = m_fd;
            waits[0].read = true;
            // A wait that ended early (a signal) is taken again.
            if (!platform::waitSockets(waits, int(left.count()) + 1) || !waits[0].readable) continue;
        }
        char chunk[65536];
        const int64_t n = platform::receiveSome(m_fd, chunk, sizeof chunk);
        // Zero and negative counts end the read alike; m_timedOut stays false, which tells sendRaw
        // that this was not the limit.
        if (n <= 0) return false;
        m_buffer.append(chunk, std::size_t(n));
    }
}

// The text must hold no line end of its own: it would go out as two lines while only one answer is
// read.
CallResult AutomationClient::sendRaw(const std::string& text) {
    const std::string line = text + "\n";
    if (m_fd < 0) return lost("The connection to the server is closed.");
    // A server that refused the connection said why before it closed: that
    // line is read even when the request could not be sent.
    const bool sent = platform::sendAll(m_fd, line.data(), line.size());
    std::string answerLine;
    if (!readLine(answerLine)) {
        if (m_timedOut) {
            platform::closeHandle(m_fd);  // sets it to -1
            CallResult r;
            r.hr = kNoAnswerInTime;
            // Rounds up to whole seconds: 1500 ms gives 2499 / 1000, so 2 seconds, and 1000 ms
            // gives 1, which takes the singular.
            const int seconds = (m_answerLimitMs + 999) / 1000;
            const std::string text = "The server did not answer within " + std::to_string(seconds) +
                                     (seconds == 1 ? " second" : " seconds") + "; the connection was closed.";
            r.description = String::FromUTF8(text.c_str());
            return r;
        }
        return lost(sent ? "The server closed the connection." : "The connection to the server is closed.");
    }
    CallResult r;
    if (!readAnswer(answerLine, r)) return lost("The server's answer is not readable.");
    return r;
}

CallResult AutomationClient::request(VariantMap message) {
    // Ids count up from 1 for each client. readAnswer does not compare them, so an answer belongs
    // to its request by order alone.
    message[String("id")] = Variant(m_nextId++);
    return sendRaw(wireLine(message));
}

}  // namespace vorn::automation
