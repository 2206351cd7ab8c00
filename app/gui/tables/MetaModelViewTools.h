#pragma once
// The value-changing tools of every map and table view, opened for the
// view's bound model and its current selection: absolute and percent
// change, the function dialog, copy fill, smoothing and sparse fill, the
// log-map corrections, the fuel map's display units and injector rescale,
// the quick-key dialogs and the view-command records the context menus are
// labelled from. Each tool does nothing without a bound model.
//
// GUI thread only.

#include "framework/core/String.h"

#include <functional>
#include <string>
#include <vector>

class MetaModelView;
class UserLogMap;
class wxWindow;

namespace vorncom {
class ICalibration;
class LogMap;
}  // namespace vorncom

// The last absolute change entered in this run of the program (shared by
// every view; 0 at first).
double& sharedAbsoluteChange();

bool runAbsoluteChange(MetaModelView& view);
bool runPercentChange(MetaModelView& view);
bool runFunctionTool(MetaModelView& view);
bool runCopyFillTool(MetaModelView& view);
// Whether the view's object is a log map whose corrections can be worked
// out (its settings, target, base map, base model and calibration).
bool canApplyCorrections(MetaModelView& view);
bool runApplyCorrections(MetaModelView& view);
// Every cell of the view's log map loses its readings (weight 0); values,
// states and targets stay. Nothing for a view of another object.
void resetLogMapCapture(MetaModelView& view);
// The fuel-map commands: only for a base fuel map.
bool isFuelMapView(MetaModelView& view);
bool runViewRaw(MetaModelView& view);
bool runViewDutyCycle(MetaModelView& view);
bool runChangeInjectors(MetaModelView& view);
// 0 maths, 1 options, 2 selection: shown modally over parent.
bool runQuickKeys(MetaModelView& view, int kind, wxWindow* parent = nullptr);
void selectRowOfView(MetaModelView& view);
void selectColumnOfView(MetaModelView& view);

// The editor of a user log map's definition, which lives above this layer
// and is installed by the program; unset, the command is disabled.
using UserLogMapEditor = std::function<void(UserLogMap*)>;
void setUserLogMapEditor(UserLogMapEditor editor);
const UserLogMapEditor& userLogMapEditor();
// Runs the installed editor; false without one.
bool editUserLogMap(UserLogMap* map);

// The log map builder of "Import Log...", which lives above this layer and
// whose maker the program installs; unset, the command is disabled. The
// window made implements ILogMapBuilderWindow.
class ILogMapBuilderWindow {
public:
    virtual vorncom::LogMap* builtLogMap() const = 0;
    // Exchanges the roles of the map's two axes.
    virtual void setSwapAxes(bool swap) = 0;
    // Opens the file dialog of its log file chooser.
    virtual void browseLogFile() = 0;

protected:
    ~ILogMapBuilderWindow() = default;
};
using LogMapBuilderMaker =
    std::function<wxWindow*(wxWindow* parent, vorncom::LogMap* logMap, vorncom::ICalibration* calibration)>;
void setLogMapBuilderMaker(LogMapBuilderMaker maker);
const LogMapBuilderMaker& logMapBuilderMaker();
// A log map on the view with a calibration, and a maker installed.
bool canImportLog(MetaModelView& view);
// Shows the view's builder (shown, raised, restored) or makes one, shows it
// and opens its file dialog; either way its swap-axes flag follows the
// view's swapped X and Y. False when the command is not available.
bool runImportLog(MetaModelView& view);

// The tool commands by id ("actions/context/smooth", "actions/mathsQuickKeys"
// ...); false for another id or without a bound model.
bool runViewToolAction(MetaModelView& view, const std::string& actionId);
const std::vector<std::string>& viewToolActionIds();

// The label, help text, accelerator and icon a view command shows in a
// context menu: the program's help texts when it has them, else the
// built-in ones.
struct ViewCommandText {
    vorn::String label;
    vorn::String help;
    vorn::String accelerator;
    vorn::String icon;
};
ViewCommandText viewCommandText(const std::string& actionId);
