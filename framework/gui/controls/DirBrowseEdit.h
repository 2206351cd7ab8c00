#pragma once
// A folder field: a text field with a browse button that opens the folder
// chooser, and which takes a folder dragged onto it. The text may hold
// several folders separated by ';'.
#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/gui/controls/ButtonEdit.h"

#include <wx/dnd.h>

#include <vector>

namespace vorn::gui::wx {

class DirBrowseEdit;

// Hands dropped folders to its edit while the edit exists.
class DirBrowseEditDropTarget : public wxFileDropTarget {
public:
    explicit DirBrowseEditDropTarget(DirBrowseEdit* edit);

    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& files) override;
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult proposed) override;

private:
    GuardedPtr<DirBrowseEdit> m_edit;
};

class DirBrowseEdit : public ButtonEdit {
public:
    DirBrowseEdit(wxWindow* parent, const wxString& buttonLabel = "...");

    void setPrompt(const String& text) { m_prompt = text; }
    void setDefaultPath(const String& text) { m_defaultPath = text; }
    void setDialogStyle(long flags) { m_dialogStyle = flags; }
    const String& prompt() const { return m_prompt; }
    const String& defaultPath() const { return m_defaultPath; }
    long dialogStyle() const { return m_dialogStyle; }

    // Opens the folder chooser on the field's text (the default path when
    // the field is empty); a chosen folder becomes the text and is committed.
    virtual void browse();
    // The first of the paths becomes the text and is committed.
    void addPaths(const std::vector<String>& paths);

    // The text split at ';', empty pieces dropped.
    std::vector<String> paths() const;
    // The first of paths(), or empty.
    String path() const;

    DirBrowseEditDropTarget* dropTarget() const { return m_dropTarget; }

private:
    void takeText(const String& text);

    String m_prompt;
    String m_defaultPath;
    long m_dialogStyle = 0;
    DirBrowseEditDropTarget* m_dropTarget = nullptr;
};

}  // namespace vorn::gui::wx
