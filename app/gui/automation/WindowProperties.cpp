/*
 * Writes one named property on a window. setWindowProperty reads the value as a truth value, a
 * whole number and a real in one go, then offers the name to the view behind the target, and only
 * a name the view does not have is compared with the fixed names. The helpers find the kind of
 * window by dynamic_cast, so the same name can act differently on a grid, a docked window's panel
 * or a plain window. Refused values come back as E_INVALIDARG, in some cases with a last-error
 * text that says why.
 */
#include "app/gui/automation/WindowProperties.h"

#include "app/base/core/TemporaryFiles.h"
#include "app/base/settings/AppSettings.h"
#include "app/gui/automation/AutomationCall.h"
#include "app/gui/automation/AutomationHost.h"
#include "app/gui/docking/DockArea.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/docking/DockedWindowPanel.h"
#include "app/gui/docking/FloatFrame.h"
#include "app/gui/install/InstalledEcuPicker.h"
#include "app/gui/layouts/CalBrowser.h"
#include "app/gui/layouts/FileBrowserPanel.h"
#include "app/gui/settings/PreferencesDialog.h"
#include "app/gui/workspace/AppView.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/AppFolders.h"
#include "framework/core/Files.h"
#include "framework/core/Logger.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/Settings.h"
#include "framework/gui/controls/ButtonEdit.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/SpinBox.h"
#include "framework/gui/grids/TreeGrid.h"
#include "framework/gui/shell/PageContainer.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>

