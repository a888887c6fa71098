/*
 * Keeps no list of its own: rows, lookups and writes all go to the cats in AppSettings, and
 * changes pass through its update(). The state held here is the selected id and, per pet id, the
 * newest photo ticket with the number of running analyses. A photo goes from photoStarted() to
 * photoDone(), which changes the looks through the same write() the cat editor uses. Ids link all
 * of this, so each step copes with a cat that has gone in the meantime.
 */
#include "app/settings/CatsSettings.h"

#include "app/core/AppSettings.h"

#include <algorithm>

namespace px {

CatsSettings::CatsSettings(AppSettings& settings) : settings_(settings) {}

std::vector<CatsSettings::Row> CatsSettings::rows() const {
    std::vector<Row> out;
    for (const CatProfile& p : settings_->cats)
        out.push_back({p.id, p.name, p.enabled});
    return out;
}

void CatsSettings::shown() {
    // An existing selection is left alone, even if its cat is no longer in the list.
    if (!selection.value() && !settings_->cats.empty())
        selection.set(settings_->cats.front().id);
}

bool CatsSettings::canRemove() const {
    return selection.value().has_value() && settings_->cats.size() >= 2;
}

void CatsSettings::add() {
    CatProfile cat = CatProfile::makeNew(settings_->cats);
    // The id is copied out first because the profile is moved into the record before the selection
    // is set.
    const std::string id = cat.id;
    settings_.update([&](SettingsValues& v) { v.cats.push_back(std::move(cat)); });
    selection.set(id);
}

std::optional<CatsSettings::Question> CatsSettings::removeQuestion() const {
    if (!canRemove())
        return std::nullopt;
    const auto p = profile(*selection.value());
    // The selection can name a cat that is already gone; the question then falls back to a general
    // word.
    const std::string name = p ? p->name : "Katze";
    return Question{"„" + name + "“ entfernen?", "Eigene Sprites im Sprite-Ordner bleiben erhalten."};
}

void CatsSettings::remove() {
    if (!canRemove())
        return;
    const std::string id = *selection.value();
    const auto& cats = settings_->cats;
    auto other = std::find_if(cats.begin(), cats.end(), [&](const CatProfile& p) { return p.id != id; });
    // The selection moves before the record changes, so whoever reacts to the update does not find
    // the removed cat still selected.
    selection.set(other == cats.end() ? std::nullopt : std::optional(other->id));
    // With a stale selection there is nothing to erase; moving the selection was all that was
    // needed.
    if (std::none_of(cats.begin(), cats.end(), [&](const CatProfile& p) { return p.id == id; }))
        return;
    settings_.update(
        [&](SettingsValues& v) { std::erase_if(v.cats, [&](const CatProfile& p) { return p.id == id; }); });
}

std::optional<CatProfile> CatsSettings::profile(const std::string& id) const {
    for (const CatProfile& p : settings_->cats)
        if (p.id == id)
            return p;
    return std::nullopt;
}

bool CatsSettings::write(const CatProfile& profile) {
    const auto& cats = settings_->cats;
    auto at = std::find_if(cats.begin(), cats.end(), [&](const CatProfile& p) { return p.id == profile.id; });
    if (at == cats.end())
        return false;
    // An unchanged profile counts as written but skips update().
    if (*at == profile)
        return true;
    // The iterator gives read-only access, so the position is carried over to the editable values
    // inside update().
    const auto index = std::size_t(at - cats.begin());
    settings_.update([&](SettingsValues& v) { v.cats[index] = profile; });
    return true;
}

std::uint64_t CatsSettings::photoStarted(const std::string& id) {
    Photos& p = photos_[id];
    // Tickets come from one counter for all pets and start at 1, so the 0 of a fresh entry matches
    // none of them.
    p.latest = nextTicket_++;
    ++p.running;
    return p.latest;
}

bool CatsSettings::photoDone(const std::string& id, std::uint64_t ticket,
                             const std::optional<CatLooks::PhotoResult>& result) {
    Photos& p = photos_[id];
    p.running = std::max(0, p.running - 1);
    // If tickets 4 and 5 run for one pet, latest is 5. When 4 returns, running drops from 2 to 1
    // and its result is discarded with an absent note; 5 is still applied, whichever returns
    // first.
    if (ticket != p.latest) {
        photoFinished.emit(id, std::nullopt);
        return false;
    }
    bool applied = false;
    std::optional<std::string> note;
    if (!result) {
        note = failedNote;
    } else if (auto cat = profile(id)) {
        cat->appearance = result->look;
        applied = write(*cat);
        note = resultNote(*result);
    }
    // Sent after the count and the profile are updated, so a listener sees the new looks and a
    // current analyzing().
    photoFinished.emit(id, note);
    return applied;
}

bool CatsSettings::analyzing(const std::string& id) const {
    // Uses find() because indexing would add an entry for each pet merely asked about, and is not
    // possible in a const method.
    auto it = photos_.find(id);
    return it != photos_.end() && it->second.running > 0;
}

std::string CatsSettings::resultNote(const CatLooks::PhotoResult& result) {
    return std::string(result.foundCat ? "Erkannt: " : "Keine Katze gefunden, Farben aus der Bildmitte: ") +
           result.summary + ". Farben und Muster kannst du unten noch anpassen.";
}

} // namespace px
