#include "app/core/TabButtons.h"

#include "app/core/AppMainFrame.h"
#include "framework/core/Translator.h"

#include <wx/filename.h>

using vorn::String;

TabButtonItemTraits::TabButtonItemTraits() {
    auto& file = addColumn(vorn::tr("File"));
    file.displayTextFunction = [](const TabButtonItem& item) { return item.path; };
    // The traits renderer draws the row's icon before the text.
    file.showIcon = true;
    file.roleData[vorn::IconRole] = [](const TabButtonItem& item) { return vorn::Variant(item.icon); };
}

String tabButtonLabel(const String& path) {
    // wxFileName's name stops at the last dot only.
    const String name = wxFileName(path).GetFullName();
    const size_t dot = name.find('.');
    return dot == String::npos ? name : String(name.substr(0, dot));
}

void TabButtonActor::operator()() const {
    if (AppMainFrame* frame = AppMainFrame::instance()) frame->openTabFile(m_path);
}
