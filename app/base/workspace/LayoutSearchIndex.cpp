/*
 * Keeps layout titles searchable by pairing an in-memory FTS5 table with a block store of records:
 * a row's node_id is the record's position in the store. The constructor settles which tokenizer
 * is in use and sets m_fold; addRecord and search both obey it, since titles and queries folded
 * differently would not meet. Bulk adding runs inside a Batch. A search turns its words into an
 * expression, and the ids that come back become record pointers through record().
 */
#include "app/base/workspace/LayoutSearchIndex.h"

#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"
#include "framework/services/text/DiacriticFold.h"

#include <sqlite3.h>

namespace vorn {

namespace {

const char* const kCreateWithFolding =
    "CREATE VIRTUAL TABLE search_index USING fts5(text, node_id UNINDEXED, tokenize = \"trigram remove_diacritics 1\")";
const char* const kCreatePlain = "CREATE VIRTUAL TABLE search_index USING fts5(text, node_id UNINDEXED, tokenize = \"trigram\")";
const char* const kInsert = "INSERT INTO search_index (node_id, text) VALUES (?1, ?2)";
const char* const kSearch = "SELECT node_id FROM search_index WHERE text MATCH ?1 ORDER BY rank LIMIT 128";

}  // namespace

// The appended space flushes the last word like the others. The text oil a"b becomes "oil" OR
// "a""b"; the quotes keep FTS5 from reading words such as AND, or a star, as query syntax. Blank
// text gives an empty string, which search() answers without running a query.
std::string layoutSearchExpression(const String& text) {
    std::string out;
    for (const std::wstring& word : [&] {
             std::vector<std::wstring> words;
             std::wstring current;
             for (wchar_t ch : text.ToStdWstring() + L" ") {
                 if (ch == L' ') {
                     if (!current.empty()) words.push_back(current);
                     current.clear();
                 } else {
                     current.push_back(ch);
                 }
             }
             return words;
         }()) {
        std::wstring quoted = L"\"";
        for (wchar_t ch : word) {
            if (ch == L'"') quoted.push_back(L'"');
            quoted.push_back(ch);
        }
        quoted.push_back(L'"');
        if (!out.empty()) out += " OR ";
        out += toUtf8(String(quoted));
    }
    return out;
}

LayoutSearchIndex::LayoutSearchIndex() {
    m_db = SQLite::Db::create(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
        m_db->exec(kCreateWithFolding);
    } catch (const SQLite::DbException&) {
        // "error in tokenizer constructor" before SQLite 3.45.
        m_db->exec(kCreatePlain);
        m_fold = true;
    }
}

LayoutSearchIndex::~LayoutSearchIndex() {
    // Statements before the connection, so that it closes cleanly.
    m_insert.reset();
    m_search.reset();
}

// SQLite does not nest BEGIN, so one index can have only one Batch open at a time.
LayoutSearchIndex::Batch::Batch(LayoutSearchIndex& index) : m_index(index) { m_index.m_db->exec("BEGIN"); }

LayoutSearchIndex::Batch::~Batch() {
    try {
        m_index.m_db->exec("COMMIT");
        m_index.m_db->exec("INSERT INTO search_index(search_index) VALUES('optimize')");
    } catch (const SQLite::DbException& e) {
        // Rows inserted before a failure stay searchable; the failure itself
        // has reached the caller already or is logged here.
        logging::warning(e.message());
    }
}

IndexRecord* LayoutSearchIndex::record(std::size_t id) const {
    // Ids from m_count up are refused even where their block exists, because clear() resets the
    // count but keeps the blocks for reuse. With 13797 records to a block, id 13800 is slot 3 of
    // block 1.
    if (id >= m_count) return nullptr;
    return &(*m_blocks[id / kBlockSize])[id % kBlockSize];
}

IndexRecord* LayoutSearchIndex::addRecord(const String& title, IndexRecord* parent) {
    const std::size_t id = m_count;
    if (id / kBlockSize >= m_blocks.size()) m_blocks.push_back(std::make_unique<std::array<IndexRecord, kBlockSize>>());
    IndexRecord& record = (*m_blocks[id / kBlockSize])[id % kBlockSize];
    record = IndexRecord{title, String(), {}, parent};
    {
        SQLite::CachedStatement insert(m_insert, m_db, kInsert);
        insert->bind(1, static_cast<int64_t>(id));
        insert->bind(2, toUtf8(m_fold ? foldDiacritics(title) : title));
        insert->exec();
    }
    // Counted only once the row is in: if the insert throws, the next record takes the same id and
    // slot.
    ++m_count;
    return &record;
}

void LayoutSearchIndex::clear() {
    m_db->exec("DELETE FROM search_index");
    m_count = 0;
}

std::vector<IndexRecord*> LayoutSearchIndex::search(const String& text) {
    std::vector<IndexRecord*> hits;
    const std::string expression = layoutSearchExpression(m_fold ? foldDiacritics(text) : text);
    if (expression.empty()) return hits;
    m_search.reset();
    SQLite::CachedStatement query(m_search, m_db, kSearch);
    query->bind(1, expression);
    while (query->executeStep()) {
        const int64_t id = query->getInt64(0);
        if (IndexRecord* found = id >= 0 ? record(static_cast<std::size_t>(id)) : nullptr) hits.push_back(found);
    }
    return hits;
}

}  // namespace vorn
