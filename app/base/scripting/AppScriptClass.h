#pragma once
// The script class App, the class of the scripts' global "app": the
// application's side is an AppScriptOperations object (the main frame's
// AppScript). Every member checks its receiver: called on anything but an
// App object it throws "Invalid object type, expected class AppScript" and
// does nothing; a property read so gives null with the same exception. An
// App object made without a native is the application's one. connectEcu
// and verifyCal are posted (they start after the script); the other
// members act before they return: full screen, disconnect, the ECU's
// internal log, PC logging, log playback, the channel freeze and min/max,
// message boxes, notifications, user settings (the application's store,
// directly), units and unit preferences, undo scopes. GUI thread.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace jscript {

// One action button of a script's notification, in the order given: its
// text, its id (the text when none was given) and what its press calls
// (the item's own function, else the default action with the id, else
// nothing).
struct AppNotificationAction {
    vorn::String text;
    vorn::String id;
    std::function<void()> callback;
};

// A notification a script asks for. Level 1 error, 2 warning, 3
// information; the id replaces the generated one when given; the icon is
// a PNG file name (".png") or an icon of the application's set; the link
// callback gets a clicked link's href; a time-out of 0 seconds never ends.
struct AppNotificationRequest {
    int level = 3;
    vorn::String message;
    std::optional<vorn::String> id;
    vorn::String icon;
    std::function<void(const vorn::String&)> link;
    double timeoutSeconds = 0.0;
    std::vector<AppNotificationAction> actions;
};

class AppScriptOperations : public vorn::GuardedObject {
public:
    AppScriptOperations();
    ~AppScriptOperations() override;
    AppScriptOperations(const AppScriptOperations&) = delete;
    AppScriptOperations& operator=(const AppScriptOperations&) = delete;

    // Throws vorn::Exception, with the reason, when the connect cannot be
    // made (the save question kept the modified calibration).
    virtual void requestConnect() = 0;
    virtual void requestVerify() = 0;
    virtual void beginUndoScope(const vorn::String& name) = 0;
    // A vorn::Exception of it reaches the script as its message.
    virtual void endUndoScope() = 0;

    // What the rest of the members do, at once, before the member returns.
    virtual void setFullScreen(bool on) = 0;
    virtual bool isFullScreen() const = 0;
    virtual void disconnectEcu() = 0;
    virtual void readDataLog() = 0;
    virtual void startPcLogging() = 0;
    virtual void stopPcLogging() = 0;
    virtual void startLogPlayback() = 0;
    virtual void stopLogPlayback() = 0;
    virtual void setLogPlaybackPosition(int64_t milliseconds) = 0;
    // The channel freeze of the current calibration: nothing without one;
    // a change raises the frame's freeze signal once.
    virtual void setFreezeChannels(bool on) = 0;
    virtual bool freezeChannels() const = 0;
    virtual void resetChannelMinMax() = 0;
    virtual bool isConnected() const = 0;
    virtual bool isDarkTheme() const = 0;

    // The modal boxes of confirm, error, warning and information; the
    // answer is true only for Yes.
    enum class Box { Question, Error, Warning, Information };
    virtual bool messageBox(Box box, const vorn::String& message) = 0;

    // Shows the notification; its id.
    virtual vorn::String showNotification(const AppNotificationRequest& request) = 0;
    virtual void closeNotification(const vorn::String& id) = 0;
    virtual bool hasNotification(const vorn::String& id) const = 0;

    // Units through the session's units model: false from hasUnits when
    // the frame has no session (the members then throw "Invalid context").
    virtual bool hasUnits() const = 0;
    virtual vorn::String displayUnits(const vorn::String& unitId) const = 0;
    // Scale and offset of the conversion; nothing when the units name two
    // quantities or the model has no conversion.
    virtual std::optional<double> convertUnits(double value, const vorn::String& from, const vorn::String& to) const = 0;
    // The preferred unit of a user scalar, as a unit id; nothing without a
    // session or such a preference.
    virtual std::optional<vorn::String> unitPreference(const vorn::String& userScalar) const = 0;
    // True when the preference changed.
    virtual bool setUnitPreference(const vorn::String& userScalar, const vorn::String& unitId) = 0;

    // The application's one object: the last made that still lives.
    static AppScriptOperations* application();
};

// Whether a user setting's key has the form scripts may write: ASCII
// segments joined by single "/", each a letter or "_" followed by
// letters, digits or "_".
bool isValidSettingKey(const vorn::String& key);

// Registers the script class "App" (idempotent); its objects are made
// around the native given, an AppScriptOperations or null.
void registerAppScriptClass();

}  // namespace jscript
