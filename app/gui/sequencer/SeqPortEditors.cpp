/*
 * Builds the in-place editor of a serial port property, and runs the modal dialog behind its
 * button. Typed text and picked devices both end in the property's setValue; the pick also
 * rewrites the field. Property and field are held through guarded pointers, since either may
 * disappear while an editor or dialog is open.
 */
#include "app/gui/sequencer/SeqPortEditors.h"

#include "app/base/core/ClassRegistries.h"
#include "app/base/sequencer/SeqSerialItems.h"
#include "app/gui/install/SerialPortSelectDialog.h"

#include "framework/core/GuardedPtr.h"
#include "framework/core/Property.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/TextEdit.h"

#include <wx/defs.h>

#include <utility>

CALVIX_REGISTER(vorn::setSerialPortEditorMaker(&vorn::createSerialPortEditor))

namespace vorn {

namespace gw = gui::wx;

namespace {

// The function-local static is constructed on first use, so a maker can be set at any point of
// start-up.
SerialPortDialogMaker& dialogMaker() {
    static SerialPortDialogMaker maker;
    return maker;
}

SerialPortSelectDialog* makeDialog(wxWindow* parent) {
    if (dialogMaker()) return dialogMaker()(parent);
    return new SerialPortSelectDialog(parent);
}

}  // namespace

void setSerialPortDialogMaker(SerialPortDialogMaker maker) { dialogMaker() = std::move(maker); }

wxWindow* createSerialPortEditor(const PropertyEditorRequest& request) {
    Property* property = request.property;
    if (!property || !request.parent) return nullptr;
    // Without showValue the field starts empty, whatever the property holds.
    const String text = request.showValue ? property->valueVariant().toString() : String();
    auto* edit = new gw::ButtonEdit(request.parent, text, "...", request.style);
    gw::TextEdit* field = edit->textField();
    field->SelectAll();
    edit->button()->SetToolTip(wxString(tr("Choose the port from the serial ports of this computer.")));
    GuardedPtr<Property> target(property);
    field->committed.connect(
        [target](const String& value) {
            if (Property* p = target.get()) p->setValue(value);
        },
        field);
    GuardedPtr<gw::TextEdit> fieldAlive(field);
    edit->button()->clicked.connect(
        [target, fieldAlive, edit] {
            if (Property* p = target.get()) chooseSerialPort(*p, fieldAlive.get(), edit->GetParent());
        },
        edit);
    return edit;
}

// ShowModal runs a nested event loop, so both pointers are looked up again once it returns.
void chooseSerialPort(Property& property, gw::TextEdit* field, wxWindow* parent) {
    GuardedPtr<Property> target(&property);
    GuardedPtr<gw::TextEdit> fieldAlive(field);
    SerialPortSelectDialog* dialog = makeDialog(parent);
    if (!dialog) return;
    // What the field shows is what the dialog starts from, typed or not.
    dialog->selectDevice(field ? field->text() : property.valueVariant().toString());
    const bool accepted = dialog->ShowModal() == wxID_OK;
    // Must be read before Destroy; a cancelled dialog yields an empty string, which ends the
    // function below without a change.
    const String device = accepted ? dialog->selectedDevice() : String();
    dialog->Destroy();
    if (device.empty()) return;
    // The property goes first; if its change handlers tear down the editor, the guarded field
    // pointer is null by the next line.
    if (Property* p = target.get()) p->setValue(device);
    if (gw::TextEdit* f = fieldAlive.get()) f->setText(device);
}

}  // namespace vorn
