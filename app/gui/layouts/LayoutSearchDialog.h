#pragma once
// "Search": finds any item of the open layout by part of its name (pages,
// tab views, docked windows and the views in them, the ECU objects those
// views show, the windows of pages not loaded yet). Each hit shows as the
// path of names above it joined by " / "; activating one brings the item
// into view. The index over the layout model is built when first needed and
// again only after the layout changed.
//
// GUI thread only.

#include "app/gui/workspace/LayoutSearch.h"
#include "framework/core/GuardedPtr.h"
#include "framework/core/Model.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/gui/shell/Dialog.h"

#include <memory>
#include <vector>

namespace vorn {

class LayoutModel;
namespace gui::wx {
class ModelGridAuto;
class TextEdit;
}  // namespace gui::wx

// Whether a record adds nothing to paths: a sizer, or a record without text.
bool isHiddenInPath(const IndexRecord& record);
// The record's path below the layout's root: the texts of the records
// above it and its own, joined by " / ", hidden ones left out.
String layoutSearchPath(const IndexRecord* record);

// The hits of one search, best first: one column showing each hit's path.
class LayoutSearchResults : public Model {
public:
    LayoutSearchResults() = default;

    void setResults(std::vector<IndexRecord*> hits);
    void clear();
    IndexRecord* hitAt(int row) const;
    const std::vector<IndexRecord*>& hits() const { return m_hits; }

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    String text(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex& index) const override;
    bool isValid(const ModelIndex& index) const override;

private:
    std::vector<IndexRecord*> m_hits;
};

// Runs the search into the results: hits with the same path show once (the
// better ranked), and a search that fails shows the hits found before it
// and then one row with the failure's text.
void runLayoutSearch(LayoutTreeIndex& index, const String& text, IndexRecord& errorRecord,
                     LayoutSearchResults& results);

class LayoutSearchDialog : public gui::wx::Dialog {
public:
    static constexpr const char* kGeometryKey = "LayoutSearchDialog/geometry";

    explicit LayoutSearchDialog(wxWindow* parent);
    ~LayoutSearchDialog() override;

    // The search edit's text changed: builds what is missing, then searches.
    void updateResults();
    // A row activated: its item is brought into view.
    void activateResult(const ModelIndex& index);
    // The layout changed: one deferred check however often it is called
    // before the check runs.
    void rebuildModelLater();

    LayoutSearchResults& results() { return m_results; }
    LayoutModel* layoutModel() const { return m_model.get(); }
    LayoutTreeIndex& index() { return *m_index; }
    gui::wx::TextEdit* searchEdit() const { return m_edit; }
    gui::wx::ModelGridAuto* grid() const { return m_grid; }
    bool rebuildPending() const { return m_rebuildPending; }
    bool indexStale() const { return m_indexStale; }
    // How many deferred checks ran.
    int checksRun() const { return m_checks; }

private:
    void runDeferredCheck();

    gui::wx::TextEdit* m_edit = nullptr;
    gui::wx::ModelGridAuto* m_grid = nullptr;
    std::unique_ptr<LayoutModel> m_model;
    LayoutSearchResults m_results;
    std::unique_ptr<LayoutTreeIndex> m_index;
    IndexRecord m_errorRecord;
    bool m_rebuildPending = false;
    bool m_indexStale = true;
    int m_checks = 0;
};

// The main frame's one search window: made when there is none, then shown
// and focused.
LayoutSearchDialog* showLayoutSearch(wxWindow* frame);

}  // namespace vorn
