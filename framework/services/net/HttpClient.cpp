/*
 * Prepares HTTP requests, runs them on the platform's transfer thread and brings each outcome back
 * to the GUI thread. get and post only store what open has checked; start copies it into a
 * transfer description and passes an Events object along. That object forwards the head, the body
 * blocks and the end to the request's handlers, which fill the sink and finally post finished. The
 * status, byte counts and result are shared by both threads and guarded by m_lock; the sink is
 * not, so its contents are for reading after the end.
 */
#include "framework/services/net/HttpClient.h"

#include "framework/core/Exception.h"
#include "framework/core/FsPath.h"
#include "framework/core/Logger.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/HttpTransfer.h"
#include "framework/services/net/HttpForm.h"

#include <stdexcept>

namespace vorn::winhttp {

// ---- HandleBase -------------------------------------------------------------

HandleBase& HandleBase::operator=(HandleBase&& other) noexcept {
    // Without this test a self-move would cancel the object's own transfer. Otherwise the old
    // transfer is ended first, since its handle is about to be overwritten.
    if (this != &other) {
        close();
        m_handle = other.m_handle;
        other.m_handle = 0;
    }
    return *this;
}

HandleBase::~HandleBase() { HandleBase::close(); }

// A handle of 0 means no transfer, so closing twice is harmless. The end of a transfer does not
// clear the handle, so hasHandle stays true until close or a move.
void HandleBase::close() {
    if (m_handle) platform::cancelHttpTransfer(m_handle);
    m_handle = 0;
}

// ---- Url --------------------------------------------------------------------

Url::Url(const String& text) : m_text(text) {
    platform::HttpUrlParts parts;
    if (!platform::crackHttpUrl(toUtf8(text), parts))
        throw WinApiException(String(L"URL parse error"), platform::lastError());
    m_scheme = DecodeString(parts.scheme, 65001);
    m_secure = parts.secure;
    m_host = DecodeString(parts.host, 65001);
    m_port = parts.port;
    m_path = DecodeString(parts.path, 65001);
    m_extra = DecodeString(parts.query, 65001);
}

// ---- Request ----------------------------------------------------------------

// Hands the transfer's events to the request on the transfer thread. The
// request outlives it: closing the request cancels the transfer and waits
// until no event runs.
class Request::Events : public platform::HttpTransferEvents {
public:
    explicit Events(Request& request) : m_request(request) {}

    uint32_t onHead(const platform::HttpResponseHead& head) override {
        return hold(guardedCall([&] { return m_request.onHeadersAvailable(head); }));
    }

    uint32_t onBody(const char* data, std::size_t length) override {
        return hold(guardedCall([&] { return m_request.onReadComplete(data, length); }));
    }

    void onEnd(uint32_t code) override {
        Error error;
        // The platform passes back a bare number, so the detail comes from m_held when the codes
        // agree. A 404 is held as {12153, 404}, and onEnd(12153) restores that pair; a transfer
        // failure with another code becomes {code, 0}.
        if (code) error = code == m_held.code ? m_held : Error{code, 0};
        try {
            m_request.complete(error);
        } catch (const std::runtime_error& e) {
            logging::error(String(L"winhttp::staticCallback exception in completion handler: ") + String(e.what()));
        } catch (...) {  // callback boundary: logged
            logging::error(String(L"winhttp::staticCallback exception in completion handler"));
        }
    }

private:
    // Keeps handler exceptions from unwinding into the platform's thread. They become
    // kErrorInHandler, which hold returns as the nonzero code that ends the transfer.
    template <class F>
    static Error guardedCall(F f) {
        try {
            return f();
        } catch (const std::runtime_error& e) {
            logging::error(String(L"winhttp::staticCallback exception in callback: ") + String(e.what()));
        } catch (...) {  // callback boundary: logged, the transfer ends with an error
            logging::error(String(L"winhttp::staticCallback exception in callback"));
        }
        return Error{kErrorInHandler, 0};
    }

    uint32_t hold(const Error& error) {
        if (error.isSet()) m_held = error;
        return error.code;
    }

