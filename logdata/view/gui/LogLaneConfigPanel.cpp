/*
 * Edits the lanes and channels of a log view through a tree on the left and property controls on
 * the right. The tree is a working copy filled from the view; an edit writes into the selected
 * nodes' records, hands the whole tree to the view and then refreshes the controls from those
 * records. rebuildSelection turns the grid's selection into lists of lane and trace nodes, which
 * the edits and refreshes share. While a refresh runs, m_updating blocks the write handlers, so
 * that showing a value is not taken for a user's edit.
 */
#include "logdata/view/gui/LogLaneConfigPanel.h"

#include "framework/core/Translator.h"
#include "framework/gui/colour/ColourPicker.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/DragValueController.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/Splitter.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/Palette.h"
#include "logdata/config/gui/ChannelPicker.h"
#include "logdata/config/gui/ChannelSelectionDialog.h"
#include "logdata/files/LogContext.h"
#include "logdata/view/gui/ChannelPropertiesDialog.h"
#include "logdata/view/gui/LogViewImpl.h"

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <string>
#include <utility>

namespace yev {

namespace gw = vorn::gui::wx;

namespace {

// Which of on and off a set of records holds: the three states of a box.
struct Tally {
    bool on = false;
    bool off = false;
    // The two flags are set independently, so true followed by false leaves both set, which means
    // mixed. With no records neither is set.
    void add(bool value) { (value ? on : off) = true; }
};

void showTally(gw::CheckBox* box, const Tally& t) {
    // An empty tally comes out as unchecked, the same as one that saw only false. Two records
    // holding true and false give the undetermined state.
    box->Set3StateValue(t.on && t.off ? wxCHK_UNDETERMINED : t.on ? wxCHK_CHECKED : wxCHK_UNCHECKED);
}

// A radio group always holds one chosen button; the hidden third member of
// the pair is chosen when neither range applies.
void showRadios(gw::RadioButton* autoButton, gw::RadioButton* userButton, const Tally& automatic) {
    // The pair reflects the records only when they agree. One automatic and one user record set
    // both flags, so neither button is on, and an empty tally ends the same way.
    const bool autoOn = automatic.on && !automatic.off;
    const bool userOn = automatic.off && !automatic.on;
    autoButton->SetValue(autoOn);
    userButton->SetValue(userOn);
    if (!autoOn && !userOn) {
        wxWindow* parent = userButton->GetParent();
        const wxWindowList& children = parent->GetChildren();
        // wxWidgets keeps children in creation order, so the node after userButton is the hidden
        // button that rangeGrid creates there. Choosing it clears the visible pair, because one
        // group has one chosen button. If another kind of window follows, the cast gives null and
        // nothing is chosen.
        auto it = children.Find(userButton);
        if (it && it->GetNext())
            if (auto* none = dynamic_cast<wxRadioButton*>(it->GetNext()->GetData())) none->SetValue(true);
    }
}

// The first value, or "{Multiple}" when a later record differs; with no
// record the edit keeps its text.
template <class Records>
void showNumber(gw::DoubleEdit* edit, const Records& records, double LogTraceInfoConfig::* field) {
    if (records.empty()) return;
    const double first = records.front()->*field;
    bool differ = false;
    // The comparison is exact, so values that differ only far behind the decimal point still count
    // as different.
    for (const LogTraceInfoConfig* r : records) differ = differ || r->*field != first;
    if (differ) {
        edit->showMultiple();
    } else {
        edit->SetHint(wxString());
        edit->setDoubleValue(first);
    }
}

gw::DoubleEdit* numberEdit(wxWindow* parent, bool readOnly, int minWidth) {
    auto* edit = new gw::DoubleEdit(parent, readOnly ? wxTE_READONLY : 0, 0.0);
    edit->SetMinSize(wxSize(minWidth, -1));
    return edit;
}

// A button that shows only its picture says what it does in its tool tip.
wxButton* iconButton(wxWindow* parent, const char* icon, const char* tip) {
    auto* button = new wxBitmapButton(parent, wxID_ANY, gw::findThemedPng(vorn::String(icon)).bundle());
    button->SetToolTip(vorn::tr(tip));
    return button;
}

// The order must match the cells array in rangeGrid, because both are read with the same index:
// entries 0 to 4 are the automatic row, 5 to 9 the user row. Index 2, for instance, is the
// automatic minimum's edit and index 7 the user minimum's.
const char* const kLaneRangeHelp[10] = {
    "LogLaneConfig/laneAutoRange",    "LogLaneConfig/laneAutoRangeMinLabel", "LogLaneConfig/laneAutoRangeMin",
    "LogLaneConfig/laneAutoRangeMaxLabel", "LogLaneConfig/laneAutoRangeMax", "LogLaneConfig/laneUserRange",
    "LogLaneConfig/laneUserRangeMinLabel", "LogLaneConfig/laneUserRangeMin", "LogLaneConfig/laneUserRangeMaxLabel",
    "LogLaneConfig/laneUserRangeMax"};
const char* const kChannelRangeHelp[10] = {
    "LogLaneConfig/channelAutoRange",   "LogLaneConfig/channelAutoMinLabel", "LogLaneConfig/channelAutoMin",
    "LogLaneConfig/channelAutoMaxLabel", "LogLaneConfig/channelAutoMax",    "LogLaneConfig/channelUserRange",
    "LogLaneConfig/channelUserMinLabel", "LogLaneConfig/channelUserMin",    "LogLaneConfig/channelUserMaxLabel",
    "LogLaneConfig/channelUserMax"};

// Dragging on the label changes the edit's value.
void joinLabel(wxWindow* label, gw::DoubleEdit* edit) {
    auto* drag = new gw::DragValueController(label, gw::DragValueController::Owned{});
    drag->setTarget(edit, edit);
}

}  // namespace

// m_tree is the working copy that the grid shows and the edits change, and m_original is a second
// tree filled from the view on reload. The view can be absent, so the methods here test m_view
// before they use it.
LogLaneConfigPanel::LogLaneConfigPanel(wxWindow* parent, LogViewImpl* view)
    : Panel(parent), m_view(view), m_tree(std::make_unique<LaneTreeModel>()),
      m_original(std::make_unique<LaneTreeModel>()) {
    wxSizer* left = buildLeft(this);
    wxSizer* right = buildRight(this);
    // The right part starts at its minimum width; the tree takes the rest.
    auto* split = new gw::SplitterLayout(this);
    split->split(left, right, 1);
    split->setSashPosition(-1, right->CalcMin().x);
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    outer->Add(split, 1, wxEXPAND | wxALL, 4);
    SetSizer(outer);
    // Help and signals come after both halves are built, since they use the control pointers that
    // the builders fill in. The reload comes last because it counts on the tree's change handler
    // being connected.
    attachHelp();
    connectControls();
    reloadFromView();
}

LogLaneConfigPanel::~LogLaneConfigPanel() {
    // The grid is a child window and is destroyed by the base class, after the members of this
    // class. It has to let go of the model here, or it would outlive the tree it points to.
    if (m_grid) m_grid->detachModel();
}

// Builds the tree above its row of buttons. The grid gets plain pointers to m_tree and m_columns,
// so both must stay in place for as long as it shows them.
wxSizer* LogLaneConfigPanel::buildLeft(wxWindow* parent) {
    auto* column = new wxBoxSizer(wxVERTICAL);
    m_grid = new gw::TreeGrid(parent, wxBORDER_THEME);
    m_grid->SetMinSize(wxSize(gw::scaleInt(this, 100), gw::scaleInt(this, 200)));
    m_grid->setModel(m_tree.get());
    m_grid->setViewModel(&m_columns);
    column->Add(m_grid, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    m_addLane = iconButton(parent, "add-lane.png", "Add Lane");
    m_addChannel = iconButton(parent, "log-channel-add.png", "Add Channels...");
    m_remove = iconButton(parent, "delete.png", "Remove");
    m_up = iconButton(parent, "arrow-up.png", "Move Up");
    m_down = iconButton(parent, "arrow-down.png", "Move Down");
    for (wxButton* b : {m_addLane, m_addChannel, m_remove, m_up, m_down}) buttons->Add(b, 0, wxRIGHT | wxTOP, 2);
    column->Add(buttons, 0);
    return column;
}

wxSizer* LogLaneConfigPanel::buildRight(wxWindow* parent) {
    // The widths are measured from sample texts in the panel's font, so the edits grow with the
    // font. The sample is the longest text meant to fit, with 8 pixels to spare.
    const int rangeWidth = GetTextExtent("99999.9999").x + 8;
    const int axisWidth = GetTextExtent("1000.0XXXX").x + 8;
    auto* column = new wxBoxSizer(wxVERTICAL);
    // label and box also enter the new control in the section passed to them. refreshControls
    // enables or disables a section as a whole, so a control left out of its list would stay
    // enabled with nothing selected.
    auto label = [&](const char* text, std::vector<wxWindow*>& section) {
        auto* l = new wxStaticText(parent, wxID_ANY, vorn::tr(text));
        section.push_back(l);
        return l;
    };
    auto box = [&](const char* text, std::vector<wxWindow*>& section) {
        // The three-state style lets showTally display a mixed selection. wxWidgets leaves the
        // third state to the program unless a further style allows the user to choose it.
        auto* b = new gw::CheckBox(parent, vorn::tr(text), wxCHK_3STATE);
        section.push_back(b);
        return b;
    };
    // ids: the help topics of the ten cells, row by row.
    auto rangeGrid = [&](gw::RadioButton*& autoButton, gw::RadioButton*& userButton, gw::DoubleEdit*& autoMin,
                         gw::DoubleEdit*& autoMax, gw::DoubleEdit*& userMin, gw::DoubleEdit*& userMax,
                         std::vector<wxWindow*>& section, const char* const* ids) {
        // Five columns hold radio button, label, minimum, label and maximum, so the ten cells make
        // two rows: the automatic range above the user range.
        auto* grid = new wxFlexGridSizer(5, 4, 4);
        // wxRB_GROUP starts a new group here, and the two radio buttons created next join it. The
        // lane's and the channel's ranges are therefore chosen independently, although their
        // buttons share one parent.
        autoButton = new gw::RadioButton(parent, vorn::tr("Auto Range"), wxRB_GROUP);
        autoMin = numberEdit(parent, true, rangeWidth);
        autoMax = numberEdit(parent, true, rangeWidth);
        userButton = new gw::RadioButton(parent, vorn::tr("User Range"));
        // Directly after the pair: showRadios finds it there.
        (new wxRadioButton(parent, wxID_ANY, wxString()))->Hide();
        userMin = numberEdit(parent, false, rangeWidth);
        userMax = numberEdit(parent, false, rangeWidth);
        for (gw::DoubleEdit* e : {autoMin, autoMax}) e->SetForegroundColour(wxColour(128, 128, 128));
        wxWindow* cells[10] = {autoButton, label("Minimum", section), autoMin, label("Maximum", section), autoMax,
                               userButton, label("Minimum", section), userMin, label("Maximum", section), userMax};
        for (int i = 0; i < 10; ++i) {
            // Columns 2 and 4 hold the edits, so these are cells 2, 4, 7 and 9, and the label of
            // each is the cell just before it. The static_cast below relies on this layout.
            const bool edit = i % 5 == 2 || i % 5 == 4;
            grid->Add(cells[i], 0, edit ? 0 : wxALIGN_CENTER_VERTICAL);
            m_help.emplace_back(ids[i], cells[i]);
            if (edit) joinLabel(cells[i - 1], static_cast<gw::DoubleEdit*>(cells[i]));
        }
        // The four labels entered the section when label() made them, so only the buttons and
        // edits are added here. The hidden radio button stays out and is never disabled.
        for (wxWindow* w : std::initializer_list<wxWindow*>{autoButton, autoMin, autoMax, userButton, userMin, userMax})
            section.push_back(w);
        return grid;
    };

    // Lane section.
    m_lane.divider = new gw::LabelDivider(parent, vorn::tr("Lane"));
    column->Add(m_lane.divider, 0, wxEXPAND | wxBOTTOM, 4);
    m_lane.multiAxis = box("Multi Axis", m_laneSection);
    column->Add(m_lane.multiAxis, 0, wxBOTTOM, 4);
    column->Add(rangeGrid(m_lane.autoRange, m_lane.userRange, m_lane.autoMin, m_lane.autoMax, m_lane.userMin,
                          m_lane.userMax, m_laneSection, kLaneRangeHelp),
                0, wxBOTTOM, 4);
    m_lane.showLegend = box("Show Legend", m_laneSection);
    m_lane.showLayer = box("Show Layer", m_laneSection);
    m_lane.showDelta = box("Show Delta", m_laneSection);
    for (gw::CheckBox* b : {m_lane.showLegend, m_lane.showLayer, m_lane.showDelta}) column->Add(b, 0, wxBOTTOM, 2);

    // Channel section.
    m_channel.divider = new gw::LabelDivider(parent, vorn::tr("Channel"));
    column->Add(m_channel.divider, 0, wxEXPAND | wxTOP | wxBOTTOM, 4);
    auto* pickRow = new wxBoxSizer(wxHORIZONTAL);
    wxStaticText* channelLabel = label("Channel", m_channelSection);
    m_help.emplace_back("LogLaneConfig/channelLabel", channelLabel);
    pickRow->Add(channelLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_channel.picker = new ChannelPicker(parent, 5);
    m_channel.picker->setLogContext(m_view.get() ? m_view->logContext() : nullptr);
    // The tree's traits get the same view's channels model. reloadFromView sets this and the
    // picker's context again, so both places must be kept in step.
    m_tree->traits.channels = m_view.get() ? m_view->channelsModel() : nullptr;
    pickRow->Add(m_channel.picker, 1, wxRIGHT, 4);
    m_channel.colour = new gw::ColourPicker(parent, wxBORDER_THEME);
    // A palette colour's reference is a settings path, not a name to read:
    // the field shows the colour itself.
    m_channel.colour->setShowHex(true);
    pickRow->Add(m_channel.colour, 0, wxRIGHT, 4);
    m_channel.colourOverride = box("Override", m_channelSection);
    pickRow->Add(m_channel.colourOverride, 0, wxALIGN_CENTER_VERTICAL);
    m_channelSection.push_back(m_channel.picker);
    m_channelSection.push_back(m_channel.colour);
    column->Add(pickRow, 0, wxEXPAND | wxBOTTOM, 4);
    m_channel.drawAxis = box("Draw Axis", m_channelSection);
    column->Add(m_channel.drawAxis, 0, wxBOTTOM, 4);
    column->Add(rangeGrid(m_channel.autoRange, m_channel.userRange, m_channel.autoMin, m_channel.autoMax,
                          m_channel.userMin, m_channel.userMax, m_channelSection, kChannelRangeHelp),
                0, wxBOTTOM, 4);
    auto* axis = new wxFlexGridSizer(3, 4, 4);
    m_channel.axisHeight = numberEdit(parent, false, axisWidth);
    // Height and offset are percentages, written to percentMul and percentOffset. The height runs
    // from 0 to 1000, while the offset may also be negative, down to -1000.
    m_channel.axisHeight->setMinimum(0);
    m_channel.axisHeight->setMaximum(1000);
    m_channel.axisOffset = numberEdit(parent, false, axisWidth);
    m_channel.axisOffset->setMinimum(-1000);
    m_channel.axisOffset->setMaximum(1000);
    m_channel.axisColumn = new gw::DataBoundComboBox<int>(parent, wxCB_READONLY);
    // The entry's data value is what reaches axisColumn: -1 stands for Auto and the entries after
    // it for the columns 0 to 99. Position and value are therefore one apart, with column 0 at
    // position 1.
    m_channel.axisColumn->Append(vorn::tr("Auto"), -1);
    for (int i = 0; i < 100; ++i) m_channel.axisColumn->Append(vorn::String::Format("%d", i), i);
    m_channel.axisColumn->SetMinSize(wxSize(axisWidth, -1));
    wxStaticText* heightLabel = label("Axis Height", m_channelSection);
    wxStaticText* offsetLabel = label("Axis Offset", m_channelSection);
    wxStaticText* columnLabel = label("Axis Column", m_channelSection);
    joinLabel(heightLabel, m_channel.axisHeight);
    joinLabel(offsetLabel, m_channel.axisOffset);
    axis->Add(heightLabel, 0, wxALIGN_CENTER_VERTICAL);
    axis->Add(m_channel.axisHeight);
    axis->Add(label("%", m_channelSection), 0, wxALIGN_CENTER_VERTICAL);
    axis->Add(offsetLabel, 0, wxALIGN_CENTER_VERTICAL);
    axis->Add(m_channel.axisOffset);
    axis->Add(label("%", m_channelSection), 0, wxALIGN_CENTER_VERTICAL);
    axis->Add(columnLabel, 0, wxALIGN_CENTER_VERTICAL);
    axis->Add(m_channel.axisColumn);
    m_help.emplace_back("LogLaneConfig/channelAxisHeightLabel", heightLabel);
    m_help.emplace_back("LogLaneConfig/channelAxisHeight", m_channel.axisHeight);
    m_help.emplace_back("LogLaneConfig/channelAxisOffsetLabel", offsetLabel);
    m_help.emplace_back("LogLaneConfig/channelAxisOffset", m_channel.axisOffset);
    m_help.emplace_back("LogLaneConfig/channelAxisColumnLabel", columnLabel);
    m_help.emplace_back("LogLaneConfig/channelAxisColumn", m_channel.axisColumn);
    // The column box has no percent sign after it, so a spacer fills the ninth cell and completes
    // the third row.
    axis->AddSpacer(0);
    for (wxWindow* w : std::initializer_list<wxWindow*>{m_channel.axisHeight, m_channel.axisOffset, m_channel.axisColumn})
        m_channelSection.push_back(w);
    column->Add(axis, 0, wxBOTTOM, 4);
    m_channel.showChartLines = box("Show Chart Lines", m_channelSection);
    m_channel.highlightLimits = box("Highlight Out Of Limits", m_channelSection);
    m_channel.showLimitBounds = box("Show Limit Bounds", m_channelSection);
    for (gw::CheckBox* b : {m_channel.showChartLines, m_channel.highlightLimits, m_channel.showLimitBounds})
        column->Add(b, 0, wxBOTTOM, 2);
    m_channel.properties = new wxButton(parent, wxID_ANY, vorn::tr("Channel Properties"));
    m_channel.properties->SetBitmap(gw::findThemedPng(vorn::String("properties.png")).bundle());
    m_channelSection.push_back(m_channel.properties);
    column->Add(m_channel.properties, 0, wxTOP, 4);
    return column;
}

// Adds the remaining controls to m_help, which already holds the range cells and axis fields from
// buildRight, and then assigns the topics in one pass. It is meant to run once, since a second
// call would append the named controls again.
void LogLaneConfigPanel::attachHelp() {
    const std::pair<const char*, wxWindow*> named[] = {
        {"LogLaneConfig/laneDivider", m_lane.divider},
        {"LogLaneConfig/channelDivider", m_channel.divider},
        {"LogLaneConfig/addLane", m_addLane},
        {"LogLaneConfig/addChannel", m_addChannel},
        {"LogLaneConfig/removeSelected", m_remove},
        {"LogLaneConfig/moveUp", m_up},
        {"LogLaneConfig/moveDown", m_down},
        {"LogLaneConfig/laneShowLegend", m_lane.showLegend},
        {"LogLaneConfig/laneShowLayer", m_lane.showLayer},
        {"LogLaneConfig/laneShowDelta", m_lane.showDelta},
        {"LogLaneConfig/laneMultiAxis", m_lane.multiAxis},
        {"LogLaneConfig/channelPicker", m_channel.picker},
        {"LogLaneConfig/channelColour", m_channel.colour},
        {"LogLaneConfig/channelColourOverride", m_channel.colourOverride},
        {"LogLaneConfig/channelDrawAxis", m_channel.drawAxis},
        {"LogLaneConfig/channelShowChartLines", m_channel.showChartLines},
        {"LogLaneConfig/channelHighlightLimits", m_channel.highlightLimits},
        {"LogLaneConfig/channelShowLimitBounds", m_channel.showLimitBounds},
        {"LogLaneConfig/channelProperties", m_channel.properties},
    };
    for (const auto& [id, window] : named) m_help.emplace_back(id, window);
    for (const auto& [id, window] : m_help) {
        if (!window) continue;
        // A help topic without a tip of its own leaves the control's tip.
        const wxString ownTip = window->GetToolTipText();
        // The id is made known to the help registry before it is assigned to the window.
        vorn::HelpIds::instance().ensure(id);
        vorn::AssignHelpId(std::string(id), window);
        if (window->GetToolTipText().empty() && !ownTip.empty()) window->SetToolTip(ownTip);
    }
}

void LogLaneConfigPanel::connectControls() {
    // A change of the tree's data leads to treeChanged, which passes the tree on to the view. Code
    // that alters nodes directly must therefore notify the model, or else call applyToView itself
    // as the write methods do.
    m_tree->dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { treeChanged(); }, this);
    // A new selection only changes what the controls show. Nothing is applied to the view on this
    // path.
    m_grid->selectionChanged.connect(
        [this](vorn::ModelSelection&) {
            rebuildSelection();
            refreshControls();
        },
        this);
    // Ranges and global colours come from the channels model, so its changes refresh the controls.
    // The tree itself is left as it is.
    if (m_view.get())
        if (ChannelsModel* channels = m_view->channelsModel())
            channels->dataChanged->connect([this](const vorn::ModelSelection&, const vorn::Model*) { refreshControls(); },
                                           this);

    m_addLane->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addLane(); });
    m_addChannel->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAddChannels(); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { removeSelected(); });
    m_up->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { moveSelected(-1); });
    m_down->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { moveSelected(1); });

    using C = LogTraceInfoConfig;
    // The member pointer says which setting a box edits, so one handler form serves the four lane
    // boxes. A click on a mixed box gives the same value to each selected lane.
    auto laneBox = [this](gw::CheckBox* box, bool C::* field) {
        box->toggled.connect([this, field](bool on) { writeLanes(field, on); }, this);
    };
    laneBox(m_lane.multiAxis, &C::multiAxis);
    laneBox(m_lane.showLegend, &C::showLegend);
    laneBox(m_lane.showLayer, &C::showLayerLegend);
    laneBox(m_lane.showDelta, &C::showDeltaLegend);
    // Choosing a range of its own gives the lane one axis for all traces.
    auto laneRange = [this](bool automatic) {
        writeLanes(&C::autoMinMax, automatic);
        writeLanes(&C::multiAxis, false);
    };
    m_lane.autoRange->clicked.connect([laneRange] { laneRange(true); }, this);
    m_lane.userRange->clicked.connect([laneRange] { laneRange(false); }, this);
    auto laneUser = [this](gw::DoubleEdit* edit, double C::* field) {
        // Typing a limit also switches the lane to its user range with a single axis. Entering 50
        // as maximum stores userMaximum = 50 first and only then clears autoMinMax, so the limit
        // is in place when the range takes effect. Each of the three writes applies the tree to
        // the view.
        edit->numberChanged.connect(
            [this, field](double v) {
                writeLanes(field, v);
                writeLanes(&C::autoMinMax, false);
                writeLanes(&C::multiAxis, false);
            },
            this);
    };
    laneUser(m_lane.userMin, &C::userMinimum);
    laneUser(m_lane.userMax, &C::userMaximum);

    auto traceBox = [this](gw::CheckBox* box, bool C::* field) {
        box->toggled.connect([this, field](bool on) { writeTraces(field, on); }, this);
    };
    traceBox(m_channel.colourOverride, &C::colourOverride);
    traceBox(m_channel.drawAxis, &C::drawAxis);
    traceBox(m_channel.showChartLines, &C::drawHLines);
    traceBox(m_channel.highlightLimits, &C::drawAlarms);
    traceBox(m_channel.showLimitBounds, &C::drawAlarmBounds);
    m_channel.autoRange->clicked.connect([this] { writeTraces(&C::autoMinMax, true); }, this);
    m_channel.userRange->clicked.connect([this] { writeTraces(&C::autoMinMax, false); }, this);
    auto traceUser = [this](gw::DoubleEdit* edit, double C::* field) {
        // As with the lane's limits, a typed value turns the automatic range off after it has been
        // stored. The lane's multiAxis setting is not touched here.
        edit->numberChanged.connect(
            [this, field](double v) {
                writeTraces(field, v);
                writeTraces(&C::autoMinMax, false);
            },
            this);
    };
    traceUser(m_channel.userMin, &C::userMinimum);
    traceUser(m_channel.userMax, &C::userMaximum);
    m_channel.axisHeight->numberChanged.connect([this](double v) { writeTraces(&C::percentMul, v); }, this);
    m_channel.axisOffset->numberChanged.connect([this](double v) { writeTraces(&C::percentOffset, v); }, this);
    // The value type is deduced from both the field and the argument, and the two must agree
    // exactly, hence the cast to the field's own type.
    m_channel.axisColumn->valueChanged.connect([this](int value) { writeTraces(&C::axisColumn, int32_t(value)); },
                                               this);
    m_channel.properties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { showChannelProperties(); });
    m_channel.picker->channelChanged.connect([this](vorn::String name) { onChannelPicked(name); }, this);
    m_channel.colour->changed.connect([this](const vorn::SmartColour& c) { onColourPicked(c); }, this);
}

