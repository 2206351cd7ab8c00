#include "framework/services/net/AppUpdate.h"

#include "framework/core/Settings.h"
#include "framework/core/Variant.h"
#include "framework/platform/HttpTransfer.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/net/InstallerSignature.h"
#include "framework/services/net/UpdateDescription.h"
#include "framework/core/XmlReader.h"
#include "framework/testsupport/LoopbackServer.h"
#include "framework/testsupport/ConsoleApp.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/UpdateServiceFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <set>

using namespace vorn;
using namespace vorn::nettest;
using namespace vorn::testing_support;
using namespace std::chrono_literals;
using vorn::testing_support::runLoopUntil;

namespace {

// What a download told the GUI.
struct DownloadWatch {
    std::vector<String> messages;
    int finishedCalls = 0;
    int checkerCalls = 0;
    AppUpdateItem item;
    SignalConnection c1, c2, c3;

    DownloadWatch(AppUpdateCheckerPrivate& checker, const std::shared_ptr<AppUpdateProgressShared>& progress) {
        c1 = progress->message.connect([this](String text) { messages.push_back(text); });
        c2 = progress->finished.connect([this](AppUpdateItem i) {
            ++finishedCalls;
            item = i;
        });
        c3 = checker.downloadFinished.connect([this](AppUpdateItem) { ++checkerCalls; });
    }
    bool wait() {
        const bool done = runLoopUntil([this] { return finishedCalls > 0; }, 15s);
        runLoopUntil([] { return false; }, 100ms);
        return done;
    }
};

class AppUpdateTest : public testing_support::UpdateServiceFixture {
protected:
    void SetUp() override {
        UpdateServiceFixture::SetUp();
        m_installer = "MZ\x90" + std::string(20000, 'i') + "end";
    }

    AppUpdateItem announced(const std::string& bytes) {
        AppUpdateItem item;
        item.version = L"2.1";
        item.name = L"Calvix";
        item.installer = String(m_server->url("/files/setup.bin").c_str());
        item.sha256 = String(sha256Hex(bytes).c_str());
        item.file_path = String(path("download/setup.bin").c_str());
        std::filesystem::create_directories(m_dir / "download");
        return item;
    }

    // Runs one download to its end.
    DownloadWatch download(AppUpdateCheckerPrivate& checker, const AppUpdateItem& item,
                           std::shared_ptr<AppUpdateProgressShared>* kept = nullptr) {
        std::shared_ptr<AppUpdateProgressShared> progress = checker.downloadAndCheckUpdate(item);
        DownloadWatch watch(checker, progress);
        EXPECT_TRUE(watch.wait());
        if (kept) *kept = progress;
        return watch;
    }

    std::string m_installer;
};

std::vector<AppUpdateInfo> runCheck(AppUpdateCheckerPrivate& checker, const std::string& url, bool interactive,
                                    bool twice = false) {
    std::vector<AppUpdateInfo> infos;
    SignalConnection c = checker.updateInfoReady.connect([&](AppUpdateInfo info) { infos.push_back(info); });
    checker.check(String(url.c_str()), interactive);
    if (twice) checker.check(String(url.c_str()), !interactive);  // ignored while the first runs
    runLoopUntil([&] { return !infos.empty(); }, 15s);
    runLoopUntil([] { return false; }, 100ms);
    return infos;
}

}  // namespace

TEST_F(AppUpdateTest, CheckReadsTheDescriptionOnce) {
    serve("/check/CalvixUpdate.xml",
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<update><name>../../Calvix</name><version>2.1</version>"
          "<installer>https://updates.test/setup.bin</installer><sha256>" + sha256Hex("x") +
              "</sha256><whats_new><![CDATA[Faster <b>maps</b> & more]]></whats_new></update>");
    AppUpdateCheckerPrivate checker;
    const std::string url = m_server->url("/check/CalvixUpdate.xml");
    const std::vector<AppUpdateInfo> infos = runCheck(checker, url, true, true);
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_TRUE(infos[0].interactive);
    ASSERT_EQ(infos[0].items.size(), 1u);
    const AppUpdateItem& item = infos[0].items[0];
    EXPECT_EQ(item.url, String(url.c_str()));
    EXPECT_EQ(item.error, String());
    EXPECT_EQ(item.name, String(L"../../Calvix"));
    EXPECT_EQ(item.version, String(L"2.1"));
    EXPECT_EQ(item.installer, String(L"https://updates.test/setup.bin"));
    EXPECT_EQ(item.sha256, String(sha256Hex("x").c_str()));
    EXPECT_EQ(item.whats_new, String(L"Faster <b>maps</b> & more"));
    EXPECT_EQ(requestsFor("/check/CalvixUpdate.xml"), 1u);
    EXPECT_EQ(m_server->requests()[0].header("accept"), "application/xml, text/*");
    EXPECT_FALSE(checker.request);
}

