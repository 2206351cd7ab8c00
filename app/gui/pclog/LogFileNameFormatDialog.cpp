/*
 * Helps the user put together a format string for log file names and shows a sample name while it
 * changes. The formatter supplies both the elements in the grid and the sample, so the two draw on
 * the same set of tokens. Inserting an element or typing in the edit field leads to updateExample.
 * The dialog stores no format itself: the caller sets the extension and the starting text, and
 * reads getFormat afterwards.
 */
#include "app/gui/pclog/LogFileNameFormatDialog.h"

#include "framework/core/ModelSelection.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <vector>

namespace vorn {

namespace gw = gui::wx;

LogFileNameFormatDialog::LogFileNameFormatDialog(wxWindow* parent, Session* session)
    : gw::Dialog(parent, tr("Log file name format builder"), wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_session(session) {
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* info = new wxStaticText(this, wxID_ANY,
                                  tr("Select elements you wish from the list below and insert them into the format "
                                     "string below by double clicking or using the insert button.\n\nText that is "
                                     "not enclosed in '%' characters will remain as normal."),
                                  wxDefaultPosition, wxDefaultSize, 0, "LogFileNameFormatDialog/infoLabel");
    main->Add(info, 0, wxEXPAND | wxALL, 5);
    m_grid = new gw::ModelGridAuto(this, 0);
    m_grid->SetName("LogFileNameFormatDialog/templateGrid");
    // The grid shows the formatter's own model, which is why insertSelected can use a selected row
    // as an index into the same components.
    m_grid->setModel(&m_formatter.components());
    m_grid->createHeaderView();
    main->Add(m_grid, 1, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    m_insert = new gw::Button(this, tr("&Insert =>"));
    m_insert->SetName("LogFileNameFormatDialog/insertButton");
    // Nothing is selected yet; the selectionChanged handler below enables the button once a row
    // is.
    m_insert->Enable(false);
    m_edit = new gw::TextEdit(this, String());
    m_edit->SetName("LogFileNameFormatDialog/editButton");
    row->Add(m_insert, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 5);
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
    main->Add(row, 0, wxEXPAND | wxALL, 5);
    m_example = new wxStaticText(this, wxID_ANY, tr("Example: "), wxDefaultPosition, wxDefaultSize, 0,
                                 "LogFileNameFormatDialog/exampleLabel");
    main->Add(m_example, 0, wxEXPAND | wxLEFT | wxRIGHT, 5);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    auto* ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    ok->SetName("LogFileNameFormatDialog/okButton");
    auto* cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    cancel->SetName("LogFileNameFormatDialog/cancelButton");
    buttons->Add(ok, 0, wxRIGHT, 5);
    buttons->Add(cancel, 0);
    main->Add(buttons, 0, wxEXPAND | wxALL, 5);
    SetSizer(main);
    SetSize(gw::scaleSize(this, 480, 320));
    Centre(wxBOTH);
    setGeometryKey(String("LogFilenameFormat/geometry"));

    m_grid->selectionChanged.connect([this](ModelSelection& s) { m_insert->Enable(!s.isEmpty()); }, this);
    // Activating a row takes the same path as the button, so both insert in the same way.
    m_grid->activated.connect([this](ModelIndex) { insertSelected(); }, this);
    m_insert->clicked.connect([this] { insertSelected(); }, this);
    m_edit->textChanged.connect([this](const String&) { updateExample(); }, this);
    ok->clicked.connect([this] { endDialog(wxID_OK); }, this);
    cancel->clicked.connect([this] { endDialog(wxID_CANCEL); }, this);
    // Fills the sample for the still empty text, before the caller has set anything.
    updateExample();
}

// The extension affects the sample alone and is not part of what getFormat returns.
void LogFileNameFormatDialog::setExtension(const String& extension) {
    m_extension = extension;
    updateExample();
}

void LogFileNameFormatDialog::setFormat(const String& text) {
    m_edit->setText(text);
    // Called directly, so the sample is right whether or not setText raises textChanged.
    updateExample();
}

String LogFileNameFormatDialog::getFormat() const { return String(m_edit->GetValue()); }

// Inserts the token of the first selected row; further selected rows are ignored. An empty
// selection, or a row past the end of the components, does nothing.
void LogFileNameFormatDialog::insertSelected() {
    std::vector<int> rows;
    m_grid->selection().rows(rows);
    if (rows.empty() || rows.front() >= m_formatter.components().count()) return;
    const String token = m_formatter.components().items[std::size_t(rows.front())].token;
    long from = 0, to = 0;
    m_edit->GetSelection(&from, &to);
    // Selected text is replaced. Without a selection both ends are equal, so the token goes in at
    // the cursor: with "log_" and the cursor at 4, from and to are 4 and the token is appended.
    m_edit->Replace(from, to, token);
    updateExample();
}

void LogFileNameFormatDialog::updateExample() {
    // Reads the text back from the edit field, so the sample reflects typed and inserted text
    // alike.
    m_example->SetLabel(tr("Example: ") + m_formatter.format(m_session, 0, m_extension, getFormat()));
}

}  // namespace vorn
