/*
 * Drives the modeless preferences window, the colour scheme list on its colours page and a small
 * number prompt. UserSettings fills the property models that the grids show, so edits land in the
 * live settings before anything is saved. A memento taken on showing and after each apply is what
 * Cancel puts back, while apply collects the port page, broadcasts the change and writes the
 * settings out. Contact with the ECU session goes through replaceable callbacks, which may be
 * unset. One guarded pointer tracks the open window, so showPreferences reuses it instead of
 * opening a second.
 */
#include "app/gui/settings/PreferencesDialog.h"
#include "framework/core/HookSlots.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/base/settings/AppSettings.h"
#include "app/base/settings/ColourSettings.h"
#include "app/base/settings/GradientSettings.h"
#include "app/gui/install/PortSettingsPanel.h"
#include "ecu/session/Ecu.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Exception.h"
#include "framework/core/Files.h"
#include "framework/core/FolderScan.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/BitmapButton.h"
#include "framework/gui/controls/Button.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/controls/Label.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/NumberValidators.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/Geometry.h"
#include "framework/gui/shell/HelpIds.h"
#include "framework/gui/shell/MessageBox.h"
#include "framework/gui/shell/PageContainer.h"

#include <wx/filedlg.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace vorn {

namespace gw = gui::wx;

namespace {

// A function-local static is built on first use, so the store is ready for any caller, even one
// that runs while other namespace-scope objects are still being initialised.
PreferencesHooks& hooksStore() {
    static PreferencesHooks hooks;
    return hooks;
}

GuardedPtr<PreferencesDialog>& openDialog() {
    static GuardedPtr<PreferencesDialog> dialog;
    return dialog;
}

// The program's help table gives the window its topic, when it has one.
void topic(const char* name, wxWindow* window) {
    // A name missing from the table leaves the window without a help topic; nothing is reported.
    if (const HelpIdData* record = HelpIds::instance().find(name)) AssignHelpId(*record, window);
}

const wchar_t* const kSchemePattern = L"*.ZolColours";

}  // namespace

// Replaces the whole set at once: a callback left empty in the argument also unsets the one
// installed before.
void setPreferencesHooks(PreferencesHooks hooks) { hooksStore() = std::move(hooks); }

namespace {
// The predicate is true as soon as one of the three callbacks is set, so it does not prove that a
// particular one is; callers still test the callback they need.
const vorn::HookSlot kHookSlotPreferencesHooks("PreferencesHooks", [] {
    return hooksStore().currentEcu || hooksStore().connect || hooksStore().chooseFile;
});
}  // namespace

// ---- SimplePropertyPanel ----------------------------------------------------

SimplePropertyPanel::SimplePropertyPanel(wxWindow* parent, long style) : PropertyGridPanel(parent, style) {}

// The grid belongs to the base class and outlives m_model, a member of this class, so it must let
// go of the model before that member is destroyed.
SimplePropertyPanel::~SimplePropertyPanel() { grid()->setModel(nullptr); }

// Kept apart from construction so that the owner can fill the model first and show it to the grid
// afterwards.
void SimplePropertyPanel::attachModel() { grid()->setModel(&m_model); }

void SimplePropertyPanel::refresh() { grid()->Refresh(); }

// ---- ColourPropertyPanel ----------------------------------------------------

String ColourPropertyPanel::preinstalledSchemeFolder() {
    // The folder is created on each request, so a scan or a comparison of paths does not depend on
    // an earlier setup step.
    const String folder = joinPath(appFolder(3, true), String(L"colour_schemes"));
    createDirectories(folder);
    return folder;
}

String ColourPropertyPanel::userSchemeFolder() {
    const String folder = joinPath(appFolder(1, true), String(L"colour_schemes"));
    createDirectories(folder);
    return folder;
}

