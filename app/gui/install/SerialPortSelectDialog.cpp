/*
 * Lists the serial ports that vorn::SerialEnum reports in a two-column grid and gives the chosen
 * row back as a device path. Both constructors run build first, which makes the model, the grid
 * and the buttons, and then fill, which needs all of them. Model and grid are tied together by row
 * number: selectDevice turns a path into a row, and selectedDevice turns the selected row back
 * into a path.
 */
#include "app/gui/install/SerialPortSelectDialog.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>

using vorn::String;
namespace gw = vorn::gui::wx;

SerialPortEnumTraits::SerialPortEnumTraits() {
    addColumn(vorn::tr("Name")).displayTextFunction = [](const vorn::SerialEnum::PortEntry& e) { return e.name; };
    addColumn(vorn::tr("Device")).displayTextFunction = [](const vorn::SerialEnum::PortEntry& e) { return e.path; };
}

// The column numbers follow the order of the addColumn calls in the constructor, so a column moved
// there has to move here too. A column outside 0 and 1 gives an empty text.
String SerialPortEnumTraits::getDisplayText(const vorn::SerialEnum::PortEntry& entry, int column) const {
    if (column == 0) return entry.name;
    if (column == 1) return entry.path;
    return String();
}

namespace {

// An unreadable port list leaves the dialog empty.
template <class F>
std::vector<vorn::SerialEnum::PortEntry> portsOrNone(F list) {
    // Only SerialEnumException ends up as an empty list; anything else thrown by the enumeration
    // leaves the dialog's constructor.
    try {
        return list();
    } catch (const vorn::SerialEnumException&) {
        return {};
    }
}

}  // namespace

SerialPortSelectDialog::SerialPortSelectDialog(wxWindow* parent)
    : gw::Dialog(parent, vorn::tr("Select Serial Port"), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    build();
    fill(portsOrNone([] { return vorn::SerialEnum::enumerate(); }));
}

SerialPortSelectDialog::SerialPortSelectDialog(wxWindow* parent, const std::string& sysfsClass,
                                               const std::string& devFolder)
    : gw::Dialog(parent, vorn::tr("Select Serial Port"), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    build();
    fill(portsOrNone([&] { return vorn::SerialEnum::enumerate(sysfsClass, devFolder); }));
}

// m_ports is destroyed with the members, but the grid is a child window that the wxWidgets base
// class deletes later. Detaching keeps the grid from holding a pointer to a freed model in
// between.
SerialPortSelectDialog::~SerialPortSelectDialog() { m_grid->detachModel(); }

void SerialPortSelectDialog::build() {
    m_ports = std::make_unique<Model>();
    m_gridFrame = std::make_unique<gw::GenericModelEditor>();
    auto* grid = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->setSelectionUnit(1);
    m_grid = grid;
    wxSizer* gridSizer = m_gridFrame->build(this, grid, gw::GenericModelEditor::ShowHeader);
    m_ok = gw::createOkButton(this);
    m_cancel = gw::createCancelButton(this);
    registerHelp();

    const int gap = gw::defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(gridSizer, 1, wxEXPAND | wxALL, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, gap);
    buttons->Add(m_cancel, 0);
    main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(main);
}

void SerialPortSelectDialog::fill(const std::vector<vorn::SerialEnum::PortEntry>& entries) {
    for (const vorn::SerialEnum::PortEntry& entry : entries) m_ports->insert(m_ports->count(), entry);
    m_gridFrame->setModel(m_ports.get());
    // Activating a row accepts the dialog without a press of the OK button.
    m_grid->activated.connect([this](vorn::ModelIndex) { accept(); }, this);
    SetSize(wxSize(320, 480));
}

void SerialPortSelectDialog::registerHelp() {
    // The program's help resources name these; a test program has none.
    const std::pair<const char*, wxWindow*> topics[] = {{"SerialPortSelectDialog/list", m_grid},
                                                        {"SerialPortSelectDialog/okButton", m_ok},
                                                        {"SerialPortSelectDialog/cancelButton", m_cancel}};
    for (const auto& [topic, window] : topics)
        if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

void SerialPortSelectDialog::selectDevice(const String& path) {
    for (int row = 0; row < m_ports->count(); ++row) {
        if (m_ports->items[row].path != path) continue;
        // The selection runs from column 0 to column 1, so it covers the whole row.
        m_grid->setRootSelection(vorn::ModelSelection(m_ports->index(row, 0, vorn::rootIndex()),
                                                      m_ports->index(row, 1, vorn::rootIndex())));
        return;
    }
}

String SerialPortSelectDialog::selectedDevice() const {
    const vorn::ModelSelection& selection = m_grid->rootSelection();
    if (selection.isEmpty()) return String();
    const int row = selection.front().row();
    // The range check keeps an invalid row, such as -1, from indexing the items; it gives an empty
    // path instead.
    return row >= 0 && row < m_ports->count() ? m_ports->items[row].path : String();
}
