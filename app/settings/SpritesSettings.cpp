/*
 * Looks after the user's sprite folders and builds the rows of the tab. Opening and exporting both
 * create the pets' folders first and need a root to go on. The reload empties the preview cache
 * that both row builders read from. Export and reload leave their result in message.
 */
#include "app/settings/SpritesSettings.h"

#include "app/core/AppSettings.h"
#include "app/sprites/PreviewCache.h"
#include "kit/core/SafePath.h"
#include "kit/sprites/AnimKind.h"

#include <system_error>

namespace px {

SpritesSettings::SpritesSettings(Context context) : c_(std::move(context)) {}

std::optional<std::filesystem::path> SpritesSettings::ensureFolders() {
    if (!c_.root)
        return std::nullopt;
    for (const CatProfile& p : c_.settings->cats)
        if (auto folder = joinUnder(*c_.root, p.id)) {
            std::error_code error;
            std::filesystem::create_directories(*folder, error);
        }
    return c_.root;
}

void SpritesSettings::openFolder() {
    if (auto root = ensureFolders(); root && c_.openFolder)
        c_.openFolder(*root);
}

void SpritesSettings::exportTemplates() {
    const auto root = ensureFolders();
    if (!root) {
        message.set("Export fehlgeschlagen: kein Sprite-Ordner");
        return;
    }
    const std::filesystem::path templates = *root / templatesFolder;
    for (const CatProfile& p : c_.settings->cats) {
        auto folder = joinUnder(templates, p.id);
        // An id that gives no folder becomes an error here, while ensureFolders passes over it.
        Result<void> r = folder ? c_.exportTemplates(p, *folder)
                                : fail("SpritesSettings", 1, "Kein gültiger Ordnername: " + p.id);
        if (!r) {
            // Nothing is rolled back: if the second of three pets fails, the first one's templates
            // stay, the third is not tried and no folder is opened.
            message.set("Export fehlgeschlagen: " + r.error().describe());
            return;
        }
    }
    message.set("Vorlagen gespeichert in „_Vorlagen“.");
    if (c_.openFolder)
        c_.openFolder(templates);
}

void SpritesSettings::reloadSprites() {
    // Emptied before the pets reload and the message changes, so previews asked for from then on
    // do not come from the old entries.
    c_.previews.clear();
    if (c_.reloadPets)
        c_.reloadPets();
    message.set("Sprites neu geladen.");
}

std::vector<SpritesSettings::PetRow> SpritesSettings::petRows() {
    std::vector<PetRow> rows;
    for (const CatProfile& p : c_.settings->cats) {
        const auto set = c_.previews.sprites(p);
        // A missing set and one without custom strips read alike: 0 gives "nur gezeichnet", 3
        // gives "3 eigene Animationen".
        const std::size_t n = set ? set->customKinds().size() : 0;
        rows.push_back({p.id + "/", "→ " + p.name,
                        n > 0 ? std::to_string(n) + " eigene Animationen" : "nur gezeichnet"});
    }
    return rows;
}

std::vector<SpritesSettings::AnimationRow> SpritesSettings::animationRows() {
    const auto set = c_.previews.sprites(CatProfile::defaults().front());
    std::vector<AnimationRow> rows;
    for (AnimKind k : anim::catCases) {
        // Without a set each animation still gets its row, with 0 frames; 8 looping frames read "8
        // Bilder · Schleife".
        const std::size_t frames = set ? (*set)[k].frames.size() : 0;
        rows.push_back({std::string(anim::toString(k)) + ".png", std::string(anim::displayName(k)),
                        std::to_string(frames) + " Bilder · " + (anim::loops(k) ? "Schleife" : "einmalig"),
                        k == AnimKind::climb});
    }
    return rows;
}

} // namespace px
