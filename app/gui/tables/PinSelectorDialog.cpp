/*
 * Lets the user find a pin by search, by code or with an invert toggle, and stores the chosen code
 * on accept(). The code box holds the result: code() reads it, and accept() writes that number.
 * The handlers of grid, box and toggle adjust the other controls while m_syncing is set, so the
 * signals this raises do not set the handlers off in turn, and then call updateDetails() to show
 * the pin's state and follow its status object. The pin model reaches the grid through a hiding
 * proxy and then a sorting one.
 */
#include "app/gui/tables/PinSelectorDialog.h"

#include "app/base/session/Session.h"
#include "app/gui/tables/PinSelector.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Var.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/FolderScan.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/controls/ToggleButton.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include <algorithm>

using vorn::ModelIndex;
using vorn::String;
using vorn::tr;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

// Help topics are assigned when the help table has them.
void assignPinTopic(const char* topic, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

}  // namespace

String PinSelectorDialog::searchPattern(const String& text) {
    if (text.IsEmpty()) return String();
    String pattern = String(L"*") + text + String(L"*");
    // One pass is not enough for longer runs: the text "**" makes "****", the first pass leaves
    // "**" and the second "*", which matches any name.
    while (pattern.Replace(L"**", L"*") > 0) {
    }
    return pattern;
}

