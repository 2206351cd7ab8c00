// The server on a private socket of its own, reached through the client
// library as another program would reach it.
#include "app/base/automation/AutomationClient.h"
#include "app/gui/automation/AutomationServer.h"
#include "app/gui/automation/ComApplicationFactory.h"
#include "app/gui/automation/tests/FakeHost.h"
#include "framework/core/Exception.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/LocalSocket.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;

namespace {

struct TransportFixture : ::testing::Test {
    TransportFixture() {
        environment.set("XDG_RUNTIME_DIR", runtime.str());
        setLastError(String());
    }
    AutomationServer::Options options() const {
        AutomationServer::Options o;
        o.socketPath = automationSocketPath();
        return o;
    }
    // Short whatever TMPDIR is: the socket's path stays in its folder.
    TempFolder runtime{"cvx-run", "/tmp"};
    ScopedEnvironment environment;
    FakeHost host;
};

}  // namespace

using Transport = TransportFixture;

TEST_F(Transport, TheSocketAndItsFolderAreTheUsersAlone) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start()) << server.error().utf8_string();
    EXPECT_EQ(automationSocketPath(), runtime.str() + "/Calvix/automation");
    EXPECT_EQ(platform::fileModeOf(runtime.str() + "/Calvix"), 0700);
    EXPECT_EQ(platform::fileModeOf(automationSocketPath()), 0600);
    // A second instance does not serve while the first does.
    AutomationServer second(options());
    EXPECT_FALSE(second.start());
    EXPECT_NE(second.error().find(String("another instance")), String::npos);
    server.stop();
    EXPECT_FALSE(std::filesystem::exists(automationSocketPath()));
}

// A runtime folder so deep that its socket's path would not fit a socket's
// address: the socket goes to a folder of the user's own in /tmp, one for
// each runtime folder, where the server serves and the client finds it. A
// path given that does not fit is refused, and said.
TEST_F(Transport, ADeepRuntimeFolderStillServesOnAPathThatFits) {
    const std::string deep = runtime.str() + "/" + std::string(60, 'd') + "/" + std::string(60, 'e');
    std::filesystem::create_directories(deep);
    ::chmod(deep.c_str(), 0700);
    environment.set("XDG_RUNTIME_DIR", deep);
    const std::string path = automationSocketPath();
    EXPECT_LE(path.size(), platform::localSocketPathLimit()) << path;
    const std::string prefix = "/tmp/Calvix-" + std::to_string(platform::effectiveUserId()) + "-";
    EXPECT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
    EXPECT_EQ(path.substr(path.size() - std::strlen("/automation")), "/automation");
    const std::string folder = path.substr(0, path.find_last_of('/'));
    struct Removed {
        std::string folder;
        ~Removed() { std::filesystem::remove_all(folder); }
    } removed{folder};
    {
        AutomationServer server(options());
        ASSERT_TRUE(server.start()) << server.error().utf8_string();
        EXPECT_EQ(platform::fileModeOf(folder), 0700);
        EXPECT_EQ(platform::fileModeOf(path), 0600);
        auto client = AutomationClient::connect(automationSocketPath());
        ASSERT_TRUE(client);
        EXPECT_EQ(client->createApplication().hr, 0);
    }
    // Another deep runtime folder has a socket of its own.
    environment.set("XDG_RUNTIME_DIR", deep + "x");
    EXPECT_NE(automationSocketPath(), path);

    AutomationServer::Options o = options();
    o.socketPath = deep + "/Calvix/automation";
    AutomationServer tooLong(o);
    EXPECT_FALSE(tooLong.start());
    EXPECT_NE(tooLong.error().find(String("more than the 107")), String::npos) << tooLong.error().utf8_string();
}

TEST_F(Transport, AnUnsafeFolderKeepsTheServerFromStarting) {
    const std::string folder = runtime.str() + "/Calvix";
    struct Row {
        const char* what;
        std::function<void()> make;
        int64_t owner;
        const char* reason;
    };
    const int64_t me = platform::effectiveUserId();
    const Row rows[] = {
        {"open to all", [&] { std::filesystem::create_directory(folder); ::chmod(folder.c_str(), 0777); }, me,
         "mode 0777"},
        {"a link", [&] { std::filesystem::create_directory(folder + "-elsewhere");
                         ::chmod((folder + "-elsewhere").c_str(), 0700);
                         std::filesystem::create_directory_symlink(folder + "-elsewhere", folder); }, me,
         "symbolic link"},
        {"another user's", [&] { std::filesystem::create_directory(folder); ::chmod(folder.c_str(), 0700); }, me + 1,
         "another user"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(folder + "-elsewhere");
        row.make();
        AutomationServer::Options o = options();
        o.ownerUid = row.owner;
        AutomationServer server(o);
        EXPECT_FALSE(server.start());
        EXPECT_NE(server.error().find(String(row.reason)), String::npos) << server.error().utf8_string();
        EXPECT_FALSE(server.serving());
    }
}

TEST_F(Transport, AStaleSocketIsReplaced) {
    {
        std::string why;
        ASSERT_TRUE(platform::securePrivateFolder(runtime.str() + "/Calvix", platform::effectiveUserId(), why));
        const int fd = platform::listenPrivateLocalSocket(automationSocketPath());
        ASSERT_GE(fd, 0);
        platform::closeLocalSocket(fd);  // the file stays, nobody answers
    }
    AutomationServer server(options());
    EXPECT_TRUE(server.start()) << server.error().utf8_string();
}

// A server whose run is ending gives up its socket at once and refuses the
// calls still asked of it (its releases go on); its stop later leaves alone
// the socket another run has made meanwhile.
TEST_F(Transport, AnEndingServerTakesNoNewClientAndLeavesTheNextServersSocket) {
    AutomationServer ending(options());
    ASSERT_TRUE(ending.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    ending.endServing();
    EXPECT_TRUE(ending.ending());
    const CallResult refused = client->call(app.handle, "Visible", "get");
    EXPECT_EQ(uint32_t(refused.hr), 0x80004018u);
    EXPECT_EQ(hresultName(refused.hr), "CO_E_SERVER_STOPPING");
    EXPECT_NE(refused.description.utf8_string().find("ending its run"), std::string::npos)
        << refused.description.utf8_string();
    EXPECT_EQ(uint32_t(client->createApplication().hr), 0x80004018u);
    // The refusal above was answered after the watcher took the wake-up
    // that gives the socket up, so nobody answers there now.
    EXPECT_FALSE(platform::localSocketAnswers(automationSocketPath()));
    EXPECT_EQ(AutomationClient::connect(automationSocketPath()), nullptr);

    AutomationServer next(options());
    ASSERT_TRUE(next.start()) << next.error().utf8_string();
    client.reset();
    ending.stop();
    auto nextClient = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(nextClient) << "the ending server took the next one's socket with it";
    EXPECT_EQ(nextClient->createApplication().hr, 0);
}

TEST_F(Transport, AClientCallsMembersAndWaitsOnAJob) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    EXPECT_EQ(app.interfaceName, String("ICalvixApplication"));

    host.online = true;
    CallResult connected = client->call(app.handle, "isecuconnected", "get");
    ASSERT_EQ(connected.hr, 0);
    EXPECT_EQ(connected.result.toInt(), 1);

    const CallResult ecu = client->call(app.handle, "Ecu", "get");
    ASSERT_EQ(ecu.hr, 0);
    EXPECT_EQ(ecu.interfaceName, String("ICalvixEcu"));
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    EXPECT_EQ(client->call(options.handle, "OverwriteAllow", "put", {Variant(int32_t(1))}).hr, 0);
    const CallResult job = client->call(ecu.handle, "ReadCalibration",
                                        "method", {Variant(String(String::FromUTF8(runtime.file("read.cal").c_str()))),
                                                   AutomationClient::object(options.handle)});
    ASSERT_EQ(job.hr, 0) << job.description.utf8_string();
    EXPECT_EQ(job.interfaceName, String("ICalvixJob"));
    ASSERT_EQ(host.transactions.size(), 1u);
    EXPECT_EQ(host.calls.back(), "read " + runtime.file("read.cal"));

    host.transaction(0)->end(vorncom::EcuError(3));
    const CallResult waited = client->call(job.handle, "Wait", "method");
    EXPECT_EQ(waited.hr, hresult::DISP_E_EXCEPTION);
    EXPECT_EQ(waited.scode, hresult::E_FAIL);
    // The job's failure is the application's last error until the next call.
    const String lastError = client->call(app.handle, "LastErrorString", "get").result.toString();
    const CallResult error = client->call(job.handle, "Error", "get");
    EXPECT_FALSE(lastError.empty());
    EXPECT_EQ(lastError, error.result.toString());

    // Options travel by value as a JSON object.
    VariantMap severity;
    severity[String("severity")] = Variant(int32_t(1));
    EXPECT_EQ(client->call(app.handle, "AppendEcuStatus", "method", {Variant(String("hot")), Variant(severity)}).hr,
              0);
    EXPECT_EQ(host.status, std::vector<std::string>{"hot@3"});

    // Closing the connection releases what it held: the application goes.
    host.startedForAutomation = true;
    client.reset();
    EXPECT_TRUE(server.waitForConnectionsAtMost(0, std::chrono::seconds(30)));
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
    EXPECT_EQ(host.quits, 1);
}

TEST_F(Transport, APeerOfAnotherUserIsRefused) {
    AutomationServer::Options o = options();
    o.peerUid = [](int fd, uint32_t& uid) {
        platform::localSocketPeerUid(fd, uid);
        uid += 1;  // as if another user had connected
        return true;
    };
    AutomationServer server(o);
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);  // the kernel accepts; the server closes at once
    const CallResult r = client->createApplication();
    EXPECT_LT(r.hr, 0);
    EXPECT_EQ(server.refusedPeers(), 1);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
}

