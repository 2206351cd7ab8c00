#pragma once
// Wildcard patterns of file names and the scans that list a folder's files
// or subfolders, optionally recursively, with progress, cancelling and error
// reports.

#include "framework/core/String.h"

#include <atomic>
#include <functional>
#include <string>
#include <vector>

namespace vorn {

// Patterns split at ";" (empty parts dropped): "*" any run, "?" one
// character, others equal after upper-casing. An empty list matches nothing.
class WildcardList {
public:
    WildcardList() = default;
    explicit WildcardList(const String& patterns) { setPatterns(patterns); }
    // Replaces the list by the non-empty pieces of patterns, in order.
    void setPatterns(const String& patterns);
    bool isEmpty() const { return m_patterns.empty(); }
    bool matches(const String& name) const;
    // Both already upper-cased.
    static bool matchOne(const std::wstring& pattern, const std::wstring& name);

private:
    std::vector<std::wstring> m_patterns;
};

// One pattern against the whole name, without regard to case.
bool wildcardMatch(const String& name, const String& pattern);

struct ScanOptions {
    bool recursive = false;
    bool folders = false;  // list folders instead of files
    const std::atomic<bool>* cancel = nullptr;
    std::function<void()> progress;                  // once per entry examined
    std::function<void(const String& message)> error;
};
// Appends the files (or folders) of folder whose names match patterns (all
// when patterns is empty). False when cancelled or when the folder (or a
// subfolder) is missing; other listing errors are reported and skipped.
bool scanFolder(StringList& out, const String& folder, const String& patterns, const ScanOptions& options = {});
// The subfolders of folder whose names match pattern, not recursively.
bool listSubfolders(StringList& out, const String& folder, const String& pattern, const ScanOptions& options = {});

}  // namespace vorn
