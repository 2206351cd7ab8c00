// Converting and comparing calibrations of a definition of 50,000 objects
// (2,000 maps of 16 x 16, 8,000 tables of 16, 40,000 options): the
// conversion into a version with one more breakpoint per map and 500
// renamed options, and the comparison of two calibrations with 1 % of the
// sites changed, each against a plain pass that reads every site of two
// calibrations through the calibration interface and sums them; then the
// comparison with the single items' difference model filled and every cell
// of it read, and a scripted difference column over 10,000 item pairs
// against the predefined "Difference" column.
//   build/bench/conversion_bench

#include "BenchRatios.h"

#include "app/base/conversion/CalScanner.h"
#include "app/base/conversion/CalibrationComparer.h"
#include "app/base/conversion/CalibrationConverter.h"
#include "app/base/conversion/DifferenceModels.h"
#include "app/base/scripting/JScriptContext.h"
#include "app/base/scripting/ScriptEngine.h"
#include "ecu/definition/Option.h"
#include "ecu/definition/Region.h"
#include "ecu/definition/SiteIndex.h"
#include "ecu/definition/Table.h"
#include "ecu/definition/TaggedExtension.h"
#include "ecu/definition/Var.h"
#include "ecu/definition/Vyn.h"
#include "ecu/session/Calibration.h"
#include "ecu/session/DefinitionIdentity.h"
#include "ecu/session/base/EcuIdentity.h"
#include "framework/core/FsPath.h"
#include "framework/core/ModelIndex.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
using vorn::String;
using vorncom::Calibration;
using vorncom::Var;
using vorncom::Vyn;

// Laid back to back, version 1.0 takes 2,000 x 512 + 8,000 x 32 + 40,000 = 1,320,000 bytes and
// version 2.0, with 544 bytes per map, 1,384,000. Both must stay within kSize (1,572,864), so
// check this sum when raising a count.
constexpr int kMaps = 2000;
constexpr int kTables = 8000;
constexpr int kOptions = 40000;
// Divides kOptions to give the renaming step, 40,000 / 500 = 80. It must not exceed kOptions, or
// the step becomes zero and the modulo in makeDefinition divides by it.
constexpr int kRenamed = 500;
constexpr uint32_t kBase = 0x100000;
constexpr uint32_t kSize = 0x180000;

// Builds one version of the definition. The two versions differ in the columns per map and in the
// names of some options; counts, element sizes and order stay the same, so object i of one version
// corresponds to object i of the other.
vorn::RefCountedGuardedPtr<Vyn> makeDefinition(const wchar_t* version, int mapColumns, bool renamed) {
    vorn::RefCountedGuardedPtr<Vyn> d(new Vyn());
    d->setName(String(L"BENCH"));
    d->storeIdentity(vorncom::EcuIdentity::fromNameAndVersion(String(L"BENCH"), String(version)));
    d->regions().append(new vorncom::Region(d.get(), kSize, vorncom::EcuDataRef{kBase, 1, 0},
                                            vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0}, String(L"Main"), 0));
    // Running address of the next object. Each loop advances it by exactly the bytes its object
    // occupies, so objects neither overlap nor leave gaps.
    uint32_t at = kBase;
    for (int i = 0; i < kMaps; ++i) {
        auto* map = static_cast<vorncom::Map*>(
            d->maps().append(new vorncom::Map(d.get(), String(L"Map") + String::number(unsigned(i)), {at, 2, 0})));
        map->xAxis().setCount(mapColumns);
        map->xAxis().setFixedStart(Var(0.0));
        map->xAxis().setFixedOffset(Var(100.0));
        map->yAxis().setCount(16);
        map->yAxis().setFixedStart(Var(0.0));
        map->yAxis().setFixedOffset(Var(10.0));
        map->setMultiplier(Var(0.1));
        map->setFloatingPoint(true);
        // Two bytes per cell: 512 for 16 columns, 544 for 17. The wider maps shift everything
        // behind them, so Map1 sits at kBase + 512 in version 1.0 but at kBase + 544 in 2.0, and
        // only the first map keeps its address.
        at += uint32_t(mapColumns * 16 * 2);
    }
    for (int i = 0; i < kTables; ++i) {
        auto* table = static_cast<vorncom::Table*>(
            d->tables().append(new vorncom::Table(d.get(), String(L"Table") + String::number(unsigned(i)), {at, 2, 0})));
        table->xAxis().setCount(16);
        table->xAxis().setFixedStart(Var(0.0));
        table->xAxis().setFixedOffset(Var(250.0));
        table->setMultiplier(Var(0.5));
        table->setFloatingPoint(true);
        at += 32;
    }
    for (int i = 0; i < kOptions; ++i) {
        // True for options 0, 80, 160 and so on, which makes exactly 500 of the 40,000.
        const bool rename = renamed && i % (kOptions / kRenamed) == 0;
        const String old = String(L"Option") + String::number(unsigned(i));
        auto* option = static_cast<vorncom::Option*>(d->options().append(
            new vorncom::Option(d.get(), rename ? String(L"Renamed") + String::number(unsigned(i)) : old, {at, 1, 0})));
        // The alias is what still ties a renamed option to its former name: Renamed80 carries
        // Option80. Its address has moved as well, so without the alias neither name nor address
        // would match version 1.0.
        if (rename) option->addAlias(old);
        at += 1;
    }
    return d;
}

