#pragma once
// The tool bar above a map or table view (and the 3-D map graph): the
// follow-ECU mode, the soft-selection range, trails, the graph's mouse mode
// and the value mode of the view's model proxy. The value modes other than
// "Value" are offered only for a log map.
//
// Owned by its view's window; it holds the view by plain pointer, since the
// view outlives it. GUI thread only.

#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/DataBoundComboBox.h"
#include "framework/gui/popup/TransientWindow.h"

#include <vector>

class MetaModelView;
class SelectRangePopup;
class wxAuiToolBarEvent;
class wxCommandEvent;
class wxControl;

// What a 3-D graph view offers the tool bar: its two mouse modes.
class IMapGraphMouseModes {
public:
    virtual bool rotationMode() const = 0;
    // true rotates with the mouse, false selects.
    virtual void setRotationMode(bool rotate) = 0;

protected:
    ~IMapGraphMouseModes() = default;
};

class MetaModelViewToolBar : public vorn::gui::wx::AuiToolBar {
public:
    enum ToolId : int {
        kFollowTool = 6000,
        kSoftRangeTool = 6001,
        kTrailsTool = 6007,
        kSelectionModeTool = 6008,
        kRotationModeTool = 6009,
    };

    MetaModelViewToolBar(wxWindow* parent, MetaModelView* view);
    ~MetaModelViewToolBar() override;

    // The icons and checks from the view's state.
    void updateTools();
    // The modes the view's proxy offers, its current one selected; the
    // "View" control shows only with more than one. A proxy left with one
    // mode falls back to it.
    void updateValueModes();
    // Points the overlay selector at the view's candidate lists and shows
    // the object (null: none); nothing is announced.
    void rebindOverlaySelector(vorncom::MetaObject* object);
    // Asks the view for the mode when the proxy has another; then shows it.
    void selectValueMode(ValueMode mode);
    // The modes offered, in order.
    std::vector<ValueMode> offeredModes() const;

    vorn::gui::wx::DataBoundComboBox<ValueMode>* valueModeCombo() const { return m_valueModes; }
    wxControl* viewGroup() const { return m_viewGroup; }
    // Null when the program provides no object selector.
    wxControl* overlayGroup() const { return m_overlayGroup; }
    ObjectSelectorControl* overlaySelector() const { return m_overlaySelector; }
    SelectRangePopup* softRangePopup() const { return m_softRangePopup.get(); }
    // The follow-ECU button's click and the trails button's click, as the
    // drop-down handler takes them.
    void clickFollow();
    void clickTrails();

private:
    void onToolClick(wxCommandEvent& event);
    void onToolDropDown(wxAuiToolBarEvent& event);
    void openSoftRangePopup();
    void showFollowMenu();
    void showTrailsMenu();
    wxPoint belowTool(int id) const;

    MetaModelView* m_view;
    IMapGraphMouseModes* m_graph = nullptr;
    wxControl* m_viewGroup = nullptr;
    wxControl* m_overlayGroup = nullptr;
    // Lives as long as its window, a child of the overlay group.
    ObjectSelectorControl* m_overlaySelector = nullptr;
    vorn::SignalConnection m_overlayChosen;
    vorn::gui::wx::DataBoundComboBox<ValueMode>* m_valueModes = nullptr;
    vorn::GuardedPtr<SelectRangePopup> m_softRangePopup;
    bool m_updating = false;
};
