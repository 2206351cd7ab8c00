/*
 * A server thread accepts connections one at a time, parses each into a SeenRequest, hands it to
 * the test's handler and writes the Reply that comes back. The handler runs on that thread, while
 * the test's thread reads the recorded requests through a mutex. The port is open once the
 * constructor returns, so a client can connect at once. The destructor stops the loop and joins
 * the thread, so it waits for an answer still being sent.
 */
#pragma once
// A small HTTP/1.1 server on 127.0.0.1 with an ephemeral port, run on its
// own thread for one test (Boost.Asio; HTTPS when given certificates). It
// answers one request per connection and closes it; each answer can leave
// out its length, come slowly, stall or be cut off, as networks do.

#include "framework/testsupport/TestCrypto.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vorn::nettest {

using testing_support::Certificates;

struct SeenRequest {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;

    // The name must be given in lower case, as the map's keys are. A header that is missing and
    // one that is empty both give an empty string.
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    }
};

struct Reply {
    int status = 200;
    std::string reason = "OK";
    // Written as they stand, before the Content-Length that sendLength adds.
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool sendLength = true;                    // a Content-Length header
    std::size_t piece = 0;                     // send the body in pieces of this size...
    std::chrono::milliseconds pieceDelay{0};   // ...with this pause before each
    std::size_t dropAfter = std::string::npos; // close after this many body bytes
    std::chrono::milliseconds stall{0};        // silence after the header
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const SeenRequest&)>;

    // Port 0 lets the system pick a free port. The certificates are read here only, and the
    // pointer is not kept.
    explicit LoopbackServer(Handler handler, const Certificates* tls = nullptr)
        : m_handler(std::move(handler)),
          m_acceptor(m_io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0)),
          m_tls(boost::asio::ssl::context::tls_server) {
        if (tls) {
            m_secure = true;
            m_tls.use_certificate_chain(boost::asio::buffer(tls->serverCertificatePem));
            m_tls.use_private_key(boost::asio::buffer(tls->serverKeyPem), boost::asio::ssl::context::pem);
        }
        // The thread starts last, when the port, the TLS context and every other member it uses
        // are set.
        m_port = m_acceptor.local_endpoint().port();
        m_thread = std::thread([this] { serve(); });
    }

    ~LoopbackServer() {
        // Set before the connection below, so that the woken loop sees it and ends.
        m_stopping = true;
        // Wakes the blocking accept.
        boost::system::error_code ec;
        boost::asio::ip::tcp::socket poke(m_io);
        poke.connect(m_acceptor.local_endpoint(), ec);
        m_thread.join();
    }

    uint16_t port() const { return m_port; }
    // The path needs its leading slash, as nothing is put between it and the port.
    std::string url(const std::string& path, const std::string& host = "127.0.0.1") const {
        return std::string(m_secure ? "https" : "http") + "://" + host + ":" + std::to_string(m_port) + path;
    }

    // Gives a copy, which stays valid while the server records more.
    std::vector<SeenRequest> requests() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_requests;
    }