TEST_F(Transport, MalformedAndOversizedLinesGetAnErrorAndTheConnectionGoesOn) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const std::string lines[] = {"{not json", "[1,2]", std::string(70, '[') + std::string(70, ']'),
                                 "{\"kind\":\"get\",\"handle\":99,\"name\":\"Visible\"}",
                                 "{\"kind\":\"jump\",\"handle\":1,\"name\":\"Visible\"}",
                                 std::string(kMaxMessageBytes + 10, 'x')};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line.substr(0, 40));
        const CallResult r = client->sendRaw(line);
        EXPECT_LT(r.hr, 0);
        EXPECT_FALSE(r.description.empty());
    }
    host.startedForAutomation = false;
    const CallResult app = client->createApplication();
    EXPECT_EQ(app.hr, 0);
    // A member described but not built answers E_NOTIMPL without a text of
    // its own: the text names it.
    const CallResult notBuilt = client->call(app.handle, "LoadLayout", "method", {Variant(String("a.ZolLayout"))});
    if (notBuilt.scode == hresult::E_NOTIMPL) {
        EXPECT_NE(notBuilt.description.find(String("LoadLayout failed: E_NOTIMPL (0x80004001)")), String::npos)
            << notBuilt.description.utf8_string();
        EXPECT_EQ(client->call(app.handle, "LastErrorString", "get").result.toString(), notBuilt.description);
    }

    const CallResult unknown = client->call(app.handle, "NoSuchMember", "method");
    EXPECT_EQ(unknown.hr, hresult::DISP_E_UNKNOWNNAME);
    const CallResult wrongCount = client->callDispId(app.handle, 21, "get", {Variant(1)});
    EXPECT_EQ(wrongCount.hr, hresult::DISP_E_BADPARAMCOUNT);
}

TEST_F(Transport, AStructuralNumberThatIsNoNumberIsRefusedAndTheConnectionGoesOn) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    ASSERT_EQ(app.handle, 1);
    struct Row {
        std::string line;
        const char* reason;
    };
    const auto handle = [](const char* given) {
        return std::string(R"({"id":7,"kind":"get","name":"Visible","handle":)") + given + "}";
    };
    const auto dispid = [](const char* given) {
        return std::string(R"({"id":7,"kind":"get","handle":1,"dispid":)") + given + "}";
    };
    const auto argument = [](const char* given) {
        return std::string(R"({"id":7,"kind":"method","handle":1,"name":"AppendEcuStatus","args":["a",)") + given + "]}";
    };
    const char* const handleRefused = "\"handle\" is not an integer";
    const char* const dispidRefused = "\"dispid\" is not a 32-bit integer";
    const char* const malformed = "Malformed request: not a JSON object.";
    const Row rows[] = {
        // Texts that are no whole number, all of them.
        {handle(R"("x")"), handleRefused},
        {handle(R"(" 1")"), handleRefused},
        {handle(R"("+1")"), handleRefused},
        {handle(R"("-")"), handleRefused},
        {handle(R"("\t1")"), handleRefused},
        {handle(R"("1abc")"), handleRefused},
        {handle(R"("1e3")"), handleRefused},
        {handle(R"("0x10")"), handleRefused},
        {handle(R"("")"), handleRefused},
        {handle(R"("99999999999999999999")"), handleRefused},
        // Numbers that are no whole number, and other kinds.
        {handle("1.5"), handleRefused},
        {handle("1e300"), handleRefused},
        {handle("99999999999999999999"), handleRefused},
        {handle("true"), handleRefused},
        {handle("null"), handleRefused},
        {handle("[1]"), handleRefused},
        {handle(R"({"$int64":"1x"})"), handleRefused},
        {handle(R"({"a":1})"), handleRefused},
        {R"({"id":7,"kind":"create","handle":"x"})", handleRefused},
        {R"({"id":7,"kind":"release","handle":"x"})", handleRefused},
        {dispid(R"("x")"), dispidRefused},
        {dispid(R"("7 ")"), dispidRefused},
        {dispid("4294967296"), dispidRefused},
        {dispid("2.5"), dispidRefused},
        // An object argument's handle, and a typed integer that is none.
        {argument(R"({"$handle":"x"})"), "\"$handle\" is not an integer"},
        {argument(R"({"$handle":" 1"})"), "\"$handle\" is not an integer"},
        {argument(R"([{"$handle":"1abc"}])"), "\"$handle\" is not an integer"},
        {argument(R"({"$int64":"12x"})"), "typed integer"},
        {argument(R"({"$uint64":"-1"})"), "typed integer"},
        {argument(R"({"$int64":"99999999999999999999"})"), "typed integer"},
        // A number cut short after its exponent sign or "0x" is no number:
        // the request is malformed, wherever the number stands.
        {handle("1e+"), malformed},
        {handle("1e-"), malformed},
        {handle("0x"), malformed},
        {dispid("1e+"), malformed},
        {argument("0x"), malformed},
        {argument("[2.5e-]"), malformed},
        {R"({"id":1e-,"kind":"get","handle":1,"name":"Visible"})", malformed},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const CallResult r = client->sendRaw(row.line);
        EXPECT_EQ(r.hr, hresult::DISP_E_EXCEPTION);
        EXPECT_EQ(r.scode, hresult::E_INVALIDARG);
        EXPECT_NE(r.description.find(String(row.reason)), String::npos) << r.description.utf8_string();
    }
    // The whole numbers of every form still name the application object.
    for (const char* given : {"1", "1.0", "1e0", R"("1")", R"({"$int64":"1"})"}) {
        SCOPED_TRACE(given);
        const CallResult r = client->sendRaw(handle(given));
        EXPECT_EQ(r.hr, 0) << r.description.utf8_string();
    }
    EXPECT_EQ(client->sendRaw(dispid(R"("1")")).hr, 0);
    EXPECT_EQ(client->call(app.handle, "Visible", "get").hr, 0);
}

