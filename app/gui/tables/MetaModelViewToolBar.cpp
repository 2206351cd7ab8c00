/*
 * Builds the tool bar over a map or table view and keeps it in step with that view. The view holds
 * the state: a click changes the view, and updateTools and updateValueModes then read it back into
 * icons, checks and combo boxes. Filling those controls from code can look like a user's choice,
 * so the code raises m_updating around it and the change handlers do nothing while it is set. Tool
 * presses arrive as drop-down events and are passed on to the same handlers as plain clicks.
 */
#include "app/gui/tables/MetaModelViewToolBar.h"

#include "app/base/graphs/DisplayModes.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/SelectRangePopup.h"
#include "ecu/definition/MetaObject.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/SpinBox.h"

#include <wx/menu.h>
#include <wx/control.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

using vorn::String;
using vorn::tr;

namespace {

// The modes of a log map's proxy after "Value", in their offered order.
constexpr ValueMode kLogMapModes[] = {ValueMode::Weight,           ValueMode::Target,
                                      ValueMode::TargetError,      ValueMode::CorrectionPercent,
                                      ValueMode::CorrectionAbsolute, ValueMode::BaseMap};

// Any mode other than hard or soft gets the "off" icon, so an unexpected value still yields a
// valid name.
const char* followIconName(int mode) {
    return mode == kFollowHardSelection ? "follow-hard" : mode == kFollowSoftSelection ? "follow-soft" : "follow-off";
}

// Id of the follow menu's first item; an item's id is this plus its mode, so the three items take
// 6100 to 6102.
constexpr int kFollowMenuOff = 6100;

}  // namespace

