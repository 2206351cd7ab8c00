#pragma once
// The functions that create every kind of view as a docked window for the
// session: each builds its view by class name through the view registry
// (the view classes register themselves with their subsystems), gives it
// the session and its default title, and wraps it in a docked window. The
// companions place the result on a work page, reuse a live view of the same
// object instead of opening a second one, or first ask for a channel.
//
// The view classes are known here only by name. What a creator hands a
// view beyond the session (a caption, a command, an object model, a slice,
// a channel, a wizard) goes through ICreatedView, which view classes
// implement. Live views are found in the per-class lists the view classes
// fill (addLiveView). GUI thread only.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"

#include <functional>
#include <string>
#include <vector>

class IMetaObjectModel;
class Session;
class wxWindow;

namespace vorncom {
class MetaObject;
class Vyn;
}  // namespace vorncom

namespace vorn {

class AppView;
class DockedWindow;
class WorkPage;

using DockedViewPtr = RefCountedGuardedPtr<DockedWindow>;

// What creators hand a new view; each does nothing unless the view kind
// takes it.
class ICreatedView {
public:
    virtual ~ICreatedView() = default;
    virtual void setCaption(const String&) {}
    virtual void setCommandName(const String&) {}
    virtual void setObjectModel(IMetaObjectModel*) {}
    virtual IMetaObjectModel* objectModel() const { return nullptr; }
    // axis -1 keeps the default slice.
    virtual void setSlice(int, int) {}
    virtual void setChannel(vorncom::MetaObject*) {}
    virtual void setWizardPath(const String&) {}
    // Asks the user for the view's object, right after it was created.
    virtual void selectObject() {}
    // A log map's view shows the log map's targets.
    virtual void showTargets() {}
};

// The application's wizards, as the creators need them.
class IWizardTree {
public:
    virtual ~IWizardTree() = default;
    // The picker over the tree ("Select Wizard"); the chosen wizard's path,
    // empty when cancelled.
    virtual String pickWizard(wxWindow* parent) = 0;
    // The title of the wizard at the path.
    virtual String wizardTitle(const String& path) const = 0;
};

struct ViewCreationHooks {
    // The main frame's current work page.
    std::function<WorkPage*()> currentWorkPage;
    // The object selection dialog with that title over the definition; the
    // chosen object or null.
    std::function<vorncom::MetaObject*(wxWindow* parent, vorncom::Vyn* definition, const String& title)> pickObject;
    // The label of an application command.
    std::function<String(const String& name)> commandLabel;
    // The wizard tree; null when no wizards are installed.
    std::function<IWizardTree*()> wizardTree;
};
void setViewCreationHooks(ViewCreationHooks hooks);
const ViewCreationHooks& viewCreationHooks();

// ---- the per-class creator ----

// Null without a parent, a session or a definition in the session, or when
// the class is not registered or is no view. Otherwise the view is built
// under the parent with the parent's top-level window frozen, given the
// session and the title, handed back through out, and wrapped in a new
// docked window titled like it.
DockedViewPtr createDockedView(const String& className, Session* session, wxWindow* parent, const String& title,
                               AppView** out = nullptr);

// One fixed view kind: the creator's name, the view class, the default
// title and, for captioned controls, the script identifier's prefix.
struct ViewKind {
    const char* creator;
    const char* className;
    const char* defaultTitle;
    const char* scriptPrefix;
};
const std::vector<ViewKind>& viewKinds();
const ViewKind* findViewKind(const std::string& creator);

// A view of a fixed kind with its default title.
DockedViewPtr createViewOfKind(const std::string& creator, Session* session, wxWindow* parent, AppView** out = nullptr);

// ---- views of an object model ----
DockedViewPtr createGridView(Session* session, wxWindow* parent, IMetaObjectModel* model, AppView** out = nullptr);
DockedViewPtr createGraphView(Session* session, wxWindow* parent, IMetaObjectModel* model, AppView** out = nullptr);
DockedViewPtr createSliceView(Session* session, wxWindow* parent, IMetaObjectModel* model, int axis, int index,
                              AppView** out = nullptr);
DockedViewPtr createSiteTargetView(Session* session, wxWindow* parent, IMetaObjectModel* model,
                                   AppView** out = nullptr);
DockedViewPtr createLogMapControlView(Session* session, wxWindow* parent, vorncom::MetaObject* logMap,
                                      AppView** out = nullptr);
DockedViewPtr createGridViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object);
DockedViewPtr createGraphViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object);
DockedViewPtr createSiteTargetViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object);
DockedViewPtr createSliceViewForObject(Session* session, wxWindow* parent, vorncom::MetaObject* object, int axis,
                                       int index);

