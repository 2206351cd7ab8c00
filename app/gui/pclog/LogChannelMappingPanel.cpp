/*
 * Lets the user edit how the channels of the played log map to ECU channels, one grid row per
 * distinct channel name. The transport panel supplies the names, the defaults and the definition
 * used to look up links, and its handler receives the results. A grid edit runs through the
 * column's setter to setLinked, setMultiplier or setOffset, which check the text, change the row
 * and finish in rowsEdited. setMappings goes the other way and just fills the rows, so code that
 * also wants the handler changed must tell it separately.
 */
#include "app/gui/pclog/LogChannelMappingPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/UserSettings.h"
#include "app/gui/pclog/LogTransportPanel.h"
#include "ecu/definition/Parameter.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Model.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"

#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/sizer.h>

#include <cmath>
#include <exception>
#include <set>

namespace vorn {

namespace gw = gui::wx;

namespace {

String numberText(double value) {
    String text;
    text << value;
    return text;
}

// Writes to out only on success. ToCDouble expects a decimal point in every locale, so "1.5" is
// taken and "1,5" is refused; empty text, infinities and NaN are refused too.
bool parseNumber(const String& text, double& out) {
    double value = 0.0;
    const String trimmed = text.trimmed();
    if (trimmed.empty() || !trimmed.ToCDouble(&value) || !std::isfinite(value)) return false;
    out = value;
    return true;
}

}  // namespace

// The order of the columns is fixed by their use elsewhere: the panel's constructor attaches the
// editors by the indexes 1, 2 and 3.
LogChannelMappingPanel::ChannelTraits::ChannelTraits() {
    addColumn(tr("Source")).displayTextFunction = [](const Channel& c) { return c.name; };
    addColumn(tr("Linked Channel")).displayTextFunction = [](const Channel& c) {
        return c.mapping.linked ? String(c.mapping.linked->name()) : String();
    };
    addColumn(tr("Multipler")).displayTextFunction = [](const Channel& c) { return numberText(c.mapping.multiplier); };
    addColumn(tr("Offset")).displayTextFunction = [](const Channel& c) { return numberText(c.mapping.offset); };
    // The source column can be selected but carries no edit flag, because the name comes from the
    // log.
    columns[0].flagsFunction = [](const Channel&) { return uint32_t(ItemSelectable | ItemEnabled); };
}

LogChannelMappingPanel::LogChannelMappingPanel(wxWindow* parent, LogTransportPanel* transport)
    : gw::Panel(parent), m_transport(transport) {
    SetSize(FromDIP(wxSize(520, 640)));
    // The grid's editors hand their text to these setters.
    auto bindText = [this](int column, bool (LogChannelMappingPanel::*set)(int, const String&)) {
        m_model.traits.columns[std::size_t(column)].setDataFunction = [this, set](Channel& c, const ModelIndex&,
                                                                                 int role, const Variant& value) {
            // Other roles are refused, so that just an edited text or value reaches the setters.
            if (role != DisplayRole && role != ValueRole) return false;
            // The grid hands over the channel itself while the setters want a row number, so the
            // row is found by address. Comparing names or values instead could confuse an edited
            // copy with the stored row.
            for (int row = 0; row < m_model.count(); ++row)
                if (&m_model.items[std::size_t(row)] == &c) return (this->*set)(row, value.toString());
            return false;
        };
    };
    bindText(1, &LogChannelMappingPanel::setLinked);
    bindText(2, &LogChannelMappingPanel::setMultiplier);
    bindText(3, &LogChannelMappingPanel::setOffset);

    m_grid = new gw::ModelGridAuto(this);
    m_grid->SetMinSize(FromDIP(wxSize(240, 240)));
    m_grid->setModel(&m_model);
    m_reset = new gw::Button(this, gw::findThemedPng(String("reset-default.png")), tr("&Set Defaults"));
    m_clear = new gw::Button(this, gw::findThemedPng(String("cross.png")), tr("&Clear"));
    m_load = new gw::Button(this, gw::findThemedPng(String("folder-open.png")), tr("&Load..."));
    m_save = new gw::Button(this, gw::findThemedPng(String("save.png")), tr("&Save..."));
    m_reset->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { setDefaults(); });
    m_clear->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { clearMappings(); });
    m_load->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseAndLoad(); });
    m_save->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseAndSave(); });

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    for (gw::Button* b : {m_reset, m_clear, m_load, m_save}) buttons->Add(b, 0, wxRIGHT, FromDIP(4));
    buttons->AddStretchSpacer();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(5));
    main->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(5));
    SetSizer(main);

    // Starts from what the transport panel holds at this moment; nothing is sent back to its
    // handler.
    setMappings(m_transport->mappings());
}

// The grid is a child window and is destroyed by the base class, after m_model has already gone.
// Detaching the model first keeps the grid from reaching a destroyed one.
LogChannelMappingPanel::~LogChannelMappingPanel() { m_grid->setModel(nullptr); }

void LogChannelMappingPanel::reload() {
    m_model.clear();
    std::set<String> seen;
    for (const String& name : m_transport->channelNames()) {
        // A log may repeat a name; the first occurrence makes the row. RPM, MAP, RPM gives two
        // rows, RPM and MAP, in the order of the log.
        if (!seen.insert(name).second) continue;
        Channel row;
        row.name = name;
        // The source is the key by which setMappings later finds the mapping for this row.
        row.mapping.source = name;
        m_model.insert(m_model.count(), row);
    }
}

