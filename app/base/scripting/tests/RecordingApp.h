/*
 * Keeps commands and queries apart. A command appends a line to one shared log in call order,
 * while a const query leaves no line and answers from a field or a fixed rule. Nothing links the
 * two: setFullScreen(true) logs "fullScreen on", yet isFullScreen still gives what the test stored
 * in the field. A test therefore has to set the fields before the script asks. The message box,
 * the notification and the unit preference setter do both, logging a line and returning an answer.
 */
#pragma once
// The application's side of "app" for tests: each operation is recorded as
// a line, the answers come from its fields.
#include "app/base/scripting/AppScriptClass.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace script_tests {

using vorn::String;

class RecordingApp : public jscript::AppScriptOperations {
public:
    void requestConnect() override { calls.push_back("connect"); }
    void requestVerify() override { calls.push_back("verify"); }
    void beginUndoScope(const String& name) override { calls.push_back("begin " + vorn::toStdString(name)); }
    void endUndoScope() override { calls.push_back("end"); }
    void setFullScreen(bool on) override { calls.push_back(std::string("fullScreen ") + (on ? "on" : "off")); }
    bool isFullScreen() const override { return fullScreen; }
    void disconnectEcu() override { calls.push_back("disconnect"); }
    void readDataLog() override { calls.push_back("readDataLog"); }
    void startPcLogging() override { calls.push_back("startPcLogging"); }
    void stopPcLogging() override { calls.push_back("stopPcLogging"); }
    void startLogPlayback() override { calls.push_back("startPlayback"); }
    void stopLogPlayback() override { calls.push_back("stopPlayback"); }
    void setLogPlaybackPosition(int64_t milliseconds) override {
        calls.push_back("position " + std::to_string(milliseconds));
    }
    void setFreezeChannels(bool on) override { calls.push_back(std::string("freeze ") + (on ? "on" : "off")); }
    bool freezeChannels() const override { return freeze; }
    void resetChannelMinMax() override { calls.push_back("resetMinMax"); }
    bool isConnected() const override { return connected; }
    bool isDarkTheme() const override { return false; }
    bool messageBox(Box box, const String& message) override {
        // Indexed by the value of box, so the order must match that of the Box enumerators, and a
        // new enumerator needs an entry here.
        static const char* const kinds[] = {"question", "error", "warning", "information"};
        calls.push_back(std::string(kinds[int(box)]) + " " + vorn::toStdString(message));
        return answerYes;
    }
    String showNotification(const jscript::AppNotificationRequest& request) override {
        // Keeps the whole latest request, since the log line shows just its level and message.
        notification = request;
        calls.push_back("notify " + std::to_string(request.level) + " " + vorn::toStdString(request.message));
        // A request without an id gets "generated", the one id that hasNotification knows. Closing
        // it does not change that answer.
        return request.id ? *request.id : String(L"generated");
    }
    void closeNotification(const String& id) override { calls.push_back("close " + vorn::toStdString(id)); }
    bool hasNotification(const String& id) const override { return id == String(L"generated"); }
    bool hasUnits() const override { return units; }
    String displayUnits(const String& unitId) const override { return String(L"[") + unitId + String(L"]"); }
    std::optional<double> convertUnits(double value, const String& from, const String& to) const override {
        // Works for equal units only and doubles the value: 3 from kPa to kPa gives 6, which a
        // test can tell from a value passed through untouched.
        if (from != to) return std::nullopt;
        return value * 2.0;
    }
    std::optional<String> unitPreference(const String& userScalar) const override {
        // "Boost" is the single scalar with a preference; setUnitPreference logs a new one but
        // does not change this answer.
        if (userScalar != String(L"Boost")) return std::nullopt;
        return String(L"pressure:kPa");
    }
    bool setUnitPreference(const String& userScalar, const String& unitId) override {
        calls.push_back("prefer " + vorn::toStdString(userScalar) + " " + vorn::toStdString(unitId));
        return true;
    }

    std::vector<std::string> calls;
    bool fullScreen = false;
    bool freeze = false;
    bool connected = false;
    bool answerYes = false;
    bool units = true;
    jscript::AppNotificationRequest notification;
};

}  // namespace script_tests
