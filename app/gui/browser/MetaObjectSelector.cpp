/*
 * Keeps a text field, a sorted grid and a modal picker dialog on one current index into the joined
 * rows of several list models. Typed text, steps and dialog picks go through the base picker's
 * selection; when that changes the current row, notifyCurrentChanged rewrites the text and
 * onPicked raises the choice signals. setObject and setValue go through setCurrent instead, which
 * moves index and text without them. A signal's handler may destroy the selector, so methods that
 * go on after raising one hold a guarded pointer and test it before touching a member.
 */
#include "app/gui/browser/MetaObjectSelector.h"

#include "app/base/browser/ObjectPicking.h"
#include "app/gui/browser/VynObjectSelectDialog.h"
#include "ecu/definition/MetaObject.h"
#include "ecu/definition/Vyn.h"
#include "framework/core/ModelSelection.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>

using vorn::ModelIndex;
using vorn::String;

namespace {

// wx reports the main and the keypad Enter as different key codes.
bool isSelectorEnterKey(int key) { return key == WXK_RETURN || key == WXK_NUMPAD_ENTER; }

}  // namespace

// Two row numberings are in use: current() and the signals count rows of m_selectorModel, while
// the grid shows rows of m_sortedModel. Code that crosses over must map the index, as step does.
AbstractMetaObjectSelector::AbstractMetaObjectSelector(wxWindow* parent, long style)
    : vorn::gui::wx::GridPicker(parent, style), m_selectorModel(new MetaObjectSelectorModel) {
    m_sortedModel.setSourceModel(m_selectorModel.get());
    m_sortedModel.setSort(0, vorn::SortAscending);
    setAcceptFilter([](const ModelIndex&) { return true; });
}

AbstractMetaObjectSelector::~AbstractMetaObjectSelector() {
    if (m_textField) {
        m_textField->edited.disconnect(this);
        m_textField->enterPressed.disconnect(this);
    }
    // The grid is a child window, which wx deletes after this class's members are gone, so it must
    // let go of m_sortedModel here.
    if (vorn::gui::wx::AbstractModelGrid* g = grid()) g->setModel(nullptr);
    m_sortedModel.setSourceModel(nullptr);
}

void AbstractMetaObjectSelector::buildControl() {
    auto* g = new vorn::gui::wx::ModelGridAuto(this, 0);
    setGrid(g);
    g->setModel(&m_sortedModel);
    // wxWANTS_CHARS asks for keys such as Enter that dialog navigation would otherwise take; onKey
    // needs them.
    m_textField = new vorn::gui::wx::TextEdit(valueArea(), String(), wxBORDER_NONE | wxWANTS_CHARS);
    auto* sizer = new wxBoxSizer(wxHORIZONTAL);
    sizer->Add(m_textField, 1, wxEXPAND);
    valueArea()->SetSizer(sizer);
    m_textField->edited.connect([this](String text) { onTyped(text); }, this);
    m_textField->Bind(wxEVT_KEY_DOWN, &AbstractMetaObjectSelector::onKey, this);
    button()->Bind(wxEVT_KEY_DOWN, &AbstractMetaObjectSelector::onButtonKey, this);
    if (autoComplete()) autoComplete()->setMaximumVisibleRows(200);
    GetSizer()->SetSizeHints(this);
}

void AbstractMetaObjectSelector::setModels(AbstractMetaObjectListModel* model) {
    setModels(ListModels{vorn::GuardedPtr<AbstractMetaObjectListModel>(model)});
}

void AbstractMetaObjectSelector::setModels(const ListModels& models) {
    m_models = models;
    std::vector<AbstractMetaObjectListModel*> plain;
    for (const auto& m : models) plain.push_back(m.get());
    m_selectorModel->setModels(plain);
    AbstractMetaObjectListModel* first = models.empty() ? nullptr : models.front().get();
    // The definition comes from the first list alone; it stays null when that list is missing or
    // its source is not a Vyn.
    m_definition = first ? dynamic_cast<vorncom::Vyn*>(first->source()) : nullptr;
    if (vorn::gui::wx::AbstractModelGrid* g = grid()) {
        g->setModel(nullptr);
        g->setModel(&m_sortedModel);
    }
    GridPicker::setCurrent(ModelIndex());
    showCurrentText();
}