ColourPropertyPanel::ColourPropertyPanel(wxWindow* parent) : Panel(parent, wxBORDER_SIMPLE) {
    m_properties = new SimplePropertyPanel(this, wxBORDER_NONE);
    m_import = new gw::Button(this, tr("Load"));
    m_export = new gw::Button(this, tr("Save"));
    m_add = new gw::BitmapButton(this, gw::findThemedPng("plus"));
    m_remove = new gw::BitmapButton(this, gw::findThemedPng("delete"));
    auto* label = new gw::Label(this, tr("Scheme"));
    m_schemes = new gw::ComboBox(this, wxCB_READONLY);
    topic("ColourPropertyPanel/properties", m_properties);
    topic("ColourPropertyPanel/importButton", m_import);
    topic("ColourPropertyPanel/exportButton", m_export);
    topic("ColourPropertyPanel/addSchemeButton", m_add);
    topic("ColourPropertyPanel/removeSchemeButton", m_remove);
    topic("ColourPropertyPanel/schemeSelect", m_schemes);
    const int gap = gw::defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_import, 0, wxRIGHT, gap);
    row->Add(m_export, 0, wxRIGHT, gap);
    row->AddStretchSpacer();
    row->Add(label, 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, gap);
    row->Add(m_schemes, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, gap);
    row->Add(m_add, 0, wxRIGHT, gap);
    row->Add(m_remove, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND | wxALL, gap);
    column->Add(m_properties, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(column);
    // Fills the list before the selection handler is connected below, so this first fill cannot
    // load a scheme.
    refreshSchemes();
    m_import->clicked.connect([this] { importColours(); }, this);
    m_export->clicked.connect([this] { exportColours(); }, this);
    m_add->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { addScheme(); });
    m_remove->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { removeScheme(); });
    m_schemes->indexChanged.connect([this](int index) { onSchemeSelected(index); }, this);
}

bool ColourPropertyPanel::Show(bool show) {
    // Scans the folders again on each show or hide, which picks up scheme files added or deleted
    // outside the program.
    refreshSchemes();
    return Panel::Show(show);
}

// Rebuilds the list from disk, pre-installed schemes first and the user's after them. Position i
// in the combo box and m_paths[i] must stay the same scheme, because selecting and removing both
// use the combo index to look up the path.
void ColourPropertyPanel::refreshSchemes() {
    m_schemes->Clear();
    m_paths.clear();
    for (const String& folder : {preinstalledSchemeFolder(), userSchemeFolder()}) {
        StringList found;
        scanFolder(found, folder, String(kSchemePattern));
        m_paths.insert(m_paths.end(), found.begin(), found.end());
    }
    // Entries are appended in a second pass because each one carries a pointer into m_paths.
    // Growing the vector after that could move its elements and leave those pointers dangling.
    for (std::size_t i = 0; i < m_paths.size(); ++i)
        m_schemes->Append(fileStem(m_paths[i]), &m_paths[i]);
}

void ColourPropertyPanel::onSchemeSelected(int index) {
    // Rejects -1, which means no selection, and an index past the scanned files. With three paths,
    // 0 to 2 are accepted. The scheme is loaded into the live settings without a save here.
    if (index < 0 || index >= static_cast<int>(m_paths.size())) return;
    ::appSettings().user.loadColourScheme(m_paths[static_cast<std::size_t>(index)]);
}

// Stores the current live colours as a file in the user's folder. A name of "Dark" becomes
// "Dark.ZolColours" there and is then listed as "Dark". An empty name ends the call, and an
// existing file is replaced only after an explicit Yes, since No is the default.
void ColourPropertyPanel::addScheme() {
    const String name = gw::msgbox::AppGetTextFromUser(tr("Enter a name for the scheme"), tr("Add Scheme"), wxICON_NONE,
                                                        nullptr, String());
    if (name.empty()) return;
    const String path = joinPath(userSchemeFolder(), name + String(L".ZolColours"));
    if (fileExists(path) &&
        appMessageBox(tr("Overwrite existing scheme \"%1\"?").arg(name), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION) !=
            wxID_YES)
        return;
    try {
        ::appSettings().user.saveColourScheme(path);
    } catch (const Exception& e) {
        appMessageBox(tr("Failed to save colour scheme.\r\n") + e.message(), wxOK | wxICON_ERROR);
        // A failed save leaves the list as it was.
        return;
    }
    refreshSchemes();
}

