/*
 * Carries out what a running script asks of the application, from connecting and undo groups to
 * logging, message boxes, notifications and units. Much of it is passed to optional callbacks in
 * m_services: without its callback an action does nothing, and a query answers false, no value or,
 * for display units, the id it was given. Connecting and verifying are posted and run later, so
 * the script goes on before either has happened. Undo scopes are counted here, so that an end
 * without a begin is caught before it reaches the history.
 */
#include "app/gui/scripting/AppScript.h"

#include "app/base/core/AutomationBoxes.h"

#include "framework/core/Command.h"
#include "framework/core/Exception.h"
#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Notification.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/MessageBox.h"

#include "app/gui/workspace/IconPicker.h"

#include <wx/msgdlg.h>

#include <utility>

AppScript::AppScript(vorn::UndoHandler& history, std::function<void()> connect, std::function<void()> verify)
    : m_history(history), m_connect(std::move(connect)), m_verify(std::move(verify)) {
    // The handlers are connected once, and each request later only posts the delegate. The test is
    // needed because calling an empty std::function throws.
    m_connectRequest.connect([this] {
        if (m_connect) m_connect();
    }, this);
    m_verifyRequest.connect([this] {
        if (m_verify) m_verify();
    }, this);
}

AppScript::~AppScript() = default;

void AppScript::requestConnect() {
    // The save question comes now, under what runs the script (a client's
    // call answers it from its options, the user's script asks the user):
    // a connect it stops stops the script at its line, saying why, rather
    // than let it go on as if connected.
    if (m_services.askToSaveBeforeConnect && !m_services.askToSaveBeforeConnect()) {
        // The last automation error explains the refusal only if the question was answered without
        // a user, in an automation call or an unattended run. Otherwise the reason stays empty and
        // the message ends after its first sentence.
        const bool kept = vorn::gui::wx::automationCallDepth() != 0 || vorn::unattendedRun();
        const vorn::String why = kept ? vorn::lastAutomationError() : vorn::String();
        throw vorn::Exception(vorn::tr("The ECU was not connected: the modified calibration was kept as it is.") +
                              (why.empty() ? vorn::String() : vorn::String(" ") + why));
    }
    // Reached only when the save question was not needed or let the connect go on.
    vorn::callAfter(m_connectRequest);
}

// Posted like the connect, but with no question first, so it does not throw over a modified
// calibration.
void AppScript::requestVerify() { vorn::callAfter(m_verifyRequest); }

// Scopes can be nested: two begins take the depth to 2 and need two ends, and a third end throws.
void AppScript::beginUndoScope(const vorn::String& name) {
    ++m_undoDepth;
    m_history.beginUndoMacro(name);
}

void AppScript::endUndoScope() {
    // Checked before anything changes, so a surplus end can't close an undo macro that the script
    // did not open.
    if (m_undoDepth == 0)
        throw vorn::Exception(vorn::tr("app.endUndoScope() called without matching app.beginUndoScope()"));
    --m_undoDepth;
    m_history.endUndoMacro();
}

void AppScript::setFullScreen(bool on) {
    if (m_services.setFullScreen) m_services.setFullScreen(on);
}

bool AppScript::isFullScreen() const { return m_services.isFullScreen && m_services.isFullScreen(); }

void AppScript::disconnectEcu() {
    if (m_services.disconnectEcu) m_services.disconnectEcu();
}

void AppScript::readDataLog() {
    if (m_services.readDataLog) m_services.readDataLog();
}

void AppScript::startPcLogging() {
    if (m_services.startPcLogging) m_services.startPcLogging();
}

void AppScript::stopPcLogging() {
    if (m_services.stopPcLogging) m_services.stopPcLogging();
}

void AppScript::startLogPlayback() {
    if (m_services.startLogPlayback) m_services.startLogPlayback();
}

void AppScript::stopLogPlayback() {
    if (m_services.stopLogPlayback) m_services.stopLogPlayback();
}

void AppScript::setLogPlaybackPosition(int64_t milliseconds) {
    if (m_services.setLogPlaybackPosition) m_services.setLogPlaybackPosition(milliseconds);
}

void AppScript::setFreezeChannels(bool on) {
    if (m_services.setFreezeChannels) m_services.setFreezeChannels(on);
}

