#pragma once
#include "kit/api/PetState.h"
#include "kit/core/Error.h"
#include "kit/model/CatProfile.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace px {

// The pets a forced sign-out took off this computer (a revoked token, a service that lost its
// database), kept in a file of their own in the data folder, so that pets that never reached the
// service exist somewhere still. Each sign-out writes a new file and no file is ever overwritten;
// once its pets are back, the file is renamed, not removed.
namespace KeptHousehold {

struct Kept {
    std::filesystem::path file;
    std::string email;
    std::vector<CatProfile> cats;
    // The account's dogs (hidden ones too), and every pet's needs and affection as they were.
    std::vector<CatProfile> dogs;
    PetState::Map states;
};

// Writes the household (all but its `file`) as "signed-out-<ms>.json" (with "-2", "-3" … when
// taken) into `folder`, readable by this user only. The file written; a file that could not be
// written whole (a full disk) is removed again.
Result<std::filesystem::path> keep(const std::filesystem::path& folder, const Kept& household,
                                   std::int64_t nowMs);
// The kept households of `email` whose pets are not back yet, oldest first. Unreadable files are
// skipped and left in place.
std::vector<Kept> waiting(const std::filesystem::path& folder, const std::string& email);
// The kept cats that `current` lacks (by id), each once, in the order they were kept.
std::vector<CatProfile> missing(const std::vector<Kept>& kept, const std::vector<CatProfile>& current);
// The kept dogs, each once (by id), in the order they were kept.
std::vector<CatProfile> dogs(const std::vector<Kept>& kept);
// Marks a file as brought back: "signed-out-<ms>.json" becomes "signed-out-<ms>.restored.json".
void broughtBack(const Kept& kept);

} // namespace KeptHousehold

} // namespace px