void ColourPropertyPanel::removeScheme() {
    const int index = m_schemes->currentIndex();
    if (index < 0 || index >= static_cast<int>(m_paths.size())) return;
    // Takes a copy, not a reference, because refreshSchemes empties m_paths.
    const String path = m_paths[static_cast<std::size_t>(index)];
    // Origin is decided by the parent folder, compared without regard to case, so the same folder
    // spelt with different capitals still counts as pre-installed.
    if (parentPath(path).CmpNoCase(preinstalledSchemeFolder()) == 0) {
        appMessageBox(tr("Cannot remove pre-installed schemes"), wxOK | wxICON_WARNING);
        return;
    }
    deleteFile(path);
    refreshSchemes();
}

String ColourPropertyPanel::chooseSchemeFile(const String& title, bool save, String& folder, const String& filter) {
    return chooseSettingsFile(this, title, save, folder, filter);
}

String chooseSettingsFile(wxWindow* parent, const String& title, bool save, String& folder, const String& filter) {
    // An installed callback takes over completely, including the job of updating folder; the
    // toolkit dialog below is then not created.
    if (const auto& choose = hooksStore().chooseFile) return choose(parent, title, save, folder, filter);
    wxFileDialog dialog(parent, title, folder, wxString(), filter,
                        save ? (wxFD_SAVE | wxFD_OVERWRITE_PROMPT) : (wxFD_OPEN | wxFD_FILE_MUST_EXIST),
                        wxDefaultPosition, wxDefaultSize, "filedlg");
    // On cancel folder keeps the value it came in with, so callers may pass their remembered
    // folder and store it only when a path comes back.
    if (dialog.ShowModal() != wxID_OK) return String();
    folder = String(dialog.GetDirectory());
    return String(dialog.GetPath());
}

void ColourPropertyPanel::importColours() {
    UserSettings& user = ::appSettings().user;
    String folder = user.lastSettings;
    const String path =
        chooseSchemeFile(tr("Import Colours"), false, folder, tr("Colour Schemes (*.ZolColours)|*.ZolColours"));
    if (path.empty()) return;
    // The folder is remembered before the scheme is loaded, and saveAll then writes it together
    // with the new colours.
    user.lastSettings = folder;
    user.loadColourScheme(path);
    ::appSettings().saveAll();
}

void ColourPropertyPanel::exportColours() {
    UserSettings& user = ::appSettings().user;
    String folder = user.lastSettings;
    const String path =
        chooseSchemeFile(tr("Export Colours"), true, folder, tr("Colour Schemes (*.ZolColours)|*.ZolColours"));
    if (!path.empty()) {
        user.lastSettings = folder;
        user.saveColourScheme(path);
        ::appSettings().saveAll();
    }
    // The export may have written into one of the scanned folders, so the list is rebuilt; this
    // also runs after a cancel.
    refreshSchemes();
}

// ---- PreferencesDialog ------------------------------------------------------

