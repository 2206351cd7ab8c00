#include "framework/platform/HttpTransfer.h"

#include "framework/platform/ErrorText.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

namespace vorn::platform {

namespace {

uint32_t mapCurlError(CURLcode code) {
    switch (code) {
    case CURLE_OK: return 0;
    case CURLE_UNSUPPORTED_PROTOCOL: return kHttpErrorUnrecognizedScheme;
    case CURLE_URL_MALFORMAT: return kHttpErrorInvalidUrl;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return kHttpErrorNameNotResolved;
    case CURLE_COULDNT_CONNECT: return kHttpErrorCannotConnect;
    case CURLE_OPERATION_TIMEDOUT: return kHttpErrorTimeout;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_USE_SSL_FAILED: return kHttpErrorSecureFailure;
    case CURLE_GOT_NOTHING:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING: return kHttpErrorInvalidServerResponse;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_PARTIAL_FILE: return kHttpErrorConnectionError;
    case CURLE_TOO_MANY_REDIRECTS: return kHttpErrorRedirectFailed;
    case CURLE_OUT_OF_MEMORY: return 8;  // ERROR_NOT_ENOUGH_MEMORY
    case CURLE_ABORTED_BY_CALLBACK: return kHttpErrorOperationCancelled;
    default: return kHttpErrorInternal;
    }
}

// Local addresses never go through a proxy, as WinHTTP bypasses them.
std::string noProxyList() {
    const char* env = std::getenv("no_proxy");
    if (!env || !*env) env = std::getenv("NO_PROXY");
    std::string list = env ? env : "";
    if (list == "*") return list;
    if (!list.empty()) list += ",";
    return list + "localhost,127.0.0.1,::1";
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Transfer {
    HttpTransferId id = 0;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    std::string body;
    std::shared_ptr<HttpTransferEvents> events;
    bool headDelivered = false;
    bool cancelled = false;  // worker thread only
    uint32_t abortCode = 0;

    Transfer() = default;
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;
    ~Transfer() {
        if (easy) curl_easy_cleanup(easy);
        curl_slist_free_all(headers);
    }
};

// Events must not unwind through curl; an escaping exception ends the
// transfer instead.
template <class F>
uint32_t guarded(F f) {
    try {
        return f();
    } catch (...) {  // callback boundary: nothing may unwind through curl
        return kHttpErrorInternal;
    }
}

uint32_t deliverHead(Transfer& t) {
    t.headDelivered = true;
    HttpResponseHead head;
    long status = 0;
    curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
    head.status = static_cast<int>(status);
    curl_off_t length = -1;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length >= 0) {
        head.hasContentLength = true;
        head.contentLength = static_cast<uint64_t>(length);
    }
    char* type = nullptr;
    if (curl_easy_getinfo(t.easy, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type) head.contentType = type;
    return guarded([&] { return t.events->onHead(head); });
}

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    Transfer& t = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    if (t.cancelled) return CURL_WRITEFUNC_ERROR;
    if (!t.headDelivered) {
        if (uint32_t code = deliverHead(t)) {
            t.abortCode = code;
            return CURL_WRITEFUNC_ERROR;
        }
        if (t.cancelled) return CURL_WRITEFUNC_ERROR;
    }
    if (uint32_t code = guarded([&] { return t.events->onBody(data, length); })) {
        t.abortCode = code;
        return CURL_WRITEFUNC_ERROR;
    }
    return t.cancelled ? CURL_WRITEFUNC_ERROR : length;
}

class Engine {
public:
    Engine() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        m_multi = curl_multi_init();
        m_noProxy = noProxyList();
        m_thread = std::thread([this] { loop(); });
    }

    ~Engine() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        curl_multi_wakeup(m_multi);
        m_thread.join();
        for (auto& [id, t] : m_active) curl_multi_remove_handle(m_multi, t->easy);
        m_active.clear();
        m_pendingAdds.clear();
        curl_multi_cleanup(m_multi);
        curl_global_cleanup();
    }

    const std::string& noProxy() const { return m_noProxy; }