// ---- the trees ----

void LogLaneConfigPanel::reloadFromView() {
    // The lists made by rebuildSelection hold plain pointers into the tree's nodes, so the
    // selection is dropped before the tree is filled anew.
    m_grid->clearSelection();
    // The view may have joined another log context since the page was made.
    m_channel.picker->setLogContext(m_view.get() ? m_view->logContext() : nullptr);
    m_tree->traits.channels = m_view.get() ? m_view->channelsModel() : nullptr;
    if (m_view.get()) {
        m_view->fillLaneTree(*m_original);
        // The view's notification of the working tree applies it back.
        m_view->fillLaneTree(*m_tree);
    } else {
        // Without a view the tree keeps its nodes, but its listeners are still told, so the grid
        // and the controls are brought up to date.
        m_tree->notifyAllChanged();
    }
    m_grid->setAllExpanded(true);
    refreshControls();
    selectFirst();
}

void LogLaneConfigPanel::clearModels() {
    // Children are taken from the end, so the indexes of those still waiting do not shift. Each
    // tree is notified once it is empty, and the notice for m_tree takes the same path through
    // treeChanged as other changes to it.
    for (LaneTreeModel* tree : {m_original.get(), m_tree.get()}) {
        LaneTreeNode* root = tree->root.get();
        while (root->childCount() > 0) root->removeChildAt(root->childCount() - 1, tree);
        tree->notifyAllChanged();
    }
}

