#include "app/gui/pclog/CaptureExport.h"

#include "app/base/pclog/CommsMonitorModel.h"
#include "framework/core/Exception.h"
#include "framework/core/Translator.h"
#include "framework/gui/shell/ProgressDialog.h"

#include <wx/app.h>
#include <wx/sizer.h>
#include <wx/weakref.h>

#include <future>
#include <functional>
#include <memory>
#include <utility>

namespace vorn {

namespace {

// What the worker's posts reach on the GUI thread; it outlives the call
// when posts are still queued, and the dialog reads as gone then.
struct ExportState {
    wxWeakRef<gui::wx::ProgressDialog> dialog;

    void progress(int value) {
        if (gui::wx::ProgressDialog* d = dialog.get()) d->setValue(value);
    }
    void result(const String& error) {
        gui::wx::ProgressDialog* d = dialog.get();
        if (!d) return;
        if (error.empty()) {
            if (d->IsModal()) d->EndModal(wxID_OK);
            return;
        }
        d->addMessage(tr("Export Failed"), 2, true);
        d->setDetail(error);
        d->setValue(CaptureExportProgress::kRange);
        // The toolkit's bar has no error state here; the finished dialog
        // keeps the message until the user closes it.
        d->finish();
    }
};

void post(std::function<void()> call) {
    if (wxTheApp) wxTheApp->CallAfter(std::move(call));
}

}  // namespace

bool ExportCapture(std::unique_ptr<vcap::Exporter> exporter) {
    if (!exporter) return false;
    wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    const String title = wxTheApp ? String(wxTheApp->GetAppDisplayName()) : String();
    auto* dialog = new gui::wx::ProgressDialog(top, title, 0);
    dialog->addMessage(tr("Exporting Capture..."), 0, false);
    if (wxBoxSizer* content = dialog->contentSizer()) content->AddStretchSpacer();
    dialog->setRange(CaptureExportProgress::kRange);

    auto state = std::make_shared<ExportState>();
    state->dialog = dialog;
    auto progress = std::make_shared<CaptureExportProgress>([state](int value) {
        post([state, value] { state->progress(value); });
    });
    exporter->setProgress([progress](uint32_t done, uint32_t total) { return progress->report(done, total); });

    vcap::Exporter* running = exporter.get();
    std::future<bool> worker = std::async(std::launch::async, [running, state]() -> bool {
        bool ok = false;
        String error;
        try {
            ok = running->run();
        } catch (const Exception& e) {
            error = e.message();
            if (error.empty()) error = tr("Export Failed");
        } catch (...) {
            post([state] { state->result(String()); });
            throw;
        }
        post([state, error] { state->result(error); });
        return ok;
    });

    dialog->ShowModal();
    progress->cancel();
    bool ok = false;
    try {
        ok = worker.get();
    } catch (...) {
        dialog->Destroy();
        throw;
    }
    dialog->Destroy();
    exporter.reset();
    return ok;
}

}  // namespace vorn
