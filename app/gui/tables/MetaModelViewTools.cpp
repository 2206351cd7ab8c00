/*
 * Runs the commands of a map or table view, such as percent change, function, log import, fuel map
 * display and row selection, and supplies their menu texts. runViewToolAction turns an action id
 * into a call of one of the run functions, which check that the view can do the job, ask the user
 * if needed and then edit through the view's proxy or model. Their result tells whether the
 * command could run, not whether anything changed: a cancelled dialog still returns true. Two
 * features, the user log map editor and the log map builder, are functions installed at run time,
 * and their commands return false until that is done.
 */
#include "app/gui/tables/MetaModelViewTools.h"
#include "framework/core/HookSlots.h"

#include "app/base/browser/CorrectionSettings.h"
#include "app/base/graphs/MapGraphActions.h"
#include "app/base/tables/FunctionScript.h"
#include "app/base/tables/InjectorResize.h"
#include "app/base/tables/LogMapCorrector.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/UndoGroup.h"
#include "app/gui/tables/ApplyCorrectionsDialog.h"
#include "app/gui/tables/FillFrame.h"
#include "app/gui/tables/FilterFrame.h"
#include "app/gui/tables/FunctionDialog.h"
#include "app/gui/tables/MetaModelView.h"
#include "app/gui/tables/MetaQuickKeys.h"
#include "app/gui/tables/PercentChangeDialog.h"
#include "app/gui/tables/ResizeInjectorsDialog.h"
#include "app/gui/tables/ViewToolDialogs.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/shell/HelpIds.h"

#include "ecu/definition/MetaObject.h"
#include "ecu/session/Ecu.h"
#include "ecu/session/LogMap.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <cstdint>
#include <cmath>
#include <map>

using vorn::String;
using vorn::tr;
namespace gw = vorn::gui::wx;

namespace {

// The view's selection is in the cells as shown, while a script runs on the model beneath the
// proxy. The proxy translates between the two; without one they are the same cells.
WeightedSelection sourceSelectionOf(MetaModelView& view) {
    WeightedSelection out;
    const WeightedSelection shown = view.selection();
    if (AbstractMetaObjectModelProxy* proxy = view.valueModel())
        proxy->makeSourceSelection(out, shown);
    else
        out = shown;
    return out;
}

wxWindow* dialogParent(MetaModelView& view) { return wxGetTopLevelParent(&view); }

}  // namespace

namespace {

// A static inside a function is built on first use, so the setter and the hook slot can reach it
// during static start-up in whatever order the source files are initialised.
UserLogMapEditor& installedUserLogMapEditor() {
    static UserLogMapEditor editor;
    return editor;
}

}  // namespace

// Replaces the former editor. Installing an empty function takes the feature away again.
void setUserLogMapEditor(UserLogMapEditor editor) { installedUserLogMapEditor() = std::move(editor); }

namespace {
// The slot holds a test and not a result, so an editor installed later is seen when the test next
// runs.
const vorn::HookSlot kHookSlotUserLogMapEditor("UserLogMapEditor", [] { return bool(installedUserLogMapEditor()); });
}  // namespace

const UserLogMapEditor& userLogMapEditor() { return installedUserLogMapEditor(); }

// False means that no editor was called, either for want of a map or because none is installed.
bool editUserLogMap(UserLogMap* map) {
    const UserLogMapEditor& editor = installedUserLogMapEditor();
    if (!map || !editor) return false;
    editor(map);
    return true;
}

namespace {

LogMapBuilderMaker& installedLogMapBuilderMaker() {
    static LogMapBuilderMaker maker;
    return maker;
}

const vorn::HookSlot kHookSlotLogMapBuilderMaker("LogMapBuilderMaker",
                                                 [] { return bool(installedLogMapBuilderMaker()); });

// Null unless the view has a model and that model is a log map's; the model's object is not read
// before both are known.
vorncom::LogMap* logMapOfView(MetaModelView& view) {
    IMetaObjectModel* model = view.model();
    return model && model->isLogMapModel() ? model->object()->asLogMap() : nullptr;
}

}  // namespace

void setLogMapBuilderMaker(LogMapBuilderMaker maker) { installedLogMapBuilderMaker() = std::move(maker); }

const LogMapBuilderMaker& logMapBuilderMaker() { return installedLogMapBuilderMaker(); }

// Needs an installed maker, a log map and a calibration, since the builder is created from all
// three. runImportLog relies on this check and uses them without testing again.
bool canImportLog(MetaModelView& view) {
    return installedLogMapBuilderMaker() && logMapOfView(view) && view.model()->calibration();
}