void LogLaneConfigPanel::treeChanged() {
    // The change may have removed nodes that the lists still point to. They are rebuilt before
    // applyToView, whose refresh reads through those pointers.
    rebuildSelection();
    applyToView();
}

void LogLaneConfigPanel::applyToView() {
    // The view receives the complete tree, not only the changed record. The refresh that follows
    // shows the values the records hold after the view has taken them.
    if (m_view.get()) m_view->applyLaneTree(*m_tree);
    refreshControls();
}

void LogLaneConfigPanel::rebuildSelection() {
    // The node and record lists run in parallel: entry i of m_laneRecords is the value inside
    // entry i of m_laneNodes, and the same holds for traces. The pointers do not own the nodes, so
    // the lists must be rebuilt after nodes are removed.
    m_laneRecords.clear();
    m_traceRecords.clear();
    m_laneNodes.clear();
    m_traceNodes.clear();
    auto addLane = [this](LaneTreeNode* lane) {
        // Several selected channels can share a lane, which must be listed once. With channels x
        // and y of one lane selected, there are two traces but a single lane, and the panel shows
        // it as one lane.
        if (std::find(m_laneNodes.begin(), m_laneNodes.end(), lane) != m_laneNodes.end()) return;
        m_laneNodes.push_back(lane);
        m_laneRecords.push_back(&lane->value);
    };
    const vorn::ModelSelection selection = m_grid->selectionIn(m_tree.get());
    for (const vorn::ModelIndex& index : selection) {
        LaneTreeNode* node = m_tree->itemNode(index);
        if (!node) continue;
        // Kind 0 marks a trace and other kinds a lane. A selected trace brings its lane along, so
        // the lane controls work for it too; a selected lane does not bring its traces, and the
        // channel controls then stay disabled.
        if (node->value.kind != 0) {
            addLane(node);
        } else if (std::find(m_traceNodes.begin(), m_traceNodes.end(), node) == m_traceNodes.end()) {
            m_traceNodes.push_back(node);
            m_traceRecords.push_back(&node->value);
            if (node->parent && node->parent != m_tree->root.get()) addLane(node->parent);
        }
    }
}

