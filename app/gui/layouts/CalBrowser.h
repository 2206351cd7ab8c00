#pragma once
// The program's own chooser of calibration, aspect and profile files, or of
// a folder: the file browser and its tool bar in a dialog, with a notes pane
// and a way out to the system's file dialog. Its state (tool bar options,
// geometry, splitter) and the two folder rules live in
// "calbrowser_settings.xml"; favourites in "favourites/cal".

#include "app/base/layouts/FileNaming.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/shell/ShellPath.h"

namespace vorn::gui::wx {
class Button;
class RichTextEdit;
class Splitter;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class FileBrowserPanel;
class FileBrowserToolBar;

class CalBrowser : public gui::wx::Dialog {
public:
    CalBrowser(wxWindow* parent, const String& title, uint32_t kinds, bool saveMode, const String& initialPath);
    ~CalBrowser() override;

    int ShowModal() override;
    String selectedPath() const;
    String currentFolder() const;
    String notes() const;
    void setNotes(const String& text);
    void setEcuFilter(const String& name);
    void setVersionFilter(const String& version);
    void setIdentityFilters(const vorncom::EcuIdentity& identity);
    void setIdentityChoices(const vorncom::EcuIdentity& identity);
    void selectPath(const String& path);
    void setFileName(const String& name);

    // The base folder of the kind, as the user settings give it.
    String baseFolder() const;
    // The last folder of the kind, else the base folder.
    String startFolder() const;
    // The system file dialog's wildcard for the current filters.
    String osDialogWildcard() const;

    // The parts, for the tests.
    FileBrowserPanel* fileBrowser() const { return m_browser; }
    FileBrowserToolBar* toolBar() const { return m_toolBar; }
    gui::wx::Button* acceptButton() const { return m_accept; }
    gui::wx::Button* osDialogButton() const { return m_osDialog; }
    gui::wx::RichTextEdit* notesEditor() const { return m_notes; }

    void onAccept();
    void onItemActivated();

private:
    void onSelectionChanged(const ShellPath& item);
    void onRootFolderChanged(const String& folder);
    void rebuildPlaces();
    void showOsFileDialog();
    void loadSettings();
    void saveSettings();

    bool m_saveMode;
    uint32_t m_kinds;
    gui::wx::Splitter* m_splitter = nullptr;
    FileBrowserToolBar* m_toolBar = nullptr;
    FileBrowserPanel* m_browser = nullptr;
    gui::wx::RichTextEdit* m_notes = nullptr;
    gui::wx::Button* m_osDialog = nullptr;
    gui::wx::Button* m_accept = nullptr;
    gui::wx::Button* m_cancel = nullptr;
};

}  // namespace vorn::layouts