namespace vorn::automation {

// Walks depth first. A category is entered but not itself passed to visit, and a node without a
// property is skipped together with everything below it. The walk cannot be stopped early, so a
// caller that wants one property has to ignore the rest itself, as setViewProperty does.
void forEachProperty(const PropertyNode& node, const std::function<void(Property&)>& visit) {
    for (const RCPtr<PropertyNode>& child : node.children) {
        if (!child || !child->property) continue;
        if (child->property->isCategory())
            forEachProperty(*child, visit);
        else
            visit(*child->property);
    }
}

namespace {

// The view the target is the window of, or the view a docked window's
// panel shows.
AppView* targetView(wxWindow* target) {
    // The comparison with viewWindow() accepts only the view's own window. A view found for some
    // other window is not taken here, so a control inside a view is not mistaken for the view.
    if (AppView* view = AppView::viewOfWindow(target); view && view->viewWindow() == target) return view;
    auto* panel = dynamic_cast<DockedWindowPanel*>(target);
    DockedWindow* docked = panel ? panel->owner() : nullptr;
    // Any link of this chain can be missing: a target that is no panel, a panel without an owner,
    // no active info, or an info without a window. Each of them ends in the nullptr return.
    RCPtr<DockedWindowInfo> info = docked ? docked->activeInfo() : RCPtr<DockedWindowInfo>();
    wxWindow* shown = info ? info->window() : nullptr;
    if (AppView* view = shown ? AppView::viewOfWindow(shown) : nullptr; view && view->viewWindow() == shown)
        return view;
    return nullptr;
}

// 1 when the view has the property and took the value, -1 when it has it
// and the value is refused (the reason is the last error), 0 when it has
// none of the name.
int setViewProperty(AppView& view, const String& name, const Variant& given) {
    // Held as a shared_ptr for the whole walk, so the properties visited below stay alive while
    // one of them is written.
    std::shared_ptr<PropertyModel> model = view.propertyModel();
    if (!model) return 0;
    int set = 0;
    forEachProperty(model->rootNode(), [&](Property& property) {
        // A non-zero set turns the remaining visits into no-ops. If two properties share the name,
        // the first in model order decides, even when it refuses the value.
        if (set || property.name() != name) return;
        Variant value;
        String reason;
        // The conversion comes before the write, so a refused value leaves the property with what
        // it had.
        if (!givenValueFor(property, given, value, reason)) {
            setLastError(String(L"SetProperty of \"%1\": %2; nothing was written.").arg(name).arg(reason));
            set = -1;
            return;
        }
        property.setValueVariant(value);
        set = 1;
    });
    return set;
}

// Pinned is the dock area's auto-hide state negated, set where the
// caption's pin button sets it: the area that holds the docked window's
// own area, when there is one.
bool pinView(AppView& view, bool pinned) {
    // A view that is not docked, or whose docked window has no area, gives false.
    // setWindowProperty then goes on to the fixed names, where "pinned" does not occur, and ends
    // with E_INVALIDARG.
    DockedWindow* docked = view.dockedWindow();
    DockArea* area = docked ? docked->area() : nullptr;
    if (!area) return false;
    DockArea* root = area->area() ? area->area() : area;
    root->setAutoHide(docked, !pinned, true);
    return true;
}

// Tests the stored type, not the content: the text "3" and the double 3.0 are not whole here. Bool
// counts as whole, so selectIn takes a truth value as a row number and not as JSON.
bool isWhole(const Variant& v) {
    switch (v.type()) {
    case Variant::Bool:
    case Variant::Int32:
    case Variant::UInt32:
    case Variant::Int64:
    case Variant::UInt64: return true;
    default: return false;
    }
}

// The wider test for combo boxes. Text is refused there even if it spells a number.
bool isNumber(const Variant& v) { return isWhole(v) || v.type() == Variant::Double || v.type() == Variant::Float; }

// For a grid the type of the value chooses the reading: a whole number is a row, anything else is
// turned into text and parsed as a JSON selection. A combo box takes an item number, and other
// windows refuse.
HRESULT selectIn(wxWindow* target, const Variant& v) {
    if (auto* grid = dynamic_cast<gui::wx::AbstractGrid*>(target)) {
        ModelSelection selection;
        if (isWhole(v)) {
            // The whole row, as a click on its header selects it.
            const int row = v.toInt(nullptr);
            // Checked before the row is used for an index. With 5 rows, 0 to 4 pass and 5 is
            // refused; an empty grid refuses every row.
            if (row < 0 || row >= grid->rowCount()) return hresult::E_INVALIDARG;
            selection.setCurrent(grid->index(row, 0));
            selection.toRowSelection();
        } else {
            // The JSON is resolved against the grid's model, so a grid without one cannot take it.
            // setSelection is reached only after a successful parse, which keeps the old selection
            // on bad input.
            Model* model = grid->model();
            if (!model || !selection.fromJson(v.toString().utf8_string(), model).ok) return hresult::E_INVALIDARG;
        }
        grid->setSelection(selection);
        return hresult::S_OK;
    }
    if (auto* combo = dynamic_cast<gui::wx::ComboBox*>(target)) {
        if (!isNumber(v)) return hresult::E_INVALIDARG;
        const int item = v.toInt(nullptr);
        if (item < -1 || item >= combo->GetCount()) return hresult::E_INVALIDARG;
        combo->SetSelection(item);
        return hresult::S_OK;
    }
    return hresult::E_INVALIDARG;
}

void scroll(wxWindow* target, bool horizontal, int position) {
    if (auto* grid = dynamic_cast<gui::wx::AbstractGrid*>(target)) {
        int x = 0, y = 0;
        // scrollTo takes both coordinates, so the current pair is read first and only one of them
        // replaced; otherwise scrolling one axis would reset the other.
        grid->scrollPosition(x, y);
        (horizontal ? x : y) = position;
        grid->scrollTo(x, y);
    } else {
        target->SetScrollPos(horizontal ? wxHORIZONTAL : wxVERTICAL, position);
    }
    // Refresh only marks the window for painting; Update paints it at once, so the new position is
    // on screen before the caller gets its answer.
    target->Refresh();
    target->Update();
}

// A docked window's panel sizes and places its docked window (the frame
// it floats in, or its place in the area); other windows themselves.
void resize(wxWindow* target, bool width, int length) {
    auto* panel = dynamic_cast<DockedWindowPanel*>(target);
    DockedWindow* docked = panel ? panel->owner() : nullptr;
    if (!docked) {
        wxSize size = target->GetSize();
        (width ? size.x : size.y) = length;
        // Only one dimension was replaced, so a 400 x 300 window given width 500 becomes 500 x
        // 300.
        target->SetSize(size);
        return;
    }
    FloatFrame* frame = docked->floatFrame();
    // A floating window is measured by its frame as it is now, a docked one by the sizes in its
    // layout. The dimension that was not asked for is passed on from there.
    wxSize size = frame ? frame->GetSize() : wxSize(docked->layout().horz.size, docked->layout().vert.size);
    (width ? size.x : size.y) = length;
    panel->setOwnerSize(size);
}

// Built like resize: the current position supplies the coordinate that is not being set. For a
// window without a docked owner it is the wx position, relative to the parent, or to the screen
// for a top-level window.
void move(wxWindow* target, bool horizontal, int at) {
    auto* panel = dynamic_cast<DockedWindowPanel*>(target);
    DockedWindow* docked = panel ? panel->owner() : nullptr;
    if (!docked) {
        wxPoint position = target->GetPosition();
        (horizontal ? position.x : position.y) = at;
        target->Move(position);
        return;
    }
    FloatFrame* frame = docked->floatFrame();
    wxPoint position = frame ? frame->GetPosition()
                             : wxPoint(docked->layout().horz.position, docked->layout().vert.position);
    (horizontal ? position.x : position.y) = at;
    panel->setOwnerPosition(position);
}

// True: a store with every default, read from a file name nothing has used
// (and saved there from now on); false: the user's own file again.
void useDefaultSettings(bool defaults) {
    String path = appDataPath(String("user_settings.xml"));
    if (defaults) {
        // Each call with true takes a new name, so a second one starts from the defaults again and
        // does not pick up what the first store saved.
        path = temporaryFileName(String("settings"));
        // The reserved file is empty, which is no settings file: the store
        // starts without one and writes it when it saves.
        deleteFile(path);
    }
    // The path has to change before the reload, or the reload would still work on the former file.
    Settings::setDefaultPath(path);
    ::appSettings().user.reload();
}

// Windows that are neither kind of picker get S_OK before the text is parsed, so even malformed
// JSON passes there. On a picker the parse comes first, and a failure leaves its current identity
// alone.
HRESULT setIdentity(wxWindow* target, const Variant& v) {
    auto* panel = dynamic_cast<qvcore::InstalledEcuPanel*>(target);
    auto* picker = dynamic_cast<qvcore::InstalledEcuPicker*>(target);
    if (!panel && !picker) return hresult::S_OK;
    vorncom::EcuIdentity identity;
    if (!identity.parseJson(v.toString().utf8_string())) return hresult::E_INVALIDARG;
    if (panel) {
        panel->select(identity);
        panel->refresh();
    } else {
        picker->setValue(identity);
        picker->Refresh();
    }
    return hresult::S_OK;
}

}  // namespace

// A name passes three stages: the view's own properties, the checks on the value, then the chain
// of fixed names.
HRESULT setWindowProperty(AutomationHost& host, wxWindow* target, const String& name, const Variant& v) {
    // The value read as each name wants it; text that is no number (or no
    // truth value) is refused rather than read as 0.
    bool flagOk = false, wholeOk = false, realOk = false;
    // Conversion failures are only noted in the three flags here. They matter once a name needs
    // that reading, so text for "path" is not refused for being no number.
    const bool on = v.toBoolWhole(&flagOk);
    // A whole number as given: 1.5, 4294967296 or true is refused, not cut
    // or read as 1.
    int whole = 0;
    String wholeRefusal;
    wholeOk = givenWholeNumber(v, whole, wholeRefusal);
    // A truth value is no real either.
    const double real = v.type() == Variant::Bool ? 0.0 : v.toDoubleWhole(&realOk);
    if (AppView* view = targetView(target)) {
        // A view property hides a fixed name of the same spelling. 1 becomes S_OK, -1 becomes
        // E_INVALIDARG with the reason already set, and 0 goes on below.
        if (const int set = setViewProperty(*view, name, v)) return set > 0 ? hresult::S_OK : hresult::E_INVALIDARG;
        if (name == String("pinned")) {
            if (!flagOk) return hresult::E_INVALIDARG;
            if (pinView(*view, on)) return hresult::S_OK;
        }
    }
    auto n = [&](const char* candidate) { return name == String(candidate); };
    // These two lists guard every branch that uses on or whole without a check of its own, so a
    // new name of that kind has to be added here. "value" is absent because it checks wholeOk and
    // realOk itself.
    const bool wantsFlag = n("useDefaultSettings") || n("expand_all") || n("checked") || n("maximized") ||
                           n("float") || n("ecu_reset_supress_popup") || n("suppress_status_popup") ||
                           n("show_status_in_default_workspace");
    const bool wantsWhole = n("scroll_x") || n("scroll_y") || n("width_dp") || n("height_dp") || n("width_px") ||
                            n("height_px") || n("pos_x_dp") || n("pos_y_dp") || n("pos_x_px") || n("pos_y_px") ||
                            n("current_tab_id") || n("preferences_page_id");
    // Done before the window's kind is looked at, so a bad value is refused even where a good one
    // would have no effect.
    if (wantsWhole && !wholeOk) {
        setLastError(String(L"SetProperty of \"%1\": %2; nothing was written.").arg(name).arg(wholeRefusal));
        return hresult::E_INVALIDARG;
    }
    if (wantsFlag && !flagOk) return hresult::E_INVALIDARG;
    auto* panel = dynamic_cast<DockedWindowPanel*>(target);
    if (n("useDefaultSettings")) {
        useDefaultSettings(on);
    } else if (n("selection")) {
        return selectIn(target, v);
    } else if (n("expand_all")) {
        // Other windows have nothing to expand.
        if (auto* tree = dynamic_cast<gui::wx::AbstractTreeGrid*>(target)) tree->setAllExpanded(on);
    } else if (n("scroll_x") || n("scroll_y")) {
        scroll(target, n("scroll_x"), whole);
    } else if (n("text")) {
        auto* text = dynamic_cast<wxTextCtrl*>(target);
        if (!text) return hresult::E_INVALIDARG;
        text->SetValue(v.toString());
    } else if (n("checked")) {
        auto* box = dynamic_cast<wxCheckBox*>(target);
        if (!box) return hresult::E_INVALIDARG;
        box->SetValue(on);
    } else if (n("maximized")) {
        auto* top = dynamic_cast<wxTopLevelWindow*>(target);
        if (!top) return hresult::E_INVALIDARG;
        top->Maximize(on);
    } else if (n("width_dp") || n("height_dp") || n("width_px") || n("height_px")) {
        // The _dp names go through scaleInt for the target's window, while the _px names pass the
        // number unchanged. Both then share the same resize call.
        const bool scaled = n("width_dp") || n("height_dp");
        resize(target, n("width_dp") || n("width_px"), scaled ? gui::wx::scaleInt(target, whole) : whole);
    } else if (n("pos_x_dp") || n("pos_y_dp") || n("pos_x_px") || n("pos_y_px")) {
        const bool scaled = n("pos_x_dp") || n("pos_y_dp");
        move(target, n("pos_x_dp") || n("pos_x_px"), scaled ? gui::wx::scaleInt(target, whole) : whole);
    } else if (n("float")) {
        DockedWindow* docked = panel ? panel->owner() : nullptr;
        const DockState wanted = on ? DockState::Floating : DockState::Docked;
        // Asking for the state the window already has does nothing, and so does a target without a
        // docked window.
        if (docked && docked->state() != wanted) docked->setState(wanted);
    } else if (n("path")) {
        if (auto* browser = dynamic_cast<layouts::CalBrowser*>(target)) {
            // No question for a folder that is missing: the nearest one that
            // exists is shown.
            browser->fileBrowser()->setFolder(true, false, v.toString());
        } else if (auto* field = dynamic_cast<gui::wx::AbstractFileBrowseEdit*>(target)) {
            field->setPath(v.toString());
            // Reports the path as the field now holds it, read back after setPath, and not the
            // text that was given.
            field->pathChanged(field->path());
        }
    } else if (n("file_name")) {
        if (auto* browser = dynamic_cast<layouts::CalBrowser*>(target)) browser->setFileName(v.toString());
    } else if (n("name_filter")) {
        if (auto* browser = dynamic_cast<layouts::CalBrowser*>(target)) browser->setEcuFilter(v.toString());
    } else if (n("version_filter")) {
        if (auto* browser = dynamic_cast<layouts::CalBrowser*>(target)) browser->setVersionFilter(v.toString());
    } else if (n("ecu_reset_supress_popup")) {
        host.setEcuResetPopupSuppressed(on);
    } else if (n("identity")) {
        return setIdentity(target, v);
    } else if (n("current_tab_id")) {
        // Without a parent argument wx searches all windows, so the page found may belong
        // elsewhere. That is why the PageContainer branch asks contains() first.
        wxWindow* page = wxWindow::FindWindowById(whole);
        if (!page) return hresult::E_INVALIDARG;
        if (auto* tabs = dynamic_cast<gui::wx::TabControl*>(target))
            tabs->selectWindow(page);
        else if (auto* pages = dynamic_cast<gui::wx::PageContainer*>(target); pages && pages->contains(page))
            pages->setCurrentPage(page);
    } else if (n("preferences_page_id")) {
        wxWindow* page = wxWindow::FindWindowById(whole);
        if (!page) return hresult::E_INVALIDARG;
        if (auto* preferences = dynamic_cast<PreferencesDialog*>(target)) preferences->selectPageByWindow(page);
    } else if (n("value")) {
        // A spin box takes whole numbers only, the knob dialog any real: 2.5 is refused by the
        // first and accepted by the second. A truth value suits neither.
        if (auto* spin = dynamic_cast<gui::wx::SpinBox*>(target); spin && wholeOk)
            spin->setValue(double(whole));
        else if (auto* knob = dynamic_cast<KnobDialog*>(target); knob && realOk)
            knob->setValue(real);
        else
            return hresult::E_INVALIDARG;
    } else if (n("suppress_status_popup")) {
        ::appSettings().user.suppressStatusPopup = on;
    } else if (n("show_status_in_default_workspace")) {
        ::appSettings().user.showStatusInDefaultWorkspace = on;
    } else {
        return hresult::E_INVALIDARG;
    }
    // Also reached when a name such as "path" or "expand_all" met a window of another kind, so
    // S_OK means the name was taken, not that something changed.
    return hresult::S_OK;
}

}  // namespace vorn::automation
