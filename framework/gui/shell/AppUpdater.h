#pragma once
// The user's side of the update check: starting checks, judging the answer
// against the program's version, telling the user (prompt, notification or
// message box), and the download dialog that hands a verified installer
// over and closes the program. The update engine (framework/services/net/
// AppUpdate.h) fetches, downloads and verifies. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/net/AppUpdate.h"

#include <wx/timer.h>

#include <functional>
#include <memory>
#include <vector>

class wxButton;
class wxGauge;
class wxStaticText;

namespace vorn::gui::wx {

class AppUpdaterProgressDialog;
class HtmlView;

class AppUpdater : public GuardedObject {
public:
    // programVersion: four numbers separated by dots (missing ones are 0).
    explicit AppUpdater(const String& programVersion);
    ~AppUpdater() override;

    // Runs only while "updates/enabled" is true.
    void checkAuto(const String& address);
    // Runs whatever the setting says; the user asked.
    void checkNow(const String& address);

    bool isNewer(const AppUpdateItem& item) const;
    static bool isNewerVersion(const String& offered, const String& program);
    // "Setup <name> <version> Update.exe" with only letters, digits, "." and
    // single spaces kept of the name and the version.
    static String installerFileName(const String& name, const String& version);

    static bool updatesEnabled();
    static void setUpdatesEnabled(bool enabled);

    // Starts the download into the Downloads folder and shows its dialog.
    AppUpdaterProgressDialog* downloadAndInstall(const AppUpdateItem& item);
    void dismissNotification();

    AppUpdateCheckerPrivate& checker() { return *m_checker; }
    const NotificationPtr& notification() const { return m_notification; }

protected:
    void onCheckResult(const AppUpdateInfo& info);
    // What the user is shown; tests watch them.
    virtual void promptUpdate(const AppUpdateItem& item);
    virtual void showUpdateNotification(const AppUpdateItem& item);
    virtual void showNoUpdates();
    virtual void showError(const String& text);

private:
    String m_programVersion;
    std::shared_ptr<AppUpdateCheckerPrivate> m_checker;
    SignalConnection m_resultConnection;
    NotificationPtr m_notification;
};

class AppUpdaterProgressDialog : public Dialog {
public:
    // Starts a program from an argument vector, detached; tests replace it.
    using InstallerStarter = std::function<void(const std::vector<String>& arguments)>;
    static InstallerStarter installInstallerStarter(InstallerStarter starter);

    AppUpdaterProgressDialog(wxWindow* parent, const AppUpdateItem& item,
                             const std::shared_ptr<AppUpdateProgressShared>& progress);
    ~AppUpdaterProgressDialog() override;

    // Install: hands a verified installer over (after the dialog has ended)
    // and asks the top window to close.
    void accept() override;

    const AppUpdateItem& item() const { return m_item; }
    bool verified() const { return m_verified; }
    wxStaticText* updatingToLabel() const { return m_updatingTo; }
    wxStaticText* statusLabel() const { return m_status; }
    wxGauge* progressBar() const { return m_bar; }
    wxButton* installButton() const { return m_install; }
    wxButton* cancelButton() const { return m_cancel; }
    HtmlView* htmlView() const { return m_html; }

    void onProgress();
    void onDone(const AppUpdateItem& result);

    // Starts the installer when it still is the verified file; false (and
    // a log line) otherwise.
    static bool startVerifiedInstaller(const AppUpdateItem& item);

private:
    AppUpdateItem m_item;
    std::shared_ptr<AppUpdateProgressShared> m_progress;
    wxStaticText* m_whatsNew = nullptr;
    wxStaticText* m_updatingTo = nullptr;
    wxStaticText* m_status = nullptr;
    HtmlView* m_html = nullptr;
    wxGauge* m_bar = nullptr;
    wxButton* m_install = nullptr;
    wxButton* m_cancel = nullptr;
    wxTimer m_timer;
    bool m_alreadyDownloaded = false;
    bool m_done = false;
    bool m_verified = false;
    SignalConnection m_messageConnection;
    SignalConnection m_doneConnection;
};

}  // namespace vorn::gui::wx
