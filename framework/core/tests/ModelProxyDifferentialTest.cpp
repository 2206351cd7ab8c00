// Differential test of the hide, sort, fold and tree proxies: seeded random
// sequences of source edits (inserts, removals, value changes announced one
// by one, as a selection or as a whole-model change) and of proxy state
// changes (sort column and mode, hide filter, folding, expand and collapse)
// over models of a few thousand rows. After every step the signals that each
// proxy raised and its complete mapping are folded into one digest per
// sequence.
//
// The digests in the tables below were recorded from the implementation that
// re-sorted the whole order on every change and scanned the expansion nodes
// linearly. They are the point of this test: a rewrite of the mapping must
// reproduce every step exactly. A changed digest means the proxies now
// answer differently somewhere; set CALVIX_DIFF_DUMP to a file to get every
// sequence's full record there, and compare it with a dump made by the older
// code.
//
// Where that older code's answer depended on an accident of its lazy re-sort
// (ties after a row was inserted or removed in the middle of the source,
// which it matched by row number rather than by item), the sequences keep
// out of it: such inserts and removals happen only while every sort proxy
// that hears them sorts by the column of unique values. And every change of
// the source is announced before anything queries the proxies again: the
// older code re-sorted by every value at each query, so it also moved rows
// whose change was still to be announced; the sort proxy now moves a row
// when its change is announced.

#include "framework/core/ModelProxyFold.h"
#include "framework/core/ModelProxyHide.h"
#include "framework/core/ModelProxySort.h"
#include "framework/core/ModelProxyTree.h"
#include "framework/testsupport/ProxyTestSupport.h"
#include "framework/testsupport/DifferentialCorpus.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vorn {
namespace {

using testing::CorpusDigest;
using testing::CorpusRandom;

// ---- Recording -----------------------------------------------------------------

std::string describe(const ModelIndex& index) {
    std::string s = std::to_string(index.row()) + "," + std::to_string(index.column());
    if (const auto* fold = dynamic_cast<const ModelDecoratorFoldPrivate*>(index.privateNode()))
        s += "/g" + std::to_string(fold->groupRow);
    else if (index.ownsNode())
        s += "/p";
    return s;
}

// The record of one sequence: every signal of the watched models as it is
// raised, and the snapshots taken between steps.
class Record {
public:
    explicit Record(std::string name) : m_name(std::move(name)) {}

