// The store against digests recorded from the implementation it replaced.
// A seeded corpus of documents (values of every kind and size, data blocks,
// references, bookmarks, detached items, deep chains) is built and edited
// through the C interface, saved in every form and opened again in both
// open modes (values to memory, values left in the file), from paths,
// descriptors and memory; hand-made files add what the writer never writes
// (entries interleaved, empty groups, a data block before its size, odd
// block sizes) and damaged or cut files add the failures. The value index is
// driven over many equal values. Every observable result is hashed in a
// fixed order. The expected digests are the point of the test: they were
// recorded once from the earlier implementation, before the reader, the
// writer, the records and the value index were reworked for speed.
// Nothing hashed depends on addresses, random salts or folder names; the
// list QX5_findAllReferences hands out has no defined order and is hashed
// sorted.

#include "store/tests/FileFixture.h"

#include "framework/testsupport/DifferentialCorpus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

using namespace storetest;

namespace {

using vorn::testing::CorpusDigest;
using vorn::testing::CorpusRandom;

constexpr int kVidData = 1063;
constexpr int kVidDataSize = 1066;

// Value ids of every storage kind and of every stored size around the
// thresholds that matter (held in the record, streamed, hashed in pieces).
const int kShortVids[] = {2000, 2001, 1002, 1151, 2006};
const int kLongVids[] = {4000, 4001, 1135};
const int kFixedVids[] = {6000, 8000, 10000, 12000, 1003, 1028, 1169, 1018, 1000, 1013, 1500, 13600};
const int kTids[] = {200, 201, 202, 203, 14500};

// ---- what is hashed --------------------------------------------------------

// The path of an item from its session's root, as tid:index steps.
std::string pathOf(QX5_Item* item) {
    if (!item)
        return "null";
    std::vector<std::pair<int, int>> steps;
    for (QX5_Item* i = item; QX5_getParent(i); i = QX5_getParent(i)) {
        int index = -2;
        int tid = QX5_getTid(i, &index);
        steps.emplace_back(tid, index);
    }
    std::string out = "/";
    for (auto s = steps.rbegin(); s != steps.rend(); ++s)
        out += std::to_string(s->first) + ":" + std::to_string(s->second) + "/";
    return out;
}

std::vector<uint16_t> valuesOf(QX5_Item* item) {
    std::vector<uint16_t> out(QX5_getValueList(item, nullptr, 0));
    QX5_getValueList(item, out.data(), uint32_t(out.size()));
    return out;
}

std::vector<uint16_t> typesOf(QX5_Item* item) {
    std::vector<uint16_t> out(QX5_getTypeList(item, nullptr, 0));
    QX5_getTypeList(item, out.data(), uint32_t(out.size()));
    return out;
}

bool isTextVid(int vid) {
    return QX5_isVariableSize(vid) || QX5_isLongVariableSize(vid);
}

// One value as every reader of the C interface sees it.
void digestValue(CorpusDigest& d, QX5_Session* s, QX5_Item* item, int vid) {
    d.number(vid);
    const uint64_t size = QX5_getValueSize(item, vid);
    d.number(size);
    d.number(uint64_t(QX5_lastError(s)));
    const auto* pointer = static_cast<const uint8_t*>(QX5_getValuePtr(item, vid));
    d.number(pointer != nullptr);
    d.number(uint64_t(QX5_lastError(s)));
    std::vector<uint8_t> content(size_t(size) + 1);
    const uint32_t got = QX5_getValue(item, vid, content.data(), uint32_t(content.size()));
    d.number(got);
    d.number(uint64_t(QX5_lastError(s)));
    d.bytes(content.data(), std::min<size_t>(got, content.size()));
    // The stored bytes, length prefix included, through the value's handle.
    QX5_Value* handle = QX5_valueHandle(item, vid);
    d.number(handle != nullptr);
    if (handle) {
        const uint32_t stored = QX5_vidSize(vid, uint32_t(size));
        std::vector<uint8_t> bytes(size_t(stored) + 1);
        int code = QX5_readValue(s, handle, 0, 0, bytes.data(), stored);
        d.number(uint64_t(code));
        if (code == 0) {
            d.bytes(bytes.data(), stored);
            if (pointer)
                d.number(std::memcmp(pointer, bytes.data(), stored) == 0);
        }
        d.number(uint64_t(QX5_readValue(s, handle, 0, 0, bytes.data(), stored + 1)));
        if (stored > 2) {
            code = QX5_readValue(s, handle, 1, 0, bytes.data(), stored - 2);
            d.number(uint64_t(code));
            if (code == 0)
                d.bytes(bytes.data(), stored - 2);
        }
    }
    if (isTextVid(vid)) {
        std::string text(QX5_getUtf8(item, vid, nullptr, 0), '\0');
        if (!text.empty())
            QX5_getUtf8(item, vid, text.data(), uint32_t(text.size()));
        d.add(text);
        d.number(QX5_getUtf16(item, vid, nullptr, 0));
        QX5_Utf8Range range{nullptr, nullptr};
        d.number(uint64_t(QX5_maybeGetUtf8(item, vid, &range)));
        if (range.begin)
            d.add(std::string(range.begin, range.end));
    }
    d.number(QX5_getValueHash(item, vid));
}

// An item's own values, groups and block record.
void digestItem(CorpusDigest& d, QX5_Session* s, QX5_Item* item) {
    const std::vector<uint16_t> vids = valuesOf(item);
    d.number(vids.size());
    for (uint16_t vid : vids)
        digestValue(d, s, item, vid);
    const std::vector<uint16_t> tids = typesOf(item);
    d.number(tids.size());
    for (uint16_t tid : tids) {
        QX5_Group* g = QX5_getGroup(item, tid);
        d.number(tid);
        d.number(QX5_groupItemCount(g));
        d.number(QX5_groupIndex(g));
    }
    QX5_BlockInfo info{};
    d.number(uint64_t(QX5_getBlockInfo(item, &info)));
    d.number(info.filePosition);
    d.number(info.storedBlockSize);
    d.number(info.blockSize);
    d.number(info.bodySize);
    d.number(info.valuesHash);
    d.number(info.treeHash);
    d.number(QX5_isItemDetached(item));
}

// The whole tree depth first (a work list: chains are deep), then the
// session's summaries.
void digestSession(CorpusDigest& d, QX5_Session* s) {
    d.number(QX5_fileType(s));
    d.number(QX5_isStreamed(s));
    std::vector<QX5_Item*> work{QX5_getRoot(s)};
    uint64_t visited = 0;
    while (!work.empty()) {
        QX5_Item* item = work.back();
        work.pop_back();
        ++visited;
        digestItem(d, s, item);
        const std::vector<uint16_t> tids = typesOf(item);
        for (auto t = tids.rbegin(); t != tids.rend(); ++t) {
            QX5_Group* g = QX5_getGroup(item, *t);
            for (uint32_t i = QX5_groupItemCount(g); i-- > 0;)
                work.push_back(QX5_groupItem(g, i));
        }
    }
    d.number(visited);
    d.number(QX5_getRootHash(s));
    int resolved = -1;
    d.number(uint64_t(QX5_checkIntegrity(s, &resolved)));
    d.number(uint64_t(resolved));
}

// Every reference item of the tree resolved from its holder.
void digestReferences(CorpusDigest& d, QX5_Session* s) {
    std::vector<QX5_Item*> work{QX5_getRoot(s)};
    while (!work.empty()) {
        QX5_Item* item = work.back();
        work.pop_back();
        if (QX5_getTid(item, nullptr) == QX5_TID_REFERENCE) {
            uint16_t id = 0;
            if (QX5_getValue(item, QX5_VID_REFERENCE_ID, &id, 2) == 2) {
                QX5_Item* holder = QX5_getParent(item);
                d.number(id);
                d.number(QX5_getReferenceVid(holder, id));
                d.add(pathOf(QX5_getReference(holder, id)));
            }
        }
        for (uint16_t tid : typesOf(item)) {
            QX5_Group* g = QX5_getGroup(item, tid);
            for (uint32_t i = 0; i < QX5_groupItemCount(g); ++i)
                work.push_back(QX5_groupItem(g, i));
        }
    }
}

// ---- the corpus ------------------------------------------------------------

std::string randomText(CorpusRandom& r, size_t length, bool utf8) {
    static const char* const pieces[] = {"a", "b", "z", " ", "0", "7", ".", "-", "K", "x"};
    static const char* const wide[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xC2\xB5"};
    std::string out;
    while (out.size() < length) {
        if (r.percent(8))
            out += utf8 ? r.pick(wide) : std::string(1, char(0xA0 + r.below(0x5F)));
        else
            out += r.pick(pieces);
    }
    return out;
}

std::vector<uint8_t> randomBytes(CorpusRandom& r, size_t n) {
    std::vector<uint8_t> out(n);
    for (auto& b : out)
        b = uint8_t(r.percent(20) ? 0 : r.below(256));
    return out;
}

// Lengths that cross the boundaries of the value records and of hashing.
size_t randomLength(CorpusRandom& r, size_t most) {
    static const size_t edges[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 61, 62, 63, 64, 65, 253, 254, 255, 256};
    size_t n = r.percent(40) ? r.pick(edges) : r.percent(80) ? r.below(40) : r.below(uint32_t(most));
    return std::min(n, most);
}

// Builds and edits documents through the C interface.
class TreeBuilder {
public:
    TreeBuilder(CorpusRandom& random, QX5_Session* session) : r(random), s(session) {}

    void build(size_t items, size_t chain) {
        QX5_Item* root = QX5_getRoot(s);
        m_items = {root};
        setValues(root);
        while (m_items.size() < items) {
            QX5_Item* parent = m_items[r.below(uint32_t(m_items.size()))];
            const int tid = r.pick(kTids);
            const uint32_t count = r.percent(80) ? 1 + r.below(3) : 1 + r.below(40);
            ASSERT_EQ(QX5_appendItems(parent, tid, count), 0);
            QX5_Group* g = QX5_getGroup(parent, tid);
            for (uint32_t i = QX5_groupItemCount(g) - count; i < QX5_groupItemCount(g); ++i) {
                QX5_Item* child = QX5_groupItem(g, i);
                m_items.push_back(child);
                setValues(child);
            }
        }
        // A deep chain below one item: every walk must cope without recursion.
        QX5_Item* link = m_items[r.below(uint32_t(m_items.size()))];
        for (size_t i = 0; i < chain; ++i) {
            ASSERT_EQ(QX5_appendItems(link, 201, 1), 0);
            link = QX5_getItem(link, 201, 0);
            if (i % 97 == 0)
                setValues(link);
        }
        refresh();
    }

    void references(size_t count) {
        for (size_t i = 0; i < count && m_items.size() > 1; ++i) {
            QX5_Item* holder = pick();
            QX5_Item* target = pick();
            const int vid = r.percent(70) ? 2000 : r.percent(50) ? 10000 : 4000;
            if (QX5_getTid(target, nullptr) == QX5_TID_REFERENCE)
                continue;
            QX5_createReference(holder, int(1 + r.below(4)), vid, target);
        }
        refresh();
    }

    // Edits of every kind; the list of attached items is renewed after each
    // one that can take items away.
    void edit(size_t count) {
        for (size_t i = 0; i < count; ++i) {
            QX5_Item* item = pick();
            switch (r.below(12)) {
            case 0:
                if (QX5_getParent(item) && r.percent(50)) {
                    QX5_deleteItem(item);
                    refresh();
                }
                break;
            case 1:
                QX5_deleteItems(item, r.pick(kTids));
                refresh();
                break;
            case 2:
                QX5_changeTid(item, r.pick(kTids));
                refresh();
                break;
            case 3:
                if (QX5_getParent(item)) {
                    uint32_t n = QX5_getItemCount(QX5_getParent(item), QX5_getTid(item, nullptr));
                    QX5_moveItem(item, r.below(n + 1));
                }
                break;
            case 4: {
                std::vector<uint16_t> tids = typesOf(item);
                if (!tids.empty())
                    QX5_moveGroupIndex(QX5_getGroup(item, tids[r.below(uint32_t(tids.size()))]),
                                       r.below(uint32_t(tids.size()) + 1));
                break;
            }
            case 5:
                if (m_items.size() < 4000) {
                    QX5_copyItem(item, pick());
                    refresh();
                }
                break;
            case 6:
                QX5_copyValues(item, pick());
                break;
            case 7:
                QX5_copyValue(r.pick(kShortVids), item, pick());
                break;
            case 8: {
                std::vector<uint16_t> vids = valuesOf(item);
                if (!vids.empty())
                    QX5_deleteValue(item, vids[r.below(uint32_t(vids.size()))]);
                break;
            }
            case 9: {
                std::vector<uint16_t> vids = valuesOf(item);
                // A data block's size stays as set: any four bytes would make
                // the block gigabytes long.
                vids.erase(std::remove(vids.begin(), vids.end(), kVidDataSize), vids.end());
                if (!vids.empty()) {
                    int vid = vids[r.below(uint32_t(vids.size()))];
                    QX5_Value* v = QX5_valueHandle(item, vid);
                    // A text's length prefix is left alone: a file cannot
                    // hold a text whose prefix disagrees with its size.
                    const uint32_t prefix = QX5_isVariableSize(vid) ? 1 : QX5_isLongVariableSize(vid) ? 2 : 0;
                    const uint32_t size = QX5_vidSize(vid, uint32_t(QX5_getValueSize(item, vid)));
                    if (size <= prefix)
                        break;
                    const uint32_t at = prefix + r.below(size - prefix + 1);
                    std::vector<uint8_t> b = randomBytes(r, r.below(size - at + 2));
                    QX5_writeValue(s, v, at, 0, b.data(), uint32_t(b.size()));
                }
                break;
            }
            case 10:
                m_bookmarks.push_back(QX5_createBookmark(item));
                break;
            default:
                setValue(item);
                break;
            }
        }
    }

    // Detaches some items and restores some of them (nothing is deleted
    // afterwards, so the detached ones stay valid).
    void detachSome(size_t count) {
        std::vector<QX5_Item*> detached;
        for (size_t i = 0; i < count && m_items.size() > 1; ++i) {
            QX5_Item* item = pick();
            if (QX5_detachItem(item) == 0)
                detached.push_back(item);
            refresh();
        }
        for (QX5_Item* item : detached)
            if (r.percent(40))
                QX5_restoreItem(item);
        refresh();
    }

    void digestBookmarks(CorpusDigest& d) {
        for (int id : m_bookmarks)
            d.add(pathOf(QX5_getBookmark(s, id)));
    }

    QX5_Item* pick() { return m_items[r.below(uint32_t(m_items.size()))]; }
    const std::vector<QX5_Item*>& items() const { return m_items; }

    void setValues(QX5_Item* item) {
        const uint32_t n = r.below(7);
        for (uint32_t i = 0; i < n; ++i)
            setValue(item);
    }

    void setValue(QX5_Item* item) {
        switch (r.below(13)) {
        case 0:
        case 1:
            QX5_setUtf8(item, r.pick(kShortVids), randomText(r, randomLength(r, 300), true).c_str());
            break;
        case 2: { // legacy text with its NUL, or raw bytes
            std::vector<uint8_t> b = randomBytes(r, randomLength(r, 300));
            const bool upToNul = r.percent(30);
            if (upToNul)
                b.push_back(0); // size 0 takes the content up to its NUL
            QX5_setValue(item, r.pick(kShortVids), b.data(), upToNul ? 0 : uint32_t(b.size()));
            break;
        }
        case 3:
            QX5_setUtf8(item, r.pick(kLongVids), randomText(r, r.percent(10) ? r.below(9000) : randomLength(r, 400), true).c_str());
            break;
        case 4: {
            std::vector<uint8_t> b = randomBytes(r, r.percent(10) ? r.below(5000) : randomLength(r, 300));
            QX5_setValue(item, r.pick(kLongVids), b.data(), uint32_t(b.size()));
            break;
        }
        case 5:
        case 6: {
            std::vector<uint8_t> b = randomBytes(r, 8);
            QX5_setValue(item, r.pick(kFixedVids), b.data(), r.percent(20) ? 0 : r.below(9));
            break;
        }
        case 7: {
            std::u16string text;
            for (size_t i = 0, n = randomLength(r, 200); i < n; ++i)
                text += char16_t(r.percent(10) ? 0x100 + r.below(0x2000) : 'a' + r.below(26));
            QX5_setUtf16(item, r.percent(50) ? r.pick(kShortVids) : r.pick(kLongVids), text.c_str());
            break;
        }
        case 8: { // a data block from memory
            std::vector<uint8_t> b = randomBytes(r, r.percent(20) ? r.below(9000) : randomLength(r, 100));
            QX5_FileRef ref{};
            ref.flags = QX5_FILE_MEMORY;
            ref.target.buffer = b.data();
            ref.lengthLow = uint32_t(b.size());
            QX5_insertData(item, &ref, 0, 0);
            break;
        }
        case 9: { // a data block allocated, then written in part
            uint32_t n = uint32_t(randomLength(r, 3000));
            QX5_allocData(item, n, 0);
            std::vector<uint8_t> b = randomBytes(r, r.below(n + 1));
            QX5_writeValue(s, QX5_valueHandle(item, kVidData), r.below(n - uint32_t(b.size()) + 1), 0, b.data(),
                           uint32_t(b.size()));
            break;
        }
        case 10: // a data block and its size that disagree
            if (r.percent(50)) {
                std::vector<uint8_t> b = randomBytes(r, randomLength(r, 40));
                QX5_setValue(item, kVidData, b.data(), uint32_t(b.size()));
            } else {
                const uint32_t size = r.below(80);
                QX5_setValue(item, kVidDataSize, &size, r.percent(20) ? 0 : 4);
            }
            break;
        case 11:
            QX5_setUtf8(item, 2000, r.percent(50) ? "shared" : "common key");
            break;
        default: {
            uint32_t number = r.below(5);
            QX5_setValue(item, 10000, &number, 4);
            break;
        }
        }
    }

    void refresh() {
        m_items = {QX5_getRoot(s)};
        for (size_t i = 0; i < m_items.size(); ++i)
            for (uint16_t tid : typesOf(m_items[i])) {
                QX5_Group* g = QX5_getGroup(m_items[i], tid);
                for (uint32_t k = 0; k < QX5_groupItemCount(g); ++k)
                    m_items.push_back(QX5_groupItem(g, k));
            }
    }

private:
    CorpusRandom& r;
    QX5_Session* s;
    std::vector<QX5_Item*> m_items;
    std::vector<int> m_bookmarks;
};

// An item block written by hand, with what the writer never writes: entries
// in any order, empty groups, a data block before its size, duplicate ids
// now and then, and block sizes that do not match.
void rawBlock(CorpusRandom& r, std::vector<uint8_t>& out, int depth, int& budget) {
    auto put16 = [](std::vector<uint8_t>& b, uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    std::vector<uint8_t> body;
    std::vector<std::pair<int, int>> groups;
    std::vector<int> used;
    uint32_t dataSize = 0;
    const uint32_t entries = r.below(8);
    for (uint32_t e = 0; e < entries; ++e) {
        if (r.percent(35)) {
            int tid = r.percent(10) ? QX5_TID_REFERENCE : r.pick(kTids);
            if (!r.percent(3) && std::any_of(groups.begin(), groups.end(), [&](auto& g) { return g.first == tid; }))
                continue;
            int count = depth > 6 || budget <= 0 ? 0 : int(r.below(r.percent(10) ? 30 : 4));
            budget -= count;
            groups.emplace_back(tid, count);
            put16(body, uint32_t(tid));
            put16(body, uint32_t(count));
            continue;
        }
        const uint32_t kind = r.below(6);
        int vid = kind == 0   ? r.pick(kShortVids)
                  : kind == 1 ? r.pick(kLongVids)
                  : kind == 2 ? kVidDataSize
                  : kind == 3 ? kVidData
                  : kind == 4 && r.percent(50) ? (r.percent(50) ? QX5_VID_REFERENCE_TID : QX5_VID_REFERENCE_ID)
                              : r.pick(kFixedVids);
        // A repeated id makes the block damaged; now and then it is meant to.
        if (std::find(used.begin(), used.end(), vid) != used.end() && !r.percent(2))
            continue;
        used.push_back(vid);
        put16(body, uint32_t(vid));
        if (kind == 0) {
            std::vector<uint8_t> b = randomBytes(r, randomLength(r, 255));
            body.push_back(uint8_t(b.size()));
            body.insert(body.end(), b.begin(), b.end());
        } else if (kind == 1) {
            std::vector<uint8_t> b = randomBytes(r, randomLength(r, 2000));
            put16(body, uint32_t(b.size()));
            body.insert(body.end(), b.begin(), b.end());
        } else if (kind == 2) {
            dataSize = uint32_t(randomLength(r, 600));
            for (int i = 0; i < 4; ++i)
                body.push_back(uint8_t(dataSize >> (8 * i)));
        } else if (kind == 3) {
            std::vector<uint8_t> b = randomBytes(r, dataSize);
            body.insert(body.end(), b.begin(), b.end());
        } else if (vid == QX5_VID_REFERENCE_TID || vid == QX5_VID_REFERENCE_ID) {
            // The reference values, so that opened reference items are keyed.
            put16(body, uint32_t(r.pick(kTids)));
        } else {
            std::vector<uint8_t> b = randomBytes(r, QX5_vidSize(vid, 0));
            body.insert(body.end(), b.begin(), b.end());
        }
    }
    put16(body, 0);
    // The size word counts the whole body with the children's blocks; a
    // reader records it but does not rely on it.
    for (auto& [tid, count] : groups)
        for (int i = 0; i < count; ++i)
            rawBlock(r, body, depth + 1, budget);
    uint32_t size = r.percent(85) ? uint32_t(body.size()) : r.percent(50) ? 0 : r.below(1u << 20);
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(size >> (8 * i)));
    out.insert(out.end(), body.begin(), body.end());
}

std::vector<uint8_t> withSignature(CorpusRandom& r, const std::vector<uint8_t>& body) {
    const char* text = r.percent(10) ? "corvane V1.00 FILE\x1A" : "CORVANE v1.00 file\x1A";
    std::vector<uint8_t> out(text, text + 19);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

class StoreDifferentialTest : public FileTest {
protected:
    // Opens bytes from memory; the digest takes the code and, when it opened,
    // the tree and its canonical saved form.
    void openAndDigest(CorpusDigest& d, std::vector<uint8_t>& bytes, uint32_t flags) {
        QX5_Session* s = newSession();
        const int code = openMemory(s, bytes, flags);
        d.number(uint64_t(code));
        d.number(QX5_fileType(s));
        if (code == 0) {
            digestSession(d, s);
            digestReferences(d, s);
            std::vector<uint8_t> saved = saveToMemory(s);
            d.bytes(saved.data(), saved.size());
        } else {
            d.number(QX5_getRootHash(s)); // a failed open leaves the empty tree
        }
        releaseOthers();
    }

    // Opens a file by path in one mode, with an optional password.
    QX5_Session* openPath(const std::string& file, uint32_t flags, const char* password, int* code) {
        QX5_Session* s = newSession();
        PathRef ref(file, flags);
        if (password)
            ref.password(password);
        *code = QX5_open(s, &ref);
        return s;
    }
};

// ---- the recorded digests --------------------------------------------------

// Recorded from the implementation before the rework; see the top of the file.
constexpr uint64_t kBuiltDocuments = 0xf4e53a973b32981bull;
constexpr uint64_t kHandMadeFiles = 0x8f8e60072f1cb31full;
constexpr uint64_t kValueIndex = 0x53e7fe08adbcb755ull;

std::string hex(uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

TEST_F(StoreDifferentialTest, DocumentsBuiltSavedAndOpenedInEveryFormAndMode) {
    CorpusDigest all;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        CorpusRandom r(seed * 7919);
        QX5_Session* built = newSession();
        TreeBuilder b(r, built);
        const size_t items = seed % 13 == 0 ? 6000 : seed % 4 == 0 ? 800 : 10 + r.below(150);
        const size_t chain = seed % 10 == 0 ? 3000 : seed % 3 == 0 ? 40 : 0;
        ASSERT_NO_FATAL_FAILURE(b.build(items, chain));
        b.references(3 + r.below(20));
        b.edit(20 + r.below(120));
        b.references(r.below(10));
        b.detachSome(r.below(6));

        CorpusDigest d;
        digestSession(d, built);
        digestReferences(d, built);
        b.digestBookmarks(d);

        // Every form the writer has, and their predicted sizes.
        std::vector<uint8_t> plain = saveToMemory(built);
        std::vector<uint8_t> bare = saveToMemory(built, QX5_FILE_NO_SIGNATURE);
        d.bytes(plain.data(), plain.size());
        d.bytes(bare.data(), bare.size());
        {
            QX5_FileRef ref{};
            ref.flags = QX5_FILE_MEMORY;
            ref.rootItem = b.pick();
            std::vector<uint8_t> part(size_t(QX5_saveSize(built, &ref)));
            ref.target.buffer = part.data();
            ref.lengthLow = uint32_t(part.size());
            d.number(uint64_t(QX5_save(built, &ref)));
            d.bytes(part.data(), part.size());
            ref.lengthLow = uint32_t(part.size() - 1); // one byte short
            d.number(uint64_t(QX5_save(built, &ref)));
        }
        const std::string file = path("doc" + std::to_string(seed) + ".cvx");
        PathRef target(file);
        d.number(uint64_t(QX5_save(built, &target)));
        EXPECT_EQ(readFile(file), plain);
        const std::string password = "pw" + std::to_string(seed);
        const std::string secret = path("secret" + std::to_string(seed) + ".cvx");
        PathRef enciphered(secret);
        enciphered.encipher(true).password(password).header("clear text");
        d.number(uint64_t(QX5_save(built, &enciphered)));
        d.number(QX5_saveSize(built, &enciphered));

        // Opened in both modes from a path, from memory and from a descriptor.
        std::vector<std::vector<uint8_t>> buffers; // outlive the sessions reading them
        for (uint32_t mode : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
            int code = 0;
            QX5_Session* s = openPath(file, mode, nullptr, &code);
            d.number(uint64_t(code));
            digestSession(d, s);
            digestReferences(d, s);
            std::vector<uint8_t> again = saveToMemory(s);
            d.bytes(again.data(), again.size());

            buffers.push_back(plain);
            QX5_Session* m = newSession();
            d.number(uint64_t(openMemory(m, buffers.back(), mode)));
            digestSession(d, m);

            buffers.push_back(bare);
            QX5_Session* n = newSession();
            d.number(uint64_t(openMemory(n, buffers.back(), mode | QX5_FILE_NO_SIGNATURE)));
            d.number(QX5_getRootHash(n));

            std::FILE* f = std::fopen(file.c_str(), "rb");
            ASSERT_NE(f, nullptr);
            QX5_Session* h = newSession();
            QX5_FileRef ref{};
            ref.flags = QX5_FILE_HANDLE | mode;
            ref.target.handle = fileno(f);
            d.number(uint64_t(QX5_open(h, &ref)));
            d.number(QX5_getRootHash(h));
            d.number(QX5_isStreamed(h));
            d.number(uint64_t(QX5_moveToRam(h)));
            d.number(QX5_isStreamed(h));
            std::fclose(f);
            digestSession(d, h);

            QX5_Session* e = openPath(secret, mode, password.c_str(), &code);
            d.number(uint64_t(code));
            digestSession(d, e);
            QX5_Session* wrong = openPath(secret, mode, "wrong", &code);
            d.number(uint64_t(code));
            d.number(QX5_getRootHash(wrong));
        }

        // Values left in the file: read through a stream, changed, saved over
        // the file itself, and read again from the new file.
        {
            int code = 0;
            const std::vector<uint8_t> before = readFile(file);
            QX5_Session* s = openPath(file, QX5_FILE_KEEP_IN_SOURCE, nullptr, &code);
            ASSERT_EQ(code, 0);
            QX5_Stream* stream = QX5_createStream(s);
            d.number(stream != nullptr);
            TreeBuilder editor(r, s);
            editor.refresh();
            for (QX5_Item* item : editor.items())
                for (uint16_t vid : valuesOf(item)) {
                    uint8_t piece[16] = {};
                    const int got = QX5_readStream(stream, QX5_valueHandle(item, vid), 0, 0, piece, sizeof piece);
                    d.number(uint64_t(got));
                    if (got == 0)
                        d.bytes(piece, sizeof piece);
                }
            editor.edit(10);
            PathRef over(file, QX5_FILE_KEEP_IN_SOURCE);
            d.number(uint64_t(QX5_save(s, &over)));
            d.number(QX5_isStreamed(s));
            digestSession(d, s);
            const std::vector<uint8_t> after = readFile(file);
            d.bytes(after.data(), after.size());
            d.number(after == before);
            QX5_destroyStream(stream);
            d.number(uint64_t(QX5_moveToRam(s)));
            d.number(QX5_isStreamed(s));
            digestSession(d, s);
        }
        releaseOthers();
        all.number(d.value());
    }
    EXPECT_EQ(all.hex(), hex(kBuiltDocuments));
}

TEST_F(StoreDifferentialTest, HandMadeDamagedAndCutFiles) {
    CorpusDigest all;
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        CorpusRandom r(seed * 104729);
        int budget = r.percent(10) ? 2500 : 60;
        std::vector<uint8_t> body;
        rawBlock(r, body, 0, budget);
        const bool bare = r.percent(15);
        const std::vector<uint8_t> file = bare ? body : withSignature(r, body);
        const uint32_t flags = bare ? QX5_FILE_NO_SIGNATURE : 0;
        CorpusDigest d;
        for (uint32_t mode : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
            std::vector<uint8_t> copy = file;
            openAndDigest(d, copy, flags | mode);
        }
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> broken = file;
            if (r.percent(50))
                broken.resize(r.below(uint32_t(broken.size()) + 1));
            else
                broken[r.below(uint32_t(broken.size()))] = uint8_t(r.below(256));
            openAndDigest(d, broken, flags | (r.percent(50) ? QX5_FILE_KEEP_IN_SOURCE : 0));
        }
        // A cut open over an opened document leaves that document.
        {
            std::vector<uint8_t> good = file;
            std::vector<uint8_t> cut(file.begin(), file.begin() + r.below(uint32_t(file.size())));
            QX5_Session* s = newSession();
            const uint32_t mode = r.percent(50) ? QX5_FILE_KEEP_IN_SOURCE : 0;
            d.number(uint64_t(openMemory(s, good, flags | mode)));
            d.number(uint64_t(openMemory(s, cut, flags | mode)));
            digestSession(d, s);
            releaseOthers();
        }
        all.number(d.value());
    }
    EXPECT_EQ(all.hex(), hex(kHandMadeFiles));
}

TEST_F(StoreDifferentialTest, ValueIndexOverManyEqualValues) {
    CorpusDigest d;
    CorpusRandom r(2024);
    // Three branches of many items whose keys are all alike, in both text
    // forms (UTF-8 marked and legacy), and referring items all over.
    constexpr uint32_t kPerBranch = 4000;
    const int branchTids[] = {kTidA, kTidB, kTidC};
    std::vector<QX5_Item*> branches;
    for (int tid : branchTids)
        branches.push_back(add(root, tid));
    auto setKey = [&](QX5_Item* item, const char* text) {
        if (r.percent(50)) {
            QX5_setUtf8(item, kShortText, text);
        } else {
            QX5_setValue(item, kShortText, text, uint32_t(std::strlen(text) + 1));
        }
    };
    auto keyed = [&] {
        std::vector<QX5_Item*> out;
        for (QX5_Item* b : branches)
            for (int tid : branchTids)
                for (uint32_t i = 0; i < QX5_getItemCount(b, tid); ++i)
                    out.push_back(QX5_getItem(b, tid, i));
        return out;
    };
    for (size_t k = 0; k < branches.size(); ++k) {
        ASSERT_EQ(QX5_appendItems(branches[k], branchTids[k], kPerBranch), 0);
        for (uint32_t i = 0; i < kPerBranch; ++i) {
            QX5_Item* item = QX5_getItem(branches[k], branchTids[k], i);
            setKey(item, i % 50 == 0 ? "odd" : "same");
            if (i % 7 == 0)
                QX5_setUtf8(item, 2006, "same");
        }
    }
    std::vector<std::pair<QX5_Item*, int>> referring;
    std::vector<QX5_Item*> items = keyed();
    for (int i = 0; i < 40; ++i) {
        QX5_Item* holder = items[r.below(uint32_t(items.size()))];
        QX5_Item* target = items[r.below(uint32_t(items.size()))];
        const int id = int(1 + r.below(3));
        if (QX5_createReference(holder, id, r.percent(80) ? kShortText : 2006, target))
            referring.emplace_back(holder, id);
    }
    d.number(referring.size());
    const char* const texts[] = {"same", "odd", "other", "none"};
    auto query = [&] {
        for (int vid : {kShortText, 2006})
            for (const char* text : texts) {
                d.number(QX5_containsUtf8ForVid(session, vid, text));
                for (int tid : branchTids)
                    d.number(QX5_containsUtf8ForTidAndVid(session, tid, vid, text));
            }
        for (auto& [holder, id] : referring) {
            d.add(pathOf(QX5_getReference(holder, id)));
            d.add(pathOf(QX5_getReferenceSubtree(holder, id, branches[r.below(3)])));
        }
        std::vector<QX5_Item*> now = keyed();
        for (int i = 0; i < 8; ++i) {
            QX5_Item** found = nullptr;
            uint32_t count = 0;
            QX5_Item* target = now[r.below(uint32_t(now.size()))];
            d.number(uint64_t(QX5_findAllReferences(target, &found, &count, r.percent(50) ? nullptr : root)));
            std::vector<std::string> paths;
            for (uint32_t k = 0; k < count; ++k)
                paths.push_back(pathOf(found[k]));
            std::sort(paths.begin(), paths.end());
            for (const std::string& p : paths)
                d.add(p);
        }
        int resolved = 0;
        d.number(uint64_t(QX5_checkIntegrity(session, &resolved)));
        d.number(uint64_t(resolved));
    };
    query();
    for (int round = 0; round < 6; ++round) {
        items = keyed();
        // Every key changed, to another equal text and back, in runs.
        const char* text = round % 2 ? "other" : "same";
        for (size_t i = 0; i < items.size(); ++i)
            if (r.percent(round == 0 ? 100 : 60))
                setKey(items[i], r.percent(3) ? "odd" : text);
        query();
        // The shape changes: detached, restored, retyped, deleted, copied.
        std::vector<QX5_Item*> detached;
        for (int i = 0; i < 20; ++i) {
            QX5_Item* item = items[r.below(uint32_t(items.size()))];
            if (QX5_detachItem(item) == 0)
                detached.push_back(item);
        }
        query();
        for (QX5_Item* item : detached)
            if (r.percent(60))
                d.number(uint64_t(QX5_restoreItem(item)));
        items = keyed();
        for (int i = 0; i < 10; ++i)
            d.number(uint64_t(QX5_changeTid(items[r.below(uint32_t(items.size()))], r.pick(branchTids))));
        items = keyed();
        for (int i = 0; i < 5; ++i) {
            QX5_Item* item = items[r.below(uint32_t(items.size()))];
            const bool holds = std::any_of(referring.begin(), referring.end(),
                                           [&](auto& h) { return QX5_getParent(h.first) == item || h.first == item; });
            if (!holds) {
                d.number(uint64_t(QX5_deleteItem(item)));
                items = keyed();
            }
        }
        d.number(QX5_copyItem(items[r.below(uint32_t(items.size()))], branches[r.below(3)]) != nullptr);
        query();
    }
    // Many equal values changed one by one, each change asking the index.
    items = keyed();
    for (size_t i = 0; i < items.size(); ++i) {
        setKey(items[i], "last");
        if (i % 997 == 0) {
            d.number(QX5_containsUtf8ForTidAndVid(session, kTidA, kShortText, "same"));
            d.number(QX5_containsUtf8ForVid(session, kShortText, "last"));
        }
    }
    query();
    digestSession(d, session);
    EXPECT_EQ(d.hex(), hex(kValueIndex));
}

} // namespace

