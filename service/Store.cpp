/*
 * Opens the SQLite database, brings its tables into being and runs statements on the one
 * connection. Opening sets the connection up and creates the schema before a Store exists, so a
 * caller gets either a usable store or an error. The transaction template then calls begin, hands
 * a Tx to the work, and ends with commit or rollback. Inside it, each query or exec prepares a
 * statement, binds its values, steps it and finalizes it again. Failures travel back as Result
 * values, and a failed statement undoes the transaction once the work passes its error on.
 */
#include "service/Store.h"

#include <sqlite3.h>

namespace px::service {

namespace {

// SQLite keeps the code and message of the latest call on the connection, so this must run
// straight after the failing call and before the connection is closed. A null handle gives code
// -1.
std::unexpected<Error> dbError(sqlite3* db, const std::string& what) {
    return fail("store", db ? sqlite3_errcode(db) : -1,
                what + ": " + (db ? sqlite3_errmsg(db) : "no database"));
}

// Runs on each open, so every statement has to be repeatable. IF NOT EXISTS leaves a table that is
// already there as it is: a column added here does not reach an existing database. The seq columns
// are INTEGER PRIMARY KEY and thus the rowid itself. vet_favorites.vet_id has no REFERENCES, which
// lets the practice list be emptied and refilled while favourites point into it.
const char* const schema = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  household TEXT,
  onboarded INTEGER NOT NULL DEFAULT 0,
  created_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS codes (
  id INTEGER PRIMARY KEY,
  email TEXT NOT NULL,
  code_hash TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER NOT NULL,
  tries INTEGER NOT NULL DEFAULT 0,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS codes_email ON codes (email, created_ms);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  client TEXT NOT NULL,
  device TEXT,
  created_ms INTEGER NOT NULL,
  revoked_ms INTEGER
);
CREATE TABLE IF NOT EXISTS deletion_requests (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id),
  expires_ms INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS deletion_asks (
  account_id INTEGER NOT NULL,
  at_ms INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS deletion_asks_account ON deletion_asks (account_id, at_ms);
CREATE TABLE IF NOT EXISTS pets (
  seq INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  pet_id TEXT NOT NULL UNIQUE,
  local_id TEXT,
  name TEXT NOT NULL,
  species TEXT NOT NULL,
  profile TEXT,
  state TEXT,
  sample TEXT,
  updated_ms INTEGER NOT NULL,
  deleted INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS adoptions (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  sample TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, sample)
);
CREATE UNIQUE INDEX IF NOT EXISTS pets_local ON pets (account_id, local_id) WHERE local_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS pets_account ON pets (account_id, seq);
CREATE TABLE IF NOT EXISTS devices (
  token_hash TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  id TEXT NOT NULL UNIQUE,
  client TEXT NOT NULL,
  name TEXT NOT NULL,
  seen_ms INTEGER NOT NULL,
  used_ms INTEGER,
  idle INTEGER NOT NULL DEFAULT 1,
  reports INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS devices_account ON devices (account_id);
CREATE TABLE IF NOT EXISTS places (
  pet_id TEXT PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  device TEXT,
  since_ms INTEGER NOT NULL,
  move_why TEXT,
  move_to TEXT,
  move_at INTEGER,
  leave_since INTEGER,
  leave_until INTEGER
);
CREATE TABLE IF NOT EXISTS vets (
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  street TEXT,
  housenumber TEXT,
  postcode TEXT,
  city TEXT,
  phone TEXT,
  email TEXT,
  website TEXT,
  opening_hours TEXT,
  emergency INTEGER NOT NULL DEFAULT 0,
  lat REAL NOT NULL,
  lon REAL NOT NULL,
  url TEXT
);
CREATE TABLE IF NOT EXISTS vet_favorites (
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  vet_id TEXT NOT NULL,
  at_ms INTEGER NOT NULL,
  PRIMARY KEY (account_id, vet_id)
);
CREATE TABLE IF NOT EXISTS health_pets (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  body TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS health_pets_account ON health_pets (account_id, seq);
CREATE TABLE IF NOT EXISTS health_records (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  pet_id TEXT NOT NULL,
  date TEXT NOT NULL,
  body TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS health_records_pet ON health_records (account_id, pet_id, date);
CREATE TABLE IF NOT EXISTS reminders (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  pet_id TEXT NOT NULL,
  due_date TEXT NOT NULL,
  lead_days INTEGER NOT NULL DEFAULT 0,
  done INTEGER NOT NULL DEFAULT 0,
  body TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS reminders_pet ON reminders (account_id, pet_id, due_date);
CREATE TABLE IF NOT EXISTS documents (
  seq INTEGER PRIMARY KEY,
  id TEXT NOT NULL UNIQUE,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  pet_id TEXT NOT NULL,
  record_id TEXT,
  name TEXT NOT NULL,
  mime TEXT NOT NULL,
  size INTEGER NOT NULL,
  bytes BLOB NOT NULL
);
CREATE INDEX IF NOT EXISTS documents_pet ON documents (account_id, pet_id);
)sql";

// Takes SQL without arguments and, unlike prepare, runs every statement in the text, which the
// schema relies on.
Result<void> run(sqlite3* db, const char* sql) {
    char* msg = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &msg) != SQLITE_OK) {
        // The message belongs to SQLite's allocator, so it is copied before it is freed.
        std::string text = msg ? msg : "unknown";
        sqlite3_free(msg);
        return fail("store", sqlite3_errcode(db), text);
    }
    return {};
}

} // namespace

Result<std::unique_ptr<Store>> Store::open(const std::string& path) {
    sqlite3* db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails. It carries the message, so
        // the error is built first, and it still has to be closed.
        auto e = dbError(db, "cannot open " + path);
        sqlite3_close(db);
        return e;
    }
    // A lock held by another connection is waited for up to 5000 ms before a statement fails as
    // busy.
    sqlite3_busy_timeout(db, 5000);
    // WAL keeps a commit durable against a killed process without an fsync per answer of the
    // whole database; NORMAL syncs at checkpoints, which a process crash cannot lose.
    for (const char* pragma :
         {"PRAGMA journal_mode=WAL;", "PRAGMA synchronous=NORMAL;", "PRAGMA foreign_keys=ON;"}) {
        // synchronous and foreign_keys belong to the connection, not the file, so they are set on
        // each open. foreign_keys has no effect inside a transaction, which is why this comes
        // before any BEGIN.
        if (auto r = run(db, pragma); !r) {
            sqlite3_close(db);
            return std::unexpected(r.error());
        }
    }
    if (auto r = run(db, schema); !r) {
        sqlite3_close(db);
        return std::unexpected(r.error());
    }
    // From here on the Store owns the connection and its destructor closes it; the error paths
    // above have to do so themselves.
    return std::unique_ptr<Store>(new Store(db));
}

Store::~Store() {
    sqlite3_close(db_);
}

// IMMEDIATE takes the write lock at once. Work that reads first and writes later thus does its
// waiting here, not halfway through.
Result<void> Store::begin() {
    return run(db_, "BEGIN IMMEDIATE;");
}

Result<void> Store::commit() {
    return run(db_, "COMMIT;");
}

// The result is dropped: the caller already holds the error that matters, and SQLite may have
// ended the transaction by itself, in which case ROLLBACK fails harmlessly. After a failed COMMIT
// the transaction can still be open, and this closes it.
void Store::rollback() {
    (void)run(db_, "ROLLBACK;");
}

namespace {

// Finalizes on every way out of query and exec, also after a failed prepare, where the pointer is
// null and finalizing does nothing.
struct Statement {
    sqlite3_stmt* s = nullptr;
    ~Statement() { sqlite3_finalize(s); }
};

// Compiles only the first statement in the text. Too many arguments fail at the bind; placeholders
// left without one count as NULL.
Result<void> prepare(sqlite3* db, Statement& st, const std::string& sql,
                     const std::vector<Store::Value>& args) {
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &st.s, nullptr) != SQLITE_OK)
        return dbError(db, "prepare");
    for (std::size_t i = 0; i < args.size(); ++i) {
        // SQLite counts placeholders from 1, so args[0] goes to index 1. TRANSIENT makes SQLite
        // copy text and bytes, so the arguments need not outlive this call.
        int idx = int(i) + 1;
        int rc = SQLITE_OK;
        if (auto* n = std::get_if<std::int64_t>(&args[i]))
            rc = sqlite3_bind_int64(st.s, idx, *n);
        else if (auto* t = std::get_if<std::string>(&args[i]))
            rc = sqlite3_bind_text(st.s, idx, t->data(), int(t->size()), SQLITE_TRANSIENT);
        else if (auto* d = std::get_if<double>(&args[i]))
            rc = sqlite3_bind_double(st.s, idx, *d);
        else if (auto* b = std::get_if<Store::Blob>(&args[i]))
            rc = sqlite3_bind_blob64(st.s, idx, b->bytes.data(), sqlite3_uint64(b->bytes.size()),
                                     SQLITE_TRANSIENT);
        else
            rc = sqlite3_bind_null(st.s, idx);
        if (rc != SQLITE_OK)
            return dbError(db, "bind");
    }
    return {};
}

} // namespace

