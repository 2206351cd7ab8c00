/*
 * Drives real HTTP requests, mostly against loopback servers that the tests start themselves, and
 * compares what the client reports with what the server saw. Each test scripts a reply, opens a
 * request with get or post, starts it, and then runs the event loop, because the completion signal
 * is delivered through that loop. A completion counter has to be connected before start. Many
 * tests leave these steps to one helper; those that post, use another request type or close early
 * spell them out. Errors are compared as pairs of a code and an HTTP status.
 */
#include "framework/services/net/HttpClient.h"

#include "framework/core/Exception.h"
#include "framework/core/MemoryStream.h"
#include "framework/platform/HttpTransfer.h"
#include "framework/services/net/HttpForm.h"
#include "framework/testsupport/LoopbackServer.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace vorn;
using namespace vorn::nettest;
using namespace vorn::testing_support;
using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;
using winhttp::Error;
using winhttp::MemoryDownloadRequest;
using winhttp::RequestOptions;

namespace {

// Counts the request's completions as the GUI thread sees them.
struct Watch {
    int calls = 0;
    Error error;
    winhttp::Request* request = nullptr;
    SignalConnection connection;

    // The slot writes through this, so a Watch must stay at its address for as long as the request
    // can still signal it.
    explicit Watch(winhttp::Request& r) {
        connection = r.finished.connect([this](Error e, winhttp::Request* from) {
            ++calls;
            error = e;
            request = from;
        });
    }
    // The limit only bounds a hang. The longest stall scripted in these tests is 2500 ms, well
    // under 15 s.
    bool wait(std::chrono::milliseconds limit = 15s) {
        return runLoopUntil([this] { return calls > 0; }, limit);
    }
    // Lets late duplicates arrive.
    void settle() { runLoopUntil([] { return false; }, 100ms); }
};

// Returns an error of get or start at once, without waiting for a completion; otherwise returns
// the error that the completion carried. The caller cannot tell from the value which of the three
// stages produced it.
Error fetch(MemoryDownloadRequest& request, const std::string& url, const RequestOptions& options = {}) {
    Watch watch(request);
    Error error = request.get(String(url.c_str()), options);
    if (error.isSet()) return error;
    error = request.start();
    if (error.isSet()) return error;
    EXPECT_TRUE(watch.wait());
    // The count is checked only after this extra 100 ms of loop, so a second completion shows up
    // as 2 instead of going unnoticed.
    watch.settle();
    EXPECT_EQ(watch.calls, 1);
    EXPECT_EQ(watch.request, &request);
    return watch.error;
}

// Sets only the body and Content-Type. Tests that need another status, a delay or a dropped
// connection change the returned Reply before serving it.
Reply text(const std::string& body, const std::string& contentType = "text/plain") {
    Reply reply;
    reply.body = body;
    reply.headers.push_back({"Content-Type", contentType});
    return reply;
}

// A request whose sink refuses every byte.
class RefusingRequest : public winhttp::Request {
public:
    // The sink spans m_bytes with a length of 0, so the first byte written already has no room.
    RefusingRequest() : m_sink(m_bytes, 0) { setSink(&m_sink); }
    // Members of this class are destroyed before the base destructor runs. Without the close here,
    // a running request could still hold a pointer to an m_sink that is gone.
    ~RefusingRequest() override { close(); }

private:
    // One element only because an array cannot have length zero; the sink is told 0.
    char m_bytes[1] = {};
    TConstMemRefStream m_sink;
};

// GoogleTest does not let TEST and TEST_F share a suite name, so the test that needs a temporary
// folder gets its own.
class HttpClientFileTest : public testing_support::TempFolderTest {};

}  // namespace

