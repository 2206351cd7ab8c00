/*
 * Shows the channels of a log context in a grid over two stacked proxies: m_columns reads the
 * channels model and m_sort orders the result by column 0. Row numbers in the grid are therefore
 * rows of m_sort. selectChannel maps from the channels model up to the grid, and selectedChannels
 * maps back down through the same proxies in reverse. The OK button follows the selection through
 * updateOk, while the "none" button ends the dialog with OK and nothing selected.
 */
#include "logdata/config/gui/ChannelSelectionDialog.h"

#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"
#include "logdata/config/ChannelsModel.h"
#include "logdata/config/gui/ChannelNameCell.h"
#include "logdata/files/LogContext.h"

#include <wx/sizer.h>

namespace yev {

using vorn::ModelIndex;
using vorn::ModelSelection;
namespace gw = vorn::gui::wx;

namespace {
constexpr int kSingleRow = 1;
constexpr int kMultipleRows = 4;

void helpName(const char* id, wxWindow* window) {
    vorn::AssignHelpId(vorn::HelpIds::instance().ensure(id), window);
}
}  // namespace

ChannelSelectionDialog::ChannelSelectionDialog(wxWindow* parent, LogContext* context, int flags)
    : gw::Dialog(parent, wxString(vorn::tr("Log Channel Selection")),
                 wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
      m_context(context),
      m_flags(flags) {
    helpName("ChannelSelectionDialog", this);
    // Without a context the proxies stay without a source, but the window is still built in full.
    if (context) m_columns.setSourceModel(&context->channelsModel());
    m_sort.setSourceModel(&m_columns);
    m_sort.setSort(0, vorn::SortAscending);

    m_grid = new gw::ModelGrid(this, wxBORDER_THEME);
    m_grid->setSelectionUnit(1);
    m_grid->setSelectionMode(multipleSelection() ? kMultipleRows : kSingleRow);
    m_grid->setModel(&m_sort);
    // Names sit right of the channel-kind icon's margin.
    m_grid->setDefaultRenderer(new LogChannelSelectionCellRenderer(context), true);
    m_grid->SetMinSize(wxSize(240, 240));
    helpName("ChannelSelectionDialog/grid", m_grid);
    m_find.setGrid(m_grid->kbdFindGrid());

    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    // The OK button's best height serves as both sides of the properties button, which makes it a
    // square in line with its neighbours.
    const int side = m_ok->GetBestSize().y;
    m_properties = new gw::Button(this, gw::findPngSilently(vorn::String("properties.png")), wxString());
    m_properties->SetMinSize(wxSize(side, side));
    m_properties->SetToolTip(wxString(vorn::tr("Properties")));
    helpName("ChannelSelectionDialog/propertiesButton", m_properties);
    helpName("ChannelSelectionDialog/okButton", m_ok);
    helpName("ChannelSelectionDialog/cancelButton", m_cancel);
    // m_none stays null without AllowNone, so the layout and the binding below both test it.
    if (flags & AllowNone)
        m_none = new gw::Button(this, gw::findPngSilently(vorn::String("select-none.png")),
                                wxString(vorn::tr("&None")));

    const int u = gw::defaultSpacing();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddSpacer(u);
    buttons->Add(m_properties, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddStretchSpacer(1);
    if (m_none) {
        buttons->Add(m_none, 0, wxALIGN_CENTRE_VERTICAL);
        buttons->AddSpacer(u);
    }
    buttons->Add(m_ok, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(u);
    buttons->Add(m_cancel, 0, wxALIGN_CENTRE_VERTICAL);
    buttons->AddSpacer(u);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->AddSpacer(u);
    sizer->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, u);
    sizer->AddSpacer(u);
    sizer->Add(buttons, 0, wxEXPAND);
    sizer->AddSpacer(u);
    SetSizer(sizer);
    // The default size is given for 100 percent; at 150 percent it becomes 450 x 630.
    const int scale = gw::dpiScalePercent(this);
    SetSize(wxSize(300 * scale / 100, 420 * scale / 100));
    setGeometryKey(vorn::String("ChannelSelectionDialog/geometry"));
    CentreOnParent();

    m_grid->selectionChanged.connect([this](ModelSelection&) { updateOk(); }, this);
    m_grid->activated.connect([this](ModelIndex) { accept(); }, this);
    if (m_none)
        m_none->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            // Clearing comes before the dialog ends, so that selectedChannels returns an empty
            // list after wxID_OK. This is how "none" differs from a cancelled dialog, and it works
            // although OK itself is disabled without a selection.
            m_grid->clearSelection();
            endDialog(wxID_OK);
        });
    m_properties->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        const std::vector<vorn::String> names = selectedChannels();
        // The signal is not sent for an empty list, so its receivers can count on at least one
        // name.
        if (!names.empty()) propertiesRequested(names);
    });
    // Sets the button's first state, before the user has made a selection.
    updateOk();
}

// The grid is a child window, destroyed by the wxWidgets base class after this class's members.
// Detaching the model here keeps the grid from pointing at m_sort once that is gone.
ChannelSelectionDialog::~ChannelSelectionDialog() { m_grid->setModel(nullptr); }

void ChannelSelectionDialog::updateOk() { m_ok->Enable(!m_grid->selection().isEmpty()); }

void ChannelSelectionDialog::selectChannel(const vorn::String& name) {
    ModelIndex row;
    if (m_context) {
        const ModelIndex inModel = m_context->channelsModel().indexOf(name);
        // The proxies are passed in the order of the stack, columns first and then sort. A name
        // that is not found leaves row invalid and ends in the clearing branch below.
        if (inModel.row() >= 0) row = m_sort.mapFromSource(m_columns.mapFromSource(inModel));
    }
    if (row.row() < 0) {
        m_grid->clearSelection();
        updateOk();
        return;
    }
    ModelSelection selection;
    selection.setCurrent(ModelIndex(row.row(), -1));
    m_grid->setSelection(selection);
    m_grid->scrollToIndex(ModelIndex(row.row(), 0));
    // Called directly, so the button is right whether or not a selection set from code raises
    // selectionChanged.
    updateOk();
}

std::vector<vorn::String> ChannelSelectionDialog::selectedChannels() const {
    std::vector<vorn::String> names;
    if (!m_context) return names;
    ChannelsModel& channels = m_context->channelsModel();
    for (const ModelIndex& index : m_grid->selection()) {
        // Only the row of a selected index counts: selectChannel stores column -1, so column 0 is
        // put in its place before mapping. The sort proxy is undone first, then the column proxy.
        const ModelIndex inModel = m_columns.mapToSource(m_sort.mapToSource(ModelIndex(index.row(), 0)));
        // A row for which the model has no name is left out, so the result can be shorter than the
        // selection. The names come in the selection's order, not necessarily in that of the grid.
        if (const ChannelName* name = channels.rowName(inModel)) names.push_back(*name);
    }
    return names;
}

void ChannelSelectionDialog::setMultipleSelection(bool on) {
    // Only the one bit changes, so AllowNone survives: flags 3 become 1 when switched off. The
    // grid's mode is set along with it, to keep multipleSelection() in agreement with the grid.
    m_flags = on ? (m_flags | MultipleSelection) : (m_flags & ~MultipleSelection);
    m_grid->setSelectionMode(on ? kMultipleRows : kSingleRow);
    updateOk();
}

}  // namespace yev
