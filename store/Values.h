#pragma once
// Storing, reading and comparing the values of items. Like the tree
// operations these act directly and return result codes.

#include <cstdint>
#include <string>

namespace corvane {

class Item;
class SessionImpl;
class ValueHandle;
struct FileRegion;

// QX5_setValue: content bytes, shaped by the vid's kind.
int storeValue(Item* item, uint16_t vid, const void* data, uint32_t size);
// The store's own writes: stored bytes exactly as given, which must fit the
// vid. Null data leaves the content zero.
int storeRaw(Item* item, uint16_t vid, const void* data, uint32_t size);
// QX5_setUtf8: UTF-8 text marked as such; 16 when it had to be cut.
int storeUtf8(Item* item, uint16_t vid, const char* text);
int deleteValue(Item* item, uint16_t vid);
// Gives target a copy of a value of another (or the same) session.
int copyStoredValue(const ValueHandle* from, SessionImpl* fromSession, Item* target);

int allocData(Item* item, uint32_t size);
int insertData(Item* item, uint32_t flags, const void* source, uint64_t length, uint64_t offset);

// Reads stored bytes (length prefix included): 12 past the end, 1 when the
// bytes cannot be read.
int readStored(SessionImpl* session, const ValueHandle* value, uint64_t offset, void* buffer,
               uint32_t length);
int writeStored(SessionImpl* session, ValueHandle* value, uint64_t offset, const void* source,
                uint32_t length);

// The content size as QX5_getValueSize reports it; *code is the lookup's.
uint32_t contentSizeOf(Item* item, uint16_t vid, int* code);
// The content bytes, at most size of them; null with *code set when they
// cannot be had. Valid until the next call on the session.
const uint8_t* contentBytes(Item* item, const ValueHandle* value, uint32_t size, int* code);

// A text content as UTF-8: the UTF-8-marked text up to its NUL, or ANSI text
// converted.
std::string contentText(const uint8_t* content, uint32_t size);
bool isUtf8Marked(const uint8_t* content, uint32_t size);

bool isValueEqual(uint16_t vid, Item* a, Item* b);
bool isValueEquivalent(uint16_t vid, Item* a, Item* b);
bool areValuesEqual(Item* a, Item* b, bool equivalent);

} // namespace corvane
