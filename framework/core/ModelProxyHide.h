#pragma once
// Two models that present a chosen subset of a flat source list.
// ModelProxyHide hides the top-level source rows that a caller-given
// predicate rejects and follows the source as it changes; ModelProxyIndexList
// shows an explicit list of source indexes that its owner fills and does not
// follow the source by itself. The model side of the auto-complete popup
// (which fills an index list with the items matching the typed text and picks
// the best of them) is here too; its window belongs to the GUI controls.

#include "framework/core/ModelProxy.h"
#include "framework/core/ProxyRowMap.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vorn {

class ModelProxyTree;

class ModelProxyHide : public ModelProxy {
public:
    // True for a source row that is to be hidden.
    using HideFilter = std::function<bool(Model* source, int row)>;

    ModelProxyHide() = default;

    // Assigned by the owner, who then calls setHidingEnabled.
    HideFilter hideFilter;

    void setHidingEnabled(bool enabled);
    bool hidingEnabled() const { return m_hidingEnabled; }
    // Hiding needs both the flag and a filter; otherwise the proxy passes
    // everything through.
    bool isHiding() const { return m_hidingEnabled && static_cast<bool>(hideFilter); }
    // The source row shown at each proxy row, in source order.
    const std::vector<int>& visibleRows() const { return m_rows.rows(); }

    int rowCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    void notifySourceModelChanged(Model* source) override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceDataChanged(const ModelSelection& changed, const Model* model) override;

private:
    void rebuild();
    void onRowsChanged(const ModelIndex& parent, int first, int last, bool inserted);
    bool isTopLevel(const ModelIndex& index) const;

    bool m_hidingEnabled = true;
    // The visible source rows; hidden rows map from the source to -1.
    ProxyRowMap m_rows;
    // What was visible before a rebuild, to tell whether anything changed.
    std::vector<int> m_previousRows;
};

class ModelProxyIndexList : public Model {
public:
    ModelProxyIndexList() = default;
    ModelProxyIndexList(const ModelProxyIndexList&) = delete;
    ModelProxyIndexList& operator=(const ModelProxyIndexList&) = delete;

    // Clears the entries. No signal of the source is connected.
    void setSourceModel(Model* source);
    // The owner then raises a whole-model change.
    void setIndexes(const ModelIndex* indexes, int count);
    const std::vector<ModelIndex>& entries() const { return m_entries; }
    // Empties the list; the owner raises the change, as with setIndexes.
    void clear();
    bool isEmpty() const { return m_entries.empty(); }
    int count() const { return static_cast<int>(m_entries.size()); }

    int rowCount(const ModelIndex& parent) const override;
    Model* sourceModel() const override { return m_source.get(); }
    // The stored entry, whatever column is asked.
    ModelIndex mapToSource(const ModelIndex& index) const override;
    // The first entry equal to the index, in the index's column.
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    // Both give the invalid index once the source is gone, never the index
    // passed in unmapped.
    ModelIndex mapToRoot(const ModelIndex& index) const override;
    ModelIndex mapFromRoot(const ModelIndex& index) const override;
    ModelSelection mapSelectionToRoot(const ModelSelection& selection) const override;
    ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const override;

private:
    static uint64_t key(const ModelIndex& index) {
        return (static_cast<uint64_t>(static_cast<uint32_t>(index.row())) << 32) |
               static_cast<uint32_t>(index.column());
    }

    GuardedPtr<Model> m_source;
    std::vector<ModelIndex> m_entries;
    // (row and column, position) of every entry, ascending: the positions
    // of the entries with a row and column, found by halving. Its storage
    // stays for the next list, which a popup refills at every keystroke.
    std::vector<std::pair<uint64_t, int>> m_lookup;
};

namespace gui::wx {

// The model side of the auto-complete popup of edit controls.
class AutoCompleteList {
public:
    enum ListingMode : int { ListMatching = 0, ListAllWhenEmpty = 1, ListAll = 2 };
    enum ChoiceMode : int { ChooseLongestPrefix = 0, ChooseNearest = 1 };

    AutoCompleteList();
    ~AutoCompleteList();
    AutoCompleteList(const AutoCompleteList&) = delete;
    AutoCompleteList& operator=(const AutoCompleteList&) = delete;

    int listingMode = ListMatching;
    int choiceMode = ChooseLongestPrefix;
    // True for a source item that is never listed.
    std::function<bool(const ModelIndex& sourceIndex)> exclude;
    // True for a source item that matches the typed text; unset, an item
    // matches when its lower-cased display text contains the typed text.
    std::function<bool(const ModelIndex& sourceIndex, const String& typed)> matcher;

    // What the popup shows (through a sort proxy).
    ModelProxyIndexList& list() { return m_list; }

    // Fills the list with the source items for the typed text; false (and
    // nothing done) when the popup is to be hidden instead.
    bool build(Model* source, const String& typed);
    // The row of rows (the popup's model) that best completes the typed
    // text, starting from the current row (-1 for none); -1 when rows is
    // empty.
    int chooseBest(const Model& rows, const String& typed, int currentRow) const;

    static int commonPrefixLength(const String& a, const String& b);
    static int editDistance(const String& a, const String& b);

private:
    ModelProxyIndexList m_list;
    std::unique_ptr<ModelProxyTree> m_tree;
};

}  // namespace gui::wx

}  // namespace vorn
