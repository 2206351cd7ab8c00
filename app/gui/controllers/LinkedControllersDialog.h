#pragma once
// Every linked ECU object in one list: links are added through an object
// picker and the link dialog, edited by activating a row, removed by row or
// all at once. One window at most; it is not modal.
//
// GUI thread only.

#include "app/base/controllers/ControllerManager.h"
#include "framework/core/GuardedPtr.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>

class VynObjectSelectDialog;
class AbstractMetaObjectListModel;

namespace vorn::gui::wx {
class Button;
class GenericModelEditor;
}  // namespace vorn::gui::wx

namespace vorn {

class LinkedControllersDialog : public gui::wx::Dialog {
public:
    static constexpr const wchar_t* kGeometryKey = L"LinkedControllersDialog/geometry";
    static constexpr const wchar_t* kGridKey = L"LinkedControllersDialog/grid";

    explicit LinkedControllersDialog(wxWindow* parent, ControllerManager& manager = ControllerManager::instance());
    ~LinkedControllersDialog() override;

    // The first row of that target, selected and scrolled into view.
    void selectTarget(const ControllerTarget& target);

    // The handlers of the controls, callable as the controls call them.
    void onAdd();
    void onRemove();
    void onClearAll();
    void onActivated(int row);
    void onObjectChosen();

    gui::wx::GenericModelEditor& editor();
    gui::wx::Button* clearAllButton() const { return m_clearAll; }
    gui::wx::Button* closeButton() const { return m_close; }
    VynObjectSelectDialog* picker() const { return m_picker.get(); }

private:
    class Editor;
    void saveState();

    ControllerManager& m_manager;
    std::unique_ptr<Editor> m_editor;
    gui::wx::Button* m_clearAll = nullptr;
    gui::wx::Button* m_close = nullptr;
    GuardedPtr<VynObjectSelectDialog> m_picker;
    GuardedPtr<vorncom::Vyn> m_pickerDefinition;
    std::unique_ptr<AbstractMetaObjectListModel> m_parameters;
    std::unique_ptr<AbstractMetaObjectListModel> m_options;
    bool m_saved = false;
};

// Shows the one linked-controllers window (made over parent when there is
// none, raised and flashed when there is) with the target's row selected.
void showLinkedControllers(wxWindow* parent, const ControllerTarget* target = nullptr,
                           ControllerManager& manager = ControllerManager::instance());
LinkedControllersDialog* openLinkedControllersDialog();

}  // namespace vorn
