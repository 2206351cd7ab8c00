#pragma once
// Small pieces the package dialogs share: the failure of a package
// operation and the record of one file that installing would overwrite.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>

namespace qvcore {

class PackageException : public vorn::Exception {
public:
    explicit PackageException(const vorn::String& message) : vorn::Exception(message) {}
    PackageException(const PackageException&) = default;
};

// One package entry whose destination already exists.
struct FileConflict {
    int32_t entry = 0;           // index in the package archive
    vorn::String relativeName;   // destination below the target folder
    vorn::String destination;    // the existing file
    vorn::String newName;        // where a kept copy would go; filled before asking
};

}  // namespace qvcore