TEST(HttpClientTest, GetUsesThePortOfTheAddressAndSendsItsHeaders) {
    LoopbackServer server([](const SeenRequest&) { return text("hello", "text/plain; charset=utf-8"); });
    MemoryDownloadRequest request;
    RequestOptions options;
    // Both entries must arrive as one Accept header, joined by a comma and a space.
    options.acceptTypes = {String(L"application/xml"), String(L"text/*")};
    options.referrer = L"http://calvix.test/";
    // Extra headers are passed as one block in which CR LF ends each line; the server must see two
    // separate headers.
    options.headers = L"X-One: 1\r\nX-Two: two\r\n";
    EXPECT_EQ(fetch(request, server.url("/check/CalvixUpdate.xml?v=2"), options), Error{});

    // The address names the server's port explicitly, so a match shows that it was taken from
    // there and not from the scheme.
    EXPECT_EQ(request.connectedPort(), server.port());
    EXPECT_EQ(request.openFlags() & winhttp::kFlagSecure, 0u);
    EXPECT_EQ(request.text(), String(L"hello"));
    EXPECT_EQ(request.statusCode(), 200);
    const winhttp::RequestProgress progress = request.progress();
    // "hello" is five bytes, and the server announces that length, so both counters end at 5.
    EXPECT_EQ(progress.received, 5u);
    EXPECT_EQ(progress.contentLength, 5u);
    EXPECT_TRUE(progress.completed);

    const std::vector<SeenRequest> seen = server.requests();
    // ASSERT stops the test here, since seen[0] would read past the end of an empty vector.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].target, "/check/CalvixUpdate.xml?v=2");
    EXPECT_EQ(seen[0].header("user-agent"), "VORNPostman/1.1");
    EXPECT_EQ(seen[0].header("accept"), "application/xml, text/*");
    EXPECT_EQ(seen[0].header("referer"), "http://calvix.test/");
    EXPECT_EQ(seen[0].header("x-one"), "1");
    EXPECT_EQ(seen[0].header("x-two"), "two");
}

TEST(HttpClientTest, StatusesOutside2xxEndWithTheStatusAndReadNoBody) {
    struct Case {
        int status;
        Error expected;
    };
    // 204 is the control case: a 2xx status that ends without an error although it brings no body.
    // For the others the status is repeated as the second value of the error.
    const Case cases[] = {
        {404, Error{winhttp::kErrorHttpStatus, 404}},
        {500, Error{winhttp::kErrorHttpStatus, 500}},
        {403, Error{winhttp::kErrorHttpStatus, 403}},
        {204, Error{}},
    };
    for (const Case& c : cases) {
        // The handler reads c by reference, so this server must not outlive its loop iteration.
        LoopbackServer server([&](const SeenRequest&) {
            Reply reply;
            reply.status = c.status;
            reply.reason = "Status";
            // The 2000 bytes give the empty body check its meaning: there was content to read, and
            // the client left it out. HTTP allows no body with a 204.
            if (c.status != 204) reply.body = std::string(2000, 'e');
            return reply;
        });
        MemoryDownloadRequest request;
        EXPECT_EQ(fetch(request, server.url("/x")), c.expected) << c.status;
        // The status stays readable on the request even when the request ended with an error.
        EXPECT_EQ(request.statusCode(), c.status);
        EXPECT_TRUE(request.body().empty()) << c.status;
    }
}

TEST(HttpClientTest, RedirectsAreFollowed) {
    LoopbackServer server([](const SeenRequest& r) {
        if (r.target == "/old") {
            Reply reply;
            reply.status = 302;
            reply.reason = "Found";
            // The location has no host, so the client has to resolve it against the address it
            // first asked for.
            reply.headers.push_back({"Location", "/new"});
            // Differs from the final text, so the check below also fails if the redirect's own
            // body leaks into the result.
            reply.body = "moved";
            return reply;
        }
        return text("arrived");
    });
    MemoryDownloadRequest request;
    EXPECT_EQ(fetch(request, server.url("/old")), Error{});
    EXPECT_EQ(request.text(), String(L"arrived"));
}

