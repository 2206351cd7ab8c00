/*
 * Declares a modeless property window for log channels together with the summary it displays. A
 * caller goes through one of the static open functions, which reuse or create a window, and the
 * window then listens to its context until it is closed or the context ends. The summary is
 * computed by a free function, so it can be had without a window. The accessors hand out the live
 * controls, some of which exist only for certain selections and are otherwise null.
 */
#pragma once
// The modeless "Channel Properties" dialog over one or more channels of a
// log context. Nothing is kept in the dialog: every edit goes at once to the
// context's channels model, which applies it to every view and log. With
// several channels it edits all of them, shows what they agree on, marks
// what differs as "Mixed" or as an undetermined box, and writes only what
// the user set.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"
#include "logdata/config/ChannelSettings.h"
#include "logdata/files/LogChannel.h"
#include "logdata/files/LogEvents.h"

#include <cstdint>
#include <vector>

// Forward declarations are enough because these classes appear below only as pointers, which
// spares includers the wxWidgets control headers.
class wxCheckBox;
class wxChoice;
class wxNotebook;
class wxSpinCtrl;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace vorn::gui::wx {
class Button;
class ColourPicker;
}  // namespace vorn::gui::wx

namespace yev {

class AdjustmentChannelConfigPanel;
class LogContext;
class UnitSelector;

using LCInterpolation = Interpolation;

// What the dialog shows for its selection.
struct ChannelSummary {
    // The type and the maths texts are filled for a single channel only; with several channels
    // they stay empty.
    vorn::String name, type, rate, samples, format, mathsStatus;
    vorn::String mathsIcon;
    vorn::String mathsExpression;
    // MultiSelect stands for channels that differ, and also for a summary of no channels. The
    // first field is the model's setting, the second the mode the channel itself carries.
    LCInterpolation interpolationSetting = LCInterpolation::MultiSelect;
    LCInterpolation ownInterpolation = LCInterpolation::MultiSelect;
    // False only when no channel was counted; the state below then has no meaning and the dialog
    // makes no zero offset boxes.
    bool zeroOffsetKnown = false;
    int32_t zeroOffsetState = 0;  // 0 off, 1 on, 2 differs
};

// Reads the model's settings and the channels' information on each call and keeps nothing, so call
// it again after a change.
ChannelSummary summarizeChannels(LogContext& context, const std::vector<LogChannelPtr>& channels);

class ChannelPropertiesDialog : public vorn::gui::wx::Dialog,
                                public vorn::EventHandler<events::ContextDestroyed>,
                                public vorn::EventHandler<events::LogClosed>,
                                public vorn::EventHandler<events::ChannelsChanged> {
public:
    // Nothing for an empty list; a single channel whose dialog is open
    // raises that dialog.
    static ChannelPropertiesDialog* open(LogContext& context, const std::vector<LogChannelPtr>& channels,
                                         wxWindow* parent);
    // Names the context does not know are skipped.
    static ChannelPropertiesDialog* openForNames(LogContext& context, wxWindow* parent,
                                                 const std::vector<vorn::String>& names);
    // Shorthand for a list of one name; null when the context does not know it.
    static ChannelPropertiesDialog* openForName(LogContext& context, wxWindow* parent, const vorn::String& name);
    // In opening order.
    static const std::vector<ChannelPropertiesDialog*>& openDialogs();

    // The channel list must not be empty. The open functions check this before they construct a
    // dialog.
    ChannelPropertiesDialog(LogContext& context, const std::vector<LogChannelPtr>& channels, wxWindow* parent);
    ~ChannelPropertiesDialog() override;

    // Writes the current state of the form to the model. Does nothing once the context is detached
    // or no channel is left.
    void apply();
    // Shows the channels' current facts without resetting the editable fields, and closes the
    // dialog when no channel or context remains.
    void refresh();

    const std::vector<LogChannelPtr>& channels() const { return m_channels; }
    // Null after the dialog has been closed or the context destroyed.
    LogContext* context() const { return m_context; }

    // View-range menu entries.
    void fullScaleViewRange() { scaleViewRange(true); }
    // Uses the range limits of the channel information, where full scale uses the raw ones.
    void calculatedScaleViewRange() { scaleViewRange(false); }
    void autoScaleViewRange();

    // The context is going away, so the dialog lets go of it and destroys itself. The two events
    // below only trim the selection.
    void handle(const events::ContextDestroyed&) override;
    void handle(const events::LogClosed&) override { dropGoneChannels(); }
    void handle(const events::ChannelsChanged&) override { dropGoneChannels(); }

    wxStaticText* nameLabel() const { return m_name; }
    wxStaticText* typeLabel() const { return m_type; }
    wxStaticText* rateLabel() const { return m_rate; }
    wxStaticText* samplesLabel() const { return m_samples; }
    wxStaticText* formatLabel() const { return m_format; }
    wxChoice* interpolation() const { return m_interpolation; }
    // Null, like the global box, when the summary found no zero offset state.
    wxCheckBox* zeroOffset() const { return m_zeroOffset; }
    wxCheckBox* globalZeroOffset() const { return m_globalZeroOffset; }
    vorn::gui::wx::ColourPicker* colourPicker() const { return m_colour; }
    wxCheckBox* globalColour() const { return m_globalColour; }
    wxCheckBox* globalColourOnAll() const { return m_globalColourOnAll; }
    wxSpinCtrl* decimalPlaces() const { return m_decimals; }
    wxCheckBox* decimalsAuto() const { return m_decimalsAuto; }
    wxTextCtrl* minimumEdit() const { return m_minimum; }
    wxCheckBox* minimumAuto() const { return m_minimumAuto; }
    wxTextCtrl* maximumEdit() const { return m_maximum; }
    wxCheckBox* maximumAuto() const { return m_maximumAuto; }
    vorn::gui::wx::Button* rangeMenuButton() const { return m_rangeMenu; }
    wxTextCtrl* alarmMinimumEdit() const { return m_alarmMinimum; }
    wxCheckBox* alarmMinimumEnabled() const { return m_alarmMinimumEnabled; }
    wxTextCtrl* alarmMaximumEdit() const { return m_alarmMaximum; }
    wxCheckBox* alarmMaximumEnabled() const { return m_alarmMaximumEnabled; }
    UnitSelector* baseUnits() const { return m_baseUnits; }
    UnitSelector* displayUnits() const { return m_displayUnits; }
    wxNotebook* pages() const { return m_pages; }
    // Null unless the first channel is an adjustment channel.
    AdjustmentChannelConfigPanel* adjustmentPage() const { return m_adjustment; }
    // Null when the context does not allow the first channel's maths to be edited.
    vorn::gui::wx::Button* editMathsButton() const { return m_editMaths; }

private:
    void build();
    void loadInitialValues();
    void updateEnabling();
    void updateUnitsState();
    void showSummary(const ChannelSummary& summary);
    // True means the upper bound, false the lower one; the same holds for onBoundAuto().
    void onBoundEdited(bool maximum);
    void onBoundAuto(bool maximum);
    void scaleViewRange(bool fullScale);
    void dropGoneChannels();
    void detachContext();
    void onClose(wxCloseEvent& event) override;
    bool onEscape() override;
    void accept() override;

    // Not owned. It is reset to null on detaching, so test it before each use.
    LogContext* m_context;
    // Shrinks while the dialog is open, as logs close or channels disappear. It is also emptied
    // when the context ends.
    std::vector<LogChannelPtr> m_channels;
    // False when the display unit selector is blank because the channels differ, which keeps
    // apply() from taking that blank for a choice.
    bool m_displayUnitsAgree = true;
    // True while code fills the controls. Handlers that write to the model check it first.
    bool m_loading = false;

    // The controls are children of this window or of its pages, so wxWidgets deletes them and the
    // destructor does not.
    wxStaticText* m_name = nullptr;
    wxStaticText* m_type = nullptr;
    wxStaticText* m_rate = nullptr;
    wxStaticText* m_samples = nullptr;
    wxStaticText* m_format = nullptr;
    wxChoice* m_interpolation = nullptr;
    wxCheckBox* m_zeroOffset = nullptr;
    wxCheckBox* m_globalZeroOffset = nullptr;
    wxNotebook* m_pages = nullptr;
    vorn::gui::wx::ColourPicker* m_colour = nullptr;
    wxCheckBox* m_globalColour = nullptr;
    wxCheckBox* m_globalColourOnAll = nullptr;
    wxSpinCtrl* m_decimals = nullptr;
    wxCheckBox* m_decimalsAuto = nullptr;
    wxTextCtrl* m_minimum = nullptr;
    wxCheckBox* m_minimumAuto = nullptr;
    wxTextCtrl* m_maximum = nullptr;
    wxCheckBox* m_maximumAuto = nullptr;
    vorn::gui::wx::Button* m_rangeMenu = nullptr;
    wxTextCtrl* m_alarmMinimum = nullptr;
    wxCheckBox* m_alarmMinimumEnabled = nullptr;
    wxTextCtrl* m_alarmMaximum = nullptr;
    wxCheckBox* m_alarmMaximumEnabled = nullptr;
    UnitSelector* m_baseUnits = nullptr;
    UnitSelector* m_displayUnits = nullptr;
    AdjustmentChannelConfigPanel* m_adjustment = nullptr;
    // Set together with the icon, and only for a single computed channel.
    wxStaticText* m_mathsText = nullptr;
    wxStaticBitmap* m_mathsIcon = nullptr;
    vorn::gui::wx::Button* m_editMaths = nullptr;
};

}  // namespace yev
