/*
 * Drives the updater from the version check to the start of the installer against a loopback
 * server, without running an installer. The checks use RecordingUpdater, which turns each message
 * to the user into a string; the downloads use the real progress dialog with a starter that only
 * records its arguments. Replies come from m_routes by path, and a path without a route answers
 * 404. Results arrive while the event loop runs, so each test pumps it until a sign of the end
 * appears.
 */
#include "framework/gui/shell/AppUpdater.h"

#include "framework/core/FsPath.h"
#include "framework/core/Settings.h"
#include "framework/core/TextConversion.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/services/crypto/Digests.h"
#include "framework/services/net/InstallerSignature.h"
#include "framework/testsupport/LoopbackServer.h"
#include "framework/testsupport/EventLoopSupport.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"
#include "framework/testsupport/TestCrypto.h"
#include "framework/testsupport/UpdateServiceFixture.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>

// The program's environment (shell/tests/CallAfterTest.cpp) runs the
// application. Update services are played by a server on 127.0.0.1.
namespace vorn::gui::wx {
namespace {

using namespace std::chrono_literals;
using nettest::LoopbackServer;
using nettest::Reply;
using nettest::SeenRequest;
using testing_support::runLoopFor;
using testing_support::runLoopUntil;

using testing_support::sha256Hex;

// Notes what the user would have been shown instead of showing it.
class RecordingUpdater : public AppUpdater {
public:
    using AppUpdater::AppUpdater;
    // One entry for each message, made of its kind and then the version or error text. The tests
    // compare whole strings, so a change of wording here has to be made in their tables too.
    std::vector<std::string> shown;

protected:
    void promptUpdate(const AppUpdateItem& item) override { shown.push_back("prompt " + toUtf8(item.version)); }
    void showUpdateNotification(const AppUpdateItem& item) override {
        shown.push_back("notification " + toUtf8(item.version));
    }
    void showNoUpdates() override { shown.push_back("no updates"); }
    void showError(const String& text) override { shown.push_back("error " + toUtf8(text)); }
};

class AppUpdaterTest : public testing_support::UpdateServiceFixture {
protected:
    void SetUp() override {
        UpdateServiceFixture::SetUp();
        // The tests expect downloads below this HOME, in its Downloads folder, so it has to be set
        // before a dialog works out its file path.
        m_env.set("HOME", m_dir.string());
        m_env.set("XDG_CONFIG_HOME", (m_dir / "config").string());
        // 10 + 20000 + 1 = 20011 bytes. Digests and signatures are computed from this string, so
        // the served file has to be exactly this text.
        m_installer = "#!/bin/sh\n" + std::string(20000, '#') + "\n";
        // The starter is shared by the whole process, so the one in place is kept and put back in
        // TearDown.
        m_previousStarter = AppUpdaterProgressDialog::installInstallerStarter(
            [this](const std::vector<String>& arguments) { started.push_back(arguments); });
    }
    void TearDown() override {
        AppUpdaterProgressDialog::installInstallerStarter(m_previousStarter);
        UpdateServiceFixture::TearDown();
    }

    void serveDescription(const std::string& version) {
        serve("/check/CalvixUpdate.xml", "<update><name>Calvix</name><version>" + version +
                                             "</version><installer>" + m_server->url("/files/setup.bin") +
                                             "</installer><sha256>" + sha256Hex(m_installer) +
                                             "</sha256><whats_new><b>Faster</b> maps</whats_new></update>");
    }
    String checkUrl() const { return String(m_server->url("/check/CalvixUpdate.xml").c_str()); }

    AppUpdateItem offered() const {
        AppUpdateItem item;
        item.name = L"Calvix";
        item.version = L"5.2.0.10";
        item.installer = String(m_server->url("/files/setup.bin").c_str());
        item.sha256 = String(sha256Hex(m_installer).c_str());
        item.whats_new = L"<b>Faster</b> maps";
        return item;
    }

