/*
 * Draws two fixed speech bubbles and saves them as numbered PNG files in the given folder. Both go
 * through the same chain: the text is measured, a fitting size is derived from that, the picture
 * is rendered, wrapped as an image, encoded and written. The first step that fails ends the run
 * with its error, so a bubble written before it stays on disk.
 */
#include "app/onboarding/ui/BubbleExport.h"

#include "app/onboarding/BubbleView.h"
#include "app/onboarding/IntroWords.h"
#include "app/onboarding/ui/QtBubbleArt.h"
#include "app/sprites/ui/PngFile.h"
#include "kit/model/CatProfile.h"

#include <QImage>

#include <string>
#include <system_error>

namespace px::BubbleExport {

Result<void> exportTo(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail("File", ec.value(), "cannot create folder \"" + folder.string() + "\": " + ec.message());
    const auto& cats = CatProfile::defaults();
    // With no default cats the first bubble keeps its title and gets an empty text.
    const std::string first = cats.empty() ? std::string() : IntroWords::describe(cats.front().personality);
    struct Shown {
        const char* title;
        std::string text;
        bool pointsUp;
    };
    const Shown bubbles[] = {
        {"Hallo, ich bin Nelo!", first, false},
        {"Tipp", "Hier oben im Menü: Laserpointer, Leckerlis, Spielzeug, Foto und alles andere.", true}};
    QtBubbleArt art;
    int index = 0;
    for (const Shown& b : bubbles) {
        const std::string name = "bubble" + std::to_string(index++) + ".png";
        BubbleView view;
        view.title = b.title;
        view.text = b.text;
        view.pointsUp = b.pointsUp;
        const BubbleArt::Measure measure = art.measure(view.title, view.text);
        const PixelImagePtr picture = art.render(view, BubbleView::fittingSize(measure));
        if (!picture)
            return fail("Bubble", 1, "cannot draw " + name);
        // The QImage borrows the pixels of picture instead of copying them, so picture has to live
        // until encode has returned.
        const QImage image(reinterpret_cast<const uchar*>(picture->argb.data()), picture->width, picture->height,
                           QImage::Format_ARGB32_Premultiplied);
        const QByteArray png = PngFile::encode(image);
        if (png.isEmpty())
            return fail("Bubble", 2, "cannot encode " + name + " as PNG");
        if (auto r = PngFile::write(png, folder / name); !r)
            return r;
    }
    return {};
}

} // namespace px::BubbleExport
