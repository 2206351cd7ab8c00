// The SQLite layer on real in-memory databases: errors with their codes,
// misuse of statements, cached statements, and failed opens.
#include "framework/services/sqlite/SQLite.h"

#include "framework/core/TextConversion.h"
#include "framework/testsupport/TempFolder.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

namespace {

using vorn::SQLite::CachedStatement;
using vorn::SQLite::Db;
using vorn::SQLite::DbException;

std::shared_ptr<Db> memory() { return Db::create(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE); }

TEST(SQLite, ErrorsCarrySqlitesMessageCodeAndExtendedCode) {
    auto db = memory();
    db->exec("CREATE TABLE t (k INTEGER UNIQUE, v TEXT)");
    EXPECT_EQ(db->exec("INSERT INTO t VALUES (1, 'one')"), 1);
    struct Case {
        const char* sql;
        int code;
        int extended;
        const char* message;
    };
    const Case cases[] = {
        {"INSERT INTO t VALUES (1, 'again')", SQLITE_CONSTRAINT, SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.k"},
        {"SELEC 1", SQLITE_ERROR, SQLITE_ERROR, "near \"SELEC\": syntax error"},
        {"SELECT * FROM missing", SQLITE_ERROR, SQLITE_ERROR, "no such table: missing"},
        // A query through exec: our own message, no extended code.
        {"SELECT v FROM t", -1, -1, "exec() should not be used for queries that return a result set."},
    };
    for (const Case& c : cases) {
        try {
            db->exec(c.sql);
            ADD_FAILURE() << c.sql << " did not throw";
        } catch (const DbException& e) {
            EXPECT_EQ(e.code(), c.code) << c.sql;
            EXPECT_EQ(e.extendedCode(), c.extended) << c.sql;
            EXPECT_EQ(vorn::toUtf8(e.message()), c.message) << c.sql;
        }
    }
}

TEST(SQLite, AFinishedStatementIsMisusedUntilItIsReset) {
    auto db = memory();
    db->exec("CREATE TABLE t (v INTEGER)");
    auto insert = db->prepare("INSERT INTO t VALUES (?1)");
    insert->bind(1, int64_t(7));
    EXPECT_EQ(insert->exec(), 1);
    try {
        insert->exec();
        ADD_FAILURE() << "a finished statement ran again";
    } catch (const DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_MISUSE);
    }
    insert->reset();
    EXPECT_EQ(insert->exec(), 1);

    auto query = db->prepare("SELECT v FROM t ORDER BY rowid");
    EXPECT_EQ(query->columnCount(), 1);
    int rows = 0;
    while (query->executeStep()) {
        EXPECT_EQ(query->getInt64(0), 7);
        ++rows;
    }
    EXPECT_EQ(rows, 2);
    EXPECT_THROW(query->executeStep(), DbException);
}

TEST(SQLite, CachedStatementsArePreparedOnceAndResetAtEveryUse) {
    auto db = memory();
    db->exec("CREATE TABLE t (v TEXT)");
    std::shared_ptr<vorn::SQLite::Statement> slot;
    const vorn::SQLite::Statement* first = nullptr;
    for (const char* text : {"a", "b\xC3\xA4", "c"}) {
        CachedStatement insert(slot, db, "INSERT INTO t VALUES (?1)");
        if (!first) first = &*insert;
        EXPECT_EQ(&*insert, first);
        insert->bind(1, std::string(text));
        EXPECT_EQ(insert->exec(), 1);
    }
    auto query = db->prepare("SELECT v FROM t ORDER BY rowid");
    std::vector<std::string> back;
    while (query->executeStep()) back.push_back(query->getText(0));
    EXPECT_EQ(back, (std::vector<std::string>{"a", "b\xC3\xA4", "c"}));
}

TEST(SQLite, AFailedOpenThrowsAndLeavesNothingOpen) {
    vorn::testing_support::TempFolder folder("sqlite");
    try {
        Db::create(folder.file("missing/db.sqlite"), SQLITE_OPEN_READWRITE);
        ADD_FAILURE() << "opened";
    } catch (const DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
    }
    auto file = Db::create(folder.file("db.sqlite"), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_EQ(file->fileName(), folder.file("db.sqlite"));
    EXPECT_EQ(file->exec("CREATE TABLE t (v)"), 0);
}

}  // namespace