vorncom::SiteIndex site1(uint32_t i) { return vorncom::SiteIndex(&i, 1); }
vorncom::SiteIndex site2(uint32_t i, uint32_t j) {
    const uint32_t at[2] = {i, j};
    return vorncom::SiteIndex(at, 2);
}

// Every site of every object once, as raw values.
template <class Visit>
void forEverySite(const Vyn& d, Calibration* c, Visit visit) {
    // The order is fixed: maps column by column, then tables, then options. World's constructor
    // numbers the sites by this order, so changing it changes which sites differ between the two
    // calibrations. Version 1.0 yields 512,000 + 128,000 + 40,000 = 680,000 visits.
    for (int i = 0; i < d.maps().count(); ++i) {
        const vorncom::MetaObject* map = d.maps().at(i);
        // The map's dimensions are asked of the axes through the calibration, so 16 and 17 columns
        // both work. The 16 sites per table below are written out and must match the count set in
        // makeDefinition.
        const uint32_t columns = uint32_t(map->axis(0, c)->siteCount(c)), rows = uint32_t(map->axis(1, c)->siteCount(c));
        for (uint32_t x = 0; x < columns; ++x)
            for (uint32_t y = 0; y < rows; ++y) visit(map, site2(x, y));
    }
    for (int i = 0; i < d.tables().count(); ++i) {
        const vorncom::MetaObject* table = d.tables().at(i);
        for (uint32_t x = 0; x < 16; ++x) visit(table, site1(x));
    }
    // An option has no axes, so its single value is addressed with the empty index.
    for (int i = 0; i < d.options().count(); ++i) visit(d.options().at(i), vorncom::SiteIndex::empty());
}

// Members are initialised in the order they are declared, so the definitions must stay above the
// calibrations created from them. Both calibrations belong to version 1.0; version 2.0 serves only
// as the target of the conversion.
struct World {
    vorn::RefCountedGuardedPtr<Vyn> v1 = makeDefinition(L"1.0", 16, false);
    vorn::RefCountedGuardedPtr<Vyn> v2 = makeDefinition(L"2.0", 17, true);
    vorn::RefCountedGuardedPtr<Calibration> first = Calibration::create(v1.get());
    vorn::RefCountedGuardedPtr<Calibration> second = Calibration::create(v1.get());

