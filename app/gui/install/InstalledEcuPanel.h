#pragma once
// The installed ECU definitions as two grids: the ECU names on the left,
// the versions of the selected name on the right (one row per definition
// file). By default it lists the store's installations; with "Show installed
// only" cleared it lists every packed definition in the store's folder,
// found by a scan on a worker under a progress dialog. "Install..." runs the
// choose-and-install flow, "Uninstall" takes an installation off the list
// or deletes its file; the versions' context menu shows the file in the
// file manager or opens it in the definition editor.
//
// The content of the "Select ECU" dialog; wizards and pages embed it too.
// GUI thread only; only the scan runs elsewhere.

#include "app/base/install/InstalledEcus.h"
#include "ecu/definition/files/EcuInstall.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/gui/shell/TaskDialog.h"

#include <functional>
#include <memory>
#include <vector>

namespace vorn::gui::wx {
class Button;
class CheckBox;
class ModelGridAuto;
class Splitter;
}  // namespace vorn::gui::wx

namespace qvcore {

struct EcuNameTraits : vorn::FieldTraits<EcuNameTraits, vorn::String> {
    EcuNameTraits();
    vorn::String getDisplayText(const vorn::String& name, int column) const;
};

// A versions row: the record and the absolute path of its installed file.
struct InstalledEcuRow {
    vorncom::EcuInstallation record;
    vorn::String installedPath;
};

struct EcuVersionTraits : vorn::FieldTraits<EcuVersionTraits, InstalledEcuRow> {
    enum { columnVersion = 0, columnFile = 1, columnDate = 2 };
    EcuVersionTraits();
    vorn::String getDisplayText(const InstalledEcuRow& row, int column) const;
};

class InstalledEcuVersionsModel : public vorn::DequeModel<InstalledEcuRow, EcuVersionTraits> {
public:
    // "Modified Date" by the file time; the other columns by their texts.
    void sort(const vorn::Model* view, std::vector<int>& order, int column, vorn::ModelSortMode mode) const override;
};

// The "Uninstall ECU" question for the record whose file is at path: while
// the store watches its folder only the deletion is offered, else the
// uninstall and, for a writable file, the deletion; Cancel always.
vorn::gui::wx::TaskDialogParams uninstallQuestion(const vorncom::EcuInstallation& record, const vorn::String& path,
                                                  bool readOnly, bool watching);

class InstalledEcuPanel : public vorn::gui::wx::Panel {
public:
    // store: null for the program's.
    explicit InstalledEcuPanel(wxWindow* parent, vorncom::EcuInstallHandler* store = nullptr);
    ~InstalledEcuPanel() override;

    void refresh();
    // The pair under the current version row; else the current name with
    // an empty version key; else two empty texts.
    EcuNameAndVersion currentSelection() const;
    // False when the name or the version is not listed (the name alone is
    // still selected when only the version is missing).
    bool select(const EcuNameAndVersion& pair);
    // The installation of the identity, selected; false when not installed.
    bool select(const vorncom::EcuIdentity& identity);
    // Valid until the versions change; null without a current version.
    const vorncom::EcuInstallation* selectedEcu() const;
    bool hasSelection() const;
    // Installs the selected file when it is not installed yet; an error is
    // shown in a box and the panel stays as it is.
    void installSelectedIfNeeded();

    // A version row double-clicked.
    vorn::Signal<vorncom::EcuIdentity> activated;

    // The packed definitions of the store's folder, read on a worker under
    // a progress dialog. True when it ran to its end; result is then
    // replaced. False (result untouched) when cancelled or when parent went
    // away meanwhile.
    static bool getAllVynFiles(wxWindow* parent, vorncom::EcuInstallHandler& store, InstalledEcuMap& result);

    vorncom::EcuInstallHandler& store() const { return *m_store; }
    // The panel's width when every listed version's columns show whole
    // beside the names at their place.
    int bestWidth() const;
    // Where the names end: 160 pixels at 96 DPI.
    int namesWidth() const;
    bool showInstalledOnly() const;
    vorn::gui::wx::CheckBox* showInstalledOnlyBox() const { return m_installedOnly; }
    vorn::gui::wx::ModelGridAuto* namesGrid() const { return m_namesGrid; }
    vorn::gui::wx::ModelGridAuto* versionsGrid() const { return m_versionsGrid; }
    vorn::gui::wx::Button* installButton() const { return m_install; }
    vorn::gui::wx::Button* uninstallButton() const { return m_uninstall; }
    const vorn::DequeModel<vorn::String, EcuNameTraits>& namesModel() const { return *m_names; }
    const InstalledEcuVersionsModel& versionsModel() const { return *m_versions; }
    const vorn::ModelProxySort& versionsProxy() const { return *m_versionsSort; }

    // The versions context menu's entries for the current row: its label
    // and action, in order (the menu shows exactly these).
    struct MenuEntry {
        vorn::String label;
        std::function<void()> action;
    };
    std::vector<MenuEntry> versionsMenuEntries();

private:
    void onNameSelected();
    void fillVersions(const vorn::String& name);
    void onVersionActivated(const vorn::ModelIndex& index);
    void onShowInstalledOnly(bool on);
    void onInstall();
    void onUninstall();
    void onVersionsContextMenu();
    void scanIfNeeded();
    int currentVersionRow() const;
    int currentNameRow() const;
    vorn::String currentInstalledPath() const;
    InstalledEcuRow rowFor(const vorncom::EcuInstallation& record) const;

    vorncom::EcuInstallHandler* m_store;
    std::unique_ptr<vorn::DequeModel<vorn::String, EcuNameTraits>> m_names;
    std::unique_ptr<InstalledEcuVersionsModel> m_versions;
    std::unique_ptr<vorn::ModelProxySort> m_versionsSort;
    InstalledEcuMap m_scanCache;
    InstalledEcuMap m_shown;
    vorn::String m_versionsName;
    bool m_refreshing = false;
    bool m_doubleClickOffRows = false;

    vorn::gui::wx::Splitter* m_splitter = nullptr;
    vorn::gui::wx::CheckBox* m_installedOnly = nullptr;
    vorn::gui::wx::ModelGridAuto* m_namesGrid = nullptr;
    vorn::gui::wx::ModelGridAuto* m_versionsGrid = nullptr;
    vorn::gui::wx::Button* m_install = nullptr;
    vorn::gui::wx::Button* m_uninstall = nullptr;
};

}  // namespace qvcore