vorn::GuardedPtr<AbstractMetaObjectListModel> AbstractMetaObjectSelector::modelOfKind(const String& kindName) const {
    for (const auto& m : m_models)
        if (m && m->kindName() == kindName) return m;
    return vorn::GuardedPtr<AbstractMetaObjectListModel>();
}

ModelIndex AbstractMetaObjectSelector::indexOfObject(const vorncom::MetaObject* object) const {
    // Null stands for row 0, or for the invalid index while the lists have no rows.
    if (!object) return m_selectorModel->rowCount(vorn::rootIndex()) > 0 ? ModelIndex(0, 0) : ModelIndex();
    return m_selectorModel->indexOf(object);
}

void AbstractMetaObjectSelector::setObject(const vorncom::MetaObject* object) { setCurrent(indexOfObject(object)); }

void AbstractMetaObjectSelector::chooseObject(const vorncom::MetaObject* object) {
    chooseIndex(indexOfObject(object));
}

vorncom::MetaObject* AbstractMetaObjectSelector::currentObject() const {
    return m_selectorModel->objectAt(current());
}

MetaObjectSelectorValue AbstractMetaObjectSelector::currentValue() const { return m_selectorModel->valueAt(current()); }

void AbstractMetaObjectSelector::setValue(const MetaObjectSelectorValue& value) {
    if (!value.object) {
        setCurrent(indexOfObject(nullptr));
        return;
    }
    // The joined rows follow the order of m_models, so a list's rows start after the row counts of
    // the live lists before it. With lists of 4 and 6 rows, row 2 of the second is joined row 4 +
    // 2 = 6. A dead list adds nothing.
    int offset = 0;
    for (const auto& guarded : m_models) {
        AbstractMetaObjectListModel* model = guarded.get();
        if (!model) continue;
        if (model->kindName() == value.kindName) {
            const ModelIndex found = model->modelIndexOf(value.object);
            // The row is checked against the object itself before it is accepted. On a mismatch
            // the search goes on, so a later list of the same kind name still gets its turn.
            if (found.row() >= 0 && model->objectFor(found) == value.object) {
                setCurrent(ModelIndex(offset + found.row(), 0));
                return;
            }
        }
        offset += model->rowCount(vorn::rootIndex());
    }
    setCurrent(ModelIndex());
}

void AbstractMetaObjectSelector::chooseIndex(const ModelIndex& index) { select(index); }

void AbstractMetaObjectSelector::setCurrent(const ModelIndex& index) {
    GridPicker::setCurrent(index);
    showCurrentText();
}

void AbstractMetaObjectSelector::showCurrentText() {
    if (!m_textField || m_models.empty()) return;
    const String text = current().isInvalid() ? String() : m_selectorModel->text(current(), vorn::DisplayRole);
    // While the flag is set, onTyped ignores the field's edited signal; without it, text set by
    // the program could be taken for typing and start a new search.
    m_settingText = true;
    m_textField->ChangeValue(text);
    m_textField->SetInsertionPointEnd();
    m_settingText = false;
}

void AbstractMetaObjectSelector::notifyCurrentChanged(const ModelIndex& index) {
    vorn::GuardedPtr<AbstractMetaObjectSelector> self(this);
    // The text comes first, so handlers of currentChanged already find the field up to date.
    showCurrentText();
    currentChanged(index);
    if (self) onPicked(index);
}

