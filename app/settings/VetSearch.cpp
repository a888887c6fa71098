/*
 * Holds the state of a search for vet practices and tells its listeners through `changed` when
 * that state moves. search() trims the text, stores it and sends a request under a new generation
 * number; the answer comes back through the main queue, where it is parsed and becomes either
 * results or a message.
 */
#include "app/settings/VetSearch.h"

#include "app/account/LoginModel.h"
#include "kit/api/VetAPI.h"
#include "platform/Defaults.h"

namespace px {

VetSearch::VetSearch(Defaults& defaults, const APIClient& client, Background& background, MainQueue& queue)
    : defaults_(defaults), client_(client), background_(background), queue_(queue) {
    if (auto stored = defaults_.string(queryKey))
        query_ = *stored;
}

VetSearch::~VetSearch() = default;

void VetSearch::setQuery(std::string query) {
    if (query == query_)
        return;
    query_ = std::move(query);
    changed.emit();
}

void VetSearch::setEmergency(bool on) {
    if (on == emergency_)
        return;
    emergency_ = on;
    changed.emit();
}

void VetSearch::search() {
    const std::string text = LoginModel::trimmed(query_);
    if (text.empty()) {
        message_ = emptyQuery;
        changed.emit();
        return;
    }
    defaults_.set(queryKey, text);
    busy_ = true;
    message_.reset();
    // With two overlapping searches numbered 1 and 2, latest_ is 2, so the answer to 1 is dropped
    // whenever it arrives.
    const std::uint64_t generation = ++latest_;
    changed.emit();

    // Prepared here, where the configured address may be read; sent on the background.
    auto request =
        client_.prepare("GET", "vets", VetAPI::searchQuery(text, emergency_, limit), std::nullopt, false);
    std::weak_ptr<bool> alive = alive_;
    APIClient::start(
        std::move(request), background_, queue_, [this, alive, generation](APIResult<std::string> body) {
            // The order matters: once this object is gone, `alive` has expired and latest_ must
            // not be read. A dropped answer leaves busy_ alone, because that flag belongs to the
            // newest search.
            if (alive.expired() || generation != latest_)
                return;
            auto found = body ? VetPractice::readList(*body)
                              : APIResult<std::vector<VetPractice>>(std::unexpected(body.error()));
            if (found) {
                results_ = std::move(*found);
                if (results_.empty())
                    message_ = nothingFound;
            } else {
                message_ = found.error().message;
            }
            busy_ = false;
            changed.emit();
        });
}

void VetSearch::appeared() {
    if (!query_.empty() && results_.empty())
        search();
}

} // namespace px
