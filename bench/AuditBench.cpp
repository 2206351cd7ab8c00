// The audit view filling a 1920x1080 window over a graph of 500 operator
// nodes and 1,000 edges, all in sight: a full repaint (the graph drawn into
// the back buffer and shown), and one frame of a drag that moves 50
// selected nodes, in milliseconds. The peer is a window of the same size
// whose paint only blits a ready bitmap; each repaint's budget is one 60 Hz
// frame and at most 8 times the peer.
//   xvfb-run -a -s "-screen 0 2560x1440x24" build-bench/bench/audit_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "app/base/settings/AppSettings.h"
#include "app/gui/audit/AuditNodes.h"
#include "app/gui/audit/AuditView.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/Resources.h"
#include "framework/gui/shell/DragDrop.h"

#include <benchmark/benchmark.h>

#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using vorn::AuditGraph;
using vorn::AuditNode;
using vorn::AuditJunction;
using vorn::AuditNodeOperator;
using vorn::AuditView;
using vorn::String;

const wxSize kViewport(1920, 1080);
constexpr int kColumns = 25;
constexpr int kRows = 20;
constexpr int kNodes = kColumns * kRows;
constexpr int kMoved = 50;

AuditView* g_view = nullptr;
wxWindow* g_peer = nullptr;
wxBitmap* g_peerBitmap = nullptr;
int g_peerPaints = 0;

// 25 x 20 operators of 64 x 40 pixels on a 76 x 52 pitch, each input fed by
// an output one and seven places on: every input has its edge.
void buildGraph(AuditGraph& graph) {
    static const wchar_t* const kTexts[] = {L"sum", L"max", L"min", L"a*b", L"lerp"};
    std::vector<AuditNodeOperator*> nodes;
    for (int i = 0; i < kNodes; ++i) {
        auto& node = static_cast<AuditNodeOperator&>(graph.addNode(std::make_unique<AuditNodeOperator>()));
        node.setText(String(kTexts[i % 5]));
        node.addJunction(AuditJunction::Input, String(L"a"));
        node.addJunction(AuditJunction::Input, String(L"b"));
        node.addJunction(AuditJunction::Output, String(L"out"));
        node.setPositionPx(8 + (i % kColumns) * 76, 8 + (i / kColumns) * 52);
        node.setSizePx(64, 40);
        nodes.push_back(&node);
    }
    auto junction = [](AuditNodeOperator* node, int index) { return node->junctions()[size_t(index)].get(); };
    for (int i = 0; i < kNodes; ++i) {
        graph.addEdge(junction(nodes[size_t((i + 1) % kNodes)], 2), junction(nodes[size_t(i)], 0));
        graph.addEdge(junction(nodes[size_t((i + 7) % kNodes)], 2), junction(nodes[size_t(i)], 1));
    }
    // Every tenth node is dragged.
    for (int i = 0; i < kNodes; i += kNodes / kMoved) nodes[size_t(i)]->setSelected(true);
}

// The measured window's frame above the other: the display sends no paint
// to a window another covers.
void showOnTop(wxWindow* window) {
    wxGetTopLevelParent(window)->Raise();
    bench::settle();
}

// What a paint costs from the request to the pixels on the window.
void repaintView() {
    g_view->refresh();
    g_view->viewport()->Update();
}

int g_renders = 0;
int g_frames = 0;

void BM_AuditFullRepaint(benchmark::State& state) {
    showOnTop(g_view);
    repaintView();
    const int before = g_view->renderCount();
    int frames = 0;
    for (auto _ : state) {
        repaintView();
        ++frames;
    }
    g_renders = g_view->renderCount() - before;
    g_frames = frames;
    state.counters["renders_per_frame"] = frames ? double(g_renders) / frames : 0.0;
}

// One drag frame as a hand gives it: the pointer's next place reaches the
// view through the drag tracker, the view's drag step moves the 50 selected
// nodes (back and forth by two grid steps a frame, so that every frame
// moves them) and the paint it asks for is made.
void BM_AuditDragFrame50Nodes(benchmark::State& state) {
    showOnTop(g_view);
    AuditGraph& graph = *g_view->shownGraph();
    wxWindow* viewport = g_view->viewport();
    AuditNode* grabbed = nullptr;
    for (const auto& node : graph.nodes())
        if (node->selected) {
            grabbed = node.get();
            break;
        }
    if (!grabbed) {
        state.SkipWithError("nothing is selected");
        return;
    }
    const auto [gx, gy] = grabbed->positionPx();
    const auto [gw, gh] = grabbed->sizePx();
    const wxPoint at = wxPoint(gx + gw / 2, gy + gh / 2) - g_view->scrollOffset();
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetPosition(at);
    press.SetLeftDown(true);
    press.SetEventObject(viewport);
    viewport->GetEventHandler()->ProcessEvent(press);
    vorn::gui::wx::DragEventHandler& tracker = vorn::gui::wx::DragEventHandler::instance();
    wxWindow* top = wxTheApp->GetTopWindow();
    const wxPoint start = viewport->ClientToScreen(at);
    const auto moveTo = [&](const wxPoint& offset) {
        wxMouseEvent motion(wxEVT_MOTION);
        motion.SetPosition(top->ScreenToClient(start + offset));
        motion.SetLeftDown(true);
        motion.SetEventObject(top);
        top->GetEventHandler()->ProcessEvent(motion);
    };
    // The first motion starts the drag.
    moveTo(wxPoint(0, 0));
    if (tracker.handler() != g_view || !tracker.info().started) {
        state.SkipWithError("the press did not start a drag of the selection");
        return;
    }
    const int grid = std::max(1, graph.gridSize);
    const int renders = g_view->renderCount(), partial = g_view->partialRenderCount();
    int step = 0, frames = 0;
    for (auto _ : state) {
        const int k = step++ % 8;
        // Two grid steps: neither the grid nor the other nodes' edges can
        // hold the selection where it was.
        const int offset = 2 * grid * (k <= 4 ? k : 8 - k);
        moveTo(wxPoint(offset, offset / 2));
        viewport->Update();
        ++frames;
    }
    const bool dragging = tracker.handler() == g_view;
    tracker.finishDrag(true);
    graph.moveSelection(0, 0);
    repaintView();
    if (!dragging) {
        state.SkipWithError("the drag ended on its own");
        return;
    }
    state.counters["renders_per_frame"] = frames ? double(g_view->renderCount() - renders) / frames : 0.0;
    state.counters["partial_per_frame"] = frames ? double(g_view->partialRenderCount() - partial) / frames : 0.0;
}