// A view has at most one builder window. One that was made for the same log map is brought back to
// the front; otherwise a new one is made and asks for a log file at once.
bool runImportLog(MetaModelView& view) {
    if (!canImportLog(view)) return false;
    vorncom::LogMap* logMap = logMapOfView(view);
    // Orientation is a set of flags, so the swapped bit is masked out instead of comparing the
    // whole value.
    const bool swapped = (view.orientation() & kModelOrientSwapped) != 0;
    wxWindow* window = view.logMapBuilder();
    auto* builder = dynamic_cast<ILogMapBuilderWindow*>(window);
    // The view may show another object since it made its builder.
    if (window && (!builder || builder->builtLogMap() != logMap)) {
        // The view's pointer is cleared along with the window, or the next import would find a
        // destroyed window. Setting the local pointer to null leads on to making a new builder.
        window->Destroy();
        view.setLogMapBuilder(nullptr);
        window = nullptr;
    }
    if (window) {
        // The builder cannot be null here, because a window of another type was discarded above.
        // The axes are set again because the view may have been turned since the last import.
        builder->setSwapAxes(swapped);
        window->Show();
        // Raising does not restore a minimised window, so that is done first.
        if (auto* top = dynamic_cast<wxTopLevelWindow*>(window); top && top->IsIconized()) top->Iconize(false);
        window->Raise();
        return true;
    }
    window = installedLogMapBuilderMaker()(dialogParent(view), logMap, view.model()->calibration());
    builder = dynamic_cast<ILogMapBuilderWindow*>(window);
    if (!builder) {
        // A window that lacks the builder interface cannot be driven from here, so it is destroyed
        // and the import counts as not run.
        if (window) window->Destroy();
        return false;
    }
    // The view learns of the window before the file is chosen, so an import started from then on
    // finds this builder and does not make a second one.
    view.setLogMapBuilder(window);
    builder->setSwapAxes(swapped);
    window->Show();
    window->Raise();
    // Only a new builder asks for a file; a reused one is shown with what it already holds.
    builder->browseLogFile();
    return true;
}

// One amount for all views, kept until the program ends, so the dialog opens with the last
// accepted value even over another map. It starts at 0.
double& sharedAbsoluteChange() {
    static double amount = 0.0;
    return amount;
}

bool runAbsoluteChange(MetaModelView& view) {
    AbstractMetaObjectModelProxy* proxy = view.valueModel();
    if (!view.model() || !proxy) return false;
    // The limit is the width of the value range, enough to carry a value from one end to the
    // other. With a minimum of -10 and a maximum of 30 the dialog accepts -40 to 40.
    const double span = std::fabs(proxy->maximum().toDouble() - proxy->minimum().toDouble());
    AbsoluteChangeDialog dialog(dialogParent(view), sharedAbsoluteChange(), -span, span);
    if (dialog.ShowModal() != wxID_OK) return true;
    sharedAbsoluteChange() = dialog.amount();
    // Created after the dialog was accepted, so cancelling opens no undo group. It lasts to the
    // end of the function and so covers the whole edit.
    UndoGroup undo(proxy->calibration(), tr("Absolute Change"));
    proxy->addToSelection(view.selection(), float(dialog.amount()));
    return true;
}

bool runPercentChange(MetaModelView& view) {
    AbstractMetaObjectModelProxy* proxy = view.valueModel();
    if (!view.model() || !proxy) return false;
    PercentChangeDialog dialog(dialogParent(view));
    if (dialog.ShowModal() != wxID_OK) return true;
    UndoGroup undo(proxy->calibration(), tr("Percent Change"));
    // The proxy applies the change to the selection as shown, so no translation to source cells is
    // needed here. The flag from the dialog goes with the percentage and selects how it is read.
    proxy->percentChangeSelection(view.selection(), dialog.percentage(), dialog.isAbsolute());
    return true;
}

