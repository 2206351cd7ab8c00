#pragma once
// The control view of automapping ("LogMapControlView"): bound to one log
// map, it shows the running figures of the log map's automapping handler
// (capture progress, target error, the adjustment the current site would
// get), edits the handler's settings, switches automatic modification on
// and off, and offers the two manual steps (apply one adjustment, restart
// capturing). The figures are redrawn at most once per animation tick and
// only after the handler reported a change; the view holds the timer only
// while shown.
//
// Without a handler (no automapping engine for the log map) every
// handler-bound action is skipped. GUI thread only.

#include "app/base/browser/LogMapHandler.h"
#include "app/base/tables/MetaObjectModelProxy.h"
#include "app/base/tables/WeightedSelection.h"
#include "app/gui/tables/MetaModelView.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Signal.h"

#include <functional>
#include <vector>

class wxBoxSizer;
class wxSizer;

namespace vorncom {
class LogMap;
class MetaObject;
}  // namespace vorncom

namespace vorn::gui::wx {
class AnimTimer;
class Button;
class Label;
class TextEdit;
class ToggleButton;
template <class T>
class DataBoundComboBox;
}  // namespace vorn::gui::wx

class LogMapControlView : public MetaModelView {
public:
    using LogMapPicker =
        std::function<vorncom::MetaObject*(wxWindow* parent, Session* session, const vorn::String& title)>;
    // The object picker of "Pick Log Map"; the application installs it.
    static void setLogMapPicker(LogMapPicker picker);

    explicit LogMapControlView(wxWindow* parent);
    ~LogMapControlView() override;

    // Binds the log map's model from the session and titles the view
    // "%0 Log Map Control".
    void setLogMap(vorncom::LogMap* logMap);
    // Binds a model (null unbinds): writes the handler's settings into the
    // edits without writing them back.
    void setModel(IMetaObjectModel* model);
    void selectNewObject();
    LogMapHandler* handler() const { return m_handler; }

    // ---- the view's operations ----
    // The edits' numbers (those that parse) and the combo's method into the
    // handler; the layout is marked modified.
    void applySettings();
    // Redraws the three figures when the handler changed since the last tick.
    void refreshStatistics();
    void markStatisticsDirty() { m_statisticsDirty = true; }
    void onStartStopToggled(bool on);
    void updateStartStopButton();
    void updateGroupVisibility();
    void publishSizeHints();
    void applyOneAdjustment();
    void restartCapturing();

    void setShowAdvanced(bool on);
    void setShowTargetControls(bool on);
    void setShowModificationControls(bool on);
    void setShowMaximumControls(bool on);
    bool showAdvanced() const { return m_showAdvanced; }
    bool showTargetControlsFlag() const { return m_showTargetControls; }
    bool showModificationControlsFlag() const { return m_showModificationControls; }
    bool showMaximumControlsFlag() const { return m_showMaximumControls; }

    // The figures' texts: the target error ("0.0", "+0.000", "-0.000" below
    // 0.001, else the rounded number), the capture ("%0 %"), the adjustment
    // ("%1 (%2% raw)").
    static vorn::String targetErrorText(double error);
    static vorn::String captureText(double captureWeight, double weightBeforeChange);
    static vorn::String adjustmentText(double adjustment, double rawPercent);
    // Three significant digits below 1000, else three decimals.
    static double displayRound(double value);

    // ---- the controls, for the tests ----
    vorn::gui::wx::Label* captureLabel() const { return m_capture; }
    vorn::gui::wx::Label* targetErrorLabel() const { return m_targetError; }
    vorn::gui::wx::Label* adjustmentLabel() const { return m_adjustment; }
    vorn::gui::wx::TextEdit* targetAccuracyEdit() const { return m_targetAccuracy; }
    vorn::gui::wx::TextEdit* weightBeforeChangeEdit() const { return m_weightBeforeChange; }
    vorn::gui::wx::TextEdit* multiplierEdit() const { return m_multiplier; }
    vorn::gui::wx::TextEdit* offsetEdit() const { return m_offset; }
    vorn::gui::wx::TextEdit* maxValuePositiveEdit() const { return m_maxValuePositive; }
    vorn::gui::wx::TextEdit* maxValueNegativeEdit() const { return m_maxValueNegative; }
    vorn::gui::wx::TextEdit* maxPercentPositiveEdit() const { return m_maxPercentPositive; }
    vorn::gui::wx::TextEdit* maxPercentNegativeEdit() const { return m_maxPercentNegative; }
    vorn::gui::wx::DataBoundComboBox<LogMapModMethod>* methodCombo() const { return m_method; }
    vorn::gui::wx::ToggleButton* startStopButton() const { return m_startStop; }
    vorn::gui::wx::Button* restartButton() const { return m_restart; }
    vorn::gui::wx::Button* applyButton() const { return m_apply; }
    wxSizer* targetingGroup() const { return m_targeting; }
    wxSizer* modificationsGroup() const { return m_modifications; }
    wxSizer* limitsGroup() const { return m_limits; }
    bool holdsTimer() const { return bool(m_timer); }

