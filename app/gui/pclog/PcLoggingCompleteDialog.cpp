/*
 * Ends a logging run: the user types notes, and closing the dialog writes them, closes the log and
 * may hand its path to the export opener. The Ok button and the window's own close both arrive at
 * onClose, which calls finish and then destroys the dialog. m_writer marks whether that work is
 * still to be done. The export choice is kept in the settings between runs, and the opener is
 * shared by all dialogs.
 */
#include "app/gui/pclog/PcLoggingCompleteDialog.h"

#include "framework/core/Settings.h"
#include "framework/core/Translator.h"
#include "framework/core/Variant.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Panel.h"
#include "logdata/formats/vlo/VloWriter.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace vorn {

namespace gw = gui::wx;

namespace {

// The opener has to be set before a dialog is made, because the constructor reads it once to
// decide whether the check box is shown.
std::function<void(const String&)>& exportOpener() {
    static std::function<void(const String&)> opener;
    return opener;
}

// Without settings the choice reads as false.
bool storedExportChoice() {
    ISettings* settings = appSettings();
    return settings && settings->value(String(PCLoggingCompleteDialog::kExportSetting), Variant(false)).toBool();
}

}  // namespace

void PCLoggingCompleteDialog::setExportOpener(std::function<void(const String&)> opener) {
    exportOpener() = std::move(opener);
}

PCLoggingCompleteDialog::PCLoggingCompleteDialog(wxWindow* parent, std::unique_ptr<VloWriter> writer)
    : gw::Dialog(parent,
                 tr("PC Logging - %1").arg(String(wxTheApp ? wxTheApp->GetAppDisplayName() : wxString())),
                 wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxRESIZE_BORDER),
      m_writer(std::move(writer)) {
    SetName("PCLoggingCompleteDialog");
    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(new wxStaticText(this, wxID_ANY, tr("Enter log notes:")), 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    m_notes = new gw::RichTextEdit(this, wxString(), wxTE_MULTILINE, "PCLoggingCompleteDialog/notesEdit");
    main->Add(m_notes, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_export = new gw::CheckBox(this, tr("Export to %0").arg(tr("STF Log")));
    m_export->SetName("PCLoggingCompleteDialog/exportLogCheck");
    m_export->SetValue(storedExportChoice());
    // Without an export to open, the choice would do nothing.
    m_export->Show(bool(exportOpener()));
    m_ok = new gw::Button(this, tr("&Ok"));
    m_ok->SetName("PCLoggingCompleteDialog/okButton");
    row->Add(m_export, 0, wxALIGN_CENTER_VERTICAL | wxALL, 5);
    row->AddStretchSpacer();
    row->Add(m_ok, 0, wxALL, 5);
    main->Add(row, 0, wxEXPAND);
    SetSizer(main);
    SetMinSize(gw::scaleSize(this, 480, 320));
    SetSize(gw::scaleSize(this, 480, 320));
    Centre(wxBOTH);
    Bind(wxEVT_CLOSE_WINDOW, &PCLoggingCompleteDialog::onClose, this);
    // Ok closes the window instead of calling finish directly, so there is a single way out.
    m_ok->clicked.connect([this] { Close(true); }, this);
}

// This covers a dialog destroyed without a close, for example along with its parent: the choice is
// saved and the log closed, but no notes are written and no export opens. After finish the writer
// is null.
PCLoggingCompleteDialog::~PCLoggingCompleteDialog() {
    saveExportChoice();
    if (m_writer) m_writer->close();
}

void PCLoggingCompleteDialog::saveExportChoice() {
    ISettings* settings = appSettings();
    if (!settings || !m_export) return;
    // Only a changed choice is written; a stored false and an unticked box leave the settings
    // untouched.
    if (storedExportChoice() != m_export->GetValue())
        settings->setValue(String(kExportSetting), Variant(m_export->GetValue()));
}

void PCLoggingCompleteDialog::finish() {
    // A missing writer means the work is done, so a second call does nothing.
    if (!m_writer) return;
    const String notes(m_notes->GetValue());
    if (!notes.isEmpty()) m_writer->writeNotes(notes);
    // The order matters here: notes need an open writer, the path must be read before the writer
    // is released, and the log has to be closed before the export gets it.
    const String path = m_writer->path();
    m_writer->close();
    m_writer.reset();
    saveExportChoice();
    if (m_export->GetValue() && exportOpener()) exportOpener()(path);
}

void PCLoggingCompleteDialog::onClose(wxCloseEvent&) {
    finish();
    Destroy();
}

}  // namespace vorn