// The dialog is not modal: this function returns while it is still open, and the dialog deletes
// itself on closing. It can be applied several times.
bool runFunctionTool(MetaModelView& view) {
    if (!view.model()) return false;
    auto* dialog = new FunctionDialog(dialogParent(view), view.title() + tr(": Apply Function"));
    dialog->setDestroyOnClose(true);
    // Starts from the script last applied in this view, or from plain "v" if there is none yet.
    dialog->setScript(view.valueText().IsEmpty() ? String(L"v") : view.valueText());
    // The view can be closed while the dialog stays open, so the handler keeps a guarded pointer
    // instead of the reference and does nothing once the view or its model has gone.
    vorn::GuardedPtr<MetaModelView> alive(&view);
    dialog->applyRequested.connect([alive](const String& text, bool toSelection) {
        MetaModelView* v = alive.get();
        if (!v || !v->model()) return;
        v->setValueText(text);
        // Read on each apply, so a selection changed while the dialog is open counts. When the
        // user does not ask for the selection, an empty one is passed instead.
        const WeightedSelection selection = toSelection ? sourceSelectionOf(*v) : WeightedSelection();
        // Each apply gets its own undo group, so two presses can be undone one after the other.
        UndoGroup undo(v->model()->calibration(), tr("Function"));
        runFunctionScript(v->model(), text, &selection);
    });
    dialog->Show();
    return true;
}

bool runCopyFillTool(MetaModelView& view) {
    if (!view.model()) return false;
    runCopyFillQuickKeys(view);
    return true;
}

// Makes a corrector just to ask whether it is ready and then drops it, so nothing is applied. A
// model without correction settings is refused before that.
bool canApplyCorrections(MetaModelView& view) {
    IMetaObjectModel* model = view.model();
    CorrectionSettings* settings = model ? model->correctionSettings() : nullptr;
    return settings && LogMapCorrector(settings, model).isReady();
}

bool runApplyCorrections(MetaModelView& view) {
    if (!canApplyCorrections(view)) return false;
    ApplyCorrectionsDialog::showFor(&view);
    return true;
}

// Clears the sample count of the log map's cells but keeps their values and states, so that
// averaging starts afresh from the values shown. Does nothing for a view of another object or
// without a calibration.
void resetLogMapCapture(MetaModelView& view) {
    IMetaObjectModel* model = view.model();
    auto* map = model ? dynamic_cast<vorncom::LogMap*>(model->object()) : nullptr;
    vorncom::Ecu* calibration = model ? model->calibration() : nullptr;
    if (!map || !calibration) return;
    for (uint32_t x = 0; x < map->columns(); ++x)
        for (uint32_t y = 0; y < map->rows(); ++y) {
            // Filled in by the read. Only the value is written back; the count goes back as 0 and
            // the state argument asks to keep what is there. A cell that cannot be read is
            // skipped.
            float value = 0;
            int count = 0;
            uint8_t state = 0;
            // Fractional weights read as a count of 0: every cell is written.
            if (calibration->getLogMapCell(map, int(x), int(y), &value, &count, &state))
                calibration->setLogMapCell(map, int(x), int(y), value, 0, vorncom::kStateKeep);
        }
    // The cells were written to the calibration directly, so the view is told to redraw, once
    // after the loop.
    view.refreshView();
}

// Guards the three fuel commands. It also proves that the view has a model, which is why they use
// the model without a further test.
bool isFuelMapView(MetaModelView& view) {
    IMetaObjectModel* model = view.model();
    return model && isBaseFuelMapObject(model->object());
}

bool runViewRaw(MetaModelView& view) {
    if (!isFuelMapView(view)) return false;
    // Changes only how the numbers are scaled for display; the calibration is not written.
    view.model()->setScalingMode(kScalingNormal);
    view.refreshView();
    return true;
}

bool runViewDutyCycle(MetaModelView& view) {
    if (!isFuelMapView(view)) return false;
    DutyCycleDialog dialog(dialogParent(view));
    if (dialog.ShowModal() != wxID_OK) return true;
    // The model is fetched again because the modal dialog runs its own event loop, in which the
    // view's model could have changed or gone.
    if (IMetaObjectModel* model = view.model()) model->setScalingMode(dialog.displayQuantity());
    view.refreshView();
    return true;
}

bool runChangeInjectors(MetaModelView& view) {
    if (!isFuelMapView(view)) return false;
    ResizeInjectorsDialog dialog(dialogParent(view), view.model());
    // The dialog has the model and does the work itself, so its result is not looked at: closing
    // it in any way counts as run.
    dialog.ShowModal();
    return true;
}

// Kind 0 opens maths, 1 options, and any other value the selection keys. A null parent means the
// view's top-level window. The dialog is modal, so it can live on the stack and hold a plain
// pointer to the view.
bool runQuickKeys(MetaModelView& view, int kind, wxWindow* parent) {
    if (!parent) parent = dialogParent(view);
    if (kind == 0) {
        QuickKeysMaths dialog(parent, &view);
        dialog.ShowModal();
    } else if (kind == 1) {
        QuickKeysOptions dialog(parent, &view);
        dialog.ShowModal();
    } else {
        QuickKeysSelection dialog(parent, &view);
        dialog.ShowModal();
    }
    return true;
}

