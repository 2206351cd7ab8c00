#pragma once
// One CAN receive channel as a tab page: a scrolled list of its message
// slots, one panel each, divided by thin lines. A message panel edits the
// slot's identifier and extended flag straight into the calibration and
// shows the four words the ECU last received for it; it asks the comms
// for those words only while it is shown. The comms hand live words only to
// their listeners, so a word shows the bytes last delivered for it (in the
// definition's byte order), and the word object's value until some arrive. Panels are selected with the
// mouse, several at once with Control. GUI thread only, except the data
// listeners' callbacks, which only raise a flag.

#include "app/base/intlog/CanRxModel.h"

#include "ecu/definition/DataListeners.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class CANRxSetupView;
class wxMouseEvent;

namespace vorncom {
class CommsApi;
}

namespace vorn::gui::wx {
class AnimTimer;
class Label;
class LabelDivider;
class ScrolledWindow;
class TextEdit;
}  // namespace vorn::gui::wx

class CANRxChannelPage;

class CANRxMessagePanel : public vorn::gui::wx::Panel {
public:
    CANRxMessagePanel(CANRxChannelPage* page, wxWindow* parent, std::shared_ptr<CANRxMessage> message);
    ~CANRxMessagePanel() override;

    bool Show(bool show = true) override;

    void registerListeners();
    void unregisterListeners();
    void updateDataText();
    void refreshValues();
    void applyIdentifier();
    void applyExtended(bool checked);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // One animation tick: the data text again when words arrived.
    void onAnimationTick();

    CANRxChannelPage* page() const { return m_page; }
    CANRxMessage* message() const { return m_message.get(); }
    vorn::gui::wx::Label* numberLabel() const { return m_number; }
    vorn::gui::wx::Label* idLabel() const { return m_idLabel; }
    vorn::gui::wx::TextEdit* identifierEdit() const { return m_identifier; }
    vorn::gui::wx::CheckBox* extendedCheck() const { return m_extended; }
    vorn::gui::wx::Label* dataLabel() const { return m_data; }
    const std::vector<vorncom::DataListener>& listeners() const { return m_listeners; }

    // The panel, the press and whether it was on the edit or the check box.
    vorn::Signal<CANRxMessagePanel*, wxMouseEvent&, bool> mouse;

private:
    // The last bytes the comms delivered for a word.
    struct Received {
        std::array<uint8_t, 8> bytes{};
        uint32_t size = 0;
        bool valid = false;
    };
    static uint64_t wordFromBytes(const Received& word, bool bigEndian);
    void onLeftDown(wxMouseEvent& event, bool onControl);

    CANRxChannelPage* m_page;
    std::shared_ptr<CANRxMessage> m_message;
    bool m_selected = false;
    vorn::gui::wx::Label* m_number = nullptr;
    vorn::gui::wx::Label* m_idLabel = nullptr;
    vorn::gui::wx::TextEdit* m_identifier = nullptr;
    vorn::gui::wx::CheckBox* m_extended = nullptr;
    vorn::gui::wx::Label* m_data = nullptr;
    std::vector<vorncom::DataListener> m_listeners;
    // Held by the panel; the comms' listener set keeps it weakly.
    std::shared_ptr<vorncom::DataListenerCallback> m_callback;
    std::atomic<bool> m_dataChanged{false};
    std::mutex m_receivedLock;
    std::array<Received, CANRxMessage::kWords> m_received{};
    vorn::GuardedPtr<vorncom::CommsApi> m_comms;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;
    vorn::SignalConnection m_tick;
};

class CANRxChannelPage : public vorn::gui::wx::Panel {
public:
    CANRxChannelPage(wxWindow* parent, CANRxSetupView* view, std::shared_ptr<CANRxChannel> channel);

    bool Show(bool show = true) override;
    void onPanelClicked(CANRxMessagePanel* panel, wxMouseEvent& event, bool onControl);

    CANRxSetupView* view() const { return m_view; }
    CANRxChannel* channel() const { return m_channel.get(); }
    vorn::gui::wx::ScrolledWindow* scrolledWindow() const { return m_scrolled; }
    const std::vector<CANRxMessagePanel*>& panels() const { return m_panels; }
    const std::vector<vorn::gui::wx::LabelDivider*>& dividers() const { return m_dividers; }

private:
    void updateVirtualSize();

    CANRxSetupView* m_view;
    std::shared_ptr<CANRxChannel> m_channel;
    vorn::gui::wx::ScrolledWindow* m_scrolled = nullptr;
    std::vector<CANRxMessagePanel*> m_panels;
    std::vector<vorn::gui::wx::LabelDivider*> m_dividers;
};