TEST(AutomationAnswer, TheClientReadsAnAnswerOrSaysItIsNone) {
    struct Row {
        const char* line;
        bool read;
        int32_t hr, scode;
        int64_t handle;
    };
    const Row rows[] = {
        {R"({"id":1,"hr":0,"result":{"$handle":3,"$interface":"ICalvixEcu"}})", true, 0, 0, 3},
        {R"({"id":1,"hr":-2147352567,"scode":-2147024809,"description":"no"})", true, int32_t(0x80020009),
         int32_t(0x80070057), 0},
        // A code written unsigned, as another server may write it.
        {R"({"hr":2147942487})", true, int32_t(0x80070057), 0, 0},
        {R"({"hr":"0"})", true, 0, 0, 0},
        {R"({"hr":0,"result":{"$handle":"4"}})", true, 0, 0, 4},
        // Codes and handles that are no number, or no 32-bit code.
        {R"({"hr":"x"})", false, 0, 0, 0},
        {R"({"hr":" 1"})", false, 0, 0, 0},
        {R"({"hr":"+1"})", false, 0, 0, 0},
        {R"({"hr":1.5})", false, 0, 0, 0},
        {R"({"hr":4294967296})", false, 0, 0, 0},
        {R"({"hr":-2147483649})", false, 0, 0, 0},
        {R"({"hr":0,"scode":"99999999999999999999"})", false, 0, 0, 0},
        {R"({"hr":0,"result":{"$handle":"x"}})", false, 0, 0, 0},
        {R"({"hr":0,"result":{"$handle":[1]}})", false, 0, 0, 0},
        {"[1,2]", false, 0, 0, 0},
        {"{", false, 0, 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        CallResult r;
        ASSERT_EQ(readAnswer(row.line, r), row.read);
        if (!row.read) continue;
        EXPECT_EQ(r.hr, row.hr);
        EXPECT_EQ(r.scode, row.scode);
        EXPECT_EQ(r.handle, row.handle);
    }
}

TEST_F(Transport, ARequestWhoseHandlingThrowsIsAnsweredWithTheReason) {
    AutomationServer::Options o = options();
    // The executor cannot run the call (the window's thread is gone, say).
    o.executor = [](const std::function<void()>&) { throw Exception(String("the call could not be sent")); };
    AutomationServer server(o);
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    for (int round = 0; round < 3; ++round) {
        const CallResult r = client->sendRaw(R"({"id":5,"kind":"create","handle":0})");
        EXPECT_EQ(r.hr, hresult::DISP_E_EXCEPTION);
        EXPECT_EQ(r.scode, hresult::E_UNEXPECTED);
        EXPECT_NE(r.description.find(String("the call could not be sent")), String::npos)
            << r.description.utf8_string();
    }
    EXPECT_TRUE(server.serving());
}

TEST_F(Transport, AMembersOwnTextReachesTheClientEachTimeItFails) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    host.calibration = AutomationHost::Calibration::None;
    // The same failure twice: the second text is the member's own as well,
    // not one left from the call before.
    for (int round = 0; round < 2; ++round) {
        const CallResult r = client->call(app.handle, "CalibrationNotes", "get");
        EXPECT_EQ(r.scode, hresult::E_FAIL) << round;
        EXPECT_EQ(r.description.utf8_string(), "No ECU.") << round;
    }
    EXPECT_EQ(client->call(app.handle, "LastErrorString", "get").result.toString(), String("No ECU."));
}

// A client waiting for the server is woken by the socket's arrival, by its
// stop descriptor, or by the end of its time; never by a clock of its own.
TEST_F(Transport, AWaitForTheSocketEndsWhenTheServerListensOrTheWaitIsStopped) {
    using Clock = std::chrono::steady_clock;
    // Started while the folder does not exist yet.
    ASSERT_FALSE(std::filesystem::exists(runtime.str() + "/Calvix"));
    int connected = -1;
    std::thread waiter([&] { connected = platform::connectLocalSocketWhenListening(automationSocketPath(), 60000); });
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    waiter.join();
    ASSERT_GE(connected, 0);
    platform::closeLocalSocket(connected);
    server.stop();

    // A socket file nobody listens at: the wait ends at its limit.
    {
        std::string why;
        ASSERT_TRUE(platform::securePrivateFolder(runtime.str() + "/Calvix", platform::effectiveUserId(), why));
        platform::closeLocalSocket(platform::listenPrivateLocalSocket(automationSocketPath()));
    }
    const auto began = Clock::now();
    bool stopped = true;
    EXPECT_LT(platform::connectLocalSocketWhenListening(automationSocketPath(), 200, -1, &stopped), 0);
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped);

    // A readable stop descriptor ends a long wait at once.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    const auto stopBegan = Clock::now();
    EXPECT_LT(platform::connectLocalSocketWhenListening(automationSocketPath(), 60000, stop[0], &stopped), 0);
    EXPECT_TRUE(stopped);
    EXPECT_LT(Clock::now() - stopBegan, std::chrono::seconds(30));
    ::close(stop[0]);
    ::close(stop[1]);
}

TEST_F(Transport, TheClientStartsTheProgramWhenNothingServes) {
    std::string why;
    auto client = AutomationClient::connectOrStart(automationSocketPath(), "/bin/false", 2000, why);
    EXPECT_FALSE(client);
    EXPECT_NE(why.find("ended before it served"), std::string::npos) << why;
    // A program that cannot be started says why, and where nobody answered.
    why.clear();
    EXPECT_FALSE(AutomationClient::connectOrStart(automationSocketPath(), "/nonexistent/calvix", 2000, why));
    EXPECT_NE(why.find("/nonexistent/calvix cannot be started: "), std::string::npos) << why;
    EXPECT_NE(why.find(automationSocketPath()), std::string::npos) << why;
}

// A socket path longer than a socket's address holds starts no program that
// could never serve there, and says why at once.
TEST_F(Transport, TheClientStartsNothingForASocketPathThatDoesNotFit) {
    const std::string started = runtime.file("started");
    runtime.put("program", "#!/bin/sh\ntouch '" + started + "'\nsleep 60\n");
    ::chmod(runtime.file("program").c_str(), 0700);
    const std::string deep = runtime.str() + "/" + std::string(100, 'd') + "/automation";
    std::string why;
    EXPECT_FALSE(AutomationClient::connectOrStart(deep, runtime.file("program"), 5000, why));
    EXPECT_NE(why.find(deep + ": the path is " + std::to_string(deep.size()) + " bytes long, more than the 107"),
              std::string::npos)
        << why;
    EXPECT_FALSE(std::filesystem::exists(started)) << "a program was started";
}

TEST_F(Transport, ListsCrossAsArraysOfOneOrTwoDimensionsAndBack) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start()) << server.error().utf8_string();
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult map = client->call(app.handle, "CreateOptionsMap", "method");
    ASSERT_EQ(map.hr, 0);
    const VariantArray row{Variant(int32_t(2)), Variant(int32_t(3))};
    const VariantArray table{Variant(VariantArray{Variant(int32_t(1)), Variant(int32_t(2))}),
                             Variant(VariantArray{Variant(int32_t(3)), Variant(int32_t(4))})};
    const VariantArray ragged{Variant(int32_t(1)), Variant(VariantArray{Variant(int32_t(2))})};
    for (const Variant& value : {Variant(row), Variant(table), Variant(ragged)}) {
        ASSERT_EQ(client->call(map.handle, "SetProperty", "method", {Variant(String("v")), value}).hr, 0);
        const CallResult back = client->call(map.handle, "GetProperty", "method", {Variant(String("v"))});
        ASSERT_EQ(back.hr, 0) << back.description.utf8_string();
        // Both as the client's JSON reader gives them.
        EXPECT_EQ(back.result.toJson(), Variant::parseJson(value.toJson().utf8_string()).toJson());
    }
    client.reset();
    server.stop();
}

