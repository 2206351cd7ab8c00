#include "app/base/core/PropertyErrorReports.h"

#include "app/base/core/AutomationBoxes.h"
#include "framework/core/Exception.h"
#include "framework/core/Logger.h"
#include "framework/core/PropertyEditorHost.h"

#include <wx/app.h>
#include <wx/defs.h>

#include <mutex>

namespace vorn {

namespace {

bool reportInBox(const String& text) {
    if (!wxTheApp || !wxTheApp->GetTopWindow()) {
        logging::error(String("Property Exception:") + text);
        return true;
    }
    appErrorBox(text, wxOK);
    return true;
}

// The controls' host makes and destroys the editors; its error report is
// the program's.
class ReportingEditorHost : public gui::wx::PropertyEditorHost {
public:
    explicit ReportingEditorHost(gui::wx::PropertyEditorHost* inner) : m_inner(inner) {}
    wxWindow* createEditor(const PropertyEditorRequest& request) override {
        return m_inner ? m_inner->createEditor(request) : nullptr;
    }
    void destroyLater(wxWindow* editor) override {
        if (m_inner) m_inner->destroyLater(editor);
    }
    bool showError(const String& text) override { return reportInBox(text); }

private:
    gui::wx::PropertyEditorHost* m_inner;
};

}  // namespace

void reportPropertyException(const std::exception& error) {
    reportInBox(exceptionText(error));
}

void installPropertyErrorReports() {
    static std::once_flag once;
    std::call_once(once, [] {
        static ReportingEditorHost host(gui::wx::propertyEditorHost());
        gui::wx::setPropertyEditorHost(&host);
    });
}

}  // namespace vorn
