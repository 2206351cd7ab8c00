#include "app/base/core/HelpPages.h"

#include "app/base/core/HelpKeys.h"

#include <cctype>

namespace vorn::help_pages {

std::string groupOfId(const std::string& id) {
    std::string best;
    for (const HelpKeyGroup* group : helpKeyGroups()) {
        const std::string& prefix = group->prefix();
        if (prefix.size() > best.size() && id.size() > prefix.size() && id.compare(0, prefix.size(), prefix) == 0 &&
            id[prefix.size()] == '/')
            best = prefix;
    }
    if (!best.empty()) return best;
    const std::size_t slash = id.rfind('/');
    if (slash != std::string::npos && slash > 0) return id.substr(0, slash);
    return "general";
}

std::string fileNameOfGroup(const std::string& group) {
    std::string name;
    for (char c : group) {
        const auto byte = static_cast<unsigned char>(c);
        if (std::isalnum(byte) || c == '-' || c == '_')
            name += c;
        else if (c == '/')
            name += '.';
        else
            name += '_';
    }
    return name.empty() ? std::string("general") : name;
}

std::string pageOfId(const std::string& id) { return "ids/" + fileNameOfGroup(groupOfId(id)) + ".html"; }

}  // namespace vorn::help_pages