namespace {

// A connection of the test's own, to see the wire's text as a peer does.
struct RawPeer {
    explicit RawPeer(const std::string& path) : fd(platform::connectLocalSocket(path)) {}
    explicit RawPeer(int connected) : fd(connected) {}
    ~RawPeer() { platform::closeLocalSocket(fd); }
    // Sends one line and reads the answer's line; empty when none came.
    std::string ask(const std::string& line) {
        const std::string sent = line + "\n";
        platform::sendAll(fd, sent.data(), sent.size());
        return readLine();
    }
    std::string readLine() {
        char chunk[4096];
        for (;;) {
            const std::size_t end = buffer.find('\n');
            if (end != std::string::npos) {
                std::string l = buffer.substr(0, end);
                buffer.erase(0, end + 1);
                return l;
            }
            const int64_t n = platform::receiveSome(fd, chunk, sizeof chunk);
            if (n <= 0) return std::string();
            buffer.append(chunk, std::size_t(n));
        }
    }
    int fd;
    std::string buffer;
};

// The threads of this process.
int threadsOfProcess() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

}  // namespace

TEST_F(Transport, IntegersCrossAsNumbersAndTheTypedFormBeyondTwoToThe53) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    RawPeer peer(automationSocketPath());
    ASSERT_GE(peer.fd, 0);
    const std::string created = peer.ask(R"({"id":1,"kind":"create","handle":0})");
    EXPECT_NE(created.find(R"("hr":0)"), std::string::npos) << created;
    EXPECT_NE(created.find(R"("$handle":1)"), std::string::npos) << created;
    EXPECT_NE(created.find(R"("id":1)"), std::string::npos) << created;
    host.shown = false;
    const std::string visible = peer.ask(R"({"id":2,"kind":"get","handle":1,"name":"Visible"})");
    EXPECT_NE(visible.find(R"("result":0)"), std::string::npos) << visible;
    // An older client's handle as digits in a text is still understood.
    EXPECT_NE(peer.ask(R"({"id":"3","kind":"get","handle":"1","name":"Visible"})").find(R"("hr":0)"),
              std::string::npos);

    const std::string map = peer.ask(R"({"id":4,"kind":"method","handle":1,"name":"CreateOptionsMap"})");
    ASSERT_NE(map.find(R"("$handle":2)"), std::string::npos) << map;
    struct Row {
        const char* given;
        const char* back;
    };
    const Row rows[] = {
        {"7", R"("result":7)"},
        {R"("7")", R"("result":"7")"},  // a text stays a text
        {"-2147483649", R"("result":-2147483649)"},
        {"9007199254740992", R"("result":9007199254740992)"},
        {R"({"$int64":"9007199254740993"})", R"("result":{"$int64":"9007199254740993"})"},
        {R"({"$int64":"-9223372036854775808"})", R"("result":{"$int64":"-9223372036854775808"})"},
        {R"({"$uint64":"18446744073709551615"})", R"("result":{"$uint64":"18446744073709551615"})"},
        {"2.5", R"("result":2.5)"},
        // Reals as other languages write them, with an exponent and no
        // fraction; an integer beyond 64 bits is the real it stands for,
        // not the largest 64-bit value.
        {"1e5", R"("result":100000)"},
        {"1E-05", R"("result":1.0e-05)"},
        {"18446744073709551616", R"("result":1.8446744073709552e+19)"},
        {"true", R"("result":true)"},
        // Beyond a double's range a real is infinite, which JSON cannot hold.
        {"1.0e400", R"("result":null)"},
        {"-2.1e4005", R"("result":null)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.given);
        const std::string set = peer.ask(std::string(R"({"id":5,"kind":"method","handle":2,"name":"SetProperty","args":["v",)") +
                                         row.given + "]}");
        ASSERT_NE(set.find(R"("hr":0)"), std::string::npos) << set;
        const std::string back = peer.ask(R"({"id":6,"kind":"method","handle":2,"name":"GetProperty","args":["v"]})");
        EXPECT_NE(back.find(row.back), std::string::npos) << back;
    }
    // The client library reads both forms back as integers.
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    const CallResult optionsMap = client->call(app.handle, "CreateOptionsMap", "method");
    for (const Variant& value : {Variant(int64_t(9007199254740993LL)), Variant(int64_t(-5)), Variant(uint64_t(UINT64_MAX))}) {
        ASSERT_EQ(client->call(optionsMap.handle, "SetProperty", "method", {Variant(String("v")), value}).hr, 0);
        const CallResult back = client->call(optionsMap.handle, "GetProperty", "method", {Variant(String("v"))});
        EXPECT_EQ(back.result.toString(), value.toString());
        EXPECT_NE(back.result.type(), Variant::String);
    }
    // A real JSON cannot hold crosses as null from the client too, rather
    // than as a line the server cannot read.
    for (const double real : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                              std::numeric_limits<double>::quiet_NaN()}) {
        SCOPED_TRACE(real);
        const CallResult set = client->call(optionsMap.handle, "SetProperty", "method", {Variant(String("v")), Variant(real)});
        EXPECT_EQ(set.hr, 0) << set.description.utf8_string();
        const CallResult back = client->call(optionsMap.handle, "GetProperty", "method", {Variant(String("v"))});
        EXPECT_EQ(back.result.type(), Variant::Null) << back.result.toString().utf8_string();
    }
}

