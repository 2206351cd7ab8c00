// 200 SVG icons (the framework's drawings, each turned, recoloured and
// regrouped into a variant of its own) parsed and drawn at the six scale
// percents: the time per icon for the first drawing, with the parse, and for
// a drawing asked again at the same percent, which the source hands out
// from its cache.
//   build/bench/icon_bench
#include "framework/gui/controls/Icon.h"
#include "framework/gui/controls/IconSources.h"
#include "framework/gui/svg/SvgDocument.h"

#include <benchmark/benchmark.h>

#include <wx/init.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int kIcons = 200;
constexpr int kPercents[] = {100, 125, 150, 200, 300, 400};

std::vector<std::string> makeIcons() {
    std::vector<std::string> drawings;
    for (const auto& entry : std::filesystem::directory_iterator(CALVIX_ICON_DIR)) {
        if (entry.path().extension() != ".svg") continue;
        std::ifstream in(entry.path());
        std::ostringstream text;
        text << in.rdbuf();
        drawings.push_back(text.str());
    }
    std::vector<std::string> icons;
    for (int i = 0; i < kIcons; ++i) {
        std::string svg = drawings[std::size_t(i) % drawings.size()];
        // Each variant is turned and tinted by a group of its own.
        const std::size_t open = svg.find('>', svg.find("<svg")) + 1;
        const std::size_t close = svg.rfind("</svg>");
        svg = svg.substr(0, open) + "<g transform=\"rotate(" + std::to_string(i * 7 % 360) +
              " 8 8)\" fill-opacity=\"0.9\">" + svg.substr(open, close - open) + "</g></svg>";
        icons.push_back(svg);
    }
    return icons;
}

const std::vector<std::string>& icons() {
    static const std::vector<std::string> all = makeIcons();
    return all;
}

vorn::gui::wx::IconSourcePtr source(const std::string& text) {
    auto document = std::make_unique<agg::svg::document>();
    document->parse(text);
    return std::make_shared<vorn::gui::wx::IconSourceSvg>(std::move(document), 16);
}

void BM_ParseIcon(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : icons()) {
            agg::svg::document document;
            document.parse(text);
            benchmark::DoNotOptimize(document);
        }
    state.SetItemsProcessed(state.iterations() * kIcons);
}
BENCHMARK(BM_ParseIcon)->Unit(benchmark::kMicrosecond);

// Parse and first drawing at one percent.
void BM_FirstRender(benchmark::State& state) {
    const int percent = int(state.range(0));
    for (auto _ : state)
        for (const std::string& text : icons()) benchmark::DoNotOptimize(source(text)->createBitmap(percent));
    state.SetItemsProcessed(state.iterations() * kIcons);
}
BENCHMARK(BM_FirstRender)->ArgName("percent")->Arg(100)->Arg(125)->Arg(150)->Arg(200)->Arg(300)->Arg(400)
    ->Unit(benchmark::kMicrosecond);

// All six percents of every icon, as a bundle for menus asks for them.
void BM_FirstRenderSixScales(benchmark::State& state) {
    for (auto _ : state)
        for (const std::string& text : icons()) {
            const auto s = source(text);
            for (int percent : kPercents) benchmark::DoNotOptimize(s->createBitmap(percent));
        }
    state.SetItemsProcessed(state.iterations() * kIcons);
}
BENCHMARK(BM_FirstRenderSixScales)->Unit(benchmark::kMicrosecond);

// The same percent again: the remembered bitmap, shared.
void BM_CachedRender(benchmark::State& state) {
    const int percent = int(state.range(0));
    std::vector<vorn::gui::wx::IconSourcePtr> sources;
    for (const std::string& text : icons()) {
        sources.push_back(source(text));
        sources.back()->createBitmap(percent);
    }
    for (auto _ : state)
        for (const auto& s : sources) benchmark::DoNotOptimize(s->createBitmap(percent));
    state.SetItemsProcessed(state.iterations() * kIcons);
}
BENCHMARK(BM_CachedRender)->ArgName("percent")->Arg(100)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    wxInitializer toolkit;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