void BM_BlitSameSizeBitmap(benchmark::State& state) {
    showOnTop(g_peer);
    for (auto _ : state) {
        g_peer->Refresh(false);
        g_peer->Update();
    }
    state.counters["paints"] = g_peerPaints;
}

BENCHMARK(BM_AuditFullRepaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AuditDragFrame50Nodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlitSameSizeBitmap)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();
    vorn::gui::wx::registerGuiResources(vorn::gui::wx::resourceCollection());
    (void)vorn::appSettings();

    auto* frame = new wxFrame(nullptr, wxID_ANY, "audit bench");
    g_view = new AuditView(frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_view, 1, wxEXPAND);
    frame->SetSizer(sizer);
    buildGraph(g_view->rootGraph());
    // The module bar takes its strip off the top: the drawing area is made
    // 1920 x 1080 itself.
    bench::showLaidOut(frame, kViewport);
    const wxSize area = g_view->drawingArea()->GetClientSize();
    frame->SetClientSize(frame->GetClientSize() + (kViewport - area));
    bench::settle();
    const wxSize shown = g_view->drawingArea()->GetClientSize();

    auto* peerFrame = new wxFrame(nullptr, wxID_ANY, "audit bench peer");
    g_peer = new wxWindow(peerFrame, wxID_ANY);
    g_peer->SetBackgroundStyle(wxBG_STYLE_PAINT);
    g_peerBitmap = new wxBitmap(shown, 24);
    {
        wxMemoryDC dc(*g_peerBitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(*wxBLACK_PEN);
        for (int x = 0; x < shown.x; x += 16) dc.DrawLine(x, 0, shown.x - x, shown.y);
    }
    g_peer->Bind(wxEVT_PAINT, [](wxPaintEvent&) {
        wxPaintDC dc(g_peer);
        dc.DrawBitmap(*g_peerBitmap, 0, 0, false);
        ++g_peerPaints;
    });
    auto* peerSizer = new wxBoxSizer(wxVERTICAL);
    peerSizer->Add(g_peer, 1, wxEXPAND);
    peerFrame->SetSizer(peerSizer);
    bench::showLaidOut(peerFrame, shown);
    bench::settle();

    std::printf("drawing area %d x %d, peer %d x %d, %zu nodes, %zu edges, %d selected\n", shown.x, shown.y,
                g_peer->GetClientSize().x, g_peer->GetClientSize().y, g_view->shownGraph()->nodes().size(),
                g_view->shownGraph()->edges().size(), g_view->shownGraph()->selectedCount());
    const int result = bench::runWithRatios(
        argc, argv,
        {{"audit graph full repaint (500 nodes, 1,000 edges) vs blitting a bitmap of the same size",
          "BM_AuditFullRepaint", "BM_BlitSameSizeBitmap", 8.0},
         {"audit drag frame (50 nodes moved) vs blitting a bitmap of the same size", "BM_AuditDragFrame50Nodes",
          "BM_BlitSameSizeBitmap", 8.0},
         {"audit graph full repaint vs one 60 Hz frame", "BM_AuditFullRepaint", "", 1.0, bench::kFrameMs},
         {"audit drag frame vs one 60 Hz frame", "BM_AuditDragFrame50Nodes", "", 1.0, bench::kFrameMs},
         // The toolkit's floor under this display: a bare window's paint of
         // the same size. Below a frame, the frame stays the budget.
         {"floor: the bare window's blit vs one 60 Hz frame", "BM_BlitSameSizeBitmap", "", 0, bench::kFrameMs}});
    std::printf("buffer renders per full repaint: %d over %d frames\n", g_renders, g_frames);
    frame->Destroy();
    peerFrame->Destroy();
    wxTheApp->Yield();
    delete g_peerBitmap;
    wxEntryCleanup();
    return result;
}