    // ---- MetaModelView ----
    WeightedSelection selection() const override { return m_selection; }
    void setSelection(const WeightedSelection& selection) override { m_selection = selection; }
    bool moveSelection(int, int) override { return false; }
    bool extendSelection(int, int) override { return false; }
    void collapseSelection() override {}
    bool moveSelectionToEdge(int, int) override { return false; }
    bool extendSelectionToEdge(int, int) override { return false; }
    void setMetaObjectModel(IMetaObjectModel* model) override { setModel(model); }
    void chooseObject() override { selectNewObject(); }
    AbstractMetaObjectModelProxy* valueModel() override { return m_proxy.get(); }
    bool isTableView() const override { return true; }
    int trailMode() const override { return kTrailNo; }
    void setObjectByName(const vorn::String& name) override;
    vorn::String titleSuffix() const override;

    // ---- AppView ----
    void setSession(Session* session) override;
    void defineProperties(vorn::PropertyModel& model) override;
    void serialize(vorn::Archive& archive) override;
    void addContextMenuItems(vorn::gui::wx::MenuPopup& menu, vorn::MenuStyle style, wxContextMenuEvent* event) override;
    bool Show(bool show = true) override;

private:
    void buildControls();
    void onModelRemoved(IMetaObjectModel* model);
    void showFlagChanged();
    // An edit's number, or false when it is empty or no number.
    static bool parsed(vorn::gui::wx::TextEdit* edit, double& out);
    void setEditNumber(vorn::gui::wx::TextEdit* edit, double value);

    bool m_showAdvanced = true;
    bool m_showTargetControls = true;
    bool m_showModificationControls = true;
    bool m_showMaximumControls = true;
    bool m_statisticsDirty = true;
    bool m_suppressApply = false;
    bool m_togglingStartStop = false;
    vorn::GuardedPtr<IMetaObjectModel> m_model;
    vorncom::LogMap* m_logMap = nullptr;
    LogMapHandler* m_handler = nullptr;
    std::vector<vorn::SignalConnection> m_handlerConnections;
    std::vector<vorn::SignalConnection> m_timerConnections;
    vorn::SignalConnection m_removedConnection;
    vorn::RefCountedGuardedPtr<vorn::gui::wx::AnimTimer> m_timer;
    WeightedSelection m_selection;
    vorn::RefCountedGuardedPtr<MetaObjectModelProxy> m_proxy;

    vorn::gui::wx::Label* m_capture = nullptr;
    vorn::gui::wx::Label* m_targetError = nullptr;
    vorn::gui::wx::Label* m_adjustment = nullptr;
    vorn::gui::wx::TextEdit* m_targetAccuracy = nullptr;
    vorn::gui::wx::TextEdit* m_weightBeforeChange = nullptr;
    vorn::gui::wx::TextEdit* m_multiplier = nullptr;
    vorn::gui::wx::TextEdit* m_offset = nullptr;
    vorn::gui::wx::TextEdit* m_maxValuePositive = nullptr;
    vorn::gui::wx::TextEdit* m_maxValueNegative = nullptr;
    vorn::gui::wx::TextEdit* m_maxPercentPositive = nullptr;
    vorn::gui::wx::TextEdit* m_maxPercentNegative = nullptr;
    vorn::gui::wx::DataBoundComboBox<LogMapModMethod>* m_method = nullptr;
    vorn::gui::wx::ToggleButton* m_startStop = nullptr;
    vorn::gui::wx::Button* m_restart = nullptr;
    vorn::gui::wx::Button* m_apply = nullptr;
    wxBoxSizer* m_main = nullptr;
    wxSizer* m_targeting = nullptr;
    wxSizer* m_modifications = nullptr;
    wxSizer* m_limits = nullptr;
};
