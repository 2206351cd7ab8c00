#pragma once
// HTTP and HTTPS transfers on libcurl. One worker thread drives every
// transfer through curl's multi interface and calls each transfer's events on
// that thread. Errors are WinHTTP error numbers, the vocabulary the program's
// messages use: curl's failures map to the nearest one (12029 cannot connect,
// 12002 time-out, 12007 name not resolved, 12175 TLS failure, ...). Starting
// answers 0 and sets the thread's last error (ErrorText.h) when it fails.
//
// Only http and https are spoken, redirects included (an https transfer is
// never redirected to http), and TLS always verifies the peer and its host
// name; a transfer may name its own trust anchors instead of the system's.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn::platform {

inline constexpr uint32_t kHttpErrorTimeout = 12002;
inline constexpr uint32_t kHttpErrorInternal = 12004;
inline constexpr uint32_t kHttpErrorInvalidUrl = 12005;
inline constexpr uint32_t kHttpErrorUnrecognizedScheme = 12006;
inline constexpr uint32_t kHttpErrorNameNotResolved = 12007;
inline constexpr uint32_t kHttpErrorOperationCancelled = 12017;
inline constexpr uint32_t kHttpErrorCannotConnect = 12029;
inline constexpr uint32_t kHttpErrorConnectionError = 12030;
inline constexpr uint32_t kHttpErrorInvalidServerResponse = 12152;
inline constexpr uint32_t kHttpErrorRedirectFailed = 12156;
inline constexpr uint32_t kHttpErrorSecureFailure = 12175;

// The parts of an http or https address.
struct HttpUrlParts {
    bool secure = false;
    std::string scheme;  // "http" or "https", lower case
    std::string host;
    uint16_t port = 0;   // the one written, else 80 or 443
    std::string path;    // from the first '/', "/" when none
    std::string query;   // from '?', empty when none
};

// Splits an address; false with 12005 (malformed) or 12006 (a scheme other
// than http and https) as the last error.
bool crackHttpUrl(const std::string& url, HttpUrlParts& parts);

struct HttpTransferSpec {
    std::string url;
    std::string method = "GET";
    std::vector<std::string> headers;  // whole "Name: value" lines
    std::string body;                  // sent when not empty
    std::string userAgent;
    std::string referrer;
    std::string httpVersion;           // "HTTP/1.0" or "HTTP/1.1" (the default)
    std::size_t bufferSize = 16384;    // the largest body block handed over at once
    std::string trustedCaFile;         // PEM trust anchors used instead of the system's
    long connectTimeoutMs = 60000;
    long receiveTimeoutMs = 30000;     // no data for this long ends with 12002
};

struct HttpResponseHead {
    int status = 0;
    bool hasContentLength = false;
    uint64_t contentLength = 0;
    std::string contentType;  // the Content-Type value, empty when absent
};

// What a transfer tells its owner, on the transfer thread. A non-zero answer
// ends the transfer; onEnd then gets that answer as its code.
class HttpTransferEvents {
public:
    virtual ~HttpTransferEvents() = default;
    // Once, before the first body block (or at the end when there is none).
    virtual uint32_t onHead(const HttpResponseHead& head) = 0;
    virtual uint32_t onBody(const char* data, std::size_t length) = 0;
    // Once: 0 when the whole body arrived, else the error number.
    virtual void onEnd(uint32_t code) = 0;
};

using HttpTransferId = uint64_t;

// Queues the transfer; 0 when it cannot start (the last error says why).
HttpTransferId startHttpTransfer(const HttpTransferSpec& spec, std::shared_ptr<HttpTransferEvents> events);

// Stops a transfer. When it returns, none of the transfer's events runs or
// will run, so the owner may go; no onEnd follows. Called from one of the
// transfer's own events, it stops the transfer after that event. Unknown or
// finished transfers are ignored.
void cancelHttpTransfer(HttpTransferId id);

}  // namespace vorn::platform
