#pragma once
// The live trim window: a virtual pot box with one column per modifier
// channel (trim) of the followed session's definition. Each column has a
// knob, a value field, step buttons, a button that programs the trim into
// its map and a button that links the column to the mouse wheel or to a
// hardware controller. While a column is linked to the wheel, the wheel
// anywhere in the program steps it and a middle click programs it.
//
// GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/Frame.h"
#include "framework/gui/shell/ScrolledWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Session;
class EcuObjectWatch;

namespace vorncom {
struct ChangeDetail;
class ICalibration;
class MetaObject;
class Parameter;
class Vyn;
}  // namespace vorncom

namespace vorn::gui::wx {
class Button;
class IconLabel;
class Knob;
class Label;
class TextEdit;
}  // namespace vorn::gui::wx

class wxBoxSizer;
class wxEvent;

namespace vorn {

class LiveTrimControlPanel;

// One modifier channel's column.
class VirtualPotBoxChannel : public gui::wx::Panel {
public:
    VirtualPotBoxChannel(LiveTrimControlPanel* panel, Session* session, vorncom::Parameter* channel);
    ~VirtualPotBoxChannel() override;

    // Moves the trim by whole raw steps, inside its limits.
    void step(int steps);
    // The controls' handlers, callable as the controls call them.
    void onKnobMoved(double value);
    void onEnter(const String& text);
    void onProgram();
    void onLink();
    void refreshKnob();
    void refreshText();
    // "Unlink" while linked to the wheel, else "Link...".
    void showLinked(bool linked);

    vorncom::Parameter* channel() const;
    gui::wx::Knob* knob() const { return m_knob; }
    gui::wx::TextEdit* valueField() const { return m_value; }
    // "<", ">", "<<", ">>".
    gui::wx::Button* stepButton(int index) const { return m_steps[index]; }
    gui::wx::Button* programButton() const { return m_program; }
    gui::wx::Button* linkButton() const { return m_link; }
    EcuObjectWatch& watch() { return *m_watch; }

private:
    vorncom::ICalibration* calibration() const;
    void onCalibrationChanged(const std::vector<vorncom::ChangeDetail>& changes);

    LiveTrimControlPanel* m_panel;
    GuardedPtr<Session> m_session;
    GuardedPtr<vorncom::MetaObject> m_channel;
    std::unique_ptr<EcuObjectWatch> m_watch;
    gui::wx::Knob* m_knob = nullptr;
    gui::wx::TextEdit* m_value = nullptr;
    gui::wx::Button* m_steps[4] = {};
    gui::wx::Button* m_program = nullptr;
    gui::wx::Button* m_link = nullptr;
};

// The columns of one definition, side by side, scrolled horizontally.
class LiveTrimControlPanel : public gui::wx::ScrolledWindow {
public:
    // Throws vorn::Exception without a calibration object or definition.
    LiveTrimControlPanel(wxWindow* parent, Session* session);
    ~LiveTrimControlPanel() override;

    const std::vector<VirtualPotBoxChannel*>& channels() const { return m_channels; }
    gui::wx::Label* emptyLabel() const { return m_empty; }
    wxSize minimumSize() const { return {m_minWidth, m_minHeight}; }

    // The one column the mouse wheel drives; linking another unlinks the
    // first. The application's event filter is installed while one is set.
    void linkWheel(VirtualPotBoxChannel* channel);
    void unlinkWheel();
    VirtualPotBoxChannel* wheelChannel() const { return m_wheel; }
    int wheelAccumulator() const { return m_accumulator; }

    // The link dialog for a column, and what its answer does.
    void showLinkDialog(VirtualPotBoxChannel* channel);
    void applyLinkChoice(VirtualPotBoxChannel* channel, int result);

    // The application-wide filter: -1 passes the event on.
    int filterEvent(wxEvent& event);

private:
    GuardedPtr<Session> m_session;
    std::vector<VirtualPotBoxChannel*> m_channels;
    gui::wx::Label* m_empty = nullptr;
    VirtualPotBoxChannel* m_wheel = nullptr;
    int32_t m_accumulator = 0;
    int m_minWidth = 0;
    int m_minHeight = 0;
    bool m_filtering = false;
};

// Asks how to link a column: to a controller (wxID_YES), to the mouse
// wheel (wxID_OK), or not at all.
class VirtualPotBoxLinkDialog : public gui::wx::Dialog {
public:
    explicit VirtualPotBoxLinkDialog(wxWindow* parent);

    gui::wx::Button* controllerButton() const { return m_controller; }
    gui::wx::Button* wheelButton() const { return m_wheel; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    gui::wx::Button* helpButton() const { return m_help; }

private:
    gui::wx::Button* m_controller = nullptr;
    gui::wx::Button* m_wheel = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    gui::wx::Button* m_help = nullptr;
};

// The tool window over the main frame, following a session: rebuilt when
// the session's definition changes.
class LiveTrimControlFrame : public gui::wx::Frame {
public:
    static constexpr const wchar_t* kSettingsKey = L"LiveTrimControlFrame";

    explicit LiveTrimControlFrame(wxWindow* parent);
    ~LiveTrimControlFrame() override;

    void setSession(Session* session);
    Session* session() const { return m_session.get(); }
    void rebuild();

    LiveTrimControlPanel* panel() const { return m_panel; }
    gui::wx::IconLabel* infoLabel() const { return m_info; }

private:
    GuardedPtr<Session> m_session;
    wxBoxSizer* m_sizer = nullptr;
    gui::wx::IconLabel* m_info = nullptr;
    LiveTrimControlPanel* m_panel = nullptr;
    GuardedPtr<vorncom::Vyn> m_definition;
    bool m_built = false;
    std::vector<SignalConnection> m_connections;
};

// Closes the open live trim window, if any, and opens a new one over
// parent for the session.
LiveTrimControlFrame* showLiveTrimControl(wxWindow* parent, Session* session);
LiveTrimControlFrame* openLiveTrimControl();

// Where the link dialog's Help goes (a help topic number); none by default.
void setLiveTrimHelpHandler(std::function<void(int topic, wxWindow* parent)> handler);

}  // namespace vorn
