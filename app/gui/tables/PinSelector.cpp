/*
 * Shows the pin code held by a bound ECU object in a picker over one PinModel, and stores a new
 * code when the user picks a row, types a name or flips the invert toggle. These routes end in
 * write(), which stores the code and then has refresh() read the object back, so the control shows
 * what was stored rather than what was asked for. Changes made elsewhere reach refresh() through
 * the calibration's dataChanged signal. Model, object and dialog sit in guarded pointers, so
 * methods fetch them anew and test them before use.
 */
#include "app/gui/tables/PinSelector.h"

#include "app/base/session/Session.h"
#include "app/gui/tables/PinSelectorDialog.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Var.h"
#include "ecu/session/base/ChangeDetail.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <cmath>
#include <cstdlib>

using vorn::ModelIndex;
using vorn::String;
using vorncom::MetaObject;
using vorncom::SiteIndex;
using vorncom::Var;

namespace {

constexpr int kReleased = 0;
constexpr int kPressed = 1;

}  // namespace

// With a null model the title ends in an empty name, no invert toggle is made and, as
// calibration() is taken from the model, nothing is subscribed. The later methods test m_invert
// for that reason.
PinSelector::PinSelector(wxWindow* parent, Session* session, vorncom::PinModel* model, long style)
    : vorn::gui::wx::AbstractModelGridPicker(parent, style), m_model(model), m_session(session) {
    if (grid()) grid()->setModel(model);
    m_title = vorn::tr("Select %0");
    m_title.Replace(L"%0", model ? model->columnHeaderText(0, ModelIndex()) : String());
    if (model && model->minimum() < 0) {
        m_invert = new vorn::gui::wx::BitmapToggleButton(this);
        const vorn::gui::wx::Icon gate = vorn::gui::wx::findThemedPng("not-gate");
        m_invert->addItem(kReleased, gate);
        m_invert->addItem(kPressed, gate, gate, gate);
        m_invert->selectValue(kReleased);
        m_invert->SetToolTip(vorn::tr("Invert Logic"));
        m_invert->SetName(wxT("invert"));
        m_invert->valueChanged.connect([this](int value) { setInvertPressed(value == kPressed); }, this);
        GetSizer()->Add(m_invert, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, FromDIP(2));
        GetSizer()->SetSizeHints(this);
    }
    currentChanged.connect([this](const ModelIndex& index) { onCurrentChanged(index); }, this);
    if (vorncom::ICalibration* cal = calibration())
        m_calibrationConnection = cal->dataChanged.connect(
            [this](const vorncom::ICalibration::Changes& changes) { onCalibrationChanged(changes); }, this);
}

PinSelector::~PinSelector() {
    // The callback captures this, so the subscription has to end before the members it reads are
    // destroyed.
    m_calibrationConnection.disconnect();
    // m_dialog is typed as a GuardedObject, so a cast is needed to reach the window side. A dialog
    // that is already gone leaves the pointer null, and the cast then gives null too.
    if (auto* open = dynamic_cast<wxWindow*>(m_dialog.get())) open->Destroy();
}

vorncom::ICalibration* PinSelector::calibration() const {
    vorncom::PinModel* model = m_model.get();
    return model ? model->calibration() : nullptr;
}

// The data reference is taken for the empty site, the same one that the reads and writes here use,
// and is kept so that onCalibrationChanged() can tell changes to this value from unrelated ones.
// Binding null leaves the list empty and blanks the text.
void PinSelector::bind(MetaObject* object) {
    m_object = object;
    m_dataRefs.clear();
    if (object) m_dataRefs.push_back(object->dataRef(SiteIndex::empty(), calibration()));
    refresh();
}

bool PinSelector::isInvertPressed() const { return m_invert && m_invert->currentValue() == kPressed; }

int PinSelector::currentCode() const {
    MetaObject* object = m_object.get();
    if (!object) return 0;
    Var value;
    object->getReal(value, SiteIndex::empty(), nullptr, calibration());
    // Rounds to the nearest integer on both sides of zero: 4.9999 gives 5 and -4.9999 gives -5, so
    // the sign that marks inverted logic is kept.
    return int(std::lround(value.toDouble()));
}

