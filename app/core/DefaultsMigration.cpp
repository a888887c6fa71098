#include "app/core/DefaultsMigration.h"

#include "kit/core/Log.h"
#include "kit/sprites/SpriteFactory.h"
#include "platform/Defaults.h"

#include <unistd.h>

namespace px {

namespace fs = std::filesystem;

namespace {

// Copies the old sprite folder to the new name when only the old one exists. The copy is made
// beside the target and renamed into place, so a copy that fails halfway leaves no half folder
// that would look migrated.
void copySprites(const fs::path& data) {
    if (data.empty())
        return;
    const fs::path from = data / DefaultsMigration::oldSpritesFolder;
    const fs::path to = data / DefaultsMigration::spritesFolder;
    std::error_code ec;
    if (!fs::is_directory(from, ec) || fs::exists(fs::symlink_status(to, ec)))
        return;
    fs::path tmp = data / (".Purrmanorix.copy-" + std::to_string(::getpid()));
    fs::remove_all(tmp, ec);
    fs::copy(from, tmp, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    if (!ec)
        fs::rename(tmp, to, ec);
    if (ec) {
        // Ignored, as the old folder stays where it is.
        std::error_code ignored;
        fs::remove_all(tmp, ignored);
    }
}

} // namespace

bool DefaultsMigration::isUpdaterKey(std::string_view key) {
    return key.size() > 2 && key.starts_with("SU") && key[2] >= 'A' && key[2] <= 'Z';
}

fs::path DefaultsMigration::dataFolder() {
    // The user sprite root is <data>/Purrmanorix/Sprites.
    if (auto root = SpriteFactory::userSpritesRoot())
        return root->parent_path().parent_path();
    return {};
}

std::optional<std::string> DefaultsMigration::run(DefaultsDomains& domains,
                                                  const std::optional<std::string>& own,
                                                  const fs::path& data) {
    if (!own || own->empty())
        return std::nullopt;
    Defaults& standard = domains.standard();
    if (standard.boolean(doneKey))
        return std::nullopt;
    const std::string suffix = own->ends_with(".dev") ? ".dev" : "";
    std::vector<std::string> candidates;
    for (auto d : oldDomains)
        candidates.push_back(std::string(d) + suffix);
    // Never from itself: an old build still running under an old name checks again next time.
    for (const auto& c : candidates)
        if (c == *own)
            return std::nullopt;

    standard.set(doneKey, true);
    copySprites(data);
    if (standard.contains(settingsKey))
        return std::nullopt;

    for (const auto& c : candidates) {
        Defaults& old = domains.suite(c);
        if (!old.contains(oldSettingsKey))
            continue;
        for (const auto& key : old.keys()) {
            auto value = old.value(key);
            if (!value)
                continue;
            if (key.starts_with(oldPrefix))
                standard.set(std::string(newPrefix) + key.substr(oldPrefix.size()), *value);
            else if (isUpdaterKey(key))
                standard.set(key, *value);
        }
        standard.set(doneKey, true);
        log::info("Purrmanorix: took the settings over from " + c);
        return c;
    }
    return std::nullopt;
}

} // namespace px