void AbstractMetaObjectSelector::onPicked(const ModelIndex& index) {
    vorn::GuardedPtr<AbstractMetaObjectSelector> self(this);
    vorncom::MetaObject* object = m_selectorModel->objectAt(index);
    // A pick through the dialog keeps the dialog's bytes; the bytes of a
    // dialog that showed no byte selector mean nothing.
    if (object && !(m_picking && m_bytesSelectable)) {
        // Follows the object's data size within 1 to 8: a size of 0 gives 1, a size of 12 gives 8.
        // This happens before the signals, so their handlers read the new bytes(). A null object
        // leaves the bytes as they were.
        const int count = std::clamp(static_cast<int>(object->dataRef().size), 1, 8);
        m_bytes = vorn::BytePack(0xFF, static_cast<uint8_t>(count));
    }
    objectChosen(object);
    if (!self) return;
    rowChosen(index.row());
    if (!self) return;
    const MetaObjectSelectorValue value =
        index.isInvalid() ? MetaObjectSelectorValue() : m_selectorModel->valueAt(index);
    valueChosen(value);
}

void AbstractMetaObjectSelector::setText(const String& text) {
    m_settingText = true;
    if (String(m_textField->GetValue()) != text) m_textField->ChangeValue(text);
    m_textField->SetInsertionPointEnd();
    m_settingText = false;
    // Text opens the completion list and leaves the current row alone; an emptied field drops the
    // choice at once by choosing the invalid index.
    if (!text.empty())
        showAutoComplete(text);
    else
        chooseIndex(ModelIndex());
}

void AbstractMetaObjectSelector::onTyped(const String& text) {
    if (m_settingText) return;
    setText(text);
}

void AbstractMetaObjectSelector::onCommit() {
    vorn::GuardedPtr<AbstractMetaObjectSelector> self(this);
    // Caret and text are read before selectText, because a changed row rewrites the field and puts
    // the caret at its end. The caret is then put back, cut to the new length: position 12 in a
    // text of 8 characters becomes 8.
    const long caret = m_textField->GetInsertionPoint();
    const String text = m_textField->GetValue();
    hideCompletion();
    selectText(text);
    if (!self) return;
    if (text.empty()) closePopup();
    m_textField->SetFocus();
    m_textField->SetInsertionPoint(std::min<long>(caret, m_textField->GetLastPosition()));
}

void AbstractMetaObjectSelector::enterText(const String& text) {
    m_settingText = true;
    m_textField->ChangeValue(text);
    m_textField->SetInsertionPointEnd();
    m_settingText = false;
    onCommit();
}

// Without a current row, any n leads to the first sorted row. Otherwise the target is held within
// the list: from row 3 of 5, a step of +4 gives 7, cut to 4. The result is mapped back to a source
// index before it is chosen.
void AbstractMetaObjectSelector::step(int n) {
    const int rows = m_sortedModel.rowCount(vorn::rootIndex());
    if (rows <= 0) return;
    const ModelIndex shown = current().isInvalid() ? ModelIndex() : m_sortedModel.mapFromSource(current());
    int row = 0;
    if (!shown.isInvalid()) row = std::clamp(shown.row() + n, 0, rows - 1);
    chooseIndex(m_sortedModel.mapToSource(m_sortedModel.index(row, 0, vorn::rootIndex())));
}

void AbstractMetaObjectSelector::onKey(wxKeyEvent& event) {
    vorn::GuardedPtr<AbstractMetaObjectSelector> self(this);
    const int key = event.GetKeyCode();
    if (isPopupShown() || (autoComplete() && autoComplete()->isShown())) {
        // The open list takes the key; Enter there chooses the row.
        if (!dispatchKey(event)) event.Skip();
    } else if (key == WXK_UP) {
        step(-1);
    } else if (key == WXK_DOWN) {
        if (event.GetModifiers() & wxMOD_SHIFT)
            openPicker();
        else
            step(+1);
    } else if (isSelectorEnterKey(key)) {
        onCommit();
    } else if (!dispatchKey(event)) {
        event.Skip();
    }
    // Raised last, after the commit or the open list has handled Enter, so handlers see the
    // resulting choice. The key was copied at the start for this test.
    if (self && isSelectorEnterKey(key)) enterPressed();
}

