#pragma once
// Reading store documents from files, descriptors and memory buffers: the
// plain form and the enciphered ("encx") form, block by block, and the
// legacy logger files handed on to their importer.

#include "store/corvane5.h"

namespace corvane {

class SessionImpl;

// QX5_open: reads into a new tree and replaces the session's only when the
// whole document was read, so a failed open leaves the session as it was.
int openDocument(SessionImpl* session, const QX5_FileRef& source);

} // namespace corvane
