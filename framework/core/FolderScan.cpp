/*
 * Lists a folder through the platform layer into full paths, then filters those paths by wildcard
 * patterns matched against their last name part. The public functions gather into a local list
 * with a scan object and append only the matches to the caller's list. Because the filter runs
 * after the walk, a pattern never keeps a recursive scan out of a subfolder, and matches gathered
 * before a cancel or a missing folder are still appended.
 */
#include "framework/core/FolderScan.h"

#include "framework/core/Exception.h"
#include "framework/core/NativePath.h"
#include "framework/core/Paths.h"
#include "framework/core/Translator.h"
#include "framework/platform/ErrorText.h"
#include "framework/platform/FileSystem.h"

#include <string>
#include <vector>

namespace vorn {

using nativepath::fromNative;
using nativepath::native;

namespace {

String upper(const String& s) { return String(s.Upper()); }

}  // namespace

// ---- Patterns and scans ----------------------------------------------------

void WildcardList::setPatterns(const String& patterns) {
    m_patterns.clear();
    StringList parts;
    String::split(parts, patterns, L';', false);
    for (const String& part : parts)
        if (!part.empty()) m_patterns.push_back(upper(part).ToStdWstring());
}

bool WildcardList::matches(const String& name) const {
    const std::wstring upperName = upper(name).ToStdWstring();
    for (const std::wstring& pattern : m_patterns)
        if (matchOne(pattern, upperName)) return true;
    return false;
}

bool WildcardList::matchOne(const std::wstring& pattern, const std::wstring& name) {
    // Greedy with one backtrack point per "*": linear in practice, never exponential.
    std::size_t p = 0, n = 0, star = std::wstring::npos, mark = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == L'?' || (pattern[p] != L'*' && pattern[p] == name[n]))) {
            ++p;
            ++n;
        } else if (p < pattern.size() && pattern[p] == L'*') {
            star = p++;
            mark = n;
        } else if (star != std::wstring::npos) {
            // Mismatch after a "*": let that star take one more character and retry. For "*AB" on
            // "AAB", A matches and B meets A, so mark goes to 1, and "AB" then matches from there.
            p = star + 1;
            n = ++mark;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == L'*') ++p;
    // The name is used up, so whatever is left of the pattern after trailing stars would need
    // characters that are not there.
    return p == pattern.size();
}

bool wildcardMatch(const String& name, const String& pattern) {
    return WildcardList::matchOne(upper(pattern).ToStdWstring(), upper(name).ToStdWstring());
}

namespace {

// Holds references to the result list and the options, so both must outlive the scan.
class FolderScan {
public:
    FolderScan(StringList& found, const ScanOptions& options) : m_found(found), m_options(options) {}

    bool scan(String folder) {
        folder.trimRight();
        if (!folder.EndsWith(L"/")) folder += L'/';
        std::vector<std::string> names;
        if (!platform::listFolder(native(folder), names)) {
            const uint32_t code = platform::lastError();
            // A missing folder ends the whole scan; other errors below are reported and count as
            // an empty folder, so that sibling folders are still read.
            if (code == 3) {
                report(tr("Folder not found \"%1\".\n").arg(folder));
                return false;
            }
            report(tr("An error occurred whilst attempting to scan \"%1\".\nWin32 error (%2): %3")
                       .arg(folder)
                       .arg(code)
                       .arg(winErrorText(code)));
            return true;
        }
        std::vector<String> subfolders;
        for (const std::string& name : names) {
            if (m_options.progress) m_options.progress();
            if (m_options.cancel && m_options.cancel->load()) return false;
            const String path = folder + fromNative(name);
            platform::FileStatus status;
            // An entry whose status cannot be read counts as not a folder, so it is listed among
            // the files and never entered.
            const bool isFolder = platform::fileStatus(native(path), status) && status.directory;
            if (isFolder == m_options.folders) m_found.push_back(path);
            // Linked folders are not entered: a link to an ancestor would never end.
            if (isFolder && m_options.recursive && !platform::isSymbolicLink(native(path)))
                subfolders.push_back(path);
        }
        // Entered only after the loop, so a folder's own entries come before those of its
        // subfolders. A false from any level stops all of them.
        for (const String& sub : subfolders)
            if (!scan(sub)) return false;
        return true;
    }

private:
    void report(const String& message) {
        if (m_options.error) m_options.error(message);
    }

    StringList& m_found;
    const ScanOptions& m_options;
};

}  // namespace

bool scanFolder(StringList& out, const String& folder, const String& patterns, const ScanOptions& options) {
    StringList found;
    const bool result = FolderScan(found, options).scan(folder);
    const WildcardList filter(patterns);
    for (const String& path : found)
        if (filter.isEmpty() || filter.matches(fileName(path))) out.push_back(path);
    return result;
}

bool listSubfolders(StringList& out, const String& folder, const String& pattern, const ScanOptions& options) {
    ScanOptions flat = options;
    flat.recursive = false;
    flat.folders = true;
    StringList found;
    const bool result = FolderScan(found, flat).scan(folder);
    const WildcardList filter(pattern);
    // Unlike in scanFolder, an empty pattern list is not taken as "all" here: it matches nothing.
    for (const String& path : found)
        if (filter.matches(fileName(path))) out.push_back(path);
    return result;
}

}  // namespace vorn
