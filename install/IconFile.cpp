// Writes the program's icon, the cat face, at 256 x 256 pixels to the path it is given: the
// picture `cmake --install` puts into the icon theme.
#include "app/sprites/Exporter.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: px-icon FILE\n");
        return 2;
    }
    if (auto r = px::Exporter::iconCanvas().scaled(4).writePNG(argv[1]); !r) {
        std::fprintf(stderr, "px-icon: %s\n", r.error().describe().c_str());
        return 1;
    }
    return 0;
}
