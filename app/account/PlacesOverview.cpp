/*
 * Turns the controller's pets, or this computer's own profiles while it lists none, into the rows,
 * texts and call permissions that the views show, and carries out the calls. overview() builds the
 * rows from which the summary, the yes-or-no questions about all pets and callAll() work. A call
 * goes through the controller when it accepts the pet, and otherwise straight to the service, with
 * the pet marked in hurrying_ until a refresh has followed.
 */
#include "app/account/Places.h"
#include "app/core/NameList.h"
#include "kit/core/Background.h"
#include "kit/core/MainQueue.h"
#include "kit/presence/PlacesText.h"

#include <algorithm>

namespace px {

std::string PlacesMacText::comingSoon(const std::vector<std::string>& names) {
    if (names.size() == 1)
        return PlacesText::coming(names.front());
    return nameList(names) + " kommen gleich";
}

namespace {

// A call proper: the reason is a call or none; following and walks come by themselves.
bool plainCall(const PetMove& move) {
    return move.why == "ruf" || move.why.empty();
}

} // namespace

// For a listed pet its move alone decides; the controller's called mark counts only for ids
// missing from the list. A pet that comes here by following is therefore not "coming".
bool Places::isComing(const std::string& id) const {
    for (const auto& p : model_->pets())
        if (p.id == id)
            return p.move && p.move->here && plainCall(*p.move);
    return model_->isCalled(id);
}

bool Places::canCall(const std::string& id) const {
    if (model_->canCall(id))
        return true;
    // From here on it is about the direct call, which needs a known status and a connection. The
    // hurrying mark rules out a second request while the first is under way.
    if (!model_->status() || model_->offline() || hurrying_.count(id))
        return false;
    for (const auto& p : model_->pets())
        if (p.id == id)
            // On its way here by itself (following, back from a walk): a direct call hurries it.
            return !p.place.isHere() && p.move && p.move->here && !isComing(id);
    return false;
}

std::vector<Places::Row> Places::overview() const {
    std::vector<Row> rows;
    const auto& pets = model_->pets();
    if (!pets.empty()) {
        for (const auto& p : pets) {
            // A row is leaving only while the pet is still here; once it is out, an announced
            // departure no longer shows.
            Row r{p.id, p.name, p.isDog(), p.place.isHere(), {}, isComing(p.id), p.leave && p.place.isHere()};
            if (auto leaving = model_->leavingText(p.id)) {
                r.text = *leaving;
            } else {
                std::string place = model_->text(p.id);
                if (!p.move)
                    r.text = place;
                else if (p.move->here)
                    r.text = r.coming ? PlacesText::coming(p.name) : place + ", kommt bald von selbst";
                else if (p.move->to) {
                    // The target may be absent from the device list, in which case the general
                    // device name stands in.
                    auto* d = model_->device(*p.move->to);
                    r.text = place + ", " + PlacesText::leavingTo(d ? d->name : PlacesText::otherDevice);
                } else
                    r.text = place + ", unterwegs nach draußen";
            }
            rows.push_back(std::move(r));
        }
        return rows;
    }
    // Without pets from the controller the rows come from the local profiles, cats before dogs,
    // and no row is marked as leaving.
    std::vector<CatProfile> profiles = parts_.cats ? parts_.cats() : std::vector<CatProfile>{};
    if (parts_.dogs)
        for (auto& d : parts_.dogs())
            profiles.push_back(std::move(d));
    for (const auto& p : profiles) {
        if (!p.enabled)
            continue;
        Row r{p.id,           p.name, parts_.isDog && parts_.isDog(p.id), model_->place(p.id).isHere(), {},
              isComing(p.id), false};
        r.text = r.coming ? PlacesText::coming(p.name) : model_->text(p.id);
        rows.push_back(std::move(r));
    }
    return rows;
}

// Coming pets form the first part and are kept out of the groups. If Nelo and Trixa are coming and
// two others share the text T, the result is "Nelo und Trixa kommen gleich", then " · ", then both
// other names with ": T". No rows give an empty string.
std::string Places::summary() const {
    auto rows = overview();
    std::vector<std::string> parts;
    std::vector<std::string> coming;
    for (const auto& r : rows)
        if (r.coming)
            coming.push_back(r.name);
    if (!coming.empty())
        parts.push_back(PlacesMacText::comingSoon(coming));
    // Rows grouped by their text, in the order each text first occurs.
    std::vector<std::pair<std::string, std::vector<std::string>>> groups;
    for (const auto& r : rows) {
        if (r.coming)
            continue;
        auto it = std::ranges::find_if(groups, [&](const auto& g) { return g.first == r.text; });
        if (it == groups.end())
            groups.push_back({r.text, {r.name}});
        else
            it->second.push_back(r.name);
    }
    for (const auto& [text, names] : groups)
        parts.push_back(nameList(names) + ": " + text);
    std::string out;
    for (const auto& p : parts)
        out += (out.empty() ? "" : " · ") + p;
    return out;
}

bool Places::someoneComing() const {
    auto rows = overview();
    return std::ranges::any_of(rows, [](const Row& r) { return r.coming && !r.here; });
}

bool Places::canCallAny() const {
    auto rows = overview();
    return std::ranges::any_of(rows, [this](const Row& r) { return canCall(r.id); });
}

std::string Places::petNames(const PetDevice& device) const {
    std::vector<std::string> names;
    for (const auto& r : overview()) {
        auto where = model_->place(r.id);
        // A pet that is here carries no device id to compare, so it is credited to the device
        // flagged as current.
        if ((where.isDevice() && where.device == device.id) || (where.isHere() && device.current))
            names.push_back(r.name);
    }
    return nameList(names);
}

void Places::call(const std::string& id, Done done) {
    if (model_->canCall(id)) {
        model_->call(id, std::move(done));
        return;
    }
    // done runs even though nothing was sent, because callEach() and callFrom() continue their
    // chains from it.
    if (!canCall(id)) {
        if (done)
            done();
        return;
    }
    hurrying_.insert(id);
    refreshViews();
    auto service = parts_.service;
    std::weak_ptr<bool> alive = alive_;
    auto& queue = parts_.queue;
    // The service pointer is copied into the job and keeps the service alive during the request.
    // The log line is composed there but written on the queue.
    parts_.background.run([this, alive, service, id, done, &queue] {
        auto result = service->call(id);
        std::string line = result ? "home: called " + id + " (was following)"
                                  : "home: call " + id + " failed: " + result.error().message;
        queue.post([this, alive, line, id, done] {
            if (alive.expired())
                return;
            note(line);
            std::weak_ptr<bool> still = alive_;
            // Reached after success and failure alike, so a failed call does not leave the pet
            // marked as hurrying.
            model_->refresh([this, still, id, done] {
                if (still.expired())
                    return;
                hurrying_.erase(id);
                refreshViews();
                if (done)
                    done();
            });
        });
    });
}

void Places::callAll(Done done) {
    // The rows of the start; whether each may be called is asked again when its turn comes.
    callFrom(std::make_shared<std::vector<Row>>(overview()), 0, std::move(done));
}

// Starts at most one call and returns; its callback resumes at the next row, so no row is tried
// twice. With row 0 at home and rows 1 and 2 callable, 0 is skipped, 1 is called, then 2, and done
// runs last. The shared rows live as long as the chain.
void Places::callFrom(std::shared_ptr<std::vector<Row>> rows, std::size_t i, Done done) {
    for (; i < rows->size(); ++i) {
        const Row& r = (*rows)[i];
        // A pet that is here but about to leave can still be called, so only those that stay are
        // passed over.
        if ((r.here && !r.leaving) || !canCall(r.id))
            continue;
        std::weak_ptr<bool> alive = alive_;
        call(r.id, [this, alive, rows, i, done] {
            if (!alive.expired())
                callFrom(rows, i + 1, done);
        });
        return;
    }
    if (done)
        done();
}

} // namespace px
