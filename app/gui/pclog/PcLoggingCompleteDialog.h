#pragma once
// Shown when a PC logging run has stopped: takes the log's notes, closes
// the log and, when asked, opens the export of that log. Owns the log's
// writer from construction; modeless.
//
// GUI thread only.

#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <wx/event.h>

#include <functional>
#include <memory>

namespace vorn {

class VloWriter;
namespace gui::wx {
class Button;
class CheckBox;
class RichTextEdit;
}  // namespace gui::wx

class PCLoggingCompleteDialog : public gui::wx::Dialog {
public:
    // The user setting that remembers the export choice.
    static constexpr char kExportSetting[] = "PCLogging/ExportAfterLogging";

    PCLoggingCompleteDialog(wxWindow* parent, std::unique_ptr<VloWriter> writer);
    ~PCLoggingCompleteDialog() override;

    // Opens the export of a closed log; none: the check box only records the
    // choice.
    static void setExportOpener(std::function<void(const String& path)> opener);

    gui::wx::RichTextEdit* notesEdit() const { return m_notes; }
    gui::wx::CheckBox* exportCheck() const { return m_export; }
    gui::wx::Button* okButton() const { return m_ok; }
    bool ownsWriter() const { return m_writer != nullptr; }

private:
    void onClose(wxCloseEvent& event) override;
    void finish();
    void saveExportChoice();

    std::unique_ptr<VloWriter> m_writer;
    gui::wx::RichTextEdit* m_notes = nullptr;
    gui::wx::CheckBox* m_export = nullptr;
    gui::wx::Button* m_ok = nullptr;
};

}  // namespace vorn
