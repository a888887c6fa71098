/*
 * Answers reads of the signed-in account and applies changes to its household choice and
 * onboarding mark. A change request is authenticated and checked completely before the store is
 * changed, then its updates and a fresh read run in one transaction. Both paths end in the same
 * reader, so a client gets the same JSON shape from either.
 */
#include "service/MeRoutes.h"

#include "service/Reply.h"
#include "service/Service.h"

#include <cstdio>

namespace px::service {

namespace {

using nlohmann::json;

Result<json> user(Store::Tx& tx, std::int64_t account) {
    auto rows = tx.query("SELECT email, household, onboarded FROM accounts WHERE id = ?", {account});
    if (!rows)
        return std::unexpected(rows.error());
    // An UPDATE that matches no row is not an SQL error, so a missing account first shows up here,
    // also after a change.
    if (rows->empty())
        return fail("store", 0, "account vanished");
    auto& r = rows->front();
    json u = {{"email", Store::text(r[0]).value_or("")},
              {"household", nullptr},
              {"onboarded", Store::integer(r[2]) != 0}};
    // A NULL household stays null in the answer instead of becoming an empty text as the email
    // does.
    if (auto h = Store::text(r[1]))
        u["household"] = *h;
    return json{{"user", std::move(u)}};
}

void change(Service& svc, const httplib::Request& req, httplib::Response& res) {
    auto request = svc.authenticateWithBody(req, res);
    if (!request)
        return;
    const Caller& caller = request->caller;
    const json& body = request->body;
    std::optional<std::string> household;
    bool onboarded = false;
    // Null or any other text is refused, so a household once set can be replaced but not cleared
    // here.
    if (auto h = body.find("household"); h != body.end()) {
        if (!h->is_string() || (*h != "katzen" && *h != "hunde" && *h != "beides"))
            return reply::error(res, 400, reply::badRequest);
        household = h->get<std::string>();
    }
    if (auto o = body.find("onboarded"); o != body.end()) {
        // Onboarding is done once; it is never undone by a later request.
        if (!o->is_boolean() || !o->get<bool>())
            return reply::error(res, 400, reply::badRequest);
        onboarded = true;
    }
    // An empty object, or one with only unknown members, asks for nothing and is refused.
    if (!household && !onboarded)
        return reply::error(res, 400, reply::badRequest);
    // The change and the answer it reports are one transaction.
    auto me = svc.store().transaction<json>([&](Store::Tx& tx) -> Result<json> {
        if (household)
            if (auto r =
                    tx.exec("UPDATE accounts SET household = ? WHERE id = ?", {*household, caller.accountId});
                !r)
                return std::unexpected(r.error());
        if (onboarded)
            if (auto r = tx.exec("UPDATE accounts SET onboarded = 1 WHERE id = ?", {caller.accountId}); !r)
                return std::unexpected(r.error());
        return user(tx, caller.accountId);
    });
    if (!me)
        return reply::internalError(res, me.error());
    reply::json(res, 200, *me);
}

} // namespace

void MeRoutes::add(Service& svc) {
    svc.get("me",
            [&svc](const httplib::Request& req, httplib::Response& res) { svc.answerRead(req, res, user); });
    svc.patch("me", [&svc](const httplib::Request& req, httplib::Response& res) { change(svc, req, res); });
}

} // namespace px::service