// The cast to the mouse-mode interface gives null for a view that does not implement it, and
// m_graph stays null for the bar's whole life. The view itself must not be null, as the
// constructor reads its state before it returns.
MetaModelViewToolBar::MetaModelViewToolBar(wxWindow* parent, MetaModelView* view)
    : vorn::gui::wx::AuiToolBar(parent, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT | wxAUI_TB_PLAIN_BACKGROUND),
      m_view(view), m_graph(dynamic_cast<IMapGraphMouseModes*>(view)) {
    // The tool bar takes ownership of the art provider and deletes it.
    SetArtProvider(new vorn::gui::wx::AuiToolbarArt());
    using vorn::gui::wx::findThemedPng;
    // The "off" icon is only a start value; updateTools at the end of the constructor replaces it
    // with the one for the view's mode.
    AddTool(kFollowTool, tr("Follow ECU"), findThemedPng(followIconName(kFollowDisabled)).bundle(), tr("Follow ECU"));
    SetToolDropDown(kFollowTool, true);
    AddTool(kSoftRangeTool, tr("Soft Selection Range"), findThemedPng("soft-select").bundle(),
            tr("Soft Selection Range"));
    AddTool(kTrailsTool, tr("Trails"), findThemedPng("trails").bundle(), tr("Trails"));
    SetToolDropDown(kTrailsTool, true);
    AddSeparator();
    // The two mouse-mode tools exist only for a graph view, so later code tests m_graph before it
    // touches them.
    if (m_graph) {
        AddTool(kSelectionModeTool, tr("Selection Mode"), findThemedPng("select-all").bundle(), wxBitmapBundle(),
                wxITEM_CHECK, tr("Places the view in selection mode"), tr("Places the view in selection mode"),
                nullptr);
        AddTool(kRotationModeTool, tr("Rotation Mode"), findThemedPng("rotate-3d").bundle(), wxBitmapBundle(),
                wxITEM_CHECK, tr("Places the view in rotation mode"), tr("Places the view in rotation mode"), nullptr);
        AddSeparator();
    }

    // The width of one long fixed word in the current font is the unit for both groups, so they
    // scale with the font and do not depend on the translation.
    const int reference = GetTextExtent(wxT("CorrectionAbsolute")).x;
    // The "Overlay" group: its label and the overlay object's selector, when
    // the program provides the selector.
    m_overlayGroup = new wxControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_overlayGroup->SetName(wxT("Overlay"));
    // The selector is made as a child of the group, so the group has to exist before it is known
    // whether there is a selector at all.
    m_overlaySelector = makeObjectSelector(m_overlayGroup);
    if (m_overlaySelector) {
        auto* overlayRow = new wxBoxSizer(wxHORIZONTAL);
        overlayRow->Add(new wxStaticText(m_overlayGroup, wxID_ANY, tr("Overlay")), 0,
                        wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
        wxWindow* selector = m_overlaySelector->window();
        selector->SetToolTip(tr("Select Colour Overlay Object"));
        selector->SetMinSize(wxSize(int(1.2 * reference), -1));
        overlayRow->Add(selector, 0, wxALIGN_CENTER_VERTICAL);
        m_overlayGroup->SetSizer(overlayRow);
        // With a reference of 100 pixels the selector gets 120 and the group about 141 plus the
        // label's own width; the extra 0.21 leaves room for the gap between them.
        m_overlayGroup->SetMinSize(wxSize(int((1.2 + 0.21) * reference) + GetTextExtent(tr("Overlay")).x, -1));
        m_overlayGroup->Fit();
        AddControl(m_overlayGroup, tr("Overlay"));
        // The connection is kept in a member because the handler captures this bar.
        m_overlayChosen = m_overlaySelector->objectChosen.connect(
            [this](vorncom::MetaObject* object) {
                if (m_updating) return;
                MetaObjectDescription chosen;
                chosen.assign(object);
                m_view->bindOverlay(chosen);
                m_view->refreshView();
            });
    } else {
        // Without a selector the empty group is removed again, and the null pointer tells callers
        // that there is no overlay choice.
        m_overlayGroup->Destroy();
        m_overlayGroup = nullptr;
    }

    // The "View" group: its label and the value-mode choice.
    m_viewGroup = new wxControl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE);
    m_viewGroup->SetName(wxT("View"));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(m_viewGroup, wxID_ANY, tr("View")), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(4));
    m_valueModes = new vorn::gui::wx::DataBoundComboBox<ValueMode>(m_viewGroup, wxCB_READONLY);
    m_valueModes->SetToolTip(tr("View (value mode)"));
    // 1.2 reference widths for the choice, the label's share on top.
    m_valueModes->SetMinSize(wxSize(int(1.2 * reference), -1));
    row->Add(m_valueModes, 0, wxALIGN_CENTER_VERTICAL);
    m_viewGroup->SetSizer(row);
    m_viewGroup->SetMinSize(wxSize(int((1.2 + 0.21) * reference) + GetTextExtent(tr("View")).x, -1));
    m_viewGroup->Fit();
    AddControl(m_viewGroup, tr("View"));

    Bind(wxEVT_TOOL, &MetaModelViewToolBar::onToolClick, this);
    Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &MetaModelViewToolBar::onToolDropDown, this);
    m_valueModes->valueChanged.connect(
        [this](ValueMode mode) {
            if (!m_updating) selectValueMode(mode);
        },
        m_valueModes);
    // Realize lays out the tools added so far. The three calls after it need the finished
    // controls: they fill the mode list, then the overlay lists, then set icons and checks.
    Realize();
    updateValueModes();
    rebindOverlaySelector(m_view->overlayObject());
    updateTools();
}

MetaModelViewToolBar::~MetaModelViewToolBar() {
    // Clears the view's pointer only if it still names this bar, so destroying an old bar does not
    // unregister one that has replaced it.
    if (m_view && m_view->toolBar() == this) m_view->setToolBar(nullptr);
}

