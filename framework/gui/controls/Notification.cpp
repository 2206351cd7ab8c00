/*
 * Builds, places, fades and takes down the pop-ups. The free functions fill a shared Notification
 * and pass it to the controller, which lists it and, given a main window, builds a frame and panel
 * for it. The controller's list owns notifications, while the panel refers to its notification
 * weakly and the notification to its panel through a guarded pointer, so either may go first. One
 * timer and one stopwatch per panel drive both the fades and the auto-close delay through tick.
 * The close button, closing actions and closeNotification meet in NotificationPanel::close.
 */
#include "framework/gui/controls/Notification.h"

#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/HtmlView.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/WindowLifetime.h"
#include "framework/gui/shell/Frame.h"
#include "framework/gui/shell/ImageWidget.h"
#include "framework/services/system/Uuid.h"

#include <wx/dcscreen.h>
#include <wx/sizer.h>

#include <algorithm>
#include <set>

namespace vorn::gui::wx {

namespace {

const char* const kCrossPath =
    "M 4.7089844,3.2949219 3.2929688,4.7050781 6.5878906,8 3.2929688,11.291016 4.7089844,12.707031 8,9.4121094 "
    "11.294922,12.707031 12.705078,11.291016 9.4140625,8 12.705078,4.7050781 11.294922,3.2949219 8,6.5859375 Z";

// A level outside the enum also gets the information icon.
Icon levelIcon(int level) {
    switch (level) {
        case Notification::Error: return FindPng(String("error.png"));
        case Notification::Warning: return FindPng(String("warning.png"));
        default: return FindPng(String("info.png"));
    }
}

// The pop-up window of one notification, a borderless tool frame on the
// main window.
class NotificationPopupFrame : public Frame {
public:
    explicit NotificationPopupFrame(wxWindow* mainWindow)
        : Frame(mainWindow, "NotificationPanel", "NotificationPanel", wxDefaultPosition, wxDefaultSize) {}
};

}  // namespace

// ---- Notification --------------------------------------------------------------

Notification::Notification() {
    Uuid uuid(Uuid::Create);
    m_id = uuid.toString().ToStdString();
}

// Passing an existing handle overwrites its icon, message, actions and level, so the default icon
// argument clears one set earlier. A handle whose panel still exists keeps the pop-up it has,
// because the panel reads these fields in its constructor.
NotificationPtr showNotification(const String& message, const std::vector<NotificationAction>& actions, int level,
                                 NotificationPtr handle, const Icon& icon) {
    if (!handle) handle = std::make_shared<Notification>();
    handle->icon = icon;
    handle->message = message;
    handle->actions = actions;
    handle->level = level;
    // Comes after the fields are filled, since add may build the panel from them at once.
    NotificationController::instance().add(handle);
    return handle;
}

NotificationPtr notifyInformation(const String& message, const std::vector<NotificationAction>& actions,
                                  NotificationPtr handle) {
    return showNotification(message, actions, Notification::Information, std::move(handle));
}

NotificationPtr notifyWarning(const String& message, const std::vector<NotificationAction>& actions,
                              NotificationPtr handle) {
    return showNotification(message, actions, Notification::Warning, std::move(handle));
}

NotificationPtr notifyError(const String& message, const std::vector<NotificationAction>& actions,
                            NotificationPtr handle) {
    return showNotification(message, actions, Notification::Error, std::move(handle));
}

void closeNotification(const NotificationPtr& handle) {
    if (handle) NotificationController::instance().remove(handle);
}

// An expired handle locks to null, which the overload above ignores.
void closeNotification(const NotificationWeakPtr& handle) { closeNotification(handle.lock()); }

void closeNotification(const std::string& id) {
    for (const NotificationPtr& notification : NotificationController::instance().notifications()) {
        if (notification->id() != id) continue;
        // Closing erases from the very vector this loop walks, so a copy of the pointer is passed
        // on and the loop is left at once. With equal ids just the first entry is closed.
        closeNotification(NotificationPtr(notification));
        return;
    }
}

// Does nothing until the notification has a panel, so call it after showing.
void setNotificationAutoClose(const NotificationPtr& handle, int milliseconds) {
    if (handle && handle->panel()) handle->panel()->setAutoClose(milliseconds);
}

bool notificationsReady() { return NotificationController::instance().mainWindow() != nullptr; }

// ---- NotificationController ----------------------------------------------------

NotificationController& NotificationController::instance() {
    // Allocated once and not deleted, so it is not torn down with the static objects at exit.
    static NotificationController* controller = new NotificationController;
    return *controller;
}

NotificationController::~NotificationController() {
    // The weak reference is null if the main window went first; then there is nothing to unbind.
    if (wxWindow* main = m_mainWindow.get()) {
        main->Unbind(wxEVT_SIZE, &NotificationController::onMainWindowEvent, this);
        main->Unbind(wxEVT_SIZING, &NotificationController::onMainWindowEvent, this);
        main->Unbind(wxEVT_MOVE, &NotificationController::onMainWindowEvent, this);
        main->Unbind(wxEVT_ACTIVATE, &NotificationController::onMainWindowEvent, this);
        main->Unbind(wxEVT_PAINT, &NotificationController::onMainWindowEvent, this);
    }
}

// The window must not be null, as it is bound to without a check.
void NotificationController::setMainWindow(wxWindow* window) {
    if (m_mainWindow) throw Exception(String("NotificationController: main window already set"));
    m_mainWindow = window;
    window->Bind(wxEVT_SIZE, &NotificationController::onMainWindowEvent, this);
    window->Bind(wxEVT_SIZING, &NotificationController::onMainWindowEvent, this);
    window->Bind(wxEVT_MOVE, &NotificationController::onMainWindowEvent, this);
    window->Bind(wxEVT_ACTIVATE, &NotificationController::onMainWindowEvent, this);
    window->Bind(wxEVT_PAINT, &NotificationController::onMainWindowEvent, this);
}

void NotificationController::onMainWindowEvent(wxEvent& event) {
    event.Skip();
    // A burst of size events is merged into one later placement; the other events move the pop-ups
    // at once so that they keep up with the window.
    if (event.GetEventType() == wxEVT_SIZE)
        postDeferredUpdate();
    else
        placePopups();
}

void NotificationController::add(const NotificationPtr& notification) {
    m_notifications.push_back(notification);
    if (!notification->panel()) show(notification);
}

// Without a main window the notification stays listed with no pop-up. The order matters:
// placePopups skips a notification whose m_panel is unset and computes positions from the frame's
// size, so both are set before it runs, and the fade starts once the frame is in place.
void NotificationController::show(const NotificationPtr& notification) {
    wxWindow* main = m_mainWindow.get();
    if (!main) return;
    auto* frame = new NotificationPopupFrame(main);
    auto* panel = new NotificationPanel(frame, this, notification);
    notification->m_panel = panel;
    panel->setTargetAlpha();
    frame->SetClientSize(panel->GetSize());
    placePopups();
    panel->fadeIn();
}

void NotificationController::remove(const NotificationPtr& notification) {
    if (!notification) return;
    // The argument may refer to an element of m_notifications or be the last owner's pointer, so
    // this copy keeps the notification alive past the erase, which drops duplicate entries as
    // well.
    NotificationPtr keep = notification;
    std::erase(m_notifications, keep);
    // close detaches the panel and calls remove again; that inner call finds no panel and goes no
    // deeper.
    if (NotificationPanel* panel = keep->panel()) panel->close();
    postDeferredUpdate();
}

void NotificationController::postDeferredUpdate() {
    if (m_updatePending) return;
    m_updatePending = true;
    // The controller may be gone by the time the posted call runs, so it is checked through a
    // guarded pointer.
    GuardedPtr<NotificationController> self(this);
    postDelegate([self] {
        if (self) self->placePopups();
    });
}

// Stacks upwards in list order, the oldest entry lowest. With the corner at (1919, 1079) and a
// margin of 10, a 400 by 100 pop-up goes to (1509, 969); y then becomes 959, so one 80 high goes
// to y 879.
void NotificationController::placePopups() {
    m_updatePending = false;
    wxWindow* main = m_mainWindow.get();
    if (!main) return;
    const wxRect client = main->GetClientRect();
    const wxPoint corner = main->ClientToScreen(wxPoint(client.x + client.width - 1, client.y + client.height - 1));
    // The margin is 10 pixels at 100 percent scaling and 15 at 150 percent.
    const int m = dpiScalePercent(main) * 10 / 100;
    const int x = corner.x - m;
    int y = corner.y - m;
    // A notification listed twice has one pop-up: it takes one place.
    std::set<wxWindow*> placed;
    for (const NotificationPtr& notification : m_notifications) {
        NotificationPanel* panel = notification->panel();
        if (!panel) continue;
        wxWindow* frame = panel->GetParent();
        if (!placed.insert(frame).second) continue;
        const wxSize size = frame->GetSize();
        frame->Move(x - size.x, y - size.y);
        y -= size.y + m;
    }
}

// ---- NotificationPanel ---------------------------------------------------------

NotificationPanel::NotificationPanel(wxWindow* parent, NotificationController* controller,
                                     const NotificationPtr& notification)
    : Panel(parent, "panel", wxTAB_TRAVERSAL), m_controller(controller), m_notification(notification) {
    m_timer.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { tick(); });
    setBackgroundSmartColour(SmartColour(5));
    const wxColour background = paintBackgroundColour();

