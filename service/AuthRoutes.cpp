/*
 * Signs users in with a one-time code and ends their sessions again. A client first asks for a
 * code for an address, then sends the code back; a match spends the code, creates the account if
 * there is none and opens a session whose token goes out in the answer. The handlers share the
 * codes, accounts and sessions tables, and each does its database work in one transaction. Both
 * sign-in steps must normalise the address the same way, because the stored hash covers address
 * and code together.
 */
#include "service/AuthRoutes.h"

#include "service/Reply.h"
#include "service/Secrets.h"
#include "service/Service.h"

#include <algorithm>
#include <cstdio>

namespace px::service {

namespace {

using nlohmann::json;

const char* const badEmail = "Bitte gib eine gültige E-Mail-Adresse ein.";
const char* const noCode = "Es gibt keinen gültigen Code für diese Adresse. Bitte fordere einen neuen an.";
const char* const expired = "Der Code ist abgelaufen. Bitte fordere einen neuen an.";
const char* const wrongCode = "Der Code stimmt nicht.";
const char* const codeSpent = "Zu viele falsche Versuche. Bitte fordere einen neuen Code an.";

// The address as the account knows it: trimmed, lower case, one "@" between a name and a domain
// with a dot; nothing outside printable ASCII.
std::optional<std::string> normalEmail(const std::string& raw) {
    auto first = raw.find_first_not_of(" \t");
    auto last = raw.find_last_not_of(" \t");
    if (first == std::string::npos)
        return std::nullopt;
    std::string e = raw.substr(first, last - first + 1);
    if (e.size() > 254)
        return std::nullopt;
    for (char& c : e) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f)
            return std::nullopt;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    }
    auto at = e.find('@');
    if (at == 0 || at == std::string::npos || e.find('@', at + 1) != std::string::npos)
        return std::nullopt;
    auto domain = e.substr(at + 1);
    auto dot = domain.find('.');
    if (dot == std::string::npos || dot == 0 || domain.back() == '.')
        return std::nullopt;
    return e;
}

// The address is part of the hash, so a code fits only the address it was made for. A normalised
// address contains no line break, which keeps the two parts apart.
std::string codeHash(const std::string& email, const std::string& code) {
    return secrets::sha256Hex(email + "\n" + code);
}

void start(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto body = reply::objectBody(req, res);
    if (!body)
        return;
    auto raw = reply::text(*body, "email", 320);
    auto email = raw ? normalEmail(*raw) : std::nullopt;
    if (!email)
        return reply::error(res, 400, badEmail);
    auto code = secrets::randomDigits(AuthRoutes::codeDigits);
    if (!code)
        return reply::error(res, 503, reply::internal);

    auto now = svc.nowMs();
    // The inner bool says whether the address hit its limit; a store failure travels separately as
    // the error.
    auto limited = svc.store().transaction<bool>([&](Store::Tx& tx) -> Result<bool> {
        auto recent = tx.query("SELECT COUNT(*) FROM codes WHERE email = ? AND created_ms > ?",
                               {*email, now - AuthRoutes::codeWindowMs});
        if (!recent)
            return std::unexpected(recent.error());
        // Spent codes count as well, since the query does not look at `used`. With five rows from
        // the last 15 minutes the sixth request is refused before anything is written, so the
        // refusal itself does not extend the wait.
        if (Store::integer(recent->front()[0]) >= AuthRoutes::codesPerWindow)
            return true;
        // One live code per address: a new one ends the older ones.
        if (auto r = tx.exec("UPDATE codes SET used = 1 WHERE email = ? AND used = 0", {*email}); !r)
            return std::unexpected(r.error());
        if (auto r =
                tx.exec("INSERT INTO codes (email, code_hash, created_ms, expires_ms) VALUES (?, ?, ?, ?)",
                        {*email, codeHash(*email, *code), now, now + AuthRoutes::codeLifetimeMs});
            !r)
            return std::unexpected(r.error());
        // Old rows only count towards the limit; drop them once they no longer do.
        if (auto r = tx.exec("DELETE FROM codes WHERE created_ms < ?", {now - 24 * 3600 * 1000LL}); !r)
            return std::unexpected(r.error());
        return false;
    });
    if (!limited)
        return reply::internalError(res, limited.error());
    if (*limited)
        return reply::error(res, 429, reply::tooMany);
    json answer = {{"ok", true}};
    // The table holds just the hash, so this is the last place where the plain code is at hand.
    if (svc.handsOutCodes())
        answer["devCode"] = *code;
    reply::json(res, 200, answer);
}

// What the transaction in verify() hands out. A wrong or expired code is a Verified with another
// status, not an error, so the transaction still commits and the raised try count stays.
struct Verified {
    int status = 200;
    std::string message;
    json answer;
};