// ---- items read as they are reached ----------------------------------------
// A document opened from a path is read item by item as the items are first
// reached; from memory it is read whole at the open. Both must be the same
// document whatever is done to it while part of it is still unread, so the
// same seeded edits, lookups and saves run on both side by side and every
// result goes into each side's digest.

namespace {

// The same random choices made for both sides.
class Twin {
public:
    Twin(CorpusRandom& random, QX5_Session* whole, QX5_Session* reached)
        : r(random), a(whole), b(reached) {}

    // A random descent from the root, taken alike in both trees; reaches
    // only the items on the way.
    std::pair<QX5_Item*, QX5_Item*> pick() {
        QX5_Item* x = QX5_getRoot(a);
        QX5_Item* y = QX5_getRoot(b);
        while (r.percent(75)) {
            const std::vector<uint16_t> tids = typesOf(x);
            EXPECT_EQ(tids, typesOf(y));
            if (tids.empty())
                break;
            const uint16_t tid = tids[r.below(uint32_t(tids.size()))];
            const uint32_t n = QX5_getItemCount(x, tid);
            EXPECT_EQ(n, QX5_getItemCount(y, tid));
            if (n == 0 || n != QX5_getItemCount(y, tid))
                break;
            const uint32_t at = r.below(n);
            x = QX5_getItem(x, tid, at);
            y = QX5_getItem(y, tid, at);
        }
        return {x, y};
    }

