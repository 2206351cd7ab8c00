#pragma once
// The "Adjustment Channel" page of the channel properties: a base channel
// with an optional offset, declick and filter, read from and written into a
// channel information record.

#include "ecu/definition/Var.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/TimeValue.h"

#include <functional>

namespace vorn::gui::wx {
class Button;
class DoubleEdit;
class Label;
class TextEdit;
class UIntEdit;
}  // namespace vorn::gui::wx

namespace vorncom {
class VarEdit;
}

namespace yev {

class ChannelPicker;
class LogContext;
class LogFile;

// The offset that makes a channel read zero where it read value: the value
// negated (unsigned values become signed first); empty for an empty or NaN
// value.
vorncom::Var zeroBaseOffset(const vorncom::Var& value);

// The shown text of a filter or declick name.
vorn::String kindLabel(const vorn::String& name);

class AdjustmentChannelConfigPanel : public vorn::gui::wx::Panel {
public:
    AdjustmentChannelConfigPanel(wxWindow* parent, LogContext* context);

    void load(const LogChannelInfo& info);
    void store(LogChannelInfo& info) const;

    // The context's interface has neither the main layer nor the cursor: the
    // dialog that hosts the page says where "Zero Base" reads.
    std::function<LogFile*()> mainLogFile;
    std::function<TimeValue()> cursorTime;
    // Reads the base channel under the cursor; false when nothing was set.
    bool zeroBase();

    vorn::Signal<> changed;

    vorn::gui::wx::TextEdit* nameEdit() const { return m_name; }
    ChannelPicker* baseChannel() const { return m_baseChannel; }
    vorncom::VarEdit* offsetEdit() const { return m_offset; }
    vorn::gui::wx::Button* zeroBaseButton() const { return m_zeroBase; }
    vorn::gui::wx::DataBoundComboBox<FilterKind>* filterType() const { return m_filterType; }
    vorn::gui::wx::DoubleEdit* frequency1() const { return m_frequency1; }
    vorn::gui::wx::DoubleEdit* frequency2() const { return m_frequency2; }
    vorn::gui::wx::UIntEdit* taps() const { return m_taps; }
    vorn::gui::wx::DataBoundComboBox<DeclickKind>* declickType() const { return m_declickType; }
    vorncom::VarEdit* threshold() const { return m_threshold; }
    vorn::gui::wx::UIntEdit* maxWidth() const { return m_maxWidth; }
    vorn::gui::wx::Label* frequency1Label() const { return m_frequency1Label; }
    vorn::gui::wx::Label* frequency2Label() const { return m_frequency2Label; }
    vorn::gui::wx::Label* tapsLabel() const { return m_tapsLabel; }
    vorn::gui::wx::Label* thresholdLabel() const { return m_thresholdLabel; }
    vorn::gui::wx::Label* maxWidthLabel() const { return m_maxWidthLabel; }

private:
    void updateEnabled();
    void edited();

    LogContext* m_context;
    vorn::gui::wx::TextEdit* m_name = nullptr;
    ChannelPicker* m_baseChannel = nullptr;
    vorncom::VarEdit* m_offset = nullptr;
    vorn::gui::wx::Button* m_zeroBase = nullptr;
    vorn::gui::wx::DataBoundComboBox<FilterKind>* m_filterType = nullptr;
    vorn::gui::wx::DoubleEdit* m_frequency1 = nullptr;
    vorn::gui::wx::DoubleEdit* m_frequency2 = nullptr;
    vorn::gui::wx::UIntEdit* m_taps = nullptr;
    vorn::gui::wx::Label* m_frequency1Label = nullptr;
    vorn::gui::wx::Label* m_frequency2Label = nullptr;
    vorn::gui::wx::Label* m_tapsLabel = nullptr;
    vorn::gui::wx::DataBoundComboBox<DeclickKind>* m_declickType = nullptr;
    vorncom::VarEdit* m_threshold = nullptr;
    vorn::gui::wx::UIntEdit* m_maxWidth = nullptr;
    vorn::gui::wx::Label* m_thresholdLabel = nullptr;
    vorn::gui::wx::Label* m_maxWidthLabel = nullptr;
    // Set while load fills the controls, which are not edits.
    bool m_loading = false;
};

}  // namespace yev
