// A property form of 300 properties in 20 categories: the first build, the
// rebuild after the model's owner announces a change, and one UI-update pass
// over the whole form. The yardstick is the same 300 labels and editors
// made and laid out by hand in a flex-grid sizer on a scrolled panel.

#include "BenchRatios.h"
#include "BenchToolkit.h"
#include "framework/core/Property2.h"
#include "framework/core/PropertyModel.h"
#include "framework/core/PropertyPolicy.h"
#include "framework/gui/controls/Colours.h"
#include "framework/gui/controls/PropertyEditorBindings.h"
#include "framework/gui/grids/PropertyForm.h"

#include <benchmark/benchmark.h>

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <deque>
#include <string>

namespace {

using namespace vorn;
using namespace vorn::gui::wx;

constexpr int kCategories = 20;
constexpr int kPerCategory = 15;

struct BenchModel {
    std::deque<String> texts;
    std::deque<bool> flags;
    PropertyModel model;

    BenchModel() {
        for (int c = 0; c < kCategories; ++c) {
            const std::string cat = "category" + std::to_string(c);
            PropertyCategory* category = model.findOrAddCategory(String(cat.c_str()), String(cat.c_str()));
            for (int p = 0; p < kPerCategory; ++p) {
                const std::string name = cat + "_p" + std::to_string(p);
                auto description = makePropertyDescription(String(name.c_str()), String(name.c_str()), String("Help"));
                if (p % 3 == 2) {
                    flags.push_back(p % 2 == 0);
                    model.addProperty(PropertyFactory::createField(flags.back(), description, BoolPropertyPolicy()),
                                      category);
                } else {
                    texts.emplace_back(name.c_str());
                    model.addProperty(PropertyFactory::createField(texts.back(), description, StringPropertyPolicy()),
                                      category);
                }
            }
        }
    }
};

BenchModel* g_model = nullptr;
PropertyForm* g_form = nullptr;
wxFrame* g_frame = nullptr;
// The form's own children empty (scroll bar and notice) and built.
size_t g_emptyChildren = 0;
size_t g_expectedChildren = 0;

void drain(size_t target) {
    // Editors handed back to their properties go through posted messages:
    // the loop runs until they are gone, so no iteration pays for the last
    // one's windows.
    for (int i = 0; i < 200 && g_form->GetChildren().GetCount() > target; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxTheApp->Yield(true);
        wxTheApp->ProcessIdle();
    }
}

void BM_PropertyFormBuild(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        g_form->setModel(GuardedPtr<PropertyModel>());
        drain(g_emptyChildren);
        state.ResumeTiming();
        g_form->setModel(GuardedPtr<PropertyModel>(&g_model->model));
    }
}

void BM_PropertyFormRebuild(benchmark::State& state) {
    g_form->setModel(GuardedPtr<PropertyModel>(&g_model->model));
    for (auto _ : state) {
        g_model->model.changed();
        state.PauseTiming();
        drain(g_expectedChildren);
        state.ResumeTiming();
    }
}

void BM_PropertyFormUpdateUI(benchmark::State& state) {
    g_form->setModel(GuardedPtr<PropertyModel>(&g_model->model));
    int flip = 0;
    for (auto _ : state) {
        // Every 15th property changes its enabled state, so the pass greys
        // and restores some rows as well as reading them all.
        state.PauseTiming();
        ++flip;
        for (const auto& group : g_form->groups())
            for (size_t r = 0; r < group->rows.size(); r += 15)
                if (Property* p = group->rows[r]->property.get()) p->setEnabled(flip % 2 == 0);
        state.ResumeTiming();
        g_form->UpdateWindowUI(wxUPDATE_UI_RECURSE);
    }
}

// The yardstick: the same controls without the form.
void BM_PlainControlsBuild(benchmark::State& state) {
    for (auto _ : state) {
        auto* panel = new wxScrolledWindow(g_frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL);
        auto* sizer = new wxFlexGridSizer(2, 5, 5);
        sizer->AddGrowableCol(1);
        for (int c = 0; c < kCategories; ++c) {
            sizer->Add(new wxStaticText(panel, wxID_ANY, "category"));
            sizer->AddSpacer(0);
            for (int p = 0; p < kPerCategory; ++p) {
                sizer->Add(new wxStaticText(panel, wxID_ANY, "label"), 0, wxALIGN_RIGHT);
                if (p % 3 == 2)
                    sizer->Add(new wxCheckBox(panel, wxID_ANY, wxString()), 0, wxEXPAND);
                else
                    sizer->Add(new wxTextCtrl(panel, wxID_ANY, "value"), 0, wxEXPAND);
            }
        }
        panel->SetSizer(sizer);
        panel->SetScrollRate(0, 20);
        panel->FitInside();
        state.PauseTiming();
        panel->Destroy();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_PropertyFormBuild)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PropertyFormRebuild)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PropertyFormUpdateUI)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlainControlsBuild)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startBareApp(argv)) return 1;
    installColourServices();
    installPropertyEditorHost();
    g_model = new BenchModel;
    g_frame = new wxFrame(nullptr, wxID_ANY, "property form bench");
    g_form = new PropertyForm(g_frame);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(g_form, 1, wxEXPAND);
    g_frame->SetSizer(sizer);
    bench::showLaidOut(g_frame, wxSize(480, 800));
    g_emptyChildren = g_form->GetChildren().GetCount();
    g_form->setModel(GuardedPtr<PropertyModel>(&g_model->model));
    g_expectedChildren = g_form->GetChildren().GetCount();
    int rows = 0;
    for (const auto& group : g_form->groups()) rows += int(group->rows.size());
    std::printf("groups %zu, rows %d, child windows %zu\n", g_form->groups().size(), rows, g_expectedChildren);
    const int result = bench::runWithRatios(
        argc, argv, {{"build: property form / plain controls", "BM_PropertyFormBuild", "BM_PlainControlsBuild", 0}});
    g_form->setModel(GuardedPtr<PropertyModel>());
    drain(g_emptyChildren);
    g_frame->Destroy();
    delete g_model;
    wxEntryCleanup();
    return result;
}