    // One step, the same on both sides.
    void step(CorpusDigest& da, CorpusDigest& db) {
        auto [x, y] = pick();
        auto [x2, y2] = pick();
        const int tid = r.pick(kTids);
        switch (r.below(16)) {
        case 0:
            digestItem(da, a, x);
            digestItem(db, b, y);
            break;
        case 1:
            if (QX5_getParent(x)) {
                da.number(uint64_t(QX5_deleteItem(x)));
                db.number(uint64_t(QX5_deleteItem(y)));
            }
            break;
        case 2:
            da.number(uint64_t(QX5_deleteItems(x, tid)));
            db.number(uint64_t(QX5_deleteItems(y, tid)));
            break;
        case 3:
            if (QX5_getParent(x)) {
                const uint32_t n = QX5_getItemCount(QX5_getParent(x), QX5_getTid(x, nullptr));
                const uint32_t to = r.below(n + 1);
                da.number(uint64_t(QX5_moveItem(x, to)));
                db.number(uint64_t(QX5_moveItem(y, to)));
            }
            break;
        case 4:
            if (!QX5_isItemDetached(x2)) {
                da.add(pathOf(QX5_copyItem(x, x2)));
                db.add(pathOf(QX5_copyItem(y, y2)));
            }
            break;
        case 5: {
            CorpusRandom same = r;
            TreeBuilder(r, a).setValue(x);
            TreeBuilder(same, b).setValue(y);
            break;
        }
        case 6:
            da.number(QX5_getTreeHash(x));
            db.number(QX5_getTreeHash(y));
            da.number(QX5_getTreeHashForTid(x, tid));
            db.number(QX5_getTreeHashForTid(y, tid));
            break;
        case 7: {
            const char* text = r.percent(50) ? "shared" : "common key";
            const int anyTid = r.percent(50) ? tid : 0;
            da.add(pathOf(QX5_findUtf8(x, anyTid, 2000, text)));
            db.add(pathOf(QX5_findUtf8(y, anyTid, 2000, text)));
            da.add(pathOf(QX5_findShallowUtf8(x, tid, 2000, text)));
            db.add(pathOf(QX5_findShallowUtf8(y, tid, 2000, text)));
            break;
        }
        case 8:
            da.number(QX5_containsUtf8ForTidAndVid(a, tid, 2000, "shared"));
            db.number(QX5_containsUtf8ForTidAndVid(b, tid, 2000, "shared"));
            break;
        case 9: {
            const std::vector<uint8_t> pa = savedPart(a, x), pb = savedPart(b, y);
            da.bytes(pa.data(), pa.size());
            db.bytes(pb.data(), pb.size());
            break;
        }
        case 10:
            da.number(uint64_t(QX5_moveItemToRam(x)));
            db.number(uint64_t(QX5_moveItemToRam(y)));
            break;
        case 11:
            if (QX5_getParent(x)) {
                da.number(uint64_t(QX5_changeTid(x, tid)));
                db.number(uint64_t(QX5_changeTid(y, tid)));
            }
            break;
        case 12: {
            const uint32_t count = 1 + r.below(3);
            da.number(uint64_t(QX5_appendItems(x, tid, count)));
            db.number(uint64_t(QX5_appendItems(y, tid, count)));
            break;
        }
        case 13:
            if (QX5_getParent(x) && !QX5_isItemDetached(x)) {
                da.number(uint64_t(QX5_detachItem(x)));
                db.number(uint64_t(QX5_detachItem(y)));
                if (r.percent(50)) {
                    da.number(uint64_t(QX5_restoreItem(x)));
                    db.number(uint64_t(QX5_restoreItem(y)));
                }
            }
            break;
        case 14:
            m_bookmarks.emplace_back(QX5_createBookmark(x), QX5_createBookmark(y));
            break;
        default:
            da.number(uint64_t(QX5_copyContents(x, x2)));
            db.number(uint64_t(QX5_copyContents(y, y2)));
            break;
        }
    }