void AbstractMetaObjectSelector::onButtonKey(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key != WXK_LEFT && key != WXK_RIGHT) {
        event.Skip();
        return;
    }
    // Left enters the field at the end of its text and Right at the start; other keys stay with
    // the button.
    m_textField->SetFocus();
    if (key == WXK_LEFT)
        m_textField->SetInsertionPointEnd();
    else
        m_textField->SetInsertionPoint(0);
}

void AbstractMetaObjectSelector::openPicker() {
    if (m_models.empty()) return;
    vorn::GuardedPtr<AbstractMetaObjectSelector> self(this);
    hideCompletion();
    if (!m_pickerDialog)
        m_pickerDialog =
            new VynObjectSelectDialog(this, m_title.empty() ? String(L"Select Object") : m_title, m_definition.get());
    VynObjectSelectDialog* dialog = m_pickerDialog.get();
    dialog->setModels(m_models);
    dialog->setMultipleSelection(m_multipleSelection);
    dialog->selectObject(currentObject());
    dialog->setByteSelectorShown(m_bytesSelectable);
    if (m_bytesSelectable) dialog->setBytes(m_bytes);
    const wxRect r = GetScreenRect();
    const wxSize size = dialog->GetSize();
    // Centres the dialog on the selector, which may push it off the screen: a selector at x 100,
    // 200 wide, puts a dialog 600 wide at 100 + 100 - 300 = -100. The block below then places it
    // by the client area of the display under the selector's centre.
    dialog->Move(r.x + r.width / 2 - size.x / 2, r.y + r.height / 2 - size.y / 2);
    const int display = wxDisplay::GetFromPoint(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    if (display != wxNOT_FOUND) {
        const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
        const wxRect d = dialog->GetRect();
        dialog->Move(placeCentredInArea(d.x + d.width / 2, d.width, area.x, area.width),
                     placeCentredInArea(d.y + d.height / 2, d.height, area.y, area.height));
    }
    const int result = dialog->ShowModal();
    // The modal loop runs other events, which may destroy the selector or the dialog. The raw
    // dialog pointer is valid only while m_pickerDialog still holds it.
    if (self && m_pickerDialog && result == wxID_OK) {
        const bool before = m_picking;
        // Makes onPicked keep the bytes taken from the dialog instead of deriving them from the
        // object's size. The earlier value is restored afterwards, not simply cleared, so a nested
        // pick does not end the outer one's state.
        m_picking = true;
        vorncom::MetaObject* chosen = dialog->selectedObject();
        std::vector<vorncom::MetaObject*> all;
        if (m_multipleSelection) dialog->selectedObjects(all);
        if (m_bytesSelectable) m_bytes = dialog->bytes();
        // Everything needed is read from the dialog before this call, whose handlers may run
        // arbitrary code. objectsPicked and pickedFromDialog follow even when the chosen row was
        // already current.
        chooseIndex(indexOfObject(chosen));
        if (self && m_multipleSelection) objectsPicked(all);
        if (self) pickedFromDialog();
        if (self) m_picking = before;
    }
    if (self && m_pickerDialog) {
        VynObjectSelectDialog* done = m_pickerDialog.get();
        // Cleared before the delete, so pickerDialog() no longer returns the dialog while its
        // destructor runs.
        m_pickerDialog = nullptr;
        delete done;
    }
}

void AbstractMetaObjectSelector::SetFocus() {
    if (m_textField) m_textField->SetFocus();
}

bool AbstractMetaObjectSelector::SetFont(const wxFont& font) {
    // The result tells of the picker's own font; the field is a separate window and must be given
    // the font too.
    const bool changed = GridPicker::SetFont(font);
    if (m_textField) m_textField->SetFont(font);
    return changed;
}

void AbstractMetaObjectSelector::selectAll() {
    if (m_textField) m_textField->SelectAll();
}

MetaObjectSelector::MetaObjectSelector(wxWindow* parent, long style) : AbstractMetaObjectSelector(parent, style) {
    // The base constructor makes no controls, so a concrete selector has to call buildControl
    // itself before the text field is used.
    buildControl();
}
