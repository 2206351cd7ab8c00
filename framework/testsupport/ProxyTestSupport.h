/*
 * Supplies small source models that a test changes directly and a recorder that turns the
 * resulting signals into strings to compare. The table's mutators change the cells first and
 * signal afterwards, so a listener that reads back from its handler meets the new contents.
 * Structural changes send the row signal and then a change of everything. A test usually attaches
 * the log before it acts, then compares what was collected and the model's top-level texts with
 * the expected lists.
 */
#pragma once
// Source models and a signal log shared by the tests of the model proxies
// and of the grids that show them.

#include "framework/core/Model.h"
#include "framework/core/TreeModel.h"

#include <set>
#include <string>
#include <vector>

namespace vorn::proxy_test {

// A flat table of texts: row r, column c shows cells[r][c].
class TableModel : public Model {
public:
    // Reported as it stands, whatever the rows hold: with 3 columns and a row of one text, columns
    // 1 and 2 read as empty strings.
    int columns = 1;
    std::vector<std::vector<String>> cells;
    // Gates insertRow only; insertTexts ignores it.
    bool appendable = false;

    // Returns a bare new pointer that nothing here frees, so the caller must take ownership.
    static TableModel* ofTexts(std::initializer_list<const wchar_t*> texts) {
        auto* model = new TableModel;
        for (const wchar_t* t : texts) model->cells.push_back({String(t)});
        return model;
    }

    int rowCount(const ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(cells.size()) : 0;
    }
    int columnCount(const ModelIndex&) const override { return columns; }
    ModelIndex parent(const ModelIndex&) const override { return invalidIndex(); }
    String text(const ModelIndex& index, int role) const override {
        if (role != DisplayRole || !inRange(index)) return String();
        const auto& row = cells[static_cast<std::size_t>(index.row())];
        return index.column() < static_cast<int>(row.size()) ? row[static_cast<std::size_t>(index.column())]
                                                              : String();
    }
    bool setData(const ModelIndex& index, int role, const Variant& value) override {
        if (role != DisplayRole || !inRange(index)) return false;
        auto& row = cells[static_cast<std::size_t>(index.row())];
        // Pads a short row before the write: setting column 2 in a row of one text grows it to
        // three cells, with column 1 empty.
        if (static_cast<int>(row.size()) <= index.column()) row.resize(static_cast<std::size_t>(index.column()) + 1);
        row[static_cast<std::size_t>(index.column())] = value.toString();
        notifyChanged(ModelSelection(index));
        return true;
    }
    uint32_t flags(const ModelIndex& index) const override {
        return inRange(index) ? ItemSelectable | ItemEnabled : 0;
    }
    bool insertRow(int row, const ModelIndex&) override {
        if (!appendable) return false;
        // A row out of range means append: with 3 rows, both -1 and 7 become 3, and the signal
        // carries the corrected row.
        if (row < 0 || row > static_cast<int>(cells.size())) row = static_cast<int>(cells.size());
        cells.insert(cells.begin() + row, std::vector<String>{});
        rowsInserted(rootIndex(), row, row);
        notifyAllChanged();
        return true;
    }

    // Inserts rows before row and announces them as the list models do.
    void insertTexts(int row, const std::vector<String>& texts) {
        // Adding i keeps the texts in their given order. Unlike insertRow this does not clamp, so
        // row must lie between 0 and the row count.
        for (std::size_t i = 0; i < texts.size(); ++i)
            cells.insert(cells.begin() + row + static_cast<int>(i), std::vector<String>{texts[i]});
        // With no texts the announced range would end before it starts, so no signal is sent.
        if (texts.empty()) return;
        rowsInserted(rootIndex(), row, row + static_cast<int>(texts.size()) - 1);
        notifyAllChanged();
    }
    void removeTexts(int first, int last) {
        // last is inclusive while erase wants an exclusive end, hence the + 1: removing 1 to 2
        // drops two rows. Both must be existing rows, first not after last.
        cells.erase(cells.begin() + first, cells.begin() + last + 1);
        rowsRemoved(rootIndex(), first, last);
        notifyAllChanged();
    }
    void setText(int row, const String& text) { setData(ModelIndex(row, 0), DisplayRole, Variant(text)); }

private:
    bool inRange(const ModelIndex& index) const {
        // The column has no upper check here, so text and setData each deal with a cell the row
        // lacks.
        return !index.ownsNode() && index.row() >= 0 && index.row() < static_cast<int>(cells.size()) &&
               index.column() >= 0;
    }
};

using TextNode = TTreeModelValueNode<String>;

// A tree of texts that keeps the expansion state of its items.
class TextTreeModel : public TTreeModel<TextNode, StandardFieldTraits<String>> {
public:
    // Nodes are known by address only; an entry does not keep its node alive.
    std::set<const TextNode*> expanded;

    RCPtr<TextNode> add(const wchar_t* text, TextNode* parent = nullptr) {
        return appendNode(RCPtr<TextNode>(new TextNode(String(text))), parent);
    }
    bool isExpanded(const ModelIndex& index) const override {
        const TextNode* node = itemNode(index);
        // An index without a node counts as expanded only if it is the invalid one, the root,
        // which setExpanded cannot collapse.
        return node ? expanded.count(node) > 0 : index.isInvalid();
    }
    void setExpanded(const ModelIndex& index, bool on) override {
        const TextNode* node = itemNode(index);
        if (!node) return;
        if (on)
            expanded.insert(node);
        else
            expanded.erase(node);
    }
};

// Records the signals of a model as short texts.
class SignalLog {
public:
    // The handlers capture this, so the log must stay at one address while connected: do not copy
    // or move it.
    explicit SignalLog(const Model& model) {
        m_connections.emplace_back(model.dataChanged->connect([this](const ModelSelection& s, const Model*) {
            entries.push_back(s.isEmpty() ? "all" : "data " + std::to_string(s.count()));
        }));
        m_connections.emplace_back(model.rowsInserted->connect([this](const ModelIndex& p, int a, int b) {
            entries.push_back("ins " + where(p) + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.rowsRemoved->connect([this](const ModelIndex& p, int a, int b) {
            entries.push_back("rem " + where(p) + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.columnsInserted->connect([this](const ModelIndex&, int a, int b) {
            entries.push_back("colins " + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.layoutAboutToChange->connect([this] { entries.push_back("layout?"); }));
        m_connections.emplace_back(model.layoutChanged->connect([this] { entries.push_back("layout"); }));
    }

    // Leaves the list empty, so the next call returns only the signals that came in between.
    std::vector<std::string> take() { return std::exchange(entries, {}); }

    std::vector<std::string> entries;

private:
    static std::string where(const ModelIndex& parent) {
        // Rows 0 to 1 inserted at the top level read "ins 0-1", under a parent at row 2 "ins @2
        // 0-1". Only the parent's own row is shown, not its depth.
        return parent.isInvalid() ? std::string() : "@" + std::to_string(parent.row()) + " ";
    }
    std::vector<SignalConnection> m_connections;
};

// The display texts of the top-level rows of a model, column 0.
inline std::vector<String> topTexts(const Model& model) {
    std::vector<String> out;
    const int n = model.rowCount(rootIndex());
    for (int r = 0; r < n; ++r) out.push_back(model.text(model.index(r, 0, rootIndex()), DisplayRole));
    return out;
}

inline std::vector<String> texts(std::initializer_list<const wchar_t*> list) {
    std::vector<String> out;
    for (const wchar_t* t : list) out.emplace_back(t);
    return out;
}

}  // namespace vorn::proxy_test
