// Draws the built-in dog breeds' strips into a resource folder ("<folder>/<breed key>/"), and with
// --sheets a template export of each breed (strips, previews and an overview sheet) to look at.
//
//     px-dog-art resources/Sprites [--sheets /tmp/dog-sheets]

#include "app/sprites/Exporter.h"
#include "kit/sprites/DogStrips.h"
#include "kit/sprites/Dogs.h"
#include "kit/sprites/SpriteFactory.h"

#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace px;

int main(int argc, char** argv) {
    if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--sheets")) {
        std::fprintf(stderr, "usage: px-dog-art SPRITES_FOLDER [--sheets FOLDER]\n");
        return 2;
    }
    const fs::path root = argv[1];
    for (const DogBreed& breed : Dogs::breeds()) {
        std::error_code ec;
        fs::create_directories(root / breed.key, ec);
        if (auto r = DogStrips::write(DogStrips::draw(breed), root / breed.key); !r) {
            std::fprintf(stderr, "%s\n", r.error().describe().c_str());
            return 1;
        }
    }
    if (argc == 4) {
        // The sheets show what the program will load: the folder just written, no user's strips.
        SpriteFactory::bundledSpritesOverride() = root;
        ::setenv("XDG_DATA_HOME", "/nonexistent", 1);
        for (const DogBreed& breed : Dogs::breeds()) {
            const CatProfile dog =
                Dogs::profile(breed.key, breed.name, std::nullopt, std::nullopt, std::nullopt);
            if (auto r = Exporter::exportTemplates(dog, fs::path(argv[3]) / breed.key); !r) {
                std::fprintf(stderr, "%s\n", r.error().describe().c_str());
                return 1;
            }
        }
    }
    return 0;
}
