// The user's shortcut file as the program reads it at start-up: an
// "actions.xml" written by the shortcut model itself that gives every
// command of the model's categories a new key, read through the command
// table of a shown main frame (AppActions::loadShortcuts: the model built
// over the table, the file read, the keys applied to the commands, then to
// the menus, tool bars and accelerator tables), against the framework's XML
// reader parsing the same file alone. The budget is at most 3x. Two such
// files with different keys take turns, so that each reading changes every
// shortcut it lists.

#include "app/core/App.h"
#include "app/core/AppActions.h"
#include "app/core/AppMainFrame.h"
#include "app/gui/wizards/model/ActionGroupModel.h"
#include "app/testsupport/frame/FrameTestSettings.h"
#include "bench/BenchToolkit.h"
#include "bench/layout_bench/LayoutBenchToolkit.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/FsPath.h"
#include "framework/core/String.h"
#include "framework/gui/controls/Action.h"
#include "framework/gui/controls/ActionHandler.h"
#include "framework/testsupport/ScopedEnvironment.h"
#include "framework/testsupport/TempFolder.h"

#include <benchmark/benchmark.h>

#include <wx/accel.h>
#include <wx/app.h>
#include <wx/defs.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace gw = vorn::gui::wx;
using Keys = std::pair<int, int>;  // flags, key code

// Key combinations no command takes by default in bulk: letters, digits and
// function keys under three or more modifiers, then the function keys under
// one.
std::vector<Keys> keyChoices() {
    std::vector<int> codes;
    for (int c = 'A'; c <= 'Z'; ++c) codes.push_back(c);
    for (int c = '0'; c <= '9'; ++c) codes.push_back(c);
    for (int f = WXK_F1; f <= WXK_F12; ++f) codes.push_back(f);
    std::vector<Keys> choices;
    for (int flags : {wxACCEL_CTRL | wxACCEL_ALT, wxACCEL_ALT | wxACCEL_SHIFT, wxACCEL_CTRL | wxACCEL_ALT | wxACCEL_SHIFT,
                      wxACCEL_CTRL | wxACCEL_SHIFT})
        for (int code : codes) choices.emplace_back(flags, code);
    for (int flags : {wxACCEL_CTRL, wxACCEL_ALT, wxACCEL_SHIFT})
        for (int f = WXK_F1; f <= WXK_F12; ++f) choices.emplace_back(flags, f);
    return choices;
}

Keys defaultKeys(const gw::Action& action) {
    return {action.defaultAccelerator().GetFlags(), action.defaultAccelerator().GetKeyCode()};
}

Keys currentKeys(const gw::Action& action) {
    return {action.accelerator().GetFlags(), action.accelerator().GetKeyCode()};
}

// A shown main frame in folders of its own (its settings and the user's
// data folder, where "actions.xml" lives), and the two shortcut files.
struct ShortcutScene {
    std::unique_ptr<vorn::testing_support::TempFolder> data =
        std::make_unique<vorn::testing_support::TempFolder>("layout-bench-data");
    std::unique_ptr<vorn::testing_support::TempFolder> folder =
        std::make_unique<vorn::testing_support::TempFolder>("layout-bench-settings");
    vorn::testing_support::ScopedEnvironment environment;
    std::optional<FrameTestSettings> settings;
    AppMainFrame* frame = nullptr;
    std::string actionsFile;
    std::string files[2];
    // The keys each file gives its commands.
    std::map<gw::Action*, Keys> keys[2];

    ShortcutScene() {
        environment.set("XDG_DATA_HOME", data->str());
        settings.emplace(*folder);
        frame = new AppMainFrame(App::mainFrameContext());
        frame->Show();
        bench::settle();
        AppActions& table = *frame->actions();
        actionsFile = vorn::toNativePath(vorn::ActionGroupModel::actionsFilePath());

        const std::vector<Keys> choices = keyChoices();
        for (int version = 0; version < 2; ++version) {
            vorn::ActionGroupModel model(table);
            std::size_t next = std::size_t(version) * 7;
            for (int g = 0; g < model.count(); ++g) {
                vorn::ActionGroup& group = *model.group(g);
                if (!group.persistent) continue;
                for (vorn::ActionInfo& row : group.rows.items) {
                    auto known = keys[version].find(row.action);
                    if (known == keys[version].end()) {
                        Keys chosen = choices[next++ % choices.size()];
                        while (chosen == defaultKeys(*row.action) || chosen == currentKeys(*row.action))
                            chosen = choices[next++ % choices.size()];
                        known = keys[version].emplace(row.action, chosen).first;
                    }
                    row.setShortcut(known->second.first, known->second.second);
                }
            }
            files[version] = folder->file("actions-" + std::to_string(version) + ".xml");
            model.saveTo(vorn::fromNativePath(files[version]), vorn::String::FromUTF8("Bench"));
            // The second file's keys differ from the first's for every
            // command: start from the first's.
            if (version == 0) {
                std::filesystem::copy_file(files[0], actionsFile, std::filesystem::copy_options::overwrite_existing);
                table.loadShortcuts();
            }
        }
    }

    // How many commands hold the keys the file gave them.
    int commandsAt(int version) const {
        int matching = 0;
        for (const auto& [action, given] : keys[version])
            if (currentKeys(*action) == given) ++matching;
        return matching;
    }
};

ShortcutScene* g_scene = nullptr;

ShortcutScene& scene() {
    if (!g_scene) g_scene = new ShortcutScene;
    return *g_scene;
}

void BM_ShortcutFileToTheMenus(benchmark::State& state) {
    if (!layout_bench::toolkitStarted()) {
        state.SkipWithError("no toolkit");
        return;
    }
    ShortcutScene& s = scene();
    AppActions& table = *s.frame->actions();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        turn ^= 1;
        std::filesystem::copy_file(s.files[turn], s.actionsFile, std::filesystem::copy_options::overwrite_existing);
        state.ResumeTiming();
        table.loadShortcuts();
        // The update the changes posted finds nothing left to do.
        wxTheApp->ProcessPendingEvents();
    }
    const int changed = s.commandsAt(turn);
    if (changed != int(s.keys[turn].size())) {
        state.SkipWithError("the file's keys did not reach every command");
        return;
    }
    state.counters["commands"] = changed;
    state.counters["table"] = double(table.boundCount());
    state.counters["file_bytes"] = double(std::filesystem::file_size(s.files[turn]));
}
BENCHMARK(BM_ShortcutFileToTheMenus)->Unit(benchmark::kMillisecond);

// Peer: the same files parsed by the framework's XML reader alone.
void BM_ParseTheShortcutFile(benchmark::State& state) {
    if (!layout_bench::toolkitStarted()) {
        state.SkipWithError("no toolkit");
        return;
    }
    ShortcutScene& s = scene();
    const vorn::String paths[2] = {vorn::fromNativePath(s.files[0]), vorn::fromNativePath(s.files[1])};
    int turn = 0;
    for (auto _ : state) {
        turn ^= 1;
        vorn::ArchiveXmlDoc document(paths[turn], vorn::Archive::Load);
        benchmark::DoNotOptimize(&document);
    }
}
BENCHMARK(BM_ParseTheShortcutFile)->Unit(benchmark::kMillisecond);

}  // namespace

namespace layout_bench {

void removeShortcutFiles() {
    // The frame stays to the process's end; its folders go now.
    if (!g_scene) return;
    g_scene->data.reset();
    g_scene->folder.reset();
}

}  // namespace layout_bench
