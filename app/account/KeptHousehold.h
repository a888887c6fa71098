#pragma once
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
};

// Writes "signed-out-<ms>.json" (with "-2", "-3" … when taken) into `folder`, readable by this user
// only. The file written.
Result<std::filesystem::path> keep(const std::filesystem::path& folder, const std::string& email,
                                   const std::vector<CatProfile>& cats, std::int64_t nowMs);
// The kept households of `email` whose pets are not back yet, oldest first. Unreadable files are
// skipped and left in place.
std::vector<Kept> waiting(const std::filesystem::path& folder, const std::string& email);
// The kept pets that `current` lacks (by id), each once, in the order they were kept.
std::vector<CatProfile> missing(const std::vector<Kept>& kept, const std::vector<CatProfile>& current);
// Marks a file as brought back: "signed-out-<ms>.json" becomes "signed-out-<ms>.restored.json".
void broughtBack(const Kept& kept);

} // namespace KeptHousehold

} // namespace px