// The position counts from 0 among the root's children; the section title adds 1 for display.
int LogLaneConfigPanel::lanePosition(const LaneTreeNode* lane) const { return m_tree->root->indexOf(lane); }

LaneTreeNode* LogLaneConfigPanel::firstSelectedNode() {
    // The result is the first node in the selection's own order, which need not be the one clicked
    // last. Adding, removing and moving start from this node even when several are selected.
    const vorn::ModelSelection selection = m_grid->selectionIn(m_tree.get());
    for (const vorn::ModelIndex& index : selection)
        if (LaneTreeNode* node = m_tree->itemNode(index)) return node;
    return nullptr;
}

void LogLaneConfigPanel::selectNodes(const std::vector<LaneTreeNode*>& nodes) {
    vorn::ModelSelection selection;
    for (LaneTreeNode* node : nodes) {
        vorn::ModelIndex index = m_tree->indexOfNode(node);
        // Nodes for which the tree has no valid index are skipped, so the resulting selection can
        // be smaller than the list passed in.
        if (!index.isInvalid()) selection.add(index);
    }
    m_grid->setSelectionFrom(selection, m_tree.get());
    // The lists and controls are updated here directly, so they are right on return whether or not
    // the grid reports the new selection.
    rebuildSelection();
    refreshControls();
}

