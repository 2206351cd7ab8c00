#pragma once
// The full-text index of the open layout's titles: records in blocks that
// never move (a record's place is its id in the database), an in-memory
// SQLite FTS5 table over their titles with the trigram tokenizer, and the
// search that answers the best 128 records for a few words.
//
// SQLite builds before 3.45 refuse the trigram tokenizer's
// "remove_diacritics" option; the index then uses plain trigrams and takes
// the diacritics off titles and search texts itself, so that "Ä" still finds
// "A" and "a". Words of fewer than three characters match nothing: a
// trigram index has nothing shorter.

#include "framework/core/GuardedPtr.h"
#include "framework/core/String.h"
#include "framework/services/sqlite/SQLite.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace vorn {

struct IndexRecord {
    String title;
    // The class of the object the record stands for; empty for records read
    // from stored layouts.
    String className;
    // The layout-model node the record stands for; null for records read
    // from stored layouts and once the node is gone.
    GuardedPtr<GuardedObject> node;
    IndexRecord* parent = nullptr;
};

// The FTS5 expression of a search text: each space-separated word with its
// double quotes doubled, quoted, the words joined by " OR ". It is bound as a
// parameter, never put into the SQL.
std::string layoutSearchExpression(const String& text);

class LayoutSearchIndex {
public:
    static constexpr std::size_t kBlockSize = 13797;
    static constexpr int kSearchLimit = 128;

    LayoutSearchIndex();
    ~LayoutSearchIndex();
    LayoutSearchIndex(const LayoutSearchIndex&) = delete;
    LayoutSearchIndex& operator=(const LayoutSearchIndex&) = delete;

    // Keeps the inserts of its lifetime in one transaction, merged into one
    // index segment at the end: what a rebuild runs in.
    class Batch {
    public:
        explicit Batch(LayoutSearchIndex& index);
        ~Batch();
        Batch(const Batch&) = delete;
        Batch& operator=(const Batch&) = delete;

    private:
        LayoutSearchIndex& m_index;
    };

    // Appends a record under parent and indexes its title.
    IndexRecord* addRecord(const String& title, IndexRecord* parent);
    // Empties the table and the store: records handed out before are gone.
    void clear();
    // The records whose titles hold any of the words, best first, at most 128.
    std::vector<IndexRecord*> search(const String& text);

    std::size_t recordCount() const { return m_count; }
    IndexRecord* record(std::size_t id) const;
    // Whether diacritics are folded here rather than by the tokenizer.
    bool foldsDiacritics() const { return m_fold; }
    const std::shared_ptr<SQLite::Db>& database() const { return m_db; }

private:
    std::shared_ptr<SQLite::Db> m_db;
    std::shared_ptr<SQLite::Statement> m_insert;
    std::shared_ptr<SQLite::Statement> m_search;
    std::vector<std::unique_ptr<std::array<IndexRecord, kBlockSize>>> m_blocks;
    std::size_t m_count = 0;
    bool m_fold = false;
};

}  // namespace vorn
