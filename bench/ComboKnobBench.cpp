// A ComboBox of 10,000 items: its best size against the native combo box's
// (both measure every item), a first-letter search that wraps round the whole
// list and a closest-item search against a bare loop over the same texts,
// and opening and closing its popup. A knob dragged by mouse moves, each
// move repainted at once, against a plain window filled and repainted as
// often. Needs a display:
//   xvfb-run -a build/bench/combo_knob_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/core/ModelProxyHide.h"
#include "framework/gui/controls/ComboBox.h"
#include "framework/gui/controls/Knob.h"
#include "framework/gui/shell/App.h"

#include <benchmark/benchmark.h>

#include <wx/combobox.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cstdio>
#include <vector>

namespace {

using namespace vorn::gui::wx;

constexpr int kItems = 10000;

vorn::String itemText(int i) {
    // Words of varied lengths; the first letters spread over A..Y, none is Z.
    return vorn::String(wxString::Format("%c%s channel %d value", 'A' + i % 25, i % 3 ? "lpha" : "ngine", i));
}

struct Scene {
    Scene() {
        frame = bench::sceneFrame(wxSize(800, 600));
        combo = new ComboBox(frame, wxCB_READONLY);
        native = new wxComboBox(frame, wxID_ANY, wxString(), wxPoint(0, 60), wxDefaultSize, 0, nullptr,
                                wxCB_READONLY);
        wxArrayString all;
        for (int i = 0; i < kItems; ++i) {
            texts.push_back(itemText(i));
            combo->Append(texts.back());
            all.Add(texts.back());
        }
        native->Append(all);
        combo->SetSize(10, 10, 300, -1);
        knob = new Knob(frame);
        knob->SetSize(10, 120, 64, 64);
        plain = bench::plainWindow(frame, wxPoint(100, 120), &plainShade);
        frame->Show();
        wxYield();
    }
    wxFrame* frame;
    ComboBox* combo;
    wxComboBox* native;
    Knob* knob;
    wxWindow* plain;
    unsigned char plainShade = 0;
    std::vector<vorn::String> texts;
};

Scene& scene() {
    static Scene s;
    return s;
}

void BM_ComboBestSize(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) benchmark::DoNotOptimize(s.combo->computeBestSize());
}
BENCHMARK(BM_ComboBestSize)->Unit(benchmark::kMillisecond);

void BM_NativeBestSize(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.native->InvalidateBestSize();
        benchmark::DoNotOptimize(s.native->GetBestSize());
    }
}
BENCHMARK(BM_NativeBestSize)->Unit(benchmark::kMillisecond);

// 'Z' begins no item: the search goes round the whole list and then falls
// back to the closest item.
void BM_ComboFirstLetterMiss(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.combo->SetSelection(0);
        wxKeyEvent key(wxEVT_KEY_DOWN);
        key.m_keyCode = 'Z';
        key.SetEventObject(s.combo);
        s.combo->GetEventHandler()->ProcessEvent(key);
    }
}
BENCHMARK(BM_ComboFirstLetterMiss)->Unit(benchmark::kMillisecond);

void BM_ComboClosestItem(benchmark::State& state) {
    Scene& s = scene();
    const vorn::String wanted(L"Engine chanel 9999");
    for (auto _ : state) benchmark::DoNotOptimize(s.combo->closestItem(wanted));
}
BENCHMARK(BM_ComboClosestItem)->Unit(benchmark::kMillisecond);

// The yardstick of both searches: the edit distance to every whole text.
void BM_BareEditDistanceLoop(benchmark::State& state) {
    Scene& s = scene();
    const vorn::String wanted(L"Engine chanel 9999");
    for (auto _ : state) {
        int best = -1, bestDistance = 0;
        for (int i = 0; i < int(s.texts.size()); ++i) {
            const int d = AutoCompleteList::editDistance(wanted, s.texts[size_t(i)]);
            if (best < 0 || d < bestDistance) {
                best = i;
                bestDistance = d;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_BareEditDistanceLoop)->Unit(benchmark::kMillisecond);

void BM_ComboOpenPopup(benchmark::State& state) {
    Scene& s = scene();
    for (auto _ : state) {
        s.combo->ShowPopup();
        wxYield();
        s.combo->HidePopup();
        wxYield();
    }
}
BENCHMARK(BM_ComboOpenPopup)->Unit(benchmark::kMillisecond);

void sendMouse(wxWindow* window, wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// One drag move: the knob turns and repaints before the move returns.
void BM_KnobDragRepaint(benchmark::State& state) {
    Scene& s = scene();
    sendMouse(s.knob, wxEVT_LEFT_DOWN, 32, 32);
    int direction = 1;
    for (auto _ : state) {
        if (s.knob->position() >= 1.0) direction = -1;
        if (s.knob->position() <= 0.0) direction = 1;
        sendMouse(s.knob, wxEVT_MOTION, 32, 32 - direction);
    }
    sendMouse(s.knob, wxEVT_LEFT_UP, 32, 32);
    state.counters["repaints/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_KnobDragRepaint)->Unit(benchmark::kMicrosecond);

void BM_PlainWindowRepaint(benchmark::State& state) {
    Scene& s = scene();
    bench::repaintPlain(state, s.plain, s.plainShade);
}
BENCHMARK(BM_PlainWindowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startToolkit(new App, "combo_knob_bench", " needs a display (xvfb-run -a)")) return 1;
    const int result = bench::runWithRatios(
        argc, argv,
        {{"best size of 10,000 items", "BM_ComboBestSize", "BM_NativeBestSize"},
         {"closest item of 10,000", "BM_ComboClosestItem", "BM_BareEditDistanceLoop"},
         {"first-letter miss of 10,000", "BM_ComboFirstLetterMiss", "BM_BareEditDistanceLoop"},
         {"knob drag move with repaint", "BM_KnobDragRepaint", "BM_PlainWindowRepaint"}});
    wxEntryCleanup();
    return result;
}