PinSelectorDialog::PinSelectorDialog(wxWindow* parent, Session* session, vorncom::PinModel* model,
                                     vorncom::MetaObject* object, const String& title, long style)
    : vorn::gui::wx::Dialog(parent, title, style, wxID_ANY, wxT("PinSelectorDialog")), m_model(model),
      m_object(object), m_session(session), m_hide(new vorn::ModelProxyHide()), m_sort(new vorn::ModelProxySort()) {
    namespace gw = vorn::gui::wx;
    // The filter reads m_pattern when it is called, so a new search needs no new filter. The row
    // is one of the pin model, the proxy's source; while a pattern is set, a row without an entry
    // is hidden.
    m_hide->hideFilter = [this](vorn::Model*, int row) {
        if (m_pattern.IsEmpty()) return false;
        vorncom::PinModel* pins = m_model.get();
        const vorncom::PinModel::Row* entry = pins ? pins->rowAt(row) : nullptr;
        return !entry || !vorn::wildcardMatch(entry->name, m_pattern);
    };
    // The order matters: hiding sits directly on the pin model, so the filter above gets that
    // model's row numbers and not sorted ones.
    m_hide->setSourceModel(model);
    m_sort->setSourceModel(m_hide.get());

    auto* main = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(4);

    auto* searchRow = new wxBoxSizer(wxHORIZONTAL);
    auto* searchIcon = new wxStaticBitmap(this, wxID_ANY, gw::findThemedPng("search").bitmap(this));
    assignPinTopic("PinSelectorDialog/searchIcon", searchIcon);
    searchRow->Add(searchIcon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_search = new gw::TextEdit(this, String());
    m_search->SetName(wxT("search"));
    assignPinTopic("PinSelectorDialog/search", m_search);
    searchRow->Add(m_search, 1, wxALIGN_CENTER_VERTICAL);
    m_clear = new gw::Button(this, gw::findThemedPng("close"), wxString(), wxBU_EXACTFIT);
    m_clear->SetName(wxT("clearSearch"));
    assignPinTopic("PinSelectorDialog/clearSearch", m_clear);
    searchRow->Add(m_clear, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    main->Add(searchRow, 0, wxEXPAND | wxALL, gap);

    m_grid = new gw::ModelGridAuto(this, 0);
    m_grid->SetName(wxT("grid"));
    assignPinTopic("PinSelectorDialog/grid", m_grid);
    m_grid->setModel(m_sort.get());
    m_grid->createHeaderView();
    main->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, gap);

    // The model's limits become the range of the code box, so a negative minimum allows inverted
    // codes to be typed and also brings in the toggle below. Without a model the range is 0 to 0.
    const int minimum = model ? model->minimum() : 0;
    const int maximum = model ? model->maximum() : 0;
    auto* codeRow = new wxBoxSizer(wxHORIZONTAL);
    String codeLabel = tr("%0 Code");
    codeLabel.Replace(L"%0", model ? model->columnHeaderText(0, ModelIndex()) : String());
    auto* codeText = new wxStaticText(this, wxID_ANY, codeLabel);
    assignPinTopic("PinSelectorDialog/pinCodeLabel", codeText);
    codeRow->Add(codeText, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    m_code = new gw::SpinBox(this, minimum, maximum, 0);
    m_code->SetName(wxT("pinCode"));
    assignPinTopic("PinSelectorDialog/pinCode", m_code);
    codeRow->Add(m_code, 1, wxALIGN_CENTER_VERTICAL);
    if (minimum < 0) {
        m_invert = new gw::ToggleButton(this, gw::findThemedPng("not-gate"), tr("Invert"));
        m_invert->SetName(wxT("invert"));
        m_invert->SetToolTip(tr("Invert Logic"));
        assignPinTopic("PinSelectorDialog/invert", m_invert);
        codeRow->Add(m_invert, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, gap);
    }
    main->Add(codeRow, 0, wxEXPAND | wxALL, gap);

    auto* valueRow = new wxBoxSizer(wxHORIZONTAL);
    auto* valueLabel = new wxStaticText(this, wxID_ANY, tr("Value: "));
    assignPinTopic("PinSelectorDialog/valueLabel", valueLabel);
    valueRow->Add(valueLabel, 0, wxALIGN_CENTER_VERTICAL);
    m_value = new wxStaticText(this, wxID_ANY, wxString());
    m_value->SetName(wxT("valueDisplay"));
    assignPinTopic("PinSelectorDialog/valueDisplay", m_value);
    valueRow->Add(m_value, 1, wxALIGN_CENTER_VERTICAL);
    main->Add(valueRow, 0, wxEXPAND | wxLEFT | wxRIGHT, gap);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    m_ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    assignPinTopic("PinSelectorDialog/ok", m_ok);
    auto* cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    assignPinTopic("PinSelectorDialog/cancel", cancel);
    buttons->Add(m_ok, 0, wxRIGHT, gap);
    buttons->Add(cancel, 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, gap);
    SetSizer(main);

    // The default size and place are set before the settings key is given, under which the user's
    // own are kept.
    SetSize(gw::scaleSize(this, 250, 450));
    Centre(wxBOTH);
    setGeometryKey(String(kGeometryKey));

    // Connected after all controls are built, because the handlers reach across to grid, box,
    // toggle and value label.
    m_search->edited.connect([this](String text) { setSearchText(text); }, m_search);
    m_clear->clicked.connect(
        [this] {
            // ChangeValue raises no text event, so the search has to be reset by hand in the next
            // line.
            m_search->ChangeValue(String());
            setSearchText(String());
        },
        m_clear);
    m_grid->rootSelectionChanged.connect([this](vorn::ModelSelection&) { onGridSelection(); }, m_grid);
    m_code->valueChanged.connect([this](int code) { onCodeChanged(code); }, m_code);
    if (m_invert) m_invert->valueChanged.connect([this](bool pressed) { onInvertToggled(pressed); }, m_invert);
    // Sets the colours of the released state, since no signal has run colourInvert() yet.
    colourInvert();

    // The filter, then the code of the object's value, once the window is
    // shown; the search box takes the focus with its text selected.
    vorn::GuardedPtr<PinSelectorDialog> alive(this);
    CallAfter([this, alive] {
        // The call runs later from the event loop; if the dialog is gone by then, the guard keeps
        // it from touching the members.
        if (!alive) return;
        m_search->SetFocus();
        m_search->SelectAll();
        setSearchText(m_search->GetValue());
        vorncom::MetaObject* edited = m_object.get();
        vorncom::PinModel* pins = m_model.get();
        if (edited && pins) {
            Var value;
            edited->getReal(value, SiteIndex::empty(), nullptr, pins->calibration());
            // Going through setCode() also selects the pin in the grid, sets the toggle and fills
            // the value line.
            setCode(int(value.toDouble()));
        }
    });
}

PinSelectorDialog::~PinSelectorDialog() {
    // The status callback calls updateDetails() on this dialog, so it is cut off before the labels
    // and pointers it uses go away.
    m_statusConnection.disconnect();
}

// The pattern must be stored first, as the filter reads it while the rows are judged again.
// Switching hiding off and on makes the proxy do that, since a changed pattern alone tells it
// nothing.
void PinSelectorDialog::setSearchText(const String& text) {
    m_pattern = searchPattern(text);
    m_hide->setHidingEnabled(false);
    m_hide->setHidingEnabled(true);
    m_grid->Refresh();
}

int PinSelectorDialog::code() const { return m_code->intValue(); }

// Hands on what the box holds after the set rather than the argument, so that grid, toggle and
// details agree with the box if its range did not admit the code.
void PinSelectorDialog::setCode(int code) {
    m_code->setIntValue(code);
    onCodeChanged(m_code->intValue());
}

// The result is used directly as a row of the pin model, in valueAt() for one, without mapping
// through the proxies. The first selected row counts.
int PinSelectorDialog::selectedPinRow() const {
    const vorn::ModelSelection& selection = m_grid->rootSelection();
    if (selection.isEmpty()) return -1;
    return selection.begin().operator*().row();
}

// A negative row clears the selection; onGridSelection() then returns early, so the code box keeps
// its number.
void PinSelectorDialog::selectPinRow(int row) {
    vorn::ModelSelection selection;
    if (row >= 0) selection.add(ModelIndex(row, 0));
    m_grid->setRootSelection(selection);
    if (row >= 0) m_grid->scrollToRootIndex(ModelIndex(row, 0));
    onGridSelection();
}

bool PinSelectorDialog::isInvertPressed() const { return m_invert && m_invert->GetValue(); }

// Does nothing in a dialog without a toggle. A real change goes on to onInvertToggled(), which
// adjusts the code.
void PinSelectorDialog::setInvertPressed(bool pressed) {
    if (!m_invert) return;
    if (m_invert->GetValue() != pressed)
        m_invert->SetValue(pressed);  // tells valueChanged
}

String PinSelectorDialog::valueText() const { return m_value->GetLabel(); }

void PinSelectorDialog::onGridSelection() {
    vorncom::PinModel* pins = m_model.get();
    if (m_syncing || !pins) return;
    const int row = selectedPinRow();
    // An emptied selection is no choice of a pin: onCodeChanged() itself clears the grid for a
    // code that has no row, and that code must stay in the box.
    if (row < 0) return;
    m_syncing = true;
    int value = pins->valueAt(row);
    // A pressed toggle carries over to the newly chosen pin: picking a row of value 5 puts -5 in
    // the box if the model can invert it. The toggle itself is left alone here.
    if (isInvertPressed() && pins->canInvert(value)) value = -std::abs(value);
    m_code->setIntValue(value);
    // Lowered before updateDetails(), which reads the box and so must come after the new number is
    // in it.
    m_syncing = false;
    updateDetails();
}

void PinSelectorDialog::onCodeChanged(int code) {
    vorncom::PinModel* pins = m_model.get();
    if (m_syncing || !pins) return;
    // Without this flag the selection below would run onGridSelection() and overwrite the typed
    // number: if -5 leads to a row of value 5 while the toggle is still up, the box would jump to
    // 5.
    m_syncing = true;
    const int row = pins->rowIndexOf(code);
    vorn::ModelSelection selection;
    if (row >= 0) selection.add(ModelIndex(row, 0));
    m_grid->setRootSelection(selection);
    if (row >= 0) m_grid->scrollToRootIndex(ModelIndex(row, 0));
    // The toggle follows the sign of the code, so typing -5 presses it and typing 5 releases it.
    if (m_invert) m_invert->SetValue(code < 0);
    colourInvert();
    m_syncing = false;
    updateDetails();
}

void PinSelectorDialog::onInvertToggled(bool pressed) {
    // Comes before the m_syncing test so that the colours also follow changes of the toggle made
    // by onCodeChanged().
    colourInvert();
    vorncom::PinModel* pins = m_model.get();
    if (m_syncing || !pins) return;
    // Works on the size of the code in the box, so the result does not depend on its old sign:
    // with 5 or -5, pressed gives -5 and released gives 5. A code the model cannot invert is left
    // as it is.
    const int magnitude = std::abs(code());
    if (pins->canInvert(magnitude)) {
        m_syncing = true;
        m_code->setIntValue(pressed ? -magnitude : magnitude);
        m_syncing = false;
    }
    updateDetails();
}

void PinSelectorDialog::colourInvert() {
    if (!m_invert) return;
    const bool pressed = m_invert->GetValue();
    m_invert->SetBackgroundColour(vorn::gui::wx::themeColour(pressed ? 13 : 15));
    m_invert->SetForegroundColour(vorn::gui::wx::themeColour(pressed ? 14 : 18));
    m_invert->Refresh();
}

void PinSelectorDialog::watchStatusObject(vorncom::MetaObject* object) {
    // Nothing to do if the same object is already being followed, or if there was and is none.
    // This matters because the callback below runs updateDetails(), which comes back here: without
    // the test each change would replace the connection whose callback is still running.
    if (object == m_statusObject.get() && (object == nullptr || m_statusConnection.isConnected())) return;
    m_statusConnection.disconnect();
    m_statusObject = object;
    vorncom::PinModel* pins = m_model.get();
    vorncom::ICalibration* calibration = pins ? pins->calibration() : nullptr;
    // The old connection is already cut at this point, so a pin without a status object, or a lost
    // model, leaves nothing being followed.
    if (!object || !calibration) return;
    const vorncom::EcuDataRef ref = object->dataRef(SiteIndex::empty(), calibration);
    // The data reference is captured by value, so the callback can compare changes without going
    // back to the object. An empty change list counts as a change of everything.
    m_statusConnection = calibration->dataChanged.connect(
        [this, ref](const vorncom::ICalibration::Changes& changes) {
            if (changes.empty() || vorncom::dataRefOverlapsAny(ref, changes)) updateDetails();
        },
        this);
}

void PinSelectorDialog::updateDetails() {
    vorncom::PinModel* pins = m_model.get();
    if (!pins) return;
    const int current = code();
    const int row = pins->rowIndexOf(current);
    const vorncom::PinModel::Row* entry = row >= 0 ? pins->rowAt(row) : nullptr;
    vorncom::MetaObject* status = entry ? entry->object : nullptr;
    // A group mask, where there is one, takes precedence over the pin's own mask. Zero means there
    // is no bit to test and sends the choice below on to the real value.
    m_bitMask = entry ? (entry->groupBitMask ? entry->groupBitMask : entry->bitMask) : 0;
    m_invertFlag = pins->isInverted(current);
    m_description = entry ? entry->display : String();
    watchStatusObject(status);
    vorncom::ICalibration* calibration = pins->calibration();
    String text;
    // A fixed state text wins over live data, then a bit of the raw value, then the value as text.
    // A code without a row, or a row with neither text nor object, leaves the line empty.
    if (entry && !entry->stateText.IsEmpty()) {
        text = entry->stateText;
    } else if (status && m_bitMask) {
        const uint64_t raw = status->getRaw(SiteIndex::empty(), nullptr, calibration).payload();
        // One set bit under the mask counts as on, and the comparison with the flag flips the
        // result for inverted pins: raw 6 with mask 2 gives 2, so ON, or OFF when inverted; raw 4
        // gives 0, so OFF, or ON when inverted.
        text = ((raw & m_bitMask) != 0) != m_invertFlag ? String(L"ON") : String(L"OFF");
    } else if (status) {
        Var value;
        status->getReal(value, SiteIndex::empty(), nullptr, calibration);
        if (m_invertFlag) {
            // Inverting a value means asking whether it is zero: 0.0 becomes true and 3.5 becomes
            // false. The object then puts the result into its own wording.
            value = Var(value.toDouble() == 0.0);
            status->realToText(text, value, SiteIndex::empty(), 0, calibration);
        } else {
            status->getText(text, SiteIndex::empty(), nullptr, calibration);
        }
    }
    m_value->SetLabel(text);
    // The new text can be wider or narrower than the old, so the sizers are run again.
    Layout();
}

// Stores the number in the box, whether or not a row is selected for it. The selector that opened
// the dialog is not called from here; it follows the value through its own dataChanged
// subscription. If model or object has gone, the dialog closes without a write.
void PinSelectorDialog::accept() {
    vorncom::PinModel* pins = m_model.get();
    if (pins && m_object.get()) PinSelector::writeCode(m_object.get(), pins->calibration(), code());
    vorn::gui::wx::Dialog::accept();
}