void LogLaneConfigPanel::expandLane(LaneTreeNode* lane) {
    // Null and the root are ignored, so callers can pass a node's parent without checking that it
    // is a lane.
    if (lane && lane != m_tree->root.get()) m_grid->setRootExpanded(m_tree->indexOfNode(lane), true);
}

// ---- refresh ----

void LogLaneConfigPanel::refreshControls() {
    // The old flag is restored instead of being cleared, because refreshes can nest. If an inner
    // one set it to false, the outer one would go on filling controls with the write handlers
    // active, and a value shown for the first record could be written to the others.
    const bool was = m_updating;
    m_updating = true;
    refreshLaneSection();
    refreshChannelSection();
    rebuildSelection();
    const bool lanes = !m_laneRecords.empty();
    const bool traces = !m_traceRecords.empty();
    m_lane.divider->Enable(lanes);
    for (wxWindow* w : m_laneSection) w->Enable(lanes);
    m_channel.divider->Enable(traces);
    for (wxWindow* w : m_channelSection) w->Enable(traces);
    // The section titles have changed with the selection and may need a different width.
    Layout();
    m_updating = was;
}

void LogLaneConfigPanel::refreshLaneSection() {
    if (m_laneNodes.empty())
        m_lane.divider->SetLabel(vorn::tr("No Lanes Selected"));
    else if (m_laneNodes.size() == 1)
        m_lane.divider->SetLabel(vorn::tr("Lane %0").arg(lanePosition(m_laneNodes.front()) + 1));
    else
        m_lane.divider->SetLabel(vorn::tr("Multiple Lanes"));

    ChannelsModel* channels = m_view.get() ? m_view->channelsModel() : nullptr;
    for (LaneTreeNode* lane : m_laneNodes) {
        // A lane without channels has no range to gather and keeps its previous channelMinimum and
        // channelMaximum.
        if (lane->children.empty()) continue;
        double low = 0, high = 0;
        bool first = true;
        for (const auto& trace : lane->children) {
            // The lane's range covers all its traces, selected or not, so each is brought up to
            // date first.
            trace->value.updateRange(channels);
            // A trace's limits may be stored in reverse, so they are sorted before they are
            // merged. Traces of 10 to 0 and 5 to 20 become 0 to 10 and 5 to 20, and the lane gets
            // 0 to 20.
            const double a = std::min(trace->value.minimum, trace->value.maximum);
            const double b = std::max(trace->value.minimum, trace->value.maximum);
            // The first trace replaces the initial zeros instead of being merged with them. A
            // single trace from 5 to 20 thus gives a low of 5, not 0.
            low = first ? a : std::min(low, a);
            high = first ? b : std::max(high, b);
            first = false;
        }
        lane->value.channelMinimum = low;
        lane->value.channelMaximum = high;
    }

    Tally multi, automatic, legend, layer, delta;
    for (const LogTraceInfoConfig* r : m_laneRecords) {
        multi.add(r->multiAxis);
        automatic.add(r->autoMinMax);
        legend.add(r->showLegend);
        layer.add(r->showLayerLegend);
        delta.add(r->showDeltaLegend);
    }
    showTally(m_lane.multiAxis, multi);
    showRadios(m_lane.autoRange, m_lane.userRange, automatic);
    showNumber(m_lane.autoMin, m_laneRecords, &LogTraceInfoConfig::channelMinimum);
    showNumber(m_lane.autoMax, m_laneRecords, &LogTraceInfoConfig::channelMaximum);
    showNumber(m_lane.userMin, m_laneRecords, &LogTraceInfoConfig::userMinimum);
    showNumber(m_lane.userMax, m_laneRecords, &LogTraceInfoConfig::userMaximum);
    showTally(m_lane.showLegend, legend);
    showTally(m_lane.showLayer, layer);
    showTally(m_lane.showDelta, delta);
}

