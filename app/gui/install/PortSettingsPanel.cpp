/*
 * Lists the ports of the system, lets the user select one with its baud or CAN settings, and edits
 * some further communication options. PortSettingsPanel copies the source settings into a private
 * store; the list panel and the additional dialog work on that copy, and save writes it to the
 * real target. An enumerator reports ports one by one, each report rebuilding the visible rows and
 * reselecting the stored port. Selecting a row or editing a value goes through apply, while the
 * updating flag keeps values loaded by the program from being written back as if the user had
 * entered them.
 */
#include "app/gui/install/PortSettingsPanel.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/PortSettings.h"
#include "ecu/comms/engine/CommsApi.h"
#include "ecu/session/Ecu.h"
#include "framework/core/CanId.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/CanIdEdit.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/GenericModelEditor.h"
#include "framework/gui/shell/App.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/PageContainer.h"
#include "framework/gui/shell/Throbber.h"

#include <wx/sizer.h>
#include <wx/utils.h>

#include <cstdlib>
#include <cwchar>
#include <limits>

namespace qvcore {

using vorn::String;
using vorn::portSetting;
using vorn::setPortSetting;
namespace keys = vorn::port_keys;
namespace gw = vorn::gui::wx;

namespace {

// The theme's panel text colour.
constexpr int kPanelText = 18;

// The label is what the combo box shows; rate is the same value in bits per second, used for
// ordering, matching and storing.
struct RateEntry {
    const char* label;
    unsigned rate;
};

constexpr RateEntry kRatesA[] = {
    {"1 MBit/s", 1000000},   {"800 kBit/s", 800000},     {"500 kBit/s", 500000},    {"250 kBit/s", 250000},
    {"125 kBit/s", 125000},  {"100 kBit/s", 100000},     {"95.238 kBit/s", 95238},  {"83.333 kBit/s", 83333},
    {"50 kBit/s", 50000},    {"47.619 kBit/s", 47619},   {"33.333 kBit/s", 33333},  {"20 kBit/s", 20000},
    {"10 kBit/s", 10000},    {"5 kBit/s", 5000},
};

constexpr RateEntry kRatesB[] = {
    {"1 MBit/s", 1000000}, {"500 kBit/s", 500000}, {"250 kBit/s", 250000}, {"125 kBit/s", 125000},
    {"100 kBit/s", 100000}, {"83 kBit/s", 83000},  {"62 kBit/s", 62000},   {"50 kBit/s", 50000},
    {"10 kBit/s", 10000},
};

// Keeps the list ascending by rate whatever the order of the source table. A rate already present
// is skipped, so the label inserted first stays. Merging kRatesB into kRatesA adds only 62000 and
// 83000 to the 14 rates, giving 16; 83000 lands just before 83333 because the two are different
// rates.
template <std::size_t N>
void insertRates(std::vector<CanBitRate>& rates, const RateEntry (&list)[N]) {
    for (const RateEntry& entry : list) {
        auto at = std::lower_bound(rates.begin(), rates.end(), entry.rate,
                                   [](const CanBitRate& e, unsigned rate) { return e.rate < rate; });
        if (at != rates.end() && at->rate == entry.rate) continue;
        rates.insert(at, CanBitRate{String(entry.label), entry.rate});
    }
}

// A decimal number without sign or other text; 0 for anything else,
// including a value beyond 32 bits.
unsigned parseBaud(const String& text) {
    const std::wstring s = text.ToStdWstring();
    // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit sum. The range
    // still needs the check at the end: 4294967295 is accepted, while 4294967296 also has ten
    // digits and gives 0.
    if (s.empty() || s.size() > 10) return 0;
    unsigned long long value = 0;
    for (wchar_t c : s) {
        if (c < L'0' || c > L'9') return 0;
        value = value * 10 + unsigned(c - L'0');
    }
    return value > std::numeric_limits<uint32_t>::max() ? 0 : unsigned(value);
}

// Mixes the tint half and half with the theme's text colour, so the status colours follow the
// theme.
wxColour statusColour(const wxColour& tint) { return gw::blendColours(gw::themeColour(kPanelText), tint, 0.5); }

gw::Label* boldLabel(wxWindow* parent, const String& text) {
    auto* label = new gw::Label(parent, text);
    wxFont font = label->GetFont();
    font.SetNumericWeight(700);
    label->SetFont(font);
    return label;
}

}  // namespace

// ---- the list's columns ----

PortInfoTraits::PortInfoTraits() {
    // Both columns show the port's warning as their tool tip, so it appears wherever the mouse
    // rests on the row.
    auto& name = addColumn(vorn::tr("Name"));
    name.displayTextFunction = [](const PortInfoPtr& port) { return port->name; };
    name.toolTipFunction = [](const PortInfoPtr& port) { return port->warning; };
    auto& type = addColumn(vorn::tr("Type"));
    type.displayTextFunction = [](const PortInfoPtr& port) { return portTypeText(*port); };
    type.toolTipFunction = [](const PortInfoPtr& port) { return port->warning; };
}

String PortInfoTraits::getDisplayText(const PortInfoPtr& port, int column) const {
    if (column == 0) return port->name;
    if (column == 1) return portTypeText(*port);
    return String();
}

// ---- CAN bit rates ----

std::vector<CanBitRate> canBitRates(int portType) {
    // Two kinds have a table of their own; any other kind gets the union of both tables. The
    // result is ascending, which fillBitRateCombo relies on when two rates are equally near.
    std::vector<CanBitRate> rates;
    if (portType == vorn::PortKindPcan) {
        insertRates(rates, kRatesA);
    } else if (portType == vorn::PortKindKvaserCan) {
        insertRates(rates, kRatesB);
    } else {
        insertRates(rates, kRatesA);
        insertRates(rates, kRatesB);
    }
    return rates;
}

// Refills the list and selects the rate nearest to the wanted one. With 83333 wanted and the
// Kvaser table, 83000 is 333 away and 100000 is 16667 away, so 83000 is selected. A wanted rate of
// 0 means the present choice, which must be read before the list is cleared; with no present
// choice either, the lowest rate wins.
void fillBitRateCombo(int portType, gw::DataBoundComboBox<unsigned int>& combo, unsigned wanted) {
    if (wanted == 0 && combo.currentIndex() >= 0) wanted = combo.value();
    combo.Clear();
    unsigned kept = 0;
    unsigned long long best = std::numeric_limits<unsigned long long>::max();
    for (const CanBitRate& entry : canBitRates(portType)) {
        combo.Append(entry.label, entry.rate);
        // The smaller value is subtracted from the larger, since an unsigned difference would
        // otherwise wrap to a huge distance.
        const unsigned long long distance =
            entry.rate > wanted ? entry.rate - wanted : static_cast<unsigned long long>(wanted) - entry.rate;
        // The strict comparison keeps the first of two equally near rates, which is the lower one.
        if (distance < best) {
            best = distance;
            kept = entry.rate;
        }
    }
    combo.setValue(kept);
}

// ---- the base ----

PortSettingsPanelBase::PortSettingsPanelBase(wxWindow* parent, vorn::Settings*& settings)
    : gw::Panel(parent), settings(settings) {
    enumerator.listener().portFound().connect(this, &PortSettingsPanelBase::onPortFound);
    enumerator.listener().finished().connect(this, &PortSettingsPanelBase::onEnumerationFinished);
}

// Stops the enumeration so that it does not go on reporting to a panel that is being destroyed.
PortSettingsPanelBase::~PortSettingsPanelBase() { enumerator.cancel(); }

// The list is rebuilt after each port, so ports appear while the search is still running.
void PortSettingsPanelBase::onPortFound(PortInfoPtr port) {
    allPorts.insert(allPorts.count(), port);
    update();
}

void PortSettingsPanelBase::onEnumerationFinished(bool cancelled) {
    if (cancelled) {
        // The request that cancelled this one is already running.
        allPorts.clear();
        return;
    }
    // The flag falls before the signal goes out, because listeners such as the page's throbber ask
    // isBusy() when they are called.
    busy = false;
    busyChanged();
    update();
}

// ---- the port list panel ----

PortSettingsBasic::PortSettingsBasic(wxWindow* parent, vorn::Settings*& settings)
    : PortSettingsPanelBase(parent, settings), m_gridFrame(std::make_unique<gw::GenericModelEditor>()) {
    auto* hint = new gw::IconLabel(this, gw::findThemedPng("info"), vorn::tr("Click on a port in the list below to select it."));
    wxFont bold = hint->GetFont();
    bold.SetNumericWeight(700);
    hint->SetFont(bold);
    m_status = boldLabel(this, String());

    auto* grid = new gw::ModelGridAuto(this, wxVSCROLL | wxHSCROLL | wxBORDER_THEME);
    grid->SetName("basic_ports_grid");
    grid->setSelectionUnit(1);
    m_grid = grid;
    wxSizer* gridSizer = m_gridFrame->build(this, grid, gw::GenericModelEditor::ShowHeader);
    // The model is attached before the selection handler is connected, as that handler uses the
    // pages and edits created further down.
    m_gridFrame->setModel(&visiblePorts);
    grid->columnAxis()->setSize(0, float(gw::scaleInt(grid, 80)));
    grid->selectionChanged.connect([this](vorn::ModelSelection&) { onSelectionChanged(); }, this);
    grid->activated.connect([this](vorn::ModelIndex index) { onActivated(index); }, this);
    // Relays the queued activation to the public signal, so listeners run outside the grid's own
    // event.
    m_deferredActivation.connect([this] { portActivated(); }, this);

    m_pages = new gw::PageContainer(this);
    m_emptyPage = new gw::Panel(m_pages);
    m_baudPage = new gw::Panel(m_pages);
    m_canPage = new gw::Panel(m_pages);
    const int gap = gw::defaultSpacing();
    {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new gw::Label(m_baudPage, vorn::tr("Baud Rate")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
        m_baud = new gw::ComboBox(m_baudPage);
        row->Add(m_baud, 1, wxALIGN_CENTER_VERTICAL);
        m_baudPage->SetSizer(row);
        // Text set by loadPageValues arrives here too. The flag stops it, so that only the user's
        // edits are stored and reported.
        m_baud->textChanged.connect([this](String) {
            if (updating) return;
            apply();
            changed();
        }, this);
    }
    {
        auto* row = new wxFlexGridSizer(2, gap, gap);
        row->AddGrowableCol(1);
        row->Add(new gw::Label(m_canPage, vorn::tr("Bit Rate")), 0, wxALIGN_CENTER_VERTICAL);
        m_bitRate = new gw::DataBoundComboBox<unsigned int>(m_canPage, wxCB_READONLY);
        row->Add(m_bitRate, 1, wxEXPAND);
        // One set of flags is read from the settings and given to both identifier edits, so the
        // two are set up alike.
        uint8_t flags = 0;
        gw::CanIdEdit::flagsFromSettings(flags);
        row->Add(new gw::Label(m_canPage, vorn::tr("Rx ID")), 0, wxALIGN_CENTER_VERTICAL);
        m_rx = new gw::CanIdEdit(m_canPage, vorn::CanId(keys::kCanRxId.defaultValue), flags);
        row->Add(m_rx, 1, wxEXPAND);
        row->Add(new gw::Label(m_canPage, vorn::tr("Tx ID")), 0, wxALIGN_CENTER_VERTICAL);
        m_tx = new gw::CanIdEdit(m_canPage, vorn::CanId(keys::kCanTxId.defaultValue), flags);
        row->Add(m_tx, 1, wxEXPAND);
        m_canPage->SetSizer(row);
        // One handler serves all three CAN edits. Each connection holds its own copy, as this
        // local is gone once the constructor returns.
        auto pageChanged = [this] {
            if (updating) return;
            apply();
            changed();
        };
        m_bitRate->valueChanged.connect([pageChanged](unsigned) { pageChanged(); }, this);
        m_rx->idChanged.connect([pageChanged](vorn::CanId) { pageChanged(); }, this);
        m_tx->idChanged.connect([pageChanged](vorn::CanId) { pageChanged(); }, this);
    }
    m_pages->addPage(m_emptyPage);
    m_pages->addPage(m_baudPage);
    m_pages->addPage(m_canPage);
    m_pages->setCurrentPage(m_emptyPage);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(hint, 0, wxEXPAND | wxBOTTOM, gap);
    main->Add(m_status, 0, wxEXPAND | wxBOTTOM, gap);
    main->Add(gridSizer, 1, wxEXPAND | wxBOTTOM, gap);
    main->Add(m_pages, 0, wxEXPAND);
    SetSizer(main);

    // Comes last, because it fills the edits and switches the pages, which must all exist by now.
    initPages();
}

PortSettingsBasic::~PortSettingsBasic() {
    // The base destructor cancels as well, but by then the members of this class are gone.
    // Cancelling here comes while the object is still whole.
    enumerator.cancel();
    // Letting the model go clears the selection, which must not reach a
    // store that may be gone already.
    m_grid->selectionChanged.disconnect(this);
    m_grid->activated.disconnect(this);
    m_grid->detachModel();
}

wxWindow* PortSettingsBasic::currentPage() const { return m_pages->currentPage(); }

// The only place that loads the two CAN identifiers from the settings; loadPageValues later
// refreshes just the baud or bit rate. The flag is set first, so filling the edits stores nothing.
void PortSettingsBasic::initPages() {
    {
        const bool previous = updating;
        updating = true;
        m_baud->Append(String("115200"));
        m_tx->setId(vorn::CanId(portSetting(*settings, keys::kCanTxId)));
        m_rx->setId(vorn::CanId(portSetting(*settings, keys::kCanRxId)));
        loadPageValues();
        updating = previous;
    }
    showPageForSelection();
}

// Starts the search afresh. The running enumeration is cancelled before the lists are emptied, so
// that its ports do not mix with those of the new one.
void PortSettingsBasic::reload() {
    enumerator.cancel();
    visiblePorts.clear();
    allPorts.clear();
    vorn::RunnableThread* runner = nullptr;
    // Without an application object the enumerator is given a null runner.
    if (gw::App* app = gw::App::instancePointer()) runner = &app->runnableThread();
    // Only these two kinds are searched for; the simulator entry is added by
    // onEnumerationFinished.
    enumerator.enumerate({vorn::PortKindFtdi, vorn::PortKindCom}, runner);
    busy = true;
    busyChanged();
}

// The base goes first: it rebuilds the visible rows from allPorts, and only then is the simulator
// appended to both lists, which puts it at the end. Having it in allPorts too lets later rebuilds
// consider it. A cancelled run adds no simulator, since the next run will add its own.
void PortSettingsBasic::onEnumerationFinished(bool cancelled) {
    PortSettingsPanelBase::onEnumerationFinished(cancelled);
    if (cancelled) return;
    PortInfoPtr simulator(new PortInfoSimulator);
    allPorts.insert(allPorts.count(), simulator);
    visiblePorts.insert(visiblePorts.count(), simulator);
    selectStoredPort();
    updateStatus();
}

void PortSettingsBasic::update() {
    // The former value is restored rather than false because these methods nest. The rebuild below
    // sets and restores the flag itself; if it ended with false, the selection made afterwards
    // would be applied as a user's choice.
    const bool previous = updating;
    updating = true;
    rebuildVisiblePorts();
    selectStoredPort();
    updating = previous;
}

// Replaces the rows in two announced steps, removal of all and insertion of all. Going from three
// ports to two reports rows 0 to 2 as removed and then 0 to 1 as inserted. An empty list is
// skipped in either step, since its range would run from 0 to -1.
void PortSettingsBasic::rebuildVisiblePorts() {
    const bool previous = updating;
    updating = true;
    std::deque<PortInfoPtr> shown;
    for (const PortInfoPtr& port : allPorts.items)
        if (port->isVisible(*settings)) shown.push_back(port);
    const int old = visiblePorts.count();
    visiblePorts.items.clear();
    if (old > 0) visiblePorts.rowsRemoved(vorn::rootIndex(), 0, old - 1);
    if (!shown.empty()) {
        visiblePorts.items = std::move(shown);
        visiblePorts.rowsInserted(vorn::rootIndex(), 0, visiblePorts.count() - 1);
    }
    visiblePorts.notifyAllChanged();
    updating = previous;
}

// Selects the first row whose port matches the settings, across both columns so that the whole row
// is covered. If none matches, the selection is left as it is, and the page and status line are
// brought up to date all the same.
void PortSettingsBasic::selectStoredPort() {
    for (int row = 0; row < visiblePorts.count(); ++row) {
        if (!visiblePorts.items[row]->isSelected(*settings)) continue;
        m_grid->setRootSelection(vorn::ModelSelection(visiblePorts.index(row, 0, vorn::rootIndex()),
                                                      visiblePorts.index(row, 1, vorn::rootIndex())));
        break;
    }
    showPageForSelection();
    updateStatus();
}

// The row is checked against the list because a rebuild empties the items before it announces the
// removal, and a selection read at that moment can still name a row that is gone. An empty pointer
// means no port.
PortInfoPtr PortSettingsBasic::selectedPort() const {
    const vorn::ModelSelection& selection = m_grid->rootSelection();
    if (selection.isEmpty()) return PortInfoPtr();
    const int row = selection.front().row();
    if (row < 0 || row >= visiblePorts.count()) return PortInfoPtr();
    return visiblePorts.items[row];
}

void PortSettingsBasic::onSelectionChanged() {
    apply();
    showPageForSelection();
    updateStatus();
    changed();
}

// The activated row is made the selection first, so the choice is stored before the listeners hear
// of the activation.
void PortSettingsBasic::onActivated(const vorn::ModelIndex& index) {
    if (index.row() >= 0 && index.row() < visiblePorts.count())
        m_grid->setRootSelection(vorn::ModelSelection(visiblePorts.index(index.row(), 0, vorn::rootIndex()),
                                                      visiblePorts.index(index.row(), 1, vorn::rootIndex())));
    // Later, once the grid's event is over; the signal dies with the panel.
    vorn::callAfter(m_deferredActivation);
}

// Writes the selected port and the values of its page into the settings. Nothing is written while
// the program itself is loading values or when no port is selected, so the port stored before
// survives an empty list.
void PortSettingsBasic::apply() {
    const PortInfoPtr port = selectedPort();
    if (updating || !port) return;
    port->select(*settings);
    // The name is stored beside the port's own selection data, because the status texts quote it
    // even when the port is not attached.
    setPortSetting(*settings, keys::kSelectedName, port->name);
    if (port->isCan()) {
        // An empty combo box or a rate of 0 leaves the stored bit rate alone; the identifiers are
        // written regardless.
        if (m_bitRate->GetCount() > 0 && m_bitRate->currentIndex() >= 0 && m_bitRate->value() != 0)
            setPortSetting(*settings, keys::kCanBitrate, m_bitRate->value());
        setPortSetting(*settings, keys::kCanTxId, m_tx->id().value());
        setPortSetting(*settings, keys::kCanRxId, m_rx->id().value());
        return;
    }
    // Text that is not a plain number gives 0 and leaves the stored rate as it was: "9600" is
    // stored, "96x" is not. Each kind of port has its own key, and an empty key means there is no
    // baud rate to store.
    const unsigned baud = parseBaud(m_baud->getValueString());
    const String key = vorn::portBaudKey(port->type);
    if (baud != 0 && !key.isEmpty()) settings->setValue(key, vorn::Variant(uint32_t(baud)));
}

// Serial kinds get the baud page and CAN kinds the CAN page; any other kind, and no selection at
// all, gets the empty page. The values are loaded after the switch, from the keys of the selected
// kind.
void PortSettingsBasic::showPageForSelection() {
    const PortInfoPtr port = selectedPort();
    wxWindow* page = m_emptyPage;
    if (port) {
        if (port->type == vorn::PortKindCom || port->type == vorn::PortKindVsb || port->type == vorn::PortKindFtdi)
            page = m_baudPage;
        else if (port->isCan())
            page = m_canPage;
    }
    m_pages->setCurrentPage(page);
    loadPageValues();
}

void PortSettingsBasic::loadPageValues() {
    const bool previous = updating;
    updating = true;
    const PortInfoPtr port = selectedPort();
    const int type = port ? port->type : -1;
    // With no port selected (-1) the COM baud rate is loaded, so the edit is filled even while its
    // page is hidden. A kind that is neither serial nor CAN leaves the edits untouched.
    switch (type) {
    case -1:
    case vorn::PortKindCom: setBaudText(portSetting(*settings, keys::kComBaud)); break;
    case vorn::PortKindVsb: setBaudText(portSetting(*settings, keys::kVsbBaud)); break;
    case vorn::PortKindFtdi: setBaudText(portSetting(*settings, keys::kFtdiBaud)); break;
    default:
        if (PortInfo::isCanType(type)) {
            // Refilled for each kind, since the rates on offer depend on it. A stored rate that
            // the kind lacks shows as the nearest one.
            fillBitRateCombo(type, *m_bitRate, portSetting(*settings, keys::kCanBitrate));
            m_canPage->Layout();
        }
        break;
    }
    updating = previous;
}

void PortSettingsBasic::setBaudText(unsigned rate) {
    // A stored 0 would be no usable rate, so the edit shows 115200 instead.
    if (rate == 0) rate = 115200;
    m_baud->SetValue(String::number(rate));
}

// Three cases: the selected row in green, a stored name without a selected row in blue, and
// neither in red. During a search the blue text can show for a port that simply has not been
// reported yet.
void PortSettingsBasic::updateStatus() {
    const PortInfoPtr port = selectedPort();
    wxColour tint;
    if (port) {
        m_status->SetLabel(String(vorn::tr("\"%0\" selected.")).arg(port->name));
        tint = wxColour(0, 255, 0);
    } else if (const String stored = portSetting(*settings, keys::kSelectedName); !stored.isEmpty()) {
        m_status->SetLabel(String(vorn::tr("\"%0\" selected (Not attached to system).")).arg(stored));
        tint = wxColour(0, 0, 255);
    } else {
        m_status->SetLabel(vorn::tr("No port selected."));
        tint = wxColour(255, 0, 0);
    }
    m_status->SetForegroundColour(statusColour(tint));
    m_status->Refresh();
}

// ---- additional settings ----

PortSettingsAdditional::PortSettingsAdditional(wxWindow* parent, vorn::Settings*& settings)
    : gw::Dialog(parent, vorn::tr("Addtional Port Settings"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_settings(settings) {
    const vorn::Settings& store = *m_settings;
    m_hotplug = new gw::CheckBox(this, vorn::tr("Enable Hotplugging"));
    m_hotplug->SetToolTip(vorn::tr("Hotplugging does not always work for some drivers and can cause stability issues."));
    m_hotplug->SetValue(portSetting(store, keys::kHotplug));
    m_pulseRts = new gw::CheckBox(this, vorn::tr("Pulse RTS on COM ports (disabling can improve performance)"));
    m_pulseRts->SetToolTip(vorn::tr("Disabling this can speed up comms considerably on some systems,\nbut can result "
                                    "in stability issues with some drivers."));
    m_pulseRts->SetValue(portSetting(store, keys::kPulseRts));
    m_multiplierEnable = new gw::CheckBox(this, vorn::tr("Read timeout multiplier (advanced)"));
    m_multiplierEnable->SetToolTip(
        vorn::tr("Increase/decrease comms timeouts.  A multiplier of 1.0 indicates no change.  Typically this should "
                 "not be enabled; may be useful on systems where there is high comms latency (e.g. Serial over "
                 "Ethernet)"));
    m_multiplierEnable->SetValue(portSetting(store, keys::kTimeoutMultiplierEnable));
    // The number is loaded even when the multiplier is switched off, so it is there when the user
    // turns it on.
    m_multiplier = new gw::DoubleEdit(this, wxTE_RIGHT, portSetting(store, keys::kTimeoutMultiplier));
    m_multiplier->SetMinSize(wxSize(gw::scaleInt(this, 30), -1));
    m_multiplier->SetMaxSize(wxSize(gw::scaleInt(this, 30), -1));
    m_throttling = new gw::CheckBox(this, vorn::tr("Comms throttling (recommended)"));
    m_throttling->SetValue(portSetting(store, keys::kCommsThrottling));

    const int gap = gw::defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_hotplug, 0, wxALL, gap);
    main->Add(m_pulseRts, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_multiplierEnable, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_multiplier, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(new gw::Label(this, String("x")), 0, wxALIGN_CENTER_VERTICAL);
    main->Add(row, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(m_throttling, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);
    main->Add(new gw::LabelDivider(this, String()), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(gw::createOkButton(this), 0, wxRIGHT, gap);
    buttons->Add(gw::createCancelButton(this), 0);
    main->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(main);

    // Connected only after the stored values are in the boxes, so opening the dialog with the
    // pulse switched off does not bring up the warning.
    m_pulseRts->toggled.connect([this](bool) { onPulseRtsToggled(); }, this);
    m_multiplierEnable->toggled.connect([this](bool) { updateMultiplierEnabled(); }, this);
    updateMultiplierEnabled();
    Fit();
    Centre(wxBOTH);
}

void PortSettingsAdditional::updateMultiplierEnabled() { m_multiplier->Enable(m_multiplierEnable->GetValue()); }

// Warns only when the box is cleared; switching the pulse on again is silent. The choice itself is
// not stored until onOk.
void PortSettingsAdditional::onPulseRtsToggled() {
    if (m_pulseRts->GetValue()) return;
    String text = vorn::tr("Turning off RTS pulse can result in driver instability with\nATEN and Prolific USB-Serial "
                           "ports on some Windows XP systems,\nbut can result in much faster comms performance.");
    // The hint about reconnecting is added only when there is an ECU with a comms object whose
    // status word is not 0. Each pointer is tested before use, as any of them may be null.
    vorncom::Ecu* connected = ecu.get();
    if (connected && connected->comms() && connected->comms()->statusWord() != 0)
        text += vorn::tr("\n\nYou will need to reconnect to the ECU for this change\nto take effect.");
    vorn::appMessageBox(text, wxOK | wxICON_WARNING, this);
}

// The values go into the settings this dialog was given, which for PortSettingsPanel is the page's
// private copy, so they reach the real store only when the page is saved. Hotplugging is the
// exception: it is also passed to the comms layer at once. The multiplier is stored even when
// disabled, so the number is not lost.
void PortSettingsAdditional::onOk() {
    vorn::Settings& store = *m_settings;
    const bool hotplug = m_hotplug->GetValue();
    setPortSetting(store, keys::kHotplug, hotplug);
    vorncom::CommsApi::setHotplug(hotplug);
    setPortSetting(store, keys::kPulseRts, m_pulseRts->GetValue());
    setPortSetting(store, keys::kTimeoutMultiplier, m_multiplier->value());
    setPortSetting(store, keys::kTimeoutMultiplierEnable, m_multiplierEnable->GetValue());
    setPortSetting(store, keys::kCommsThrottling, m_throttling->GetValue());
    gw::Dialog::accept();
}

// ---- the page ----

PortSettingsPanel::PortSettingsPanel(wxWindow* parent, vorn::Settings* source)
    : gw::Panel(parent, wxString("vornpanel"), wxTAB_TRAVERSAL) {
    // The copy is the page's alone: it never writes a file.
    m_copy.setSaveEnabled(false);
    if (!source) source = gw::appSettingsObject();
    // Copied value by value so that editing cannot touch the source. Without any source the copy
    // starts out empty. A source that is the copy itself is skipped, as it would be changed while
    // being read.
    if (source && source != &m_copy)
        for (const auto& [key, value] : source->values()) m_copy.setValue(key, value);
    // Filling the copy counts as no change by the user, so the mark is cleared before editing
    // starts.
    m_copy.clearModified();

    m_basic = new PortSettingsBasic(this, m_copyPointer);
    m_basic->changed.connect([this] { changed(); }, this);
    m_refresh = new gw::Button(this, vorn::tr("&Refresh"));
    m_throbber = new gw::Throbber(this);
    m_additional = new gw::Button(this, vorn::tr("Additional Settings..."));
    m_basic->busyChanged.connect([this] { m_throbber->setRunning(m_basic->isBusy()); }, this);
    m_refresh->clicked.connect([this] { refresh(); }, this);
    m_additional->clicked.connect([this] { showAdditionalSettings(); }, this);

    const int gap = gw::defaultSpacing();
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(m_basic, 1, wxEXPAND | wxBOTTOM, gap);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_refresh, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_throbber, 0, wxALIGN_CENTER_VERTICAL);
    row->AddStretchSpacer();
    row->Add(m_additional, 0, wxALIGN_CENTER_VERTICAL);
    main->Add(row, 0, wxEXPAND);
    SetSizer(main);

    std::weak_ptr<vorn::Signal<>::Impl> forward;
    m_basic->portActivated.connect([this] { portActivated(); }, this);

    wxBusyCursor wait;
    m_basic->reload();
    m_throbber->setRunning(m_basic->isBusy());
}

// The port list goes first: it works on the copy, a member of this page.
PortSettingsPanel::~PortSettingsPanel() {
    // Left to wxWidgets, the child would be deleted in the base destructor, after m_copy is gone.
    if (m_basic) m_basic->Destroy();
}

// Takes in the edits as they stand and then writes the whole copy to the target. The target's file
// is not saved here; PortSelectionDialog does that after the call.
void PortSettingsPanel::save(vorn::ISettings& target) {
    m_basic->apply();
    setPortSetting(m_copy, keys::kShowBasic, true);
    for (const auto& [key, value] : m_copy.values()) {
        // A null or empty value means the key has no setting, so it is removed from the target
        // rather than stored as a blank.
        if (value.type() == vorn::Variant::Null || value.type() == vorn::Variant::Empty)
            target.remove(key);
        else
            target.setValue(key, value);
    }
    // Puts the flags into effect from the copy, which holds the values just written.
    vorn::applyPortFlags(m_copy);
}

// Can be used during a running search: reload cancels that one and starts over.
void PortSettingsPanel::refresh() {
    if (!m_basic) return;
    wxBusyCursor wait;
    m_basic->reload();
    m_throbber->setRunning(m_basic->isBusy());
}

void PortSettingsPanel::showAdditionalSettings() {
    auto* dialog = new PortSettingsAdditional(this, m_copyPointer);
    dialog->setDestroyOnClose(true);
    // Must be set before the dialog is shown, because the RTS warning asks the ECU whether a
    // reconnect is needed.
    dialog->ecu = ecu;
    m_additionalDialog = dialog;
    dialog->ShowModal();
    // The dialog may have changed settings that decide which ports are visible, so the rows are
    // rebuilt from the ports already found, without a new search.
    m_basic->update();
    // The dialog may have destroyed itself on closing. The guarded pointer tells, and it is
    // destroyed here only if it still exists.
    if (PortSettingsAdditional* still = m_additionalDialog.get()) still->Destroy();
    m_additionalDialog = nullptr;
}

}  // namespace qvcore
