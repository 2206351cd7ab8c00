// 300 actions shown in a menu bar of ten menus, five AUI tool bars of 60
// tools and three popup menus of 100 items: the time of one full update
// (every action's appearance re-applied, accelerator tables rebuilt, tool
// bars realized) against a state-only update (every action's enabled state
// toggled); and the painting of a 60-tool bar by the framework's art against
// the toolkit's generic art. Needs a display:
//   xvfb-run -a build/bench/action_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/gui/controls/AuiToolBar.h"
#include "framework/gui/controls/Menu.h"
#include "framework/gui/shell/App.h"

#include <benchmark/benchmark.h>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>

#include <memory>
#include <vector>

namespace {

using namespace vorn::gui::wx;

constexpr int kActions = 300;
constexpr int kToolbars = 5;
constexpr int kToolsPerBar = 60;

wxBitmap squareBitmap(int size, unsigned char shade) {
    wxImage image(size, size);
    image.SetRGB(wxRect(0, 0, size, size), shade, 128, 255 - shade);
    image.InitAlpha();
    return wxBitmap(image);
}

// The frame with its menus and tool bars, built once.
struct Scene {
    Scene() {
        frame = bench::sceneFrame(wxSize(1200, 800));
        attachActionHandler(frame);
        auto* bar = new MenuBar();
        for (int i = 0; i < kActions; ++i) {
            auto action = std::make_unique<Action>();
            wxString label = wxString::Format("Command &%d", i);
            if (i % 3 == 0) label += wxString::Format("\tCtrl+Shift+%c", 'A' + i % 26);
            action->set(frame, label, "Status text", Icon(squareBitmap(16, (unsigned char)(i % 256))));
            if (i % 7 == 0) action->setCheckable();
            actions.push_back(std::move(action));
        }
        for (int m = 0; m < 10; ++m) {
            auto* menu = new MenuPopup();
            for (int i = m * 30; i < m * 30 + 30; ++i) actions[size_t(i)]->appendTo(*menu);
            bar->Append(menu, wxString::Format("Menu &%d", m));
        }
        frame->SetMenuBar(bar);
        for (int p = 0; p < 3; ++p) {
            popups.push_back(std::make_unique<MenuPopup>());
            for (int i = p * 100; i < p * 100 + 100; ++i) actions[size_t(i)]->appendTo(*popups.back());
        }
        for (int t = 0; t < kToolbars; ++t) {
            auto* toolbar = new AuiToolBar(frame, wxAUI_TB_PLAIN_BACKGROUND);
            toolbar->SetArtProvider(new AuiToolbarArt);
            for (int i = t * kToolsPerBar; i < t * kToolsPerBar + kToolsPerBar; ++i) actions[size_t(i)]->addTo(*toolbar);
            toolbars.push_back(toolbar);
        }
        frame->Show();
        ActionHandler::instance().update();
    }

    wxFrame* frame;
    std::vector<std::unique_ptr<Action>> actions;
    std::vector<std::unique_ptr<MenuPopup>> popups;
    std::vector<AuiToolBar*> toolbars;
};

// Kept to the end of the process: the toolkit is gone before static objects.
Scene& scene() {
    static Scene* s = new Scene;
    return *s;
}

void BM_FullUpdate(benchmark::State& state) {
    Scene& s = scene();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (size_t i = 0; i < s.actions.size(); ++i)
            s.actions[i]->setStatusText(wxString::Format("Status %d", round));
        ActionHandler::instance().update();
    }
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_FullUpdate)->Unit(benchmark::kMillisecond);

void BM_StateUpdate(benchmark::State& state) {
    Scene& s = scene();
    bool enabled = true;
    for (auto _ : state) {
        enabled = !enabled;
        for (auto& action : s.actions) action->setEnabled(enabled);
        ActionHandler::instance().update();
    }
    state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_StateUpdate)->Unit(benchmark::kMillisecond);

// Everything the tool bar's paint handler draws, into a memory DC.
template <class Art>
void paintToolbar(benchmark::State& state) {
    Scene& s = scene();
    AuiToolBar* toolbar = s.toolbars.front();
    Art art;
    const wxSize size(std::max(toolbar->GetClientSize().x, 60 * 40), std::max(toolbar->GetClientSize().y, 40));
    wxBitmap canvas(size, 24);
    wxMemoryDC dc(canvas);
    for (auto _ : state) {
        art.DrawPlainBackground(dc, toolbar, wxRect(wxPoint(0, 0), size));
        for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
            wxAuiToolBarItem* item = toolbar->FindToolByIndex(int(i));
            art.DrawButton(dc, toolbar, *item, toolbar->GetToolRect(item->GetId()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kToolsPerBar);
}

void BM_ToolbarPaint(benchmark::State& state) { paintToolbar<AuiToolbarArt>(state); }
BENCHMARK(BM_ToolbarPaint)->Unit(benchmark::kMicrosecond);

void BM_ToolbarPaintGenericArt(benchmark::State& state) { paintToolbar<wxAuiGenericToolBarArt>(state); }
BENCHMARK(BM_ToolbarPaintGenericArt)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startToolkit(new App, "action_bench", " needs a display (xvfb-run -a)")) return 1;
    const int result = bench::runWithRatios(
        argc, argv,
        {{"state-only update of 300 actions / full update", "BM_StateUpdate", "BM_FullUpdate", 0},
         {"60-tool bar painted / toolkit's generic art", "BM_ToolbarPaint", "BM_ToolbarPaintGenericArt", 0}});
    wxEntryCleanup();
    return result;
}
