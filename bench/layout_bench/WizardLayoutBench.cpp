// The user wizards a layout carries: 500 wizards in 50 folders read from the
// layout's "wizards" element into the wizard tree and listed in a Wizards
// menu, against a plain menu of the same 500 labels in the same 50 submenus;
// and one wizard-editor undo snapshot of a step holding 100 views (the wizard
// written with its live page, then xz-compressed), against xz-compressing
// the same document alone. The budget of both is at most 3x. The toolkit
// starts with the first of these rows, so the layout-file rows run without
// a display.

#include "app/base/core/ClassRegistries.h"
#include "app/gui/docking/DockedWindow.h"
#include "app/gui/wizards/UserWizardEditor.h"
#include "app/gui/wizards/UserWizardUI.h"
#include "app/gui/wizards/model/UserWizardModel.h"
#include "app/gui/wizards/model/UserWizardUndo.h"
#include "app/gui/workspace/AppViewPanel.h"
#include "bench/BenchToolkit.h"
#include "bench/layout_bench/LayoutBenchToolkit.h"
#include "framework/core/ArchiveXmlDoc.h"
#include "framework/core/MemoryStream.h"
#include "framework/core/StaticRegistration.h"
#include "framework/gui/controls/Menu.h"
#include "framework/services/streams/Xz.h"

#include <benchmark/benchmark.h>

#include <wx/menu.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kFolders = 50;
constexpr int kWizardsPerFolder = 10;
constexpr int kViews = 100;

// A view of the kind a wizard page holds: a panel with a title and the
// common view properties.
class BenchView : public vorn::AppViewPanel {
public:
    explicit BenchView(wxWindow* parent) : AppViewPanel(parent, "WizardBenchView") {}
};

}  // namespace
CALVIX_REGISTER(vorn::registerView(typeid(BenchView), "WizardBenchView",
                                   [](wxWindow* p) { return new BenchView(p); }))