    // An icon set on the notification wins over the one for its level.
    const Icon icon = notification->icon.hasSource() ? notification->icon : levelIcon(notification->level);
    if (icon.hasSource()) {
        m_icon = new ImageWidget(this, icon, 0);
        m_icon->SetBackgroundColour(background);
    }
    m_html = new HtmlView(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxHW_SCROLLBAR_NEVER,
                          "htmlWindow");
    m_html->SetBackgroundColour(background);

    m_close = new Button(this, makePathIcon(kCrossPath, themeColour(8)), wxString(), wxBORDER_NONE, wxID_ANY);
    m_close->setBackground(SmartColour(5));
    m_close->setHoverBackground(SmartColour(15));
    const wxSize closeSize(scaleInt(this, 24), scaleInt(this, 24));
    m_close->SetMinSize(closeSize);
    m_close->SetSize(closeSize);
    m_close->clicked.connect([this] { close(); });

    const int s = dpiScalePercent(this) * 5 / 100;
    wxBoxSizer* actionSizer = nullptr;
    if (!notification->actions.empty()) {
        actionSizer = new wxBoxSizer(wxHORIZONTAL);
        // The stretching spacer takes up the free width, pushing the buttons to the right.
        actionSizer->AddStretchSpacer(1);
    }
    for (const NotificationAction& action : notification->actions) {
        auto* button = new Button(this, action.label, 0, wxID_ANY);
        button->SetToolTip(action.toolTip);
        if (action.closesNotification) {
            button->setBackground(tintColour(5, 0.8, 13));
            button->setForeground(SmartColour(14));
            button->setHoverBackground(SmartColour(13));
            NotificationController* owner = controller;
            // The weak pointer keeps the button from prolonging the notification's life. The
            // callback is copied because remove may free the notification, and its actions with
            // it, before the callback runs.
            NotificationWeakPtr weak = notification;
            const std::function<void()> callback = action.callback;
            button->clicked.connect([owner, weak, callback] {
                if (NotificationPtr shown = weak.lock()) owner->remove(shown);
                if (callback) callback();
            });
        } else if (action.callback) {
            button->clicked.connect(action.callback);
        }
        // actionSizer is set here: the loop body runs just when there are actions, the same
        // condition that created it.
        actionSizer->Add(button, 0, wxLEFT | wxALIGN_CENTER_VERTICAL, s);
        m_actionButtons.push_back(button);
    }