    HttpTransferId add(std::unique_ptr<Transfer> t) {
        HttpTransferId id;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            id = ++m_lastId;
            t->id = id;
            curl_easy_setopt(t->easy, CURLOPT_PRIVATE, t.get());
            m_pendingAdds.push_back(std::move(t));
        }
        curl_multi_wakeup(m_multi);
        return id;
    }

    void cancel(HttpTransferId id) {
        if (std::this_thread::get_id() == m_thread.get_id()) {
            // Inside an event: no further event of it runs; the handle goes
            // at the next turn of the loop.
            auto it = m_active.find(id);
            if (it != m_active.end()) it->second->cancelled = true;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pendingRemovals.push_back(id);
            return;
        }
        std::unique_lock<std::mutex> lock(m_mutex);
        if (m_stopping) return;
        m_pendingRemovals.push_back(id);
        const uint64_t ticket = ++m_requestedTicket;
        curl_multi_wakeup(m_multi);
        m_processed.wait(lock, [&] { return m_processedTicket >= ticket || m_stopping; });
    }

private:
    void loop() {
        for (;;) {
            std::vector<std::unique_ptr<Transfer>> adds;
            std::vector<HttpTransferId> removals;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (m_stopping) break;
                adds.swap(m_pendingAdds);
                removals.swap(m_pendingRemovals);
                for (auto& t : adds) {
                    curl_multi_add_handle(m_multi, t->easy);
                    const HttpTransferId id = t->id;
                    m_active[id] = std::move(t);
                }
                for (HttpTransferId id : removals) {
                    auto it = m_active.find(id);
                    if (it == m_active.end()) continue;
                    curl_multi_remove_handle(m_multi, it->second->easy);
                    m_active.erase(it);
                }
                m_processedTicket = m_requestedTicket;
            }
            m_processed.notify_all();

            int running = 0;
            curl_multi_perform(m_multi, &running);
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(m_multi, &queued)) {
                if (message->msg != CURLMSG_DONE) continue;
                Transfer* t = nullptr;
                curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, &t);
                const CURLcode result = message->data.result;
                curl_multi_remove_handle(m_multi, message->easy_handle);
                finish(*t, result);
                m_active.erase(t->id);
            }
            curl_multi_poll(m_multi, nullptr, 0, 1000, nullptr);
        }
        m_processed.notify_all();
    }

    static void finish(Transfer& t, CURLcode result) {
        if (t.cancelled) return;
        uint32_t code = t.abortCode;
        if (!code) {
            if (result == CURLE_OK)
                code = t.headDelivered ? 0 : deliverHead(t);
            else
                code = mapCurlError(result);
        }
        if (t.cancelled) return;
        try {
            t.events->onEnd(code);
        } catch (...) {  // callback boundary: nothing may unwind through curl
        }
    }

    CURLM* m_multi = nullptr;
    std::string m_noProxy;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_processed;
    bool m_stopping = false;
    HttpTransferId m_lastId = 0;
    uint64_t m_requestedTicket = 0;
    uint64_t m_processedTicket = 0;
    std::vector<std::unique_ptr<Transfer>> m_pendingAdds;
    std::vector<HttpTransferId> m_pendingRemovals;
    std::map<HttpTransferId, std::unique_ptr<Transfer>> m_active;  // worker thread only
};

Engine& engine() {
    static Engine instance;
    return instance;
}

// The scheme a text starts with (RFC 3986: a letter, then letters, digits,
// "+", "-" or "."), or empty.
std::string schemeOf(const std::string& text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::string();
    for (std::size_t i = 1; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == ':') return text.substr(0, i);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') break;
    }
    return std::string();
}

std::string urlPart(CURLU* url, CURLUPart part, unsigned flags = 0) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, flags) != CURLUE_OK || !value) return std::string();
    std::string text(value);
    curl_free(value);
    return text;
}

}  // namespace

