/*
 * Finds items of the open layout as text is typed and lists their paths in a grid. Each text
 * change runs updateResults, which builds the layout model and the index over it when needed,
 * searches, and hands the hits to the one-column model behind the grid. Those hits are plain
 * pointers to records, so the list is emptied before the index is rebuilt. A change of the
 * document tabs posts a single check, which rebuilds an outdated model, marks the index stale and
 * searches again.
 */
#include "app/gui/layouts/LayoutSearchDialog.h"

#include "app/base/core/AutomationBoxes.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/MainDocumentPanel.h"
#include "framework/core/Exception.h"
#include "framework/core/MessageDelegate.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"
#include "framework/gui/controls/DpiScaling.h"
#include "framework/gui/controls/IconResources.h"
#include "framework/gui/controls/Layout.h"
#include "framework/gui/controls/TextEdit.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/shell/AppSettings.h"
#include "framework/gui/shell/ImageWidget.h"

#include <wx/sizer.h>
#include <wx/toplevel.h>

#include <functional>
#include <unordered_set>

namespace vorn {

namespace gw = gui::wx;

namespace {

// Becomes null once the dialog is destroyed, which is how showLayoutSearch knows to make a new
// one.
GuardedPtr<LayoutSearchDialog>& theSearch() {
    static GuardedPtr<LayoutSearchDialog> dialog;
    return dialog;
}

// Failures of the index and the search are told and leave the window usable.
void guarded(const std::function<void()>& work) {
    String text;
    try {
        work();
        return;
    } catch (...) {  // callback boundary: the window's commands run from the event loop
        // Only the text is kept here; the box opens after the handler has ended, so no exception
        // is still being handled while it is up.
        text = exceptionText(std::current_exception());
    }
    wxWindow* active = wxGetActiveWindow();
    appMessageBox(text, wxOK | wxICON_ERROR, active ? wxGetTopLevelParent(active) : nullptr);
}

}  // namespace

bool isHiddenInPath(const IndexRecord& record) {
    return record.title.isEmpty() || record.className.EndsWith(wxT("Sizer"));
}

// Recurses up the parents until null, then adds titles on the way back. A page "Main" holding a
// sizer that holds "Engine" gives "Main / Engine": the sizer passes on the path above it
// unchanged. The result is empty when every record on the way is hidden.
String layoutSearchPath(const IndexRecord* record) {
    if (!record) return String();
    const String above = layoutSearchPath(record->parent);
    const bool hidden = isHiddenInPath(*record);
    if (above.isEmpty()) return hidden ? String() : record->title;
    return hidden ? above : above + String(L" / ") + record->title;
}

// ---- results ------------------------------------------------------------------------------

void LayoutSearchResults::setResults(std::vector<IndexRecord*> hits) {
    m_hits = std::move(hits);
    notifyReset();
}

void LayoutSearchResults::clear() {
    m_hits.clear();
    notifyReset();
}

IndexRecord* LayoutSearchResults::hitAt(int row) const {
    return row >= 0 && row < static_cast<int>(m_hits.size()) ? m_hits[static_cast<std::size_t>(row)] : nullptr;
}

int LayoutSearchResults::rowCount(const ModelIndex& parent) const {
    // A flat list: only the invalid root index has rows, a row itself has no children.
    return parent.isInvalid() ? static_cast<int>(m_hits.size()) : 0;
}

int LayoutSearchResults::columnCount(const ModelIndex&) const { return 1; }

bool LayoutSearchResults::isValid(const ModelIndex& index) const {
    return index.row() >= 0 && index.row() < static_cast<int>(m_hits.size()) && index.column() == 0 &&
           !index.privateNode();
}

String LayoutSearchResults::text(const ModelIndex& index, int role) const {
    if ((role != DisplayRole && role != ToolTipRole) || !isValid(index)) return String();
    return layoutSearchPath(hitAt(index.row()));
}

uint32_t LayoutSearchResults::flags(const ModelIndex& index) const {
    return isValid(index) ? (ItemSelectable | ItemEnabled) : 0;
}

// The results keep the address of errorRecord after a failure, so it must live as long as they do.
// With no parent and no class name, its path is just the message. Exceptions of other types pass
// through to the caller.
void runLayoutSearch(LayoutTreeIndex& index, const String& text, IndexRecord& errorRecord,
                     LayoutSearchResults& results) {
    std::vector<IndexRecord*> hits;
    hits.reserve(LayoutSearchIndex::kSearchLimit);
    std::unordered_set<std::string> paths;
    try {
        // The set keeps the first hit of each path, so the order of the search decides which
        // record a row stands for.
        for (IndexRecord* hit : index.search(text))
            if (paths.insert(toUtf8(layoutSearchPath(hit))).second) hits.push_back(hit);
    } catch (const Exception& error) {
        errorRecord = IndexRecord{error.message(), String(), {}, nullptr};
        hits.push_back(&errorRecord);
    }
    results.setResults(std::move(hits));
}

// ---- the dialog ---------------------------------------------------------------------------

LayoutSearchDialog::LayoutSearchDialog(wxWindow* parent)
    : gw::Dialog(parent, tr("Search"), 0x20001840, wxID_ANY, wxT("LayoutSearchDialog")) {
    auto* icon = new gw::ImageWidget(this, gw::findThemedPng("search"));
    icon->SetName(wxT("searchIcon"));
    m_edit = new gw::TextEdit(this, String());
    m_edit->SetName(wxT("searchText"));
    m_grid = new gw::ModelGridAuto(this, static_cast<long>(0xD0000000));
    m_grid->SetName(wxT("results"));
    m_grid->setModel(&m_results);

    const int gap = gw::defaultSpacing();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(icon, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    row->Add(m_edit, 1, wxALIGN_CENTER_VERTICAL);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(row, 0, wxEXPAND | wxBOTTOM, gap);
    column->Add(m_grid, 1, wxEXPAND);
    auto* inset = new wxBoxSizer(wxVERTICAL);
    inset->Add(column, 1, wxEXPAND | wxALL, gap);
    SetSizer(inset);

    SetSize(gw::scaleSize(this, 400, 300));
    CentreOnParent(wxBOTH);
    setGeometryKey(String(kGeometryKey));
    m_edit->SetFocus();

    // Must exist before the signals are connected, since updateResults uses it unchecked. The
    // model waits for the first text change.
    m_index = std::make_unique<LayoutTreeIndex>();

    m_edit->textChanged.connect([this](String) { updateResults(); }, this);
    m_grid->activated.connect([this](ModelIndex index) { activateResult(index); }, this);
    if (MainDocumentPanel* documents = MainDocumentPanel::instance())
        documents->tabsChanged.connect([this] { rebuildModelLater(); }, this);
}

LayoutSearchDialog::~LayoutSearchDialog() {
    // The grid is a child window, destroyed by the base class after m_results is gone, so it must
    // let go of the model here.
    m_grid->setModel(nullptr);
}

void LayoutSearchDialog::updateResults() {
    if (!m_model) {
        m_model = std::make_unique<LayoutModel>();
        m_model->rebuild();
    }
    if (m_indexStale) {
        // The hits point to records of the index about to be rebuilt, so they go first.
        m_results.clear();
        guarded([this] { m_index->rebuild(m_model->root.get()); });
        m_indexStale = false;
    }
    const String text(m_edit->GetValue());
    // The index is brought up to date even for empty text; only the search is skipped.
    if (text.isEmpty()) {
        m_results.clear();
        return;
    }
    guarded([this, &text] { runLayoutSearch(*m_index, text, m_errorRecord, m_results); });
}

void LayoutSearchDialog::activateResult(const ModelIndex& index) {
    if (!m_model || !m_results.isValid(index)) return;
    IndexRecord* hit = m_results.hitAt(index.row());
    // The failure row stands for nothing.
    if (!hit || hit == &m_errorRecord) return;
    LayoutTreeIndex::reveal(hit);
}

void LayoutSearchDialog::rebuildModelLater() {
    if (m_rebuildPending) return;
    m_rebuildPending = true;
    // The dialog may be destroyed before the posted call runs; the guarded pointer then yields
    // null and nothing happens.
    GuardedPtr<LayoutSearchDialog> alive(this);
    MessageDelegateServer::instance().post(new MessageDelegate0<std::function<void()>>([alive] {
        if (LayoutSearchDialog* dialog = alive.get()) dialog->runDeferredCheck();
    }));
}

void LayoutSearchDialog::runDeferredCheck() {
    // Cleared first, so a change reported during the check posts another one.
    m_rebuildPending = false;
    ++m_checks;
    // Without a model nothing has been searched yet, and the first updateResults builds a fresh
    // one.
    if (!m_model || !m_model->needsRebuild()) return;
    m_model->rebuild();
    // Set before updateResults, which otherwise would search the index made from the old model.
    m_indexStale = true;
    updateResults();
}

// The frame counts only when the dialog is made; while one exists, it comes back with its text and
// hits.
LayoutSearchDialog* showLayoutSearch(wxWindow* frame) {
    LayoutSearchDialog* dialog = theSearch().get();
    if (!dialog) {
        dialog = new LayoutSearchDialog(frame);
        theSearch() = dialog;
    }
    dialog->Show();
    dialog->Raise();
    dialog->searchEdit()->SetFocus();
    return dialog;
}

}  // namespace vorn