// What a client sends is taken as it is given or refused naming what is
// expected, by every member alike: a number beyond a typed parameter's range
// (a hexadecimal one beyond 64 bits included) is a type mismatch naming the
// range, and an options argument that is no options object (0, a text) or
// whose file option is no truth value is refused before the member runs,
// rather than read as no options, whose defaults discard a modified
// calibration. The names of a file-options object's flags in an options
// object set those flags. A truth value for a number parameter is still
// VARIANT_TRUE, as the coercion of every late-bound call makes it.
TEST_F(Transport, ValuesAreTakenAsGivenOrRefusedNamingWhatIsExpected) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    RawPeer peer(automationSocketPath());
    ASSERT_GE(peer.fd, 0);
    ASSERT_NE(peer.ask(R"({"id":1,"kind":"create","handle":0})").find(R"("hr":0)"), std::string::npos);
    const std::string identity = R"("{\"name\":\"EXAMPLE\",\"version\":\"01.00\"}")";
    struct Row {
        std::string request;   // kind, member and arguments
        std::string answered;  // a part of the answer
        std::vector<std::string> calls;  // what the host was asked
    } rows[] = {
        {R"("kind":"put","name":"Visible","args":[2147483648])",
         R"("hr":-2147352571)", {}},
        {R"("kind":"put","name":"Visible","args":[0x1FFFFFFFFFFFFFFFF])",
         "argument 1 has the wrong type (a whole number from -2147483648 to 2147483647 is expected)", {}},
        {R"("kind":"put","name":"Visible","args":[-0x10000000000000000])",
         "a whole number from -2147483648 to 2147483647 is expected", {}},
        {R"("kind":"put","name":"Visible","args":["5\u0000junk"])",
         "a whole number from -2147483648 to 2147483647 is expected", {}},
        {R"("kind":"method","name":"NewCalibration","args":[)" + identity + R"(,0])",
         R"("description":"The options are the number 0, not an options object: give an object of named options, or leave them out.","hr":-2147352571)",
         {}},
        {R"("kind":"method","name":"NewCalibration","args":[)" + identity + R"(,"discard"])",
         "The options are a text, not an options object", {}},
        {R"("kind":"method","name":"NewCalibration","args":[)" + identity + R"(,[1]])",
         "The options are a list, not an options object", {}},
        {R"("kind":"method","name":"NewCalibration","args":[)" + identity + R"(,{"discardModifiedFiles":"maybe"}])",
         R"(The file option \"discardModifiedFiles\" is a text, not a truth value.)", {}},
        {R"("kind":"method","name":"NewCalibration","args":[)" + identity + R"(,{"SaveModifiedDiscard":{"x":1}}])",
         R"(The file option \"SaveModifiedDiscard\" is a value of another kind, not a truth value.)", {}},
        {R"("kind":"method","name":"NewCalibration","args":[)" + identity +
             R"(,{"discardModifiedFiles":true,"SaveModifiedDiscard":0}])",
         R"(The options give \"discardModifiedFiles\" and \"SaveModifiedDiscard\", two names of one file option, different values.)",
         {}},
        {R"("kind":"method","name":"CloseCalibration","args":[0])", "The options are the number 0, not an options object",
         {}},
        {R"("kind":"method","name":"CloseCalibration","args":[true])", "The options are true, not an options object", {}},
        // Taken: the file-options object's names, either spelling alike.
        {R"("kind":"method","name":"CloseCalibration","args":[{"SaveModifiedDiscard":0,"SaveModifiedPrompt":0}])",
         R"("hr":0)", {"close asking"}},
        {R"("kind":"method","name":"CloseCalibration","args":[{"discardModifiedFiles":false}])", R"("hr":0)",
         {"close asking"}},
        {R"("kind":"method","name":"CloseCalibration","args":[{"SaveModifiedDiscard":1,"discardModifiedFiles":true}])",
         R"("hr":0)", {"close"}},
        {R"("kind":"method","name":"CloseCalibration","args":[null])", R"("hr":0)", {"close"}},
        {R"("kind":"method","name":"CloseCalibration","args":[{}])", R"("hr":0)", {"close"}},
        {R"("kind":"put","name":"Visible","args":[true])", R"("hr":0)", {}},
    };
    int id = 2;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.request);
        host.calls.clear();
        host.shown = false;
        const std::string answer =
            peer.ask(R"({"id":)" + std::to_string(id++) + R"(,"handle":1,)" + row.request + "}");
        EXPECT_NE(answer.find(row.answered), std::string::npos) << answer;
        EXPECT_EQ(host.calls, row.calls) << answer;
        if (row.answered != R"("hr":0)") {
            EXPECT_FALSE(host.shown) << "a refused put changed nothing";
        }
    }
    EXPECT_TRUE(host.shown) << "true is VARIANT_TRUE for a long";

    // A map of the file-options object's names is in force as those flags.
    host.calls.clear();
    const std::string made =
        peer.ask(R"({"id":90,"handle":1,"kind":"method","name":"NewCalibration","args":[)" + identity +
                 R"(,{"SaveModifiedDiscard":0,"SaveModifiedPrompt":0}]})");
    EXPECT_NE(made.find(R"("hr":0)"), std::string::npos) << made;
    EXPECT_EQ(host.fileOptionsAtNew, uint32_t(OverwriteSilent)) << "neither discarded nor asked";
    peer.ask(R"({"id":91,"handle":1,"kind":"method","name":"NewCalibration","args":[)" + identity + "]}");
    EXPECT_EQ(host.fileOptionsAtNew, kDefaultFileOptions) << "no options: the defaults";
    // The reason is the application's last error too.
    ASSERT_NE(peer.ask(R"({"id":92,"handle":1,"kind":"method","name":"CloseCalibration","args":[7]})")
                  .find("The options are the number 7"),
              std::string::npos);
    const std::string last = peer.ask(R"({"id":93,"handle":1,"kind":"get","name":"LastErrorString"})");
    EXPECT_NE(last.find("The options are the number 7, not an options object"), std::string::npos) << last;
}

TEST_F(Transport, ARequestOfTooManyValuesIsRefusedBeforeItIsReadAndTheConnectionGoesOn) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    std::string many = R"({"kind":"method","handle":1,"name":"CreateOptionsMap","args":[[)";
    for (std::size_t i = 0; i < kMaxRequestElements; ++i) many += "1,";
    many += "1]]}";
    const CallResult refused = client->sendRaw(many);
    EXPECT_EQ(refused.hr, hresult::DISP_E_EXCEPTION);
    EXPECT_NE(refused.description.find(String("more than")), String::npos) << refused.description.utf8_string();
    EXPECT_EQ(client->call(app.handle, "Visible", "get").hr, 0);
}

TEST_F(Transport, AFailureWithoutATextIsNamedAndAWrongCallNamesTheMembersArguments) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult wrongCount = client->call(app.handle, "AppendEcuStatus", "method", {});
    EXPECT_EQ(wrongCount.hr, hresult::DISP_E_BADPARAMCOUNT);
    const std::string text = wrongCount.description.utf8_string();
    EXPECT_NE(text.find("DISP_E_BADPARAMCOUNT"), std::string::npos) << text;
    EXPECT_NE(text.find("AppendEcuStatus("), std::string::npos) << text;
    EXPECT_NE(text.find(": text"), std::string::npos) << text;
    // The same text is the application's last error.
    EXPECT_EQ(client->call(app.handle, "LastErrorString", "get").result.toString(), wrongCount.description);

    // A member described but not built answers E_NOTIMPL without a text of
    // its own: the text names it.
    const CallResult notBuilt = client->call(app.handle, "LoadLayout", "method", {Variant(String("a.ZolLayout"))});
    if (notBuilt.scode == hresult::E_NOTIMPL) {
        EXPECT_NE(notBuilt.description.find(String("LoadLayout failed: E_NOTIMPL (0x80004001)")), String::npos)
            << notBuilt.description.utf8_string();
        EXPECT_EQ(client->call(app.handle, "LastErrorString", "get").result.toString(), notBuilt.description);
    }

    const CallResult unknown = client->call(app.handle, "NoSuchMember", "method");
    EXPECT_NE(unknown.description.find(String("NoSuchMember")), String::npos);
    EXPECT_EQ(hresultName(hresult::E_NOTIMPL), "E_NOTIMPL");
    EXPECT_EQ(hresultName(hresult::E_INVALIDARG), "E_INVALIDARG");
}

TEST_F(Transport, ClosedConnectionsGiveBackTheirThreadsAndIdleOnesCostNone) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    const int before = threadsOfProcess();
    for (int i = 0; i < 300; ++i) {
        auto client = AutomationClient::connect(automationSocketPath());
        ASSERT_TRUE(client);
        if (i % 50 == 0) {
            const CallResult app = client->createApplication();
            ASSERT_EQ(app.hr, 0);
        }
    }
    ASSERT_TRUE(server.waitForConnectionsAtMost(0, std::chrono::seconds(30)));
    std::vector<std::unique_ptr<AutomationClient>> idle;
    for (int i = 0; i < 200; ++i) {
        idle.push_back(AutomationClient::connect(automationSocketPath()));
        ASSERT_TRUE(idle.back());
    }
    // The last one is answered, so all of them were taken by now.
    EXPECT_EQ(idle.back()->createApplication().hr, 0);
    EXPECT_EQ(server.connectionCount(), 200);
    // The watcher and the workers, however many connections come and go.
    EXPECT_LE(server.threadCount(), 17);
    EXPECT_LT(threadsOfProcess(), before + 16);
}

TEST_F(Transport, ConnectionsBeyondTheLimitAreRefusedWithAReasonTheClientReports) {
    AutomationServer::Options o = options();
    o.maxConnections = 3;
    AutomationServer server(o);
    ASSERT_TRUE(server.start());
    std::vector<std::unique_ptr<AutomationClient>> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(AutomationClient::connect(automationSocketPath()));
        ASSERT_EQ(held.back()->createApplication().hr, 0);
    }
    auto refused = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(refused);  // the kernel accepts; the server answers and closes
    const CallResult r = refused->createApplication();
    EXPECT_EQ(uint32_t(r.hr), 0x800706BBu);
    EXPECT_NE(r.description.find(String("Too many automation connections")), String::npos)
        << r.description.utf8_string();
    EXPECT_NE(r.description.find(String("3")), String::npos);
    EXPECT_EQ(server.refusedForLimit(), 1);
    // One let go: the next is served.
    held.pop_back();
    ASSERT_TRUE(server.waitForConnectionsAtMost(2, std::chrono::seconds(30)));
    auto next = AutomationClient::connect(automationSocketPath());
    EXPECT_EQ(next->createApplication().hr, 0);
}