void PinSelector::refresh() {
    // A store can raise dataChanged while write() is still at work; that call is dropped here
    // because write() refreshes once it has finished.
    if (m_writing) return;
    MetaObject* object = m_object.get();
    vorncom::PinModel* model = m_model.get();
    if (!object || !model) {
        textEdit()->ChangeValue(String());
        textEdit()->SetToolTip(String());
        return;
    }
    const int code = currentCode();
    const int row = model->rowIndexOf(code);
    // A code without a row in the model clears the selection, but the text below is still shown,
    // since it comes from the object and not from the row.
    setCurrent(row >= 0 ? ModelIndex(row, 0) : ModelIndex());
    if (m_invert) m_invert->selectValue(model->isInverted(code) ? kPressed : kReleased);
    String text;
    object->getText(text, SiteIndex::empty(), nullptr, calibration());
    // ChangeValue sends no text event, unlike SetValue, so showing the value is not mistaken for
    // typing.
    textEdit()->ChangeValue(text);
    textEdit()->SetToolTip(text);
}

void PinSelector::onCalibrationChanged(const vorncom::ICalibration::Changes& changes) {
    if (!m_object.get()) return;
    // An empty change list is taken to touch everything; otherwise one overlap with the bound
    // object's data is enough.
    bool concerned = changes.empty();
    for (const vorncom::EcuDataRef& ref : m_dataRefs) concerned = concerned || vorncom::dataRefOverlapsAny(ref, changes);
    if (concerned) refresh();
}

bool PinSelector::writeCode(MetaObject* object, vorncom::ICalibration* calibration, int code) {
    if (!object) return false;
    return object->setReal(Var(int32_t(code)), SiteIndex::empty(), 2, calibration);
}

// The flag covers the store alone and must be down again before refresh(), which would otherwise
// return at its first line. The result of writeCode() is not needed: after a refused store the
// refresh puts the old value back on show.
void PinSelector::write(int code) {
    MetaObject* object = m_object.get();
    if (!object || !m_model.get()) return;
    m_writing = true;
    writeCode(object, calibration(), code);
    m_writing = false;
    refresh();
}

void PinSelector::pickRow(int row) {
    vorncom::PinModel* model = m_model.get();
    if (!model || !m_object.get() || !model->rowAt(row)) return;
    int code = model->valueAt(row);
    // The toggle decides the sign for positive codes: with it pressed, a row of code 5 is stored
    // as -5 if the model can invert it. Zero and negative row values are stored as they are.
    if (code > 0 && isInvertPressed() && model->canInvert(code)) code = -code;
    write(code);
}

void PinSelector::onCurrentChanged(const ModelIndex& index) {
    if (m_writing || index.isInvalid()) return;
    vorncom::PinModel* model = m_model.get();
    // A pin chosen from the completion of a text that began with "!".
    if (m_invertedByText && model && m_object.get() && model->rowAt(index.row())) {
        // The mark counts for one choice, so it is taken down before the write and the next pick
        // follows the toggle again.
        m_invertedByText = false;
        const int code = model->valueAt(index.row());
        // The absolute value comes first so that a row value that is already negative stays
        // negative instead of being flipped to positive.
        write(model->canInvert(code) ? -std::abs(code) : code);
        return;
    }
    pickRow(index.row());
}

void PinSelector::setInvertPressed(bool pressed) {
    // valueChanged leads back to this method, so the toggle is set just when its state differs.
    if (m_invert && isInvertPressed() != pressed) m_invert->selectValue(pressed ? kPressed : kReleased);
    MetaObject* object = m_object.get();
    vorncom::PinModel* model = m_model.get();
    if (!object || !model) return;
    // Starts from the stored code without its sign, so repeated calls give the same result:
    // pressed turns 5 or -5 into -5, released turns both into 5. If the model cannot invert the
    // pin, the positive code is written and refresh() sets the toggle from that code.
    const int magnitude = std::abs(currentCode());
    write(pressed && model->canInvert(magnitude) ? -magnitude : magnitude);
}

void PinSelector::showAutoComplete(const String& text) {
    // Remembers the "!" for onCurrentChanged() and completes on the rest, since the names in the
    // list do not carry the mark: "!Fan" is looked up as "Fan".
    m_invertedByText = text.StartsWith(L"!");
    vorn::gui::wx::AbstractModelGridPicker::showAutoComplete(m_invertedByText ? String(text.Mid(1)) : text);
}

void PinSelector::selectText(const String& text) {
    vorncom::PinModel* model = m_model.get();
    m_invertedByText = text.StartsWith(L"!");
    String name = m_invertedByText ? String(text.Mid(1)) : text;
    // Trimmed after the mark is removed, so "! Fan " finds "Fan" as well.
    name.Trim(true).Trim(false);
    if (!model || !m_object.get()) return;
    // A row's name or its shown text, in any case.
    int row = -1;
    // The loop stops at the first match, so of several rows with the same name the topmost wins.
    for (int r = 0; r < model->rowCount(ModelIndex()) && row < 0; ++r)
        if (const vorncom::PinModel::Row* entry = model->rowAt(r))
            if (entry->name.CmpNoCase(name) == 0 || entry->display.CmpNoCase(name) == 0) row = r;
    if (row < 0) {
        // No pin of that name: nothing is written, the value shows again.
        refresh();
        return;
    }
    int code = model->valueAt(row);
    // Typed text states the sign itself: the toggle is not consulted, and a name without "!"
    // stores the row's own value.
    if (m_invertedByText && model->canInvert(code)) code = -code;
    write(code);
}

