#pragma once
// Writing store documents to files, descriptors and memory buffers: the
// plain form and the enciphered ("encx") form, block by block. A save to a
// path never leaves the old file half-written: the document goes to a new
// file that replaces the old one only once complete.

#include "store/corvane5.h"

#include <cstdint>

namespace corvane {

class Item;
class SessionImpl;

// QX5_save.
int saveDocument(SessionImpl* session, const QX5_FileRef& target);
// QX5_saveSize.
uint64_t documentSize(SessionImpl* session, const QX5_FileRef& target);

// The item's body size as the writer lays it out, recomputed where a change
// cleared it. Throws FileError when a body cannot be described in 32 bits.
uint32_t bodySizeOf(Item* item);

} // namespace corvane
