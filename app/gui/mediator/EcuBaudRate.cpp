/*
 * Lets the user pick or type a baud rate and passes it to the mediator. In the dialog the grid
 * selection and the edit mirror each other: selecting a row fills the edit, and typing selects the
 * matching row or none. m_syncing stops each of these updates from triggering the other. The edit
 * has the last word, since changeRate() reads chosenRate() after the modal loop and hands that on.
 * The panel holds the mediator through a guarded pointer and looks it up at each use.
 */
#include "app/gui/mediator/EcuBaudRate.h"
#include "framework/core/HookSlots.h"

#include "app/gui/mediator/EcuMediator.h"
#include "framework/core/Logger.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconLabel.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>
#include <wx/weakref.h>

#include <algorithm>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// The one rate the constructor lists; another rate has to be typed into the edit.
constexpr uint32_t kListedRate = 115200;

// Help topics are given to the controls the help table knows.
void assignHelp(const char* id, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(id)) vorn::AssignHelpId(*record, window);
}

// A static inside the function is built on first use, so it exists however early a caller sets or
// asks for the opener.
std::function<void(const String&, int)>& helpPageOpener() {
    static std::function<void(const String&, int)> opener;
    return opener;
}

}  // namespace

// ---- EcuBaudRateDialog --------------------------------------------------------

