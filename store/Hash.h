#pragma once
// Cached XXH64 hashes of values, items and groups. 0 means "not cached"; a
// computed 0 is kept as 1. A hash that cannot be computed (a streamed value
// whose file cannot be read) comes back as 0 and is not cached.

#include <cstdint>

namespace corvane {

class Item;
class ItemGroup;
class ValueHandle;

uint64_t valueHash(Item* item, ValueHandle* value);
// A streamed value shorter than this is loaded into memory to be hashed;
// longer ones are hashed from the file in pieces.
constexpr uint32_t kHashLoadsBelow = 64;
uint64_t valuesHash(Item* item);
uint64_t treeHash(Item* item);
uint64_t groupTreeHash(ItemGroup* group);

// The hash a value of vid with this content (no length prefix) would have.
uint64_t makeValueHash(uint16_t vid, const void* content, uint32_t length);
// The hash storing this text as UTF-8 would give; 0 for non-text vids.
uint64_t makeValueHashUtf8(uint16_t vid, const char* text);

} // namespace corvane
