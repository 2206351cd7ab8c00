#pragma once
// The item-model interface behind every grid, tree and list: items addressed
// by a ModelIndex, queried by role, edited, inserted, removed and moved, with
// every change announced after it was made. Models chain: each operation
// forwards to the source model by default, so a proxy supplies only its
// mapping and the answers that the mapping changes. A model without a source
// answers as an empty model.
//
// Models, their indexes and their signals belong to the GUI thread.

#include "framework/core/GuardedPtr.h"
#include "framework/core/ModelIndex.h"
#include "framework/core/ModelSelection.h"
#include "framework/core/Signal.h"
#include "framework/core/String.h"
#include "framework/core/Variant.h"

#include <cstdint>
#include <memory>
#include <utility>

namespace vorn {

enum ModelRole : int {
    DisplayRole = 5,
    ToolTipRole = 6,
    StatusTipRole = 7,
    DescriptionRole = 8,
    CheckStateRole = 9,
    IconRole = 10,
    ExpandedIconRole = 11,
    TagRole = 12,
    ValueRole = 13,
    SortRole = 14,
    TextColourRole = 15,
    BackgroundColourRole = 16,
    UserTextRole = 17,
    UserValueRole = 18,
};

enum ModelItemFlag : uint32_t {
    ItemSelectable = 0x01,
    ItemEditable = 0x02,
    ItemEnabled = 0x04,
    ItemDefault = 0x08,
    ItemNotIndented = 0x10,
    ItemCheckable = 0x20,
    ItemDisabled = 0x40,
    ItemCheckFixed = 0x80,
};

enum ModelSortMode : int { SortNone = 0, SortAscending = 1, SortDescending = 2 };

// A signal handle that copies of a model share, so that a copy raises the
// same signals to the same receivers.
template <class... Args>
class ModelSignal {
public:
    ModelSignal() : m_signal(std::make_shared<Signal<Args...>>()) {}

    void operator()(Args... args) const { (*m_signal)(std::forward<Args>(args)...); }
    const Signal<Args...>* operator->() const { return m_signal.get(); }
    const Signal<Args...>& operator*() const { return *m_signal; }

private:
    std::shared_ptr<Signal<Args...>> m_signal;
};

class Model : public RefCountedGuardedObject {
public:
    Model() = default;
    Model(const Model& other) = default;
    Model& operator=(const Model& other) = default;
    virtual ~Model() = 0;

    ModelSignal<const ModelSelection&, const Model*> dataChanged;
    ModelSignal<const ModelIndex&, int, int> rowsInserted;
    ModelSignal<const ModelIndex&, int, int> rowsRemoved;
    ModelSignal<const ModelIndex&, int, int> columnsInserted;
    ModelSignal<const ModelIndex&, int, int> columnsRemoved;
    ModelSignal<> layoutAboutToChange;
    ModelSignal<> layoutChanged;
    ModelSignal<Model*, Model*> sourceModelChanged;

    virtual String text(const ModelIndex& index, int role) const;
    virtual Variant data(const ModelIndex& index, int role) const;
    virtual bool setData(const ModelIndex& index, int role, const Variant& value);
    virtual Variant headerData(const ModelIndex& index, int role) const;
    virtual bool setHeaderData(const ModelIndex& index, int role, const Variant& value);
    virtual Variant rowHeaderData(const ModelIndex& index, int role) const;
    virtual bool setRowHeaderData(const ModelIndex& index, int role, const Variant& value);
    virtual void invokeAction(const ModelIndex& index, int action, int argument);
    virtual ModelIndex find(const String& text, int role, bool caseSensitive) const;
    virtual int rowCount(const ModelIndex& parent) const;
    virtual String rowHeaderText(int row, const ModelIndex& parent) const;
    virtual int columnCount(const ModelIndex& parent) const;
    virtual String columnHeaderText(int column, const ModelIndex& parent) const;
    virtual uint32_t flags(const ModelIndex& index) const;
    virtual Variant itemData(const ModelIndex& index, int role) const;
    // Role 15 the text colour, 16 the background; true when a colour was written.
    virtual bool colour(const ModelIndex& index, int role, uint32_t& colour) const;
    virtual bool hasChildren(const ModelIndex& index) const;
    virtual bool mayHaveChildren(const ModelIndex& index) const;
    virtual int columnSpan(const ModelIndex& index) const;
    virtual int rowSpan(const ModelIndex& index) const;
    virtual ModelIndex index(int row, int column, const ModelIndex& parent) const;
    virtual ModelIndex parent(const ModelIndex& index) const;
    virtual void notifyAllChanged();
    virtual void notifyChanged(const ModelSelection& items);
    virtual bool insertRow(int row, const ModelIndex& parent);
    virtual bool removeRow(int row, const ModelIndex& parent);
    virtual bool isExpanded(const ModelIndex& index) const;
    virtual void setExpanded(const ModelIndex& index, bool expanded);
    virtual void noteSelection(const ModelSelection& items);
    virtual bool removeRows(const ModelSelection& items);
    virtual bool moveRowsBy(const ModelSelection& items, int direction);
    virtual bool moveItems(const MoveRequest& request);
    virtual int compare(const ModelIndex& a, const ModelIndex& b) const;
    virtual bool isValid(const ModelIndex& index) const;
    virtual bool probe(const ModelIndex& index) const;
    virtual Model* rootModel();
    virtual Model* sourceModel() const;
    virtual ModelIndex mapToSource(const ModelIndex& index) const;
    virtual ModelIndex mapFromSource(const ModelIndex& index) const;
    virtual ModelIndex mapToRoot(const ModelIndex& index) const;
    virtual ModelIndex mapFromRoot(const ModelIndex& index) const;
    virtual ModelSelection mapSelectionFromRoot(const ModelSelection& selection) const;
    virtual ModelSelection mapSelectionToRoot(const ModelSelection& selection) const;
    virtual ModelSelection mapSelectionFromSource(const ModelSelection& selection) const;
    virtual ModelSelection mapSelectionToSource(const ModelSelection& selection) const;
    virtual ModelIndex mapToModel(const ModelIndex& index, const Model* target) const;
    virtual ModelIndex mapFromModel(const Model* from, const ModelIndex& index) const;
    virtual ModelSelection mapSelectionToModel(const ModelSelection& selection, const Model* target) const;
    virtual ModelSelection mapSelectionFromModel(const Model* from, const ModelSelection& selection) const;
    virtual void notifySourceModelChanged(Model* source);

    // For proxies whose rows differ from their source's: a source's column
    // changes forwarded, the parent mapped by the caller.
    void notifyColumnsInserted(const ModelIndex& parent, int first, int last) { columnsInserted(parent, first, last); }
    void notifyColumnsRemoved(const ModelIndex& parent, int first, int last) { columnsRemoved(parent, first, last); }
    // layoutChanged, then the whole-model change.
    void notifyReset();
    // The index of (row, column) under the root, mapped down to the
    // innermost source model.
    ModelIndex sourceIndexAt(int row, int column) const;

    // Nesting depth of dataChanged emissions; deeper than 100 they stop, so a
    // cycle of models re-raising each other's changes ends.
    int changeDepth() const { return m_changeDepth; }

    static constexpr int kMaxChangeDepth = 100;

private:
    void raiseDataChanged(const ModelSelection& items);

    int m_changeDepth = 0;
};

}  // namespace vorn