TEST_F(Transport, ClientsThatConnectAtOnceAreQueuedNotTurnedAway) {
    std::string why;
    ASSERT_TRUE(platform::securePrivateFolder(runtime.str() + "/Calvix", platform::effectiveUserId(), why));
    const int listener = platform::listenPrivateLocalSocket(automationSocketPath());
    ASSERT_GE(listener, 0);
    // Nobody accepts meanwhile: a queue of one would turn the third away.
    std::vector<int> waiting;
    for (int i = 0; i < 16; ++i) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, automationSocketPath().c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
            << i << ": " << std::strerror(errno);
        waiting.push_back(fd);
    }
    for (int fd : waiting) ::close(fd);
    platform::closeLocalSocket(listener);
}

TEST_F(Transport, WithNoDescriptorLeftTheServerRestsAndServesAgainLater) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    ASSERT_EQ(client->createApplication().hr, 0);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit low = saved;
    low.rlim_cur = std::min<rlim_t>(saved.rlim_cur, 512);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &low), 0);
    // Every descriptor taken but one, which the next client's socket gets.
    std::vector<int> taken;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
    ASSERT_FALSE(taken.empty());
    ::close(taken.back());
    taken.pop_back();
    const auto cpuNow = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
    };
    // Timed from before the connection: the server meets EMFILE and starts
    // its first rest as soon as the client is there.
    const auto cpuBefore = cpuNow();
    const auto wallBefore = std::chrono::steady_clock::now();
    const int waiting = platform::connectLocalSocket(automationSocketPath());
    ASSERT_GE(waiting, 0);
    // The server meets EMFILE and rests, longer each time.
    ASSERT_TRUE(server.waitForDescriptorRests(4, std::chrono::seconds(30)));
    const auto wall = std::chrono::steady_clock::now() - wallBefore;
    const auto cpu = cpuNow() - cpuBefore;
    EXPECT_GE(wall, std::chrono::milliseconds(50 + 100 + 200));
    EXPECT_LT(cpu, wall / 4) << "the accept thread spins";
    // Descriptors back: the waiting client is served.
    for (int fd : taken) ::close(fd);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    RawPeer peer(waiting);
    EXPECT_NE(peer.ask(R"({"id":1,"kind":"create","handle":0})").find(R"("hr":0)"), std::string::npos);
    // The one already connected was served all along.
    EXPECT_EQ(client->createApplication().hr, 0);
}

// The client trusts only a server in a folder of the user's own, run by
// the user: an impostor's socket hears nothing of a request.
TEST_F(Transport, TheClientRefusesAServerInAFolderOrOfAUserItMustNotTrust) {
    const std::string folder = runtime.str() + "/Calvix";
    const int64_t me = platform::effectiveUserId();
    struct Row {
        const char* what;
        std::function<void()> make;  // after the impostor listens in a private folder
        ServerTrust trust;
        const char* reason;
        // How many connections the impostor gets: connectOrStart refuses a
        // folder before it connects.
        int connections;
    };
    const Row rows[] = {
        {"a folder open to all", [&] { ::chmod(folder.c_str(), 0777); }, {}, "has mode 0777", 1},
        {"a folder others may read", [&] { ::chmod(folder.c_str(), 0755); }, {}, "has mode 0755", 1},
        {"a link to the folder",
         [&] {
             std::filesystem::rename(folder, folder + "-elsewhere");
             std::filesystem::create_directory_symlink(folder + "-elsewhere", folder);
         },
         {}, "symbolic link", 1},
        {"another user's folder", [] {}, {me + 1, {}}, "belongs to another user", 1},
        {"a server of another user", [] {},
         {-1, [](int fd, uint32_t& uid) {
              platform::localSocketPeerUid(fd, uid);
              uid += 1;
              return true;
          }},
         "runs as another user", 2},
        {"a server whose user is unknown", [] {}, {-1, [](int, uint32_t&) { return false; }}, "cannot be told", 2},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(folder + "-elsewhere");
        std::string why;
        ASSERT_TRUE(platform::securePrivateFolder(folder, platform::effectiveUserId(), why));
        const int impostor = platform::listenPrivateLocalSocket(automationSocketPath());
        ASSERT_GE(impostor, 0);
        row.make();
        bool refused = false;
        auto client = AutomationClient::connect(automationSocketPath(), why, &refused, row.trust);
        EXPECT_FALSE(client);
        EXPECT_TRUE(refused);
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
        EXPECT_NE(why.find(folder), std::string::npos) << why;
        // connectOrStart refuses too, and starts nothing in its place.
        why.clear();
        EXPECT_FALSE(AutomationClient::connectOrStart(automationSocketPath(), "/bin/true", 2000, why, row.trust));
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
        // The impostor got the connections and not one byte.
        for (int i = 0; i < row.connections; ++i) {
            const int fd = platform::acceptLocalSocket(impostor);
            ASSERT_GE(fd, 0);
            char byte;
            EXPECT_EQ(platform::receiveSome(fd, &byte, 1), 0);
            platform::closeLocalSocket(fd);
        }
        platform::closeLocalSocket(impostor);
    }
    // A folder of another user names that user: root's /tmp, say.
    std::string why;
    EXPECT_FALSE(platform::checkPrivateFolder("/", me == 0 ? 1 : uint32_t(me), why));
    EXPECT_NE(why.find("another user (0, root)"), std::string::npos) << why;
}

