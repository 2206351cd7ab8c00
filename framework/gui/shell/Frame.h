#pragma once
// The base of the program's frames: themed colours and remembered geometry
// under a settings key.
#include "framework/core/GuardedPtr.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Geometry.h"

#include <wx/frame.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

class wxDialog;

namespace vorn::gui::wx {

// Shows a window the user asked for, in front, with the keyboard. A request
// for the focus made before the window manager has taken the new window on
// is lost (and without one, before the X server has mapped it), and a
// command run after the click that asked for it has no click's time to give:
// the request is made again once the window is mapped.
void showWithFocus(wxTopLevelWindow* window);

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

    // A dialog running a loop of its own lives on that loop's stack, and a
    // frame may own it: a frame asked to close meanwhile (an automation
    // client's close, the session's end) must not go from under it. For the
    // frame's close handler: when dialogs run such loops, they are
    // cancelled, and the frame is asked to close again once they have gone
    // (or a few seconds later, for a dialog kept after its loop); true then,
    // and the close in hand is to be put off.
    bool putOffCloseWhileModal(bool force);
    // Whether a close put off that way is still to come.
    bool closePutOff() const { return m_closeRetry.IsRunning(); }

private:
    void setUp();
    void onCloseRetry();

    wxTimer m_closeRetry;
    std::vector<wxWeakRef<wxDialog>> m_cancelledDialogs;
    bool m_forceClose = false;
    int m_closeRetries = 0;

    bool m_menuLineFix = true;
    String m_settingsKey;
    NormalRectTracker m_normalRect;
};

}  // namespace vorn::gui::wx