TEST_F(AppUpdateTest, FailedChecksCarryTheirErrorOnly) {
    serve("/broken.xml", "<html><body>Gateway error</body>");
    struct Case {
        std::string url;
        std::wstring error;  // empty: any text
    };
    const Case cases[] = {
        {m_server->url("/missing.xml"), L"Request error: HTTP Status 404"},
        {"http://127.0.0.1:" + std::to_string(closedPort()) + "/check.xml", L"Request error: WinHTTP Error: 12029"},
        {"ftp://updates.test/check.xml", L"Request error: WinHTTP Error: 12006"},
        {m_server->url("/broken.xml"), L""},
    };
    for (const Case& c : cases) {
        AppUpdateCheckerPrivate checker;
        const std::vector<AppUpdateInfo> infos = runCheck(checker, c.url, false);
        ASSERT_EQ(infos.size(), 1u) << c.url;
        AppUpdateItem expected;
        expected.url = String(c.url.c_str());
        expected.error = infos[0].items.at(0).error;
        EXPECT_EQ(infos[0].items[0], expected) << c.url;
        EXPECT_FALSE(infos[0].interactive);
        if (!c.error.empty())
            EXPECT_EQ(expected.error, String(c.error));
        else
            EXPECT_FALSE(expected.error.isEmpty());
    }
}

