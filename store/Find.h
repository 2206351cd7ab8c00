#pragma once
// Finding items by a value, among the children of one item or in its whole
// subtree, by walking the tree.

#include <cstdint>
#include <string>

namespace corvane {

class Item;

// How the value looked for was given.
enum class FindForm {
    Raw,  // bytes: NUL-terminated text for text vids, the fixed size otherwise
    Utf8, // UTF-8 text, compared with stored legacy text after decoding it
};

struct FindQuery {
    uint16_t tid;
    uint16_t vid; // 0: any child of tid
    const void* value;
    FindForm form;
};

// The first child of query.tid of item that matches.
Item* findShallow(Item* item, const FindQuery& query);
// The first match below item in search order, never item itself.
Item* findDeep(Item* item, const FindQuery& query);

} // namespace corvane