// ---- lists, controls and the rest ----
DockedViewPtr createChannelListView(Session* session, wxWindow* parent, const String& title, AppView** out = nullptr);
DockedViewPtr createOptionSelectionListView(Session* session, wxWindow* parent, const String& title,
                                            AppView** out = nullptr);
DockedViewPtr createOptionsFullListView(Session* session, wxWindow* parent);
DockedViewPtr createButtonView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createActionButtonView(Session* session, wxWindow* parent, AppView** out, const String& commandName);
DockedViewPtr createCheckBoxView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createRadioButtonView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createToggleButtonView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createComboBoxView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createLabelView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createScriptGridView(Session* session, wxWindow* parent, AppView** out, const String& caption);
DockedViewPtr createOptionEditorView(Session* session, wxWindow* parent, AppView** out = nullptr);
DockedViewPtr createWizardView(Session* session, wxWindow* parent, AppView** out, const String& wizardPath);
DockedViewPtr createSensorCalibrationView(Session* session, wxWindow* parent, vorncom::MetaObject* channel,
                                          AppView** out = nullptr);

// ---- gauges ----
// The channel chosen beforehand is taken from channel and cleared; without
// one the channel picker asks, and nothing is created when it gives none.
DockedViewPtr createBarGaugeView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel,
                                 AppView** out = nullptr);
DockedViewPtr createTachoView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel,
                              AppView** out = nullptr);
DockedViewPtr createScopeView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel,
                              AppView** out = nullptr);
DockedViewPtr createNumberGaugeView(Session* session, wxWindow* parent, vorncom::MetaObject*& channel,
                                    AppView** out = nullptr);

// ---- pickers ----
// A channel of the definition chosen in the object selection dialog
// ("Pick Channel"); null when none is chosen or the choice is no channel.
vorncom::MetaObject* pickChannel(wxWindow* parent, vorncom::Vyn* definition);
// The chosen wizard's path; empty without wizards or when cancelled.
String selectWizard(wxWindow* parent);
DockedViewPtr createWizardViewBySelection(Session* session, wxWindow* parent);

// ---- placing and reusing ----
// Null page: the current work page. Each creates its view on the page,
// places it there and activates it; null when there is no page.
DockedViewPtr addGridViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page);
DockedViewPtr addGraphViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page);
DockedViewPtr addSiteTargetViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page);
DockedViewPtr addSliceViewToPage(Session* session, IMetaObjectModel* model, WorkPage* page, int axis, int index);
DockedViewPtr addGridViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page);
DockedViewPtr addGraphViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page);
DockedViewPtr addSiteTargetViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page);
DockedViewPtr addSliceViewForObjectToPage(Session* session, vorncom::MetaObject* object, WorkPage* page, int axis,
                                          int index);
DockedViewPtr placeLogMapControlView(Session* session, vorncom::MetaObject* logMap, WorkPage* page);

// A live view of the class that shows the model and stands in a dock area
// is activated and focused (null returned); otherwise a new one is added to
// the work page of the requesting view.
DockedViewPtr showOrAddGraphView(Session* session, IMetaObjectModel* model, AppView* requester);
DockedViewPtr showOrAddMapGraphView(Session* session, IMetaObjectModel* model, AppView* requester);
DockedViewPtr showOrAddGridView(Session* session, IMetaObjectModel* model, AppView* requester);
DockedViewPtr showOrAddSliceView(Session* session, IMetaObjectModel* model, AppView* requester, int axis,
                                 int index);
DockedViewPtr showOrAddSiteTargetView(Session* session, IMetaObjectModel* model, AppView* requester);

// ---- the live views of each class ----
// View classes add themselves when built and remove themselves when gone;
// a destroyed window drops out by itself.
void addLiveView(const String& className, wxWindow* view);
void removeLiveView(const String& className, wxWindow* view);
std::vector<wxWindow*> liveViews(const String& className);

}  // namespace vorn
