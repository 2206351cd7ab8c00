#pragma once
// The preferences: one modeless dialog that shows one page at a time (port,
// general, folders, colours) picked from an icon list, working on the live
// user settings. Apply and OK save them; Cancel returns them to the snapshot
// taken when the dialog was shown or last applied. The colours page adds
// colour schemes: pre-installed ones and the user's own, chosen, added,
// removed, imported and exported. KnobDialog asks for one number.

#include "framework/core/GuardedPtr.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Settings.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/grids/PropertyGrid.h"
#include "framework/gui/shell/Dialog.h"

#include <functional>
#include <memory>
#include <vector>

class SettingsMemento;
class wxImageList;
class wxListCtrl;
class wxListEvent;

namespace vorncom {
class Ecu;
}
namespace qvcore {
class PortSettingsPanel;
}
namespace vorn::gui::wx {
class BitmapButton;
class Button;
class ComboBox;
class PageContainer;
class SpinKnobEdit;
}  // namespace vorn::gui::wx

namespace vorn {

// What the preferences need of the ECU session above this layer; unset
// means no ECU and no connect.
struct PreferencesHooks {
    std::function<vorncom::Ecu*()> currentEcu;
    std::function<void()> connect;
    // The scheme import and export file choice (title, save, folder in and
    // out); the toolkit's file dialog when unset.
    std::function<String(wxWindow* parent, const String& title, bool save, String& folder, const String& filter)> chooseFile;
};
void setPreferencesHooks(PreferencesHooks hooks);
// A settings file to import or export through the hooks' file choice, else
// the toolkit's file dialog (a save asks before overwriting, an open wants
// an existing file). The folder shown at the end comes back in folder;
// empty when cancelled.
String chooseSettingsFile(wxWindow* parent, const String& title, bool save, String& folder, const String& filter);

class SimplePropertyPanel : public gui::wx::PropertyGridPanel {
public:
    SimplePropertyPanel(wxWindow* parent, long style);
    ~SimplePropertyPanel() override;
    PropertyModel& model() { return m_model; }
    void attachModel();
    // The grid shows the model's current values again.
    void refresh();

private:
    PropertyModel m_model;
};

class ColourPropertyPanel : public gui::wx::Panel {
public:
    explicit ColourPropertyPanel(wxWindow* parent);
    bool Show(bool show = true) override;

    void refreshSchemes();
    void onSchemeSelected(int index);
    void addScheme();
    void removeScheme();
    void importColours();
    void exportColours();
    String chooseSchemeFile(const String& title, bool save, String& folder, const String& filter);

    SimplePropertyPanel* properties() const { return m_properties; }
    gui::wx::ComboBox* schemeSelector() const { return m_schemes; }
    const std::vector<String>& schemePaths() const { return m_paths; }
    gui::wx::Button* importButton() const { return m_import; }
    gui::wx::Button* exportButton() const { return m_export; }
    gui::wx::BitmapButton* addButton() const { return m_add; }
    gui::wx::BitmapButton* removeButton() const { return m_remove; }

    static String preinstalledSchemeFolder();
    static String userSchemeFolder();

private:
    SimplePropertyPanel* m_properties = nullptr;
    gui::wx::Button* m_import = nullptr;
    gui::wx::Button* m_export = nullptr;
    gui::wx::BitmapButton* m_add = nullptr;
    gui::wx::BitmapButton* m_remove = nullptr;
    gui::wx::ComboBox* m_schemes = nullptr;
    std::vector<String> m_paths;
};

class PreferencesDialog : public gui::wx::Dialog {
public:
    enum Page { PagePort = 0, PageGeneral = 1, PageFolders = 2, PageColours = 3, PageNone = 4 };

    PreferencesDialog(wxWindow* parent, const String& title, int page);
    ~PreferencesDialog() override;

    void selectPage(int page);
    void selectPageByWindow(wxWindow* window);
    bool Show(bool show = true) override;
    void apply();

    wxListCtrl* pageList() const { return m_list; }
    gui::wx::PageContainer* pages() const { return m_pages; }
    qvcore::PortSettingsPanel* portPage() const { return m_port; }
    SimplePropertyPanel* generalPage() const { return m_general; }
    SimplePropertyPanel* foldersPage() const { return m_folders; }
    ColourPropertyPanel* coloursPage() const { return m_colours; }
    gui::wx::Button* okButton() const { return m_ok; }
    gui::wx::Button* cancelButton() const { return m_cancel; }
    gui::wx::Button* applyButton() const { return m_apply; }

protected:
    bool onEscape() override { return false; }
    void onClose(wxCloseEvent& event) override;

private:
    void onOk();
    void onCancel();
    void onConnect();
    void refreshGrids();
    void takeSnapshot();
    wxWindow* pageAt(int index) const;

    wxListCtrl* m_list = nullptr;
    gui::wx::PageContainer* m_pages = nullptr;
    qvcore::PortSettingsPanel* m_port = nullptr;
    SimplePropertyPanel* m_general = nullptr;
    SimplePropertyPanel* m_folders = nullptr;
    ColourPropertyPanel* m_colours = nullptr;
    gui::wx::Button* m_ok = nullptr;
    gui::wx::Button* m_cancel = nullptr;
    gui::wx::Button* m_apply = nullptr;
    std::unique_ptr<wxImageList> m_images;
    RCPtr<SettingsMemento> m_snapshot;
    bool m_closing = false;
};

// Shows the one preferences dialog over parent: an open one selects the
// page (4 keeps the current page) and comes to the front; otherwise a new
// one titled "Preferences" opens at that page.
PreferencesDialog* showPreferences(wxWindow* parent, int page);
// The open dialog, or null.
PreferencesDialog* openPreferences();

class KnobDialog : public gui::wx::CustomDialog {
public:
    KnobDialog(wxWindow* parent, const String& title, const String& message);
    void setRange(double minimum, double maximum);
    void setValue(double value);
    double value() const;
    gui::wx::SpinKnobEdit* valueControl() const { return m_value; }

private:
    gui::wx::SpinKnobEdit* m_value = nullptr;
};

}  // namespace vorn
