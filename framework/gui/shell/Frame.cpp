#include "framework/gui/shell/Frame.h"

#include "framework/core/Exception.h"
#include "framework/gui/controls/Colours.h"

namespace vorn::gui::wx {

Frame::Frame(wxWindow* parent, const wxString& title, long style, wxWindowID id)
    : wxFrame(parent, id, title, wxDefaultPosition, wxDefaultSize, style, "frame") {
    setUp();
}

Frame::Frame(wxWindow* parent, const wxString& title, long style, const wxString& name, const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, size, style, name) {
    setUp();
}

Frame::Frame(wxWindow* parent, const wxString& title, const wxString& name, const wxPoint& position,
             const wxSize& size)
    : wxFrame(parent, wxID_ANY, title, position, size,
              wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxFRAME_FLOAT_ON_PARENT | wxBORDER_NONE, name) {
    setUp();
}

void Frame::setUp() {
    SetBackgroundColour(themeColour(15));
    SetForegroundColour(themeColour(18));
    m_normalRect.attach(this);
}

String Frame::geometrySettingKey() const {
    if (m_settingsKey.empty())
        throw InternalException("geometrySettingKey: Must set a default via setSettingsKey first");
    return String(m_settingsKey + "/geometry");
}

std::shared_ptr<SettingsProperty> Frame::geometrySetting(const String& key) {
    return GeometrySetting(key.empty() ? geometrySettingKey() : key, this);
}

}  // namespace vorn::gui::wx