    void digestBookmarks(CorpusDigest& da, CorpusDigest& db) {
        for (auto [ia, ib] : m_bookmarks) {
            da.add(pathOf(QX5_getBookmark(a, ia)));
            db.add(pathOf(QX5_getBookmark(b, ib)));
        }
    }

private:
    static std::vector<uint8_t> savedPart(QX5_Session* s, QX5_Item* item) {
        QX5_FileRef ref{};
        ref.flags = QX5_FILE_MEMORY;
        ref.rootItem = item;
        std::vector<uint8_t> out(size_t(QX5_saveSize(s, &ref)));
        ref.target.buffer = out.data();
        ref.lengthLow = uint32_t(out.size());
        const int code = QX5_save(s, &ref);
        out.push_back(uint8_t(code));
        return out;
    }

    CorpusRandom& r;
    QX5_Session* a;
    QX5_Session* b;
    std::vector<std::pair<int, int>> m_bookmarks;
};

}  // namespace

TEST_F(StoreDifferentialTest, ItemsReadAsReachedMatchTheWholeRead) {
    for (uint64_t seed = 1; seed <= 60; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        CorpusRandom r(seed * 6151);
        QX5_Session* built = newSession();
        TreeBuilder builder(r, built);
        const size_t items = seed % 15 == 0 ? 5000 : 20 + r.below(400);
        ASSERT_NO_FATAL_FAILURE(builder.build(items, seed % 10 == 0 ? 2000 : seed % 3 == 0 ? 30 : 0));
        builder.edit(10 + r.below(60));
        const std::string file = path("reached" + std::to_string(seed) + ".cvx");
        PathRef target(file);
        ASSERT_EQ(QX5_save(built, &target), 0);
        std::vector<uint8_t> bytes = readFile(file);

        for (uint32_t mode : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode);
            QX5_Session* whole = newSession();
            ASSERT_EQ(openMemory(whole, bytes, mode), 0);
            int code = -1;
            QX5_Session* reached = openPath(file, mode, nullptr, &code);
            ASSERT_EQ(code, 0);
            CorpusDigest da, db;
            Twin twin(r, whole, reached);
            const uint32_t steps = 5 + r.below(60);
            for (uint32_t i = 0; i < steps; ++i)
                twin.step(da, db);
            if (mode && r.percent(50)) {
                // Saved over its own file while part of it is unread; the
                // other side saves to a file of its own.
                PathRef over(file, QX5_FILE_KEEP_IN_SOURCE);
                PathRef elsewhere(path("whole" + std::to_string(seed) + ".cvx"));
                da.number(uint64_t(QX5_save(whole, &elsewhere)));
                db.number(uint64_t(QX5_save(reached, &over)));
                for (uint32_t i = 0; i < 10; ++i)
                    twin.step(da, db);
            }
            twin.digestBookmarks(da, db);
            digestSession(da, whole);
            digestSession(db, reached);
            std::vector<uint8_t> sa = saveToMemory(whole);
            std::vector<uint8_t> sb = saveToMemory(reached);
            EXPECT_EQ(sa, sb);
            EXPECT_EQ(da.hex(), db.hex());
            // Written back for the next mode: the file may have been saved over.
            writeFile(file, bytes);
        }
        releaseOthers();
    }
}

