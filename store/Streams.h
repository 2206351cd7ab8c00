#pragma once
// Values left in the session's file until needed: reading them piecewise,
// loading them into memory, and the read streams a caller can open on the
// file.

#include "store/FileAccess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace corvane {

class Item;
class SessionImpl;
class ValueHandle;

// A second reader over a session's file with a cursor of its own.
class StreamHandle {
public:
    explicit StreamHandle(SessionImpl* owner) : session(owner) {}
    SessionImpl* session; // kept first
    std::unique_ptr<FileContext> context;
};

// Reads stored bytes of a streamed value through a file context: 1 when
// there is none or the read fails.
int readStreamed(FileContext* file, const ValueHandle* value, uint64_t offset, void* buffer,
                 uint32_t length);
// Makes a streamed value memory-held; false (the value still streamed) when
// its bytes cannot be read.
bool loadValue(SessionImpl* session, ValueHandle* value);
// Loads the streamed ones among many values in few reads: values lying close
// together in the file are read in one piece of up to 64 KB. A piece that
// cannot be read (or an enciphered file) loads nothing, so those values stay
// streamed as they were and loadValue answers for each of them as before.
void loadValuesTogether(SessionImpl* session, std::vector<ValueHandle*> values);
// Loads every streamed value of the item and its attached subtree.
bool loadSubtree(Item* item);
// Visits every item the session owns: the tree, detached items and the
// items of set-aside groups.
void forEachOwnedItem(SessionImpl* session, const std::function<void(Item*)>& visit);
// Loads every streamed value of the session and releases its file; the file
// stays when a value could not be read. Returns 0 or 1.
int moveSessionToRam(SessionImpl* session);

StreamHandle* createStream(SessionImpl* session);
void destroyStream(StreamHandle* stream);
// Gives every read stream a duplicate of the session's (new) file.
void renewStreams(SessionImpl* session);

} // namespace corvane
