#pragma once
// The channel grid: a list of ECU channels with their live values, observed
// extremes, units and update rates, value bars and min/max ticks, alarm
// colours, optional minimum/maximum child rows, and the test waveforms and
// formulas the ECU simulator uses. ParameterGrid is its grid (cell painting
// with bars), ParameterGridPanel its view ("ParameterGridPanel", title
// "Channels"). The model subscribes its entries while the view is shown.
//
// GUI thread only.

#include "app/base/tables/ParameterGridChoices.h"
#include "app/base/tables/ParameterGridModel.h"
#include "app/gui/tables/VynItemGridPanel.h"

#include <wx/timer.h>

class ParameterGrid : public AbstractVynItemGrid {
public:
    explicit ParameterGrid(wxWindow* parent);

    ParameterGridModel* parameterModel() const { return dynamic_cast<ParameterGridModel*>(itemModel()); }
    void setValueBars(bool on);
    bool valueBars() const { return m_valueBars; }
    void setMinMaxTicks(bool on);
    bool minMaxTicks() const { return m_minMaxTicks; }
    // The bar colour (before the blend used while comms are not running).
    static wxColour barColour() { return wxColour(159, 197, 232); }

    void cellColours(vorn::gui::wx::GridCellRenderInfo& info, wxColour* background, wxColour* text) override;
    void drawCell(vorn::gui::wx::GridCellRenderInfo& info) override;

    // ---- the waveform and script cells ----
    // Columns "Wave" to "f(x)" of a row with a channel get their own
    // editors; every other cell the item grid's.
    wxWindow* createEditorAt(int row, int column) override;
    // Store one waveform field of a model row and refresh; nothing for a
    // row without a channel.
    void setWaveform(SimWaveformShape shape, int row);
    void setWaveMin(double value, int row);
    void setWaveMax(double value, int row);
    void setWaveStep(double value, int row);
    void setWaveRateMs(double value, int row);

private:
    // The entry and column id of a painted cell; false for other rows.
    bool entryOfCell(const vorn::ModelIndex& index, ParamEntry*& entry, int& id, bool& child) const;
    // The entry of a top-level model row that has a channel, else null.
    ParamEntry* channelEntry(int row) const;
    void waveChanged(int row);
    void drawBar(vorn::gui::wx::GridCellRenderInfo& info, ParamEntry& entry, int id);

    bool m_valueBars = true;
    bool m_minMaxTicks = true;
};

class ParameterGridPanel : public VynItemGridPanel {
public:
    static const wchar_t* const kViewKindId;

    explicit ParameterGridPanel(wxWindow* parent, bool freezable = true);
    ~ParameterGridPanel() override;

    ParameterGrid* parameterGrid() const { return static_cast<ParameterGrid*>(grid()); }
    ParameterGridModel* parameterModel() const { return m_model.get(); }

    // The Limits command: the dialog for the distinct entries of the
    // selected rows; nothing without any.
    void openLimits();
    void setSelectedRate(int rate);
    // The common rate of the selected rows, -1 when they differ.
    int selectedRate() const;
    // An entry of the "Update Rate" menu: the rate on the selected rows,
    // then the properties panel (when it shows this view) and the grid.
    void chooseRateFromMenu(int rate);
    // The common decimal places of the selected rows (-1 when they differ)
    // and a value for all of them.
    int selectedDecimalPlaces() const;
    void setSelectedDecimalPlaces(int places);
    void addChannels(const std::vector<vorncom::Parameter*>& channels);
    // Hands every channel of the list to the PC-logging page; false when no
    // PC logging is there to take them.
    bool addToPcLogging();
    // Rows dropped on free space make a channel list titled as this one.
    vorn::DockedViewPtr createDroppedView(wxWindow* parent) override;
    void appendObjects(const std::vector<vorncom::MetaObject*>& objects) override;

    // For the ECU simulator.
    ChannelWaveform* waveformOfRow(int row) const;
    vorncom::Parameter* channelOfRow(int row) const;
    vorn::String formulaOfRow(int row) const;
    bool needsNameUpgrade() const { return m_needNameUpgrade; }

    // ---- VynItemGridPanel / AppView ----
    vorn::String viewKindId() const override { return vorn::String(kViewKindId); }
    bool canApplyValueCommands() const override;
    vorn::String defaultTitle() override;
    vorn::gui::wx::Icon icon() const override;
    void serialize(vorn::Archive& archive) override;
    void defineProperties(vorn::PropertyModel& model) override;
    // Whether the refresh timer runs: only while the model has news.
    bool refreshTimerRunning() const { return m_refresh.IsRunning(); }

protected:
    void sessionChanged(Session* session) override;
    void addOwnMenuItems(vorn::gui::wx::MenuPopup& menu) override;

private:
    void onCharHookKey(wxKeyEvent& event);
    void onRowSelectionChanged();
    void onTimer(wxTimerEvent& event);
    // Starts the refresh timer while the model is dirty.
    void followChanges();

    vorn::RefCountedGuardedPtr<ParameterGridModel> m_model;
    wxTimer m_refresh;
    bool m_needNameUpgrade = false;
    bool m_freezableDefault = true;
    vorn::SignalConnection m_shown;
    vorn::SignalConnection m_selection;
};