TEST(HttpClientTest, BodiesOfEveryShapeArriveWhole) {
    // With the 4096 byte buffer set below, 12289 bytes take three full buffers and a remainder of
    // one byte.
    const std::string big(3 * 4096 + 1, 'b');
    struct Case {
        const char* name;
        Reply reply;
        uint64_t contentLength;
    };
    Reply noLength = text(big);
    // With no length announced, contentLength is expected to be 0 while the received count still
    // reaches 12289.
    noLength.sendLength = false;
    Reply exact = text(std::string(4096, 'x'));
    Reply slow = text(std::string(200, 's'));
    // 200 bytes in pieces of 20 make ten pieces. At 40 ms each they take about 400 ms, far below
    // the receive timeout of 5000 ms, so a slow body must not count as a stalled one.
    slow.piece = 20;
    slow.pieceDelay = 40ms;
    const Case cases[] = {
        {"no Content-Length", noLength, 0},
        {"exactly the buffer size", exact, 4096},
        {"more than the buffer", text(big), big.size()},
        {"slow body", slow, 200},
        {"empty body", text(""), 0},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const SeenRequest&) { return c.reply; });
        MemoryDownloadRequest request;
        RequestOptions options;
        options.bufferSize = 4096;
        options.receiveTimeoutMs = 5000;
        EXPECT_EQ(fetch(request, server.url("/body"), options), Error{}) << c.name;
        EXPECT_EQ(request.body(), c.reply.body) << c.name;
        EXPECT_EQ(request.progress().received, c.reply.body.size()) << c.name;
        // An unannounced length and an empty body both report 0, so a contentLength of 0 alone
        // does not say that nothing will come.
        EXPECT_EQ(request.progress().contentLength, c.contentLength) << c.name;
    }
}

TEST(HttpClientTest, TransferFailuresCarryTheirWinHttpNumbers) {
    // Nothing listens on this port, so the request fails before any HTTP status exists and the
    // second value of the error stays 0.
    MemoryDownloadRequest refused;
    EXPECT_EQ(fetch(refused, "http://127.0.0.1:" + std::to_string(closedPort()) + "/"),
              (Error{platform::kHttpErrorCannotConnect, 0}));

    Reply cut = text(std::string(1000, 'c'));
    // The reply announces 1000 bytes but the connection ends after 100, which must be an error and
    // not a short success. The 100 bytes that did arrive stay counted.
    cut.dropAfter = 100;
    LoopbackServer dropping([&](const SeenRequest&) { return cut; });
    MemoryDownloadRequest dropped;
    EXPECT_EQ(fetch(dropped, dropping.url("/")), (Error{platform::kHttpErrorConnectionError, 0}));
    EXPECT_EQ(dropped.progress().received, 100u);

    Reply stalled = text("late");
    // The stall outlasts the receive timeout of 1000 ms by 1500 ms, which leaves a slow machine
    // room to time out before the reply comes.
    stalled.stall = 2500ms;
    LoopbackServer stalling([&](const SeenRequest&) { return stalled; });
    MemoryDownloadRequest timedOut;
    RequestOptions options;
    options.receiveTimeoutMs = 1000;
    EXPECT_EQ(fetch(timedOut, stalling.url("/"), options), (Error{platform::kHttpErrorTimeout, 0}));
}

TEST(HttpClientTest, ASinkThatRefusesBytesEndsTheRequest) {
    LoopbackServer server([](const SeenRequest&) { return text("payload"); });
    // The fetch helper takes a MemoryDownloadRequest, which this type is not, so the steps are
    // written out.
    RefusingRequest request;
    Watch watch(request);
    ASSERT_EQ(request.get(String(server.url("/").c_str()), {}), Error{});
    ASSERT_EQ(request.start(), Error{});
    ASSERT_TRUE(watch.wait());
    EXPECT_EQ(watch.error, (Error{winhttp::kErrorSinkFailed, 0}));
}

