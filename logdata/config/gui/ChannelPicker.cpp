#include "logdata/config/gui/ChannelPicker.h"

#include "logdata/files/LogContext.h"
#include "logdata/files/LogFile.h"

#include <algorithm>
#include <vector>

namespace yev {

ChannelPicker::ChannelPicker(wxWindow* parent) : vorn::gui::wx::ComboBox(parent, wxCB_READONLY) {
    indexChanged.connect(
        [this](int index) {
            if (index >= 0) channelSelected(itemText(index));
        },
        this);
}

void ChannelPicker::attach(LogContext* context) {
    const vorn::String selected = selectedChannel();
    m_context = context;
    std::vector<vorn::String> names;
    if (context) {
        for (uint32_t i = 0; i < context->logFileCount(); ++i)
            if (LogFile* file = context->logFileAt(i))
                for (const vorn::String& name : file->channels()) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    Clear();
    for (const vorn::String& name : names) Append(name);
    if (!selected.empty()) selectChannel(selected);
}

vorn::String ChannelPicker::selectedChannel() const {
    const int index = currentIndex();
    return index >= 0 ? itemText(index) : vorn::String(GetValue());
}

void ChannelPicker::selectChannel(const vorn::String& name) {
    for (int i = 0; i < GetCount(); ++i)
        if (itemText(i) == name) {
            if (currentIndex() != i) SetSelection(i);
            return;
        }
    SetSelection(-1);
    SetText(wxString(name));
}

}  // namespace yev