// The hand-made, damaged and cut files of the test above, opened from a
// path (where a document that passes the check is read as it is reached)
// and from memory (read whole): the same code and the same tree.
TEST_F(StoreDifferentialTest, HandMadeDamagedAndCutFilesFromAPath) {
    const std::string file = path("made.cvx");
    auto compare = [&](std::vector<uint8_t> bytes, uint32_t flags, CorpusRandom& r) {
        QX5_Session* whole = newSession();
        const int wholeCode = openMemory(whole, bytes, flags);
        writeFile(file, bytes);
        int code = -1;
        QX5_Session* reached = openPath(file, flags, nullptr, &code);
        EXPECT_EQ(code, wholeCode);
        CorpusDigest da, db;
        if (code == 0 && wholeCode == 0) {
            Twin twin(r, whole, reached);
            for (int i = 0; i < 4; ++i)
                twin.step(da, db);
        }
        digestSession(da, whole);
        digestSession(db, reached);
        digestReferences(da, whole);
        digestReferences(db, reached);
        EXPECT_EQ(da.hex(), db.hex());
        EXPECT_EQ(saveToMemory(whole), saveToMemory(reached));
        releaseOthers();
    };
    for (uint64_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(::testing::Message() << "seed " << seed);
        CorpusRandom r(seed * 104729);
        int budget = r.percent(10) ? 2500 : 60;
        std::vector<uint8_t> body;
        rawBlock(r, body, 0, budget);
        const bool bare = r.percent(15);
        const std::vector<uint8_t> bytes = bare ? body : withSignature(r, body);
        const uint32_t flags = bare ? QX5_FILE_NO_SIGNATURE : 0;
        for (uint32_t mode : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)})
            compare(bytes, flags | mode, r);
        for (int k = 0; k < 3; ++k) {
            std::vector<uint8_t> broken = bytes;
            if (r.percent(50))
                broken.resize(r.below(uint32_t(broken.size()) + 1));
            else
                broken[r.below(uint32_t(broken.size()))] = uint8_t(r.below(256));
            compare(broken, flags | (r.percent(50) ? QX5_FILE_KEEP_IN_SOURCE : 0), r);
        }
        // A failed open over a document opened from a path, part of it
        // unread, leaves that document.
        {
            QX5_Session* whole = newSession();
            QX5_Session* reached = newSession();
            std::vector<uint8_t> good = bytes;
            std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + r.below(uint32_t(bytes.size())));
            const uint32_t mode = flags | (r.percent(50) ? QX5_FILE_KEEP_IN_SOURCE : 0);
            const int first = openMemory(whole, good, mode);
            writeFile(file, good);
            PathRef ref(file, mode);
            EXPECT_EQ(QX5_open(reached, &ref), first);
            const int second = openMemory(whole, cut, mode);
            const std::string cutFile = path("cut.cvx");
            writeFile(cutFile, cut);
            PathRef cutRef(cutFile, mode);
            EXPECT_EQ(QX5_open(reached, &cutRef), second);
            CorpusDigest da, db;
            digestSession(da, whole);
            digestSession(db, reached);
            EXPECT_EQ(da.hex(), db.hex());
            releaseOthers();
        }
    }
}