    World() {
        uint32_t n = 0;
        forEverySite(*v1, first.get(), [&](const vorncom::MetaObject* item, const vorncom::SiteIndex& site) {
            // Values run from 0 to 199, so they also fit the one-byte options. At every hundredth
            // site n * 37 leaves 0 or 100 modulo 200, so the altered value is 1 or 101 and can
            // never wrap round to the original. That gives 6,800 differing sites, 400 of them
            // options.
            const Var value(int((n * 37u) % 200u));
            item->setRaw(value, site, 0x1f, first.get());
            // One site in a hundred differs in the second calibration.
            item->setRaw(n % 100 == 0 ? Var(int((n * 37u + 1) % 200u)) : value, site, 0x1f, second.get());
            ++n;
        });
    }
};

World& world() {
    // Built on the first call and then shared by the rows, which call it ahead of their timed
    // sections. The rows must leave both calibrations unchanged, or later rows would measure
    // different data.
    static World w;
    return w;
}

// Makes 2 x 680,000 reads, since a comparison has to look at both calibrations.
void BM_PlainPass(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        const auto start = Clock::now();
        double sum = 0;
        for (Calibration* c : {w.first.get(), w.second.get()})
            forEverySite(*w.v1, c, [&](const vorncom::MetaObject* item, const vorncom::SiteIndex& site) {
                sum += item->getRaw(site, nullptr, c).toDouble();
            });
        // Without a visible use of the sum the compiler could drop the reads.
        benchmark::DoNotOptimize(sum);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_Convert(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        // A fresh destination per iteration keeps one conversion from finding the results of the
        // one before. It is created before the clock starts, so its cost is not counted.
        vorn::RefCountedGuardedPtr<Calibration> dest = Calibration::create(w.v2.get());
        vorncom::CalibrationConverter converter;
        const auto start = Clock::now();
        converter.convert(dest.get(), w.first.get());
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        // Checked after the time is recorded. The expected number is all 50,000 objects, so a
        // renamed option that found no partner would show up here instead of making the row look
        // faster.
        if (converter.convertedDest.size() != std::size_t(kMaps + kTables + kOptions))
            state.SkipWithError("not every object was converted");
    }
}

void BM_Compare(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        vorncom::CalibrationComparer comparer;
        vorncom::CompareResult result;
        const auto start = Clock::now();
        // The altered calibration comes first and the reference second, the same roles as current
        // and source in BM_CompareAndModel.
        comparer.compare(w.second.get(), w.first.get(), &result, false);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (result.differences.empty()) state.SkipWithError("no differences found");
    }
}

// The time covers the comparison, the filling of the model and the reading of its cells, so this
// row includes all the work of BM_Compare.
void BM_CompareAndModel(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        vorncom::CalibrationComparer comparer;
        vorncom::CompareResult result;
        vorncom::DifferencesContext context;
        context.current = w.second.get();
        context.source = w.first.get();
        const auto start = Clock::now();
        comparer.compare(w.second.get(), w.first.get(), &result, false);
        vorn::RCPtr<vorncom::SingleDifferencesModel> model(new vorncom::SingleDifferencesModel(String(L"Option"), &context));
        // Only items without axes go into the model, which here means the options; differing maps
        // and tables are passed over.
        for (const auto& [current, source] : result.differences)
            if (source->axisCount(w.first.get()) == 0) model->append(current, source);
        std::size_t length = 0;
        const int rows = model->rowCount(vorn::rootIndex());
        // Asks for the display text of three columns in each row, as a view would. Adding up the
        // lengths gives the texts a use.
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < 3; ++c) length += model->text(vorn::ModelIndex(r, c), vorn::DisplayRole).length();
        benchmark::DoNotOptimize(length);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (rows == 0) state.SkipWithError("no differing options");
    }
}

