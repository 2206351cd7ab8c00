#pragma once
// Reading store documents from files, descriptors and memory buffers: the
// plain form and the enciphered ("encx") form, block by block, and the
// legacy logger files handed on to their importer.

#include "store/corvane5.h"

namespace corvane {

class Item;
class SessionImpl;

// QX5_open: reads into a new tree and replaces the session's only when the
// whole document was read, so a failed open leaves the session as it was.
int openDocument(SessionImpl* session, const QX5_FileRef& source);

// Reads the entries of an item the open left unread: its values, its groups
// and its children, which are left unread in turn. The open checked every
// block, so only memory can run short (std::bad_alloc; the item stays unread).
void readUnreadItem(Item* item);

} // namespace corvane
