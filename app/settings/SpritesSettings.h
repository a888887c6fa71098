#pragma once
#include "kit/core/Error.h"
#include "kit/core/ViewState.h"
#include "kit/model/CatProfile.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace px {

class AppSettings;
class PreviewCache;

// The "Sprites" tab: the user's sprite folders, one per pet, the template export and the reload
// after files changed, and the rows that say which animations come from the user's own strips.
// Main thread only.
class SpritesSettings {
  public:
    struct Context {
        AppSettings& settings;
        PreviewCache& previews;
        // The user's sprite folder; none without a home folder.
        std::optional<std::filesystem::path> root;
        // Shows a folder in the file manager.
        std::function<void(const std::filesystem::path&)> openFolder;
        std::function<Result<void>(const CatProfile&, const std::filesystem::path&)> exportTemplates;
        // Every pet on the desktop takes its sprites anew.
        std::function<void()> reloadPets;
    };
    explicit SpritesSettings(Context context);

    static constexpr const char* templatesFolder = "_Vorlagen";

    // The result line of the last action.
    ViewState<std::optional<std::string>> message{std::nullopt};

    // A folder per pet under the root (the root comes with the first); a folder that cannot be made,
    // or a pet id that is no safe folder name, is skipped. The root, whether it exists or not.
    std::optional<std::filesystem::path> ensureFolders();
    // "Sprite-Ordner öffnen".
    void openFolder();
    // "Vorlagen exportieren": every pet's generated art into "_Vorlagen/<id>"; the first failure
    // stops and is the message.
    void exportTemplates();
    // "Sprites neu laden".
    void reloadSprites();

    struct PetRow {
        std::string folder; // "<id>/"
        std::string name;   // "→ <name>"
        std::string count;  // "3 eigene Animationen" or "nur gezeichnet"
        bool operator==(const PetRow&) const = default;
    };
    std::vector<PetRow> petRows();

    struct AnimationRow {
        std::string file;   // "walk.png"
        std::string title;  // German name
        std::string frames; // "8 Bilder · Schleife"
        bool climbNote = false;
        bool operator==(const AnimationRow&) const = default;
    };
    // The 29 cat animations with the frame counts of the first default cat.
    std::vector<AnimationRow> animationRows();

  private:
    Context c_;
};

} // namespace px
