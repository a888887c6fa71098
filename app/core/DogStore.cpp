/*
 * Keeps two inputs apart, the account's dog list and the set of ids hidden here, and rebuilds the
 * public list from both in publish(). setShown and accountChanged each change one input, publish,
 * note a line and only then emit changed, so listeners already read the new list.
 */
#include "app/core/DogStore.h"

#include "app/core/EventLog.h"
#include "app/core/Services.h"
#include "kit/core/StoredRecord.h"
#include "platform/Defaults.h"

#include <algorithm>

namespace px {

DogStore::DogStore(Defaults& defaults, std::vector<CatProfile> account, Note note)
    : defaults_(defaults), note_(std::move(note)), account_(std::move(account)) {
    if (!note_)
        note_ = [](std::string_view line) { EventLog::note(line); };
    defaults_.remove(oldDogsKey);
    if (auto stored = defaults_.value(hiddenKey); stored && stored->is_array()) {
        for (const auto& id : *stored)
            if (id.is_string())
                hidden_.insert(id.get<std::string>());
    } else if (stored) {
        storedRecord::startsAnew(hiddenKey, "not a list");
    }
    publish();
}

DogStore& DogStore::shared() {
    static DogStore store(*services().defaults);
    return store;
}

bool DogStore::isDog(std::string_view id) const {
    return std::any_of(account_.begin(), account_.end(), [&](const CatProfile& p) { return p.id == id; });
}

void DogStore::publish() {
    dogs_.clear();
    dogs_.reserve(account_.size());
    for (const auto& p : account_) {
        dogs_.push_back(p);
        // Replaces whatever enabled flag the account's profile carried.
        dogs_.back().enabled = !hidden_.count(p.id);
    }
}

void DogStore::writeHidden() {
    defaults_.set(hiddenKey, nlohmann::json(std::vector<std::string>(hidden_.begin(), hidden_.end())));
}

void DogStore::setShown(const std::string& id, bool shown) {
    if (!isDog(id))
        return;
    const bool hidden = hidden_.count(id) > 0;
    // The two flags are opposites, so when they differ, as with hidden false and shown true, there
    // is nothing to do.
    if (hidden != shown)
        return; // already as asked
    if (shown)
        hidden_.erase(id);
    else
        hidden_.insert(id);
    writeHidden();
    publish();
    note_("dogs: " + id + (shown ? " shown" : " hidden"));
    changed.emit();
}

void DogStore::clearHidden() {
    hidden_.clear();
    writeHidden();
}

void DogStore::accountChanged(std::vector<CatProfile> account) {
    if (account == account_)
        return;
    // hidden_ is left alone, so a dog that leaves the account and comes back is still hidden.
    account_ = std::move(account);
    publish();
    std::string line = "dogs: ";
    for (std::size_t i = 0; i < account_.size(); ++i) {
        if (i > 0)
            line += ",";
        // Two dogs give a line such as dogs: a=corgi,b=? where the question mark stands for a dog
        // without a sprite.
        line += account_[i].id + "=" + account_[i].sprite.value_or("?");
    }
    note_(line);
    changed.emit();
}

} // namespace px