PreferencesDialog::PreferencesDialog(wxWindow* parent, const String& title, int page)
    : Dialog(parent, title, wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER) {
    m_list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxLC_ICON | wxLC_SINGLE_SEL | wxBORDER_NONE, wxDefaultValidator, "listCtrl");
    m_pages = new gw::PageContainer(this);
    // The snapshot is taken before the property models are defined, so it holds the settings as
    // they were before this dialog could change them.
    takeSnapshot();
    m_list->SetBackgroundColour(gw::themeColour(5));
    m_list->SetForegroundColour(gw::themeColour(8));

    m_general = new SimplePropertyPanel(m_pages, wxBORDER_SIMPLE);
    m_folders = new SimplePropertyPanel(m_pages, wxBORDER_SIMPLE);
    m_colours = new ColourPropertyPanel(m_pages);
    m_port = new qvcore::PortSettingsPanel(m_pages, nullptr);
    // Activating a port acts as OK followed by a connect; see onConnect.
    m_port->portActivated.connect([this] { onConnect(); }, this);
    if (const auto& ecu = hooksStore().currentEcu) m_port->ecu = GuardedPtr<vorncom::Ecu>(ecu());

    m_images = std::make_unique<wxImageList>(48, 48, true);
    // The order of the icons has to match entries below, whose index is also the image index, and
    // the Page enum. Each picture is rescaled to 48 by 48, the size the image list was created
    // with.
    for (const char* name : {"icon_port", "icon_general", "icon_bigfolder", "icon_colours"})
        m_images->Add(gw::findThemedPng(name).bitmap(100).ConvertToImage().Rescale(48, 48));
    m_list->SetImageList(m_images.get(), wxIMAGE_LIST_NORMAL);

    m_ok = new gw::Button(this, tr("&Ok"), 0, wxID_OK);
    m_cancel = new gw::Button(this, tr("&Cancel"), 0, wxID_CANCEL);
    m_apply = new gw::Button(this, tr("&Apply"), 0, wxID_APPLY);

    topic("PreferencesDialog/pageSelect", m_list);
    topic("PreferencesDialog/pages", m_pages);
    topic("PreferencesDialog/okButton", m_ok);
    topic("PreferencesDialog/cancelButton", m_cancel);
    topic("PreferencesDialog/applyButton", m_apply);
    topic("PreferencesDialog/pagePortSettings", m_port);
    topic("PreferencesDialog/pageGeneral", m_general);
    topic("PreferencesDialog/pageFolderProperties", m_folders);
    topic("PreferencesDialog/pageColour", m_colours);

    // Item, image and page share one index: "Folders" is list item 2, image 2 and PageFolders.
    // Reordering one of them means reordering the others.
    const std::pair<String, wxWindow*> entries[] = {
        {tr("Port"), m_port}, {tr("General"), m_general}, {tr("Folders"), m_folders}, {tr("Colours"), m_colours}};
    for (int i = 0; i < 4; ++i) {
        const long item = m_list->InsertItem(m_list->GetItemCount(), entries[i].first, i);
        m_list->SetItemPtrData(item, reinterpret_cast<wxUIntPtr>(entries[i].second));
        m_pages->addPage(entries[i].second);
    }
    wxSize spacing = m_list->GetItemSpacing();
    // Makes the list at least one icon column wide plus a pixel: a spacing of 100 gives a minimum
    // of 101. The -1 leaves the height unconstrained.
    m_list->SetMinSize(wxSize(spacing.x + 1, -1));

    UserSettings& user = ::appSettings().user;
    // Models are filled before they are attached, so the grids first see complete sets of
    // properties. Colours and gradients go into one shared model and appear in one grid.
    user.defineGeneralProperties(m_general->model());
    user.defineFolderProperties(m_folders->model());
    m_general->attachModel();
    m_folders->attachModel();
    user.colours().defineProperties(m_colours->properties()->model());
    user.gradients().defineProperties(m_colours->properties()->model());
    m_colours->properties()->attachModel();

    // Runs before the selection handler is bound, so it relies on selectPage switching the page
    // container itself.
    selectPage(page);

    const int gap = gw::defaultSpacing();
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_list, 0, wxEXPAND | wxRIGHT, gap);
    top->Add(m_pages, 1, wxEXPAND);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_ok, 0, wxRIGHT, gap);
    buttons->Add(m_cancel, 0, wxRIGHT, gap);
    buttons->Add(m_apply, 0);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(top, 1, wxEXPAND | wxALL, gap);
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);
    SetSizer(column);
    SetSize(FromDIP(wxSize(640, 640)));
    CentreOnScreen();

    m_list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) {
        const long first = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
        if (first >= 0) m_pages->setCurrentIndex(static_cast<int>(first));
    });
    Bind(gw::VORN_EVT_SETTINGS_CHANGED, [this](gw::SettingsChangedEvent& event) {
        // Skip lets other handlers of the event see it too.
        event.Skip();
        refreshGrids();
        m_apply->Enable();
    });
    m_port->changed.connect([this] { m_apply->Enable(); }, this);
    m_apply->clicked.connect([this] { apply(); }, this);
    m_ok->clicked.connect([this] { onOk(); }, this);
    m_cancel->clicked.connect([this] { onCancel(); }, this);
    // Nothing has been changed yet; a settings event or a change on the port page enables the
    // button.
    m_apply->Disable();

    setGeometryKey(String(L"preferences/geometry"), &user);
}

PreferencesDialog::~PreferencesDialog() {
    // The list control is a child window, deleted by the base class after m_images is gone, so it
    // must drop its borrowed image list here.
    m_list->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
}

wxWindow* PreferencesDialog::pageAt(int index) const {
    const std::vector<wxWindow*>& all = m_pages->pages();
    return index >= 0 && index < static_cast<int>(all.size()) ? all[static_cast<std::size_t>(index)] : nullptr;
}

