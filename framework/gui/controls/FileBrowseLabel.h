#pragma once
// A path shown as a label beside a browse button: the file name as text,
// the whole path as the tip; a chosen or dropped file replaces it and is
// reported.
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/Panel.h"

namespace vorn::gui::wx {

class Label;

// What the label's file dialog opens with, and the path it holds.
using FileBrowseSettings = FileDialogParams;

class FileBrowseLabel : public Panel {
public:
    FileBrowseLabel(wxWindow* parent, const wxString& buttonText, const Icon& icon = Icon());

    const String& path() const { return m_settings.path; }
    FileBrowseSettings& browseSettings() { return m_settings; }
    void setPath(const String& path);
    void setPathAndNotify(const String& path);
    // Opens the file dialog; an accepted file becomes the path and is reported.
    void browse();

    Label* pathLabel() const { return m_label; }
    Button* browseButton() const { return m_button; }
    FileBrowseEditDropTarget* dropTarget() const { return m_dropTarget; }

    Signal<const String&> pathChanged;

protected:
    // Shows the dialog through the installed chooser and reads the chosen
    // path into path; derived labels may answer for the user here.
    virtual int showFileDialog(FileDialog& dialog, String& path);

private:
    FileBrowseSettings m_settings;
    Label* m_label = nullptr;
    Button* m_button = nullptr;
    FileBrowseEditDropTarget* m_dropTarget = nullptr;
};

}  // namespace vorn::gui::wx