EcuBaudRateDialog::EcuBaudRateDialog(wxWindow* parent)
    : gw::Dialog(parent, tr("Change Baud Rate")), m_rates(std::make_unique<RateModel>()) {
    m_rates->insert(m_rates->count(), kListedRate);

    m_message = new gw::IconLabel(this, gw::findThemedPng(String("connect.48x48.png")),
                                  tr("Select a new Baud Rate from the list below:"));
    m_grid = new gw::ModelGridAuto(this, wxVSCROLL | wxBORDER_THEME);
    m_grid->setModel(m_rates.get());
    m_grid->SetMinSize(wxSize(200, 120));
    m_customLabel = new gw::Label(this, tr("Custom Rate"));
    m_edit = new gw::UIntEditWithHexOption(this, 0);
    auto* ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    auto* cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    ok->clicked.connect([this] { accept(); }, this);
    cancel->clicked.connect([this] { reject(); }, this);

    // Activating a row accepts the dialog, but the rate handed on still comes from the edit.
    m_grid->rootActivated.connect([this](vorn::ModelIndex) { accept(); }, this);
    m_grid->rootSelectionChanged.connect(
        [this](vorn::ModelSelection& selection) {
            // Leaves the edit alone while the dialog itself moves the selection, and when the
            // selection is emptied. Otherwise typing a rate that is not listed could overwrite the
            // user's own text.
            if (m_syncing || selection.isEmpty()) return;
            const int row = selection.front().row();
            if (row < 0 || row >= m_rates->count()) return;
            // Writing the edit can raise wxEVT_TEXT; the flag makes onEditText() ignore that echo.
            m_syncing = true;
            m_edit->setUIntValue(m_rates->items[std::size_t(row)]);
            m_syncing = false;
        },
        this);
    // Skip() lets the edit's own text handling run as well.
    m_edit->edit()->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        onEditText();
        event.Skip();
    });
    // Enter accepts the typed rate at once. The event is not skipped, so the key goes no further.
    m_edit->edit()->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER) {
            onEditText();
            accept();
            return;
        }
        event.Skip();
    });

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(m_message, 0, wxEXPAND | wxALL, 5);
    box->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* custom = new wxBoxSizer(wxHORIZONTAL);
    custom->Add(m_customLabel, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    custom->Add(m_edit, 1, wxEXPAND);
    box->Add(custom, 0, wxEXPAND | wxALL, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer(1);
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(cancel, 0);
    box->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(box);
    SetSize(gw::scaleSize(this, 240, 400));
    Centre(wxBOTH);

    assignHelp("EcuBaudRateDialog/mainLabel", m_message);
    assignHelp("EcuBaudRateDialog/rateGrid", m_grid);
    assignHelp("EcuBaudRateDialog/customRateLabel", m_customLabel);
    assignHelp("EcuBaudRateDialog/customRateEdit", m_edit);
    assignHelp("EcuBaudRateDialog/ok", ok);
    assignHelp("EcuBaudRateDialog/cancel", cancel);
}

EcuBaudRateDialog::~EcuBaudRateDialog() {
    // The grid goes with the window tree, after the model: let it forget it.
    if (m_grid) m_grid->setModel(nullptr);
}

void EcuBaudRateDialog::selectRow(unsigned rate) {
    const auto found = std::find(m_rates->items.begin(), m_rates->items.end(), rate);
    m_syncing = true;
    // With only 115200 listed, 115200 selects row 0 and 9600 clears the selection. The flag is set
    // around both, so the selection handler does not write the edit.
    if (found == m_rates->items.end())
        m_grid->setRootSelection(vorn::ModelSelection());
    else
        m_grid->setRootSelection(vorn::ModelSelection(vorn::ModelIndex(int(found - m_rates->items.begin()), 0)));
    m_syncing = false;
}

void EcuBaudRateDialog::setRate(unsigned rate) {
    selectRow(rate);
    // selectRow() has already cleared the flag, so it is set again for the edit.
    m_syncing = true;
    m_edit->setUIntValue(rate);
    m_syncing = false;
}

void EcuBaudRateDialog::onEditText() {
    if (m_syncing) return;
    unsigned long typed = 0;
    // Empty text, or text that is not wholly a decimal number, counts as 0, which clears the
    // selection unless a row holds 0.
    if (!wxString(m_edit->edit()->GetValue()).ToULong(&typed)) typed = 0;
    selectRow(unsigned(typed));
}

unsigned EcuBaudRateDialog::selectedRate() const {
    const vorn::ModelSelection& selection = m_grid->rootSelection();
    if (selection.isEmpty()) return 0;
    const int row = selection.front().row();
    // The range check covers a selection whose row is no longer in the model; the answer is then
    // 0, as without a selection.
    return row >= 0 && row < m_rates->count() ? m_rates->items[std::size_t(row)] : 0;
}

unsigned EcuBaudRateDialog::chosenRate() const {
    // The edit's text as it stands, committed or not.
    unsigned long typed = 0;
    if (wxString(m_edit->edit()->GetValue()).ToULong(&typed)) return unsigned(typed);
    // Reached when the text is not a plain decimal number, for example when it is empty: the value
    // the edit control holds is used.
    return unsigned(m_edit->uintValue());
}

// ---- EcuBaudRateControls ------------------------------------------------------

EcuBaudRateControls::EcuBaudRateControls(wxWindow* parent, EcuMediator* mediator)
    : gw::Panel(parent, "EcuBaudRateControls", wxTAB_TRAVERSAL), m_mediator(mediator) {
    m_detect = new gw::Button(this, tr("Detect Rate"));
    m_setRate = new gw::Button(this, tr("Set Rate..."));
    m_help = new gw::Button(this, tr("Help"));
    assignHelp("EcuBaudRateControls/detectRateButton", m_detect);
    assignHelp("EcuBaudRateControls/setRateButton", m_setRate);
    assignHelp("EcuBaudRateControls/helpButton", m_help);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_detect, 0, wxALL, 5);
    row->Add(m_setRate, 0, wxALL, 5);
    row->Add(m_help, 0, wxALL, 5);
    SetSizer(row);

    m_detect->clicked.connect(
        [this] {
            // Looked up at the click, because the mediator can be gone before the panel is.
            if (EcuMediator* mediator = m_mediator.get()) mediator->detectBaudRate();
        },
        this);
    m_setRate->clicked.connect([this] { changeRate(); }, this);
    m_help->clicked.connect(
        [] {
            const String page("/ecu/connection.html");
            if (helpPageOpener())
                helpPageOpener()(page, 1);
            else
                vorn::logging::warning(String("No help viewer for ") + page);
        },
        this);
}

void EcuBaudRateControls::changeRate() {
    EcuMediator* mediator = m_mediator.get();
    if (!mediator) return;
    // The modal loop runs other events, and one of them may destroy the dialog; the weak reference
    // then turns null.
    wxWeakRef<EcuBaudRateDialog> dialog(new EcuBaudRateDialog(this));
    dialog->setRate(mediator->currentBaudRate());
    const int result = dialog->ShowModal();
    // The rate must be read before Destroy() below.
    const unsigned rate = dialog ? dialog->chosenRate() : 0;
    if (dialog) dialog->Destroy();
    // The mediator is fetched again because it, too, can go during the modal loop. Any result
    // other than OK changes nothing.
    if (result == wxID_OK && (mediator = m_mediator.get())) mediator->changeBaudRate(rate);
}

void EcuBaudRateControls::setHelpPageOpener(std::function<void(const String&, int)> opener) {
    helpPageOpener() = std::move(opener);
}

namespace {
// The lambda looks at the opener when it is called, so an opener set later is seen as well.
const vorn::HookSlot kHookSlotBaudRateHelpPageOpener("BaudRateHelpPageOpener", [] { return bool(helpPageOpener()); });
}  // namespace