// A file kept as the source of its large values is parsed in windows that
// skip those values; from memory it is parsed at one address. Data blocks
// just below, at and above a window's size, and one of several windows, sit
// between items of small values and references, so that parsing goes on
// after each skip. Opened from the path and from memory, and cut short
// inside a data block or after it: the same code, the same tree and every
// value the same byte for byte.
TEST_F(StoreDifferentialTest, FilesKeptAsSourceReadInWindowsMatchTheWholeRead) {
    constexpr int kTidChannel = 200;
    const std::string file = path("windows.cvx");
    {
        QX5_Session* built = newSession();
        QX5_Item* root = QX5_getRoot(built);
        ASSERT_EQ(QX5_appendItems(root, kTidChannel, 12), 0);
        const uint32_t sizes[] = {65535, 65536, 65537, 5, 200000, 65530, 131072, 0, 9, 70000, 4096, 65541};
        for (uint32_t i = 0; i < 12; ++i) {
            QX5_Item* item = QX5_getItem(root, kTidChannel, i);
            const std::string name = "channel " + std::to_string(i);
            ASSERT_EQ(QX5_setUtf8(item, kShortVids[0], name.c_str()), 0);
            const uint32_t word = 0x01020304u * (i + 1);
            ASSERT_EQ(QX5_setValue(item, kFixedVids[2], &word, sizeof word), 0);
            std::vector<uint8_t> data(sizes[i]);
            for (size_t k = 0; k < data.size(); ++k)
                data[k] = uint8_t(k * 7 + i);
            ASSERT_EQ(QX5_allocData(item, sizes[i], 0), 0);
            if (!data.empty()) {
                ASSERT_EQ(QX5_writeValue(built, QX5_valueHandle(item, kVidData), 0, 0, data.data(),
                                         uint32_t(data.size())), 0);
            }
            ASSERT_EQ(QX5_appendItems(item, kTids[1], 1 + i % 3), 0);
            if (i > 0) {
                ASSERT_NE(QX5_createReference(item, kTids[4], kShortVids[0],
                                              QX5_getItem(root, kTidChannel, i - 1)), nullptr);
            }
        }
        PathRef target(file);
        ASSERT_EQ(QX5_save(built, &target), 0);
    }
    const std::vector<uint8_t> whole = readFile(file);
    std::vector<size_t> cuts = {whole.size()};
    for (size_t at : {size_t(40), size_t(70000), size_t(200000), size_t(400000), whole.size() - 3})
        if (at < whole.size())
            cuts.push_back(at);
    for (size_t cut : cuts) {
        SCOPED_TRACE(::testing::Message() << "cut at " << cut);
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        writeFile(file, bytes);
        for (uint32_t mode : {0u, uint32_t(QX5_FILE_KEEP_IN_SOURCE)}) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode);
            std::vector<uint8_t> copy = bytes;
            QX5_Session* atOnce = newSession();
            const int memoryCode = openMemory(atOnce, copy, mode);
            int code = -1;
            QX5_Session* windowed = openPath(file, mode, nullptr, &code);
            EXPECT_EQ(code, memoryCode);
            if (cut == whole.size()) {
                EXPECT_EQ(code, 0);
            }
            CorpusDigest da, db;
            digestSession(da, atOnce);
            digestSession(db, windowed);
            digestReferences(da, atOnce);
            digestReferences(db, windowed);
            EXPECT_EQ(da.hex(), db.hex());
            EXPECT_EQ(saveToMemory(atOnce), saveToMemory(windowed));
            // The data blocks themselves, read from the file.
            QX5_Item* root = QX5_getRoot(windowed);
            for (uint32_t i = 0; i < QX5_getItemCount(root, kTidChannel); ++i) {
                QX5_Item* item = QX5_getItem(root, kTidChannel, i);
                EXPECT_EQ(content(item, kVidData), content(QX5_getItem(QX5_getRoot(atOnce), kTidChannel, i), kVidData));
            }
            releaseOthers();
        }
    }
}