// Empties the page alone; the handler keeps the mappings it has.
void LogChannelMappingPanel::removeRows() {
    m_model.clear();
    m_kept.clear();
}

void LogChannelMappingPanel::setMappings(const LogChannelMappings& mappings) {
    reload();
    // The inner loop runs on after a match, so a later entry replaces an earlier one. Mappings
    // whose source is not in the current log find no row and are dropped from the page.
    for (Channel& row : m_model.items)
        for (const LogChannelMapping& m : mappings)
            if (m.source == row.mapping.source) row.mapping = m;
    // Needs this-> because the parameter has the same name as the method.
    m_kept = this->mappings();
    m_model.notifyAllChanged();
}

LogChannelMappings LogChannelMappingPanel::mappings() const {
    LogChannelMappings out;
    for (const Channel& row : m_model.items) out.push_back(row.mapping);
    return out;
}

// The common end of every accepted edit. A refused edit must not get here, since this call
// replaces the handler's mappings.
void LogChannelMappingPanel::rowsEdited() {
    m_kept = mappings();
    // Through the handler alone: the page already shows what it holds.
    m_transport->handler().setMappings(m_kept);
    // An earlier acknowledgement was given for the old mappings, and the edit may have linked two
    // sources to one channel.
    m_transport->setDuplicatesAcknowledged(false);
    m_model.notifyAllChanged();
}

bool LogChannelMappingPanel::setLinked(int row, const String& channelName) {
    if (row < 0 || row >= m_model.count()) return false;
    LogChannelMapping& m = m_model.items[std::size_t(row)].mapping;
    // Trimmed first, so text made of blanks alone unlinks the row as empty text does.
    const String name = channelName.trimmed();
    if (name.empty()) {
        m.linked = nullptr;
        m.parameter.clear();
    } else {
        vorncom::Parameter* linked = findMappedChannel(m_transport->definition(), name);
        // Returns before anything is written, so the row keeps its earlier link.
        if (!linked) return false;
        m.linked = linked;
        // Takes the name from the parameter found, not from the typed text, so pointer and name
        // always agree.
        m.parameter = String(linked->name());
    }
    rowsEdited();
    return true;
}

// The number is parsed before the row is touched. Zero and negative values are accepted.
bool LogChannelMappingPanel::setMultiplier(int row, const String& text) {
    if (row < 0 || row >= m_model.count()) return false;
    double value = 0.0;
    if (!parseNumber(text, value)) return false;
    m_model.items[std::size_t(row)].mapping.multiplier = value;
    rowsEdited();
    return true;
}

bool LogChannelMappingPanel::setOffset(int row, const String& text) {
    if (row < 0 || row >= m_model.count()) return false;
    double value = 0.0;
    if (!parseNumber(text, value)) return false;
    m_model.items[std::size_t(row)].mapping.offset = value;
    rowsEdited();
    return true;
}

void LogChannelMappingPanel::setDefaults() {
    const LogChannelMappings defaults = m_transport->defaultMappings();
    // Fills the rows but doesn't reach the handler, hence the separate call that follows. The same
    // holds in clearMappings.
    setMappings(defaults);
    m_transport->handler().setMappings(defaults);
    m_transport->setDuplicatesAcknowledged(false);
}

void LogChannelMappingPanel::clearMappings() {
    // An empty list leaves a row for every channel, each one unlinked.
    setMappings({});
    m_transport->handler().setMappings({});
    m_transport->setDuplicatesAcknowledged(false);
}

void LogChannelMappingPanel::loadFile(const String& path) {
    // The transport panel refreshes this page with what it read.
    m_transport->loadMappingsFile(path);
}

// A failed save is reported here and goes no further, so it can't escape from the button's event
// handler.
void LogChannelMappingPanel::saveFile(const String& path) {
    try {
        m_transport->saveMappingsFile(path);
    } catch (const std::exception& e) {
        appErrorBox(String("Could not save:\r\n") + vorn::exceptionText(e), wxOK, this);
    }
}

String LogChannelMappingPanel::dialogFolder() const {
    if (auto* settings = dynamic_cast<UserSettings*>(gw::appSettingsObject())) {
        // lastExport holds a file path and GetPath cuts off the name: "/logs/run.csv" gives
        // "/logs". A folder that no longer exists is passed over in favour of the export folder
        // below.
        const String folder = wxFileName(settings->lastExport).GetPath();
        if (!folder.empty() && wxFileName::DirExists(folder)) return folder;
    }
    const String folder = appDocumentsFolder(true) + String(wxFileName::GetPathSeparator()) + String("export");
    // Creates missing parent folders as well, and an existing folder is no error with this flag.
    wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    return folder;
}

void LogChannelMappingPanel::chooseAndLoad() {
    gw::FileDialog dialog(this, tr("Log Channel Mappings"), dialogFolder(), String(),
                          tr("Log Channel Setup Files *.vxcs|*.vxcs"), wxFD_OPEN | wxFD_FILE_MUST_EXIST,
                          wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return;
    loadFile(choice.paths.front());
}

void LogChannelMappingPanel::chooseAndSave() {
    gw::FileDialog dialog(this, tr("Log Channel Mappings"), dialogFolder(), String(),
                          tr("Log Channel Setup Files *.vxcs|*.vxcs"), wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                          wxString("filedlg"));
    gw::FileDialogChoice choice;
    if (gw::chooseInFileDialog(dialog, choice) != wxID_OK || choice.paths.empty()) return;
    saveFile(choice.paths.front());
}

}  // namespace vorn
