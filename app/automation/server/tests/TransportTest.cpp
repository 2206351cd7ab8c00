// The server on a private socket of its own, reached through the client
// library as another program would reach it.
#include "app/automation/server/AutomationServer.h"
#include "app/automation/server/ComApplicationFactory.h"
#include "app/automation/server/client/AutomationClient.h"
#include "app/automation/server/tests/FakeHost.h"
#include "framework/platform/EffectiveUser.h"
#include "framework/platform/LocalSocket.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

using namespace vorn;
using namespace vorn::automation;
using namespace vorn::automation::testing;
using vorn::testing_support::ScopedEnvironment;
using vorn::testing_support::TempFolder;

namespace {

// Gives each test a runtime folder of its own, so automationSocketPath() leads there and not to a
// program the user is running. Members are destroyed in reverse order: the host goes first, then
// the environment, and the folder last. A server declared in a test body is gone before any of
// them.
struct TransportFixture : ::testing::Test {
    TransportFixture() {
        environment.set("XDG_RUNTIME_DIR", runtime.str());
        // The last error outlives a single test, so it is cleared to keep one test's failure text
        // out of the next.
        setLastError(String());
    }
    // No executor is set, so requests run on the connection's own thread. The tests read the host
    // between calls, when the blocking client already has its answer.
    AutomationServer::Options options() const {
        AutomationServer::Options o;
        o.socketPath = automationSocketPath();
        return o;
    }
    TempFolder runtime;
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
    // The first server is still listening, so the refusal must come from finding it alive; the
    // socket file alone is no obstacle, as AStaleSocketIsReplaced shows.
    EXPECT_FALSE(second.start());
    EXPECT_NE(second.error().find(String("another instance")), String::npos);
    server.stop();
    // Stopping removes the socket file as well as closing the listener.
    EXPECT_FALSE(std::filesystem::exists(automationSocketPath()));
}

// Each row builds one kind of bad folder and names a piece of the error text it must produce, so a
// refusal for the wrong reason fails too.
TEST_F(Transport, AnUnsafeFolderKeepsTheServerFromStarting) {
    const std::string folder = runtime.str() + "/Calvix";
    struct Row {
        const char* what;
        std::function<void()> make;
        int64_t owner;
        const char* reason;
    };
    // Giving a folder to another user needs privileges, so the last row turns the case round: the
    // folder is the test's own and the server is told to expect the next id. For user 1000 it
    // expects 1001 and finds 1000.
    const int64_t me = platform::effectiveUserId();
    // The modes are set with chmod after creation because create_directory is subject to the
    // umask: under 022 the open folder would come out as 0755 and its row would not see "mode
    // 0777".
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
        // Removing a symbolic link leaves its target in place, so the link row's target needs a
        // removal of its own.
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
        // The listener needs its folder, and no server has made it yet in this test.
        ASSERT_TRUE(platform::securePrivateFolder(runtime.str() + "/Calvix", platform::effectiveUserId(), why));
        const int fd = platform::listenPrivateLocalSocket(automationSocketPath());
        ASSERT_GE(fd, 0);
        platform::closeLocalSocket(fd);  // the file stays, nobody answers
    }
    AutomationServer server(options());
    EXPECT_TRUE(server.start()) << server.error().utf8_string();
}

// Follows one session from creating the application to losing it: a getter, an object result, an
// options object passed back by handle, a job that fails, and the release of everything when the
// connection closes.
TEST_F(Transport, AClientCallsMembersAndWaitsOnAJob) {
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    auto client = AutomationClient::connect(automationSocketPath());
    ASSERT_TRUE(client);
    const CallResult app = client->createApplication();
    ASSERT_EQ(app.hr, 0) << app.description.utf8_string();
    EXPECT_EQ(app.interfaceName, String("ICalvixApplication"));

    host.online = true;
    // The name is written in lower case on purpose: members are found whatever the case of their
    // letters.
    CallResult connected = client->call(app.handle, "isecuconnected", "get");
    ASSERT_EQ(connected.hr, 0);
    EXPECT_EQ(connected.result.toInt(), 1);

    const CallResult ecu = client->call(app.handle, "Ecu", "get");
    ASSERT_EQ(ecu.hr, 0);
    EXPECT_EQ(ecu.interfaceName, String("ICalvixEcu"));
    // From here the local result hides the fixture's options(), which has already served to build
    // the server.
    const CallResult options = client->call(app.handle, "CreateFileOptions", "method");
    ASSERT_EQ(options.hr, 0);
    EXPECT_EQ(client->call(options.handle, "OverwriteAllow", "put", {Variant(int32_t(1))}).hr, 0);
    // The job comes back while the read is still open. The fake host only records the transaction,
    // and nothing ends it until the test does so below.
    const CallResult job = client->call(ecu.handle, "ReadCalibration",
                                        "method", {Variant(String(String::FromUTF8(runtime.file("read.cal").c_str()))),
                                                   AutomationClient::object(options.handle)});
    ASSERT_EQ(job.hr, 0) << job.description.utf8_string();
    EXPECT_EQ(job.interfaceName, String("ICalvixJob"));
    ASSERT_EQ(host.transactions.size(), 1u);
    EXPECT_EQ(host.calls.back(), "read " + runtime.file("read.cal"));

    // Ended before Wait is called: the client blocks this thread until the answer comes, so nobody
    // would be left to end the transaction afterwards.
    host.transaction(0)->end(vorncom::EcuError(3));
    const CallResult waited = client->call(job.handle, "Wait", "method");
    // Two levels of result: hr says that the member raised an exception, scode carries the
    // member's own failure code.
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
    // The server notices the closed socket on its own thread, so the test has to wait before it
    // looks at what was released. The 30 seconds are only a ceiling; the wait returns as soon as
    // the count reaches 0.
    EXPECT_TRUE(server.waitForConnectionsAtMost(0, std::chrono::seconds(30)));
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_EQ(ComApplicationFactory::instance().application(), nullptr);
    // The host is marked as started for automation, so losing its last client makes it quit, and
    // exactly once.
    EXPECT_EQ(host.quits, 1);
}