// Works on a copy of the selection and sets it back whole, so the view sees one change.
// Propagating comes last, because it has to pass on the new selection.
void selectRowOfView(MetaModelView& view) {
    WeightedSelection selection = view.selection();
    selection.selectRowOfCursor();
    view.setSelection(selection);
    view.propagateSelection();
}

void selectColumnOfView(MetaModelView& view) {
    WeightedSelection selection = view.selection();
    selection.selectColumnOfCursor();
    view.setSelection(selection);
    view.propagateSelection();
}

// Lists the ids that runViewToolAction handles. The two are separate, so a new command has to be
// added to both.
const std::vector<std::string>& viewToolActionIds() {
    static const std::vector<std::string> ids{
        "actions/context/percentChange", "actions/context/absoluteChange", "actions/context/function",
        "actions/context/smooth",        "actions/context/copyFill",       "actions/context/fill",
        "actions/context/applyCorrections", "actions/context/importLog", "actions/context/fuel/viewRaw", "actions/context/fuel/viewDutyCycle",
        "actions/context/fuel/changeInjectors", "actions/mathsQuickKeys", "actions/optionsQuickKeys",
        "actions/selectionQuickKeys",    "actions/selectAll",              "actions/selectNone",
        "actions/selectRow",             "actions/selectColumn"};
    return ids;
}

// False covers three cases: the view has no model, the id is not known here, or the tool could not
// run in this view.
bool runViewToolAction(MetaModelView& view, const std::string& id) {
    if (!view.model()) return false;
    if (id == "actions/context/percentChange") return runPercentChange(view);
    if (id == "actions/context/absoluteChange") return runAbsoluteChange(view);
    if (id == "actions/context/function") return runFunctionTool(view);
    // Opens a frame and returns without waiting for it; success means only that there is a frame.
    // The sparse fill below works the same way.
    if (id == "actions/context/smooth") return openFilterFrame(&view) != nullptr;
    if (id == "actions/context/copyFill") return runCopyFillTool(view);
    if (id == "actions/context/fill") return openFillFrame(&view) != nullptr;
    if (id == "actions/context/applyCorrections") return runApplyCorrections(view);
    if (id == "actions/context/importLog") return runImportLog(view);
    if (id == "actions/context/fuel/viewRaw") return runViewRaw(view);
    if (id == "actions/context/fuel/viewDutyCycle") return runViewDutyCycle(view);
    if (id == "actions/context/fuel/changeInjectors") return runChangeInjectors(view);
    if (id == "actions/mathsQuickKeys") return runQuickKeys(view, 0);
    if (id == "actions/optionsQuickKeys") return runQuickKeys(view, 1);
    if (id == "actions/selectionQuickKeys") return runQuickKeys(view, 2);
    if (id == "actions/selectAll") {
        view.selectAll();
        return true;
    }
    if (id == "actions/selectNone") {
        view.selectNone();
        return true;
    }
    if (id == "actions/selectRow") {
        selectRowOfView(view);
        return true;
    }
    if (id == "actions/selectColumn") {
        selectColumnOfView(view);
        return true;
    }
    return false;
}