    Request& m_request;
    Error m_held;  // the failure that ended the transfer, with its detail
};

Request::Request() = default;

// Leaving this to the HandleBase destructor would be too late: running events use m_lock and the
// counters, which are destroyed before it. Derived classes with their own sink must close even
// earlier.
Request::~Request() { Request::close(); }

void Request::close() { HandleBase::close(); }

Error Request::connect(const Url& url) {
    // curl connects when the transfer starts (and keeps its own connection
    // cache); the port written in the address is the one used.
    m_host = url.host();
    m_port = url.port();
    return Error{};
}

Error Request::open(const char* verb, const String& url, const RequestOptions& options) {
    try {
        Url cracked(url);
        if (Error error = connect(cracked); error.isSet()) return error;
        m_url = url;
        m_verb = verb;
        m_options = options;
        m_openFlags = options.flags | (cracked.isSecure() ? kFlagSecure : 0);
        m_headers = options.headers;
        // Cleared so that preparing the same request again does not send the earlier lines too.
        m_headerLines.clear();
        StringList lines;
        // Splitting at LF leaves a CR on each line, which trimRight takes off: "A: 1\r\nB: 2\r\n"
        // yields "A: 1" and "B: 2". Blank lines are dropped.
        String::split(lines, options.headers, L'\n', false);
        for (String line : lines) {
            line.trimRight();
            if (!line.isEmpty()) m_headerLines.push_back(toUtf8(line));
        }
        if (!options.acceptTypes.empty()) {
            std::string accept = "Accept: ";
            for (std::size_t i = 0; i < options.acceptTypes.size(); ++i) {
                if (i) accept += ", ";
                accept += toUtf8(options.acceptTypes[i]);
            }
            m_headerLines.push_back(accept);
        }
        m_opened = true;
        return Error{};
    } catch (const WinApiException& e) {
        logging::error(String(L"WinHttpOpenRequest:") + String::number(e.code()));
        return Error{e.code(), 0};
    } catch (const std::exception&) {
        return Error{kErrorUnexpected, 0};
    }
}

Error Request::get(const String& url, const RequestOptions& options) { return open("GET", url, options); }

Error Request::post(const String& url, const RequestOptions& options, const String& contentType, std::string body) {
    Error error = open("POST", url, options);
    if (error.isSet()) return error;
    // Added after open, because open empties the header list.
    m_headerLines.push_back("Content-Type: " + toUtf8(contentType));
    m_body = std::move(body);
    return Error{};
}

Error Request::post(const String& url, const RequestOptions& options, const Form& form) {
    TStdStringStream stream;
    form.writeBody(stream);
    std::string body;
    stream.swap(body);
    return post(url, options, form.contentType(), std::move(body));
}

Error Request::start() {
    if (!m_opened) throw Exception(String(L"winhttp Request::start: invalid handle"));
    platform::HttpTransferSpec spec;
    spec.url = toUtf8(m_url);
    spec.method = m_verb;
    spec.headers = m_headerLines;
    spec.body = m_body;
    spec.userAgent = kUserAgent;
    spec.referrer = toUtf8(m_options.referrer);
    spec.httpVersion = toUtf8(m_options.version);
    spec.bufferSize = m_options.bufferSize;
    spec.trustedCaFile = toNativePath(m_options.trustedCaFile);
    spec.connectTimeoutMs = static_cast<long>(m_options.connectTimeoutMs);
    spec.receiveTimeoutMs = static_cast<long>(m_options.receiveTimeoutMs);
    {
        Mutex::Lock lock(m_lock);
        m_sent = m_body.size();
    }
    // Events refers to this object, so the request must stay at its address until closed. Handlers
    // may already run before m_handle is set. When no transfer starts, the error is only returned
    // and the caller has to deal with it.
    const platform::HttpTransferId id = platform::startHttpTransfer(spec, std::make_shared<Events>(*this));
    if (!id) return Error{platform::lastError(), 0};
    m_handle = id;
    return Error{};
}

RequestProgress Request::progress() const {
    Mutex::Lock lock(m_lock);
    return RequestProgress{m_received, m_contentLength, m_completed};
}

int Request::statusCode() const {
    Mutex::Lock lock(m_lock);
    return m_statusCode;
}

String Request::contentType() const {
    Mutex::Lock lock(m_lock);
    return m_contentType;
}

// Before the end this is still {0, 0}, which looks like success; progress().completed tells the
// two apart.
Error Request::result() const {
    Mutex::Lock lock(m_lock);
    return m_result;
}

Error Request::onHeadersAvailable(const platform::HttpResponseHead& head) {
    // A response without a readable status counts as not found.
    const int status = head.status > 0 ? head.status : 404;
    {
        Mutex::Lock lock(m_lock);
        m_statusCode = status;
        // 0 stands for an unknown length as well as for an empty body.
        m_contentLength = head.hasContentLength ? head.contentLength : 0;
        m_contentType = fromAnsi(head.contentType);
    }
    // The status is recorded before the refusal, so statusCode can still be read. A 204 passes; a
    // 304 or 404 ends the transfer, which keeps an error page out of the sink.
    if (status < 200 || status > 299) return Error{kErrorHttpStatus, static_cast<uint32_t>(status)};
    return Error{};
}

// Bytes count only once the sink has taken them: if 16384 were written and the next block fails,
// received stays 16384. The write happens outside the lock, so progress does not wait for the
// disk.
Error Request::onReadComplete(const char* data, std::size_t length) {
    if (Error error = onData(data, length); error.isSet()) return error;
    Mutex::Lock lock(m_lock);
    m_received += length;
    return Error{};
}

Error Request::onData(const char* data, std::size_t length) {
    // Without a sink the body is discarded, yet onReadComplete still counts it.
    if (!m_sink) return Error{};
    try {
        m_sink->write(data, static_cast<uint32_t>(length));
        return Error{};
    } catch (...) {  // callback boundary: the transfer ends with the sink's error
        return Error{kErrorSinkFailed, 0};
    }
}

void Request::complete(const Error& error) {
    {
        Mutex::Lock lock(m_lock);
        m_completed = true;
        m_result = error;
    }
    // Through a proxy: a request destroyed before the delegate runs emits
    // nothing.
    postDelegate([proxy = SignalProxy<Error, Request*>(finished), error, self = this] { proxy(error, self); });
}

// ---- MemoryDownloadRequest ------------------------------------------------

MemoryDownloadRequest::MemoryDownloadRequest() : m_stream(std::make_unique<TStdStringStream>()) {
    setSink(m_stream.get());
}

MemoryDownloadRequest::~MemoryDownloadRequest() {
    // The transfer must stop writing before the stream goes.
    close();
}

// Returns a reference into the stream that the transfer thread appends to, so read it only after
// the request has ended.
const std::string& MemoryDownloadRequest::body() const { return m_stream->str(); }

// Searches a lower-case copy but cuts from the original, so the name keeps its case. For
// text/html; charset="UTF-8"; x=1 the match is at 11, the rest starts at 19, the semicolon ends it
// and the quotes come off, leaving UTF-8.
String charsetOf(const String& contentType) {
    const String lower = toLower(contentType);
    const int at = lower.indexOf(String(L"charset="));
    if (at < 0) return String();
    String charset = contentType.mid(at + 8);
    // Further parameters may follow; quotes are not part of the name.
    const int end = charset.indexOf(String(L";"));
    if (end >= 0) charset = charset.mid(0, end);
    charset = charset.trimmed();
    // The length test keeps a lone quote from counting as both the opening and the closing one.
    if (charset.length() >= 2 && charset[0] == L'"' && charset[charset.length() - 1] == L'"')
        charset = charset.mid(1, charset.length() - 2);
    return charset;
}

String MemoryDownloadRequest::text() const {
    const std::string& bytes = m_stream->str();
    const String charset = charsetOf(contentType());
    if (charset.isEmpty()) return decodeText(65001, bytes.data(), bytes.size());
    logging::info(String(L"resultAsString: charset: ") + charset);
    if (charset.CmpNoCase(L"UTF-8") == 0) {
        logging::info(String(L"utf8 conversion"));
        return decodeText(65001, bytes.data(), bytes.size());
    }
    if (charset.CmpNoCase(L"UTF-16") == 0) {
        logging::info(String(L"utf16 conversion"));
        return decodeText(1200, bytes.data(), bytes.size());
    }
    logging::info(String(L"ansi conversion"));
    // Other names, such as ISO-8859-1, are not looked up; code page 0 selects the system's ANSI
    // code page.
    return decodeText(0, bytes.data(), bytes.size());
}

}  // namespace vorn::winhttp
