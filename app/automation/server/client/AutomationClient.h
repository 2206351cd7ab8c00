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
// {"id", "hr", "scode", "description", "result"}. An argument or result that
// is an object is {"$handle": N} ({"$interface": NAME} beside it in results);
// any other JSON object is an options object, read by its property names.

#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <memory>
#include <string>

namespace vorn::automation {

inline constexpr const char* kSocketFolderName = "Calvix";
inline constexpr const char* kSocketFileName = "automation";
// The longest message either side accepts.
inline constexpr std::size_t kMaxMessageBytes = 16u << 20;

// The server's socket for this user.
std::string automationSocketPath();

struct CallResult {
    int32_t hr = 0;
    int32_t scode = 0;            // the member's own result under DISP_E_EXCEPTION
    String description;           // the failure's text
    Variant result;               // null when there is none
    int64_t handle = 0;           // the object result's handle, else 0
    String interfaceName;

    bool succeeded() const { return hr >= 0; }
};

class AutomationClient {
public:
    ~AutomationClient();
    AutomationClient(const AutomationClient&) = delete;
    AutomationClient& operator=(const AutomationClient&) = delete;

    // Connects to the server at the socket; null when nothing answers.
    static std::unique_ptr<AutomationClient> connect(const std::string& socketPath);
    // Connects, or starts program with "-automated" (an argument vector,
    // no shell) and waits up to timeoutMs for its socket; null on failure
    // with the reason in why.
    static std::unique_ptr<AutomationClient> connectOrStart(const std::string& socketPath, const std::string& program,
                                                            int timeoutMs, std::string& why);

    // Waits up to timeoutMs for the server that the process pid (already
    // started) brings up at the socket: woken when the socket's folder
    // changes or the process ends, not by a clock. Null on failure with the
    // reason in why; the process is left to its caller.
    static std::unique_ptr<AutomationClient> connectWhenServing(const std::string& socketPath, int pid,
                                                                int timeoutMs, std::string& why);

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

private:
    explicit AutomationClient(int fd) : m_fd(fd) {}
    CallResult request(VariantMap message);
    bool readLine(std::string& line);

    int m_fd = -1;
    int64_t m_nextId = 1;
    int m_started = -1;
    std::string m_buffer;
};

}  // namespace vorn::automation
