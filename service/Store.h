#pragma once
#include "kit/core/Error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace px::service {

// The service's database: one SQLite file in WAL mode. Every write runs as one transaction, so
// an answer is only given once what it reports is committed; a killed process loses nothing it
// acknowledged. One connection, used by one request at a time.
class Store {
  public:
    // Bytes stored as they are (documents), never read as text.
    struct Blob {
        std::string bytes;
        bool operator==(const Blob&) const = default;
    };
    using Value = std::variant<std::nullptr_t, std::int64_t, std::string, double, Blob>;
    using Row = std::vector<Value>;

    static Result<std::unique_ptr<Store>> open(const std::string& path);
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // A statement with its arguments bound in order ("?" placeholders); the only way values reach
    // SQL, so text from a request can never change what a statement does.
    class Tx {
      public:
        Result<std::vector<Row>> query(const std::string& sql, const std::vector<Value>& args = {});
        Result<std::int64_t> exec(const std::string& sql, const std::vector<Value>& args = {});
        std::int64_t lastInsertId() const;

      private:
        friend class Store;
        explicit Tx(sqlite3* db) : db_(db) {}
        sqlite3* db_;
    };

    // Runs `work` inside BEGIN IMMEDIATE ... COMMIT. When `work` or the commit fails, everything
    // is rolled back and the error returned. `work` gives back what the transaction decided.
    template <class T> Result<T> transaction(const std::function<Result<T>(Tx&)>& work) {
        std::lock_guard lock(mutex_);
        if (auto b = begin(); !b)
            return std::unexpected(b.error());
        Tx tx(db_);
        auto r = work(tx);
        if (!r) {
            rollback();
            return r;
        }
        if (auto c = commit(); !c) {
            rollback();
            return std::unexpected(c.error());
        }
        return r;
    }

    static std::int64_t integer(const Value& v) {
        return std::holds_alternative<std::int64_t>(v) ? std::get<std::int64_t>(v) : 0;
    }
    static double real(const Value& v) {
        if (auto* d = std::get_if<double>(&v))
            return *d;
        return double(integer(v));
    }
    static std::optional<std::string> text(const Value& v) {
        if (auto* s = std::get_if<std::string>(&v))
            return *s;
        return std::nullopt;
    }
    // The text, or NULL for none.
    static Value orNull(const std::optional<std::string>& s) {
        if (s)
            return *s;
        return nullptr;
    }

  private:
    explicit Store(sqlite3* db) : db_(db) {}
    Result<void> begin();
    Result<void> commit();
    void rollback();

    std::mutex mutex_;
    sqlite3* db_;
};

} // namespace px::service