void PreferencesDialog::selectPage(int page) {
    // PageNone (4) lies outside the range 0 to 3 and falls out here, which is how a caller keeps
    // the current page.
    if (page < PagePort || page > PageColours) return;
    m_list->SetItemState(page, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    m_pages->setCurrentIndex(page);
}

void PreferencesDialog::selectPageByWindow(wxWindow* window) {
    const int index = m_pages->indexOf(window);
    if (index >= 0) selectPage(index);
}

bool PreferencesDialog::Show(bool show) {
    // Only the step from hidden to shown takes a snapshot. showPreferences calls Show on a dialog
    // that is already open, and a new snapshot then would make unsaved edits the state that Cancel
    // returns to.
    if (show && !IsShown()) takeSnapshot();
    return Dialog::Show(show);
}

void PreferencesDialog::takeSnapshot() { m_snapshot = ::appSettings().createMemento(); }

void PreferencesDialog::refreshGrids() {
    m_general->refresh();
    m_folders->refresh();
    m_colours->properties()->refresh();
}

// The order matters: the port page is stored into the user settings first, so that the broadcast,
// the saved file and the new snapshot all include it. The button is disabled last, because the
// settings-changed handler enables it.
void PreferencesDialog::apply() {
    AppSettings& settings = ::appSettings();
    m_port->save(settings.user);
    UserSettings::broadcastChange();
    refreshGrids();
    settings.saveAll();
    takeSnapshot();
    m_apply->Disable();
}

void PreferencesDialog::onOk() {
    apply();
    m_closing = true;
    Destroy();
}

void PreferencesDialog::onCancel() {
    // Puts the live settings back to the last snapshot, so edits already applied with Apply stay.
    if (m_snapshot) ::appSettings().restoreMemento(*m_snapshot);
    refreshGrids();
    m_closing = true;
    Destroy();
}

void PreferencesDialog::onConnect() {
    // Saves the port choice before connecting. Destroy on a top-level window defers the deletion,
    // and the callback lives in the hook store rather than in this dialog.
    onOk();
    if (const auto& connect = hooksStore().connect) connect();
}

void PreferencesDialog::onClose(wxCloseEvent&) {
    m_closing = true;
    Destroy();
}

PreferencesDialog* openPreferences() { return openDialog().get(); }

PreferencesDialog* showPreferences(wxWindow* parent, int page) {
    PreferencesDialog* dialog = openDialog().get();
    // A destroyed dialog is deleted later, so the guarded pointer may still name one that is on
    // its way out; that one is passed over and a new dialog is made.
    if (dialog && !dialog->IsBeingDeleted()) {
        dialog->selectPage(page);
        dialog->Show();
        dialog->Raise();
        return dialog;
    }
    dialog = new PreferencesDialog(parent, tr("Preferences"), page);
    openDialog() = GuardedPtr<PreferencesDialog>(dialog);
    dialog->Show();
    return dialog;
}

// ---- KnobDialog -------------------------------------------------------------

KnobDialog::KnobDialog(wxWindow* parent, const String& title, const String& message)
    : CustomDialog(parent, title, message) {
    m_value = new gw::SpinKnobEdit(this, wxBORDER_THEME);
    // Limits the text to floating-point numbers.
    m_value->setValidator(gw::ValidatorPtr(new gw::DoubleValidator()));
    addWindow(m_value, 1, wxEXPAND | wxALL, 5);
    gw::CustomDialogButton ok;
    ok.id = wxID_OK;
    ok.flags = gw::CustomDialogButton::Default;
    gw::CustomDialogButton cancel;
    cancel.id = wxID_CANCEL;
    addButtons({ok, cancel});
    m_value->edit()->enterPressed.connect([this](const String&) { accept(); }, this);
    m_value->SetFocus();
}

// Turns the limits into the control's offset and span: 10 to 60 becomes offset 10 and scale 50.
void KnobDialog::setRange(double minimum, double maximum) {
    m_value->setOffset(minimum);
    m_value->setScale(maximum - minimum);
}

void KnobDialog::setValue(double value) {
    m_value->setValue(value);
    // Selects the text so that typing replaces the preset value.
    m_value->edit()->SelectAll();
}

double KnobDialog::value() const { return m_value->number(); }

}  // namespace vorn
