#pragma once
// The native object behind the scripts' global "app", one per main frame:
// it carries the depth of the undo scopes scripts opened, so that a script
// groups its edits into one undo step and cannot close a scope another part
// of the program opened, and it posts the operations that must not run
// inside a script (connecting to the ECU, verifying the calibration) to
// the event loop, so they start after the script has returned or paused.
// GUI thread.

#include "app/base/scripting/AppScriptClass.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace vorn {
class UndoHandler;
}

// What the main frame lends the script object beyond connect and verify;
// a member left empty makes its script member do nothing (false, nothing)
// as a program without that part.
struct AppScriptServices {
    std::function<void(bool on)> setFullScreen;
    std::function<bool()> isFullScreen;
    std::function<void()> disconnectEcu;
    // The save question of a modified calibration, before a connect: false
    // when it kept the calibration as it was.
    std::function<bool()> askToSaveBeforeConnect;
    std::function<void()> readDataLog;
    std::function<void()> startPcLogging;
    std::function<void()> stopPcLogging;
    std::function<void()> startLogPlayback;
    std::function<void()> stopLogPlayback;
    std::function<void(int64_t milliseconds)> setLogPlaybackPosition;
    // The current calibration's channel freeze (false without one); the
    // setter raises the frame's freeze signal only on a change.
    std::function<void(bool on)> setFreezeChannels;
    std::function<bool()> freezeChannels;
    std::function<void()> resetChannelMinMax;
    std::function<bool()> isConnected;
    // The session's units model and unit preferences; hasUnits false: no
    // session.
    std::function<bool()> hasUnits;
    std::function<vorn::String(const vorn::String& unitId)> displayUnits;
    std::function<std::optional<double>(double value, const vorn::String& from, const vorn::String& to)> convertUnits;
    std::function<std::optional<vorn::String>(const vorn::String& userScalar)> unitPreference;
    std::function<bool(const vorn::String& userScalar, const vorn::String& unitId)> setUnitPreference;
};

class AppScript : public jscript::AppScriptOperations {
public:
    // The history is the application's (it outlives this); connect and
    // verify are the main frame's operations, run later when asked.
    AppScript(vorn::UndoHandler& history, std::function<void()> connect, std::function<void()> verify);
    ~AppScript() override;
    AppScript(const AppScript&) = delete;
    AppScript& operator=(const AppScript&) = delete;

    void requestConnect() override;
    void requestVerify() override;

    // Opens a macro of that name: the script's edits until the matching end
    // become one undo step.
    void beginUndoScope(const vorn::String& name) override;
    // Closes the innermost scope a script opened; vorn::Exception
    // "app.endUndoScope() called without matching app.beginUndoScope()"
    // when none is open, the history untouched.
    void endUndoScope() override;
    int undoScopeDepth() const { return m_undoDepth; }

    void setServices(AppScriptServices services) { m_services = std::move(services); }

    void setFullScreen(bool on) override;
    bool isFullScreen() const override;
    void disconnectEcu() override;
    void readDataLog() override;
    void startPcLogging() override;
    void stopPcLogging() override;
    void startLogPlayback() override;
    void stopLogPlayback() override;
    void setLogPlaybackPosition(int64_t milliseconds) override;
    void setFreezeChannels(bool on) override;
    bool freezeChannels() const override;
    void resetChannelMinMax() override;
    bool isConnected() const override;
    // The application's colour theme.
    bool isDarkTheme() const override;
    // The application's message boxes, without a parent: confirm Yes and
    // No with No the default and the question icon, the others OK with
    // their icon.
    bool messageBox(Box box, const vorn::String& message) override;
    // Through the application's notification controller.
    vorn::String showNotification(const jscript::AppNotificationRequest& request) override;
    void closeNotification(const vorn::String& id) override;
    bool hasNotification(const vorn::String& id) const override;
    bool hasUnits() const override;
    vorn::String displayUnits(const vorn::String& unitId) const override;
    std::optional<double> convertUnits(double value, const vorn::String& from, const vorn::String& to) const override;
    std::optional<vorn::String> unitPreference(const vorn::String& userScalar) const override;
    bool setUnitPreference(const vorn::String& userScalar, const vorn::String& unitId) override;

private:
    AppScriptServices m_services;
    vorn::UndoHandler& m_history;
    std::function<void()> m_connect;
    std::function<void()> m_verify;
    vorn::Signal<> m_connectRequest;
    vorn::Signal<> m_verifyRequest;
    int m_undoDepth = 0;
};
