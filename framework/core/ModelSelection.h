#pragma once
// A set of items of one model: an ordered list of indexes without duplicates,
// with the anchor and current index of the last range the user dragged or
// shift-clicked. Selections are values; they are meaningful only with the
// model their indexes belong to. They persist in archives and in a small JSON
// form that views keep in their saved state.

#include "framework/core/ModelIndex.h"
#include "framework/core/String.h"

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn {

class Archive;
class JsonTokenReader;
class Model;

// The outcome of reading the JSON form; line and column are the reader's
// position at the error.
struct ModelSelectionJsonResult {
    bool ok = true;
    int line = 0;
    int column = 0;
    String message;
};

class ModelSelection {
public:
    ModelSelection() = default;
    explicit ModelSelection(const ModelIndex& index);
    ModelSelection(const ModelIndex& from, const ModelIndex& to);

    int count() const { return static_cast<int>(m_indices.size()); }
    bool isEmpty() const { return m_indices.empty(); }
    // The invalid index out of range.
    ModelIndex at(int i) const;
    ModelIndex front() const { return at(0); }
    const ModelIndex& anchor() const { return m_anchor; }
    const ModelIndex& current() const { return m_current; }

    class const_iterator {
    public:
        const_iterator(const ModelSelection* selection, int position) : m_selection(selection), m_position(position) {}
        ModelIndex operator*() const { return m_selection->at(m_position); }
        const_iterator& operator++() {
            ++m_position;
            return *this;
        }
        bool operator==(const const_iterator& other) const = default;

    private:
        const ModelSelection* m_selection;
        int m_position;
    };
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, count()}; }

    // False for the invalid index and for an index already contained.
    bool add(const ModelIndex& index);
    // Anchor and current become the index, which is then added.
    bool setCurrent(const ModelIndex& index);
    void setRange(const ModelIndex& anchor, const ModelIndex& current);
    bool hasRange() const;
    bool contains(const ModelIndex& index) const;
    bool remove(const ModelIndex& index);
    bool removeAll(const ModelIndex& index);
    // Removes the index when contained, else appends it without any test.
    void toggle(const ModelIndex& index);
    void clear();
    void swap(ModelSelection& other);
    void addAll(const ModelSelection& other);

    // Element operations on the list alone.
    void removeRow(int row);
    void removeColumn(int column);

    // Rows of the indexes, header rows skipped, ascending and distinct.
    void rows(std::vector<int>& out) const;
    void rowSet(std::unordered_set<int>& out) const;

    // Every cell of the rectangle spanned by from and to, made by the model's
    // index (or as plain indexes without a model); a range touching the header
    // row gives whole columns, one touching the header column whole rows.
    bool selectRange(const ModelIndex& from, const ModelIndex& to, const Model* model);
    bool selectRange(const ModelIndex& from, const ModelIndex& to) { return selectRange(from, to, nullptr); }
    bool deselectRange(const ModelIndex& from, const ModelIndex& to, const Model* model);

    // All or nothing: false, and the selection unchanged, when one index
    // cannot move.
    bool offset(const Model* model, int columnDelta, int rowDelta);

    void toRowSelection();
    // Throws for indexes that have a private node.
    void toColumnSelection();
    // Every column becomes -1, so no index is valid any more; rows survive.
    void markInvalid();

    // Same count and pairwise equal indexes; anchor and current not compared.
    friend bool operator==(const ModelSelection& a, const ModelSelection& b);
    friend bool operator!=(const ModelSelection& a, const ModelSelection& b) { return !(a == b); }

    // Unnamed values of the current archive element: the count, then row and
    // column of each index, of the anchor and of the current index.
    void transfer(Archive& archive);

    String toJson(const Model* model) const;
    // Never throws for bad text: the failure is returned and the selection
    // is left empty.
    ModelSelectionJsonResult fromJson(const std::string& utf8, const Model* model);

    // Ranges read from text are bounded, so a stored state cannot ask for
    // more cells than a selection can reasonably hold.
    static constexpr long long kMaxJsonRangeCells = 65536;

private:
    template <class Visit>
    static void forEachCell(const ModelIndex& from, const ModelIndex& to, const Model* model, Visit visit);

    // Hashes row and column only: equal indexes may hold distinct private
    // nodes that compare equal.
    struct IndexHash {
        std::size_t operator()(const ModelIndex& index) const;
    };
    // How often each index occurs in the list, so membership of large
    // selections costs no search. Built on demand and kept up to date by the
    // operations that push or erase; edits in place just drop it. Copies do
    // not carry it (it is rebuilt when needed).
    struct Lookup {
        std::unordered_map<ModelIndex, int, IndexHash> counts;
        bool valid = false;
        Lookup() = default;
        Lookup(const Lookup&) {}
        Lookup(Lookup&& other) noexcept : counts(std::move(other.counts)), valid(other.valid) { other.drop(); }
        Lookup& operator=(const Lookup& other) {
            if (this != &other) drop();
            return *this;
        }
        Lookup& operator=(Lookup&& other) noexcept {
            if (this != &other) {
                counts = std::move(other.counts);
                valid = other.valid;
                other.drop();
            }
            return *this;
        }
        void drop() {
            counts.clear();
            valid = false;
        }
    };
    // Below this size a search is cheaper than keeping the counts.
    static constexpr std::size_t kLinearSearchLimit = 32;

    bool usesLookup() const;
    void noteAdded(const ModelIndex& index);
    void noteRemoved(const ModelIndex& index, bool all);
    void dropLookup() { m_lookup.drop(); }

    std::deque<ModelIndex> m_indices;
    ModelIndex m_anchor;
    ModelIndex m_current;
    mutable Lookup m_lookup;
};

// Reads the JSON form of a selection into target with model (or null);
// false after a reader error, with target emptied and the error in result.
bool readModelSelectionJson(const std::string& utf8, ModelSelection& target, const Model* model,
                            ModelSelectionJsonResult* result = nullptr);

// The argument of Model::moveItems.
struct MoveRequest {
    enum Position : int { Before = 0, After = 1, Into = 2 };
    int position = Before;
    ModelIndex target;
    ModelSelection items;
    ModelSelection* result = nullptr;
};

}  // namespace vorn
