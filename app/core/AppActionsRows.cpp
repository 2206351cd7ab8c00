// The command table's own lists: the demo calibrations, the auto-save
// radio items and the Add drop-down's default.

#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/core/RecentFilesMenu.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/mediator/EcuMediator.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/HelpIds.h"

#include <wx/aui/auibar.h>
#include <wx/dir.h>
#include <wx/filename.h>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

// Built on the first call and shared by each later one; the path is filled in only while it is
// empty, so a path set elsewhere stays.
vorn::RecentFiles& AppActions::demoCalibrationList() {
    static vorn::RecentFiles list;
    if (list.filePath.empty()) list.filePath = vorn::appDataPath(String("demo_calibrations.xml"));
    return list;
}

void AppActions::checkAutoSaveMode(int mode) {
    // The order is the mode number: mode 1 checks autoSaveLayoutAlwaysSave and unchecks the other
    // two. A mode outside 0 to 2 unchecks all three.
    gw::Action* items[] = {&autoSaveLayoutAlwaysAsk, &autoSaveLayoutAlwaysSave, &autoSaveLayoutAlwaysDiscard};
    for (int i = 0; i < 3; ++i)
        if (items[i]->isChecked() != (i == mode)) items[i]->setChecked(i == mode);
}

void AppActions::setAddDropdownDefault(gw::Action* source) {
    if (!source) return;
    addDropdown.setIcon(source->icon());
    addDropdown.setLabel(source->label());
    // Only the id is kept, so no pointer to the source action has to stay valid.
    m_addDropdownTarget = source->id();
}

int AppActions::updateDemoCalibrations() {
    vorn::RecentFiles& list = demoCalibrationList();
    if (vorn::fileExists(list.filePath)) list.loadFromFile(list.filePath);
    // The folder is searched only when the stored list gave nothing.
    if (list.files.empty()) {
        const String folder = vorn::joinPath(EcuMediator::calibrationsFolder(), String("demo"));
        wxArrayString found;
        if (wxDir::Exists(folder)) wxDir::GetAllFiles(folder, &found, "demo.*.ZolTune", wxDIR_FILES);
        for (const wxString& file : found) list.add(String(file));
        for (const wxString& file : found) {
            // The folder and the name up to the second dot from the end.
            wxString stem = file;
            // "demo.XDEMO.01.ZolTune" loses ".ZolTune", then ".01"; what is left ends in "DEMO",
            // so that file is added a second time, after the whole first pass.
            for (int i = 0; i < 2; ++i) {
                const int dot = stem.Find('.', true);
                if (dot != wxNOT_FOUND) stem = stem.Left(dot);
            }
            if (stem.EndsWith("DEMO")) list.add(String(file));
        }
    }
    // At most ten rows are labelled, "&1 " for k = 0 up to "&10 " for k = 9. Rows from n on keep
    // their old label, so the caller needs the returned count.
    const int n = int(std::min<std::size_t>(list.files.size(), 10));
    for (int k = 0; k < n; ++k) {
        const String entry = list.file(k);
        demoCalibrations[k].setLabel(entry.empty() ? String() : String(String::Format("&%d ", k + 1)) + entry);
    }
    return n;
}