// Where nobody listens, a folder the client must not trust is refused before
// a program is started into it: the program could not serve there and would
// stay running, unseen. The program here notes its start in a file.
TEST_F(Transport, TheClientStartsNothingIntoAFolderItMustNotTrust) {
    const std::string folder = runtime.str() + "/Calvix";
    const std::string started = runtime.str() + "/started";
    const std::string program = runtime.str() + "/program.sh";
    {
        std::ofstream script(program);
        script << "#!/bin/sh\ntouch '" << started << "'\n";
    }
    ::chmod(program.c_str(), 0700);
    const int64_t me = platform::effectiveUserId();
    struct Row {
        const char* what;
        std::function<void()> make;
        ServerTrust trust;
        const char* reason;
    };
    const Row rows[] = {
        {"a folder open to all", [&] { std::filesystem::create_directory(folder); ::chmod(folder.c_str(), 0777); }, {},
         "has mode 0777"},
        {"a folder others may read", [&] { std::filesystem::create_directory(folder); ::chmod(folder.c_str(), 0755); },
         {}, "has mode 0755"},
        {"a link to a folder",
         [&] {
             std::filesystem::create_directory(folder + "-elsewhere");
             ::chmod((folder + "-elsewhere").c_str(), 0700);
             std::filesystem::create_directory_symlink(folder + "-elsewhere", folder);
         },
         {}, "symbolic link"},
        {"a dangling link", [&] { std::filesystem::create_directory_symlink(folder + "-nowhere", folder); }, {},
         "symbolic link"},
        {"a file in its place", [&] { std::ofstream(folder) << "x"; }, {}, "is not a folder"},
        {"another user's folder", [&] { std::filesystem::create_directory(folder); ::chmod(folder.c_str(), 0700); },
         {me + 1, {}}, "belongs to another user"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        std::filesystem::remove_all(folder);
        std::filesystem::remove_all(folder + "-elsewhere");
        std::filesystem::remove(started);
        row.make();
        std::string why;
        EXPECT_FALSE(AutomationClient::connectOrStart(automationSocketPath(), program, 2000, why, row.trust));
        EXPECT_NE(why.find(row.reason), std::string::npos) << why;
        EXPECT_NE(why.find(folder), std::string::npos) << why;
        EXPECT_FALSE(std::filesystem::exists(started)) << "the program was started";
    }
    // With no folder there the program is started: it makes the folder.
    std::filesystem::remove_all(folder);
    std::string why;
    EXPECT_FALSE(AutomationClient::connectOrStart(automationSocketPath(), program, 5000, why));
    EXPECT_NE(why.find("ended before it served"), std::string::npos) << why;
    EXPECT_TRUE(std::filesystem::exists(started));
}

// Many clients each part-way through a large request: together they hold
// no more than the server's cap. The largest request still being received
// is dropped and its client told (the client library reports it as the
// call's answer); the connection goes on, other clients are served, and
// nothing the program holds is lost.
TEST_F(Transport, RequestsOfAllConnectionsTogetherStayWithinTheCapAndOtherClientsAreServed) {
    constexpr std::size_t kCap = 4u << 20;
    constexpr std::size_t kPart = 1u << 20;
    constexpr int kHogs = 12;
    AutomationServer::Options o = options();
    o.maxBufferedRequestBytes = kCap;
    AutomationServer server(o);
    ASSERT_TRUE(server.start());

    // What the program holds before: an object of one client with a value
    // in it, and a line of the ECU status.
    auto keeper = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(keeper);
    const CallResult app = keeper->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult map = keeper->call(app.handle, "CreateOptionsMap", "method");
    ASSERT_EQ(map.hr, 0);
    ASSERT_EQ(keeper->call(map.handle, "SetProperty", "method", {Variant(String("v")), Variant(String("kept"))}).hr, 0);
    ASSERT_EQ(keeper->call(app.handle, "AppendEcuStatus", "method", {Variant(String("before"))}).hr, 0);
    const std::vector<std::string> status = host.status;

    const auto isBusy = [&](int32_t hr, const String& description) {
        return uint32_t(hr) == 0x800706BBu && description.find(String("Automation server busy")) != String::npos &&
               description.find(String("4 MiB")) != String::npos;
    };

    // A request larger than the cap can never be taken whole: the client
    // hears why, and its next call is answered.
    auto large = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(large);
    const CallResult refused = large->sendRaw(R"({"id":1,"kind":"create","handle":0,"x":")" +
                                              std::string(kCap + kPart, 'x') + R"("})");
    EXPECT_TRUE(isBusy(refused.hr, refused.description)) << refused.hr << " " << refused.description.utf8_string();
    EXPECT_EQ(server.refusedForMemory(), 1);
    EXPECT_EQ(large->createApplication().hr, 0) << "the connection goes on";

    // Twelve clients each send a megabyte of a request and stop before its
    // end: only four fit.
    const std::string head = R"({"id":7,"kind":"method","handle":1,"name":"CreateOptionsMap","args":[")";
    std::vector<std::unique_ptr<RawPeer>> hogs;
    for (int i = 0; i < kHogs; ++i) {
        hogs.push_back(std::make_unique<RawPeer>(automationSocketPath()));
        ASSERT_GE(hogs.back()->fd, 0);
        const std::string part = head + std::string(kPart - head.size(), 'y');
        ASSERT_TRUE(platform::sendAll(hogs.back()->fd, part.data(), part.size()));
        EXPECT_LE(server.bufferedRequestBytes(), kCap);
    }
    ASSERT_TRUE(server.waitForMemoryRefusals(1 + kHogs - int(kCap / kPart), std::chrono::seconds(60)))
        << server.refusedForMemory();

    // Others are served meanwhile, with what they held before.
    const CallResult kept = keeper->call(map.handle, "GetProperty", "method", {Variant(String("v"))});
    EXPECT_EQ(kept.hr, 0) << kept.description.utf8_string();
    EXPECT_EQ(kept.result.toString(), String("kept"));
    EXPECT_EQ(keeper->call(app.handle, "Visible", "get").hr, 0);

    // Each client ends its request and hears one answer: the refusal, or
    // the answer to the request it sent whole.
    int busy = 0, answered = 0;
    for (auto& hog : hogs) {
        const std::string end = "\"]}\n";
        ASSERT_TRUE(platform::sendAll(hog->fd, end.data(), end.size()));
        const std::string line = hog->readLine();
        bool ok = false;
        const VariantMap answerMap = Variant::parseJsonObject(line, &ok);
        ASSERT_TRUE(ok) << line.substr(0, 200);
        const int32_t hr = int32_t(fromWire(answerMap.at(String("hr"))).toInt64());
        const auto description = answerMap.find(String("description"));
        if (isBusy(hr, description == answerMap.end() ? String() : description->second.toString())) {
            ++busy;
            continue;
        }
        ++answered;
        // The hog never made the application: its handle names nothing.
        EXPECT_EQ(hr, hresult::DISP_E_EXCEPTION) << line.substr(0, 200);
    }
    EXPECT_EQ(busy + 1, server.refusedForMemory());
    EXPECT_GE(busy, kHogs - int(kCap / kPart));
    EXPECT_LE(answered, int(kCap / kPart));
    EXPECT_LE(server.peakBufferedRequestBytes(), kCap);
    EXPECT_GT(server.peakBufferedRequestBytes(), kCap - 65536) << "the cap was reached";

    // Nothing of the program was lost, and the memory goes when they do.
    EXPECT_EQ(keeper->call(map.handle, "GetProperty", "method", {Variant(String("v"))}).result.toString(), String("kept"));
    EXPECT_EQ(host.status, status);
    hogs.clear();
    large.reset();
    ASSERT_TRUE(server.waitForConnectionsAtMost(1, std::chrono::seconds(30)));
    EXPECT_EQ(server.bufferedRequestBytes(), 0u);
    EXPECT_EQ(keeper->call(map.handle, "GetProperty", "method", {Variant(String("v"))}).result.toString(), String("kept"));
}

namespace {

// An answer line's fields as a peer reads them.
VariantMap parsedAnswer(const std::string& line) {
    bool ok = false;
    VariantMap map = Variant::parseJsonObject(line, &ok);
    EXPECT_TRUE(ok) << line.substr(0, 200);
    return map;
}

std::string notesRequest(int id) {
    return R"({"id":)" + std::to_string(id) + R"(,"kind":"get","handle":1,"name":"CalibrationNotes"})" + "\n";
}

}  // namespace

// A client that sends request after request and reads no answer makes the
// server hold one answer for it, not one a request: the next request waits
// until the last answer has gone. Once it reads, every answer comes whole
// and in order, and other clients were served meanwhile.
TEST_F(Transport, AClientThatDoesNotReadItsAnswersMakesTheServerHoldOneOfThem) {
    constexpr std::size_t kNotes = 1u << 20;  // more than a socket takes at once
    constexpr int kRequests = 32;
    host.notes = String::FromUTF8(std::string(kNotes, 'n').c_str());
    AutomationServer server(options());
    ASSERT_TRUE(server.start());

    RawPeer greedy(automationSocketPath());
    ASSERT_GE(greedy.fd, 0);
    ASSERT_EQ(fromWire(parsedAnswer(greedy.ask(R"({"id":0,"kind":"create","handle":0})"))[String("hr")]).toInt64(), 0);
    std::string requests;
    for (int i = 1; i <= kRequests; ++i) requests += notesRequest(i);
    ASSERT_TRUE(platform::sendAll(greedy.fd, requests.data(), requests.size()));
    ASSERT_TRUE(server.waitForUnreadAnswers(1, std::chrono::seconds(60)));
    const std::size_t oneAnswer = kNotes + 200;
    EXPECT_GT(server.unsentAnswerBytes(), 0u);
    EXPECT_LE(server.peakUnsentAnswerBytes(), oneAnswer);

    // Another client is answered while the first does not read.
    auto other = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(other);
    const CallResult app = other->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult notes = other->call(app.handle, "CalibrationNotes", "get");
    ASSERT_EQ(notes.hr, 0);
    EXPECT_EQ(notes.result.toString().length(), kNotes);

    for (int i = 1; i <= kRequests; ++i) {
        SCOPED_TRACE(i);
        VariantMap answer = parsedAnswer(greedy.readLine());
        EXPECT_EQ(fromWire(answer[String("id")]).toInt64(), i);
        EXPECT_EQ(fromWire(answer[String("hr")]).toInt64(), 0);
        EXPECT_EQ(answer[String("result")].toString().length(), kNotes);
    }
    EXPECT_LE(server.peakUnsentAnswerBytes(), 2 * oneAnswer) << "the two clients' answers at most";
    EXPECT_EQ(server.closedForUnreadAnswers(), 0);
    EXPECT_EQ(server.refusedForMemory(), 0);
}

