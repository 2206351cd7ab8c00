// The file list grid over a folder of 100,000 files: from the request to the
// first painted rows, sorting by name and by size (the first size sort reads
// every file's status), and the re-listing after one file changed on disk
// (the folder watcher's notice, the worker's listing and the swap). The
// desktop's own listers over the same folder run in the same program as the
// yardstick: "ls -f | wc -l" (names only) and "ls -l" (names and status).
//   xvfb-run -a build/bench/file_browser_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/core/FsPath.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/files/FileGrids.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <functional>

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 100000;
std::string g_folder;
std::string g_empty;  // an empty folder to switch away to
wxFrame* g_frame = nullptr;
vorn::gui::wx::FileListGrid* g_grid = nullptr;
int g_listings = 0;

bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        wxTheApp->Yield(true);
        if (!done()) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

void paint() {
    g_grid->viewport()->Refresh();
    g_grid->viewport()->Update();
}

int rows() { return g_grid->fileModel().rowCount(vorn::invalidIndex()); }

void BM_FileListFirstPaintedRows(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_grid->setFolder(vorn::ShellPath(vorn::fromNativePath(g_empty)));
        waitFor([] { return rows() == 0; });
        state.ResumeTiming();
        g_grid->setFolder(vorn::ShellPath(vorn::fromNativePath(g_folder)));
        if (!waitFor([] { return rows() == kFiles; })) state.SkipWithError("the listing did not arrive");
        paint();
    }
}

void sortBy(benchmark::State& state, int column) {
    int turn = 0;
    for (auto _ : state) {
        g_grid->sortProxy().setSort(column, (turn++ % 2) ? vorn::SortDescending : vorn::SortAscending);
        g_grid->sortProxy().rowCount(vorn::invalidIndex());
        paint();
    }
}

void BM_FileListSortByName(benchmark::State& state) { sortBy(state, 0); }
void BM_FileListSortBySize(benchmark::State& state) { sortBy(state, 1); }

void BM_FileListRelistAfterOneChange(benchmark::State& state) {
    int n = 0;
    for (auto _ : state) {
        const int before = g_listings;
        const std::string file = g_folder + "/f" + std::to_string(n++ % kFiles);
        const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND);
        if (fd >= 0) {
            (void)::write(fd, "x", 1);
            ::close(fd);
        }
        if (!waitFor([before] { return g_listings > before; })) state.SkipWithError("no re-listing");
        paint();
    }
}

void runShell(benchmark::State& state, const std::string& command) {
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) state.SkipWithError(command.c_str());
}

void BM_PeerLsNames(benchmark::State& state) { runShell(state, "ls -f '" + g_folder + "' | wc -l > /dev/null"); }
void BM_PeerLsLong(benchmark::State& state) { runShell(state, "ls -l '" + g_folder + "' > /dev/null"); }

BENCHMARK(BM_FileListFirstPaintedRows)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PeerLsNames)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FileListSortByName)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_FileListSortBySize)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_PeerLsLong)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FileListRelistAfterOneChange)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    char pattern[] = "/tmp/calvix-file-bench-XXXXXX";
    if (!::mkdtemp(pattern)) return 1;
    g_folder = pattern;
    char emptyPattern[] = "/tmp/calvix-file-bench-empty-XXXXXX";
    if (!::mkdtemp(emptyPattern)) return 1;
    g_empty = emptyPattern;
    for (int i = 0; i < kFiles; ++i) {
        const std::string file = g_folder + "/f" + std::to_string(i);
        const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY, 0644);
        if (fd < 0) return 1;
        // Sizes spread over a range so that the size sort has work to do.
        if (::ftruncate(fd, static_cast<off_t>((static_cast<long>(i) * 7919) % 1000003 + 1)) != 0) return 1;
        ::close(fd);
    }
    if (!bench::startBareApp(argv)) return 1;
    vorn::gui::wx::installColourServices();
    g_frame = new wxFrame(nullptr, wxID_ANY, "file browser bench");
    g_grid = new vorn::gui::wx::FileListGrid(g_frame);
    g_grid->fileModel().setMode(vorn::gui::wx::FilesAndFolders);
    g_grid->fileModel().layoutChanged->connect([] { ++g_listings; });
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_grid, 1, wxEXPAND);
    g_frame->SetSizer(sizer);
    bench::showLaidOut(g_frame, wxSize(1280, 800));
    const int result = bench::runWithRatios(
        argc, argv,
        {{"request to first painted rows / ls -f | wc -l", "BM_FileListFirstPaintedRows", "BM_PeerLsNames", 0},
         {"sort by size / ls -l", "BM_FileListSortBySize", "BM_PeerLsLong", 0}});
    g_frame->Destroy();
    wxEntryCleanup();
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    fs::remove_all(g_empty, ec);
    return result;
}
