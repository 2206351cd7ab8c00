#pragma once
// A thin layer over SQLite: a connection always owned by shared pointers, so
// that its statements can keep it alive; prepared statements that step,
// bind and read; statements cached in a slot of their owner and reset at
// every use. Every SQLite error becomes a DbException with SQLite's message,
// its result code and the connection's extended code. One thread.

#include "framework/core/Exception.h"
#include "framework/core/String.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

struct sqlite3;
struct sqlite3_stmt;

namespace vorn::SQLite {

class DbException : public Exception {
public:
    // From the connection's last error.
    DbException(sqlite3* connection, int code);
    // A message of our own: the extended code is -1.
    DbException(const String& message, int code);
    DbException(const DbException&) = default;

    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code;
    int m_extendedCode;
};

class Statement;

class Db : public std::enable_shared_from_this<Db> {
public:
    // Opens with sqlite3_open_v2; a failed open closes the half-open
    // connection and throws.
    static std::shared_ptr<Db> create(const std::string& fileName, int flags, const char* vfs = nullptr);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Prepares, runs once and answers the number of changed rows.
    int exec(const std::string& sql);
    // Throws std::bad_weak_ptr for a Db not owned by a shared pointer.
    std::shared_ptr<Statement> prepare(const std::string& sql);

    sqlite3* handle() const { return m_handle; }
    const std::string& fileName() const { return m_fileName; }

private:
    Db() = default;
    sqlite3* m_handle = nullptr;
    std::string m_fileName;
};

class Statement {
public:
    Statement(std::shared_ptr<Db> db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Steps once: the changed rows when done; throws when the statement
    // returns rows (code -1) or has already finished (misuse, 21).
    int exec();
    // True for a row, false when done; a finished statement throws misuse.
    bool executeStep();
    void bind(int index, int64_t value);
    void bind(int index, const char* utf8, int length);
    void bind(int index, const std::string& utf8) { bind(index, utf8.data(), static_cast<int>(utf8.size())); }
    int64_t getInt64(int column) const;
    std::string getText(int column) const;
    void reset();
    void clearBindings();

    int columnCount() const { return m_columnCount; }
    const std::string& sql() const { return m_sql; }

private:
    void check(int result) const;

    sqlite3* m_handle;
    std::shared_ptr<Db> m_db;
    std::string m_sql;
    sqlite3_stmt* m_statement = nullptr;
    int16_t m_columnCount = 0;
    int m_lastStep = 0;
    std::map<std::string, int> m_columnNames;
};

// A statement prepared into its owner's slot on first use and reset, with
// its bindings cleared, when a use begins and when it ends.
class CachedStatement {
public:
    CachedStatement(std::shared_ptr<Statement>& slot, const std::shared_ptr<Db>& db, const std::string& sql);
    ~CachedStatement() noexcept(false);
    CachedStatement(const CachedStatement&) = delete;
    CachedStatement& operator=(const CachedStatement&) = delete;

    Statement* operator->() const { return m_statement.get(); }
    Statement& operator*() const { return *m_statement; }

private:
    std::shared_ptr<Statement> m_statement;
};

}  // namespace vorn::SQLite
