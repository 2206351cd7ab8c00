// The tree grid over a tree of about 200,000 nodes four levels deep (20, 20,
// 20 and 24 children per level) in a 1920x1080 viewport: expanding every
// item, collapsing every item, toggling one top-level item with its repaint,
// and a full repaint of the expanded tree. The tree proxy's own expand-all
// and collapse-all over the same model, without a grid, is measured in the
// same run as the proxy's share of the time (proxy_bench's tree rows are the
// proxy's baseline at other shapes).
//   xvfb-run -a -s "-screen 0 2560x1440x24" build/bench/tree_grid_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/core/Model.h"
#include "framework/core/ModelProxyTree.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/grids/TreeGrid.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <vector>

namespace {

const wxSize kViewport(1920, 1080);
// Children per node at each level, which gives 20 + 400 + 8,000 + 192,000 = 200,420 nodes.
constexpr int kFanOut[] = {20, 20, 20, 24};

// A tree of nodes that keeps each item's expansion state. An index carries
// its parent node (none at the top level).
class BenchTreeModel : public vorn::Model {
public:
    // Nodes own their children through counted pointers, while parent is a plain pointer, so no
    // ownership cycle arises. Equality is identity: two nodes with the same row and depth are
    // still different parents.
    struct Node : vorn::ModelPrivate {
        Node* parent = nullptr;
        int row = 0;
        int depth = 0;
        bool expanded = false;
        std::vector<vorn::RCPtr<Node>> children;
        bool equals(const vorn::ModelPrivate* other) const override { return other == this; }
    };

    // The root stands for the invalid index and is not an item itself: it is left out of the nodes
    // count, and indexes carry null in its place.
    BenchTreeModel() : root(new Node) { grow(*root, 0); }

    int nodes = 0;
    vorn::RCPtr<Node> root;

    int rowCount(const vorn::ModelIndex& parent) const override {
        const Node* node = parent.isInvalid() ? root.get() : nodeOf(parent);
        return node ? int(node->children.size()) : 0;
    }
    int columnCount(const vorn::ModelIndex&) const override { return 3; }
    // The index stores the parent's node, not the item's own; the row then picks the child. Item 3
    // below top-level item 10 is row 3 with the node of item 10, and a top-level item has null. A
    // row out of range gives the invalid index, but the column isn't checked.
    vorn::ModelIndex index(int row, int column, const vorn::ModelIndex& parent) const override {
        Node* node = parent.isInvalid() ? root.get() : nodeOf(parent);
        if (!node || row < 0 || row >= int(node->children.size())) return vorn::invalidIndex();
        return vorn::ModelIndex(row, column, node == root.get() ? nullptr : node);
    }
    // The private pointer already is the parent's node, so no search is needed: its stored row and
    // its own parent make up the parent's index. Null means a top-level item, whose parent is the
    // invalid index.
    vorn::ModelIndex parent(const vorn::ModelIndex& index) const override {
        auto* p = static_cast<Node*>(index.privateNode());
        if (!p) return vorn::invalidIndex();
        return vorn::ModelIndex(p->row, 0, p->parent == root.get() ? nullptr : p->parent);
    }
    bool hasChildren(const vorn::ModelIndex& index) const override { return rowCount(index) > 0; }
    bool mayHaveChildren(const vorn::ModelIndex& index) const override { return hasChildren(index); }
    // The invalid index, standing for the root, counts as expanded, since the top-level items are
    // shown at all times.
    bool isExpanded(const vorn::ModelIndex& index) const override {
        const Node* node = nodeOf(index);
        return node ? node->expanded : index.isInvalid();
    }
    void setExpanded(const vorn::ModelIndex& index, bool on) override {
        if (Node* node = nodeOf(index)) node->expanded = on;
    }
    // Formatted anew on each call, so painting pays for it per cell asked for. The item in row 3
    // at depth 1 gives "L1 item 3 col 2" in column 2.
    vorn::String text(const vorn::ModelIndex& index, int role) const override {
        const Node* node = nodeOf(index);
        if (role != vorn::DisplayRole || !node) return {};
        return vorn::String(wxString::Format("L%d item %d col %d", node->depth, node->row, index.column()));
    }
    uint32_t flags(const vorn::ModelIndex&) const override { return 7; }

private:
    // The reverse of index(): takes the private pointer as the parent, or the root when it is
    // null, and returns the child in the index's row. A negative row or one past the last child
    // gives null, which the callers must handle.
    Node* nodeOf(const vorn::ModelIndex& index) const {
        if (index.row() < 0) return nullptr;
        Node* parent = index.privateNode() ? static_cast<Node*>(index.privateNode()) : root.get();
        return index.row() < int(parent->children.size()) ? parent->children[std::size_t(index.row())].get() : nullptr;
    }
    // The level is the depth of the children being made, so top-level items get depth 0. The stop
    // at 4 equals the length of kFanOut and keeps the subscript in range. The parent's address
    // stays good while its siblings are added, because the vector holds pointers and a
    // reallocation doesn't move the nodes.
    void grow(Node& node, int level) {
        if (level == 4) return;
        for (int i = 0; i < kFanOut[level]; ++i) {
            vorn::RCPtr<Node> child(new Node);
            child->parent = &node;
            child->row = i;
            child->depth = level;
            ++nodes;
            grow(*child, level + 1);
            node.children.push_back(child);
        }
    }
};

// The using declarations take over the grid's constructors and make paintBuffer callable from the
// benchmarks, which can then paint directly and needn't wait for a paint event.
class BenchTreeGrid : public vorn::gui::wx::TreeGrid {
public:
    using TreeGrid::TreeGrid;
    using TreeGrid::paintBuffer;
};

// Set by main before the benchmarks run and shared by them all. Expansion state lives in the
// shared model, so each benchmark must leave everything collapsed for the next one.
BenchTreeModel* g_model = nullptr;
BenchTreeGrid* g_grid = nullptr;

void paintOnce() {
    wxMemoryDC dc;
    g_grid->paintBuffer(dc);
}

// Each iteration has to start from a collapsed tree, or there would be nothing to expand. The
// collapse that restores this is kept out of the time.
void BM_TreeGridExpandAll(benchmark::State& state) {
    for (auto _ : state) {
        g_grid->setAllExpanded(true);
        paintOnce();
        state.PauseTiming();
        g_grid->setAllExpanded(false);
        state.ResumeTiming();
    }
}

// The mirror image: the untimed part expands everything and scrolls to the top, so that each
// collapse and its repaint start from the same position.
void BM_TreeGridCollapseAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_grid->setAllExpanded(true);
        g_grid->scrollTo(0, 0);
        state.ResumeTiming();
        g_grid->setAllExpanded(false);
        paintOnce();
    }
}

