/*
 * Renders a breed's poses into horizontal strips and saves them as a sprite folder. draw() makes
 * one strip per drawn kind, manifest() gathers the frame times from those strips, and write()
 * stores the images first and the JSON after them.
 */
#include "kit/sprites/DogStrips.h"

#include "kit/sprites/DogPoses.h"
#include "kit/sprites/DogRenderer.h"
#include "kit/sprites/SpriteFactory.h"

#include <nlohmann/json.hpp>

#include <fstream>

namespace px::DogStrips {

std::vector<Strip> draw(const DogBreed& breed) {
    DogRenderer renderer(breed, SpriteFactory::frameSize);
    const int cell = SpriteFactory::frameSize;
    std::vector<Strip> out;
    for (AnimKind kind : DogPoses::drawnKinds()) {
        const auto frames = DogPoses::frames(renderer.build(), kind);
        Strip strip{kind, PixelCanvas(cell * int(frames.size()), cell), {}};
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Frame i starts at x = cell * i: with 32-pixel cells the third frame fills columns 64
            // to 95.
            strip.image.blit(renderer.render(frames[i].pose), cell * int(i), 0);
            strip.durations.push_back(frames[i].duration);
        }
        out.push_back(std::move(strip));
    }
    return out;
}

SpriteManifest manifest(const std::vector<Strip>& strips) {
    SpriteManifest m;
    std::map<std::string, std::vector<double>> durations;
    for (const auto& s : strips)
        if (!anim::isDogOnly(s.kind))
            durations[std::string(anim::toString(s.kind))] = s.durations;
    m.durations = std::move(durations);
    return m;
}

Result<void> write(const std::vector<Strip>& strips, const std::filesystem::path& folder) {
    // The first image that fails ends the write; strips saved before it stay in the folder.
    for (const auto& s : strips)
        if (auto r = s.image.writePNG(folder / (std::string(anim::toString(s.kind)) + ".png")); !r)
            return r;
    const std::filesystem::path file = folder / "sprite.json";
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << manifest(strips).toJson().dump(2) << '\n';
    // Closing flushes the buffer, so the check below also catches an error that appears only then.
    out.close();
    if (!out)
        return fail("DogStrips", 1, "could not write " + file.string());
    return {};
}

} // namespace px::DogStrips
