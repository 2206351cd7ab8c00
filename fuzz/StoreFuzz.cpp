// Store files and LZRW1 blocks from untrusted bytes, through the C interface:
// the input is opened as a file (plain, enciphered, bare body, values left in
// the file) and as an LZRW1 block. Whatever opens must save and read back to
// the same tree.

#include "fuzz/ScratchFolder.h"
#include "store/corvane5.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char kPassword[] = "fuzz";
// A name beyond ASCII ("speicher-é日本.cvx"), as users' files have.
const char kFileName[] = "speicher-\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC.cvx";

std::string tempPath() {
    static const std::string path = vorn::fuzz::ScratchFolder::instance().file(kFileName);
    return path;
}

std::u16string wide(const std::string& s) { return vorn::fuzz::utf16Path(s); }

void walk(QX5_Session* s, QX5_Item* item, int depth) {
    if (depth > 64)
        return;
    uint16_t values[64];
    uint16_t n = QX5_getValueList(item, values, 64);
    for (uint16_t i = 0; i < n && i < 64; ++i) {
        char text[300];
        QX5_getUtf8(item, values[i], text, sizeof text);
        QX5_Value* v = QX5_valueHandle(item, values[i]);
        uint8_t bytes[16];
        QX5_readValue(s, v, 0, 0, bytes, uint32_t(std::min<uint64_t>(sizeof bytes, QX5_getValueSize(item, values[i]))));
    }
    uint16_t tids[64];
    uint16_t groups = QX5_getTypeList(item, tids, 64);
    for (uint16_t g = 0; g < groups && g < 64; ++g)
        for (uint32_t i = 0; i < 4 && i < QX5_getItemCount(item, tids[g]); ++i)
            walk(s, QX5_getItem(item, tids[g], i), depth + 1);
}

// Saves the session's tree to memory; empty when it cannot be saved.
std::vector<uint8_t> save(QX5_Session* s, bool encipher) {
    QX5_FileOption options[] = {{QX5_OPTION_ENCIPHER, encipher ? 1u : 0u, nullptr},
                                {QX5_OPTION_PASSWORD, 4, kPassword}};
    QX5_FileOptionList list{2, options};
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    ref.options = &list;
    uint64_t size = QX5_saveSize(s, &ref);
    if (size == 0 || size > (64u << 20))
        return {};
    std::vector<uint8_t> out(size);
    ref.target.buffer = out.data();
    ref.lengthLow = uint32_t(out.size());
    if (QX5_save(s, &ref) != 0)
        std::abort();
    return out;
}

QX5_Session* reopen(std::vector<uint8_t>& bytes) {
    QX5_FileOption pw{QX5_OPTION_PASSWORD, 4, kPassword};
    QX5_FileOptionList list{1, &pw};
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_MEMORY;
    ref.target.buffer = bytes.data();
    ref.lengthLow = uint32_t(bytes.size());
    ref.options = &list;
    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    if (QX5_open(s, &ref) != 0)
        std::abort();
    return s;
}

// What the store writes it reads back as the same tree, and writing that
// again gives the same file (a plain file byte for byte).
void roundTrip(QX5_Session* s, bool encipher) {
    std::vector<uint8_t> first = save(s, encipher);
    if (first.empty())
        return;
    QX5_Session* a = reopen(first);
    std::vector<uint8_t> second = save(a, encipher);
    QX5_Session* b = reopen(second);
    if (QX5_getRootHash(a) != QX5_getRootHash(b) || (!encipher && first != second))
        std::abort();
    QX5_remRefCount(a);
    QX5_remRefCount(b);
}

void openFile(const uint8_t* data, size_t size, uint32_t flags, bool password) {
    const std::string path = tempPath();
    if (!vorn::fuzz::ScratchFolder::instance().put(kFileName, data, size))
        return;
    std::u16string w = wide(path);
    QX5_FileOption pw{QX5_OPTION_PASSWORD, 4, kPassword};
    QX5_FileOptionList list{1, &pw};
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH | flags;
    ref.target.widePath = w.c_str();
    ref.options = password ? &list : nullptr;
    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    const int code = QX5_open(s, &ref);
    // From memory the document is read whole at the open; from the file its
    // items are read as they are reached. Both must be the same document.
    std::vector<uint8_t> bytes(data, data + size);
    QX5_FileRef fromMemory = ref;
    fromMemory.flags = QX5_FILE_MEMORY | flags;
    fromMemory.target.buffer = bytes.data();
    fromMemory.lengthLow = uint32_t(bytes.size());
    QX5_Session* whole = QX5_newSession();
    QX5_addRefCount(whole);
    if (QX5_open(whole, &fromMemory) != code)
        std::abort();
    if (code == 0) {
        walk(s, QX5_getRoot(s), 0);
        if (QX5_getRootHash(s) != QX5_getRootHash(whole) || save(s, false) != save(whole, false))
            std::abort();
        roundTrip(s, false);
        roundTrip(s, true);
        QX5_moveToRam(s);
    }
    QX5_remRefCount(whole);
    QX5_remRefCount(s);
}

void lzrw1(const uint8_t* data, size_t size) {
    uint32_t capacity = size ? uint32_t(data[0]) * 64 : 0;
    std::vector<uint8_t> out(capacity);
    try {
        QX5_decompress(data, out.data(), uint32_t(size), capacity);
    } catch (const std::runtime_error&) {
    }
    std::vector<uint8_t> block(size + 6);
    uint32_t n = QX5_compress(data, block.data(), uint32_t(size));
    std::vector<uint8_t> back(size);
    if (QX5_decompress(block.data(), back.data(), n, uint32_t(size)) != size ||
        (size && std::memcmp(back.data(), data, size) != 0))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    // The first byte picks how the rest is read.
    uint8_t mode = data[0] % 4;
    const uint8_t* body = data + 1;
    size_t length = size - 1;
    switch (mode) {
    case 0: openFile(body, length, 0, true); break;
    case 1: openFile(body, length, QX5_FILE_KEEP_IN_SOURCE, true); break;
    case 2: openFile(body, length, QX5_FILE_NO_SIGNATURE, false); break;
    default: lzrw1(body, length); break;
    }
    return 0;
}