TEST(HttpClientTest, TheCharsetDecidesTheDecoding) {
    struct Case {
        std::string contentType;
        std::string bytes;
        std::wstring expected;
    };
    // The table covers these rules: the charset name ignores case, may be quoted and may be
    // followed by other parameters; a missing or empty charset means UTF-8, so C3 A9 becomes
    // U+00E9; windows-1252 maps byte 80 to U+20AC; UTF-16 without a byte order mark is read low
    // byte first, so 68 00 E9 00 becomes "h" and U+00E9. That last entry passes its length, since
    // the zero bytes would otherwise end the string early.
    const Case cases[] = {
        {"text/plain; charset=utf-8", "caf\xC3\xA9", L"caf\u00e9"},
        {"text/plain; charset=UTF-8", "\xE2\x82\xAC", L"\u20ac"},
        {"text/plain; charset=windows-1252", "caf\xE9 \x80", L"caf\u00e9 \u20ac"},
        {"text/plain", "caf\xC3\xA9", L"caf\u00e9"},
        {"text/plain; charset=", "caf\xC3\xA9", L"caf\u00e9"},
        {"text/plain; charset=UTF-16", std::string("h\0\xE9\0", 4), L"h\u00e9"},
        {"text/html; charset=\"utf-8\"; format=flowed", "caf\xC3\xA9", L"caf\u00e9"},
    };
    for (const Case& c : cases) {
        LoopbackServer server([&](const SeenRequest&) { return text(c.bytes, c.contentType); });
        MemoryDownloadRequest request;
        ASSERT_EQ(fetch(request, server.url("/")), Error{});
        EXPECT_EQ(request.text(), String(c.expected)) << c.contentType;
    }
}

TEST_F(HttpClientFileTest, HttpsVerifiesPeerAndHostWithTheTrustedAuthority) {
    // The server receives a pointer to these certificates, so they are declared before it and
    // destroyed after it.
    const Certificates certificates = makeServerCertificates();
    // The option takes a path and not the PEM text, which is why the authority is written to a
    // file.
    put("ca.pem", certificates.caPem);
    LoopbackServer server([](const SeenRequest&) { return text("secret"); }, &certificates);

    RequestOptions trusting;
    trusting.trustedCaFile = String(path("ca.pem").c_str());
    MemoryDownloadRequest secure;
    EXPECT_EQ(fetch(secure, server.url("/"), trusting), Error{});
    EXPECT_EQ(secure.text(), String(L"secret"));
    EXPECT_NE(secure.openFlags() & winhttp::kFlagSecure, 0u);
    EXPECT_EQ(secure.connectedPort(), server.port());

    // The system's authorities do not know ours.
    MemoryDownloadRequest untrusted;
    EXPECT_EQ(fetch(untrusted, server.url("/")), (Error{platform::kHttpErrorSecureFailure, 0}));

    // The certificate names 127.0.0.1, not localhost.
    MemoryDownloadRequest wrongHost;
    EXPECT_EQ(fetch(wrongHost, server.url("/", "localhost"), trusting), (Error{platform::kHttpErrorSecureFailure, 0}));
    // Only the first fetch got as far as sending a request. The other two failed during the TLS
    // handshake, before any HTTP data reached the handler.
    EXPECT_EQ(server.requests().size(), 1u);
}

TEST(HttpClientTest, PostSendsTheFormWithItsContentType) {
    LoopbackServer server([](const SeenRequest&) { return text("ok"); });
    winhttp::Form form;
    form.addField("ecu", "M150");
    form.addField("note", "a b&c");
    MemoryDownloadRequest request;
    // The fetch helper only issues GET, so the watch, post and start are done by hand, with the
    // watch connected first.
    Watch watch(request);
    ASSERT_EQ(request.post(String(server.url("/upload").c_str()), {}, form), Error{});
    ASSERT_EQ(request.start(), Error{});
    ASSERT_TRUE(watch.wait());
    EXPECT_EQ(watch.error, Error{});
    const std::vector<SeenRequest> seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].header("content-type"), "application/x-www-form-urlencoded");
    // The space becomes %20 and not a plus sign, and the ampersand inside the value becomes %26,
    // so it cannot be taken for the separator between fields.
    EXPECT_EQ(seen[0].body, "ecu=M150&note=a%20b%26c");
}

