/*
 * Reads an account's start page from JSON; a single field that cannot be read makes the whole
 * result absent, never partly filled.
 */
#include "kit/api/AccountOverview.h"

#include "kit/api/JsonFields.h"

namespace px {

namespace jf = jsonfield;

std::optional<AccountOverview> AccountOverview::fromJson(const nlohmann::json& j) {
    AccountOverview o;
    if (!jf::list(j, "pets", o.pets) || !jf::list(j, "due", o.due) || !jf::integer(j, "unread", o.unread) ||
        !jf::text(j, "today", o.today))
        return std::nullopt;
    return o;
}

} // namespace px
