/*
 * Stores, looks up and deletes a secret by its service and account through libsecret's synchronous
 * calls, which block the calling thread until the secret service replies. The operations share one
 * schema and the same two attributes, so what one writes the others find. A store succeeds only
 * once a lookup returns the same value.
 */
#include "platform/linux/SecretKeychain.h"

#include <libsecret/secret.h>

namespace px {

namespace {

// With SECRET_SCHEMA_NONE the schema's name takes part in matching, so changing it or an attribute
// name would leave items already stored unfound. The null entry ends the attribute list.
const SecretSchema* schema() {
    static const SecretSchema s = {"one.zeq.purrmanorix.GenericPassword",
                                   SECRET_SCHEMA_NONE,
                                   {
                                       {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                       {nullptr, SecretSchemaAttributeType(0)},
                                   },
                                   0,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr,
                                   nullptr};
    return &s;
}

// Takes ownership of the error: message and code are copied out before it is freed, so callers
// must not touch it afterwards.
std::unexpected<Error> failure(GError* error, const char* what) {
    std::string message = std::string(what) + ": " + (error && error->message ? error->message : "unknown");
    int code = error ? error->code : 0;
    if (error)
        g_error_free(error);
    return fail("keychain", code, message);
}

} // namespace

Result<void> SecretKeychain::save(const std::string& service, const std::string& account,
                                  const std::string& value) {
    GError* error = nullptr;
    std::string label = "Purrmanorix (" + account + ")";
    // Storing with the same attributes replaces the item's secret in place.
    gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.c_str(), nullptr,
                                   &error, "service", service.c_str(), "account", account.c_str(), nullptr);
    if (!ok)
        return failure(error, "store");
    auto back = read(service, account);
    if (!back)
        return std::unexpected(back.error());
    // The value was passed as a C string, so one with a null byte inside comes back shorter and
    // fails here.
    if (!*back || **back != value)
        return fail("keychain", 0, "the stored value did not read back");
    return {};
}

Result<std::optional<std::string>> SecretKeychain::read(const std::string& service,
                                                        const std::string& account) {
    GError* error = nullptr;
    gchar* value = secret_password_lookup_sync(schema(), nullptr, &error, "service", service.c_str(),
                                               "account", account.c_str(), nullptr);
    if (error)
        return failure(error, "lookup");
    // No value and no error means that no such item exists, which is an empty result and not a
    // failure.
    if (!value)
        return std::optional<std::string>();
    std::string out(value);
    secret_password_free(value);
    return std::optional<std::string>(std::move(out));
}

Result<void> SecretKeychain::remove(const std::string& service, const std::string& account) {
    GError* error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    // The call's return value is false also when nothing matched, so only the error counts and
    // removing an absent item succeeds.
    if (error)
        return failure(error, "clear");
    return {};
}

} // namespace px