// Reads the whole result into memory before returning. An error on a later row discards the rows
// already read.
Result<std::vector<Store::Row>> Store::Tx::query(const std::string& sql, const std::vector<Value>& args) {
    Statement st;
    if (auto p = prepare(db_, st, sql, args); !p)
        return std::unexpected(p.error());
    std::vector<Row> rows;
    for (;;) {
        int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            return dbError(db_, "step");
        Row row;
        int n = sqlite3_column_count(st.s);
        for (int c = 0; c < n; ++c) {
            // The type is that of the stored value, not of the declared column: a REAL expression
            // arrives as double, a NULL as nullptr. Callers read through Store::integer, real and
            // text, which cope with another type.
            switch (sqlite3_column_type(st.s, c)) {
            case SQLITE_INTEGER:
                row.emplace_back(std::int64_t(sqlite3_column_int64(st.s, c)));
                break;
            case SQLITE_NULL:
                row.emplace_back(nullptr);
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(st.s, c));
                break;
            case SQLITE_BLOB: {
                auto* p = static_cast<const char*>(sqlite3_column_blob(st.s, c));
                // SQLite returns a null pointer for a blob of length zero. The pointer is fetched
                // before the length, the order SQLite asks for.
                row.emplace_back(Blob{std::string(p ? p : "", std::size_t(sqlite3_column_bytes(st.s, c)))});
                break;
            }
            default: {
                auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st.s, c));
                row.emplace_back(std::string(p ? p : "", std::size_t(sqlite3_column_bytes(st.s, c))));
            }
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

// Steps once, which completes an INSERT, UPDATE or DELETE. The count is of rows changed: 0 for a
// DELETE that matches nothing or an INSERT OR IGNORE that meets a duplicate.
Result<std::int64_t> Store::Tx::exec(const std::string& sql, const std::vector<Value>& args) {
    Statement st;
    if (auto p = prepare(db_, st, sql, args); !p)
        return std::unexpected(p.error());
    int rc = sqlite3_step(st.s);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        return dbError(db_, "step");
    return std::int64_t(sqlite3_changes(db_));
}

// Belongs to the connection, so it is read in the same transaction as the insert. An ignored
// insert leaves the earlier value standing.
std::int64_t Store::Tx::lastInsertId() const {
    return sqlite3_last_insert_rowid(db_);
}

} // namespace px::service