TEST_F(AppUpdateTest, DownloadsAreTrustedOnlyWithKeySignatureAndMatch) {
    const KeyPair otherKeys = makeKeyPair("RSA");
    const std::string tampered = m_installer.substr(0, 100) + "X" + m_installer.substr(101);
    struct Case {
        const char* name;
        std::string served;                 // the installer the service delivers
        std::string signature;              // empty: none served
        bool keySet;
        std::wstring message;
        std::wstring error;
    };
    const Case cases[] = {
        {"signed", m_installer, sign(m_keys.privatePem, m_installer), true, L"Download completed", L""},
        {"unsigned", m_installer, "", true, L"Installer could not be verified", L"The installer is not signed."},
        {"tampered", tampered, sign(m_keys.privatePem, m_installer), true, L"Installer could not be verified",
         L"Trust verification on the installer file failed with error code 80096010."},
        {"wrong key", m_installer, sign(otherKeys.privatePem, m_installer), true, L"Installer could not be verified",
         L"Trust verification on the installer file failed with error code 80096010."},
        {"no key", m_installer, sign(m_keys.privatePem, m_installer), false, L"Installer could not be verified",
         L"The installer signature is present but not trusted."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_routes.clear();
        serve("/files/setup.bin", c.served);
        if (!c.signature.empty()) serve("/files/setup.bin.sig", c.signature);
        if (c.keySet)
            m_settings.setValue(kUpdatePublicKeySetting, String(path("update.pub").c_str()));
        else
            m_settings.remove(kUpdatePublicKeySetting);

        AppUpdateCheckerPrivate checker;
        const AppUpdateItem item = announced(c.served);
        std::shared_ptr<AppUpdateProgressShared> progress;
        DownloadWatch watch = download(checker, item, &progress);
        ASSERT_FALSE(watch.messages.empty());
        EXPECT_EQ(watch.messages.front(), String(L"Downloading update..."));
        EXPECT_EQ(watch.messages.back(), String(c.message));
        EXPECT_EQ(watch.item.error, String(c.error));
        EXPECT_EQ(watch.finishedCalls, 1);
        EXPECT_EQ(watch.checkerCalls, 1);
        EXPECT_EQ(get("download/setup.bin"), c.served);
        const AppUpdateStatus status = progress->currentStatus();
        EXPECT_EQ(status.transferred, c.served.size());
        EXPECT_EQ(status.flag, c.error.empty() ? 1 : 0);
        // Done: the same update may be asked for again.
        EXPECT_TRUE(checker.downloads.empty());
        std::filesystem::remove_all(m_dir / "download");
    }
}

TEST_F(AppUpdateTest, AnInstallerThatDoesNotMatchItsDigestIsNotVerified) {
    serve("/files/setup.bin", m_installer);
    serve("/files/setup.bin.sig", sign(m_keys.privatePem, m_installer));
    AppUpdateCheckerPrivate checker;
    AppUpdateItem item = announced("something else");
    DownloadWatch watch = download(checker, item);
    EXPECT_EQ(watch.messages.back(), String(L"Installer could not be verified"));
    EXPECT_EQ(watch.item.error, String(L"The downloaded installer does not match its announced SHA-256 digest."));
}

TEST_F(AppUpdateTest, AFailedTransferIsReportedAsFailed) {
    Reply cut;
    cut.body = m_installer;
    cut.dropAfter = 1000;
    struct Case {
        const char* name;
        Reply installer;
        std::wstring error;
    };
    Reply missing;
    missing.status = 404;
    missing.reason = "Not Found";
    const Case cases[] = {
        {"dropped", cut, L"Request error: WinHTTP Error: 12030"},
        {"missing", missing, L"Request error: HTTP Status 404"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        serve("/files/setup.bin", c.installer);
        AppUpdateCheckerPrivate checker;
        DownloadWatch watch = download(checker, announced(m_installer));
        EXPECT_EQ(watch.messages.back(), String(L"Download failed: ") + String(c.error));
        EXPECT_EQ(watch.item.error, String(c.error));
        EXPECT_FALSE(exists("download/setup.bin"));
        EXPECT_TRUE(checker.downloads.empty());
    }
    EXPECT_EQ(requestsFor("/files/setup.bin.sig"), 0u);
}

TEST_F(AppUpdateTest, AVerifiedFileOnDiskIsNotFetchedAgain) {
    AppUpdateCheckerPrivate checker;
    AppUpdateItem item = announced(m_installer);
    // Upper case in the announced digest: compared without regard to case.
    item.sha256.MakeUpper();
    put("download/setup.bin", m_installer);
    put("download/setup.bin.sig", sign(m_keys.privatePem, m_installer));

    std::shared_ptr<AppUpdateProgressShared> progress = checker.downloadAndCheckUpdate(item);
    DownloadWatch watch(checker, progress);
    ASSERT_TRUE(watch.wait());
    EXPECT_EQ(watch.messages, std::vector<String>{String(L"File already downloaded.")});
    EXPECT_EQ(watch.item.error, String());
    const AppUpdateStatus status = progress->currentStatus();
    EXPECT_EQ(status.transferred, m_installer.size());
    EXPECT_EQ(status.total, m_installer.size());
    EXPECT_EQ(status.state, 1);
    EXPECT_EQ(status.flag, 1);
    EXPECT_TRUE(m_server->requests().empty());

    try {
        checker.downloadAndCheckUpdate(item);
        FAIL() << "accepted twice";
    } catch (const AppUpdateAlreadyInProgressException& e) {
        EXPECT_EQ(e.message(), String(L"An update for version 2.1 is already in progress."));
        EXPECT_EQ(e.item().version, String(L"2.1"));
    }
}

TEST_F(AppUpdateTest, AnUnsignedFileOnDiskIsFetchedAgain) {
    serve("/files/setup.bin", m_installer);
    serve("/files/setup.bin.sig", sign(m_keys.privatePem, m_installer));
    put("download/setup.bin", m_installer);
    AppUpdateCheckerPrivate checker;
    DownloadWatch watch = download(checker, announced(m_installer));
    EXPECT_EQ(watch.messages.back(), String(L"Download completed"));
    EXPECT_EQ(requestsFor("/files/setup.bin"), 1u);
}

TEST_F(AppUpdateTest, DownloadRequestsAreChecked) {
    AppUpdateCheckerPrivate checker;
    AppUpdateItem item = announced(m_installer);

    AppUpdateItem noPath = item;
    noPath.file_path.clear();
    EXPECT_THROW(checker.downloadAndCheckUpdate(noPath), std::logic_error);
    AppUpdateItem shortDigest = item;
    shortDigest.sha256 = String(std::string(31, 'a').c_str());
    try {
        checker.downloadAndCheckUpdate(shortDigest);
        ADD_FAILURE() << "accepted";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), String(L"Update did not have sha256 field set"));
    }
    EXPECT_TRUE(checker.downloads.empty());

    // A request that cannot be opened leaves nothing registered.
    AppUpdateItem badAddress = item;
    badAddress.installer = L"ftp://updates.test/setup.bin";
    try {
        checker.downloadAndCheckUpdate(badAddress);
        ADD_FAILURE() << "accepted";
    } catch (const WinApiException& e) {
        EXPECT_TRUE(e.message().StartsWith(L"Failed to open HTTP request to download update."));
        EXPECT_EQ(e.code(), platform::kHttpErrorUnrecognizedScheme);
    }
    EXPECT_TRUE(checker.downloads.empty());

    // Asked twice while the first runs.
    Reply slow;
    slow.body = m_installer;
    slow.stall = 500ms;
    serve("/files/setup.bin", slow);
    std::shared_ptr<AppUpdateProgressShared> progress = checker.downloadAndCheckUpdate(item);
    EXPECT_THROW(checker.downloadAndCheckUpdate(item), AppUpdateAlreadyInProgressException);
    DownloadWatch watch(checker, progress);
    EXPECT_TRUE(watch.wait());
}

