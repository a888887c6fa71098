/*
 * Lets an account ask for its deletion, see whether a request is pending and withdraw it; nothing
 * here deletes the account itself. Pending requests live in one table with one row per account,
 * while a second table logs the asks for the rate limit. Each handler authenticates first and then
 * works in one transaction, returning an optional expiry where there may be none.
 */
#include "service/DeletionRoutes.h"

#include "service/Reply.h"
#include "service/Service.h"

#include <cstdio>

namespace px::service {

namespace {

using nlohmann::json;

void request(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto caller = svc.authenticate(req, res);
    if (!caller)
        return;
    // The body must be a JSON object, though none of its members is read.
    if (!reply::objectBody(req, res))
        return;
    auto now = svc.nowMs();
    // The expiry of the new request, or absent when the account asked too often.
    auto outcome = svc.store().transaction<std::optional<std::int64_t>>(
        [&](Store::Tx& tx) -> Result<std::optional<std::int64_t>> {
            auto asks = tx.query("SELECT COUNT(*) FROM deletion_asks WHERE account_id = ? AND at_ms > ?",
                                 {caller->accountId, now - DeletionRoutes::askWindowMs});
            if (!asks)
                return std::unexpected(asks.error());
            // With three asks in the past hour the fourth is refused. The refused ask is not
            // logged, so repeating it does not prolong the wait.
            if (Store::integer(asks->front()[0]) >= DeletionRoutes::asksPerWindow)
                return std::optional<std::int64_t>();
            auto expires = now + DeletionRoutes::pendingMs;
            if (auto r = tx.exec("INSERT INTO deletion_asks (account_id, at_ms) VALUES (?, ?)",
                                 {caller->accountId, now});
                !r)
                return std::unexpected(r.error());
            // The cutoff mirrors the count above: `<=` removes exactly the rows that `>` no longer
            // counts, so the clean-up cannot loosen the limit.
            if (auto r = tx.exec("DELETE FROM deletion_asks WHERE account_id = ? AND at_ms <= ?",
                                 {caller->accountId, now - DeletionRoutes::askWindowMs});
                !r)
                return std::unexpected(r.error());
            // A repeated ask moves the expiry of the existing row instead of adding another. Asked
            // at 10:00 and again at 10:30, the request runs until 10:30 the next day.
            if (auto r = tx.exec("INSERT INTO deletion_requests (account_id, expires_ms) VALUES (?, ?) "
                                 "ON CONFLICT (account_id) DO UPDATE SET expires_ms = excluded.expires_ms",
                                 {caller->accountId, expires});
                !r)
                return std::unexpected(r.error());
            return std::optional<std::int64_t>(expires);
        });
    if (!outcome)
        return reply::internalError(res, outcome.error());
    if (!*outcome)
        return reply::error(res, 429, reply::tooMany);
    // No mail leaves this service: the confirmation link is out of its reach, so the request stays
    // pending until it expires or is withdrawn.
    reply::json(res, 200, {{"email", caller->email}, {"expiresAt", **outcome}});
}

void status(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto caller = svc.authenticate(req, res);
    if (!caller)
        return;
    auto now = svc.nowMs();
    auto expires = svc.store().transaction<std::optional<std::int64_t>>(
        [&](Store::Tx& tx) -> Result<std::optional<std::int64_t>> {
            // Expired rows are not removed but filtered out here; at the exact expiry time a
            // request no longer counts as pending.
            auto rows =
                tx.query("SELECT expires_ms FROM deletion_requests WHERE account_id = ? AND expires_ms > ?",
                         {caller->accountId, now});
            if (!rows)
                return std::unexpected(rows.error());
            if (rows->empty())
                return std::optional<std::int64_t>();
            return std::optional<std::int64_t>(Store::integer(rows->front()[0]));
        });
    if (!expires)
        return reply::internalError(res, expires.error());
    if (!*expires)
        return reply::json(res, 200, {{"pending", false}});
    reply::json(res, 200, {{"pending", true}, {"expiresAt", **expires}});
}

void withdraw(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto caller = svc.authenticate(req, res);
    if (!caller)
        return;
    // Withdrawing when nothing is pending succeeds too. The log of asks stays, so withdrawing does
    // not reset the hourly limit.
    auto done = svc.store().transaction<std::int64_t>([&](Store::Tx& tx) {
        return tx.exec("DELETE FROM deletion_requests WHERE account_id = ?", {caller->accountId});
    });
    if (!done)
        return reply::internalError(res, done.error());
    reply::empty(res);
}

} // namespace

// The three handlers share one path and differ by HTTP method. They hold `svc` by reference, so it
// must outlive its routes.
void DeletionRoutes::add(Service& svc) {
    svc.post("me/delete-request",
             [&svc](const httplib::Request& req, httplib::Response& res) { request(svc, req, res); });
    svc.get("me/delete-request",
            [&svc](const httplib::Request& req, httplib::Response& res) { status(svc, req, res); });
    svc.del("me/delete-request",
            [&svc](const httplib::Request& req, httplib::Response& res) { withdraw(svc, req, res); });
}

} // namespace px::service
