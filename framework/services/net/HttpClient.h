#pragma once
// The framework's HTTP client. A request is made and started on the GUI
// thread; the transfer runs on the platform's HTTP thread, streams the
// response body into a sink (memory, or a file for installer downloads) and
// announces its end once, on the GUI thread, through `finished`.
//
// Outcomes are pairs of numbers in the WinHTTP vocabulary: 0 for success,
// WinHTTP's error numbers for transfer failures, and the client's own codes
// below. Owners close a request before destroying it when it may still run.

#include "framework/core/Mutex.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn {
class TStream;
class TStdStringStream;
}  // namespace vorn

namespace vorn::platform {
struct HttpResponseHead;
}

namespace vorn::winhttp {

class Form;

struct Error {
    uint32_t code = 0;
    uint32_t detail = 0;  // the HTTP status when code is kErrorHttpStatus

    bool isSet() const { return code != 0; }
    bool operator==(const Error& other) const = default;
};

// The client's own codes.
inline constexpr uint32_t kErrorUnexpected = 574;    // an unexpected exception while connecting or opening
inline constexpr uint32_t kErrorHttpStatus = 12153;  // the status was not 2xx; detail holds it
inline constexpr uint32_t kErrorSinkFailed = 29;     // the sink did not take body bytes
inline constexpr uint32_t kErrorNoResult = 87;       // a failure without its number
inline constexpr uint32_t kErrorInHandler = 14109;   // an exception in a response handler

// The open-request flag of secure requests.
inline constexpr uint32_t kFlagSecure = 0x00800000;

inline constexpr const char* kUserAgent = "VORNPostman/1.1";

// Owns one transfer handle; moves, never copies.
class HandleBase {
public:
    HandleBase() = default;
    HandleBase(HandleBase&& other) noexcept : m_handle(other.m_handle) { other.m_handle = 0; }
    HandleBase& operator=(HandleBase&& other) noexcept;
    HandleBase(const HandleBase&) = delete;
    HandleBase& operator=(const HandleBase&) = delete;
    virtual ~HandleBase();

    // Ends the transfer (if any) and forgets it; after it returns no handler
    // of the transfer runs.
    virtual void close();
    bool hasHandle() const { return m_handle != 0; }

protected:
    uint64_t m_handle = 0;
};

// A cracked http or https address.
class Url {
public:
    // Throws WinApiException "URL parse error" with 12005 (malformed) or
    // 12006 (another scheme).
    explicit Url(const String& text);

    const String& text() const { return m_text; }
    const String& scheme() const { return m_scheme; }
    // 1 http, 2 https (INTERNET_SCHEME_HTTP, INTERNET_SCHEME_HTTPS).
    int schemeNumber() const { return m_secure ? 2 : 1; }
    bool isSecure() const { return m_secure; }
    const String& host() const { return m_host; }
    // The port written in the address, else 80 or 443.
    uint16_t port() const { return m_port; }
    const String& path() const { return m_path; }
    // The query, from '?'.
    const String& extraInfo() const { return m_extra; }

private:
    String m_text;
    String m_scheme;
    bool m_secure = false;
    String m_host;
    uint16_t m_port = 0;
    String m_path;
    String m_extra;
};

struct RequestOptions {
    String referrer;
    String version;  // "HTTP/1.0" or "HTTP/1.1"; empty: HTTP/1.1
    std::vector<String> acceptTypes;
    String headers;  // extra header lines, separated by CR LF
    uint32_t flags = 0;
    uint32_t bufferSize = 16384;
    // Time limits: connecting, and silence while waiting for data.
    uint32_t connectTimeoutMs = 60000;
    uint32_t receiveTimeoutMs = 30000;
    // PEM trust anchors used instead of the system's; peer and host name are
    // always verified.
    String trustedCaFile;
};

struct RequestProgress {
    uint64_t received = 0;
    uint64_t contentLength = 0;
    bool completed = false;
};

class Request : public HandleBase, public GuardedObject {
public:
    Request();
    ~Request() override;

    // Checks the address and records the host and port that will be
    // connected: the port written in the address, else 80 or 443.
    Error connect(const Url& url);
    // Prepare a GET or POST; nothing is sent before start.
    Error get(const String& url, const RequestOptions& options);
    Error post(const String& url, const RequestOptions& options, const String& contentType, std::string body);
    // The form's body, with its content type.
    Error post(const String& url, const RequestOptions& options, const Form& form);
    // Sends the prepared request. Throws Exception "winhttp Request::start:
    // invalid handle" when nothing was prepared.
    Error start();

    RequestProgress progress() const;
    int statusCode() const;
    String contentType() const;
    Error result() const;
    // The open-request flags, the secure flag included for https.
    uint32_t openFlags() const { return m_openFlags; }
    const String& connectedHost() const { return m_host; }
    uint16_t connectedPort() const { return m_port; }

    void close() override;

    // Emitted once per request, on the GUI thread.
    Signal<Error, Request*> finished;

protected:
    // Handlers, on the transfer thread.
    virtual Error onHeadersAvailable(const platform::HttpResponseHead& head);
    virtual Error onReadComplete(const char* data, std::size_t length);
    // Writes the bytes to the sink.
    virtual Error onData(const char* data, std::size_t length);
    // Records the outcome and posts `finished` to the GUI thread.
    virtual void complete(const Error& error);

    void setSink(TStream* sink) { m_sink = sink; }

private:
    class Events;
    friend class Events;

    Error open(const char* verb, const String& url, const RequestOptions& options);

    mutable Mutex m_lock;
    std::string m_body;
    int m_statusCode = 0;
    uint64_t m_contentLength = 0;
    uint64_t m_received = 0;
    uint64_t m_sent = 0;
    bool m_completed = false;
    Error m_result;
    String m_contentType;
    TStream* m_sink = nullptr;
    String m_headers;

    bool m_opened = false;
    String m_url;
    String m_host;
    uint16_t m_port = 0;
    uint32_t m_openFlags = 0;
    std::string m_verb;
    RequestOptions m_options;
    std::vector<std::string> m_headerLines;
};

// A request whose body is kept in memory.
class MemoryDownloadRequest : public Request {
public:
    MemoryDownloadRequest();
    ~MemoryDownloadRequest() override;

    const std::string& body() const;
    // The body decoded by the charset of the response's Content-Type: UTF-8,
    // UTF-16 (little-endian) or else the ANSI code page; UTF-8 when none is
    // given.
    String text() const;

private:
    std::unique_ptr<TStdStringStream> m_stream;
};

// The charset a Content-Type value names, without quotes; empty when none.
String charsetOf(const String& contentType);

}  // namespace vorn::winhttp