void verify(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto body = reply::objectBody(req, res);
    if (!body)
        return;
    auto raw = reply::text(*body, "email", 320);
    auto email = raw ? normalEmail(*raw) : std::nullopt;
    auto code = reply::text(*body, "code", 16);
    auto client = reply::text(*body, "client", 40);
    if (!email || !code || !client)
        return reply::error(res, 400, !email ? badEmail : reply::badRequest);
    // A missing device is fine and is stored as NULL; one that is present but not acceptable text
    // refuses the request.
    std::optional<std::string> device;
    if (body->contains("device")) {
        device = reply::text(*body, "device", 240);
        if (!device)
            return reply::error(res, 400, reply::badRequest);
    }
    auto token = secrets::randomHex(32);
    if (!token)
        return reply::error(res, 503, reply::internal);

    auto now = svc.nowMs();
    auto outcome = svc.store().transaction<Verified>([&](Store::Tx& tx) -> Result<Verified> {
        // start() leaves one unused code per address; should several exist, the newest counts, and
        // the id decides between equal times.
        auto rows =
            tx.query("SELECT id, code_hash, expires_ms, tries FROM codes WHERE email = ? AND used = 0 "
                     "ORDER BY created_ms DESC, id DESC LIMIT 1",
                     {*email});
        if (!rows)
            return std::unexpected(rows.error());
        if (rows->empty())
            return Verified{400, noCode, {}};
        auto& r = rows->front();
        auto id = Store::integer(r[0]);
        if (Store::integer(r[2]) <= now)
            return Verified{400, expired, {}};
        auto tries = Store::integer(r[3]);
        if (tries >= AuthRoutes::triesPerCode)
            return Verified{429, codeSpent, {}};
        if (!secrets::equalConstantTime(codeHash(*email, *code), Store::text(r[1]).value_or(""))) {
            // The failed try is committed with this answer, so a flood of guesses cannot outrun it.
            if (auto u = tx.exec("UPDATE codes SET tries = tries + 1 WHERE id = ?", {id}); !u)
                return std::unexpected(u.error());
            // `tries` is the count read before the update. The fourth wrong guess gives 3 + 1 = 4
            // and may be repeated; the fifth gives 4 + 1 = 5 and ends the code. From then on the
            // check above refuses even the right code until a new one is requested.
            if (tries + 1 >= AuthRoutes::triesPerCode)
                return Verified{429, codeSpent, {}};
            return Verified{400, wrongCode, {}};
        }
        // Spent in the same transaction that opens the session, so one code cannot open a second
        // one.
        if (auto u = tx.exec("UPDATE codes SET used = 1 WHERE id = ?", {id}); !u)
            return std::unexpected(u.error());
        // A known address keeps its row. Reading the account back afterwards serves new and
        // existing accounts alike.
        if (auto u =
                tx.exec("INSERT OR IGNORE INTO accounts (email, created_ms) VALUES (?, ?)", {*email, now});
            !u)
            return std::unexpected(u.error());
        auto acc = tx.query("SELECT id, email, household, onboarded FROM accounts WHERE email = ?", {*email});
        if (!acc)
            return std::unexpected(acc.error());
        if (acc->empty())
            return fail("store", 0, "account vanished");
        auto& a = acc->front();
        Store::Value dev = nullptr;
        if (device)
            dev = *device;
        // The session row gets the token's hash; the token itself is in the answer alone. logout()
        // later finds the row by such a hash.
        if (auto u = tx.exec("INSERT INTO sessions (token_hash, account_id, client, device, created_ms) "
                             "VALUES (?, ?, ?, ?, ?)",
                             {secrets::sha256Hex(*token), Store::integer(a[0]), *client, dev, now});
            !u)
            return std::unexpected(u.error());
        json user = {{"email", Store::text(a[1]).value_or(*email)}, {"onboarded", Store::integer(a[3]) != 0}};
        if (auto h = Store::text(a[2]))
            user["household"] = *h;
        return Verified{200, {}, {{"user", user}, {"token", *token}}};
    });
    if (!outcome)
        return reply::internalError(res, outcome.error());
    if (outcome->status != 200)
        return reply::error(res, outcome->status, outcome->message);
    reply::json(res, 200, outcome->answer);
}

void logout(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto caller = svc.authenticate(req, res);
    if (!caller)
        return;
    // A session already revoked keeps its first time. The number of rows changed is not looked at,
    // so zero is no error.
    auto done = svc.store().transaction<std::int64_t>([&](Store::Tx& tx) {
        return tx.exec("UPDATE sessions SET revoked_ms = ? WHERE token_hash = ? AND revoked_ms IS NULL",
                       {svc.nowMs(), caller->tokenHash});
    });
    if (!done)
        return reply::internalError(res, done.error());
    reply::empty(res);
}

} // namespace

void AuthRoutes::add(Service& svc) {
    svc.post("auth/start",
             [&svc](const httplib::Request& req, httplib::Response& res) { start(svc, req, res); });
    svc.post("auth/verify",
             [&svc](const httplib::Request& req, httplib::Response& res) { verify(svc, req, res); });
    svc.post("auth/logout",
             [&svc](const httplib::Request& req, httplib::Response& res) { logout(svc, req, res); });
}

} // namespace px::service