    void watch(const Model& model, const std::string& name) {
        m_connections.emplace_back(model.dataChanged->connect([this, name](const ModelSelection& s, const Model*) {
            std::string line = name + " data";
            if (s.isEmpty()) line += " all";
            for (const ModelIndex& index : s) line += " " + describe(index);
            add(line);
        }));
        m_connections.emplace_back(model.rowsInserted->connect([this, name](const ModelIndex& p, int a, int b) {
            add(name + " ins " + describe(p) + " " + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.rowsRemoved->connect([this, name](const ModelIndex& p, int a, int b) {
            add(name + " rem " + describe(p) + " " + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.columnsInserted->connect([this, name](const ModelIndex& p, int a, int b) {
            add(name + " colins " + describe(p) + " " + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.columnsRemoved->connect([this, name](const ModelIndex& p, int a, int b) {
            add(name + " colrem " + describe(p) + " " + std::to_string(a) + "-" + std::to_string(b));
        }));
        m_connections.emplace_back(model.layoutAboutToChange->connect([this, name] { add(name + " layout?"); }));
        m_connections.emplace_back(model.layoutChanged->connect([this, name] { add(name + " layout"); }));
    }

    void add(const std::string& line) {
        m_digest.add(line);
        ++m_lines;
        m_dump.write(m_name.c_str(), line);
    }
    void add(const std::string& label, const std::vector<int>& values) {
        std::string line = label;
        for (int v : values) line += " " + std::to_string(v);
        add(line);
    }

    std::string hex() const { return m_digest.hex(); }
    long lines() const { return m_lines; }

private:
    std::string m_name;
    CorpusDigest m_digest;
    long m_lines = 0;
    testing::DumpFile m_dump;
    std::vector<SignalConnection> m_connections;
};

// ---- A flat source -------------------------------------------------------------

// Four columns: 0 a unique number, 1 a small number (many ties), 2 a word
// (no sort key, so rows compare by their texts regardless of case; the fold
// proxy groups by it), 3 a real number with ties.
struct TableRow {
    int64_t id = 0;
    int64_t small = 0;
    std::wstring word;
    double real = 0;
};

class DiffTable : public Model {
public:
    std::vector<TableRow> rows;

    int rowCount(const ModelIndex& parent) const override {
        return parent.isInvalid() ? static_cast<int>(rows.size()) : 0;
    }
    int columnCount(const ModelIndex&) const override { return 4; }
    ModelIndex parent(const ModelIndex&) const override { return invalidIndex(); }
    Variant data(const ModelIndex& index, int role) const override {
        const TableRow* row = at(index);
        if (!row) return Variant();
        if (role == DisplayRole) return Variant(text(index, role));
        if (role != SortRole) return Variant();
        switch (index.column()) {
        case 0: return Variant(row->id);
        case 1: return Variant(row->small);
        case 3: return Variant(row->real);
        default: return Variant();
        }
    }
    String text(const ModelIndex& index, int role) const override {
        const TableRow* row = at(index);
        if (!row || role != DisplayRole) return String();
        switch (index.column()) {
        case 0: return String(std::to_wstring(row->id).c_str());
        case 1: return String(std::to_wstring(row->small).c_str());
        case 2: return String(row->word.c_str());
        default: return String(std::to_wstring(row->real).c_str());
        }
    }
    uint32_t flags(const ModelIndex& index) const override { return at(index) ? ItemSelectable | ItemEnabled : 0; }

    // whole: followed by a whole-model change, as the list models announce.
    void insertRows(int first, const std::vector<TableRow>& added, bool whole) {
        rows.insert(rows.begin() + first, added.begin(), added.end());
        rowsInserted(rootIndex(), first, first + static_cast<int>(added.size()) - 1);
        if (whole) notifyAllChanged();
    }
    void removeRows(int first, int last, bool whole) {
        rows.erase(rows.begin() + first, rows.begin() + last + 1);
        rowsRemoved(rootIndex(), first, last);
        if (whole) notifyAllChanged();
    }

private:
    const TableRow* at(const ModelIndex& index) const {
        if (index.ownsNode() || index.row() < 0 || index.row() >= static_cast<int>(rows.size())) return nullptr;
        if (index.column() < 0 || index.column() > 3) return nullptr;
        return &rows[static_cast<std::size_t>(index.row())];
    }
};

const wchar_t* const kWords[] = {L"Boost 1", L"Boost 2",   L"boost limit", L"BOOST",  L"Fan1",   L"Fan 2",
                                 L"fan speed", L"Idle",    L"idle trim",   L"1 bar",  L"2 bar",  L"Lambda",
                                 L"lambda 2",  L"Knock 3", L"Cam",         L"cam 12", L"Torque", L"torque"};

// ---- The sequences over the flat source ------------------------------------------

// table -> hide -> sortA -> fold -> tree, the chain of a folding list view
// with hiding in front; and table -> sortB, which nobody queries between the
// snapshots, so that its re-sorts stay lazy.
class FlatSequence {
public:
    FlatSequence(uint64_t seed, int rows) : random(seed), record("flat-" + std::to_string(seed)) {
        for (int i = 0; i < rows; ++i) table.rows.push_back(makeRow());
        hide.hideFilter = [this](Model* source, int row) {
            return source->data(source->index(row, 1, rootIndex()), SortRole).toInt64() == hiddenSmall;
        };
        hide.setHidingEnabled(false);
        hide.setSourceModel(&table);
        sortA.setSourceModel(&hide);
        fold.setSourceModel(&sortA);
        fold.setFoldColumn(2);
        tree.setSourceModel(&fold);
        sortB.setSourceModel(&table);
        record.watch(hide, "hide");
        record.watch(sortA, "sortA");
        record.watch(fold, "fold");
        record.watch(tree, "tree");
        record.watch(sortB, "sortB");
        sortA.setSort(0, SortAscending);
        sortB.setSort(0, SortDescending);
        snapshot();
    }

    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            record.add("step " + std::to_string(step));
            this->step();
            snapshot();
        }
    }

    CorpusRandom random;
    DiffTable table;
    ModelProxyHide hide;
    ModelProxySort sortA;
    ModelProxyFold fold;
    ModelProxyTree tree;
    ModelProxySort sortB;
    int64_t hiddenSmall = -1;
    // Last, so that its connections go before the models do.
    Record record;

private:
    TableRow makeRow() {
        TableRow row;
        row.id = freshId();
        row.small = static_cast<int64_t>(random.below(6));
        row.word = random.pick(kWords);
        if (random.percent(30)) row.word += L" " + std::to_wstring(random.below(20));
        row.real = static_cast<double>(random.below(9)) * 0.5 - 1.0;
        return row;
    }
    int64_t freshId() {
        for (;;) {
            const auto id = static_cast<int64_t>(random.below(1000000000));
            if (ids.insert(id).second) return id;
        }
    }

    // The sort proxies that hear the source's row inserts and removals as
    // such (a hiding proxy turns them into whole-model changes).
    std::vector<const ModelProxySort*> hearingRows() const {
        std::vector<const ModelProxySort*> out{&sortB};
        if (!hide.isHiding()) out.push_back(&sortA);
        return out;
    }
    bool middleEditsAllowed() const {
        for (const ModelProxySort* s : hearingRows())
            if (!s->isSorting() || s->sortColumn() != 0) return false;
        return true;
    }
    bool endRemovalsAllowed() const {
        for (const ModelProxySort* s : hearingRows())
            if (!s->isSorting()) return false;
        return true;
    }

    void changeValue(int row, int column) {
        TableRow& r = table.rows[static_cast<std::size_t>(row)];
        switch (column) {
        case 0:
            ids.erase(r.id);
            r.id = freshId();
            break;
        case 1: r.small = static_cast<int64_t>(random.below(6)); break;
        case 2: r.word = random.pick(kWords); break;
        default: r.real = static_cast<double>(random.below(9)) * 0.5 - 1.0; break;
        }
    }

    ModelSortMode randomMode() {
        const uint32_t r = random.below(100);
        return r < 15 ? SortNone : (r < 60 ? SortAscending : SortDescending);
    }
    void changeSort(ModelProxySort& proxy) {
        // Column 0 often, so that rows come and go in the middle of the
        // source while both proxies sort.
        const int column = random.percent(45) ? 0 : 1 + static_cast<int>(random.below(3));
        switch (random.below(3)) {
        case 0: proxy.setSort(column, randomMode()); break;
        case 1: proxy.setSortColumn(column); break;
        default: proxy.setSortMode(randomMode()); break;
        }
    }

    void step() {
        const int n = static_cast<int>(table.rows.size());
        const uint32_t what = random.below(100);
        const bool whole = random.percent(60);
        if (what < 22) {
            const int count = random.percent(70) ? 1 : 2 + static_cast<int>(random.below(3));
            const int first = middleEditsAllowed() && random.percent(85) ? static_cast<int>(random.below(n + 1)) : n;
            std::vector<TableRow> added;
            for (int i = 0; i < count; ++i) added.push_back(makeRow());
            record.add("insert " + std::to_string(first) + " " + std::to_string(count) + (whole ? " whole" : ""));
            table.insertRows(first, added, whole);
            return;
        }
        if (what < 40 && n > 50) {
            const int count = random.percent(70) ? 1 : 2 + static_cast<int>(random.below(3));
            int first = -1;
            if (middleEditsAllowed() && random.percent(85))
                first = static_cast<int>(random.below(static_cast<uint32_t>(n - count + 1)));
            else if (endRemovalsAllowed())
                first = n - count;
            if (first >= 0) {
                record.add("remove " + std::to_string(first) + " " + std::to_string(count) + (whole ? " whole" : ""));
                for (int i = first; i < first + count; ++i) ids.erase(table.rows[static_cast<std::size_t>(i)].id);
                table.removeRows(first, first + count - 1, whole);
                return;
            }
        }
        if (what < 62) {
            const uint32_t how = random.below(100);
            if (how < 60) {
                const int row = static_cast<int>(random.below(n));
                const int column = static_cast<int>(random.below(4));
                record.add("change " + std::to_string(row) + "," + std::to_string(column));
                changeValue(row, column);
                table.notifyChanged(ModelSelection(ModelIndex(row, column)));
            } else if (how < 80) {
                // Several changes, each announced as it is made, or all
                // announced together in one selection.
                const int count = 2 + static_cast<int>(random.below(4));
                const bool together = random.percent(50);
                record.add("changes " + std::to_string(count) + (together ? " together" : ""));
                ModelSelection changed;
                for (int i = 0; i < count; ++i) {
                    const int row = static_cast<int>(random.below(n));
                    const int column = static_cast<int>(random.below(4));
                    changeValue(row, column);
                    if (together)
                        changed.add(ModelIndex(row, column));
                    else
                        table.notifyChanged(ModelSelection(ModelIndex(row, column)));
                }
                if (together) table.notifyChanged(changed);
            } else {
                const int count = 3 + static_cast<int>(random.below(6));
                for (int i = 0; i < count; ++i)
                    changeValue(static_cast<int>(random.below(n)), static_cast<int>(random.below(4)));
                record.add("silent changes " + std::to_string(count));
                table.notifyAllChanged();
            }
            return;
        }
        if (what < 68) {
            record.add("sortA state");
            changeSort(sortA);
            return;
        }
        if (what < 73) {
            // Lazy: a sort change of sortB and value changes before the next query.
            record.add("sortB state");
            changeSort(sortB);
            if (random.percent(50)) {
                const int row = static_cast<int>(random.below(n));
                changeValue(row, 1);
                table.notifyChanged(ModelSelection(ModelIndex(row, 1)));
            }
            return;
        }
        if (what < 79) {
            const uint32_t how = random.below(4);
            record.add("hide " + std::to_string(how));
            if (how < 2) {
                hiddenSmall = static_cast<int64_t>(random.below(7)) - 1;
                hide.setHidingEnabled(true);
            } else {
                hide.setHidingEnabled(how == 3);
            }
            return;
        }
        if (what < 80) {
            record.add("folding");
            fold.setFoldingEnabled(!fold.foldingEnabled());
            return;
        }
        const int flatRows = tree.rowCount(rootIndex());
        if (what < 97 && flatRows > 0) {
            const ModelIndex flat(static_cast<int>(random.below(flatRows)), 0);
            const uint32_t how = random.below(4);
            record.add("tree " + std::to_string(how) + " " + std::to_string(flat.row()));
            switch (how) {
            case 0: tree.expandAndUpdate(flat); break;
            case 1: tree.collapse(flat); break;
            case 2: tree.toggleExpanded(flat); break;
            default: tree.setBranchExpanded(flat, random.percent(50)); break;
            }
            return;
        }
        const bool expand = random.percent(60);
        record.add(std::string("expand all ") + (expand ? "on" : "off"));
        tree.expandAll(expand);
    }

    void sortSnapshot(const char* name, const ModelProxySort& sort, const Model& source) {
        std::vector<int> toSource, fromSource;
        const int rows = sort.rowCount(rootIndex());
        for (int r = 0; r < rows; ++r) toSource.push_back(sort.mapToSource(ModelIndex(r, 0)).row());
        const int sourceRows = source.rowCount(rootIndex());
        for (int r = 0; r < sourceRows; ++r)
            fromSource.push_back(sort.mapFromSource(source.index(r, 0, rootIndex())).row());
        record.add(std::string(name) + " " + std::to_string(sort.sortColumn()) + " " +
                   std::to_string(static_cast<int>(sort.sortMode())) + " to", toSource);
        record.add(std::string(name) + " from", fromSource);
    }

    void snapshot() {
        record.add(std::string("hide ") + (hide.isHiding() ? "on " : "off ") + std::to_string(hide.rowCount(rootIndex())),
                   hide.isHiding() ? hide.visibleRows() : std::vector<int>{});
        sortSnapshot("sortA", sortA, hide);
        sortSnapshot("sortB", sortB, table);
        record.add("fold " + std::to_string(fold.rowCount(rootIndex())));
        for (const ModelProxyFold::Group& group : fold.groups())
            record.add("group " + group.name.ToStdString(), group.rows);
        std::vector<int> flat;
        const int rows = tree.rowCount(rootIndex());
        for (int r = 0; r < rows; ++r) {
            const ModelIndex index(r, 0);
            flat.push_back(tree.mapToRoot(index).row());
            flat.push_back(tree.probe(index) ? 1 : 0);
            flat.push_back(tree.indentLevel(index));
            flat.push_back(tree.mapFromSource(tree.mapToSource(index)).row());
        }
        record.add("tree " + std::to_string(rows), flat);
    }

    std::set<int64_t> ids;
};

TEST(ModelProxyDifferential, FlatSourceThroughHideSortFoldAndTree) {
    // Digests recorded from the implementation before the rewrite (see the top).
    const struct {
        uint64_t seed;
        int rows;
        int steps;
        const char* digest;
    } cases[] = {
        {1, 2500, 150, "fc9ebe6fd33d181b"},
        {2, 2000, 150, "9f1dd3c0a9be5349"},
        {3, 3000, 120, "08fd0b453adedb9e"},
        {4, 1500, 200, "5bc999c3c5445098"},
        {5, 2000, 250, "89cfc193058d27a1"},
        {6, 1000, 300, "481b1a51ed039cf9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        FlatSequence sequence(c.seed, c.rows);
        sequence.run(c.steps);
        EXPECT_GT(sequence.record.lines(), c.steps * 10L);
        EXPECT_EQ(sequence.record.hex(), c.digest);
    }
}

// ---- The sequences over a tree source ---------------------------------------------

class TreeSequence {
public:
    TreeSequence(uint64_t seed, int nodes) : random(seed), record("tree-" + std::to_string(seed)) {
        // Three levels: about a tenth of the nodes at the top.
        std::vector<proxy_test::TextNode*> all;
        for (int i = 0; i < nodes; ++i) {
            proxy_test::TextNode* parent = nullptr;
            if (i >= nodes / 10 && !all.empty()) parent = all[random.below(static_cast<uint32_t>(all.size()))];
            if (parent && depth(parent) >= 3) parent = parent->parent;
            all.push_back(source.add(name().c_str(), parent).get());
            if (random.percent(20)) source.expanded.insert(all.back());
        }
        proxy.setSourceModel(&source);
        record.watch(proxy, "tree");
        snapshot();
    }

    void run(int steps) {
        for (int step = 0; step < steps; ++step) {
            record.add("step " + std::to_string(step));
            this->step();
            snapshot();
        }
    }

    CorpusRandom random;
    proxy_test::TextTreeModel source;
    ModelProxyTree proxy;
    Record record;

private:
    std::wstring name() { return L"n" + std::to_wstring(m_next++); }

    // 1 for a top-level item.
    int depth(const proxy_test::TextNode* node) const {
        int d = 0;
        for (; node && node != source.root.get(); node = node->parent) ++d;
        return d;
    }

    // The source keeps the open items by address: a removed item must leave
    // the set before it is freed.
    void forgetExpansion(const proxy_test::TextNode* node) {
        source.expanded.erase(node);
        for (const auto& child : node->children) forgetExpansion(child.get());
    }

    // A random item of the source, or null when it is empty.
    proxy_test::TextNode* randomNode() {
        proxy_test::TextNode* node = source.root.get();
        while (!node->children.empty()) {
            node = node->children[random.below(static_cast<uint32_t>(node->children.size()))].get();
            if (random.percent(40)) break;
        }
        return node == source.root.get() ? nullptr : node;
    }

    void step() {
        const uint32_t what = random.below(100);
        const int rows = proxy.rowCount(rootIndex());
        if (what < 15) {
            proxy_test::TextNode* parent = random.percent(30) ? source.root.get() : randomNode();
            if (!parent) parent = source.root.get();
            const int position = static_cast<int>(random.below(static_cast<uint32_t>(parent->childCount() + 1)));
            record.add("insert under " + std::string(parent == source.root.get() ? "root" : "item") + " at " +
                       std::to_string(position));
            RCPtr<proxy_test::TextNode> node(new proxy_test::TextNode(String(name().c_str())));
            if (random.percent(30)) {
                node->appendChild(RCPtr<proxy_test::TextNode>(new proxy_test::TextNode(String(name().c_str()))));
                if (random.percent(50)) source.expanded.insert(node.get());
            }
            parent->insertChild(position, node, &source);
            if (random.percent(40)) source.notifyAllChanged();
            return;
        }
        if (what < 27) {
            if (proxy_test::TextNode* node = randomNode()) {
                record.add("remove " + node->value.ToStdString());
                forgetExpansion(node);
                source.removeNode(node);
                return;
            }
        }
        if (what < 32) {
            if (proxy_test::TextNode* node = randomNode()) {
                record.add("rename " + node->value.ToStdString());
                node->value = String(name().c_str());
                source.notifyChanged(ModelSelection(source.indexOfNode(node)));
                return;
            }
        }
        if (what < 75 && rows > 0) {
            const ModelIndex flat(static_cast<int>(random.below(static_cast<uint32_t>(rows))), 0);
            const uint32_t how = random.below(5);
            record.add("flat " + std::to_string(how) + " " + std::to_string(flat.row()));
            switch (how) {
            case 0: proxy.expandAndUpdate(flat); break;
            case 1: proxy.collapse(flat); break;
            case 2: proxy.toggleExpanded(flat); break;
            case 3: record.add(proxy.expand(flat) ? "expanded" : "not expanded"); break;
            default: proxy.setBranchExpanded(flat, random.percent(50)); break;
            }
            return;
        }
        if (what < 82) {
            if (proxy_test::TextNode* node = randomNode()) {
                record.add("reveal " + node->value.ToStdString());
                proxy.reveal(source.indexOfNode(node));
                return;
            }
        }
        if (what < 88) {
            const bool expand = random.percent(60);
            record.add(std::string("expand all ") + (expand ? "on" : "off"));
            proxy.expandAll(expand);
            return;
        }
        if (what < 94) {
            record.add("source layout");
            source.layoutAboutToChange();
            source.layoutChanged();
            return;
        }
        record.add("reset");
        proxy.setSourceModel(&source);
    }

    void snapshot() {
        std::vector<int> flat;
        std::string names;
        const int rows = proxy.rowCount(rootIndex());
        for (int r = 0; r < rows; ++r) {
            const ModelIndex index(r, 0);
            names += proxy.text(index, DisplayRole).ToStdString() + " ";
            flat.push_back(proxy.probe(index) ? 1 : 0);
            flat.push_back(proxy.indentLevel(index));
            flat.push_back(proxy.mapFromSource(proxy.mapToSource(index)).row());
        }
        record.add("rows " + std::to_string(rows) + " " + names, flat);
        std::set<std::string> open;
        for (const proxy_test::TextNode* node : source.expanded) open.insert(node->value.ToStdString());
        std::string line = "open";
        for (const std::string& s : open) line += " " + s;
        record.add(line);
    }

    int m_next = 0;
};

TEST(ModelProxyDifferential, TreeSourceThroughTheTreeProxy) {
    // Digests recorded from the implementation before the rewrite (see the top).
    const struct {
        uint64_t seed;
        int nodes;
        int steps;
        const char* digest;
    } cases[] = {
        {11, 3000, 200, "6d9fbbaad3cc1961"},
        {12, 2000, 250, "fc3303d1bd0fc896"},
        {13, 4000, 150, "22183e5f5151834e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed));
        TreeSequence sequence(c.seed, c.nodes);
        sequence.run(c.steps);
        EXPECT_GT(sequence.record.lines(), static_cast<long>(c.steps));
        EXPECT_EQ(sequence.record.hex(), c.digest);
    }
}

}  // namespace
}  // namespace vorn
