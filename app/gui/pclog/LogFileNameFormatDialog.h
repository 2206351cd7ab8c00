#pragma once
// Builds a log file name template: the token table in a grid, the template
// field beside an insert button, and an example of the name it gives now.
// The caller keeps the template; the dialog neither checks nor stores it.
//
// GUI thread only.

#include "app/base/pclog/LogFileNameFormatter.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

class Session;
class wxStaticText;

namespace vorn::gui::wx {
class Button;
class ModelGridAuto;
class TextEdit;
}  // namespace vorn::gui::wx

namespace vorn {

class LogFileNameFormatDialog : public gui::wx::Dialog {
public:
    LogFileNameFormatDialog(wxWindow* parent, Session* session);

    void setExtension(const String& extension);
    void setFormat(const String& text);
    String getFormat() const;

    // Puts the first selected row's token at the insertion point.
    void insertSelected();
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    gui::wx::Button* insertButton() const { return m_insert; }
    gui::wx::TextEdit* formatField() const { return m_edit; }
    wxStaticText* exampleLabel() const { return m_example; }
    LogFileNameFormatter& formatter() { return m_formatter; }

private:
    void updateExample();

    Session* m_session;
    LogFileNameFormatter m_formatter;
    String m_extension{".ZolPcLog"};
    gui::wx::ModelGridAuto* m_grid = nullptr;
    gui::wx::Button* m_insert = nullptr;
    gui::wx::TextEdit* m_edit = nullptr;
    wxStaticText* m_example = nullptr;
};

}  // namespace vorn
