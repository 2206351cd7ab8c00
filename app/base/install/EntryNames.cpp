#include "app/base/install/EntryNames.h"

#include "framework/core/FsPath.h"
#include "framework/core/TextConversion.h"
#include "framework/core/Translator.h"

#include <filesystem>
#include <string>
#include <vector>

namespace qvcore {

UnsafeEntryName::UnsafeEntryName(const vorn::String& name)
    : vorn::Exception(vorn::String(vorn::tr("Archive entry name leaves the target folder: %0").arg(name))) {}

vorn::String normalisedEntryName(const vorn::String& name) {
    std::wstring text = vorn::toStdWString(name);
    for (wchar_t& c : text)
        if (c == L'\\') c = L'/';
    const bool drive = text.size() >= 2 && text[1] == L':' &&
                       ((text[0] >= L'a' && text[0] <= L'z') || (text[0] >= L'A' && text[0] <= L'Z'));
    if ((!text.empty() && text[0] == L'/') || drive) throw UnsafeEntryName(name);
    std::vector<std::wstring> steps;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(L'/', start);
        if (end == std::wstring::npos) end = text.size();
        const std::wstring step = text.substr(start, end - start);
        if (step == L"..") {
            if (steps.empty()) throw UnsafeEntryName(name);
            steps.pop_back();
        } else if (!step.empty() && step != L".") {
            steps.push_back(step);
        }
        start = end + 1;
    }
    std::wstring joined;
    for (const std::wstring& step : steps) {
        if (!joined.empty()) joined += L'/';
        joined += step;
    }
    return vorn::String(joined);
}

vorn::String entryPathBelow(const vorn::String& folder, const vorn::String& name) {
    const vorn::String relative = normalisedEntryName(name);
    if (relative.empty()) throw UnsafeEntryName(name);
    return vorn::fromFsPath(vorn::toFsPath(folder) / vorn::toFsPath(relative));
}

}  // namespace qvcore