private:
    // A slow or stalled reply also holds up the clients that connect after it.
    void serve() {
        while (!m_stopping) {
            boost::asio::ip::tcp::socket socket(m_io);
            boost::system::error_code ec;
            m_acceptor.accept(socket, ec);
            if (ec || m_stopping) break;
            // An exception from reading, parsing, the handler or writing ends this connection
            // only, without a further reply.
            try {
                if (m_secure) {
                    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream(std::move(socket), m_tls);
                    stream.handshake(boost::asio::ssl::stream_base::server, ec);
                    if (ec) continue;  // the client refused our certificate
                    answer(stream);
                    stream.shutdown(ec);
                    continue;
                } else {
                    answer(socket);
                }
            } catch (const std::exception&) {
                // A client that went away; serve the next one.
            }
            socket.close(ec);
        }
    }

    template <class Stream>
    void answer(Stream& stream) {
        boost::asio::streambuf input;
        boost::asio::read_until(stream, input, "\r\n\r\n");
        // The read may go past the blank line; what follows it is already the start of the body
        // and is kept in rest.
        std::string head(boost::asio::buffers_begin(input.data()), boost::asio::buffers_end(input.data()));
        const std::size_t headEnd = head.find("\r\n\r\n") + 4;
        std::string rest = head.substr(headEnd);
        head.resize(headEnd);

        SeenRequest request;
        std::size_t lineEnd = head.find("\r\n");
        const std::string requestLine = head.substr(0, lineEnd);
        // With "GET /a?b=1 HTTP/1.1" the spaces are at 3 and 10, so the target is the 6 characters
        // from 4.
        const std::size_t s1 = requestLine.find(' ');
        const std::size_t s2 = requestLine.find(' ', s1 + 1);
        request.method = requestLine.substr(0, s1);
        request.target = requestLine.substr(s1 + 1, s2 - s1 - 1);
        std::size_t at = lineEnd + 2;
        // The blank line that ends the header has lineEnd equal to at, which stops the loop.
        while ((lineEnd = head.find("\r\n", at)) != std::string::npos && lineEnd > at) {
            const std::string line = head.substr(at, lineEnd - at);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // A repeated header keeps its last value.
            request.headers[name] = value;
            at = lineEnd + 2;
        }
        const std::size_t length = request.headers.count("content-length")
                                       ? std::stoul(request.headers["content-length"])
                                       : 0;
        // A client that closes before the whole body has come makes read_some throw, so its
        // request is neither recorded nor handled.
        while (rest.size() < length) {
            char buffer[4096];
            const std::size_t n = stream.read_some(boost::asio::buffer(buffer));
            rest.append(buffer, n);
        }
        request.body = rest.substr(0, length);
        {
            // Recorded before the reply goes out, so a test that has its answer finds the request.
            // The lock ends before the handler runs, which may therefore call requests() itself.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }

        const Reply reply = m_handler(request);
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        // The full size even when dropAfter cuts the body: with 10 bytes and dropAfter 4, the
        // client is told 10 and gets 4.
        if (reply.sendLength) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        boost::asio::write(stream, boost::asio::buffer(out));
        if (reply.stall.count()) std::this_thread::sleep_for(reply.stall);

        const std::size_t total = std::min(reply.body.size(), reply.dropAfter);
        // A piece of 0 means the whole body in one write. With a total of 10 and a piece of 4 the
        // writes are 4, 4 and 2 bytes.
        const std::size_t piece = reply.piece ? reply.piece : std::max<std::size_t>(total, 1);
        for (std::size_t sent = 0; sent < total; sent += piece) {
            if (reply.pieceDelay.count()) std::this_thread::sleep_for(reply.pieceDelay);
            boost::asio::write(stream, boost::asio::buffer(reply.body.data() + sent, std::min(piece, total - sent)));
        }
    }

    Handler m_handler;
    // Declared before the acceptor, which is built on it. Its run() is not called, as all the
    // calls here block.
    boost::asio::io_context m_io;
    boost::asio::ip::tcp::acceptor m_acceptor;
    boost::asio::ssl::context m_tls;
    bool m_secure = false;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    // Guards m_requests; mutable so that the const requests() can lock it.
    mutable std::mutex m_mutex;
    std::vector<SeenRequest> m_requests;
};

// A port on 127.0.0.1 that nothing listens on.
inline uint16_t closedPort() {
    boost::asio::io_context io;
    boost::asio::ip::tcp::acceptor acceptor(io, boost::asio::ip::tcp::endpoint(boost::asio::ip::make_address("127.0.0.1"), 0));
    // The number is read while the acceptor holds the port; the acceptor closes as the function
    // returns, which leaves the port without a listener.
    return acceptor.local_endpoint().port();
}

}  // namespace vorn::nettest
