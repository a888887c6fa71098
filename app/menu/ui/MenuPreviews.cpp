/*
 * Draws the status panel and its small art into images, without a window on screen, and writes
 * them as PNG files. Each picture is first encoded in memory and then written, so an empty
 * encoding skips that one picture while a failed write ends the export. The panel pictures come
 * from demo models that share one time stamp, and a throwaway StatusMenuView does the drawing for
 * each of them.
 */
#include "app/menu/ui/MenuPreviews.h"

#include "app/menu/StatusMenuModel.h"
#include "app/menu/ui/StatusMenuView.h"
#include "app/sprites/ui/PngFile.h"
#include "kit/props/ToyArt.h"
#include "kit/sprites/Glyph.h"
#include "kit/sprites/GlyphCache.h"

#include <QPainter>

#include <chrono>
#include <string>
#include <system_error>
#include <vector>

namespace px::MenuPreviews {

namespace {

// The image borrows the pixels instead of copying them, so it must not outlive img. Here it is
// used up within one drawImage() call.
QImage wrap(const PixelImage& img) {
    return QImage(reinterpret_cast<const uchar*>(img.argb.data()), img.width, img.height,
                  QImage::Format_ARGB32_Premultiplied);
}

// The food glyphs and the toys side by side on a light grey card, 8 times enlarged, standing on
// one baseline with 2 art pixels between them and 1 around.
QImage contactSheet() {
    std::vector<PixelImagePtr> images;
    for (Glyph g : glyph::cravings)
        if (auto img = GlyphCache::image(g))
            images.push_back(img);
    const auto& box = ToyArt::box();
    const auto& yarn = ToyArt::yarn();
    const auto& cup = ToyArt::cup();
    for (const auto* frames : {&box, &yarn, &cup})
        for (std::size_t i = 0; i < frames->size() && i < 2; ++i)
            if ((*frames)[i])
                if (auto img = (*frames)[i]->image(true))
                    images.push_back(img);
    constexpr int k = 8;
    int width = 0, height = 0;
    for (const auto& img : images) {
        // Each picture brings 2 art pixels, and n pictures have n - 1 gaps, so the 2 left over
        // make the margin of 1 at either end. Three pictures 10 wide give 36: 1 + 10 + 2 + 10 + 2
        // + 10 + 1.
        width += img->width + 2;
        height = std::max(height, img->height);
    }
    height += 2;
    QImage sheet(width * k, height * k, QImage::Format_ARGB32_Premultiplied);
    // With no pictures the width is 0 and the image is null, so the function leaves before a
    // painter is opened on it.
    if (sheet.isNull())
        return sheet;
    sheet.fill(QColor::fromRgbF(0.93f, 0.93f, 0.93f));
    QPainter p(&sheet);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    int x = k;
    for (const auto& img : images) {
        p.drawImage(QRect(x, sheet.height() - k - img->height * k, img->width * k, img->height * k), wrap(*img));
        x += (img->width + 2) * k;
    }
    return sheet;
}

} // namespace

QImage panelPicture(const StatusMenuModel& model, Appearance look) {
    StatusMenuView view(model, [](const MenuAction&) {});
    view.setAppearance(look);
    // Keeps the sprites at their first frame and the urgent dots at full strength, whatever the
    // moment the picture is taken.
    view.setReduceMotion(true);
    view.rebuild();
    view.resize(view.sizeHint());
    QImage img(view.size() * 2, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull())
        return img;
    // At a ratio of 2 the painter works in points, so a view 300 points wide fills 600 pixels.
    // Setting it back to 1 afterwards makes the image report its plain pixel size.
    img.setDevicePixelRatio(2);
    const float grey = look == Appearance::dark ? 0.17f : 0.93f;
    img.fill(QColor::fromRgbF(grey, grey, grey));
    view.render(&img);
    img.setDevicePixelRatio(1);
    return img;
}

Result<void> exportPreviews(const std::filesystem::path& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return fail("File", ec.value(), "cannot create folder \"" + folder.string() + "\": " + ec.message());

    // A picture that cannot be made or encoded is left out; only a failed write is an error.
    if (const QByteArray sheet = PngFile::encode(contactSheet()); !sheet.isEmpty())
        if (auto r = PngFile::write(sheet, folder / "hunger-bubbles.png"); !r)
            return r;

    struct Variant {
        const char* name;
        bool away, elsewhere, offline;
    };
    const Variant variants[] = {{"main", false, false, false},
                                {"away", true, false, false},
                                {"elsewhere", false, true, false},
                                {"elsewhere-offline", false, true, true}};
    // Wall-clock seconds, read once so that the demo models are all built for the same moment.
    const double now =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    for (const Variant& v : variants) {
        const StatusMenuModel model = StatusMenuModel::demo(v.away, v.elsewhere, v.offline, now);
        for (Appearance look : {Appearance::light, Appearance::dark}) {
            const QByteArray picture = PngFile::encode(panelPicture(model, look));
            if (picture.isEmpty())
                continue;
            const std::string name = std::string("menu-") + v.name + "-" +
                                     (look == Appearance::dark ? "dark" : "light") + ".png";
            if (auto r = PngFile::write(picture, folder / name); !r)
                return r;
        }
    }
    return {};
}

} // namespace px::MenuPreviews