void MetaModelViewToolBar::updateTools() {
    using vorn::gui::wx::findThemedPng;
    SetToolBitmap(kFollowTool, findThemedPng(followIconName(m_view->followMode())).bundle());
    SetToolSticky(kTrailsTool, m_view->trailsEnabled());
    if (m_graph) {
        const bool rotating = m_graph->rotationMode();
        // The two are independent check tools, not a radio pair, so both are set here to keep
        // exactly one of them down.
        ToggleTool(kRotationModeTool, rotating);
        ToggleTool(kSelectionModeTool, !rotating);
    }
    if (m_overlaySelector && m_overlaySelector->window()) {
        // Showing the view's overlay must not run the handler that binds an overlay to the view.
        m_updating = true;
        m_overlaySelector->setObject(m_view->overlayObject());
        m_updating = false;
    }
    Refresh();
}

// Empty without a proxy, "Value" alone for an ordinary object, and seven modes for a log map:
// "Value" and the six of kLogMapModes.
std::vector<ValueMode> MetaModelViewToolBar::offeredModes() const {
    std::vector<ValueMode> modes;
    AbstractMetaObjectModelProxy* proxy = m_view->valueModel();
    if (!proxy) return modes;
    modes.push_back(ValueMode::Value);
    vorncom::MetaObject* object = proxy->object();
    if (object && object->asLogMap())
        for (ValueMode mode : kLogMapModes) modes.push_back(mode);
    return modes;
}

void MetaModelViewToolBar::updateValueModes() {
    m_updating = true;
    m_valueModes->Clear();
    const std::vector<ValueMode> modes = offeredModes();
    for (ValueMode mode : modes) m_valueModes->Append(valueModeText(mode), mode);
    if (!modes.empty()) {
        AbstractMetaObjectModelProxy* proxy = m_view->valueModel();
        // With one mode on offer the proxy may still hold a mode from a former log map, so the
        // single entry is shown instead of the proxy's mode.
        const ValueMode current = modes.size() == 1 ? modes.front() : proxy->valueMode();
        if (!m_valueModes->setValue(current)) m_valueModes->SetSelection(0);
    }
    m_valueModes->Enable(modes.size() > 1);
    m_updating = false;
    const bool several = modes.size() > 1;
    // Laying out the bar again is needed only when the group appears or disappears, so an
    // unchanged state skips it.
    if (m_viewGroup->IsShown() != several) {
        m_viewGroup->Show(several);
        Realize();
    }
    // A view that no longer shows a log map goes back to its value.
    if (modes.size() == 1) selectValueMode(modes.front());
}

void MetaModelViewToolBar::selectValueMode(ValueMode mode) {
    AbstractMetaObjectModelProxy* proxy = m_view->valueModel();
    if (proxy && proxy->valueMode() != mode) {
        // Reached from the combo box and from code alike, so the mode is checked against the
        // current offer and not against the list's entries.
        const std::vector<ValueMode> modes = offeredModes();
        // A mode the object does not offer is not asked for.
        if (std::find(modes.begin(), modes.end(), mode) == modes.end()) return;
        m_view->setValueMode(mode);
        return;  // the view calls back with the mode now in force
    }
    m_updating = true;
    m_valueModes->setValue(mode);
    m_updating = false;
}

// The lists are set before the object, so that the object is looked for among the current
// candidates; a null object also clears the old choice before the lists change.
void MetaModelViewToolBar::rebindOverlaySelector(vorncom::MetaObject* object) {
    if (!m_overlaySelector || !m_overlaySelector->window()) return;
    m_updating = true;
    if (!object) m_overlaySelector->setObject(nullptr);
    m_overlaySelector->setLists(m_view->overlayCandidates());
    m_overlaySelector->setObject(object);
    m_updating = false;
}

// Gives screen coordinates. The menus convert them back to client ones, while the popup window is
// moved to them as they are.
wxPoint MetaModelViewToolBar::belowTool(int id) const {
    const wxRect rect = GetToolRect(id);
    return ClientToScreen(rect.GetBottomLeft());
}

void MetaModelViewToolBar::onToolClick(wxCommandEvent& event) {
    switch (event.GetId()) {
    case kFollowTool:
        clickFollow();
        break;
    case kSoftRangeTool:
        openSoftRangePopup();
        break;
    case kTrailsTool:
        clickTrails();
        break;
    case kSelectionModeTool:
        if (m_graph) m_graph->setRotationMode(false);
        updateTools();
        break;
    case kRotationModeTool:
        if (m_graph) m_graph->setRotationMode(true);
        updateTools();
        break;
    default:
        // Passes an unknown tool's event on to other handlers.
        event.Skip();
    }
}