TEST(HttpClientTest, ARequestClosedWhileRunningNeverFinishes) {
    Reply stalled = text("late");
    // Holds the reply back long enough for the request to be still running when it is closed.
    stalled.stall = 1500ms;
    LoopbackServer server([&](const SeenRequest&) { return stalled; });
    // Declared outside the block because the loop runs again after the request is gone, and a late
    // completion would still write here.
    int calls = 0;
    {
        auto request = std::make_unique<MemoryDownloadRequest>();
        request->finished.connect([&](Error, winhttp::Request*) { ++calls; });
        ASSERT_EQ(request->get(String(server.url("/").c_str()), {}), Error{});
        ASSERT_EQ(request->start(), Error{});
        // Waits until the server has seen the request, so that close meets a transfer in progress
        // and not one that is still connecting.
        runLoopUntil([&] { return !server.requests().empty(); }, 5s);
        request->close();
        EXPECT_FALSE(request->hasHandle());
    }
    // A completion that was already queued when close ran would be delivered in these 300 ms and
    // counted.
    runLoopUntil([] { return false; }, 300ms);
    EXPECT_EQ(calls, 0);

    // Destroyed without close: the destructor stops it too.
    {
        MemoryDownloadRequest request;
        ASSERT_EQ(request.get(String(server.url("/").c_str()), {}), Error{});
        ASSERT_EQ(request.start(), Error{});
    }
}

TEST(HttpClientTest, BadAddressesAndMisuse) {
    struct Case {
        const wchar_t* url;
        uint32_t code;
    };
    // The first two are well formed addresses with a scheme the client does not handle; the last
    // two do not parse as addresses at all. The two groups carry different codes.
    const Case cases[] = {
        {L"ftp://example.test/file", platform::kHttpErrorUnrecognizedScheme},
        {L"file:///etc/passwd", platform::kHttpErrorUnrecognizedScheme},
        {L"not an address", platform::kHttpErrorInvalidUrl},
        {L"http://", platform::kHttpErrorInvalidUrl},
    };
    for (const Case& c : cases) {
        // The same bad address is reported in two ways: constructing a Url throws, while get
        // returns the code as an Error.
        try {
            winhttp::Url url{String(c.url)};
            ADD_FAILURE() << "accepted";
        } catch (const WinApiException& e) {
            EXPECT_EQ(e.code(), c.code);
            EXPECT_TRUE(e.message().StartsWith(L"URL parse error"));
        }
        MemoryDownloadRequest request;
        EXPECT_EQ(request.get(String(c.url), {}), (Error{c.code, 0}));
    }
    const winhttp::Url url(String(L"https://updates.test:8443/check?x=1"));
    EXPECT_EQ(url.port(), 8443);
    EXPECT_EQ(url.schemeNumber(), 2);
    // The path stops before the query, and extraInfo keeps the question mark, so the two join back
    // into "/check?x=1".
    EXPECT_EQ(url.path(), String(L"/check"));
    EXPECT_EQ(url.extraInfo(), String(L"?x=1"));
    // An address without a port takes the default of its scheme, 443 or 80.
    EXPECT_EQ(winhttp::Url(String(L"https://updates.test/")).port(), 443);
    EXPECT_EQ(winhttp::Url(String(L"http://updates.test/")).port(), 80);

    // Starting without a prior get or post counts as misuse and throws, unlike transfer problems,
    // which come back as an Error.
    MemoryDownloadRequest unopened;
    try {
        unopened.start();
        ADD_FAILURE() << "started";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String(L"winhttp Request::start: invalid handle"));
    }
}
