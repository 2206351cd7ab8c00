#pragma once
// The program's non-modal messages: small borderless pop-ups stacked from
// the main window's bottom-right corner, each with a level icon, a rich-text
// message, a close button and optional action buttons, fading in and out and
// optionally closing themselves after a delay. One process-wide controller
// lists the notifications and places their pop-ups.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/CoreTypes.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/controls/ShadowFrame.h"

#include <wx/event.h>
#include <wx/stopwatch.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vorn::gui::wx {

class Button;
class HtmlView;
class ImageWidget;
class NotificationController;
class NotificationPanel;

struct NotificationAction {
    String label;
    String toolTip;
    std::function<void()> callback;
    // Drawn as the primary button; closes the notification before calling back.
    bool closesNotification = false;
};

class Notification {
public:
    enum Level { Error = 1, Warning = 2, Information = 3 };

    Notification();

    const std::string& id() const { return m_id; }
    // Replaces the generated id (before the notification is shown).
    void setId(const std::string& id) { m_id = id; }
    int level = Information;
    Icon icon;
    // The body of the HTML page shown.
    String message;
    std::vector<NotificationAction> actions;
    std::function<void(const String&)> linkCallback;

    // The panel showing it; null while not shown.
    NotificationPanel* panel() const { return m_panel.get(); }

private:
    friend class NotificationPanel;
    friend class NotificationController;
    std::string m_id;
    GuardedPtr<NotificationPanel> m_panel;
};

using NotificationPtr = std::shared_ptr<Notification>;
using NotificationWeakPtr = std::weak_ptr<Notification>;

// Each fills the notification (created when the handle is empty), adds it to
// the controller and returns the handle.
NotificationPtr showNotification(const String& message, const std::vector<NotificationAction>& actions, int level,
                                 NotificationPtr handle = nullptr, const Icon& icon = Icon());
NotificationPtr notifyInformation(const String& message, const std::vector<NotificationAction>& actions = {},
                                  NotificationPtr handle = nullptr);
NotificationPtr notifyWarning(const String& message, const std::vector<NotificationAction>& actions = {},
                              NotificationPtr handle = nullptr);
NotificationPtr notifyError(const String& message, const std::vector<NotificationAction>& actions = {},
                            NotificationPtr handle = nullptr);
void closeNotification(const NotificationPtr& handle);
void closeNotification(const NotificationWeakPtr& handle);
void closeNotification(const std::string& id);
// The shown notification closes itself that long after the call.
void setNotificationAutoClose(const NotificationPtr& handle, int milliseconds);
// True once the controller has a main window.
bool notificationsReady();

class NotificationController : public wxEvtHandler, public GuardedObject {
public:
    NotificationController() = default;
    ~NotificationController() override;
    static NotificationController& instance();

    // Once; throws vorn::Exception on a second main window.
    void setMainWindow(wxWindow* window);
    wxWindow* mainWindow() const { return m_mainWindow.get(); }

    void add(const NotificationPtr& notification);
    void remove(const NotificationPtr& notification);
    const std::vector<NotificationPtr>& notifications() const { return m_notifications; }

    // One placement later, however often asked before it runs.
    void postDeferredUpdate();
    bool updatePending() const { return m_updatePending; }
    // Moves the pop-ups to their places from the main window's corner.
    void placePopups();

private:
    void show(const NotificationPtr& notification);
    void onMainWindowEvent(wxEvent& event);

    wxWeakRef<wxWindow> m_mainWindow;
    std::vector<NotificationPtr> m_notifications;
    bool m_updatePending = false;
};

class NotificationPanel : public Panel {
public:
    static constexpr int kTimerPeriod = 30;
    static constexpr int kFadeDuration = 300;
    static constexpr int kTargetAlpha = 248;

    NotificationPanel(wxWindow* parent, NotificationController* controller, const NotificationPtr& notification);
    ~NotificationPanel() override;

    ImageWidget* iconWindow() const { return m_icon; }
    HtmlView* htmlView() const { return m_html; }
    Button* closeButton() const { return m_close; }
    const std::vector<Button*>& actionButtons() const { return m_actionButtons; }

    void setTargetAlpha();
    // The alpha t ms into the current fade.
    int alphaAt(long t) const;
    int currentAlpha() const;
    int appliedAlpha() const { return m_alpha; }
    bool isFading() const { return m_fading; }
    bool isFadingIn() const { return m_fadingIn; }
    int autoCloseTime() const { return m_autoClose; }
    bool isTimerRunning() const { return m_timer.IsRunning(); }
    ShadowDecoratorFrame* shadow() const { return m_shadow.get(); }
    void setDestroyWhenHidden(bool on) { m_destroyWhenHidden = on; }

    void fadeIn();
    void fadeOut();
    void setAutoClose(int milliseconds);
    // One timer step, also called by tests with the elapsed time they need.
    void tick();
    void tick(long elapsed);
    void hidePopup();
    void close();

private:
    void setAlpha(int alpha);
    void detach();

    NotificationController* m_controller;
    NotificationWeakPtr m_notification;
    ImageWidget* m_icon = nullptr;
    HtmlView* m_html = nullptr;
    Button* m_close = nullptr;
    std::vector<Button*> m_actionButtons;
    SmartColour m_border{16};
    wxTimer m_timer;
    int m_targetAlpha = 0;
    int m_alpha = 255;
    bool m_fading = false;
    bool m_fadingIn = false;
    int m_fadeDuration = kFadeDuration;
    int m_startAlpha = 0;
    wxStopWatch m_stopwatch;
    int m_autoClose = 0;
    bool m_destroyWhenHidden = true;
    wxWeakRef<ShadowDecoratorFrame> m_shadow;
};

}  // namespace vorn::gui::wx
