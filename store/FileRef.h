#pragma once
// What a caller's file reference (QX5_FileRef) names: the kind of target
// (narrow or wide path, descriptor, memory buffer), its path as the system
// takes it, and the options of an open or a save.

#include "store/corvane5.h"

#include <cstdint>
#include <string>

namespace corvane {

// The flags a reference may carry.
constexpr uint32_t kKnownFileFlags = 0x3F;

// The first target kind among the flags (path before descriptor before
// memory); 0 when there is none.
uint32_t firstKind(uint32_t flags);

// The path of a reference as the system takes it; empty when it has none.
std::string utf8PathOf(uint32_t kind, const QX5_FileRef& ref);

// A reference's options, the first of each kind; valid is false when the
// list itself or an entry's data is missing.
struct FileOptions {
    bool valid = true;
    const QX5_FileOption* header = nullptr;
    const QX5_FileOption* password = nullptr;
    const QX5_FileOption* encipher = nullptr;
    const QX5_FileOption* region = nullptr;
};

FileOptions readOptions(const QX5_FileOptionList* list);
// The offset and length a region option gives.
void regionOf(const QX5_FileOption& region, uint64_t* offset, uint64_t* length);
bool hasPassword(const FileOptions& options);

} // namespace corvane
