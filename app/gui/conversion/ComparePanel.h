#pragma once
// The comparison view: a source calibration compared with the current one
// (the destination, normally the session's). It runs the comparer, groups
// the differing items into difference models (single items by class, the
// region checksums, then each table and map by title), shows the user's
// difference columns, lists the items found on one side only and the
// comparer's messages, and copies source values into the destination.
// Changes of the destination refresh it once per event cycle while "Auto
// Refresh" is checked and the panel is shown. It is a view of its own
// ("ComparePanel" in layouts): a layout keeps its options, its columns, the
// source's file and both sides' profile selections, and restores the
// comparison against the session's calibration.
//
// GUI thread only.

#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/conversion/CalibrationConverter.h"
#include "app/base/conversion/DifferenceModels.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/ListModel.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Panel.h"

#include <functional>
#include <vector>

class wxCheckBox;
class wxNotebook;
class wxScrolledWindow;
class wxStaticText;

namespace vorn::gui::wx {
class Button;
class ModelGrid;
class Splitter;
}  // namespace vorn::gui::wx

namespace vorncom {

class ColumnConfigFrame;

struct DifferencesSourceModelTraits
    : vorn::FieldTraits<DifferencesSourceModelTraits, vorn::RCPtr<DifferencesModel>> {
    DifferencesSourceModelTraits();
    vorn::String getDisplayText(const vorn::RCPtr<DifferencesModel>& model, int) const { return model->title(); }
};
using DifferencesSourceModel = vorn::DequeModel<vorn::RCPtr<DifferencesModel>, DifferencesSourceModelTraits>;

// The items one side holds alone: "Name" (kind and name) and "Value".
struct EcuObjectValueModelTraits : vorn::FieldTraits<EcuObjectValueModelTraits, MetaObject*> {
    EcuObjectValueModelTraits();
};
using EcuObjectValueModel = vorn::DequeModel<MetaObject*, EcuObjectValueModelTraits>;
// The Value column's text: the value of an item without axes, the sites
// of one axis joined by ", ", a line per second-axis index for two axes,
// and "{kind}" past 256 sites on the first axis or past two axes.
vorn::String objectValueText(const MetaObject* item, ICalibration* calibration);

struct MessageModelTraits : vorn::FieldTraits<MessageModelTraits, vorn::String> {
    MessageModelTraits();
    vorn::String getDisplayText(const vorn::String& text, int) const { return text; }
};
using MessageModel = vorn::DequeModel<vorn::String, MessageModelTraits>;

// A title label over one window; the label may be set later.
class TitledPanel : public vorn::gui::wx::Panel {
public:
    explicit TitledPanel(wxWindow* parent);
    void setChild(wxWindow* child);
    void setTitle(const vorn::String& title);
    wxStaticText* titleLabel() const { return m_label; }

private:
    wxStaticText* m_label = nullptr;
};

class ComparePanel : public vorn::AppViewPanel {
public:
    // What "Select Source File..." asks: the chosen calibration file, or
    // empty when cancelled. The program installs the calibration file
    // dialog; none installed, the button does nothing.
    using SourceFileChooser =
        std::function<vorn::String(wxWindow* parent, const vorn::String& title, const vorn::String& start)>;
    static void setSourceFileChooser(SourceFileChooser chooser);

    explicit ComparePanel(wxWindow* parent);
    ~ComparePanel() override;

    // A new panel as a tab of the document area under the title, comparing
    // the source with the destination; null when the document area takes
    // no tab (no calibration is open).
    static ComparePanel* openComparison(ICalibration* destination, ICalibration* source, const vorn::String& title);
    static std::vector<ComparePanel*> panels();

    // Both alive: compares on the next event cycle; else the label reads
    // "Invalid source or destination". A selection restricts its side to
    // its profiles (empty: every item); one without a definition takes its
    // side's.
    void setComparison(ICalibration* source, ICalibration* destination, ProfileSelection sourceProfiles = {},
                       ProfileSelection destinationProfiles = {});
    ICalibration* source() const { return m_source.get(); }
    ICalibration* destination() const { return m_destination.get(); }
    const ProfileSelection& sourceProfiles() const { return m_sourceProfiles; }
    const ProfileSelection& destinationProfiles() const { return m_destinationProfiles; }
    // One refresh per event cycle, however often asked.
    void requestRefresh();
    // Compares now. It is also the view's refresh (a change of the user
    // settings), which compares again.
    void refresh() override;

