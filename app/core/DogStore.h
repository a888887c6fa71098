#pragma once
#include "kit/core/Signal.h"
#include "kit/model/CatProfile.h"

#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace px {

class Defaults;

// The dogs shown on this computer: the account's dogs, each enabled unless the user hid it here.
// Hiding a dog touches only this computer; the hidden ids are kept under
// "Purrmanorix.hiddenDogs.v1" (a sorted list of strings) until sign-out. Main thread only.
class DogStore {
  public:
    static constexpr const char* hiddenKey = "Purrmanorix.hiddenDogs.v1";
    // Where an older build kept a copy of the dogs; dropped, the account is the only source.
    static constexpr const char* oldDogsKey = "Purrmanorix.dogs.v1";

    using Note = std::function<void(std::string_view)>;

    // `account`: the account sync's dog list now (empty before the first sync). `note` writes an
    // event line (the roster's event log when absent).
    DogStore(Defaults& defaults, std::vector<CatProfile> account = {}, Note note = {});

    static DogStore& shared();

    // The account's dogs in the account's order, `enabled` false for those hidden here.
    const std::vector<CatProfile>& dogs() const { return dogs_; }
    // After `dogs` changed (the account's list, or a dog shown or hidden): the roster resyncs, the
    // views refresh.
    Signal<> changed;

    // Whether the account has a dog with exactly this id.
    bool isDog(std::string_view id) const;
    // Shows or hides one dog here; ids of no dog are ignored, as is asking for the present state.
    void setShown(const std::string& id, bool shown);
    // Forgets every hidden id (at sign-out); `dogs` stays as it is until the account changes.
    void clearHidden();
    // A later list from the account sync. An equal list changes nothing.
    void accountChanged(std::vector<CatProfile> account);

  private:
    void publish();
    void writeHidden();

    Defaults& defaults_;
    Note note_;
    std::vector<CatProfile> account_;
    std::vector<CatProfile> dogs_;
    std::set<std::string> hidden_; // byte order of UTF-8 is code point order
};

} // namespace px