    testing_support::ScopedEnvironment m_env;
    std::string m_installer;
    AppUpdaterProgressDialog::InstallerStarter m_previousStarter;
    std::vector<std::vector<String>> started;
};

TEST(AppUpdaterNames, VersionsAndInstallerFileNames) {
    const std::tuple<const char*, const char*, bool> versions[] = {
        {"5.2.0.10", "5.2.0.9", true}, {"5.2", "5.2.0.0", false}, {"5.2.0.9", "5.2.0.9", false},
        {"6", "5.9.9.9", true},        {"5.1.9.9", "5.2", false}, {"4.5.28", "4.5.27", true},
        {"", "4.5.27", false},
    };
    for (const auto& [offered, program, newer] : versions)
        EXPECT_EQ(AppUpdater::isNewerVersion(String(offered), String(program)), newer) << offered << " vs " << program;

    // The slash and the exclamation mark are dropped and the two spaces become one, while dots
    // stay.
    EXPECT_EQ(AppUpdater::installerFileName(String(L"My  Cal/vix"), String(L"5.2.0.10!")),
              String(L"Setup My Calvix 5.2.0.10 Update.exe"));
    // With its slashes gone the name can no longer lead into another folder: ../../etc/x becomes
    // ....etcx.
    EXPECT_EQ(AppUpdater::installerFileName(String(L"../../etc/x"), String(L"1.0")),
              String(L"Setup ....etcx 1.0 Update.exe"));
}

TEST_F(AppUpdaterTest, ResultsReachThePromptTheNotificationOrNothing) {
    struct Case {
        const char* version;  // empty: the service answers 404
        bool interactive;
        const char* shown;  // empty: nothing
    };
    // A check the user asked for answers in each case, even with an error. An automatic one speaks
    // up only for a newer version and keeps quiet about a failure.
    const Case cases[] = {
        {"5.2.0.10", true, "prompt 5.2.0.10"},
        {"5.2.0.10", false, "notification 5.2.0.10"},
        {"5.2.0.9", true, "no updates"},
        {"5.2.0.9", false, ""},
        {"", true, "error Request error: HTTP Status 404"},
        {"", false, ""},
    };
    for (const Case& c : cases) {
        {
            // The server answers from these routes while the test runs, so they are changed under
            // the lock. Clearing them is what gives the cases with an empty version their 404.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_routes.clear();
        }
        if (*c.version) serveDescription(c.version);
        RecordingUpdater updater(String(L"5.2.0.9"));
        // The server counts over all cases of the test, so each case compares with the count
        // before it.
        const std::size_t before = requestsFor("/check/CalvixUpdate.xml");
        if (c.interactive)
            updater.checkNow(checkUrl());
        else
            updater.checkAuto(checkUrl());
        // A quiet case never adds an entry, so the end of the request is the other sign that the
        // check is over.
        ASSERT_TRUE(runLoopUntil([&] { return !updater.shown.empty() || !updater.checker().request; }, 15s));
        // Leaves time for a surplus message or a second request to show up before the counts are
        // compared.
        runLoopFor(100ms);
        EXPECT_EQ(requestsFor("/check/CalvixUpdate.xml"), before + 1) << c.version;
        if (*c.shown) {
            ASSERT_EQ(updater.shown.size(), 1u) << c.version << " " << c.interactive;
            EXPECT_EQ(updater.shown[0], c.shown);
        } else {
            EXPECT_TRUE(updater.shown.empty()) << c.version << " " << c.interactive;
        }
    }
}

TEST_F(AppUpdaterTest, AutomaticChecksOnlyWhileEnabled) {
    serveDescription("9.0.0.0");
    RecordingUpdater updater(String(L"5.2.0.9"));
    EXPECT_TRUE(AppUpdater::updatesEnabled());
    AppUpdater::setUpdatesEnabled(false);
    EXPECT_FALSE(AppUpdater::updatesEnabled());
    updater.checkAuto(checkUrl());
    // No request object right after the call means the check was turned down before anything was
    // sent; the server's count below confirms it.
    EXPECT_FALSE(updater.checker().request);
    runLoopFor(300ms);
    EXPECT_EQ(requestsFor("/check/CalvixUpdate.xml"), 0u);
    EXPECT_TRUE(updater.shown.empty());
    // The user's own check still runs.
    updater.checkNow(checkUrl());
    ASSERT_TRUE(runLoopUntil([&] { return !updater.shown.empty(); }, 15s));
    EXPECT_EQ(updater.shown[0], "prompt 9.0.0.0");
}

TEST_F(AppUpdaterTest, AVerifiedDownloadIsInstalledFromAnArgumentVector) {
    serve("/files/setup.bin", m_installer);
    // The signature is looked for at the installer's own address with .sig added.
    serve("/files/setup.bin.sig", testing_support::sign(m_keys.privatePem, m_installer));
    AppUpdater updater(String(L"5.2.0.9"));
    AppUpdaterProgressDialog* dialog = updater.downloadAndInstall(offered());
    // The dialog may be gone once the installer has started, so the guard is asked before it is
    // destroyed below.
    GuardedPtr<AppUpdaterProgressDialog> guard(dialog);
    EXPECT_EQ(dialog->GetTitle().Find("Update "), 0);
    EXPECT_EQ(dialog->htmlView()->GetName(), "htmlWindow");
    EXPECT_NE(dialog->htmlView()->ToText().Find("Faster maps"), wxNOT_FOUND);
    const String expected = fromFsPath(m_dir / "Downloads/Setup Calvix 5.2.0.10 Update.exe");
    EXPECT_EQ(dialog->item().file_path, expected);
    // The event loop has not run since the download began, so no result can have arrived yet.
    EXPECT_FALSE(dialog->installButton()->IsEnabled());
    ASSERT_TRUE(runLoopUntil([&] { return dialog->installButton()->IsEnabled(); }, 15s));
    EXPECT_TRUE(dialog->verified());
    EXPECT_EQ(dialog->updatingToLabel()->GetLabel(), "Download completed");
    EXPECT_EQ(dialog->statusLabel()->GetLabel(), "Calvix 5.2.0.10 is ready to install");
    EXPECT_EQ(dialog->progressBar()->GetValue(), 1000);

    dialog->accept();
    ASSERT_TRUE(runLoopUntil([&] { return !started.empty(); }, 30s));
    ASSERT_EQ(started.size(), 1u);
    // The path contains spaces and still arrives as one argument, with no command line to split.
    EXPECT_EQ(started[0], std::vector<String>{expected});
    if (guard) guard->Destroy();
    runLoopFor(100ms);

    // The same update again finds the file already there.
    AppUpdaterProgressDialog* again = updater.downloadAndInstall(offered());
    // The first download left its file in the Downloads folder, so the dialog reaches the ready
    // state with another label.
    ASSERT_TRUE(runLoopUntil([&] { return again->installButton()->IsEnabled(); }, 15s));
    EXPECT_EQ(again->updatingToLabel()->GetLabel(), "Installer was already downloaded");
    again->Destroy();
    runLoopFor(100ms);
}

TEST_F(AppUpdaterTest, FailedOrUnverifiedDownloadsAreNeverStarted) {
    struct Case {
        const char* name;
        bool serveInstaller;
        std::string signature;
    };
    // The first case serves neither file and the second no signature. In the third the signature
    // is well formed, but its key pair is made here and is not the one in m_keys.
    const Case cases[] = {
        {"missing installer", false, ""},
        {"unsigned", true, ""},
        {"signed by another key", true, testing_support::sign(testing_support::makeKeyPair("EC").privatePem, m_installer)},
    };
    for (const Case& c : cases) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_routes.clear();
        }
        if (c.serveInstaller) serve("/files/setup.bin", m_installer);
        if (!c.signature.empty()) serve("/files/setup.bin.sig", c.signature);
        AppUpdater updater(String(L"5.2.0.9"));
        AppUpdaterProgressDialog* dialog = updater.downloadAndInstall(offered());
        // The Cancel button turning into Close is the sign that the dialog has given up.
        ASSERT_TRUE(runLoopUntil([&] { return dialog->cancelButton()->GetLabel() == "Close"; }, 15s)) << c.name;
        EXPECT_EQ(dialog->updatingToLabel()->GetLabel(), "Download Failed") << c.name;
        EXPECT_FALSE(dialog->statusLabel()->GetLabel().empty());
        EXPECT_EQ(dialog->statusLabel()->GetToolTipText(), dialog->statusLabel()->GetLabel());
        EXPECT_FALSE(dialog->installButton()->IsEnabled()) << c.name;
        // Called directly although the Install button is disabled, to show that the refusal does
        // not rest on the button alone.
        dialog->accept();
        runLoopFor(200ms);
        EXPECT_TRUE(started.empty()) << c.name;
    }

    // A verified installer replaced before Install is refused too.
    std::filesystem::create_directories(m_dir / "Downloads");
    // The item keeps the digest of m_installer while the file on disk changes. Other content is
    // refused and the right content accepted under the same path, so the file is checked at the
    // start itself.
    AppUpdateItem item = offered();
    item.file_path = fromFsPath(m_dir / "Downloads/setup");
    put("Downloads/setup", "#!/bin/sh\nrm -rf ~\n");
    EXPECT_FALSE(AppUpdaterProgressDialog::startVerifiedInstaller(item));
    put("Downloads/setup", m_installer);
    EXPECT_TRUE(AppUpdaterProgressDialog::startVerifiedInstaller(item));
    // One start in all: the refused call recorded nothing.
    EXPECT_EQ(started.size(), 1u);
}

}  // namespace
}  // namespace vorn::gui::wx