    // ---- view ----
    // The options as the view's properties (display and compare/convert).
    void defineProperties(vorn::PropertyModel& model) override;
    // After the view's own part, the element "comparison": "auto_close",
    // the columns, the source ("src" with its file in "cal", or "profile"
    // for a profile file, and its "profiles") and the destination ("dst",
    // its "profiles"). Reading compares the source with the session's
    // calibration; a source that cannot be opened becomes an archive
    // warning and leaves the panel without one.
    void serialize(vorn::Archive& ar) override;

    // ---- options (each comparison-affecting one asks for a refresh) ----
    bool displayUserScaled() const { return m_context.displayUserScaled; }
    void setDisplayUserScaled(bool on);
    bool compareUserScaled() const { return m_context.compareUserScaled; }
    void setCompareUserScaled(bool on);
    bool autoRefresh() const;
    // Off enables "&Refresh"; on with a change pending asks for a refresh.
    void setAutoRefresh(bool on);
    bool snapNearest() const { return m_comparer.optionA; }
    void setSnapNearest(bool on);
    bool aliasWarnings() const { return m_comparer.optionB; }
    void setAliasWarnings(bool on);
    bool convertRaw() const;
    // Only read by the copies: no new comparison.
    void setConvertRaw(bool on);

    void copySelection();
    void copyAll();
    // "Create Aspect...": the aspect dialog with every differing object of
    // the current calibration included (one undo step), shown modally; a
    // comparison against another calibration than the session's only says
    // so.
    void createAspect();
    void configureColumns();
    // "Select Source File...": a calibration file chosen by the user becomes
    // the source, compared with the same destination; a file that does not
    // open says so and leaves the comparison as it was.
    void selectSourceFile();
    // Closes every other panel whose "Auto Close" is checked.
    void closeAutoClosePanels();

    wxStaticText* titleLabel() const { return m_title; }
    wxCheckBox* autoCloseBox() const { return m_autoClose; }
    wxCheckBox* autoRefreshBox() const { return m_autoRefresh; }
    wxCheckBox* rawBox() const { return m_raw; }
    wxCheckBox* userScalarsBox() const { return m_userScalars; }
    vorn::gui::wx::Button* refreshButton() const { return m_refresh; }
    vorn::gui::wx::Button* copySelectionButton() const { return m_copySelection; }
    vorn::gui::wx::Button* copyAllButton() const { return m_copyAll; }
    vorn::gui::wx::Button* configureButton() const { return m_configure; }
    vorn::gui::wx::Button* createAspectButton() const { return m_createAspect; }
    vorn::gui::wx::Button* selectSourceButton() const { return m_selectSource; }
    vorn::gui::wx::ModelGrid* ignoredInSourceGrid() const { return m_ignoredSourceGrid; }
    vorn::gui::wx::ModelGrid* ignoredInCurrentGrid() const { return m_ignoredCurrentGrid; }
    TitledPanel* ignoredInSourcePanel() const { return m_ignoredSourcePanel; }
    TitledPanel* ignoredInCurrentPanel() const { return m_ignoredCurrentPanel; }
    // The differences grid's rows as the header sorts them.
    vorn::ModelProxySort& sortedDifferences() { return *m_sorted; }
    // Sorts the differences grid as a click on its header does, keeping the
    // selected rows selected.
    void sortDifferences(int column, vorn::ModelSortMode mode);
    vorn::gui::wx::ModelGrid* sourcesGrid() const { return m_sourcesGrid; }
    vorn::gui::wx::ModelGrid* differencesGrid() const { return m_differencesGrid; }
    wxNotebook* pages() const { return m_pages; }
    const DifferencesSourceModel& sources() const { return *m_sources; }
    const EcuObjectValueModel& onlyInCurrent() const { return *m_onlyInCurrent; }
    const EcuObjectValueModel& notInCurrent() const { return *m_notInCurrent; }
    const EcuObjectValueModel& ignoredInSource() const { return *m_ignoredInSource; }
    const EcuObjectValueModel& ignoredInCurrent() const { return *m_ignoredInCurrent; }
    const MessageModel& messages() const { return *m_messages; }
    DifferencesModel* shownModel() const { return m_shown.get(); }
    DifferencesContext& context() { return m_context; }
    ColumnConfigFrame* columnFrame() const { return m_columnFrame.get(); }
    // How many comparisons ran.
    int comparisons() const { return m_comparisons; }

private:
    void rebuildDifferences();
    void readComparison(vorn::Archive& ar);
    // The differences grid takes the context's new column set.
    void columnsChanged();
    void fillItemLists();
    void onSourcesSelected();
    void showModel(DifferencesModel* model);
    void onDestinationChanged();
    void updateButtons();
    // The list of items keeps its width where the differences' columns fit
    // beside it; in a narrower tab it gives way to them.
    void fitDifferencesSplit();
    // The body takes the tab's width and at least its height, more where
    // the lists would not keep a few rows (the tab then scrolls).
    void fitBody();
    void showUserScalars();
    std::vector<int> selectedRows(vorn::gui::wx::ModelGrid* grid) const;
    // The shown model's rows of the differences grid's selection.
    std::vector<int> selectedDifferenceRows() const;