// The value index of a document kept in its file loads the small values it
// hashes (names, here) in few reads; loaded one by one first (as a text
// read loads them), the same values end in memory with the same bytes and
// the references resolve alike. Names of every stored size around the
// streamed and hashed-in-pieces lines, data blocks between them that break
// the pieces, and the file cut short under the open sessions, so that a
// piece fails to read and its values are left to their own loads.
TEST_F(StoreDifferentialTest, ValuesTheIndexLoadsTogetherMatchThoseLoadedOneByOne) {
    constexpr int kTidNamed = 200;
    const int kName = kShortVids[0];
    const std::string file = path("names.cvx");
    {
        QX5_Session* built = newSession();
        QX5_Item* root = QX5_getRoot(built);
        ASSERT_EQ(QX5_appendItems(root, kTidNamed, 400), 0);
        for (uint32_t i = 0; i < 400; ++i) {
            QX5_Item* item = QX5_getItem(root, kTidNamed, i);
            const std::string name = "n" + std::to_string(i) + std::string(i % 70, char('a' + i % 26));
            ASSERT_EQ(QX5_setUtf8(item, kName, name.c_str()), 0);
            const uint32_t data = i % 50 == 0 ? 70000 : i % 7 == 0 ? 5000 : i % 3 == 0 ? 100 : 0;
            if (data) {
                ASSERT_EQ(QX5_allocData(item, data, 0), 0);
            }
            if (i > 0) {
                ASSERT_NE(QX5_createReference(item, kTids[4], kName, QX5_getItem(root, kTidNamed, (i * 7) % i)),
                          nullptr);
            }
        }
        PathRef target(file);
        ASSERT_EQ(QX5_save(built, &target), 0);
    }
    const std::vector<uint8_t> bytes = readFile(file);
    const uintmax_t size = bytes.size();
    for (const uintmax_t cut : {size, size / 2, size / 5}) {
        SCOPED_TRACE(::testing::Message() << "cut to " << cut << " of " << size);
        writeFile(file, bytes);
        int code = -1;
        QX5_Session* together = openPath(file, QX5_FILE_KEEP_IN_SOURCE, nullptr, &code);
        ASSERT_EQ(code, 0);
        QX5_Session* oneByOne = openPath(file, QX5_FILE_KEEP_IN_SOURCE, nullptr, &code);
        ASSERT_EQ(code, 0);
        std::filesystem::resize_file(file, cut);
        QX5_Item* root = QX5_getRoot(oneByOne);
        uint32_t loaded = 0;
        for (uint32_t i = 0; i < QX5_getItemCount(root, kTidNamed); ++i) {
            QX5_Item* item = QX5_getItem(root, kTidNamed, i);
            const uint32_t stored = QX5_vidSize(kName, uint32_t(QX5_getValueSize(item, kName)));
            QX5_Utf8Range range{nullptr, nullptr};
            if (stored > 4 && stored < 64 && QX5_maybeGetUtf8(item, kName, &range) == 0)
                ++loaded;
        }
        if (cut == size) {
            EXPECT_GT(loaded, 200u);
        }
        CorpusDigest da, db;
        digestReferences(da, together);
        digestReferences(db, oneByOne);
        digestSession(da, together);
        digestSession(db, oneByOne);
        EXPECT_EQ(da.hex(), db.hex());
        releaseOthers();
    }
}
