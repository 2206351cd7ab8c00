#pragma once
// "Create Calibration Aspect": the user moves a calibration's options,
// tables and maps between "Not Included" and "Included In Aspect", one tab
// per kind, with the move buttons or by activating rows. Every move is one
// step of the dialog's own history (Ctrl+Z, Ctrl+Y); undoing a step of
// another kind brings that kind's tab to the front. "&Save" writes the
// included objects with their values from the calibration to an aspect
// file; "&Load Aspect As Template..." includes the objects a file names.
//
// GUI thread only.

#include "app/base/browser/CalAspects.h"
#include "framework/core/Command.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/gui/shell/Dialog.h"
#include "framework/gui/shell/DragDrop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class EcuMediator;
class wxCommandEvent;
class wxWindow;

namespace vorn::gui::wx {
class Button;
class CheckBox;
class ModelGrid;
class TabBar;
}  // namespace vorn::gui::wx

namespace vorncom {

class ICalibration;
class MetaObject;

// The file choosers the dialog asks, which the program installs (the
// calibration file dialog). Each answers the chosen path, or empty when
// cancelled; none installed: Save and the template load do nothing.
struct CalAspectFileChoosers {
    // Save mode, for the legacy aspect kind only when legacy is set, else
    // the aspect kind; description receives the text typed with the file.
    std::function<vorn::String(wxWindow* parent, const vorn::String& title, bool legacy, const vorn::String& folder,
                               vorn::String& description)>
        chooseSaveFile;
    // Open mode, for both aspect kinds.
    std::function<vorn::String(wxWindow* parent, const vorn::String& title, const vorn::String& folder)>
        chooseTemplate;
    // The question whether the options, tables and maps that scale the
    // current tab's items go in too: keeps those chosen, false when none
    // are wanted. Unset: none are taken.
    std::function<bool(wxWindow* parent, std::vector<MetaObject*>& dependencies)> chooseUserScalarDependencies;
    // The current work page written as a tab template; empty when there is
    // none or it cannot be written.
    std::function<vorn::String()> currentTabTemplate;
    // "&Help": the help page on calibration aspects.
    std::function<void(wxWindow* parent)> showHelp;
};
CalAspectFileChoosers& calAspectFileChoosers();
void setCalAspectFileChoosers(CalAspectFileChoosers choosers);

// What a drag from one of the dialog's lists carries: the list it left.
class CalAspectDragSource : public vorn::gui::wx::IDragSource {
public:
    explicit CalAspectDragSource(int side) : m_side(side) {}
    int side() const { return m_side; }
    void onDragSourceEnd(bool) override {}

private:
    int m_side;
};

class CalAspectDialog : public vorn::gui::wx::Dialog, public vorn::gui::wx::IDragHandler {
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
    vorn::gui::wx::Button* saveButton() const { return m_save; }
    vorn::gui::wx::Button* loadTemplateButton() const { return m_loadTemplate; }
    vorn::gui::wx::CheckBox* legacyBox() const { return m_legacy; }
    vorn::gui::wx::Button* addTabItemsButton() const { return m_addTabItems; }
    vorn::gui::wx::CheckBox* includeTabFileBox() const { return m_includeTabFile; }
    vorn::gui::wx::Button* helpButton() const { return m_help; }

    // "Add items in current tab": the objects the current work page's views
    // are bound to, then addPageObjects.
    void addItemsInCurrentTab();
    // The objects with what they depend on; the options, tables and maps
    // scaling their user scalars when the user wants them; all in one step
    // "Add current tab items". Empty entries and duplicates are dropped.
    void addPageObjects(const std::vector<MetaObject*>& objects);

    // ---- dragging rows between the lists ----
    // Starts a drag of the side's selected rows from the screen point.
    bool startRowDrag(int side, int button, const wxPoint& screen);
    // The side whose list (or a child of it) is under the screen point;
    // -1 for neither.
    int sideAt(const wxPoint& screen) const;
    bool isImmediateDrag(const wxPoint&) override { return true; }
    void onDragMove(const wxPoint& point) override;
    bool onDrop(bool cancelled, const wxPoint& point) override;
    void onDragEnd(bool notDropped, const wxPoint& point) override;

    // What "&Save" does: asks for the file, then saveTo it and ends the
    // dialog with OK; an error is shown and the dialog stays.
    void save();
    // The included objects with their values from the calibration, the
    // definition's identity and the description, to the file; throws
    // vorn::Exception when it cannot be written.
    void saveTo(const vorn::String& path, const vorn::String& description);
    // The path last saved to; empty before.
    const vorn::String& savedPath() const { return m_savedPath; }
    // What "&Load Aspect As Template..." does: asks for the file, then
    // loadTemplate; an error is shown.
    void chooseTemplate();
    // Includes the objects the aspect file names, after clearing the
    // history and the lists; false, changing nothing, when it names none.
    // Throws vorn::Exception when the file cannot be read.
    bool loadTemplate(const vorn::String& path);

    static constexpr int kUndoId = 6101;
    static constexpr int kRedoId = 6102;

private:
    void moveSelected(bool include);
    void moveEverything(bool include);
    std::vector<int32_t> selectedIndexes(int side) const;
    void onUndo(wxCommandEvent&);
    void onRedo(wxCommandEvent&);
    void showError(const vorn::String& text);
    // Rebuilds the current kind's models (the creator rebuilt its lists).
    void reshowKind();

    vorn::RefCountedGuardedPtr<ICalibration> m_calibration;
    vorn::CommandHistory m_history;
    std::unique_ptr<CalAspectCreator> m_creator;
    int m_kind = kNoKind;
    vorn::RefCountedGuardedPtr<CalAspectModel> m_leftModel, m_rightModel;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> m_leftSort, m_rightSort;
    vorn::gui::wx::TabBar* m_tabs = nullptr;
    vorn::gui::wx::ModelGrid* m_leftGrid = nullptr;
    vorn::gui::wx::ModelGrid* m_rightGrid = nullptr;
    vorn::gui::wx::Button* m_save = nullptr;
    vorn::gui::wx::Button* m_loadTemplate = nullptr;
    vorn::gui::wx::CheckBox* m_legacy = nullptr;
    vorn::gui::wx::Button* m_addTabItems = nullptr;
    vorn::gui::wx::CheckBox* m_includeTabFile = nullptr;
    vorn::gui::wx::Button* m_help = nullptr;
    CalAspectDragSource m_dragSources[2] = {CalAspectDragSource(CalAspectCreator::kIncluded),
                                            CalAspectDragSource(CalAspectCreator::kNotIncluded)};
    int m_dragFrom = -1;
    vorn::String m_savedPath;
    std::vector<vorn::SignalConnection> m_connections;
};

}  // namespace vorncom