void LogLaneConfigPanel::refreshChannelSection() {
    if (m_traceRecords.empty())
        m_channel.divider->SetLabel(vorn::tr("No Channels Selected"));
    else if (m_traceRecords.size() == 1)
        m_channel.divider->SetLabel(m_traceRecords.front()->channel);
    else
        m_channel.divider->SetLabel(vorn::tr("Multiple Channels"));

    ChannelsModel* channels = m_view.get() ? m_view->channelsModel() : nullptr;
    // Colours and ranges are renewed before the tallies, because the code below reads
    // globalColourApplies, globalColour and the channel limits from these records. Without a
    // channels model the colour step is skipped.
    for (LogTraceInfoConfig* r : m_traceRecords) {
        if (channels) r->resolveGlobalColour(*channels);
        r->updateRange(channels);
    }

    Tally override, automatic, chartLines, drawAxis, limits, bounds, global;
    for (const LogTraceInfoConfig* r : m_traceRecords) {
        override.add(r->colourOverride);
        automatic.add(r->autoMinMax);
        chartLines.add(r->drawHLines);
        drawAxis.add(r->drawAxis);
        limits.add(r->drawAlarms);
        bounds.add(r->drawAlarmBounds);
        global.add(r->globalColourApplies);
    }
    showTally(m_channel.colourOverride, override);
    showRadios(m_channel.autoRange, m_channel.userRange, automatic);
    showNumber(m_channel.autoMin, m_traceRecords, &LogTraceInfoConfig::channelMinimum);
    showNumber(m_channel.autoMax, m_traceRecords, &LogTraceInfoConfig::channelMaximum);
    showNumber(m_channel.userMin, m_traceRecords, &LogTraceInfoConfig::userMinimum);
    showNumber(m_channel.userMax, m_traceRecords, &LogTraceInfoConfig::userMaximum);
    showNumber(m_channel.axisHeight, m_traceRecords, &LogTraceInfoConfig::percentMul);
    showNumber(m_channel.axisOffset, m_traceRecords, &LogTraceInfoConfig::percentOffset);

    gw::DataBoundComboBox<int>* axisColumn = m_channel.axisColumn;
    axisColumn->setHint(vorn::String());
    // Position -1 means that no entry is chosen, unlike the data value -1, which is the Auto
    // entry. The box thus starts blank and stays so when no trace is selected.
    axisColumn->SetSelection(-1);
    if (!m_traceRecords.empty()) {
        const int32_t first = m_traceRecords.front()->axisColumn;
        bool same = true;
        for (const LogTraceInfoConfig* r : m_traceRecords) same = same && r->axisColumn == first;
        if (!same)
            axisColumn->showMultiple();
        else
            axisColumn->setValue(first);
    }
    showTally(m_channel.showChartLines, chartLines);
    showTally(m_channel.drawAxis, drawAxis);
    showTally(m_channel.highlightLimits, limits);
    showTally(m_channel.showLimitBounds, bounds);

    vorn::String name;
    bool namesDiffer = false;
    if (!m_traceRecords.empty()) {
        name = m_traceRecords.front()->channel;
        // Names are compared with the first record's. When they differ, the picker is marked as
        // multiple and gets an empty name, so it does not display one channel's name for the whole
        // group.
        for (const LogTraceInfoConfig* r : m_traceRecords) namesDiffer = namesDiffer || r->channel != name;
    }
    m_channel.picker->setMultiple(namesDiffer);
    m_channel.picker->setChannel(namesDiffer ? vorn::String() : name);

    // The colour shown: one the traces agree on, else unset.
    const Palette* palette = m_view.get() ? m_view->palette() : nullptr;
    auto paletteColour = [&](const LaneTreeNode* node) {
        // The palette colour follows the trace's place in its lane: the third channel has row 2
        // and gets palette entry 2. The row is kept at 0 or above because it is cast to an
        // unsigned index.
        const int row = node->parent ? node->parent->indexOf(node) : 0;
        return palette ? palette->colour(static_cast<uint32_t>(std::max(0, row)), 0) : vorn::SmartColour();
    };
    auto agree = [](const std::vector<vorn::SmartColour>& colours) {
        for (const vorn::SmartColour& c : colours)
            if (c.value() != colours.front().value() || c.isSet() != colours.front().isSet()) return false;
        return !colours.empty();
    };
    std::vector<vorn::SmartColour> shown, effective;
    for (const LaneTreeNode* node : m_traceNodes) {
        const LogTraceInfoConfig& r = node->value;
        // Two lists are kept. effective picks a colour for each trace by itself: the global colour
        // where it applies, else the user's where overridden, else the palette's. shown follows
        // the settings of the whole selection and feeds the colour field.
        effective.push_back(r.globalColourApplies ? r.globalColour
                            : r.colourOverride    ? r.userColour
                                                  : paletteColour(node));
        if (override.on && !override.off)
            shown.push_back(r.userColour);
        else if (!override.on && global.on && !global.off)
            shown.push_back(r.globalColour);
        else if (!override.on && !global.on)
            shown.push_back(paletteColour(node));
    }
    // When the override or global settings are mixed, shown can stay empty, and the size check
    // then rejects it. With one of two traces overridden, shown has 0 entries against 2 nodes, and
    // the field gets the fallback colour.
    const bool consistent = !m_traceNodes.empty() && shown.size() == m_traceNodes.size() && agree(shown);
    m_channel.colour->setColour(consistent ? shown.front() : vorn::SmartColour(kFallbackColour));
    // The multiple mark depends on the effective colours, not on the settings. Two channels on
    // palette rows with different colours are marked as multiple although both simply use the
    // palette.
    m_channel.colour->setMultiple(!effective.empty() && !agree(effective));
}