// Clients that send their next request without reading the last answer
// hold at most what one read took; when that fills the cap, such a client
// is closed first (it reads nothing, so it cannot be told), and a client
// that reads its answers is served.
TEST_F(Transport, WhenTheCapIsReachedAClientThatDoesNotReadIsClosedFirst) {
    // The smallest cap: one read's worth.
    constexpr std::size_t kCap = 65536;
    constexpr int kGreedy = 5;
    constexpr std::size_t kWaiting = 12000;  // a request that waits whole behind the answer
    host.notes = String::FromUTF8(std::string(1u << 20, 'n').c_str());
    AutomationServer::Options o = options();
    o.maxBufferedRequestBytes = kCap;
    AutomationServer server(o);
    ASSERT_TRUE(server.start());

    const std::string waiting = R"({"id":2,"kind":"method","handle":1,"name":"CreateOptionsMap","args":[")" +
                                std::string(kWaiting, 'w') + R"("]})" + "\n";
    std::vector<std::unique_ptr<RawPeer>> greedy;
    for (int i = 0; i < kGreedy; ++i) {
        greedy.push_back(std::make_unique<RawPeer>(automationSocketPath()));
        RawPeer& peer = *greedy.back();
        ASSERT_GE(peer.fd, 0);
        ASSERT_EQ(fromWire(parsedAnswer(peer.ask(R"({"id":0,"kind":"create","handle":0})"))[String("hr")]).toInt64(), 0);
        // One write, read whole: the large answer, then a request behind it.
        const std::string both = notesRequest(1) + waiting;
        ASSERT_TRUE(platform::sendAll(peer.fd, both.data(), both.size()));
        ASSERT_TRUE(server.waitForUnreadAnswers(i + 1, std::chrono::seconds(60))) << i;
    }
    EXPECT_GE(server.bufferedRequestBytes(), std::size_t(kGreedy) * kWaiting);
    EXPECT_LT(server.bufferedRequestBytes(), kCap);

    // A request that does not fit what is left: a waiting client goes,
    // and this one is answered.
    auto reader = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(reader);
    const CallResult app = reader->createApplication();
    ASSERT_EQ(app.hr, 0);
    const CallResult map = reader->call(app.handle, "CreateOptionsMap", "method");
    ASSERT_EQ(map.hr, 0);
    const String value = String::FromUTF8(std::string(10000, 'v').c_str());
    const CallResult set = reader->call(map.handle, "SetProperty", "method", {Variant(String("v")), Variant(value)});
    EXPECT_EQ(set.hr, 0) << set.description.utf8_string();
    EXPECT_EQ(reader->call(map.handle, "GetProperty", "method", {Variant(String("v"))}).result.toString(), value);
    EXPECT_EQ(server.closedForUnreadAnswers(), 1);
    EXPECT_EQ(server.refusedForMemory(), 0) << "no request of a client that reads was dropped";
    EXPECT_LE(server.peakBufferedRequestBytes(), kCap);

    // The closed one reads what the socket held of its answer, then the end;
    // the others read their answers and their waiting requests are answered.
    int closed = 0, served = 0;
    for (auto& peer : greedy) {
        const std::string first = peer->readLine();
        if (first.empty()) {
            ++closed;
            continue;
        }
        EXPECT_EQ(fromWire(parsedAnswer(first)[String("hr")]).toInt64(), 0);
        // The waiting request (its argument is one too many) is answered.
        EXPECT_EQ(fromWire(parsedAnswer(peer->readLine())[String("id")]).toInt64(), 2);
        ++served;
    }
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(served, kGreedy - 1);
}

// The server tells that its clients have all gone while a call of one still
// runs (a call that waits on a dialog, say), whichever client went last: the
// one whose call waits, or another after it. While any client is still
// there, it does not.
TEST_F(Transport, EveryClientGoneWhileACallRunsIsToldWhicheverLeavesLast) {
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool holdNext = false, held = false, open = false;
        int told = 0;
    };
    for (const bool waitingClientLeavesFirst : {true, false}) {
        SCOPED_TRACE(waitingClientLeavesFirst ? "the waiting client leaves first" : "the other client leaves first");
        Gate gate;
        std::mutex calls;
        AutomationServer::Options o = options();
        // The next call is held until the gate opens, as a call that waits
        // on a dialog is; the calls run one at a time, as on the GUI thread.
        o.executor = [&](const std::function<void()>& call) {
            {
                std::unique_lock<std::mutex> lock(gate.mutex);
                if (gate.holdNext) {
                    gate.holdNext = false;
                    gate.held = true;
                    gate.changed.notify_all();
                    gate.changed.wait(lock, [&] { return gate.open; });
                }
            }
            std::lock_guard<std::mutex> one(calls);
            call();
        };
        o.clientsGoneDuringCall = [&] {
            std::lock_guard<std::mutex> lock(gate.mutex);
            ++gate.told;
            gate.changed.notify_all();
        };
        AutomationServer server(o);
        ASSERT_TRUE(server.start());
        auto other = AutomationClient::connect(automationSocketPath());
        ASSERT_TRUE(other);
        const CallResult otherApp = other->createApplication();
        ASSERT_EQ(otherApp.hr, 0);
        auto waiting = std::make_unique<RawPeer>(automationSocketPath());
        ASSERT_GE(waiting->fd, 0);
        VariantMap created = parsedAnswer(waiting->ask(R"({"id":0,"kind":"create","handle":0})"));
        ASSERT_EQ(fromWire(created[String("hr")]).toInt64(), 0);
        const int64_t app = fromWire(created[String("result")].asMap()[String("$handle")]).toInt64();
        {
            std::unique_lock<std::mutex> lock(gate.mutex);
            gate.holdNext = true;
        }
        const std::string held =
            R"({"id":1,"kind":"get","handle":)" + std::to_string(app) + R"(,"name":"Visible"})" + "\n";
        ASSERT_TRUE(platform::sendAll(waiting->fd, held.data(), held.size()));
        {
            std::unique_lock<std::mutex> lock(gate.mutex);
            ASSERT_TRUE(gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.held; }));
        }
        const auto told = [&] {
            std::unique_lock<std::mutex> lock(gate.mutex);
            return gate.changed.wait_for(lock, std::chrono::seconds(60), [&] { return gate.told > 0; });
        };
        if (waitingClientLeavesFirst) {
            waiting.reset();
            // Answered after the watcher saw the hang-up that came before
            // it: the other client is still there, so nothing is told.
            EXPECT_EQ(other->call(otherApp.handle, "Visible", "get").hr, 0);
            {
                std::lock_guard<std::mutex> lock(gate.mutex);
                EXPECT_EQ(gate.told, 0) << "told while a client was still there";
            }
            other->release(otherApp.handle);
            other.reset();
            EXPECT_TRUE(told()) << "the last client left after the waiting one, and nothing was told";
        } else {
            other.reset();
            ASSERT_TRUE(server.waitForConnectionsAtMost(1, std::chrono::seconds(60)));
            {
                std::lock_guard<std::mutex> lock(gate.mutex);
                EXPECT_EQ(gate.told, 0) << "told while the waiting client was still there";
            }
            waiting.reset();
            EXPECT_TRUE(told()) << "the waiting client left last, and nothing was told";
        }
        {
            std::lock_guard<std::mutex> lock(gate.mutex);
            gate.open = true;
            gate.changed.notify_all();
        }
        server.stop();
    }
}
