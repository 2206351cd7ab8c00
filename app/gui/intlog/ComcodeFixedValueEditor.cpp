/*
 * Asks for one number through two linked fields, one decimal and one hexadecimal. An edit in
 * either field is copied to the other, which is why the result can be read from the decimal one
 * alone. The caller passes the starting value to the constructor, shows the dialog modally and
 * reads the value after OK.
 */
#include "app/gui/intlog/ComcodeFixedValueEditor.h"

#include "framework/core/Translator.h"
#include "framework/gui/controls/NumberEdit.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace gw = vorn::gui::wx;
using vorn::String;

namespace qvcore {

namespace {

// The topic's record when the program's help table has it (a test program
// has none).
void assignTopic(const char* topic, wxWindow* window) {
    if (const vorn::HelpIdData* record = vorn::HelpIds::instance().find(topic)) vorn::AssignHelpId(*record, window);
}

// A text that does not parse (an emptied field) leaves the other one as it
// was rather than rewriting it to 0 under the user's hands.
void follow(gw::UIntEdit* from, gw::UIntEdit* to) {
    // Linked by number and not by text: typing 16 in the decimal field sets the other to 16, which
    // reads 10 in hexadecimal. The connection is tied to the field that sends it, and both fields
    // are children of the same dialog.
    from->edited.connect(
        [from, to](const String& text) {
            if (text.isEmpty()) return;
            to->setUIntValue(from->uintValue());
        },
        from);
}

}  // namespace

ComcodeFixedValueEditor::ComcodeFixedValueEditor(wxWindow* parent, uint64_t value)
    : Dialog(parent, wxString(vorn::tr("Enter Fixed Value")), wxDEFAULT_DIALOG_STYLE, wxID_ANY,
             wxString("ComcodeFixedValueEditor")) {
    m_decimal = new gw::UIntEdit(this, value, 10);
    m_decimal->SetName("decimal");
    m_hex = new gw::UIntEdit(this, value, 16);
    m_hex->SetName("hex");

    auto* grid = new wxFlexGridSizer(3, 5, 5);
    grid->AddGrowableCol(2, 1);
    grid->Add(new wxStaticText(this, wxID_ANY, wxString(vorn::tr("Decimal"))), 0, wxALIGN_CENTER_VERTICAL);
    // Fills the middle cell that holds "0x" in the next row. Without it the decimal field would
    // slip into that column and the rows below would shift.
    grid->AddSpacer(0);
    grid->Add(m_decimal, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, wxString(vorn::tr("Hex"))), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(new wxStaticText(this, wxID_ANY, "0x"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(m_hex, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* ok = new wxButton(this, wxID_OK, wxString(vorn::tr("OK")), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "okButton");
    auto* cancel = new wxButton(this, wxID_CANCEL, wxString(vorn::tr("Cancel")), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "cancelButton");
    ok->SetDefault();
    buttons->AddStretchSpacer();
    buttons->Add(ok, 0, wxALL, 5);
    buttons->Add(cancel, 0, wxALL, 5);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL | wxEXPAND, 10);
    top->Add(buttons, 0, wxEXPAND);
    SetSizerAndFit(top);

    assignTopic("ComcodeFixedValueEditor/decimal", m_decimal);
    assignTopic("ComcodeFixedValueEditor/hex", m_hex);
    assignTopic("ComcodeFixedValueEditor/okButton", ok);
    assignTopic("ComcodeFixedValueEditor/cancelButton", cancel);

    // Connected once in each direction, after both fields exist.
    follow(m_decimal, m_hex);
    follow(m_hex, m_decimal);
    // The fields take Enter for themselves; it still means OK here.
    m_decimal->enterPressed.connect([this](const String&) { accept(); }, this);
    m_hex->enterPressed.connect([this](const String&) { accept(); }, this);
    CentreOnParent();
    m_decimal->SetFocus();
}

ComcodeFixedValueEditor::~ComcodeFixedValueEditor() = default;

// Returns the full 64-bit number without limiting it to a byte, so a caller that needs one must
// reduce it.
uint64_t ComcodeFixedValueEditor::value() const { return m_decimal->uintValue(); }

void ComcodeFixedValueEditor::enableEdits(bool enable) {
    // Both fields are switched together, since an edit in one writes to the other.
    m_decimal->Enable(enable);
    m_hex->Enable(enable);
}

}  // namespace qvcore