    auto* row = new BoxSizer(wxHORIZONTAL, defaultSpacing());
    if (m_icon) row->Add(m_icon, 0, wxLEFT | wxTOP | wxBOTTOM, s);
    row->Add(m_html, 1, wxEXPAND);
    row->Add(m_close, 0);
    auto* column = new BoxSizer(wxVERTICAL, defaultSpacing());
    column->Add(row, 1, wxEXPAND);
    if (actionSizer) column->Add(actionSizer, 0, wxEXPAND);
    setSingleItemSizer(this, defaultSpacing(), new wxSizerItem(column, 1, wxEXPAND | wxALL, defaultSpacing()));

    NotificationWeakPtr weak = notification;
    // linkCallback is looked up at the click, so it may be set or replaced after the pop-up is
    // shown.
    m_html->linkClicked.connect([weak](const String& target) {
        if (NotificationPtr shown = weak.lock(); shown && shown->linkCallback) shown->linkCallback(target);
    });

    wxScreenDC dc;
    dc.SetFont(GetFont());
    // The sample text makes the width follow the panel's font. The panel must have this width and
    // be laid out before the page is measured, because the height of wrapped text depends on the
    // width given to the HTML view.
    const int width = dc.GetTextExtent("1234567890 1234567890 1234567890 1234567890 1234567890 1234567890").x;
    SetMinSize(wxSize(width, -1));
    SetSize(wxSize(width, GetSize().y));
    Layout();

    HtmlColourText page;
    page.background = SmartColour(toRgba(background));
    page.body = notification->message;
    m_html->setPage(page.toHtml());
    int contentWidth = 0;
    int contentHeight = 0;
    if (m_html->measure(std::max(1, m_html->GetClientSize().x), contentWidth, contentHeight)) {
        // Fixing the view's minimum height to its content lets GetBestSize return a panel tall
        // enough for the whole message; the width may grow beyond the sample but not fall below
        // it. If measuring fails, the earlier size stays.
        m_html->SetMinSize(wxSize(-1, contentHeight));
        const wxSize best = GetBestSize();
        SetSize(wxSize(std::max(best.x, width), best.y));
        Layout();
    }

    ShadowParams shadow;
    shadow.radius = dpiScalePercent(this) * 16 / 100;
    shadow.strength = 1.0;
    m_shadow = new ShadowDecoratorFrame(parent, shadow);
}

NotificationPanel::~NotificationPanel() {
    m_timer.Stop();
    // The weak reference covers a shadow frame that has already been destroyed.
    if (ShadowDecoratorFrame* shadow = m_shadow.get()) shadow->Destroy();
    detach();
}

