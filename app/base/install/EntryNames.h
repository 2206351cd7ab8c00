#pragma once
// Where a named archive entry may be written: names from packages and
// definition archives come from outside, so they are normalised ("\" to
// "/") and a name that is absolute, or whose ".." steps leave the target
// folder, is refused instead of being written elsewhere on the disk.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

namespace qvcore {

class UnsafeEntryName : public vorn::Exception {
public:
    explicit UnsafeEntryName(const vorn::String& name);
};

// The entry name with "\" turned into "/" and empty and "." steps dropped;
// throws UnsafeEntryName for an absolute name (a leading "/", a drive letter)
// or one whose ".." steps climb above its start.
vorn::String normalisedEntryName(const vorn::String& name);

// The path of the entry below folder; throws as normalisedEntryName, and
// for a name that normalises to nothing.
vorn::String entryPathBelow(const vorn::String& folder, const vorn::String& name);

}  // namespace qvcore
