// The layout search index: 100,000 titles indexed through the cached insert
// statement, the same index rebuilt by walking a layout model of 100,000
// nodes, then 100 searches, with peers in the same run: the same inserts
// with a statement prepared for each row, and a LIKE '%word%' scan of the
// same titles in a plain table.
#include "app/base/workspace/LayoutSearchIndex.h"
#include "app/gui/workspace/LayoutModel.h"
#include "app/gui/workspace/LayoutSearch.h"
#include "bench/BenchRatios.h"
#include "framework/core/TextConversion.h"

#include <sqlite3.h>

#include <string>
#include <vector>

namespace {

constexpr int kTitles = 100000;

// A vocabulary of 1,024 words (32 stems, 32 endings); each title holds three
// of them and its number, so a word stands in about 300 of the titles.
std::string word(int n) {
    static const char* stems[] = {"Boost", "Fuel", "Ignit", "Lambd", "Press", "Targ", "Trim", "Cool", "Idle", "Launch",
                                  "Map", "Tabl", "Gaug", "Sens", "Limit", "Speed", "Knock", "Cam", "Crank", "Throt",
                                  "Inject", "Pump", "Valv", "Turb", "Wast", "Oil", "Air", "Temp", "Volt", "Gear",
                                  "Clutch", "Brak"};
    static const char* endings[] = {"a", "e", "i", "o", "u", "er", "or", "al", "on", "ive", "ing", "ed", "ure", "ant",
                                    "ent", "ist", "ize", "ome", "ade", "ix", "ex", "ox", "ux", "ank", "ink", "ond",
                                    "und", "ark", "irk", "elt", "olt", "ult"};
    return std::string(stems[n % 32]) + endings[(n / 32) % 32];
}

const std::vector<std::string>& titles() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        out.reserve(kTitles);
        for (int i = 0; i < kTitles; ++i)
            out.push_back(word(i * 7 % 1024) + " " + word(i * 13 % 1021) + " " + word(i * 31 % 1019) + " " +
                          std::to_string(i));
        return out;
    }();
    return all;
}

// One or two words of the vocabulary per search.
const std::vector<std::string>& queries() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> out;
        for (int i = 0; i < 100; ++i) out.push_back(i % 3 ? word(i * 37 % 1024) : word(i * 11 % 1024) + " " + word(i * 53 % 1024));
        return out;
    }();
    return all;
}

void fill(vorn::LayoutSearchIndex& index) {
    vorn::LayoutSearchIndex::Batch batch(index);
    vorn::IndexRecord* parent = nullptr;
    for (std::size_t i = 0; i < titles().size(); ++i) {
        vorn::IndexRecord* record = index.addRecord(vorn::DecodeString(titles()[i], 65001), i % 100 ? parent : nullptr);
        if (i % 100 == 0) parent = record;
    }
}

void BM_IndexRebuild(benchmark::State& state) {
    vorn::LayoutSearchIndex index;
    for (auto _ : state) {
        index.clear();
        fill(index);
    }
}
BENCHMARK(BM_IndexRebuild)->Unit(benchmark::kMillisecond);

// A layout model of 1,000 pages under the root with 99 nodes each: 100,000
// nodes, titled as above.
vorn::RCPtr<vorn::LayoutModelNode> layoutTree() {
    vorn::RCPtr<vorn::LayoutModelNode> root(new vorn::LayoutModelNode);
    vorn::LayoutModelNode* page = nullptr;
    for (std::size_t i = 0; i < titles().size(); ++i) {
        vorn::RCPtr<vorn::LayoutModelNode> node(new vorn::LayoutModelNode);
        node->setTitle(vorn::DecodeString(titles()[i], 65001));
        if (i % 100 == 0)
            page = root->appendChild(node).get();
        else
            page->appendChild(node);
    }
    return root;
}

void BM_ModelRebuild(benchmark::State& state) {
    const vorn::RCPtr<vorn::LayoutModelNode> root = layoutTree();
    vorn::LayoutTreeIndex index;
    for (auto _ : state) index.rebuild(root.get());
}
BENCHMARK(BM_ModelRebuild)->Unit(benchmark::kMillisecond);

// Peer: one statement prepared per row.
void BM_PreparedPerRowPeer(benchmark::State& state) {
    auto db = vorn::SQLite::Db::create(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db->exec("CREATE VIRTUAL TABLE search_index USING fts5(text, node_id UNINDEXED, tokenize = \"trigram\")");
    for (auto _ : state) {
        db->exec("DELETE FROM search_index");
        db->exec("BEGIN");
        for (std::size_t i = 0; i < titles().size(); ++i) {
            auto insert = db->prepare("INSERT INTO search_index (node_id, text) VALUES (?1, ?2)");
            insert->bind(1, static_cast<int64_t>(i));
            insert->bind(2, titles()[i]);
            insert->exec();
        }
        db->exec("COMMIT");
    }
}
BENCHMARK(BM_PreparedPerRowPeer)->Unit(benchmark::kMillisecond);

void BM_Searches(benchmark::State& state) {
    vorn::LayoutSearchIndex index;
    fill(index);
    std::size_t hits = 0;
    for (auto _ : state)
        for (const std::string& query : queries()) hits += index.search(vorn::DecodeString(query, 65001)).size();
    benchmark::DoNotOptimize(hits);
    state.counters["per search ms"] =
        benchmark::Counter(static_cast<double>(queries().size()) * 1000.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Searches)->Unit(benchmark::kMillisecond);

// Peer: a LIKE scan of the same titles for the first word of each query.
void BM_LikeScanPeer(benchmark::State& state) {
    auto db = vorn::SQLite::Db::create(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    db->exec("CREATE TABLE titles (node_id INTEGER, text TEXT)");
    db->exec("BEGIN");
    {
        auto insert = db->prepare("INSERT INTO titles VALUES (?1, ?2)");
        for (std::size_t i = 0; i < titles().size(); ++i) {
            insert->reset();
            insert->bind(1, static_cast<int64_t>(i));
            insert->bind(2, titles()[i]);
            insert->exec();
        }
    }
    db->exec("COMMIT");
    std::size_t hits = 0;
    for (auto _ : state) {
        for (const std::string& query : queries()) {
            const std::string word = query.substr(0, query.find(' '));
            auto select = db->prepare("SELECT node_id FROM titles WHERE text LIKE ?1 LIMIT 128");
            select->bind(1, "%" + word + "%");
            while (select->executeStep()) ++hits;
        }
    }
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_LikeScanPeer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithRatios(argc, argv,
                                {{"Index 100,000 titles / statement prepared per row", "BM_IndexRebuild",
                                  "BM_PreparedPerRowPeer", 1},
                                 {"Rebuild from a 100,000-node layout model / statement prepared per row",
                                  "BM_ModelRebuild", "BM_PreparedPerRowPeer", 1},
                                 {"100 searches / LIKE scans", "BM_Searches", "BM_LikeScanPeer", 0}});
}
