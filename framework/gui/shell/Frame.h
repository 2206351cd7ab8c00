#pragma once
// The base of the program's frames: themed colours and remembered geometry
// under a settings key.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Geometry.h"

#include <wx/frame.h>

#include <memory>

namespace vorn::gui::wx {

class Frame : public wxFrame, public GuardedObject, public NormalRectSource {
public:
    Frame(wxWindow* parent, const wxString& title, long style = wxDEFAULT_FRAME_STYLE, wxWindowID id = wxID_ANY);
    Frame(wxWindow* parent, const wxString& title, long style, const wxString& name, const wxSize& size);
    // A borderless floating frame (notification pop-ups).
    Frame(wxWindow* parent, const wxString& title, const wxString& name, const wxPoint& position,
          const wxSize& size);

    void setSettingsKey(const String& key) { m_settingsKey = key; }
    const String& settingsKey() const { return m_settingsKey; }
    // The settings key + "/geometry"; throws InternalException without a key.
    String geometrySettingKey() const;
    // An empty key means geometrySettingKey().
    std::shared_ptr<SettingsProperty> geometrySetting(const String& key = String());

    void setMenuLineFix(bool on) { m_menuLineFix = on; }
    bool menuLineFix() const { return m_menuLineFix; }
    wxRect normalRect() const override { return m_normalRect.rect(); }

private:
    void setUp();

    bool m_menuLineFix = true;
    String m_settingsKey;
    NormalRectTracker m_normalRect;
};

}  // namespace vorn::gui::wx
