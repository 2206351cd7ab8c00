#pragma once
// The base of every view that shows the sites of one calibration object (a
// table, a map, a log map): the map and table grids, and the graphs of the
// same object. It binds the object's shared model, takes the keyboard
// commands (steps of the selection, increments, the value popup), the site
// state and lock operations, the context commands the views share, the
// linking of selections between views of one object, the title, cycling to
// the next or previous object of the same kind, and the view's properties
// (which are also its archive).
//
// A derived view supplies the content window, the selection in its own
// orientation (a WeightedSelection in the coordinates of its value model),
// the moves of that selection and the optional features (follow mode, soft
// selection, trails), all through the virtual operations below.
//
// GUI thread only.

#include "app/base/browser/IMetaObjectModel.h"
#include "app/base/browser/ObjectKinds.h"
#include "app/base/graphs/DisplayModes.h"
#include "app/base/tables/KeyDispatch.h"
#include "app/base/tables/LiveReadSubscription.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/gui/tables/ObjectSelectorControl.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"

#include <wx/weakref.h>
#include <wx/window.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MetaModelViewToolBar;
class wxSizer;

namespace vorn {
class DockButton;
}

class MetaModelView : public vorn::AppViewPanel, public MetaObjectView {
public:
    MetaModelView(wxWindow* parent, const wxString& name);
    ~MetaModelView() override;

    // ---- supplied by the derived view ----
    virtual WeightedSelection selection() const = 0;
    virtual void setSelection(const WeightedSelection& selection) = 0;
    virtual bool moveSelection(int dx, int dy) = 0;
    virtual bool extendSelection(int dx, int dy) = 0;
    // Reduces the selection to its anchor site.
    virtual void collapseSelection() = 0;
    virtual bool moveSelectionToEdge(int dx, int dy) = 0;
    virtual bool extendSelectionToEdge(int dx, int dy) = 0;
    // Shows another object; derived views call attachModel.
    virtual void setMetaObjectModel(IMetaObjectModel* model) = 0;
    // Lets the user pick the object to show.
    virtual void chooseObject() {}
    // The proxy through which the view shows values; null before it has one.
    virtual AbstractMetaObjectModelProxy* valueModel() = 0;
    virtual bool isTableView() const = 0;

    // ---- with a base behaviour ----
    // Repaints, then raises the model's general change notification.
    virtual void refreshView();
    // Requests a repaint.
    virtual void onModelDataChanged();
    // 0 the whole selection, 1 along rows, 2 along columns (seen on screen).
    virtual void interpolate(int kind);
    virtual bool canCut() { return false; }
    virtual bool canDelete() { return false; }
    // Orientation flags of the view (ModelOrientation bits); none here.
    virtual uint32_t orientation() const { return 0; }
    virtual void refreshAppearance() {}
    virtual void setSoftSelectionRange(double) {}
    virtual double softSelectionRange() const { return 0.0; }
    // 0 off, 1 hard, 2 soft.
    virtual void setFollowMode(int) {}
    virtual int followMode() const { return kFollowDisabled; }
    // Finds the object among the session's objects and shows it; an unknown
    // name leaves the view as it is.
    virtual void setObjectByName(const vorn::String& name);
    virtual vorn::String titleSuffix() const { return vorn::String(); }
    virtual bool isGridView() const { return false; }
    virtual void toggleTrails() {}
    virtual void configureTrails() {}
    virtual void resetTrails() {}
    virtual bool trailsEnabled() const { return false; }
    // 1 on, 2 off (kTrailYes, kTrailNo).
    virtual void setTrailMode(int) {}
    virtual int trailMode() const { return kTrailDefault; }
    virtual vorn::String selectionText() const { return vorn::String(); }
    virtual void setSelectionText(const vorn::String&) {}
    virtual vorn::String axisSelectionText(int) const { return vorn::String(); }
    virtual void setAxisSelectionText(const vorn::String&, int) {}
    // The key handling of the view itself: a key with no model bound goes on.
    virtual void onKey(wxKeyEvent& event);
    virtual void onUnhandledKey(wxKeyEvent& event) { event.Skip(); }
    // The view's entries of the "Trails" drop-down of its tool bar.
    virtual void addTrailMenuItems(wxMenu&) {}
    // The view kind's own context-menu entries after "Assign State".
    virtual void addViewMenuItems(vorn::gui::wx::MenuPopup&) {}
    // Configure and reset trails, then the three trail modes.
    void addTrailModeMenu(vorn::gui::wx::MenuPopup& menu);
    // The last text of the function tool (empty at first).
    const vorn::String& valueText() const { return m_valueText; }
    void setValueText(const vorn::String& text) { m_valueText = text; }
    // The log map builder this view opened ("Import Log..."); null when it
    // has none. The view keeps at most one and closes it when it goes.
    wxWindow* logMapBuilder() const { return m_logMapBuilder.get(); }
    void setLogMapBuilder(wxWindow* builder) { m_logMapBuilder = builder; }

