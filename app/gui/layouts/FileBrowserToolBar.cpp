/*
 * Puts tools, ECU name and version boxes and a list of favourite folders above a file browser
 * panel. build creates the tools and connects them; most act on m_owner, which is tested at each
 * use because it may be null. The ECU boxes are turned into file masks for the panel's list and,
 * when ECU folders are in use, into a folder below the base folder. Selections made by code run
 * under m_quiet, so they do not filter or navigate by themselves; applyEcuFilter does that
 * afterwards.
 */
#include "app/gui/layouts/FileBrowserToolBar.h"

#include "app/base/core/AppConstants.h"
#include "app/base/core/AutomationBoxes.h"
#include "app/base/layouts/DefaultLayouts.h"
#include "app/base/layouts/FileNaming.h"
#include "app/gui/layouts/BrowserSupport.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/ModelComboBox.h"
#include "framework/gui/shell/MessageBox.h"

#include <wx/dcclient.h>
#include <wx/textdlg.h>

#include <algorithm>

namespace vorn::layouts {

using namespace gui::wx;
using detail::FreezeScope;
using detail::stateBool;

namespace {

// The entry that stands for no restriction. The fill methods put it first in each box, and
// updateEcuFolder adds no subfolder for it.
const String kAll(kAllEntry);

}  // namespace

// Gives each ECU name in the install manifest with the versions listed for it. The result is a
// copy, so callers can use it after the lock is released.
EcuRegister installedEcuRegister() {
    EcuRegister out;
    vorncom::EcuInstallHandler& handler = vorncom::EcuInstallHandler::instance();
    // Held until the function returns, so the manifest is reloaded and read under one lock.
    auto lock = handler.lock();
    handler.reloadIfChanged();
    for (const auto& [name, versions] : handler.manifest().entries) {
        // The index creates the entry, so a name without versions still appears, with an empty
        // list.
        std::vector<String>& list = out[name];
        for (const auto& entry : versions) list.push_back(identityVersion(entry.second.identity));
    }
    return out;
}

// ---- art -------------------------------------------------------------------------------

FileBrowserToolBarArt::FileBrowserToolBarArt() {
    // These are members of the wxAUI art base class, set so that the parts it draws itself follow
    // the theme. They are read once here, while the drawing methods below ask for the theme colour
    // each time.
    m_baseColour = themeColour(15);
    m_highlightColour = themeColour(13);
}

void FileBrowserToolBarArt::DrawPlainBackground(wxDC& dc, wxWindow*, const wxRect& rect) {
    dc.SetBrush(wxBrush(themeColour(15)));
    // No pen, so the flat fill gets no outline.
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(rect);
}

void FileBrowserToolBarArt::DrawLabel(wxDC& dc, wxWindow*, const wxAuiToolBarItem& item, const wxRect& rect) {
    dc.SetTextForeground(themeColour(18));
    int width = 0, height = 0;
    // The height comes from a fixed sample with tall and hanging letters, not from the label, so
    // labels line up whatever letters they contain. In a row 24 high, text 14 high starts 5 below
    // the top.
    dc.GetTextExtent(wxString("ABCDHgj"), &width, &height);
    // A zero width would otherwise turn negative when the pixel is taken off.
    wxDCClipper clip(dc, wxRect(rect.x, rect.y, std::max(0, rect.width - 1), rect.height));
    dc.DrawText(item.GetLabel(), rect.x + 1, rect.y + (rect.height - height) / 2);
}

// Draws the text below a control, and only if the bar shows texts at the bottom.
void FileBrowserToolBarArt::DrawControlLabel(wxDC& dc, wxWindow*, const wxAuiToolBarItem& item, const wxRect& rect) {
    if (!(m_flags & wxAUI_TB_TEXT) || m_textOrientation != wxAUI_TBTOOL_TEXT_BOTTOM) return;
    int width = 0, height = 0;
    dc.GetTextExtent(wxString("ABCDHgj"), &width, &height);
    const wxString label = item.GetLabel();
    int labelWidth = 0;
    dc.GetTextExtent(label, &labelWidth, &height);
    // A label wider than its control is left out altogether, not cut.
    if (labelWidth > rect.width) return;
    dc.SetFont(m_font);
    dc.SetTextForeground(themeColour(18));
    // Centred across and one pixel above the lower edge: a 50 wide label in an 80 wide control
    // starts at 15.
    dc.DrawText(label, rect.x + (rect.width - labelWidth) / 2, rect.y + rect.height - height - 1);
}

// ---- the tool bar ------------------------------------------------------------------------

FileBrowserToolBar::FileBrowserToolBar(wxWindow* parent)
    : AuiToolBar(parent, wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_NO_AUTORESIZE), m_register(&installedEcuRegister) {
    // The tool bar takes ownership of the art provider and deletes it. m_register starts as
    // installedEcuRegister and is called afresh for each fill, so newly installed ECUs appear the
    // next time a box is filled.
    SetArtProvider(new FileBrowserToolBarArt);
}

FileBrowserToolBar::~FileBrowserToolBar() {
    // The handlers capture this, so they are cut off first. The bar is registered at the end of
    // build, so one that was never built has nothing to unregister.
    m_connections.clear();
    if (m_built) ActionHandler::instance().unregisterAuiToolBar(this);
}

void FileBrowserToolBar::loadFavourites(const String& folder) { m_favourites.load(folder); }

void FileBrowserToolBar::addLabel(const String& text) {
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    // The width is measured in the bar's own font and reduced by 2, with 0 as the floor for an
    // empty text.
    AddLabel(wxID_ANY, text, std::max(0, dc.GetTextExtent(text).x - 2));
}

// Creates the tools and boxes once; further calls return at once. The owner should be set before
// this, because the Refresh tool is made only if there is one. Until this has run the box pointers
// are null, which is why the methods below test them.
void FileBrowserToolBar::build() {
    if (m_built) return;
    m_built = true;
    auto make = [this](Action& action, const char* label, const char* help, const char* icon) {
        action.set(this, tr(label), tr(help), findThemedPng(String(icon)));
    };
    // A callable, not a member pointer: GCC 12 takes a copied member pointer
    // for uninitialised (-Wmaybe-uninitialized) once the slot is inlined.
    auto onOwner = [this](auto call) {
        // The owner is looked up when the tool is used, not when it is connected, so a later
        // change of m_owner takes effect.
        return [this, call](bool, ActionEventArgs&) {
            if (m_owner) call(*m_owner);
        };
    };
    if (m_owner) {
        m_refresh = std::make_unique<Action>();
        make(*m_refresh, "Refresh\tF5", "Refresh", "refresh.png");
        m_connections.emplace_back(
            m_refresh->triggered.connect(onOwner([](FileBrowserPanel& panel) { panel.refresh(); }), this));
    }
    make(m_back, "Back", "Back", "arrow-back.png");
    m_connections.emplace_back(m_back.triggered.connect(
                                   onOwner([](FileBrowserPanel& panel) { panel.goBack(); }), this));
    make(m_forward, "Forward", "Forward", "arrow-forward.png");
    m_connections.emplace_back(m_forward.triggered.connect(
                                   onOwner([](FileBrowserPanel& panel) { panel.goForward(); }), this));
    make(m_up, "Up", "Up", "arrow-up.png");
    m_connections.emplace_back(m_up.triggered.connect(onOwner([](FileBrowserPanel& panel) { panel.goUp(); }), this));
    make(m_newFolder, "New Folder", "New Folder", "folder.png");
    m_connections.emplace_back(m_newFolder.triggered.connect(
                                   onOwner([](FileBrowserPanel& panel) { panel.newFolder(); }), this));
    make(m_gotoRoot, "Goto Root Folder", "Goto Root Folder", "home.png");
    // The panel does not know the root folder. The tool just raises the panel's signal, and
    // whoever keeps the root answers it.
    m_connections.emplace_back(m_gotoRoot.triggered.connect(
        [this](bool, ActionEventArgs&) {
            if (m_owner) m_owner->goToRootRequested();
        },
        this));
    make(m_setRoot, "Set As Root Folder", "Set As Root Folder", "plus.png");
    m_connections.emplace_back(m_setRoot.triggered.connect(
        [this](bool, ActionEventArgs&) {
            if (m_owner) m_owner->setRootRequested();
        },
        this));
    make(m_folderTree, "Show Folder Tree", "Show Folder Tree Panel", "folder-tree.png");
    m_folderTree.setCheckable();
    // The setter also updates the check mark and the panel, so a click and a call from code end in
    // the same state.
    m_connections.emplace_back(m_folderTree.triggered.connect([this](bool on, ActionEventArgs&) { setShowFolderTree(on); }, this));
    make(m_places, "Show Places", "Show Places Panel", "folder-places.png");
    m_places.setCheckable();
    m_connections.emplace_back(m_places.triggered.connect([this](bool on, ActionEventArgs&) { setShowPlaces(on); }, this));
    make(m_ecuFolders, "Use ECU Folders", "Use ECU Folders", "folder-ecus.png");
    m_ecuFolders.setCheckable();
    m_connections.emplace_back(m_ecuFolders.triggered.connect(
        [this](bool on, ActionEventArgs&) {
            // The setter only stores the choice. A click also moves to the matching folder, which
            // a call from code does not do.
            setUseEcuFolders(on);
            updateEcuFolder();
        },
        this));
    make(m_versionFolders, "Use ECU Version Folders", "Use ECU Version Folders", "folder-versions.png");
    m_versionFolders.setCheckable();
    // Version folders lie inside ECU folders, so this tool is enabled only while those are in use.
    m_versionFolders.setEnabled(m_useEcuFolders);
    m_connections.emplace_back(m_versionFolders.triggered.connect(
        [this](bool on, ActionEventArgs&) {
            setUseEcuVersionFolders(on);
            updateEcuFolder();
        },
        this));
    make(m_addFavourite, "Add Favourite", "Add Favourite", "star-filled.png");
    m_connections.emplace_back(m_addFavourite.triggered.connect([this](bool, ActionEventArgs&) { addFavourite(); }, this));
    make(m_removeFavourite, "Remove Favourite", "Remove Favourite", "star-border.png");
    m_connections.emplace_back(
        m_removeFavourite.triggered.connect([this](bool, ActionEventArgs&) { removeFavourite(); }, this));

    // The order of these calls is the order on the bar and differs from the order of creation
    // above: Refresh is made first but stands fourth.
    m_back.addTo(*this);
    m_forward.addTo(*this);
    m_up.addTo(*this);
    if (m_refresh) m_refresh->addTo(*this);
    m_newFolder.addTo(*this);
    m_gotoRoot.addTo(*this);
    m_setRoot.addTo(*this);
    m_folderTree.addTo(*this);
    m_places.addTo(*this);
    AddSeparator();
    m_ecuFolders.addTo(*this);
    m_versionFolders.addTo(*this);
    AddSeparator();

    const int height = cachedGuiFontMetric() + 8;
    addLabel(tr("Name"));
    m_ecuName = new ComboBox(this, wxCB_READONLY);
    m_ecuName->SetMinSize(wxSize(scaleInt(this, 80), height));
    m_ecuName->SetSize(m_ecuName->GetMinSize());
    AddControl(m_ecuName);
    AddSpacer(2);
    addLabel(tr("Version"));
    m_ecuVersion = new ComboBox(this, wxCB_READONLY);
    m_ecuVersion->SetMinSize(wxSize(scaleInt(this, 80), height));
    m_ecuVersion->SetSize(m_ecuVersion->GetMinSize());
    AddControl(m_ecuVersion);
    AddSeparator();
    m_addFavourite.addTo(*this);
    m_removeFavourite.addTo(*this);
    m_favouritesBox = new ModelComboBox(this, wxCB_READONLY);
    // The box shows the rows of m_favourites itself, so a row in the box is also the index into
    // m_favourites.items.
    m_favouritesBox->setModel(&m_favourites);
    m_favouritesBox->SetMinSize(wxSize(scaleInt(this, 120), height));
    m_favouritesBox->SetSize(m_favouritesBox->GetMinSize());
    m_favouritesBox->SetToolTip(tr("Select Favourite Folder"));
    AddControl(m_favouritesBox);

    // A name or version wider than its box is read whole in the tool tip.
    for (ComboBox* box : {m_ecuName, m_ecuVersion})
        m_connections.emplace_back(
            box->indexChanged.connect([box](int) { box->SetToolTip(box->getValueString()); }, this));
    m_connections.emplace_back(m_ecuName->indexChanged.connect(
        [this](int) {
            // Set while selectEntry changes the box, so filling a list does not filter or
            // navigate. The tool tip handler above has no such test.
            if (m_quiet) return;
            // The versions belong to the name, so they are filled before the masks are built from
            // both boxes.
            fillEcuVersions();
            applyEcuFilter();
        },
        this));
    m_connections.emplace_back(m_ecuVersion->indexChanged.connect(
        [this](int) {
            if (!m_quiet) applyEcuFilter();
        },
        this));
    m_connections.emplace_back(
        m_favouritesBox->currentChanged.connect([this](ModelIndex index) { goToFavourite(index); }, this));

    // wxAUI lays out its items only on Realize, so this follows the last tool and control.
    Realize();
    ActionHandler::instance().registerAuiToolBar(this, this);
    ActionHandler::instance().update();
}

void FileBrowserToolBar::fitComboWidth(ComboBox* box) {
    // Grows to fit the entries, never shrinks, and stays narrow enough to
    // leave room for the other tools.
    const wxSize before = box->GetMinSize();
    box->fitMinSizeToItems();
    const wxSize fitted = box->GetMinSize();
    wxSize size(std::max(before.x, fitted.x), std::max(before.y, fitted.y));
    // Figures before scaling: a box at 80 whose entries need 95 becomes 95, stays 95 when later
    // entries need 60, and stops at 120 when they need 200.
    size.x = std::min(size.x, scaleInt(this, 120));
    box->SetMinSize(size);
    box->SetSize(size);
    // wxAUI places controls by the size stored in their item, so the item must get the new size
    // too before Realize.
    if (wxAuiToolBarItem* item = FindTool(box->GetId())) item->SetMinSize(size);
    Realize();
}

// Selects the first entry with this text and appends the text if it is missing, so a name or
// version that is not installed can still be shown.
void FileBrowserToolBar::selectEntry(ComboBox* box, const String& text) {
    int index = -1;
    for (int i = 0; i < box->GetCount() && index < 0; ++i)
        if (box->itemText(i) == text) index = i;
    // Keeps the index handlers of the name and version boxes still. A caller that wants the new
    // choice to take effect calls applyEcuFilter.
    m_quiet = true;
    if (index < 0) {
        box->Append(text);
        index = box->GetCount() - 1;
    }
    // Cleared first: the box ignores a selection of the index it already
    // holds, even after its entries changed.
    box->SetSelection(-1);
    box->SetSelection(index);
    m_quiet = false;
}

// Fills the names and selects the first entry. Since the selection is silent, the version list is
// not refilled by it.
void FileBrowserToolBar::fillEcuNames() {
    if (!m_ecuName) return;
    m_ecuName->Clear();
    m_ecuName->Append(kAll);
    for (const auto& entry : m_register()) m_ecuName->Append(entry.first);
    selectEntry(m_ecuName, m_ecuName->itemText(0));
    fitComboWidth(m_ecuName);
}

// Lists the versions of the chosen name. For the first entry, or for a name the register does not
// hold, just the entry for all versions remains.
void FileBrowserToolBar::fillEcuVersions() {
    if (!m_ecuVersion) return;
    m_ecuVersion->Clear();
    m_ecuVersion->Append(kAll);
    const String name = m_ecuName ? m_ecuName->getValueString() : kAll;
    if (name != kAll) {
        // Kept in a local because the iterator below points into it; m_register returns a new map
        // on each call.
        const EcuRegister ecus = m_register();
        const auto found = ecus.find(name);
        bool anyEmpty = false, anyText = false;
        if (found != ecus.end()) {
            for (const String& version : found->second) {
                m_ecuVersion->Append(version);
                (version.empty() ? anyEmpty : anyText) = true;
            }
        }
        // If the name has nothing but empty versions, the box holds a single empty entry. Two
        // empty versions therefore give one blank line, while an empty one beside 1.2 leaves three
        // entries: the one for all versions, the blank and 1.2.
        if (anyEmpty && !anyText) {
            m_ecuVersion->Clear();
            m_ecuVersion->Append(String());
        }
    }
    selectEntry(m_ecuVersion, m_ecuVersion->itemText(0));
    fitComboWidth(m_ecuVersion);
}

// The second argument stands in for the text until build has created the box.
String FileBrowserToolBar::boxText(const ComboBox* box, const char* absent) const {
    return box ? box->getValueString() : String(absent);
}

String FileBrowserToolBar::ecuFileMasks() const {
    // Before build the masks are made from empty texts, while ecuFileSuffix uses the entry for
    // all. Trimming is on only for the value 1 of m_trimTexts.
    return layouts::ecuFileMasks(boxText(m_ecuName, ""), boxText(m_ecuVersion, ""), m_extensions, m_trimTexts == 1);
}

String FileBrowserToolBar::ecuFileSuffix() const {
    // The program names ECU files with trimmed names, so the suffix always is.
    return layouts::ecuFileSuffix(boxText(m_ecuName, kAllEntry), boxText(m_ecuVersion, kAllEntry), m_extensions, true);
}

// Sets the filter before the folder, so a folder opened by the second step is listed with the new
// masks.
void FileBrowserToolBar::applyEcuFilter() {
    if (!m_owner) return;
    m_owner->setFilter(ecuFileMasks());
    updateEcuFolder();
}

// Changes the box without filtering. Empty text goes back to the first entry and refills the
// versions; any other text is only selected, and the version list stays as it was.
void FileBrowserToolBar::setEcuNameText(const String& text) {
    if (!m_ecuName) return;
    if (text.empty()) {
        selectEntry(m_ecuName, m_ecuName->itemText(0));
        fillEcuVersions();
        return;
    }
    selectEntry(m_ecuName, text);
}

void FileBrowserToolBar::setEcuVersionText(const String& text) {
    if (!m_ecuVersion) return;
    // Empty text means the first entry, which is the blank version when fillEcuVersions left only
    // that one.
    selectEntry(m_ecuVersion, text.empty() ? m_ecuVersion->itemText(0) : text);
}

void FileBrowserToolBar::selectEcuName(const String& text) {
    setEcuNameText(text);
    applyEcuFilter();
}

void FileBrowserToolBar::selectEcuVersion(const String& text) {
    setEcuVersionText(text);
    applyEcuFilter();
}

// Reduces both boxes to one ECU. Each is cleared first, so selectEntry finds no match and appends
// the text as the only entry.
void FileBrowserToolBar::setSingleEcu(const vorncom::EcuIdentity& identity) {
    if (!m_ecuName || !m_ecuVersion) return;
    m_ecuName->Clear();
    selectEntry(m_ecuName, identityEcuName(identity));
    m_ecuVersion->Clear();
    selectEntry(m_ecuVersion, identityVersion(identity));
    // The one name and version show whole, as the lists of every ECU do.
    fitComboWidth(m_ecuName);
    fitComboWidth(m_ecuVersion);
    // Called once both boxes are set, so the masks do not mix the new name with an old version.
    applyEcuFilter();
}

// Also runs when the tool is clicked, with the new state. The panel ignores a value it already
// has, so repeated calls do not rebuild the tree.
void FileBrowserToolBar::setShowFolderTree(bool show) {
    m_showFolderTree = show;
    m_folderTree.setChecked(show);
    if (m_owner) m_owner->setShowFolderTree(show);
    ActionHandler::instance().update();
    Refresh();
}

void FileBrowserToolBar::setShowPlaces(bool show) {
    m_showPlaces = show;
    m_places.setChecked(show);
    if (m_owner) m_owner->setShowPlaces(show);
    ActionHandler::instance().update();
    Refresh();
}

// Only stores the choice and updates the tools. The version choice is kept while its tool is
// disabled, and comes back into force with this one.
void FileBrowserToolBar::setUseEcuFolders(bool use) {
    m_useEcuFolders = use;
    m_ecuFolders.setChecked(use);
    m_versionFolders.setEnabled(use);
    ActionHandler::instance().update();
    Refresh();
}

void FileBrowserToolBar::setUseEcuVersionFolders(bool use) {
    m_useEcuVersionFolders = use;
    m_versionFolders.setChecked(use);
    ActionHandler::instance().update();
    Refresh();
}

// Opens the folder for the chosen ECU below the base folder. With base /base, name X and version
// 1.2 that is /base/X/1.2, or /base/X without version folders or with all versions, or /base with
// all names. Does nothing while ECU folders are off.
void FileBrowserToolBar::updateEcuFolder() {
    if (!m_useEcuFolders || !m_owner) return;
    String folder = m_baseFolder;
    if (folder.empty()) {
        const String current = m_owner->currentFolder();
        const int answer = appBox(
            String(tr("A base %0 folder has not been configured.\nSet it to the current folder?\n\"%1\""))
                .arg(m_kindWord)
                .arg(current)
                .str(),
            wxYES_NO | wxICON_QUESTION, this);
        if (answer != wxID_YES) {
            // After a No the option is switched off, so the call below returns at its first line
            // and the question does not come back until the user turns the option on again.
            setUseEcuFolders(false);
            updateEcuFolder();
            return;
        }
        // A listener of baseFolderChosen may destroy the tool bar, so no member is touched after
        // it without this test.
        GuardedPtr<GuardedObject> self(this);
        baseFolderChosen(current);
        if (!self.get()) return;
        // The chosen folder is used directly, so this call does not depend on a listener having
        // stored it in m_baseFolder.
        folder = current;
    }
    const String name = boxText(m_ecuName, kAllEntry);
    if (name != kAll) {
        folder = joinPath(folder, name);
        const String version = boxText(m_ecuVersion, kAllEntry);
        if (m_useEcuVersionFolders && version != kAll) folder = joinPath(folder, version);
    }
    // Passes askToCreate, so for an ECU without a folder the panel offers to create one and on No
    // opens the nearest existing parent.
    m_owner->setFolder(true, true, folder);
}

// Makes the favourites box show the favourite for this folder, or nothing if there is none.
void FileBrowserToolBar::syncFavourite(const ShellPath& folder) {
    if (!m_favouritesBox) return;
    wxWindow* focus = wxWindow::FindFocus();
    const ModelIndex current = m_favouritesBox->currentIndex();
    // Two favourites may lead to the same folder. If the selected one already fits it stays
    // selected, instead of jumping to the first match.
    const bool already = current.row() >= 0 && current.row() < m_favourites.count() &&
                         m_favourites.items[static_cast<std::size_t>(current.row())].target == folder;
    if (!already) {
        ModelIndex match;
        for (int row = 0; row < m_favourites.count(); ++row) {
            if (m_favourites.items[static_cast<std::size_t>(row)].target == folder) {
                match = m_favourites.index(row, 0, invalidIndex());
                break;
            }
        }
        // Without a match the index is still the default one and clears the selection;
        // goToFavourite ignores rows below 0. With a match it navigates to the folder just given,
        // and a panel already there raises no new folderChanged, so the two do not chase each
        // other.
        m_favouritesBox->setCurrentIndex(match);
    }
    // The focus goes back to the window that had it, so following the panel does not take the
    // keyboard from the user.
    if (focus && focus != wxWindow::FindFocus()) focus->SetFocus();
}

// Appends to the places already there and does not clear them first.
void FileBrowserToolBar::addFavouritesToPlaces() {
    if (!m_owner) return;
    for (const ShellLink& link : m_favourites.items)
        m_owner->addPlace(link.description, link.target, findThemedPng(String("star.png")));
}

void FileBrowserToolBar::addFavourite() {
    if (!m_favouritesBox || !m_owner) return;
    const ShellPath folder = m_owner->currentFolderPath();
    const String defaultName = fileName(folder.path());
    const String name(wxGetTextFromUser(tr("Please enter a display name for the favourite"),
                                        String(tr("%0 - Add Favourite")).arg(appDisplayName()).str(), defaultName, this));
    // wxGetTextFromUser returns an empty text on Cancel as well, so Cancel and an empty name both
    // add nothing.
    if (name.empty()) return;
    if (!m_favourites.add(folder, name)) return;
    // The new favourite is taken to be the last row, so m_favourites.add has to append.
    m_favouritesBox->setCurrentIndex(m_favourites.index(m_favourites.count() - 1, 0, invalidIndex()));
    favouritesChanged();
}

void FileBrowserToolBar::removeFavourite() {
    if (!m_favouritesBox) return;
    const ModelIndex current = m_favouritesBox->currentIndex();
    if (current.row() < 0 || current.row() >= m_favourites.count()) return;
    const String file = m_favourites.items[static_cast<std::size_t>(current.row())].file();
    // The file goes first. If it cannot be deleted the row stays, so the list does not lose a
    // favourite that is still on disk.
    if (!deleteFile(file)) return;
    m_favourites.removeRow(current.row(), invalidIndex());
    // Clears the selection, so the box does not move on to a neighbouring favourite and navigate
    // there.
    m_favouritesBox->setCurrentIndex(ModelIndex());
    favouritesChanged();
}

void FileBrowserToolBar::goToFavourite(const ModelIndex& index) {
    // The range test also covers the cleared selection, which comes here when the box loses its
    // current entry.
    if (!m_owner || index.row() < 0 || index.row() >= m_favourites.count()) return;
    m_owner->navigateTo(m_favourites.items[static_cast<std::size_t>(index.row())].target);
}

}  // namespace vorn::layouts