namespace {

using layout_bench::toolkitStarted;

std::string wizardLabel(int folder, int wizard) {
    return "Wizard " + std::to_string(folder) + "." + std::to_string(wizard);
}

// The layout's "wizards" element, written once by the tree itself.
const std::string& wizardsElement() {
    static const std::string text = [] {
        vorn::UserWizardModel model;
        for (int f = 0; f < kFolders; ++f) {
            vorn::UserWizardItem folder;
            folder.name = vorn::String::FromUTF8(("Folder " + std::to_string(f)).c_str());
            vorn::UserWizardNode* node = model.append(folder);
            for (int w = 0; w < kWizardsPerFolder; ++w) {
                auto wizard = std::make_shared<vorn::UserWizard>();
                wizard->title = vorn::String::FromUTF8(wizardLabel(f, w).c_str());
                wizard->scriptId = "wizard_" + std::to_string(f) + "_" + std::to_string(w);
                wizard->description = vorn::String::FromUTF8(("Sets up part " + std::to_string(w)).c_str());
                vorn::UserWizardStep step;
                step.title = vorn::String("Step");
                step.scriptId = "step";
                wizard->steps.append(step);
                vorn::UserWizardItem item;
                item.wizard = wizard;
                model.append(item, node);
            }
        }
        model.reset();
        vorn::ArchiveXmlDoc document(vorn::Archive::Save);
        {
            vorn::ArchiveElement root(document, L"wizards");
            model.serialize(document);
        }
        std::string out;
        document.toUtf8(out);
        return out;
    }();
    return text;
}

void BM_WizardLibraryAndMenu(benchmark::State& state) {
    if (!toolkitStarted()) {
        state.SkipWithError("no toolkit");
        return;
    }
    const std::string& text = wizardsElement();
    for (auto _ : state) {
        vorn::UserWizardModel model;
        vorn::ArchiveXmlDoc document(vorn::Archive::Load);
        document.fromUtf8(text);
        {
            vorn::ArchiveElement root(document, L"wizards");
            model.serialize(document);
        }
        vorn::gui::wx::MenuPopup menu;
        vorn::BuildWizardMenu(model, menu);
        benchmark::DoNotOptimize(menu.GetMenuItemCount());
    }
    state.counters["wizards"] = kFolders * kWizardsPerFolder;
}
BENCHMARK(BM_WizardLibraryAndMenu)->Unit(benchmark::kMillisecond);

// Peer: the toolkit's own menu with the same labels in the same submenus.
void BM_PlainMenuOfTheLabels(benchmark::State& state) {
    if (!toolkitStarted()) {
        state.SkipWithError("no toolkit");
        return;
    }
    std::vector<wxString> labels;
    for (int f = 0; f < kFolders; ++f)
        for (int w = 0; w < kWizardsPerFolder; ++w) labels.push_back(wxString::FromUTF8(wizardLabel(f, w)));
    for (auto _ : state) {
        wxMenu menu;
        for (int f = 0; f < kFolders; ++f) {
            auto* sub = new wxMenu;
            for (int w = 0; w < kWizardsPerFolder; ++w) sub->Append(wxID_ANY, labels[size_t(f * kWizardsPerFolder + w)]);
            menu.AppendSubMenu(sub, wxString::Format("Folder %d", f));
        }
        benchmark::DoNotOptimize(menu.GetMenuItemCount());
    }
}
BENCHMARK(BM_PlainMenuOfTheLabels)->Unit(benchmark::kMillisecond);

// A wizard open in its editor on a step of 100 views.
struct EditedStep {
    vorn::UserWizardDialog* dialog = nullptr;
    vorn::UserWizardEditor* editor = nullptr;
    EditedStep() {
        auto wizard = std::make_shared<vorn::UserWizard>();
        wizard->title = vorn::String("Bench");
        wizard->scriptId = "bench";
        vorn::UserWizardStep step;
        step.title = vorn::String("Views");
        step.scriptId = "views";
        wizard->steps.append(step);
        dialog = new vorn::UserWizardDialog(nullptr, vorn::UserWizardMode::Edit, wizard);
        editor = dialog->ui().editor();
        vorn::UserWizardPanel& page = *dialog->ui().panel();
        page.dockArea().setCurrentPageById(wizard->steps.items.front().uuid);
        for (int i = 0; i < kViews; ++i) {
            auto* view = new BenchView(&page);
            view->setTitle(vorn::String::FromUTF8(("View " + std::to_string(i)).c_str()));
            vorn::RefCountedGuardedPtr<vorn::DockedWindow> docked(
                new vorn::DockedWindow(view, view->title(), vorn::gui::wx::Icon(), 0));
            // Placed directly: the page's free-space search for each new
            // window is not what is measured here.
            page.dockArea().dockComponent(docked.get(), vorn::DockInside, nullptr);
            docked->setGeometry((i % 10) * 48, (i / 10) * 32, 44, 28, 3);
        }
        page.dockArea().applyGeometry();
        bench::settle();
    }
};

EditedStep& editedStep() {
    static EditedStep* step = new EditedStep;
    return *step;
}

void BM_EditorUndoSnapshot(benchmark::State& state) {
    if (!toolkitStarted()) {
        state.SkipWithError("no toolkit");
        return;
    }
    EditedStep& step = editedStep();
    std::size_t bytes = 0;
    for (auto _ : state) {
        vorn::UserWizardUndoStatePtr snapshot = step.editor->takeSnapshot();
        bytes = snapshot->data.size();
        benchmark::DoNotOptimize(snapshot);
    }
    state.counters["xz_bytes"] = double(bytes);
    state.counters["text_bytes"] = double(vorn::wizardSnapshotText(*step.editor->takeSnapshot()).size());
}
BENCHMARK(BM_EditorUndoSnapshot)->Unit(benchmark::kMillisecond);

// Peer: the same document text compressed alone, at the snapshot's preset.
void BM_XzTheSnapshotText(benchmark::State& state) {
    if (!toolkitStarted()) {
        state.SkipWithError("no toolkit");
        return;
    }
    const std::string text = vorn::wizardSnapshotText(*editedStep().editor->takeSnapshot());
    for (auto _ : state) {
        vorn::TConstMemRefStream source(text.data(), uint32_t(text.size()));
        vorn::TDynamicMemStream target;
        vorn::xzCompress(source, target, 3);
        benchmark::DoNotOptimize(target.size());
    }
}
BENCHMARK(BM_XzTheSnapshotText)->Unit(benchmark::kMillisecond);

}  // namespace