PinSelectorDialog* PinSelector::dialog() const { return dynamic_cast<PinSelectorDialog*>(m_dialog.get()); }

PinSelectorDialog* PinSelector::openDialog() {
    PinSelectorDialog* open = dialog();
    // A dialog that still exists is shown again and centred anew; once it has been destroyed the
    // guarded pointer is null and a new one is made.
    if (!open) {
        open = new PinSelectorDialog(this, m_session.get(), m_model.get(), m_object.get(), m_title);
        m_dialog = open;
    }
    open->Show();
    // Centred on the selector, inside the work area of its display.
    const wxRect mine = GetScreenRect();
    const wxPoint centre(mine.x + mine.width / 2, mine.y + mine.height / 2);
    int displayIndex = wxDisplay::GetFromPoint(centre);
    // The centre can lie outside all displays, for instance when the window is partly off screen;
    // the first display is used then.
    if (displayIndex == wxNOT_FOUND) displayIndex = 0;
    const wxRect area = wxDisplay(unsigned(displayIndex)).GetClientArea();
    wxRect placed(wxPoint(centre.x - open->GetSize().x / 2, centre.y - open->GetSize().y / 2), open->GetSize());
    // GetRight() is the last pixel inside the rectangle, hence the + 1: with a work area of 0 to
    // 1919 and a width of 250, x becomes 1919 - 250 + 1 = 1670, and the right edge falls on 1919.
    if (placed.GetRight() > area.GetRight()) placed.x = area.GetRight() - placed.width + 1;
    if (placed.GetBottom() > area.GetBottom()) placed.y = area.GetBottom() - placed.height + 1;
    // Left and top are limited last, so a dialog larger than the work area runs over at the right
    // and bottom while its title bar stays in reach.
    placed.x = std::max(placed.x, area.x);
    placed.y = std::max(placed.y, area.y);
    open->Move(placed.GetPosition());
    open->Raise();
    return open;
}

// ---- the four kinds ----

namespace {

// Runs inside the constructors' initialiser lists, before the base exists, so it is a free
// function. The null test matters because calling through a member pointer on a null calibration
// would be undefined.
template <class Get>
vorncom::PinModel* pinModelOf(vorncom::ICalibration* calibration, Get get) {
    return calibration ? (calibration->*get)() : nullptr;
}

vorncom::ICalibration* calibrationOf(MetaObject* object) { return object ? object->calibration() : nullptr; }

}  // namespace

OutPinSelector::OutPinSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style)
    : PinSelector(parent, session, pinModelOf(calibration, &vorncom::ICalibration::outPinModel), style) {}
OutPinSelector::OutPinSelector(wxWindow* parent, Session* session, MetaObject* object, long style)
    : OutPinSelector(parent, session, calibrationOf(object), style) {
    // Bound in the body, after the delegated constructor has set up model and subscription,
    // because refresh() needs both model and text field.
    bind(object);
}

A2DPinSelector::A2DPinSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style)
    : PinSelector(parent, session, pinModelOf(calibration, &vorncom::ICalibration::a2dPinModel), style) {}
A2DPinSelector::A2DPinSelector(wxWindow* parent, Session* session, MetaObject* object, long style)
    : A2DPinSelector(parent, session, calibrationOf(object), style) {
    // For a null object calibrationOf() gives null, the model is null as well, and this call just
    // blanks the text.
    bind(object);
}

PwmPinSelector::PwmPinSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style)
    : PinSelector(parent, session, pinModelOf(calibration, &vorncom::ICalibration::pwmPinModel), style) {}
PwmPinSelector::PwmPinSelector(wxWindow* parent, Session* session, MetaObject* object, long style)
    : PwmPinSelector(parent, session, calibrationOf(object), style) {
    bind(object);
}

SwitchSelector::SwitchSelector(wxWindow* parent, Session* session, vorncom::ICalibration* calibration, long style)
    : PinSelector(parent, session, pinModelOf(calibration, &vorncom::ICalibration::switchModel), style) {}
SwitchSelector::SwitchSelector(wxWindow* parent, Session* session, MetaObject* object, long style)
    : SwitchSelector(parent, session, calibrationOf(object), style) {
    bind(object);
}
