#pragma once
// "Create Calibration Aspect": the user moves a calibration's options,
// tables and maps between "Not Included" and "Included In Aspect", one tab
// per kind, with the move buttons or by activating rows. Every move is one
// step of the dialog's own history (Ctrl+Z, Ctrl+Y); undoing a step of
// another kind brings that kind's tab to the front.
//
// GUI thread only.

#include "app/editors/browser/base/CalAspects.h"
#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"

#include <cstdint>
#include <memory>
#include <vector>

class EcuMediator;
class wxCommandEvent;

namespace vorn::gui::wx {
class Button;
class ModelGrid;
class TabBar;
}  // namespace vorn::gui::wx

namespace vorncom {

class ICalibration;
class MetaObject;

class CalAspectDialog : public vorn::gui::wx::Dialog {
public:
    // The kinds in tab order: options, tables, maps.
    static constexpr int kKinds[3] = {7, 9, 10};
    static constexpr int kNoKind = 23;

    // For the calibration of the mediator's session when that calibration
    // is file-backed; else none.
    static CalAspectDialog* create(wxWindow* parent, EcuMediator* mediator);
    // Neither is owned; the calibration's definition names the objects.
    CalAspectDialog(wxWindow* parent, ICalibration* calibration);
    ~CalAspectDialog() override;

    // Includes the object in its kind's list, as one step (a caller groups
    // several in a macro of history()). Null changes nothing.
    void addObject(MetaObject* object);
    vorn::CommandHistory& history() { return m_history; }
    CalAspectCreator& creator() { return *m_creator; }

    int currentKind() const { return m_kind; }
    // Shows the kind's lists and selects its tab; other kinds are ignored.
    void showKind(int kind);

    // The grids, for the tests that drive them.
    vorn::gui::wx::ModelGrid* notIncludedGrid() const { return m_leftGrid; }
    vorn::gui::wx::ModelGrid* includedGrid() const { return m_rightGrid; }
    vorn::gui::wx::TabBar* tabBar() const { return m_tabs; }
    // The rows of a side as listed, sorted by name.
    std::vector<vorn::String> rows(int side) const;

    static constexpr int kUndoId = 6101;
    static constexpr int kRedoId = 6102;

private:
    void moveSelected(bool include);
    void moveEverything(bool include);
    std::vector<int32_t> selectedIndexes(int side) const;
    void onUndo(wxCommandEvent&);
    void onRedo(wxCommandEvent&);

    vorn::RefCountedGuardedPtr<ICalibration> m_calibration;
    vorn::CommandHistory m_history;
    std::unique_ptr<CalAspectCreator> m_creator;
    int m_kind = kNoKind;
    vorn::RefCountedGuardedPtr<CalAspectModel> m_leftModel, m_rightModel;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> m_leftSort, m_rightSort;
    vorn::gui::wx::TabBar* m_tabs = nullptr;
    vorn::gui::wx::ModelGrid* m_leftGrid = nullptr;
    vorn::gui::wx::ModelGrid* m_rightGrid = nullptr;
    std::vector<vorn::SignalConnection> m_connections;
};

}  // namespace vorncom