TEST_F(Transport, APeerOfAnotherUserIsRefused) {
    AutomationServer::Options o = options();
    // Returning true with a changed id tests the comparison of users; returning false would test
    // the separate case of an unknown peer.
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
    // The request may fail while sending or while reading, depending on when the close arrives.
    // Both end in a negative hr, so the check does not depend on timing.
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
        // Cut to 40 characters so that a failure does not print the line of more than 16 MiB.
        SCOPED_TRACE(line.substr(0, 40));
        const CallResult r = client->sendRaw(line);
        EXPECT_LT(r.hr, 0);
        EXPECT_FALSE(r.description.empty());
    }
    host.startedForAutomation = false;
    // This proves that the connection survived. In the loop a dropped connection would also give a
    // negative hr and a description, because the client makes up such a result itself.
    const CallResult app = client->createApplication();
    EXPECT_EQ(app.hr, 0);
    const CallResult unknown = client->call(app.handle, "NoSuchMember", "method");
    EXPECT_EQ(unknown.hr, hresult::DISP_E_UNKNOWNNAME);
    // This member exists, so the lookup passes and the call fails on the argument count: the
    // getter takes none and is given one.
    const CallResult wrongCount = client->callDispId(app.handle, 21, "get", {Variant(1)});
    EXPECT_EQ(wrongCount.hr, hresult::DISP_E_BADPARAMCOUNT);
}

// A client waiting for the server is woken by the socket's arrival, by its
// stop descriptor, or by the end of its time; never by a clock of its own.
TEST_F(Transport, AWaitForTheSocketEndsWhenTheServerListensOrTheWaitIsStopped) {
    using Clock = std::chrono::steady_clock;
    // Started while the folder does not exist yet.
    ASSERT_FALSE(std::filesystem::exists(runtime.str() + "/Calvix"));
    int connected = -1;
    // The thread writes connected and the test reads it only after join, which orders the two. The
    // server may come up before or after the wait begins, and the wait must succeed either way.
    std::thread waiter([&] { connected = platform::connectLocalSocketWhenListening(automationSocketPath(), 60000); });
    AutomationServer server(options());
    ASSERT_TRUE(server.start());
    waiter.join();
    ASSERT_GE(connected, 0);
    platform::closeLocalSocket(connected);
    // The rest of the test needs a path where nobody answers.
    server.stop();

    // A socket file nobody listens at: the wait ends at its limit.
    {
        std::string why;
        ASSERT_TRUE(platform::securePrivateFolder(runtime.str() + "/Calvix", platform::effectiveUserId(), why));
        platform::closeLocalSocket(platform::listenPrivateLocalSocket(automationSocketPath()));
    }
    const auto began = Clock::now();
    // Starts as true so that the later check proves the call itself set it to false. The -1 passed
    // below means that there is no stop descriptor.
    bool stopped = true;
    EXPECT_LT(platform::connectLocalSocketWhenListening(automationSocketPath(), 200, -1, &stopped), 0);
    EXPECT_GE(Clock::now() - began, std::chrono::milliseconds(200));
    EXPECT_FALSE(stopped);

    // A readable stop descriptor ends a long wait at once.
    int stop[2];
    ASSERT_EQ(::pipe(stop), 0);
    // Written before the wait begins and never read, so the descriptor is readable from the start.
    // It plays the part of the process exit handle in connectWhenServing.
    ASSERT_EQ(::write(stop[1], "x", 1), 1);
    const auto stopBegan = Clock::now();
    EXPECT_LT(platform::connectLocalSocketWhenListening(automationSocketPath(), 60000, stop[0], &stopped), 0);
    EXPECT_TRUE(stopped);
    // Generous for a slow machine, yet half of the 60 second limit, so a wait that merely ran out
    // of time cannot pass.
    EXPECT_LT(Clock::now() - stopBegan, std::chrono::seconds(30));
    ::close(stop[0]);
    ::close(stop[1]);
}

TEST_F(Transport, TheClientStartsTheProgramWhenNothingServes) {
    std::string why;
    // /bin/false ignores its argument and exits with 1 at once, so the reason ends in "(exit 1)"
    // and the limit of 2000 ms is not what ends the wait.
    auto client = AutomationClient::connectOrStart(automationSocketPath(), "/bin/false", 2000, why);
    EXPECT_FALSE(client);
    EXPECT_NE(why.find("ended before it served"), std::string::npos) << why;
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
    // The nested list beside a plain number makes [1,[2]] neither a row nor a rectangular table,
    // so it has to cross in some other form than the first two.
    const VariantArray ragged{Variant(int32_t(1)), Variant(VariantArray{Variant(int32_t(2))})};
    for (const Variant& value : {Variant(row), Variant(table), Variant(ragged)}) {
        // The same property is overwritten on each turn, so a stale value from the turn before
        // would fail the comparison.
        ASSERT_EQ(client->call(map.handle, "SetProperty", "method", {Variant(String("v")), value}).hr, 0);
        const CallResult back = client->call(map.handle, "GetProperty", "method", {Variant(String("v"))});
        ASSERT_EQ(back.hr, 0) << back.description.utf8_string();
        // Both as the client's JSON reader gives them.
        EXPECT_EQ(back.result.toJson(), Variant::parseJson(value.toJson().utf8_string()).toJson());
    }
    client.reset();
    server.stop();
}