    // ---- binding ----
    IMetaObjectModel* model() const { return m_model.get(); }
    // Stores the model, listens to it while the view is shown, takes the
    // object's "small_inc" and "large_inc" and rebuilds the title.
    void attachModel(IMetaObjectModel* model);
    // The colour overlay: another object whose values colour this view.
    void setOverlayModel(IMetaObjectModel* model);
    // After the overlay's source was set (also to none).
    virtual void onOverlayModelChanged() {}
    vorncom::MetaObject* overlayObject() const;
    // Resolves the reference through the session's model manager; one that
    // names nothing (or no object at all) empties the overlay.
    void bindOverlay(const MetaObjectDescription& reference);
    const MetaObjectDescription& overlayReference() const { return m_overlayRef; }
    // The lists the overlay is chosen from: the definition's tables for a
    // table view; for the others its maps, its log maps and the session's
    // own objects. Collected again whenever asked, since the definition's
    // lists go with a definition change.
    ObjectSelectorControl::Lists overlayCandidates() const;
    // The candidate among the lists with that name (any case); null for
    // none.
    vorncom::MetaObject* overlayCandidateByName(const vorn::String& name) const;
    MetaObjectModelProxy& overlayProxy() { return *m_overlayProxy; }
    // Hides content and shows "%0 is not available for %1" in its place (or
    // takes the notice away again).
    void showNotAvailable(bool show, wxWindow* content, wxSizer* sizer, IMetaObjectModel* model);
    wxWindow* noticePanel() const { return m_noticePanel; }
    // Passes the mode to the value model and the tool bar.
    virtual void setValueMode(ValueMode mode);

    // ---- selection linking ----
    void setSelectionLinkMode(SelectionLinkMode mode);
    SelectionLinkMode selectionLinkMode() const { return m_linkMode; }
    // Linked when the mode says so, or by the user preference for Default,
    // read at the moment of asking.
    bool isLinked() const;
    // Raises changeSignal and hands the selection to every other linked
    // view of the same model.
    void propagateSelection();

    // ---- keyboard ----
    // The record the keyboard increments use: the view's own unless a
    // derived view points it at its grid's.
    KeyIncrements& increments() { return *m_increments; }
    void setIncrementsRecord(KeyIncrements* record) { m_increments = record ? record : &m_ownIncrements; }
    IKbdDelegate& keyDelegate() { return m_keyDelegate; }
    // Steps every selected site by steps x the step of size (small, large,
    // one raw unit), the scaled value when real; one undoable edit.
    bool increment(int steps, int size, bool real);
    // Opens the set-value popup on the selection; false without a model or
    // when it is read-only.
    bool startEditing(const vorn::String& initialText);
    // Where the value popup goes beside: the selected cells on screen (the
    // whole view here).
    virtual wxRect selectionScreenRect() const;
    // The application's coarse-step flag (plain and Shift keys take the
    // large step); the application installs where it is read.
    static void setCoarseStepSource(std::function<bool()> source);
    static bool coarseStep();

    // ---- site operations (sites seen through the value model) ----
    void selectSitesWithLock(bool locked);
    void selectSitesWithState(uint8_t state);
    void setSelectedSitesState(uint8_t state);
    void setLockOnSelection(bool locked);
    void toggleLockOnSelection();
    void unlockAllSites();
    // 16, 32, 64, 128 as seen on screen.
    void copyFill(int direction);
    // Writes the object's default values back into the calibration (one
    // undo step); false when the object carries none.
    bool resetToDefaults();

    // ---- object cycling ----
    // Possible for an object of a definition list (not a region).
    bool canCycleObject() const;
    // Shows the object step places on within its kind, wrapping round.
    void cycleObject(int step);

    // ---- title ----
    vorn::String buildTitle() const;
    const vorn::String& storedTitle() const { return m_storedTitle; }