// ---- edits ----

template <class T>
void LogLaneConfigPanel::writeLanes(T LogTraceInfoConfig::* field, T value) {
    // A control being filled by a refresh may report a change, which must not reach the records.
    // Past this check, the value goes to each selected lane and the tree is applied once.
    if (m_updating) return;
    for (LogTraceInfoConfig* r : m_laneRecords) r->*field = value;
    applyToView();
}

template <class T>
void LogLaneConfigPanel::writeTraces(T LogTraceInfoConfig::* field, T value) {
    // The same check as for lanes guards the traces. With no trace selected the loop does nothing,
    // but the tree is still applied to the view.
    if (m_updating) return;
    for (LogTraceInfoConfig* r : m_traceRecords) r->*field = value;
    applyToView();
}

// With several traces selected, they all take the picked channel's name. A report caused by
// refreshChannelSection setting the picker is dropped in writeTraces.
void LogLaneConfigPanel::onChannelPicked(const vorn::String& name) { writeTraces(&LogTraceInfoConfig::channel, name); }

void LogLaneConfigPanel::onColourPicked(const vorn::SmartColour& colour) {
    // The loop below writes to the records directly, past the check in writeTraces, so the flag
    // has to be tested here too.
    if (m_updating) return;
    // Picking the default colour only turns the override off. The stored user colour stays in the
    // record and is there again when the override box is ticked.
    if (colour.isDefault()) {
        writeTraces(&LogTraceInfoConfig::colourOverride, false);
        return;
    }
    // The colour is stored and applied before the override is switched on, so the override never
    // takes effect with the previous user colour.
    for (LogTraceInfoConfig* r : m_traceRecords) r->userColour.assign(colour);
    applyToView();
    writeTraces(&LogTraceInfoConfig::colourOverride, true);
}

