#pragma once
// Where the log layers make their temporary files (sample caches, activated
// logs, trimmed copies). The logs cannot reach the application, which sits
// above them, so the application hands its own namer down at start; until it
// does, files go into a private per-user folder under TMPDIR.

#include "framework/core/String.h"

#include <functional>

namespace yev {

// Makes a new, empty file whose name begins with prefix and returns its
// path; the file keeps the name reserved. Throws vorn::Exception when no
// file can be made.
using TemporaryFileNamer = std::function<vorn::String(const vorn::String& prefix)>;

// Replaces the namer for the whole process; an empty one restores the
// default. Set once at start, before any log opens.
void setTemporaryFileNamer(TemporaryFileNamer namer);

// A new, empty temporary file (created exclusively, readable by this user
// only) through the namer in force.
vorn::String newTemporaryFile(const vorn::String& prefix);

// The default namer's folder: "calvix-logs-<uid>" under TMPDIR (or /tmp),
// made with mode 0700. Throws vorn::Exception "Temporary folder %0 is not
// private" when the name is taken by a link, by another user's folder or by
// a folder that others may enter, rather than put files where they can.
vorn::String defaultTemporaryFolder();

}  // namespace yev