    // The object's live memory registered for reading while the view is
    // shown.
    const LiveReadSubscription& liveReads() const { return m_liveReads; }

    // ---- the tool bar, created by derived views that have one ----
    void setToolBar(MetaModelViewToolBar* toolBar) { m_toolBar = toolBar; }
    MetaModelViewToolBar* toolBar() const { return m_toolBar; }

    // ---- AppView ----
    void defineProperties(vorn::PropertyModel& model) override;
    void refresh() override;
    void updateTitle() override;
    void stepObject(int step) override { cycleObject(step); }
    bool canStepObject() override { return canCycleObject(); }
    vorncom::MetaObject* currentObject() override;
    void dockedWindowChanged(vorn::DockedWindow* dockedWindow, vorn::DockedWindowInfo* info) override;
    bool onContextAction(const std::string& actionId, bool checked, vorn::gui::wx::ActionEventArgs& args) override;
    bool Show(bool show = true) override;
    void setSession(Session* session) override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    // "MultiSiteView": the corrections dialog and the log map's readings.
    vorn::ScriptClassTemplatePtr scriptTemplate(jscript::JScriptContext& context) override;

    // ---- MetaObjectView ----
    void setStateFlag(uint8_t) override {}
    void removeFromPage() override { closeInDock(); }

    // The command ids of the context commands the base handles.
    static const std::vector<std::string>& contextActionIds();

    vorn::Signal<> changeSignal;
    vorn::Signal<> overlayChanged;

protected:
    // Rebuilds the shown properties (once, at the next turn of the loop).
    void refreshProperties();
    // The "Overlay" property (category "Overlays"): the overlay object's
    // name, chosen among the candidates; never stored, the view archives its
    // overlay itself.
    void addOverlayProperty(vorn::PropertyModel& model);
    // Puts the two-state "Show/hide the toolbar" button of a view with a tool
    // bar in the docked window's caption: made once into button, added once.
    void addToolbarCaptionButton(vorn::DockedWindowInfo* info, vorn::RCPtr<vorn::DockButton>& button, bool shown,
                                 std::function<void(bool)> toggled);

private:
    class KeyDelegate : public IKbdDelegate {
    public:
        explicit KeyDelegate(MetaModelView& view) : m_view(view) {}
        bool extendSelection(int dx, int dy) override;
        bool moveSelection(int dx, int dy) override;
        bool stepToNextSite(int dx, int dy) override;
        bool copySelection(int, int) override { return false; }
        bool extendSelectionToEdge(int dx, int dy) override;
        bool moveSelectionToEdge(int dx, int dy) override;
        bool increment(int steps, int size, bool real) override;
        bool selectNone() override;
        bool startEditing(const vorn::String& initialText) override;
        bool escape() override { return false; }
        bool navigate(bool forward) override;

    private:
        MetaModelView& m_view;
    };

    void detachModel();
    void setListening(bool active);
    void onKeyDown(wxKeyEvent& event);
    // The source model under the value model, for writes in its own
    // coordinates.
    IMetaObjectModel* baseModel();
    bool hasScaling() const;
    double realIncrement(double rawStep) const;
    double rawIncrement(double realAmount) const;


    SelectionLinkMode m_linkMode = kSelectionLinkDefault;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    // Keeps the shared model while it is shown; the manager may drop its own.
    vorn::RefCountedGuardedPtr<IMetaObjectModel> m_modelRef;
    KeyDelegate m_keyDelegate{*this};
    KeyIncrements m_ownIncrements;
    KeyIncrements* m_increments = &m_ownIncrements;
    vorn::String m_storedTitle;
    vorn::String m_objectName;
    std::vector<vorn::SignalConnection> m_modelConnections;
    bool m_listening = false;
    wxWindow* m_noticePanel = nullptr;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> m_overlayProxy;
    vorn::GuardedPtr<vorncom::MetaObject> m_overlayObject;
    vorn::SignalConnection m_overlayConnection;
    MetaObjectDescription m_overlayRef;
    vorn::SignalConnection m_modelRemovedConnection;
    MetaModelViewToolBar* m_toolBar = nullptr;
    vorn::RCPtr<vorn::DockButton> m_chooseButton;
    LiveReadSubscription m_liveReads;
    vorn::String m_valueText;
    wxWeakRef<wxWindow> m_logMapBuilder;
};