void MetaModelViewToolBar::onToolDropDown(wxAuiToolBarEvent& event) {
    const int id = event.GetId();
    // The tool bar announces every press as this event first; the plain
    // tools act on it, as the drop-down tools do, so that a press is one
    // action whatever the toolkit makes of the release.
    if (id == kSoftRangeTool || id == kSelectionModeTool || id == kRotationModeTool) {
        wxCommandEvent click(wxEVT_TOOL, id);
        onToolClick(click);
        return;
    }
    if (id != kFollowTool && id != kTrailsTool) {
        event.Skip();
        return;
    }
    if (event.IsDropDownClicked()) {
        if (id == kFollowTool)
            showFollowMenu();
        else
            showTrailsMenu();
    } else if (id == kFollowTool) {
        clickFollow();
    } else {
        clickTrails();
    }
    // The follow menu sets the mode without touching the bar, so the icon is brought up to date
    // here after either menu closes.
    updateTools();
}

void MetaModelViewToolBar::clickFollow() {
    // Steps through the modes in the menu's order and wraps: 0, 1, 2, then 0 again.
    m_view->setFollowMode((m_view->followMode() + 1) % 3);
    updateTools();
}

void MetaModelViewToolBar::clickTrails() {
    m_view->setTrailMode(m_view->trailsEnabled() ? kTrailNo : kTrailYes);
    updateTools();
}

void MetaModelViewToolBar::showFollowMenu() {
    wxMenu menu(tr("Follow ECU"));
    using vorn::gui::wx::findThemedPng;
    // The index is the follow mode, so the order here has to match the mode values.
    const wchar_t* labels[] = {L"Off [Manual Selection]", L"Hard Selection", L"Soft Selection"};
    for (int mode = 0; mode < 3; ++mode) {
        auto* item = new wxMenuItem(&menu, kFollowMenuOff + mode, tr(String(labels[mode])));
        item->SetBitmap(findThemedPng(followIconName(mode)).bundle());
        menu.Append(item);
    }
    const int chosen = GetPopupMenuSelectionFromUser(menu, ScreenToClient(belowTool(kFollowTool)));
    // Dismissing the menu returns an id outside this range, and the mode then stays as it was. An
    // id of 6102 gives mode 2.
    if (chosen >= kFollowMenuOff && chosen < kFollowMenuOff + 3) m_view->setFollowMode(chosen - kFollowMenuOff);
}

void MetaModelViewToolBar::showTrailsMenu() {
    wxMenu menu(tr("Trails"));
    m_view->addTrailMenuItems(menu);
    // The view decides which items there are; with none, no empty menu is shown.
    if (menu.GetMenuItemCount() == 0) return;
    PopupMenu(&menu, ScreenToClient(belowTool(kTrailsTool)));
}

void MetaModelViewToolBar::openSoftRangePopup() {
    // A press while the popup is open closes it, so the button works as a toggle. The popup
    // destroys itself on closing and the guarded pointer then reads null, which lets the next
    // press open a new one.
    if (SelectRangePopup* open = m_softRangePopup.get()) {
        open->dismiss();
        return;
    }
    auto* popup = new SelectRangePopup(this);
    popup->setDestroyOnClose();
    // The range the view holds now, not the last slider position.
    popup->setRange(m_view->softSelectionRange());
    // Connected after setRange, so that loading the starting value does not write it back to the
    // view.
    popup->rangeChanged.connect(
        [this](double range) {
            m_view->setSoftSelectionRange(range);
            // The weights follow the new range.
            m_view->setSelection(m_view->selection());
            m_view->refreshView();
        },
        popup);
    m_softRangePopup = popup;
    popup->Move(belowTool(kSoftRangeTool));
    popup->Show(true);
}