// One column over 10,000 option pairs of the two calibrations.
void runColumn(benchmark::State& state, const wchar_t* script) {
    // Both column rows run through this function, so they differ only in the script and their
    // ratio shows the cost of the longer one.
    World& w = world();
    vorncom::DifferencesContext context;
    context.setColumns({{String(L"column"), String(), String(script)}});
    for (auto _ : state) {
        const auto start = Clock::now();
        std::size_t length = 0;
        String text;
        // Takes the first quarter of the options; the bound must not exceed kOptions.
        for (int i = 0; i < 10000; ++i) {
            const vorncom::ColumnArgument src{w.v1->options().at(i), vorncom::SiteIndex::empty()};
            const vorncom::ColumnArgument dst{w.v1->options().at(i), vorncom::SiteIndex::empty()};
            if (!context.columnText(0, src, dst, text)) state.SkipWithError("the column failed");
            length += text.length();
        }
        benchmark::DoNotOptimize(length);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

void BM_DifferenceColumn(benchmark::State& state) { runColumn(state, L"(src.real - dst.real)"); }
// The value of the last expression depends on the sign of d: 3 gives 'up 3', -3 gives 'down 3',
// and 0 gives the source's own text.
void BM_ScriptColumn(benchmark::State& state) {
    runColumn(state, L"var d = src.real - dst.real; d > 0 ? 'up ' + d : (d < 0 ? 'down ' + (-d) : src.string)");
}

}  // namespace

// The calibration scanner: 1,000 calibration files of a 2,000-object
// definition over a 256 KiB region in a temporary tree, one of which
// matches the calibration looked for; each other file differs in one byte.
constexpr int kScanFiles = 1000;
constexpr int kScanMaps = 2000;
constexpr uint32_t kScanRegion = 256 * 1024;

struct ScanWorld {
    ScanWorld() {
        definition = vorn::RefCountedGuardedPtr<Vyn>(new Vyn());
        definition->setName(String(L"SCAN"));
        definition->storeIdentity(vorncom::EcuIdentity::fromNameAndVersion(String(L"SCAN"), String(L"1.0")));
        definition->regions().append(new vorncom::Region(definition.get(), kScanRegion,
                                                         vorncom::EcuDataRef{kBase, 1, 0},
                                                         vorncom::EcuDataRef{vorncom::kNoEcuAddress, 1, 0},
                                                         String(L"Main"), 0));
        // 262,144 / 2,000 is 131, rounded down to 130 so that the two-byte cells stay on even
        // offsets. The maps then cover 260,000 bytes and the end of the region belongs to none.
        const uint32_t mapBytes = kScanRegion / kScanMaps / 2 * 2;
        for (int i = 0; i < kScanMaps; ++i) {
            auto* map = static_cast<vorncom::Map*>(definition->maps().append(new vorncom::Map(
                definition.get(), String(L"Map") + String::number(unsigned(i)), {kBase + uint32_t(i) * mapBytes, 2, 0})));
            // 130 / 2 / 4 gives 16 columns, so with 4 rows a map uses 128 of its 130 bytes.
            map->xAxis().setCount(int(mapBytes / 2 / 4));
            map->yAxis().setCount(4);
        }
        looked = Calibration::create(definition.get());
        std::vector<uint8_t> bytes(kScanRegion);
        // The i / 251 term shifts the pattern as it goes on; i * 7 alone would repeat every 256
        // bytes.
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + i / 251);
        looked->writeWithState(vorncom::EcuDataRef{kBase, kScanRegion, 0}, bytes.data(), nullptr, 1);
        // The clock count in the name keeps the folders of separate runs apart.
        folder = std::filesystem::temp_directory_path() /
                 ("calvix-scan-bench-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
        std::filesystem::create_directories(folder);
        // The scanner lists only files named for the definition's version.
        const String extension =
            vorncom::taggedExtensionFor(vorncom::definitionIdentity(definition.get()), String(L"ZolTune"));
        for (int f = 0; f < kScanFiles; ++f) {
            vorn::RefCountedGuardedPtr<Calibration> copy = Calibration::create(definition.get());
            copy->copyFrom(*looked);
            // File 500 stays an exact copy and is the one match.
            if (f != kScanFiles / 2) {
                // Adding one always changes the byte, even 255, which wraps to 0. For file 1 the
                // offset is 97 and 167 becomes 168. Offsets reach at most 999 * 97 = 96,903, so
                // each file differs at a place of its own.
                uint8_t changed = uint8_t(bytes[size_t(f) * 97 % kScanRegion] + 1);
                // The remainder is taken before kBase is added, so this address names the same
                // offset as the index into bytes above.
                copy->writeWithState(vorncom::EcuDataRef{kBase + uint32_t(f) * 97 % kScanRegion, 1, 0}, &changed,
                                     nullptr, 1);
            }
            const std::filesystem::path file =
                folder / vorn::toFsPath(String(("cal" + std::to_string(f) + ".").c_str()) + extension);
            copy->save(vorn::fromFsPath(file));
            files.push_back(file);
        }
    }
    // Runs at program exit, because the object is a function's static. The error_code form reports
    // a failed removal without throwing, which a destructor must not do.
    ~ScanWorld() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
    vorn::RefCountedGuardedPtr<Vyn> definition;
    vorn::RefCountedGuardedPtr<Calibration> looked;
    std::filesystem::path folder;
    std::vector<std::filesystem::path> files;
};

ScanWorld& scanWorld() {
    static ScanWorld w;
    return w;
}

// The floor: every file's bytes read once.
void BM_ReadScanFiles(benchmark::State& state) {
    ScanWorld& w = scanWorld();
    std::vector<char> buffer;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::size_t total = 0;
        for (const std::filesystem::path& file : w.files) {
            // Opening at the end lets tellg return the file's size; the seek back to the start
            // must come before the read.
            std::ifstream in(file, std::ios::binary | std::ios::ate);
            buffer.resize(std::size_t(in.tellg()));
            in.seekg(0);
            in.read(buffer.data(), std::streamsize(buffer.size()));
            total += std::size_t(in.gcount());
        }
        benchmark::DoNotOptimize(total);
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}

// Time runs from constructing the scanner until it reports that it is done. The polling sleep adds
// its 200 microseconds or a little more at the end, which is small against a scan of 1,000 files;
// stopping is not counted.
void BM_ScanFolder(benchmark::State& state) {
    ScanWorld& w = scanWorld();
    for (auto _ : state) {
        const auto start = Clock::now();
        vorncom::CalScanner scanner;
        scanner.start(vorn::fromFsPath(w.folder), false,
                      vorn::RefCountedGuardedPtr<vorncom::ICalibration>(w.looked.get()));
        while (!scanner.isDone()) std::this_thread::sleep_for(std::chrono::microseconds(200));
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        scanner.stop();
    }
}

// These rows report the time given to SetIterationTime, so each must set it once per iteration.
// The count is fixed at three because a single iteration is already long.
BENCHMARK(BM_ReadScanFiles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ScanFolder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Convert)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Compare)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_CompareAndModel)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_DifferenceColumn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ScriptColumn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The script platform must be up before a column row runs and is taken down in the reverse order,
// context maker first. The status is therefore held until the cleanup is done. Rows are paired by
// name as text, so renaming a benchmark function means changing its entry here too.
int main(int argc, char** argv) {
    // The difference columns run on V8 with the program's kind of context.
    jscript::initScriptPlatform();
    jscript::setContextMaker(jscript::applicationContextMaker());
    const int status = bench::runWithRatios(
        argc, argv,
        {{"convert 50,000 objects to the next version / plain pass", "BM_Convert", "BM_PlainPass", 5},
         {"compare two calibrations, 1 % changed / plain pass", "BM_Compare", "BM_PlainPass", 3},
         {"compare and fill the single difference model / plain pass", "BM_CompareAndModel", "BM_PlainPass", 3},
         {"script column over 10,000 items / \"Difference\" column", "BM_ScriptColumn", "BM_DifferenceColumn", 10},
         {"scan 1,000 calibration files of 256 KiB / reading their bytes", "BM_ScanFolder", "BM_ReadScanFiles", 3}});
    jscript::setContextMaker({});
    jscript::shutdownScriptPlatform();
    return status;
}
