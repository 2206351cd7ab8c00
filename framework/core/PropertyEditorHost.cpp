#include "framework/core/PropertyEditorHost.h"

#include "framework/core/Exception.h"
#include "framework/core/Logger.h"

namespace vorn {

namespace gui::wx {

namespace {
PropertyEditorHost* g_propertyEditorHost = nullptr;
}

void setPropertyEditorHost(PropertyEditorHost* host) { g_propertyEditorHost = host; }

PropertyEditorHost* propertyEditorHost() { return g_propertyEditorHost; }

}  // namespace gui::wx

wxWindow* createPropertyEditor(const PropertyEditorRequest& request) {
    gui::wx::PropertyEditorHost* host = gui::wx::propertyEditorHost();
    return host ? host->createEditor(request) : nullptr;
}

void reportPropertyStoreError(const std::exception& error) {
    const String text = exceptionText(error);
    gui::wx::PropertyEditorHost* host = gui::wx::propertyEditorHost();
    if (host && host->showError(text)) return;
    logging::error(text);
}

}  // namespace vorn