bool crackHttpUrl(const std::string& url, HttpUrlParts& parts) {
    CURLU* handle = curl_url();
    if (!handle) {
        setLastError(8);
        return false;
    }
    struct Free {
        CURLU* h;
        ~Free() { curl_url_cleanup(h); }
    } free{handle};
    const CURLUcode rc = curl_url_set(handle, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME);
    if (rc != CURLUE_OK) {
        // "mailto:x" does not parse as a URL with a host, but its trouble is
        // the scheme.
        const std::string scheme = lowerCase(schemeOf(url));
        const bool foreign = !scheme.empty() && scheme != "http" && scheme != "https";
        setLastError(foreign ? kHttpErrorUnrecognizedScheme : kHttpErrorInvalidUrl);
        return false;
    }
    HttpUrlParts out;
    out.scheme = lowerCase(urlPart(handle, CURLUPART_SCHEME));
    if (out.scheme != "http" && out.scheme != "https") {
        setLastError(kHttpErrorUnrecognizedScheme);
        return false;
    }
    out.secure = out.scheme == "https";
    out.host = urlPart(handle, CURLUPART_HOST);
    if (out.host.empty()) {
        setLastError(kHttpErrorInvalidUrl);
        return false;
    }
    const std::string port = urlPart(handle, CURLUPART_PORT, CURLU_DEFAULT_PORT);
    const long number = port.empty() ? (out.secure ? 443 : 80) : std::strtol(port.c_str(), nullptr, 10);
    if (number <= 0 || number > 65535) {
        setLastError(kHttpErrorInvalidUrl);
        return false;
    }
    out.port = static_cast<uint16_t>(number);
    out.path = urlPart(handle, CURLUPART_PATH);
    // One-character texts are assigned as characters: GCC 12 at -O3 takes
    // the copy of a short literal into these strings for an overlapping one.
    if (out.path.empty()) out.path.assign(1, '/');
    const std::string query = urlPart(handle, CURLUPART_QUERY);
    if (!query.empty()) {
        out.query.assign(1, '?');
        out.query += query;
    }
    parts = std::move(out);
    return true;
}

HttpTransferId startHttpTransfer(const HttpTransferSpec& spec, std::shared_ptr<HttpTransferEvents> events) {
    HttpUrlParts parts;
    if (!crackHttpUrl(spec.url, parts)) return 0;
    if (!events) {
        setLastError(87);
        return 0;
    }
    Engine& e = engine();
    auto t = std::make_unique<Transfer>();
    t->events = std::move(events);
    t->easy = curl_easy_init();
    if (!t->easy) {
        setLastError(8);
        return 0;
    }
    CURL* h = t->easy;
    curl_easy_setopt(h, CURLOPT_URL, spec.url.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, parts.secure ? "https" : "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(h, CURLOPT_NOPROXY, e.noProxy().c_str());
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!spec.trustedCaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, spec.trustedCaFile.c_str());
    curl_easy_setopt(h, CURLOPT_HTTP_VERSION,
                     spec.httpVersion == "HTTP/1.0" ? CURL_HTTP_VERSION_1_0 : CURL_HTTP_VERSION_1_1);
    if (!spec.userAgent.empty()) curl_easy_setopt(h, CURLOPT_USERAGENT, spec.userAgent.c_str());
    if (!spec.referrer.empty()) curl_easy_setopt(h, CURLOPT_REFERER, spec.referrer.c_str());
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, spec.connectTimeoutMs);
    // curl measures stalls in whole seconds.
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, std::max(1L, (spec.receiveTimeoutMs + 999) / 1000));
    const long buffer = static_cast<long>(std::clamp<std::size_t>(spec.bufferSize, 1024, 512 * 1024));
    curl_easy_setopt(h, CURLOPT_BUFFERSIZE, buffer);
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, t.get());

    for (const std::string& line : spec.headers) t->headers = curl_slist_append(t->headers, line.c_str());
    if (spec.method == "GET") {
        curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
    } else {
        if (spec.method == "POST")
            curl_easy_setopt(h, CURLOPT_POST, 1L);
        else
            curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, spec.method.c_str());
        // The body goes at once, without waiting for "100 Continue".
        t->headers = curl_slist_append(t->headers, "Expect:");
    }
    if (spec.method != "GET") {
        t->body = spec.body;
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, t->body.data());
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(t->body.size()));
    }
    if (t->headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, t->headers);
    return e.add(std::move(t));
}

void cancelHttpTransfer(HttpTransferId id) {
    if (id == 0) return;
    engine().cancel(id);
}

}  // namespace vorn::platform