TEST(InstallerSignatureTest, SignatureAddressesAndPaths) {
    EXPECT_EQ(installerSignatureUrl(L"https://u.test/a/setup.exe"), String(L"https://u.test/a/setup.exe.sig"));
    EXPECT_EQ(installerSignatureUrl(L"https://u.test/setup.exe?token=1#x"),
              String(L"https://u.test/setup.exe.sig?token=1#x"));
    EXPECT_EQ(installerSignatureUrl(L"https://u.test/setup.exe#part"), String(L"https://u.test/setup.exe.sig#part"));
    EXPECT_EQ(installerSignaturePath(L"/tmp/setup.exe"), String(L"/tmp/setup.exe.sig"));
}

TEST(UpdateDescriptionTest, MissingElementsStayEmpty) {
    AppUpdateItem item;
    readUpdateDescription(L"<update><version>3.0</version></update>", item);
    EXPECT_EQ(item.version, String(L"3.0"));
    EXPECT_TRUE(item.name.isEmpty());
    EXPECT_TRUE(item.sha256.isEmpty());

    AppUpdateItem other;
    readUpdateDescription(L"<other><version>3.0</version></other>", other);
    EXPECT_TRUE(other.version.isEmpty());
}

TEST(UpdateDescriptionTest, AReusedRecordKeepsNothingOfTheLastReply) {
    AppUpdateItem filled;
    filled.url = L"https://u.test/check.xml";
    filled.file_path = L"/tmp/setup.exe";
    filled.error = L"earlier error";
    filled.name = L"Calvix 2";
    filled.version = L"2.0";
    filled.installer = L"https://u.test/setup.exe";
    filled.sha256 = L"0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
    filled.whats_new = L"<whats_new>old</whats_new>";

    struct Case {
        const wchar_t* reply;
        const wchar_t* version;
    };
    for (const Case& c : {Case{L"<update><version>3.0</version></update>", L"3.0"},
                          Case{L"<update/>", L""}, Case{L"<other><name>x</name></other>", L""}}) {
        SCOPED_TRACE(testing::Message() << String(c.reply).ToStdString());
        AppUpdateItem item = filled;
        readUpdateDescription(c.reply, item);
        EXPECT_EQ(item.version, String(c.version));
        EXPECT_TRUE(item.name.isEmpty());
        EXPECT_TRUE(item.installer.isEmpty());
        EXPECT_TRUE(item.sha256.isEmpty());
        EXPECT_TRUE(item.whats_new.isEmpty());
        // What the caller set is not the reply's.
        EXPECT_EQ(item.url, filled.url);
        EXPECT_EQ(item.file_path, filled.file_path);
        EXPECT_EQ(item.error, filled.error);
    }

    // A reply that is no XML fails and leaves the record whole.
    AppUpdateItem kept = filled;
    EXPECT_THROW(readUpdateDescription(L"<html><body>502", kept), DomXmlException);
    EXPECT_EQ(kept, filled);
}
