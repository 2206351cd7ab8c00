/*
 * Builds the path of a version's own file, and picks a substitute by reading each XML file name in
 * the folder as a VersionCode and sorting the results. Neither function opens a file, and whether
 * the path from the first one exists is left to the caller.
 */
#include "ControllerConfigFiles.h"

#include "framework/core/NativePath.h"
#include "framework/services/parsers/VersionCode.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <utility>
#include <vector>

namespace vorn {

using nativepath::fromPath;
using nativepath::native;
using nativepath::toPath;

String controllerConfigurationPath(const String& definitionFolder, const String& version) {
    const String file = (version.empty() ? String("controllers") : version) + ".xml";
    return fromPath(toPath(definitionFolder) / toPath(file));
}

String nearestControllerConfiguration(const String& definitionFolder, const String& version) {
    namespace fs = boost::filesystem;
    std::vector<std::pair<VersionCode, fs::path>> candidates;
    boost::system::error_code ec;
    // The error_code overloads do not throw: a folder that is missing or unreadable ends the loop,
    // and with no candidates the result is empty.
    for (fs::directory_iterator it(toPath(definitionFolder), ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path& path = it->path();
        if (path.extension() != ".xml" || !fs::is_regular_file(path, ec))
            continue;
        // Strip every extension: "2.20.xml" leaves "2".
        std::string stem = path.filename().string();
        if (const auto dot = stem.find('.'); dot != std::string::npos)
            stem.erase(dot);
        candidates.emplace_back(VersionCode(stem), path);
    }
    if (candidates.empty())
        return String();
    // Files with equal codes keep the order the directory listed them in, which is unspecified.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    const VersionCode wanted(native(version));
    for (const auto& [code, path] : candidates)
        if (!(code < wanted))
            return fromPath(path);
    return fromPath(candidates.back().second);
}

}  // namespace vorn
