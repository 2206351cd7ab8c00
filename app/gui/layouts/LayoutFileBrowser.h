#pragma once
// The dialog through which layout files are opened, saved, installed and
// chosen as default: the installed layouts of an ECU and a file browser,
// with the summary of the selected file beside them (open mode), or the
// file browser with a notes box (save mode). Its state (tool bar options,
// geometry and splitter) is kept in "open_layout_browser.xml" or
// "save_layout_browser.xml" in the user's application data folder.

#include "app/base/layouts/LayoutFileInfo.h"
#include "app/gui/layouts/DefaultLayoutPanel.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/services/shell/ShellPath.h"

class wxCheckBox;

namespace vorn::gui::wx {
class Button;
class RichTextEdit;
class Splitter;
class TabControl;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class FileBrowserPanel;
class FileBrowserToolBar;
class LayoutFileInfoPanel;

class LayoutFileBrowser : public gui::wx::Dialog {
public:
    LayoutFileBrowser(wxWindow* parent, const String& title, bool saveMode, const String& initialPath);
    ~LayoutFileBrowser() override;

    void setNotes(const String& text);
    String notes() const;
    void clearSaveCurrentTabOnly();
    bool saveCurrentTabOnly() const;
    bool replaceTabs() const;
    void hideReplaceTabs();
    void setFilePath(const String& path);
    void setIdentity(const vorncom::EcuIdentity& identity);
    void setIdentityWithVersion(const vorncom::EcuIdentity& identity);
    void setSaveNameParts(const String& ecuName, const String& version);
    void showBrowsePage();
    void hideBrowsePage();
    void hideInstalledPage();
    bool isInstalledPageCurrent() const;
    String selectedPath() const;
    void selectedPaths(std::vector<String>& out) const;
    String currentFolder() const;
    void setCancelLabel(const String& text);
    int ShowModal() override;

    // The suffix typed names get on the browse page.
    String nameSuffix() const;
    // "open_layout_browser.xml" or "save_layout_browser.xml".
    String stateFilePath() const;

    // The parts, for the tests.
    FileBrowserPanel* fileBrowser() const { return m_browser; }
    FileBrowserToolBar* toolBar() const { return m_toolBar; }
    DefaultLayoutPanel* installedPage() const { return m_installed; }
    LayoutFileInfoPanel* infoPanel() const { return m_info; }
    gui::wx::TabControl* tabs() const { return m_tabs; }
    gui::wx::Button* acceptButton() const { return m_accept; }
    const LayoutFileInfo& currentInfo() const { return m_currentInfo; }
    int requestId() const { return m_requestId; }

    void accept() override;

private:
    void rebuildPlaces();
    void onFileSelected(const ShellPath& item);
    void onRead(const EnumeratedLayoutsPtr& result);
    void onPageChanged();
    void setIdentityParts(const vorncom::EcuIdentity& identity, bool withVersion);
    void loadState();
    void saveState();
    gui::wx::Splitter* modeSplitter() const;

    bool m_saveMode;
    gui::wx::TabControl* m_tabs = nullptr;
    DefaultLayoutPanel* m_installed = nullptr;
    wxWindow* m_browsePage = nullptr;
    FileBrowserToolBar* m_toolBar = nullptr;
    FileBrowserPanel* m_browser = nullptr;
    gui::wx::Splitter* m_notesSplitter = nullptr;
    gui::wx::Splitter* m_infoSplitter = nullptr;
    gui::wx::RichTextEdit* m_notes = nullptr;
    LayoutFileInfoPanel* m_info = nullptr;
    wxCheckBox* m_replaceTabs = nullptr;
    wxCheckBox* m_saveCurrentTab = nullptr;
    gui::wx::Button* m_accept = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    String m_ecuPart;
    String m_versionPart;
    LayoutFileInfo m_currentInfo;
    GuardedPtr<DefaultLayoutEnumeratorThread> m_thread;
    SignalConnection m_threadConnection;
    int m_requestId = 0;
};

}  // namespace vorn::layouts
