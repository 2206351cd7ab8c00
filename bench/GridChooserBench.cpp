// Grid-bound choosers. Auto-complete over 100,000 items: one keystroke
// filters the list and shows the popup (painted before the step returns),
// against a bare lower-case-and-find loop over the same texts. A selector
// strip of 256 cells hovered cell by cell, and a bitmap-renderer column of
// 10,000 rows scrolled row by row and hovered, each step repainted at once,
// against the same grid drawing text only and a plain window repainted as
// often. Needs a display:
//   xvfb-run -a build/bench/grid_chooser_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/core/StandardItemModel.h"
#include "framework/gui/controls/AutoCompleteHandler.h"
#include "framework/gui/controls/ItemSelectorStrip.h"
#include "framework/gui/grids/AbstractModelGrid.h"
#include "framework/gui/grids/BitmapGridCellRenderer.h"
#include "framework/gui/grids/TransientFrame.h"
#include "framework/gui/shell/App.h"

#include <benchmark/benchmark.h>

#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <vector>

namespace {

using namespace vorn;
using namespace vorn::gui::wx;

constexpr int kItems = 100000;
// Must not exceed kItems: the grid rows take their captions from the first kRows entries of the
// same text list.
constexpr int kRows = 10000;
constexpr int kCells = 256;

// The remainders vary both ends of the caption: 21 divides by 3 and 7 and gives "Lambda channel 21
// Map", while 22 gives "Engine channel 22 value". A third of the items therefore match "lambda",
// and longer typed texts narrow that set.
String itemText(int i) {
    return String(wxString::Format("%s channel %d %s", i % 3 ? "Engine" : "Lambda", i, i % 7 ? "value" : "Map"));
}

wxBitmap solid(const wxColour& colour) {
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// ProcessEvent runs the handlers before it returns, without the event queue, so a caller can
// follow with Update() and have the resulting repaint inside the same timed step. The coordinates
// are relative to the window itself.
void sendMouse(wxWindow* window, wxEventType type, int x, int y) {
    wxMouseEvent event(type);
    event.m_x = x;
    event.m_y = y;
    event.SetEventObject(window);
    window->GetEventHandler()->ProcessEvent(event);
}

// One window with all the controls, shared by the benchmarks. The controls are children of the
// frame, while the two models and the texts are plain members that live as long as the scene.
struct Scene {
    Scene() {
        frame = bench::sceneFrame(wxSize(900, 700));
        field = new wxTextCtrl(frame, wxID_ANY, "", wxPoint(10, 10), wxSize(300, -1));
        for (int i = 0; i < kItems; ++i) {
            texts.push_back(itemText(i));
            items.insert(i, StandardModelItemPtr(new StandardModelItem(texts.back(), 7)));
        }
        complete = new AutoCompleteHandler(field);
        complete->setModel(&items);

        strip = new ItemSelectorStrip(frame);
        std::vector<ItemSelectorStrip::Item> cells(kCells);
        for (int i = 0; i < kCells; ++i) {
            cells[size_t(i)].label = String(wxString::Format("%d", i));
            cells[size_t(i)].selected = i % 3 == 0;
        }
        strip->addItems(cells);
        strip->SetPosition(wxPoint(0, 60));

        const wxBitmap icons[3] = {solid(*wxRED), solid(*wxBLUE), solid(*wxGREEN)};
        // Three bitmaps serve all rows in turn, so neighbouring rows differ in colour: rows 0, 1,
        // 2 are red, blue, green, and row 3 is red again.
        for (int i = 0; i < kRows; ++i) {
            StandardModelItemPtr item(new StandardModelItem(texts[size_t(i)], 7));
            item->setIcon(icons[i % 3]);
            rows.insert(i, item);
        }
        bitmapGrid = makeGrid(wxPoint(10, 120));
        bitmapGrid->setDefaultRenderer(new BitmapGridCellRenderer(16), true);
        // Both grids share the rows model, size and settings, which leaves the renderer as the
        // difference between them. The first ends at x = 410 and this one starts at 450, so
        // neither covers the other.
        textGrid = makeGrid(wxPoint(450, 120));

        plain = bench::plainWindow(frame, wxPoint(10, 560), &plainShade);
        frame->Show();
        // Lets the pending show and layout events run here, before a timed loop starts.
        wxYield();
    }
    ModelGrid* makeGrid(const wxPoint& at) {
        auto* grid = new ModelGrid(frame, long(wxVSCROLL | wxBORDER_SIMPLE));
        // scrollRows and hoverRows compute their pixel positions from this height of 20, so a
        // change here has to be made there too.
        grid->setDefaultRowHeight(20.0f);
        grid->setSelectionUnit(1);
        grid->setTrackHotCell(true);
        grid->setModel(&rows);
        grid->SetSize(at.x, at.y, 400, 420);
        return grid;
    }
    wxFrame* frame;
    wxTextCtrl* field;
    StandardItemModel items;
    StandardItemModel rows;
    AutoCompleteHandler* complete;
    ItemSelectorStrip* strip;
    ModelGrid* bitmapGrid;
    ModelGrid* textGrid;
    wxWindow* plain;
    // The plain window is given the address of this byte, and BM_PlainWindowRepaint passes the
    // same byte to repaintPlain.
    unsigned char plainShade = 0;
    std::vector<String> texts;
};

// Built on the first call, which comes from a benchmark and thus after main has started the
// toolkit; a namespace-scope object would create windows too early. The benchmarks call it ahead
// of their loops, so the construction is not timed.
Scene& scene() {
    static Scene s;
    return s;
}

// What a user types, one keystroke at a time, then erases.
const char* const kTyping[] = {"l", "la", "lam", "lamb", "lambda", "lambda c", "lambda ch", "lambda cha",
                               "lambda chan", "lambda chann", "lambda channel 9", "lambda channel 99"};

void BM_AutoCompleteKeystroke(benchmark::State& state) {
    Scene& s = scene();
    const wxRect anchor = s.field->GetScreenRect();
    size_t step = 0;
    for (auto _ : state) {
        // The index wraps: after the twelfth text, "lambda channel 99", the next step starts over
        // with "l", the widest match.
        s.complete->show(String(kTyping[step++ % std::size(kTyping)]), anchor);
        if (TransientFrame* popup = s.complete->popup()) popup->Update();
    }
    // Closed after the loop, so the popup does not stay up during the benchmarks that follow.
    s.complete->close();
}
BENCHMARK(BM_AutoCompleteKeystroke)->Unit(benchmark::kMillisecond);

// The yardstick: the same texts lower-cased and searched for the typed text.
void BM_BareSubstringFilter(benchmark::State& state) {
    Scene& s = scene();
    size_t step = 0;
    std::vector<int> found;
    for (auto _ : state) {
        const String typed = String(kTyping[step++ % std::size(kTyping)]).Lower();
        // clear() keeps the capacity, so later passes rarely allocate for the result.
        found.clear();
        for (int i = 0; i < int(s.texts.size()); ++i)
            if (s.texts[size_t(i)].Lower().find(typed) != String::npos) found.push_back(i);
        benchmark::DoNotOptimize(found.data());
    }
}
BENCHMARK(BM_BareSubstringFilter)->Unit(benchmark::kMillisecond);

void BM_StripHoverRepaint(benchmark::State& state) {
    Scene& s = scene();
    const int cell = s.strip->cellWidth();
    // Counts whole cells in view: a width of 100 with cells of 40 gives 2. The lower bound of 1
    // keeps the modulo below from dividing by zero when the strip is narrower than a cell.
    const int visible = std::max(1, s.strip->GetClientSize().x / cell);
    int i = 0;
    for (auto _ : state) {
        // Aims at the middle of a cell; with cells of 40 the x values run 20, 60, 100 and so on.
        sendMouse(s.strip, wxEVT_MOTION, (i++ % visible) * cell + cell / 2, 5);
        s.strip->Update();
    }
    state.counters["repaints/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StripHoverRepaint)->Unit(benchmark::kMicrosecond);

void scrollRows(benchmark::State& state, ModelGrid* grid) {
    int row = 0;
    for (auto _ : state) {
        // Cycles through 0 to 9969. Stopping 30 rows short of the end leaves more rows below the
        // top one than the 420-pixel grid can show, so each step really moves the content.
        row = (row + 1) % (kRows - 30);
        int x = 0, y = 0;
        // Read only to keep the horizontal offset; y is replaced by the new row's position.
        grid->scrollPosition(x, y);
        grid->scrollTo(x, row * 20);
        grid->viewport()->Update();
    }
    state.counters["repaints/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BitmapColumnScroll(benchmark::State& state) { scrollRows(state, scene().bitmapGrid); }
BENCHMARK(BM_BitmapColumnScroll)->Unit(benchmark::kMicrosecond);

void BM_TextColumnScroll(benchmark::State& state) { scrollRows(state, scene().textGrid); }
BENCHMARK(BM_TextColumnScroll)->Unit(benchmark::kMicrosecond);

void hoverRows(benchmark::State& state, ModelGrid* grid) {
    int i = 0;
    for (auto _ : state) {
        // y runs 10, 30, up to 390, the middles of twenty 20-pixel rows, then returns to 10, so
        // each event lands on another row than the last.
        sendMouse(grid->viewport(), wxEVT_MOTION, 40, (i++ % 20) * 20 + 10);
        grid->viewport()->Update();
    }
    state.counters["repaints/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_BitmapColumnHover(benchmark::State& state) { hoverRows(state, scene().bitmapGrid); }
BENCHMARK(BM_BitmapColumnHover)->Unit(benchmark::kMicrosecond);

void BM_TextColumnHover(benchmark::State& state) { hoverRows(state, scene().textGrid); }
BENCHMARK(BM_TextColumnHover)->Unit(benchmark::kMicrosecond);

void BM_PlainWindowRepaint(benchmark::State& state) {
    Scene& s = scene();
    bench::repaintPlain(state, s.plain, s.plainShade);
}
BENCHMARK(BM_PlainWindowRepaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Has to precede the first scene() call, which creates windows; on failure no benchmark runs.
    if (!bench::startToolkit(new App, "grid_chooser_bench", " needs a display (xvfb-run -a)")) return 1;
    wxInitAllImageHandlers();
    // Each entry holds a label, the measured benchmark and its yardstick. The names are strings
    // that must match the functions registered with BENCHMARK, so renaming one means editing it
    // here as well.
    const int result = bench::runWithRatios(
        argc, argv,
        {{"auto-complete keystroke over 100,000", "BM_AutoCompleteKeystroke", "BM_BareSubstringFilter"},
         {"strip of 256 hovered", "BM_StripHoverRepaint", "BM_PlainWindowRepaint"},
         {"bitmap column scrolled", "BM_BitmapColumnScroll", "BM_TextColumnScroll"},
         {"bitmap column hovered", "BM_BitmapColumnHover", "BM_TextColumnHover"}});
    wxEntryCleanup();
    return result;
}
