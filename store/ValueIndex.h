#pragma once
// The per-session index of values by vid and tid, kept current by the tree's
// notifications. A vid is indexed only once a lookup has asked for it; until
// then the notifications have nothing to update.

#include <cstdint>

namespace corvane {

class Item;

class ValueIndex {
public:
    void valueAboutToChange(Item* item, uint16_t vid) { (void)item, (void)vid; }
    void valueChanged(Item* item, uint16_t vid) { (void)item, (void)vid; }
    // An item with its subtree leaves the tree (destroyed or detached).
    void subtreeRemoved(Item* item) { (void)item; }
    // An item with its subtree comes back (restored).
    void subtreeAdded(Item* item) { (void)item; }
    void tidChanged(Item* item, uint16_t oldTid) { (void)item, (void)oldTid; }
    // The whole tree was replaced (a file was opened).
    void clear() {}
};

} // namespace corvane
