#pragma once
// A client of the automation server on this machine's private socket: it
// connects to the running server, or starts the installed program for
// automation and waits for its socket, then calls members of the server's
// objects late-bound. Objects come back as handles that the connection holds
// until they are released or the connection closes. Calls are one at a time
// per client.
//
// Messages are JSON lines: a request {"id", "handle", "name" or "dispid",
// "kind" ("method", "get", "put", "create", "release"), "args"}; an answer
// {"id", "hr", "scode", "description", "result"} (a "description" beside a
// successful null object says why there is none). An argument or result that
// is an object is {"$handle": N} ({"$interface": NAME} beside it in results);
// any other JSON object is an options object, read by its property names.
// Integers are JSON numbers; one beyond 2^53, which a reader of doubles
// cannot hold, is {"$int64": "DIGITS"} or {"$uint64": "DIGITS"}.
//
// Before a byte is sent the client checks that the socket's folder is the
// user's own (a folder, no link, mode 0700) and that the server's process
// runs as the user, so that no other user can pose as the server.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vorn::automation {

inline constexpr const char* kSocketFolderName = "Calvix";
inline constexpr const char* kSocketFileName = "automation";
// The longest message either side accepts.
inline constexpr std::size_t kMaxMessageBytes = 16u << 20;

// The most connections one user may hold open at once; more are refused
// with an answer saying so.
inline constexpr int kMaxConnectionsPerUser = 256;
// The most JSON values (numbers, texts, lists, objects...) one request may
// hold; a request with more is refused before it is read.
inline constexpr std::size_t kMaxRequestElements = 1u << 18;
// An upper bound of the JSON values a line holds, found without reading it:
// one more than its separators and openings outside texts.
std::size_t requestElementBound(const std::string& line);

// The server's socket for this user.
std::string automationSocketPath();

// A value in its wire form: 64-bit integers as numbers, or in the typed
// form beyond 2^53; and back (numbers, numeric texts of the typed form).
Variant toWire(const Variant& value);
Variant fromWire(const Variant& value);
// A message as one line of JSON (without the line end).
std::string wireLine(const VariantMap& message);
// A structural number of a message (a handle, a DISPID, an HRESULT): a JSON
// number that is a whole number within 64 bits, the typed form, or a text
// that is all decimal digits (a minus before them at most). False for
// anything else, which no reading turns into a number.
bool readWholeNumber(const Variant& value, int64_t& out);

// The readable name of an HRESULT ("E_NOTIMPL", "DISP_E_BADPARAMCOUNT"...);
// empty for one without a name here.
std::string hresultName(int32_t hr);

// Whom the client trusts: the socket folder's owner and the server's user
// (the effective user when unset), and how a connection's peer is known
// (SO_PEERCRED when empty; false when unknown, which refuses the server).
struct ServerTrust {
    int64_t ownerUid = -1;
    std::function<bool(int fd, uint32_t& uid)> peerUid;
};

// Whether the server on a connected socket at socketPath may be trusted:
// its folder checked with lstat and its peer's user id. False with the
// reason in why, naming the folder and its owner, or the peer's user.
bool trustedServer(int fd, const std::string& socketPath, const ServerTrust& trust, std::string& why);

struct CallResult {
    int32_t hr = 0;
    int32_t scode = 0;            // the member's own result under DISP_E_EXCEPTION
    String description;           // the failure's text; beside a null object, why there is none
    Variant result;               // null when there is none
    int64_t handle = 0;           // the object result's handle, else 0
    String interfaceName;

    bool succeeded() const { return hr >= 0; }
};

// One answer line as the client reads it; false when it is no answer: not a
// JSON object, or an "hr" or "scode" that is no 32-bit code (signed or
// unsigned), or a result's "$handle" that is no number.
bool readAnswer(const std::string& line, CallResult& out);

class AutomationClient {
public:
    ~AutomationClient();
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;

    // Connects to the server at the socket; null when nothing answers, or
    // when the server is not to be trusted (then why says so and refused is
    // set; nothing was sent).
    static std::unique_ptr<AutomationClient> connect(const std::string& socketPath);
    static std::unique_ptr<AutomationClient> connect(const std::string& socketPath, std::string& why,
                                                     bool* refused = nullptr, const ServerTrust& trust = {});
    // Connects, or starts program with "-automated" and "-automationsocket"
    // socketPath (an argument vector, no shell) and waits up to timeoutMs for
    // its socket; null on failure with the reason in why. A server that is
    // not to be trusted is refused, and no program is started in its place.
    static std::unique_ptr<AutomationClient> connectOrStart(const std::string& socketPath, const std::string& program,
                                                            int timeoutMs, std::string& why,
                                                            const ServerTrust& trust = {});

    // Waits up to timeoutMs for the server that the process pid (already
    // started) brings up at the socket: woken when the socket's folder
    // changes or the process ends, not by a clock. Null on failure with the
    // reason in why; the process is left to its caller.
    static std::unique_ptr<AutomationClient> connectWhenServing(const std::string& socketPath, int pid,
                                                                int timeoutMs, std::string& why,
                                                                const ServerTrust& trust = {});

    // The application object (the coclass Application); its handle.
    CallResult createApplication();
    CallResult call(int64_t handle, const std::string& name, const std::string& kind, const VariantArray& args = {});
    CallResult callDispId(int64_t handle, int32_t dispid, const std::string& kind, const VariantArray& args = {});
    void release(int64_t handle);
    // Sends one raw line and reads the answer (for tests of malformed input).
    CallResult sendRaw(const std::string& line);

    // An object argument.
    static Variant object(int64_t handle);

    // The process started by connectOrStart, or -1.
    int startedProcess() const { return m_started; }

    // How long a call waits for its answer, in milliseconds (negative, the
    // default: no limit). A call that gets none in time fails with
    // kNoAnswerInTime and the reason, and the connection is closed: an
    // answer that came later would be taken for the next call's.
    void setAnswerLimit(int milliseconds) { m_answerLimitMs = milliseconds; }
    static constexpr int32_t kNoAnswerInTime = int32_t(0x800705B4);  // HRESULT_FROM_WIN32(ERROR_TIMEOUT)

private:
    explicit AutomationClient(int fd) : m_fd(fd) {}
    CallResult request(VariantMap message);
    bool readLine(std::string& line);

    int m_fd = -1;
    int64_t m_nextId = 1;
    int m_started = -1;
    int m_answerLimitMs = -1;
    bool m_timedOut = false;  // the last read ended at the answer limit
    std::string m_buffer;
};

}  // namespace vorn::automation
