// Legacy logger files from untrusted bytes, through the C interface: the
// input is written to a file and opened. Whatever opens must hold a tree
// whose references can be checked and that saves and reads back alike.

#include "fuzz/ScratchFolder.h"
#include "store/corvane5.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// A name beyond ASCII ("altdaten-ø ß.bin"), as users' files have.
const char kFileName[] = "altdaten-\xC3\xB8 \xC3\x9F.bin";

std::string tempPath() {
    static const std::string path = vorn::fuzz::ScratchFolder::instance().file(kFileName);
    return path;
}

std::u16string wide(const std::string& s) { return vorn::fuzz::utf16Path(s); }

void walk(QX5_Item* item, int depth) {
    if (depth > 8)
        return;
    uint16_t values[64];
    uint16_t n = QX5_getValueList(item, values, 64);
    for (uint16_t i = 0; i < n && i < 64; ++i) {
        uint8_t bytes[300];
        QX5_getValue(item, values[i], bytes, sizeof bytes);
    }
    uint16_t tids[64];
    uint16_t groups = QX5_getTypeList(item, tids, 64);
    for (uint16_t g = 0; g < groups && g < 64; ++g)
        for (uint32_t i = 0; i < 3 && i < QX5_getItemCount(item, tids[g]); ++i) {
            QX5_Item* child = QX5_getItem(item, tids[g], i);
            QX5_getReference(child, 65);
            QX5_getReference(child, 1);
            walk(child, depth + 1);
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!vorn::fuzz::ScratchFolder::instance().put(kFileName, data, size))
        return 0;

    QX5_Session* s = QX5_newSession();
    QX5_addRefCount(s);
    std::u16string path = wide(tempPath());
    QX5_FileRef ref{};
    ref.flags = QX5_FILE_WIDE_PATH;
    ref.target.widePath = path.c_str();
    if (QX5_open(s, &ref) == 0) {
        walk(QX5_getRoot(s), 0);
        int resolved = 0;
        QX5_checkIntegrity(s, &resolved);
        QX5_containsUtf8ForVid(s, 1002, "Logger Status");
        uint64_t hash = QX5_getRootHash(s);
        QX5_FileRef out{};
        out.flags = QX5_FILE_MEMORY;
        uint64_t bytes = QX5_saveSize(s, &out);
        if (bytes && bytes < (64u << 20)) {
            std::vector<uint8_t> saved(bytes);
            out.target.buffer = saved.data();
            out.lengthLow = uint32_t(saved.size());
            if (QX5_save(s, &out) != 0)
                std::abort();
            QX5_Session* again = QX5_newSession();
            QX5_addRefCount(again);
            if (QX5_open(again, &out) != 0 || QX5_getRootHash(again) != hash)
                std::abort();
            QX5_remRefCount(again);
        }
    }
    QX5_remRefCount(s);
    return 0;
}
