#include "app/onboarding/ui/Symbols.h"

#include "QtApp.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace px::test {
namespace {

namespace fs = std::filesystem;

// The symbol names written in the program's sources, each with the place it was found first:
// every dotted lower-case literal ("fork.knife"), and the plain ones ("scope") on lines that hand
// a name to an icon (a paint call, an icon field, a status line with its tone).
std::map<std::string, std::string> symbolNamesInSources() {
    const fs::path root = fs::path(PX_TEST_DATA).parent_path().parent_path() / "app";
    const std::regex literal(R"re("([a-z][a-z0-9]*(?:\.[a-z0-9]+)*)")re");
    const std::regex iconContext(
        R"re(Symbols::paint|[Ss]ymbol\w*\(|SymbolView|\.icon\b|\.symbol\b|\bicon\s*=|Tone::)re");
    // Dotted literals that are files, keys or bundle names, not symbols.
    const std::set<std::string> fileEndings{"json", "png", "app", "desktop", "ini",
                                            "so",   "txt", "log", "wav"};
    const std::set<std::string> domainStarts{"io", "one", "org", "com", "net"};
    std::map<std::string, std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const fs::path& file = entry.path();
        if (!entry.is_regular_file() || (file.extension() != ".cpp" && file.extension() != ".h"))
            continue;
        // The painter names every symbol it knows.
        if (file.filename().string().starts_with("Symbols."))
            continue;
        std::ifstream in(file);
        std::string text;
        for (int number = 1; std::getline(in, text); ++number) {
            const bool context = std::regex_search(text, iconContext);
            for (std::sregex_iterator m(text.begin(), text.end(), literal), end; m != end; ++m) {
                const std::string name = (*m)[1];
                const auto dot = name.find('.');
                if (dot == std::string::npos && !context)
                    continue;
                if (dot != std::string::npos && (fileEndings.contains(name.substr(name.rfind('.') + 1)) ||
                                                 domainStarts.contains(name.substr(0, dot))))
                    continue;
                names.emplace(name, fs::relative(file, root).string() + ":" + std::to_string(number));
            }
        }
    }
    return names;
}

QImage drawn(std::string_view name, int size) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    Symbols::paint(p, name, QRectF(0, 0, size, size), Qt::black);
    p.end();
    return img;
}

// The box around the pixels that are clearly inked.
QRect inked(const QImage& img) {
    QRect box;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 96)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST(Symbols, EveryNameTheViewsUseHasADrawing) {
    const auto names = symbolNamesInSources();
    // The scan must see the views at all: a few names every panel and window shows.
    for (const char* known :
         {"fork.knife", "gearshape", "scope", "checkmark.circle.fill", "photo.on.rectangle"})
        EXPECT_TRUE(names.contains(known)) << known;
    for (const auto& [name, where] : names)
        EXPECT_TRUE(Symbols::draws(name)) << "\"" << name << "\" (" << where << ") has no drawing";
}

TEST(Symbols, NoDrawingIsADotAtThePanelsOrTheWindowsSizes) {
    qtApp();
    for (int size : {9, 12, 16, 28}) {
        const QImage dot = drawn("no.such.symbol", size);
        const QRect dotInk = inked(dot);
        // A sheet of every drawing at this size to look at.
        const auto names = Symbols::names();
        QImage sheet(int(names.size()) * (size + 4), size + 4, QImage::Format_ARGB32_Premultiplied);
        sheet.fill(Qt::white);
        QPainter sp(&sheet);
        for (std::size_t i = 0; i < names.size(); ++i) {
            const QImage img = drawn(names[i], size);
            sp.drawImage(int(i) * (size + 4) + 2, 2, img);
            EXPECT_NE(img, dot) << names[i] << " at " << size;
            // Spread well beyond the dot in width or height.
            const QRect ink = inked(img);
            EXPECT_GT(std::max(ink.width() - dotInk.width(), ink.height() - dotInk.height()), size / 6)
                << names[i] << " at " << size;
        }
        sp.end();
        keepPicture(sheet, "symbols", "symbols-" + QString::number(size));
    }
    EXPECT_FALSE(Symbols::draws("no.such.symbol"));
}

TEST(Symbols, TheSleepingMoonHasItsZs) {
    qtApp();
    // A moon alone leaves the top right empty; the z's stand there, even at the chips' 9 pixels.
    for (int size : {9, 16, 28}) {
        const QImage img = drawn("moon.zzz.fill", size);
        int corner = 0;
        for (int y = 0; y < size * 3 / 10; ++y)
            for (int x = size * 7 / 10; x < size; ++x)
                corner += qAlpha(img.pixel(x, y)) > 96;
        EXPECT_GE(corner, 2) << "at " << size;
        EXPECT_GT(inked(img).height(), size * 8 / 10) << "at " << size;
    }
}

} // namespace
} // namespace px::test
