#pragma once
// Turns a flat list into a two-level tree by grouping rows whose display
// texts begin with the same word: Boost 1, Boost 2 and boost limit fall into
// one fold named Boost, while a row whose word no other row shares stays a
// plain top-level row. Folding list views put it last in their chain of
// proxies, so the folds follow the sorted order.

#include "framework/core/ModelProxy.h"

#include <cstdint>
#include <vector>

namespace vorn {

// The fold headers take their colours from the GUI's colour theme, which the
// core cannot link; the GUI installs its lookup (colour id -> the model's
// colour word, red in the low byte and alpha in the high byte).
// Unset, the ids used here give the classic panel colours.
using ThemeColourLookup = uint32_t (*)(int id);
void setThemeColourLookup(ThemeColourLookup lookup);
uint32_t themeColourOf(int id);

// The private data of an index inside a fold: the fold's top-level row.
class ModelDecoratorFoldPrivate : public ModelPrivate {
public:
    explicit ModelDecoratorFoldPrivate(int groupRow) : groupRow(groupRow) {}
    bool equals(const ModelPrivate* other) const override;

    int groupRow;
};

class ModelProxyFold : public ModelProxy {
public:
    struct Group {
        String name;            // the key as its first member spelled it
        std::vector<int> rows;  // source rows, in source order; never empty
    };

    // Theme colour ids of the fold headers.
    static constexpr int kHeaderTextColour = 18;
    static constexpr int kHeaderBackgroundColour = 15;

    ModelProxyFold() = default;

    int foldColumn() const { return m_foldColumn; }
    bool foldingEnabled() const { return m_foldingEnabled; }
    // Both rebuild the folds and raise a whole-model change.
    void setFoldColumn(int column);
    void setFoldingEnabled(bool enabled);
    const std::vector<Group>& groups() const { return m_groups; }

    // A row's fold key: its text up to the first space or digit.
    static String foldKey(const String& text);

    int rowCount(const ModelIndex& parent) const override;
    int columnCount(const ModelIndex& parent) const override;
    ModelIndex index(int row, int column, const ModelIndex& parent) const override;
    ModelIndex parent(const ModelIndex& index) const override;
    ModelIndex mapToSource(const ModelIndex& index) const override;
    ModelIndex mapFromSource(const ModelIndex& index) const override;
    String text(const ModelIndex& index, int role) const override;
    uint32_t flags(const ModelIndex& index) const override;
    bool colour(const ModelIndex& index, int role, uint32_t& colour) const override;
    bool hasChildren(const ModelIndex& index) const override;
    bool mayHaveChildren(const ModelIndex& index) const override;
    void notifySourceModelChanged(Model* source) override;

    void onSourceRowsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceRowsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsInserted(const ModelIndex& parent, int first, int last) override;
    void onSourceColumnsRemoved(const ModelIndex& parent, int first, int last) override;
    void onSourceDataChanged(const ModelSelection& changed, const Model* model) override;

private:
    struct Place {
        int group = -1;
        int position = -1;
    };

    void rebuild();
    bool isActive() const { return m_foldingEnabled && sourceModel() != nullptr; }
    // The group of a fold child, or null.
    static const ModelDecoratorFoldPrivate* foldPrivate(const ModelIndex& index);
    // The group of a fold header (a top-level row of a group of several
    // rows), or -1.
    int headerGroup(const ModelIndex& index) const;

    int m_foldColumn = 0;
    bool m_foldingEnabled = true;
    std::vector<Group> m_groups;
    // The private node of each group's children, made with the first child
    // index asked for and shared by all: a fold of a million rows would
    // otherwise make one for every index.
    mutable std::vector<RCPtr<ModelDecoratorFoldPrivate>> m_childNodes;
    // Source row -> its group and position there, so that mapping from the
    // source costs no search.
    std::vector<Place> m_places;
};

}  // namespace vorn
