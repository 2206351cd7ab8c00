#include "framework/services/sqlite/SQLite.h"

#include "framework/core/Logger.h"
#include "framework/core/TextConversion.h"

#include <sqlite3.h>

namespace vorn::SQLite {

namespace {

constexpr int kResultRow = SQLITE_ROW;
constexpr int kResultDone = SQLITE_DONE;

String text(const char* utf8) { return DecodeString(utf8 ? utf8 : "", 65001); }

}  // namespace

DbException::DbException(sqlite3* connection, int code)
    : Exception(text(sqlite3_errmsg(connection))), m_code(code), m_extendedCode(sqlite3_extended_errcode(connection)) {}

DbException::DbException(const String& message, int code) : Exception(message), m_code(code), m_extendedCode(-1) {}

std::shared_ptr<Db> Db::create(const std::string& fileName, int flags, const char* vfs) {
    std::shared_ptr<Db> db(new Db());
    db->m_fileName = fileName;
    const int result = sqlite3_open_v2(fileName.c_str(), &db->m_handle, flags, vfs);
    if (result != SQLITE_OK) {
        DbException error = db->m_handle ? DbException(db->m_handle, result)
                                         : DbException(text(sqlite3_errstr(result)), result);
        sqlite3_close(db->m_handle);
        db->m_handle = nullptr;
        throw error;
    }
    return db;
}

Db::~Db() {
    if (!m_handle) return;
    if (sqlite3_close(m_handle) == SQLITE_BUSY)
        logging::warning(String("~SQLiteDB: database is locked; There are prepared statements that have not been finalized."));
}

int Db::exec(const std::string& sql) { return Statement(shared_from_this(), sql).exec(); }

std::shared_ptr<Statement> Db::prepare(const std::string& sql) {
    return std::make_shared<Statement>(shared_from_this(), sql);
}

Statement::Statement(std::shared_ptr<Db> db, const std::string& sql)
    : m_handle(db->handle()), m_db(std::move(db)), m_sql(sql) {
    check(sqlite3_prepare_v3(m_handle, m_sql.c_str(), static_cast<int>(m_sql.size()), 0, &m_statement, nullptr));
    m_columnCount = static_cast<int16_t>(sqlite3_column_count(m_statement));
}

Statement::~Statement() { sqlite3_finalize(m_statement); }

void Statement::check(int result) const {
    if (result != SQLITE_OK) throw DbException(m_handle, result);
}

int Statement::exec() {
    if (m_lastStep == kResultDone) check(SQLITE_MISUSE);
    m_lastStep = sqlite3_step(m_statement);
    if (m_lastStep == kResultDone) return sqlite3_changes(m_handle);
    if (m_lastStep == kResultRow)
        throw DbException(String("exec() should not be used for queries that return a result set."), -1);
    check(m_lastStep);
    return 0;
}

bool Statement::executeStep() {
    if (m_lastStep == kResultDone) {
        check(SQLITE_MISUSE);
        return false;
    }
    m_lastStep = sqlite3_step(m_statement);
    if (m_lastStep == kResultRow) return true;
    if (m_lastStep == kResultDone) return false;
    check(m_lastStep);
    return false;
}

void Statement::bind(int index, int64_t value) { check(sqlite3_bind_int64(m_statement, index, value)); }

void Statement::bind(int index, const char* utf8, int length) {
    check(sqlite3_bind_text(m_statement, index, utf8, length, SQLITE_TRANSIENT));
}

int64_t Statement::getInt64(int column) const { return sqlite3_column_int64(m_statement, column); }

std::string Statement::getText(int column) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return bytes ? std::string(bytes, static_cast<std::size_t>(sqlite3_column_bytes(m_statement, column))) : std::string();
}

void Statement::reset() {
    m_lastStep = 0;
    check(sqlite3_reset(m_statement));
}

void Statement::clearBindings() { check(sqlite3_clear_bindings(m_statement)); }

CachedStatement::CachedStatement(std::shared_ptr<Statement>& slot, const std::shared_ptr<Db>& db, const std::string& sql) {
    if (!slot) slot = db->prepare(sql);
    m_statement = slot;
    m_statement->reset();
    m_statement->clearBindings();
}

CachedStatement::~CachedStatement() noexcept(false) {
    // A failed reset reports the error of the last step, which the use has
    // already seen; do not throw it while another exception unwinds.
    if (std::uncaught_exceptions() == 0) {
        m_statement->reset();
        m_statement->clearBindings();
    } else {
        try {
            m_statement->reset();
            m_statement->clearBindings();
        } catch (const DbException&) {
        }
    }
}

}  // namespace vorn::SQLite
