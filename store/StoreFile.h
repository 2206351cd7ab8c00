#pragma once
// Store documents in files, descriptors and memory buffers: the plain form
// and the enciphered ("encx") form, read and written block by block.

#include "store/corvane5.h"

#include <cstdint>

namespace corvane {

class Item;
class SessionImpl;

// QX5_open: reads into a new tree and replaces the session's only when the
// whole document was read, so a failed open leaves the session as it was.
int openDocument(SessionImpl* session, const QX5_FileRef& source);
// QX5_save.
int saveDocument(SessionImpl* session, const QX5_FileRef& target);
// QX5_saveSize.
uint64_t documentSize(SessionImpl* session, const QX5_FileRef& target);

// The item's body size as the writer lays it out, recomputed where a change
// cleared it. Throws vorn::FileError when a body cannot be described in 32
// bits.
uint32_t bodySizeOf(Item* item);

} // namespace corvane
