// The maths script panel while a user types: one keystroke into a 5,000-line
// maths text (about 200 KB) is handled as typed (the character event), the
// visible text restyled on the repaint, and the completion lists refilled
// for the caret's context, as Ctrl+Space does. Peer in the same run: the
// bare code editor taking the same keystroke over the same text. Each
// keystroke is taken back outside the timing, so the text stays the same.
// Needs a display:
//   xvfb-run -a build/bench/log_maths_editor_bench
#include "BenchRatios.h"
#include "BenchToolkit.h"

#include "framework/gui/controls/CodeEditor.h"
#include "framework/gui/shell/App.h"
#include "logdata/files/LogChannelInfo.h"
#include "logdata/files/MathInfo.h"
#include "logdata/maths/gui/MathScriptPanel.h"

#include <benchmark/benchmark.h>

#include <wx/frame.h>
#include <wx/init.h>
#include <wx/sizer.h>

#include <string>

namespace {

using vorn::gui::wx::CodeEditor;

constexpr int kLines = 5000;
constexpr int kChannels = 2000;
constexpr int kFunctions = 200;

class BenchProvider : public yev::MathInfoProvider {
public:
    BenchProvider() {
        for (int i = 0; i < kChannels; ++i) {
            yev::LogChannelInfoPtr channel(new yev::LogChannelInfo());
            channel->name = vorn::String(wxString::Format("Channel %d", i));
            info->channels.push_back(channel);
        }
        for (const char* name : {"PI", "E", "G"}) {
            yev::MathConstant constant;
            constant.name = name;
            info->constants.push_back(constant);
        }
        info->functions = yev::ConstMathFunctionModelPtr(new yev::ConstMathFunctionModel());
        for (int i = 0; i < kFunctions; ++i) {
            const wxString name = wxString::Format("func%d", i);
            auto* f = new yev::MathFunction(vorn::String(name), vorn::String(name + "(x)"), 1,
                                            vorn::String("A function."));
            f->enabled = 1;
            info->functions->addFunction(yev::MathFunctionPtr(f));
        }
    }
    yev::MathInfoPtr getMathInfo() override { return info; }
    void collectFiles(std::vector<yev::LogFile*>&) override {}
    vorn::Signal<>& mathsChangedSignal() override { return changed; }

    yev::MathInfoPtr info{new yev::MathInfo()};
    vorn::Signal<> changed;
};

// About 40 bytes a line: channels, functions, numbers, operators, a unit.
vorn::String scriptText() {
    std::string text;
    text.reserve(kLines * 48);
    for (int i = 0; i < kLines; ++i)
        text += "'Channel " + std::to_string(i % kChannels) + "' * 2.5 + func" + std::to_string(i % kFunctions) +
                "(x) [km/h]\n";
    return vorn::String(wxString::FromUTF8(text));
}

struct Scene {
    Scene() {
        frame = bench::sceneFrame(wxSize(900, 700));
        auto* sizer = new wxBoxSizer(wxHORIZONTAL);
        panel = new yev::MathScriptPanel(frame);
        panel->setMathInfoProvider(&provider);
        bare = new CodeEditor(frame);
        sizer->Add(panel, 1, wxEXPAND);
        sizer->Add(bare, 1, wxEXPAND);
        frame->SetSizer(sizer);
        const vorn::String text = scriptText();
        panel->setText(text);
        bare->SetText(wxString(text));
        bench::showLaidOut(frame, wxSize(1200, 700));
        // The caret in the middle of the text, after an identifier's first
        // letters, where the list of names is what completion offers.
        const int line = kLines / 2;
        caret = panel->editor()->PositionFromLine(line) + static_cast<int>(std::string("'Channel 500' * 2.5 + fu").size());
        for (CodeEditor* editor : {panel->editor(), bare}) {
            editor->GotoPos(caret);
            editor->EmptyUndoBuffer();
            editor->SetFocus();
        }
        bench::settle();
    }

    BenchProvider provider;
    wxFrame* frame = nullptr;
    yev::MathScriptPanel* panel = nullptr;
    CodeEditor* bare = nullptr;
    int caret = 0;
};

Scene& scene() {
    static Scene* s = new Scene();
    return *s;
}

// The character as the toolkit hands a typed key to the editor.
void typeChar(CodeEditor* editor, wxChar c) {
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = c;
    down.m_uniChar = c;
    down.SetEventObject(editor);
    if (editor->GetEventHandler()->ProcessEvent(down) && !down.GetSkipped()) return;
    wxKeyEvent typed(wxEVT_CHAR);
    typed.m_keyCode = c;
    typed.m_uniChar = c;
    typed.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(typed);
}

void takeBack(CodeEditor* editor, int caret, int length) {
    editor->hideAutoComplete();
    editor->DeleteRange(caret, editor->GetLength() - length);
    editor->GotoPos(caret);
    editor->EmptyUndoBuffer();
}

void BM_PanelKeystroke(benchmark::State& state) {
    Scene& s = scene();
    CodeEditor* editor = s.panel->editor();
    const int length = editor->GetLength();
    for (auto _ : state) {
        typeChar(editor, 'n');
        s.panel->showCompletion(true);
        editor->Refresh(false);
        editor->Update();
        state.PauseTiming();
        if (editor->GetLength() != length + 1) state.SkipWithError("the keystroke was not taken");
        takeBack(editor, s.caret, length);
        state.ResumeTiming();
    }
    state.counters["names"] = double(s.panel->functionCompletions().count());
}
BENCHMARK(BM_PanelKeystroke)->Unit(benchmark::kMillisecond);

void BM_BareEditorKeystroke(benchmark::State& state) {
    Scene& s = scene();
    const int length = s.bare->GetLength();
    for (auto _ : state) {
        typeChar(s.bare, 'n');
        s.bare->Refresh(false);
        s.bare->Update();
        state.PauseTiming();
        if (s.bare->GetLength() != length + 1) state.SkipWithError("the keystroke was not taken");
        takeBack(s.bare, s.caret, length);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BareEditorKeystroke)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!bench::startToolkit(new vorn::gui::wx::App, "log_maths_editor_bench", " needs a display (xvfb-run -a)"))
        return 1;
    const int result = bench::runWithRatios(
        argc, argv,
        {{"keystroke in 5,000 lines, restyled, completions", "BM_PanelKeystroke", "BM_BareEditorKeystroke", 3.0},
         {"keystroke in 5,000 lines vs the 60 Hz frame", "BM_PanelKeystroke", "", 1.0, bench::kFrameMs}});
    wxEntryCleanup();
    return result;
}
