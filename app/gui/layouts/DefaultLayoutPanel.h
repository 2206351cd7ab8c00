#pragma once
// The layouts available for one ECU, to pick, install or remove: the
// installed layouts (one per variant, or every installed version), all
// working layouts, or the working layouts of the ECU. Reading a layout's
// summary costs a file read and a scan, so the paths go to a reader thread
// that hands all records back to the GUI thread in one result.

#include "app/base/layouts/LayoutFileInfo.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/controls/Panel.h"
#include "framework/services/threads/Thread.h"

#include <atomic>
#include <memory>
#include <vector>

class wxCheckBox;
class wxRadioButton;

namespace vorn::gui::wx {
class Button;
class HeaderView;
class ModelGrid;
class Throbber;
}  // namespace vorn::gui::wx

namespace vorn::layouts {

struct EnumeratedLayouts {
    int requestId = 0;
    std::vector<LayoutFileInfo> layouts;
};
using EnumeratedLayoutsPtr = std::shared_ptr<const EnumeratedLayouts>;

// Reads the summaries of the paths in their order; a file that cannot be
// read keeps what its name gives. The result is delivered on the GUI thread
// through finished, also when the reader was stopped early; the thread then
// disposes of itself there.
class DefaultLayoutEnumeratorThread : public Thread {
public:
    DefaultLayoutEnumeratorThread(std::vector<String> paths, int requestId);
    ~DefaultLayoutEnumeratorThread() override;

    // Asks the reader to stop after the file it is reading; GUI thread.
    void requestStop() { m_stop = true; }

    Signal<EnumeratedLayoutsPtr> finished;

    static int liveCount();

protected:
    void run() override;

private:
    std::vector<String> m_paths;
    int m_requestId;
    std::atomic<bool> m_stop{false};
};

// Columns "Variant" (with the active layout's icon), "Version", "Date"
// (sorted by the time stamp) and "Install Type".
struct DefaultLayoutModelTraits : FieldTraits<DefaultLayoutModelTraits, LayoutFileInfo> {
    DefaultLayoutModelTraits();
    static String versionText(const LayoutFileInfo& info);
    String getDisplayText(const LayoutFileInfo& info, int column) const;
};
using DefaultLayoutModel = DequeModel<LayoutFileInfo, DefaultLayoutModelTraits>;

class DefaultLayoutPanel : public gui::wx::Panel {
public:
    explicit DefaultLayoutPanel(wxWindow* parent);
    ~DefaultLayoutPanel() override;

    void setIdentity(const vorncom::EcuIdentity& identity);
    void refresh();
    LayoutFileInfo selectedInfo() const;
    const String& selectedPath() const { return m_selectedPath; }
    bool canRemove() const;

    Signal<const LayoutFileInfo&> layoutSelected;
    Signal<const String&> layoutActivated;

    // The parts, for the layout browser and the tests.
    DefaultLayoutModel& layouts() { return m_model; }
    ModelProxySort& sortProxy() { return m_sort; }
    gui::wx::ModelGrid* list() const { return m_list; }
    wxRadioButton* installedRadio() const { return m_installed; }
    wxRadioButton* allWorkingRadio() const { return m_allWorking; }
    wxRadioButton* ecuWorkingRadio() const { return m_ecuWorking; }
    wxCheckBox* showAllBox() const { return m_showAll; }
    gui::wx::Button* installButton() const { return m_install; }
    gui::wx::Button* removeButton() const { return m_remove; }
    gui::wx::Throbber* busyIndicator() const { return m_throbber; }
    bool isReading() const { return m_thread.get() != nullptr; }
    int requestId() const { return m_requestId; }
    // The row of the model (not the sorted view) that is selected; -1 none.
    int selectedRow() const;

    void removeSelected();
    void install();

private:
    bool installedMode() const;
    std::vector<String> listPaths() const;
    void onResult(const EnumeratedLayoutsPtr& result);
    void selectPreferredRow();
    void onSelectionChanged();
    void onActivated(const ModelIndex& index);

    vorncom::EcuIdentity m_identity;
    String m_selectedPath;
    String m_activePath;
    wxRadioButton* m_installed = nullptr;
    wxRadioButton* m_allWorking = nullptr;
    wxRadioButton* m_ecuWorking = nullptr;
    gui::wx::Button* m_install = nullptr;
    gui::wx::Button* m_remove = nullptr;
    wxCheckBox* m_showAll = nullptr;
    gui::wx::Throbber* m_throbber = nullptr;
    gui::wx::ModelGrid* m_list = nullptr;
    DefaultLayoutModel m_model;
    ModelProxySort m_sort;
    GuardedPtr<DefaultLayoutEnumeratorThread> m_thread;
    SignalConnection m_threadConnection;
    int m_requestId = 0;
};

}  // namespace vorn::layouts