// Clears the notification's pointer just if it still names this panel, so another panel's link is
// left alone. Resetting m_notification makes a second call do nothing.
void NotificationPanel::detach() {
    if (NotificationPtr notification = m_notification.lock())
        if (notification->m_panel.get() == this) notification->m_panel = nullptr;
    m_notification.reset();
}

// Must run before fadeIn, because alphaAt scales by m_targetAlpha, which starts at 0. While hidden
// or fading it only stores the target and leaves the window's alpha alone.
void NotificationPanel::setTargetAlpha() {
    m_targetAlpha = kTargetAlpha;
    if (!m_fading && GetParent()->IsShown()) setAlpha(kTargetAlpha);
}

void NotificationPanel::setAlpha(int alpha) {
    if (alpha == m_alpha) return;
    m_alpha = alpha;
    // Where the display has no compositor the pop-up stays opaque.
    if (GetParent()->CanSetTransparent()) GetParent()->SetTransparent(static_cast<wxByte>(alpha));
}

// Linear in t and cut to a whole number. With a target of 248 over 300 ms, t = 100 gives 82 fading
// in and 165 fading out; from t = 300 on it stays at 248 or 0.
int NotificationPanel::alphaAt(long t) const {
    if (t < m_fadeDuration)
        return static_cast<int>(static_cast<double>(m_fadingIn ? t : m_fadeDuration - t) * m_targetAlpha /
                                m_fadeDuration);
    return m_fadingIn ? m_targetAlpha : 0;
}

int NotificationPanel::currentAlpha() const {
    if (!GetParent() || !GetParent()->IsShown()) return 0;
    if (m_fading) return alphaAt(m_stopwatch.Time());
    return m_targetAlpha;
}

void NotificationPanel::fadeIn() {
    Show();
    GetParent()->SetClientSize(GetSize());
    m_startAlpha = currentAlpha();
    m_fading = true;
    m_fadingIn = true;
    m_fadeDuration = kFadeDuration;
    // Set before the frame is shown, so it does not flash up opaque where transparency works.
    setAlpha(0);
    // Keeps the keyboard focus where the user is working. The cast requires the panel's parent to
    // be a top-level window.
    static_cast<wxTopLevelWindow*>(GetParent())->ShowWithoutActivating();
    m_stopwatch.Start();
    m_timer.Start(kTimerPeriod);
}

void NotificationPanel::fadeOut() {
    m_startAlpha = currentAlpha();
    m_fading = true;
    m_fadingIn = false;
    m_fadeDuration = kFadeDuration;
    m_stopwatch.Start();
    m_timer.Start(kTimerPeriod);
}

// Outside a fade the delay counts from this call. The timer may have stopped after the fade-in, so
// it is started again if needed.
void NotificationPanel::setAutoClose(int milliseconds) {
    m_autoClose = milliseconds;
    m_stopwatch.Start();
    if (!m_timer.IsRunning()) m_timer.Start(kTimerPeriod);
}

void NotificationPanel::tick() { tick(m_stopwatch.Time()); }

void NotificationPanel::tick(long elapsed) {
    if (m_fading) {
        setAlpha(alphaAt(elapsed));
        if (elapsed >= m_fadeDuration) {
            // With an auto-close delay the timer has to keep running to notice when the delay is
            // over.
            if (m_autoClose == 0) m_timer.Stop();
            m_fading = false;
            // From here the stopwatch measures the auto-close delay, so a delay set before the
            // fade-in ended counts from its end.
            m_stopwatch.Start();
            if (!m_fadingIn) {
                m_timer.Stop();
                hidePopup();
            }
        }
        return;
    }
    if (m_autoClose == 0) return;
    if (m_timer.IsRunning()) {
        // With a delay of 1000 the fade-out begins at the first tick past 1000 ms, and the pop-up
        // is hidden about 300 ms after that.
        if (elapsed > m_autoClose) fadeOut();
    } else {
        m_timer.Start(kTimerPeriod);
    }
}

void NotificationPanel::hidePopup() {
    m_timer.Stop();
    Hide();
    GetParent()->Hide();
    // The frame takes this panel with it, and this code may be running inside the panel's own
    // timer or button handler, so destruction is put off.
    if (m_destroyWhenHidden) destroyLater(GetParent());
}

// The notification is locked first because detach drops the reference, and detached before remove
// so that remove does not call back here. A visible pop-up fades out and is hidden by tick; a
// hidden one goes straight to hidePopup.
void NotificationPanel::close() {
    NotificationPtr notification = m_notification.lock();
    detach();
    if (notification) m_controller->remove(notification);
    if (GetParent()->IsShown()) {
        fadeOut();
    } else {
        m_fading = false;
        hidePopup();
    }
}

}  // namespace vorn::gui::wx