    vorn::RefCountedGuardedPtr<ICalibration> m_source;
    vorn::RefCountedGuardedPtr<ICalibration> m_destination;
    ProfileSelection m_sourceProfiles;
    ProfileSelection m_destinationProfiles;
    CalibrationComparer m_comparer;
    CompareResult m_result;
    CalibrationConverter m_converter;
    DifferencesContext m_context;
    vorn::RCPtr<DifferencesSourceModel> m_sources;
    vorn::RCPtr<EcuObjectValueModel> m_onlyInCurrent;
    vorn::RCPtr<EcuObjectValueModel> m_notInCurrent;
    vorn::RCPtr<EcuObjectValueModel> m_ignoredInSource;
    vorn::RCPtr<EcuObjectValueModel> m_ignoredInCurrent;
    // Each item list as its header sorts it.
    std::vector<vorn::RefCountedGuardedPtr<vorn::ModelProxySort>> m_listSorts;
    vorn::RefCountedGuardedPtr<vorn::ModelProxySort> m_sorted;
    vorn::RCPtr<MessageModel> m_messages;
    vorn::RCPtr<EmptyDifferencesModel> m_noSelection;
    vorn::RCPtr<EmptyDifferencesModel> m_multipleSelection;
    vorn::RCPtr<DifferencesModel> m_shown;
    vorn::SignalConnection m_destinationChanged;
    vorn::Signal<> m_refreshRequest;
    vorn::GuardedPtr<ColumnConfigFrame> m_columnFrame;
    bool m_pending = false;
    bool m_posted = false;
    int m_comparisons = 0;

    wxScrolledWindow* m_scroller = nullptr;
    vorn::gui::wx::Panel* m_body = nullptr;
    wxStaticText* m_title = nullptr;
    wxCheckBox* m_autoClose = nullptr;
    wxCheckBox* m_autoRefresh = nullptr;
    wxCheckBox* m_raw = nullptr;
    wxCheckBox* m_userScalars = nullptr;
    vorn::gui::wx::Button* m_refresh = nullptr;
    vorn::gui::wx::Button* m_copySelection = nullptr;
    vorn::gui::wx::Button* m_copyAll = nullptr;
    vorn::gui::wx::Button* m_createAspect = nullptr;
    vorn::gui::wx::Button* m_configure = nullptr;
    vorn::gui::wx::Button* m_selectSource = nullptr;
    vorn::gui::wx::ModelGrid* m_ignoredSourceGrid = nullptr;
    vorn::gui::wx::ModelGrid* m_ignoredCurrentGrid = nullptr;
    TitledPanel* m_ignoredSourcePanel = nullptr;
    TitledPanel* m_ignoredCurrentPanel = nullptr;
    vorn::gui::wx::ModelGrid* m_sourcesGrid = nullptr;
    vorn::gui::wx::ModelGrid* m_differencesGrid = nullptr;
    vorn::gui::wx::Splitter* m_differencesSplit = nullptr;
    // The user placed the sash: the split is theirs from then on.
    bool m_splitMoved = false;
    int m_fittedWidth = -1;
    wxNotebook* m_pages = nullptr;
};

}  // namespace vorncom