void LogLaneConfigPanel::addLane() {
    // A new node serves as a lane as it is; addChannels has to set kind 0 to make one a trace.
    vorn::RCPtr<LaneTreeNode> lane(new LaneTreeNode());
    m_tree->appendNode(lane);
    selectNodes({lane.get()});
}

void LogLaneConfigPanel::onAddChannels() {
    ChannelSelectionDialog dialog(this, m_view.get() ? m_view->logContext() : nullptr, 0);
    if (dialog.ShowModal() != wxID_OK) return;
    addChannels(dialog.selectedChannels());
}

void LogLaneConfigPanel::addChannels(const std::vector<vorn::String>& names) {
    // The target is the selected lane, or the lane of a selected channel. With nothing selected it
    // stays null, and each name gets a new lane of its own: adding a and b then makes two lanes,
    // whereas with a lane selected both are appended to it.
    LaneTreeNode* target = firstSelectedNode();
    if (target && target->value.kind == 0) target = target->parent;
    if (target == m_tree->root.get()) target = nullptr;
    std::vector<LaneTreeNode*> added;
    for (const vorn::String& name : names) {
        if (name.empty()) continue;
        LaneTreeNode* lane = target;
        if (!lane) lane = m_tree->appendNode(vorn::RCPtr<LaneTreeNode>(new LaneTreeNode())).get();
        vorn::RCPtr<LaneTreeNode> trace(new LaneTreeNode());
        // Kind and name are set before the node joins the tree, so a listener told of the append
        // meets a finished trace and not a lane without a name.
        trace->value.kind = 0;
        trace->value.channel = name;
        m_tree->appendNode(trace, lane);
        expandLane(lane);
        added.push_back(trace.get());
    }
    // If no name was usable, the earlier selection is left alone.
    if (!added.empty()) selectNodes(added);
}

void LogLaneConfigPanel::removeSelected() {
    LaneTreeNode* node = firstSelectedNode();
    if (!node) return;
    // This reference keeps the node alive until the method ends, even after the tree has let go of
    // it. The selection is cleared before the removal so that it does not refer to a node that has
    // left the tree.
    vorn::RCPtr<LaneTreeNode> keep(node);
    m_grid->clearSelection();
    m_tree->removeNode(node);
    m_tree->notifyAllChanged();
}

void LogLaneConfigPanel::moveSelected(int step) {
    // The counted pointer carries the node through a move between lanes, where it belongs to no
    // parent for a moment.
    vorn::RCPtr<LaneTreeNode> node(firstSelectedNode());
    if (!node || !node->parent) return;
    wxWindowUpdateLocker freeze(this);
    LaneTreeNode* parent = node->parent;
    const int at = parent->indexOf(node.get());
    const int to = at + step;
    // A neighbour in the direction of step exists, so the two siblings trade places. This serves
    // lanes under the root and channels within a lane alike.
    if (to >= 0 && to < parent->childCount()) {
        std::swap(parent->children[static_cast<std::size_t>(at)], parent->children[static_cast<std::size_t>(to)]);
    } else {
        // At the end of its siblings a lane stays where it is, while a channel passes on to the
        // neighbouring lane. The lane it leaves remains in the tree even if it is now empty.
        if (node->value.kind != 0 || parent == m_tree->root.get()) return;
        LaneTreeNode* root = m_tree->root.get();
        const int lane = root->indexOf(parent) + step;
        if (lane < 0 || lane >= root->childCount()) return;
        LaneTreeNode* next = root->children[static_cast<std::size_t>(lane)].get();
        parent->removeChildAt(at);
        // Going down, the channel becomes the first of the next lane: with lanes {x, y} and {z},
        // moving y down gives {x} and {y, z}. Going up passes -1 as the position instead.
        next->insertChild(step < 0 ? -1 : 0, node);
    }
    m_grid->clearSelection();
    // The children were rearranged directly, so the model is notified once for the finished move.
    // The old selection is cleared before that, as it was made for the former positions.
    m_tree->notifyAllChanged();
    expandLane(node->value.kind != 0 ? node.get() : node->parent);
    // Selecting the moved node again lets repeated clicks carry the same node further, and
    // expanding its lane first keeps it visible.
    selectNodes({node.get()});
}

std::vector<vorn::String> LogLaneConfigPanel::selectedChannelNames() const {
    std::vector<vorn::String> names;
    // Two traces may show the same channel, so names are gathered without repeats in selection
    // order. Records named a, empty, b and a yield a and b.
    for (const LogTraceInfoConfig* r : m_traceRecords)
        if (!r->channel.empty() && std::find(names.begin(), names.end(), r->channel) == names.end())
            names.push_back(r->channel);
    return names;
}

void LogLaneConfigPanel::showChannelProperties() {
    LogContext* context = m_view.get() ? m_view->logContext() : nullptr;
    // Without a view or its log context there is nothing to look the names up in, so the button
    // has no effect.
    if (!context) return;
    ChannelPropertiesDialog::openForNames(*context, this, selectedChannelNames());
}

void LogLaneConfigPanel::selectFirst() {
    const auto& lanes = m_tree->root->children;
    // A channel is preferred to a lane because it fills both sections, as rebuildSelection adds
    // its lane. Empty lanes are passed over; only if no lane has a channel is the first lane
    // selected, and an empty tree gets no selection.
    for (const auto& lane : lanes)
        if (!lane->children.empty()) {
            selectNodes({lane->children.front().get()});
            return;
        }
    if (!lanes.empty()) selectNodes({lanes.front().get()});
}

}  // namespace yev