bool AppScript::freezeChannels() const { return m_services.freezeChannels && m_services.freezeChannels(); }

void AppScript::resetChannelMinMax() {
    if (m_services.resetChannelMinMax) m_services.resetChannelMinMax();
}

bool AppScript::isConnected() const { return m_services.isConnected && m_services.isConnected(); }

bool AppScript::isDarkTheme() const { return vorn::gui::wx::App::isDarkTheme(); }

// Returns true only for a question answered with Yes; the other kinds return false once shown.
bool AppScript::messageBox(Box box, const vorn::String& message) {
    // The application's own boxes: logged, themed, and silent with their text
    // kept while an automation call runs.
    switch (box) {
    // The result is a button id, so it is compared with wxID_YES and not with the wxYES_NO style
    // passed in. No is the default button.
    case Box::Question: return vorn::appBox(message, wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) == wxID_YES;
    case Box::Error: vorn::appErrorBox(message, wxOK); break;
    case Box::Warning: vorn::appMessageBox(message, wxOK); break;
    case Box::Information: vorn::appBox(message, wxOK | wxICON_INFORMATION); break;
    }
    return false;
}

// Returns the id of the notification, which the script can hand to closeNotification() or
// hasNotification() later, also when it chose none itself.
vorn::String AppScript::showNotification(const jscript::AppNotificationRequest& request) {
    namespace gw = vorn::gui::wx;
    auto handle = std::make_shared<gw::Notification>();
    // A chosen id has to be set before the notification is shown, so that it is known by that id
    // from the start.
    if (request.id) handle->setId(vorn::toStdString(*request.id));
    std::vector<gw::NotificationAction> actions;
    for (const jscript::AppNotificationAction& action : request.actions) {
        gw::NotificationAction button;
        button.label = action.text;
        button.callback = action.callback;
        actions.push_back(std::move(button));
    }
    // Stays a default icon when the request names none.
    gw::Icon icon;
    if (!request.icon.isEmpty()) {
        // As the icon property reads it: a ".png" name is a picture file,
        // any other an icon of the application's set.
        const vorn::IconDialogItem item = vorn::iconFromVariant(vorn::Variant(request.icon), vorn::IconSizeSmall);
        icon = item.icon();
    }
    // 1 is an error and 2 a warning; any other number, 0 included, counts as information.
    const int level = request.level == 1   ? gw::Notification::Error
                      : request.level == 2 ? gw::Notification::Warning
                                           : gw::Notification::Information;
    gw::showNotification(request.message, actions, level, handle, icon);
    handle->linkCallback = request.link;
    // Seconds become whole milliseconds, 2.5 giving 2500. With 0 no automatic closing is set here.
    if (request.timeoutSeconds != 0.0) gw::setNotificationAutoClose(handle, int(request.timeoutSeconds * 1000.0));
    return vorn::String::FromUTF8(handle->id().c_str());
}

void AppScript::closeNotification(const vorn::String& id) { vorn::gui::wx::closeNotification(vorn::toStdString(id)); }

bool AppScript::hasNotification(const vorn::String& id) const {
    const std::string wanted = vorn::toStdString(id);
    // Searches the notifications the controller holds now, skipping null entries, so one that has
    // left its list is no longer found.
    for (const vorn::gui::wx::NotificationPtr& shown : vorn::gui::wx::NotificationController::instance().notifications())
        if (shown && shown->id() == wanted) return true;
    return false;
}

bool AppScript::hasUnits() const { return m_services.hasUnits && m_services.hasUnits(); }

vorn::String AppScript::displayUnits(const vorn::String& unitId) const {
    return m_services.displayUnits ? m_services.displayUnits(unitId) : unitId;
}

// No value means that the conversion could not be made, which a caller must keep apart from a
// result of 0.
std::optional<double> AppScript::convertUnits(double value, const vorn::String& from, const vorn::String& to) const {
    return m_services.convertUnits ? m_services.convertUnits(value, from, to) : std::nullopt;
}

std::optional<vorn::String> AppScript::unitPreference(const vorn::String& userScalar) const {
    return m_services.unitPreference ? m_services.unitPreference(userScalar) : std::nullopt;
}

bool AppScript::setUnitPreference(const vorn::String& userScalar, const vorn::String& unitId) {
    return m_services.setUnitPreference && m_services.setUnitPreference(userScalar, unitId);
}