// Looks for the text in four places in turn: the program's command table, the records here, the
// map graph's actions, and last the id itself. A help entry can then override the label and the
// help text.
ViewCommandText viewCommandText(const std::string& id) {
    struct Record {
        const char* label;
        const char* help;
        const char* accelerator;
        const char* icon;
    };
    // Built once on the first call, so it holds the untranslated strings, and tr is applied on
    // each request. It covers more ids than runViewToolAction handles, for instance the site lock
    // and the colour modes.
    static const std::map<std::string, Record> records{
        {"actions/context/applyCorrections", {"&Apply Correction(s)", "Apply the log map's corrections to its base map.", "", ""}},
        {"actions/context/importLog", {"&Import Log", "Build the log map from a log file.", "", ""}},
        {"actions/mathsQuickKeys", {"&Maths Quick Keys", "Show the maths quick keys.", "M", ""}},
        {"actions/optionsQuickKeys", {"&Options Quick Keys", "Show the option quick keys.", "O", ""}},
        {"actions/selectionQuickKeys", {"&Selection Quick Keys", "Show the selection quick keys.", "S", ""}},
        {"actions/context/defaultsReset", {"Reset to &Defaults", "Set the selected sites to their default values.", "", ""}},
        {"actions/selectAll", {"Select &All", "Select all sites.", "", "select-all.png"}},
        {"actions/selectNone", {"Select &None", "Clear the selection.", "", ""}},
        {"actions/selectRow", {"Select &Row", "Select the row of the current site.", "", ""}},
        {"actions/selectColumn", {"Select &Column", "Select the column of the current site.", "", ""}},
        {"actions/context/siteLock", {"Toggle Lock on Selected Sites", "Toggle the lock of the selected sites.", "", ""}},
        {"actions/context/siteUnlock", {"Unlock all sites", "Unlock every site.", "", ""}},
        {"actions/context/percentChange", {"&Percent Change...", "Change the selected sites by a percentage.", "", ""}},
        {"actions/context/absoluteChange", {"A&bsolute Change...", "Change the selected sites by an amount.", "", ""}},
        {"actions/context/function", {"&Function", "Apply a function to the sites.", "", "calculate.png"}},
        {"actions/context/smooth", {"&Smooth...", "Smooth the sites.", "", ""}},
        {"actions/context/copyFill", {"Copy &Fill...", "Copy the edge of the selection across it.", "", ""}},
        {"actions/context/fill", {"Sparse &Fill...", "Fill the sites from the known sites.", "", ""}},
        {"actions/context/interpolate", {"&Interpolate", "Interpolate across the selection.", "", ""}},
        {"actions/context/interpolateRows", {"Interpolate Rows", "Interpolate along the rows of the selection.", "", ""}},
        {"actions/context/interpolateCols", {"Interpolate Columns", "Interpolate along the columns of the selection.", "", ""}},
        {"actions/context/fuel/viewRaw", {"View default", "Show the fuel map in its own units.", "", ""}},
        {"actions/context/fuel/viewDutyCycle", {"View duty cycle", "Show the fuel map as injector duty cycle.", "", ""}},
        {"actions/context/fuel/changeInjectors", {"Change Injectors/Pressure", "Rescale the fuel calibration for other injectors or fuel pressure.", "", ""}},
        {"actions/context/configureTrails", {"&Configure Trails...", "Configure the site trails.", "", ""}},
        {"actions/context/resetTrails", {"Reset Trails", "Clear the site trails.", "", ""}},
        {"actions/context/colourModeDefault", {"Default", "Colour the sites by the preference.", "", ""}},
        {"actions/context/colourModeNone", {"None", "Do not colour the sites.", "", ""}},
        {"actions/context/colourModeState", {"State", "Colour the sites by their state.", "", ""}},
        {"actions/context/colourModeStateText", {"State Text", "Colour the sites' text by their state.", "", ""}},
        {"actions/context/colourModeGradient", {"Gradient", "Colour the sites by their value.", "", ""}},
        {"actions/context/colourModeStateAndGradient", {"State And Gradient", "Colour the sites by value and mark their state.", "", ""}},
    };
    ViewCommandText text;
    // The program's command table names the command as its help does, with
    // the shortcut the user gave it; the records stand in without a table.
    if (const gw::Action* action = gw::ActionHandler::instance().findActionByHelpId(id)) {
        const auto it = records.find(id);
        // A menu label can carry its shortcut after a tab, so "Smooth\tF5" gives "Smooth"; the
        // shortcut is returned separately. The record fills in a missing help text and is the only
        // source of the icon here.
        text = {String(action->label()).BeforeFirst(L'\t'),
                action->statusText().IsEmpty() && it != records.end() ? tr(it->second.help) : action->statusText(),
                action->acceleratorText(), it != records.end() ? String(it->second.icon) : String()};
    } else if (auto it = records.find(id); it != records.end()) {
        text = {tr(it->second.label), tr(it->second.help), String(it->second.accelerator), String(it->second.icon)};
    } else if (const ObjectActionRecord* graph = findMapGraphAction(id)) {
        // These records have no help text, and their shortcut and icon may be null, which becomes
        // an empty string.
        text = {tr(graph->label), String(), String(graph->shortcut ? graph->shortcut : ""),
                String(graph->icon ? graph->icon : "")};
    } else {
        // Uses the part after the last slash, so "actions/context/smooth" would give "smooth". An
        // id without a slash is used whole, because the failed search plus one wraps round to 0.
        text.label = String(id.substr(id.rfind('/') + 1).c_str());
    }
    // Applied whichever source was used above. Only texts that are not empty replace the label and
    // help; the shortcut and icon stay as found.
    if (const vorn::HelpIdData* help = vorn::HelpIds::instance().find(id)) {
        if (!help->title.IsEmpty()) text.label = help->title;
        if (!help->status.IsEmpty()) text.help = help->status;
    }
    return text;
}
