#pragma once
// The toolkit start-up the benches share, and the set-up of their windows.
// The toolkit sees the program's name alone: the benchmark library reads the
// rest of the command line.

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>
#if wxUSE_GUI
#include <wx/dcclient.h>
#include <wx/frame.h>
#endif

#include <cstdio>
#include <string>

namespace bench {

// Installs app and starts the toolkit with argv[0] as its command line;
// false when it cannot start.
inline bool startToolkit(wxAppConsole* app, char** argv) {
    wxAppConsole::SetInstance(app);
    int toolkitArgc = 1;
    return wxEntryStart(toolkitArgc, argv);
}

// As above under a fixed program name; when the toolkit cannot start, says so
// on stderr as the name followed by failureNote.
inline bool startToolkit(wxAppConsole* app, const char* name, const char* failureNote) {
    // The toolkit may keep the command line: it outlives the start.
    static std::string arg0;
    static char* args[2] = {nullptr, nullptr};
    arg0 = name;
    args[0] = arg0.data();
    if (startToolkit(app, args)) return true;
    std::fprintf(stderr, "%s%s\n", name, failureNote);
    return false;
}

#if wxUSE_GUI

// An application that starts nothing: the bench builds its own windows.
class BareApp : public wxApp {
public:
    bool OnInit() override { return true; }
};

// Starts the toolkit under a BareApp and runs its (empty) initialisation.
inline bool startBareApp(char** argv) {
    if (!startToolkit(new BareApp, argv)) return false;
    wxTheApp->CallOnInit();
    return true;
}

// Lets the toolkit map, size and paint the windows before anything is timed.
inline void settle() {
    for (int i = 0; i < 50; ++i) wxTheApp->Yield();
}

// Shows the frame at the given client size with its children laid out.
inline void showLaidOut(wxFrame* frame, const wxSize& clientSize) {
    frame->SetClientSize(clientSize);
    frame->Show();
    frame->Layout();
    settle();
}

// The top window a bench's scene is built in.
inline wxFrame* sceneFrame(const wxSize& size) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxDefaultPosition, size);
    wxTheApp->SetTopWindow(frame);
    return frame;
}

// The yardstick of a repaint: a window that fills itself with one colour,
// whose red part is *shade.
inline wxWindow* plainWindow(wxWindow* parent, const wxPoint& at, const unsigned char* shade) {
    auto* plain = new wxWindow(parent, wxID_ANY, at, wxSize(64, 64));
    plain->Bind(wxEVT_PAINT, [plain, shade](wxPaintEvent&) {
        wxPaintDC dc(plain);
        dc.SetBrush(wxBrush(wxColour(*shade, 80, 160)));
        dc.DrawRectangle(plain->GetClientRect());
    });
    return plain;
}

// Repaints the plain window in a new shade each iteration.
inline void repaintPlain(benchmark::State& state, wxWindow* plain, unsigned char& shade) {
    for (auto _ : state) {
        ++shade;
        plain->Refresh(false);
        plain->Update();
    }
    state.counters["repaints/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

#endif

}  // namespace bench