// One top-level item in the middle opened and closed again, each with its repaint.
void BM_TreeGridToggleTopLevel(benchmark::State& state) {
    // Sets a known start, whatever ran before. Two toggles an iteration bring the item back to
    // closed, so all iterations do the same work: row 10 of the 20 top-level items opens to show
    // its 20 children, then closes.
    g_grid->setAllExpanded(false);
    g_grid->scrollTo(0, 0);
    for (auto _ : state) {
        g_grid->toggleExpanded(vorn::ModelIndex(10, 0));
        paintOnce();
        g_grid->toggleExpanded(vorn::ModelIndex(10, 0));
        paintOnce();
    }
}

void BM_TreeGridFullRepaint(benchmark::State& state) {
    g_grid->setAllExpanded(true);
    // Scrolls to the middle of the expanded tree. The 20 is the row height in pixels set in main
    // and must change with it: 200,420 rows give 100,210 * 20 = 2,004,200.
    g_grid->scrollTo(0, g_grid->rowCount() / 2 * 20);
    for (auto _ : state) {
        g_grid->refresh();
        paintOnce();
    }
    g_grid->setAllExpanded(false);
}

// The tree proxy alone over the same model.
void BM_TreeProxyExpandAll(benchmark::State& state) {
    // A proxy of its own, connected before the timing starts, so that neither its construction nor
    // the grid's work is in the figure.
    vorn::ModelProxyTree tree;
    tree.setSourceModel(g_model);
    for (auto _ : state) {
        tree.expandAll(true);
        state.PauseTiming();
        tree.expandAll(false);
        state.ResumeTiming();
    }
}

void BM_TreeProxyCollapseAll(benchmark::State& state) {
    vorn::ModelProxyTree tree;
    tree.setSourceModel(g_model);
    for (auto _ : state) {
        state.PauseTiming();
        tree.expandAll(true);
        state.ResumeTiming();
        tree.expandAll(false);
    }
}

// The fixed count keeps the library from searching for one by the timed part alone, which would
// repeat the untimed expanding or collapsing just as often.
BENCHMARK(BM_TreeGridExpandAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeProxyExpandAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeGridCollapseAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeProxyCollapseAll)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_TreeGridToggleTopLevel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TreeGridFullRepaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();
    g_model = new BenchTreeModel;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "tree grid bench");
    g_grid = new BenchTreeGrid(frame);
    g_grid->setDefaultRowHeight(20.0f);
    g_grid->setSelectionUnit(1);
    g_grid->setModel(g_model);
    for (int i = 0; i < 3; ++i) g_grid->setColWidth(i, 300.0f);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_grid, 1, wxEXPAND);
    frame->SetSizer(sizer);
    bench::showLaidOut(frame, kViewport);
    // Expands once before the benchmarks so that the printed row count can be compared with the
    // node count, then goes back to the collapsed state that they start from.
    g_grid->setAllExpanded(true);
    std::printf("viewport %dx%d, nodes %d, rows expanded %d\n", g_grid->viewport()->GetClientSize().x,
                g_grid->viewport()->GetClientSize().y, g_model->nodes, g_grid->rowCount());
    g_grid->setAllExpanded(false);
    const int result = bench::runWithRatios(
        argc, argv,
        {{"expand all: tree grid / tree proxy alone", "BM_TreeGridExpandAll", "BM_TreeProxyExpandAll", 0},
         {"collapse all: tree grid / tree proxy alone", "BM_TreeGridCollapseAll", "BM_TreeProxyCollapseAll", 0}});
    // The order matters: destroying a frame is deferred in wxWidgets, so the grid can still exist
    // when the model is deleted and must have let go of it first. The toolkit is shut down after
    // both.
    g_grid->setModel(nullptr);
    frame->Destroy();
    delete g_model;
    wxEntryCleanup();
    return result;
}
