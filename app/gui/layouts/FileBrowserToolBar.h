#pragma once
// The tool bar above the file browser: navigation and view buttons, the ECU
// name and version filters (they narrow the list to one ECU's files and,
// when switched on, lead the browser into a sub-folder per ECU and per
// version below the file kind's base folder) and the favourite folders,
// drawn in the theme's colours. GUI thread only.

#include "app/base/layouts/FavouriteLinks.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/services/shell/ShellPath.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vorn::gui::wx {
class ComboBox;
class ModelComboBox;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

class FileBrowserPanel;

// The installed definitions by ECU name (ascending), each with the version
// texts of its definitions in register order.
using EcuRegister = std::map<String, std::vector<String>>;
using EcuRegisterSource = std::function<EcuRegister()>;
// The installed-definition store's register, reloaded.
EcuRegister installedEcuRegister();

class FileBrowserToolBarArt : public gui::wx::AuiToolbarArt {
public:
    FileBrowserToolBarArt();
    wxAuiToolBarArt* Clone() override { return new FileBrowserToolBarArt; }
    void DrawPlainBackground(wxDC& dc, wxWindow* window, const wxRect& rect) override;
    void DrawLabel(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
    void DrawControlLabel(wxDC& dc, wxWindow* window, const wxAuiToolBarItem& item, const wxRect& rect) override;
};

class FileBrowserToolBar : public gui::wx::AuiToolBar, public GuardedObject {
public:
    explicit FileBrowserToolBar(wxWindow* parent);
    ~FileBrowserToolBar() override;

    void setOwner(FileBrowserPanel* panel) { m_owner = panel; }
    void setExtensions(const String& extensions) { m_extensions = extensions; }
    void setKindWord(const String& word) { m_kindWord = word; }
    void setBaseFolder(const String& folder) { m_baseFolder = folder; }
    void setTrimEcuTexts() { m_trimTexts = 1; }
    void loadFavourites(const String& folder);
    // Where the ECU lists come from; the installed definitions unless set.
    void setEcuRegisterSource(EcuRegisterSource source) { m_register = std::move(source); }

    void build();
    void fillEcuNames();
    void fillEcuVersions();
    void applyEcuFilter();
    String ecuFileMasks() const;
    String ecuFileSuffix() const;
    void setEcuNameText(const String& text);
    void setEcuVersionText(const String& text);
    void selectEcuName(const String& text);
    void selectEcuVersion(const String& text);
    void setSingleEcu(const vorncom::EcuIdentity& identity);
    void setShowFolderTree(bool show);
    void setShowPlaces(bool show);
    void setUseEcuFolders(bool use);
    void setUseEcuVersionFolders(bool use);
    bool showFolderTree() const { return m_showFolderTree; }
    bool showPlaces() const { return m_showPlaces; }
    bool useEcuFolders() const { return m_useEcuFolders; }
    bool useEcuVersionFolders() const { return m_useEcuVersionFolders; }
    void updateEcuFolder();
    void syncFavourite(const ShellPath& folder);
    void addFavouritesToPlaces();
    // Widens the box to fit its entries, up to 120 pixels at 96 DPI.
    void fitComboWidth(gui::wx::ComboBox* box);

    // The tools' handlers, as a click runs them.
    void addFavourite();
    void removeFavourite();
    void goToFavourite(const ModelIndex& index);

    Signal<const String&> baseFolderChosen;
    Signal<> favouritesChanged;

    // The parts, for the owners and the tests.
    FavouriteLinks& favourites() { return m_favourites; }
    gui::wx::ComboBox* ecuNameBox() const { return m_ecuName; }
    gui::wx::ComboBox* ecuVersionBox() const { return m_ecuVersion; }
    gui::wx::ModelComboBox* favouritesBox() const { return m_favouritesBox; }
    gui::wx::Action* refreshTool() const { return m_refresh.get(); }
    gui::wx::Action& backTool() { return m_back; }
    gui::wx::Action& forwardTool() { return m_forward; }
    gui::wx::Action& upTool() { return m_up; }
    gui::wx::Action& newFolderTool() { return m_newFolder; }
    gui::wx::Action& gotoRootTool() { return m_gotoRoot; }
    gui::wx::Action& setRootTool() { return m_setRoot; }
    gui::wx::Action& folderTreeTool() { return m_folderTree; }
    gui::wx::Action& placesTool() { return m_places; }
    gui::wx::Action& ecuFoldersTool() { return m_ecuFolders; }
    gui::wx::Action& versionFoldersTool() { return m_versionFolders; }
    gui::wx::Action& addFavouriteTool() { return m_addFavourite; }
    gui::wx::Action& removeFavouriteTool() { return m_removeFavourite; }
    const String& baseFolder() const { return m_baseFolder; }

private:
    // Selects the entry of that text (appended when missing) without
    // running the boxes' own reactions.
    void selectEntry(gui::wx::ComboBox* box, const String& text);
    String boxText(const gui::wx::ComboBox* box, const char* absent) const;
    void addLabel(const String& text);

    FileBrowserPanel* m_owner = nullptr;
    FavouriteLinks m_favourites;
    gui::wx::ComboBox* m_ecuName = nullptr;
    gui::wx::ComboBox* m_ecuVersion = nullptr;
    gui::wx::ModelComboBox* m_favouritesBox = nullptr;
    String m_extensions;
    String m_baseFolder;
    String m_kindWord;
    int m_trimTexts = 0;
    bool m_showFolderTree = false;
    bool m_showPlaces = true;
    bool m_useEcuFolders = false;
    bool m_useEcuVersionFolders = false;
    bool m_built = false;
    bool m_quiet = false;
    EcuRegisterSource m_register;
    std::unique_ptr<gui::wx::Action> m_refresh;
    gui::wx::Action m_back, m_forward, m_up, m_newFolder, m_gotoRoot, m_setRoot, m_folderTree, m_places, m_ecuFolders, m_versionFolders,
        m_addFavourite, m_removeFavourite;
    std::vector<SignalConnection> m_connections;
};

}  // namespace vorn::layouts
