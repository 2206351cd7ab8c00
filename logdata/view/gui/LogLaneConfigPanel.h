#pragma once
// The page on which the user arranges a log view's lanes and the traces in
// each, and sets their display settings. It edits a copy of the view's lane
// tree and hands the whole tree back to the view after every edit, so the
// view shows each change at once; there is no apply step. GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxyColumns.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/view/gui/LogTraceTraits.h"

#include <memory>
#include <utility>
#include <vector>

class wxButton;
class wxSizer;

namespace vorn::gui::wx {
template <class T>
class DataBoundComboBox;
class CheckBox;
class ColourPicker;
class DoubleEdit;
class LabelDivider;
class RadioButton;
class TreeGrid;
}  // namespace vorn::gui::wx

namespace yev {

class ChannelPicker;
class LogViewImpl;

class LogLaneConfigPanel : public vorn::gui::wx::Panel {
public:
    LogLaneConfigPanel(wxWindow* parent, LogViewImpl* view);
    ~LogLaneConfigPanel() override;

    // Fills both trees from the view, expands every lane and selects the
    // first trace (else the first lane).
    void reloadFromView();
    // Empties both trees; the view is left without lanes.
    void clearModels();

    // ---- the edits behind the buttons ----
    void addLane();
    // Appends traces for the names to the lane of the first selected row;
    // with nothing selected each name gets a lane of its own.
    void addChannels(const std::vector<vorn::String>& names);
    void removeSelected();
    // step -1 up, +1 down; the first selected row only.
    void moveSelected(int step);
    void selectFirst();
    // The distinct channel names of the selected traces, in selection order.
    std::vector<vorn::String> selectedChannelNames() const;
    // Opens the channel properties for those names; names without a channel
    // in the view's log context are skipped.
    void showChannelProperties();

    // For hosts and tests.
    LaneTreeModel& tree() { return *m_tree; }
    vorn::gui::wx::TreeGrid* grid() const { return m_grid; }
    // Selects these nodes of the tree in the grid.
    void selectNodes(const std::vector<LaneTreeNode*>& nodes);
    const std::vector<LaneTreeNode*>& selectedLanes() const { return m_laneNodes; }
    const std::vector<LaneTreeNode*>& selectedTraces() const { return m_traceNodes; }

    struct LaneControls {
        vorn::gui::wx::LabelDivider* divider = nullptr;
        vorn::gui::wx::CheckBox* multiAxis = nullptr;
        vorn::gui::wx::RadioButton* autoRange = nullptr;
        vorn::gui::wx::RadioButton* userRange = nullptr;
        vorn::gui::wx::DoubleEdit* autoMin = nullptr;
        vorn::gui::wx::DoubleEdit* autoMax = nullptr;
        vorn::gui::wx::DoubleEdit* userMin = nullptr;
        vorn::gui::wx::DoubleEdit* userMax = nullptr;
        vorn::gui::wx::CheckBox* showLegend = nullptr;
        vorn::gui::wx::CheckBox* showLayer = nullptr;
        vorn::gui::wx::CheckBox* showDelta = nullptr;
    };
    struct ChannelControls {
        vorn::gui::wx::LabelDivider* divider = nullptr;
        ChannelPicker* picker = nullptr;
        vorn::gui::wx::ColourPicker* colour = nullptr;
        vorn::gui::wx::CheckBox* colourOverride = nullptr;
        vorn::gui::wx::CheckBox* drawAxis = nullptr;
        vorn::gui::wx::RadioButton* autoRange = nullptr;
        vorn::gui::wx::RadioButton* userRange = nullptr;
        vorn::gui::wx::DoubleEdit* autoMin = nullptr;
        vorn::gui::wx::DoubleEdit* autoMax = nullptr;
        vorn::gui::wx::DoubleEdit* userMin = nullptr;
        vorn::gui::wx::DoubleEdit* userMax = nullptr;
        vorn::gui::wx::DoubleEdit* axisHeight = nullptr;
        vorn::gui::wx::DoubleEdit* axisOffset = nullptr;
        vorn::gui::wx::DataBoundComboBox<int>* axisColumn = nullptr;
        vorn::gui::wx::CheckBox* showChartLines = nullptr;
        vorn::gui::wx::CheckBox* highlightLimits = nullptr;
        vorn::gui::wx::CheckBox* showLimitBounds = nullptr;
        wxButton* properties = nullptr;
    };
    const LaneControls& laneControls() const { return m_lane; }
    const ChannelControls& channelControls() const { return m_channel; }
    wxButton* addLaneButton() const { return m_addLane; }
    wxButton* addChannelButton() const { return m_addChannel; }
    wxButton* removeButton() const { return m_remove; }
    wxButton* upButton() const { return m_up; }
    wxButton* downButton() const { return m_down; }

    // The colour picker shows this for an unset colour.
    static constexpr const char* kFallbackColour = "#010000";

private:
    using Field = bool LogTraceInfoConfig::*;
    using Number = double LogTraceInfoConfig::*;

    wxSizer* buildLeft(wxWindow* parent);
    wxSizer* buildRight(wxWindow* parent);
    void connectControls();
    void attachHelp();

    void rebuildSelection();
    void applyToView();
    void refreshControls();
    void refreshLaneSection();
    void refreshChannelSection();
    void treeChanged();
    int lanePosition(const LaneTreeNode* lane) const;
    LaneTreeNode* firstSelectedNode();
    void expandLane(LaneTreeNode* lane);

    // Each write sets the field in every record of its list, then the view
    // takes the tree.
    template <class T>
    void writeLanes(T LogTraceInfoConfig::* field, T value);
    template <class T>
    void writeTraces(T LogTraceInfoConfig::* field, T value);
    void onChannelPicked(const vorn::String& name);
    void onColourPicked(const vorn::SmartColour& colour);
    void onAddChannels();

    // The view may go before the page.
    vorn::GuardedPtr<LogViewImpl> m_view;
    std::unique_ptr<LaneTreeModel> m_tree;
    // Filled and cleared with the working tree; kept as the view was.
    std::unique_ptr<LaneTreeModel> m_original;
    vorn::ModelProxyColumns m_columns;
    std::vector<LogTraceInfoConfig*> m_laneRecords;
    std::vector<LogTraceInfoConfig*> m_traceRecords;
    std::vector<LaneTreeNode*> m_laneNodes;
    std::vector<LaneTreeNode*> m_traceNodes;
    bool m_updating = false;

    vorn::gui::wx::TreeGrid* m_grid = nullptr;
    wxButton* m_addLane = nullptr;
    wxButton* m_addChannel = nullptr;
    wxButton* m_remove = nullptr;
    wxButton* m_up = nullptr;
    wxButton* m_down = nullptr;
    LaneControls m_lane;
    ChannelControls m_channel;
    // Help topics and their controls, gathered while building.
    std::vector<std::pair<const char*, wxWindow*>> m_help;
    std::vector<wxWindow*> m_laneSection;
    std::vector<wxWindow*> m_channelSection;
};

}  // namespace yev
