// The photo analysis job run as a user would: one line per photo.
#include "kit/sprites/CatLooks.h"
#include "kit/sprites/PixelCanvas.h"

#include "tests/cli/Program.h"
#include "tests/common/TempDir.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// A photo of a black cat with a white chest, and one of a grey striped cat.
void writePhotos(const fs::path& dir) {
    fs::create_directories(dir / "photos");
    px::PixelCanvas tux(300, 200);
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            tux.set(x, y, y < 110 ? px::RGBA(30, 30, 32, 255) : px::RGBA(246, 246, 244, 255));
    ASSERT_TRUE(tux.writePNG(dir / "photos" / "tux.png"));
    px::PixelCanvas tabby(240, 240);
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 240; ++x)
            tabby.set(x, y, x % 10 < 6 ? px::RGBA(80, 78, 76, 255) : px::RGBA(140, 138, 136, 255));
    ASSERT_TRUE(tabby.writePNG(dir / "tabby.png"));
    std::ofstream(dir / "broken.png") << "no picture here";
}

} // namespace

TEST(AnalyzePhoto, PrintsOneLinePerPhotoAndNothingForWhatIsNoPicture) {
    px::test::TempDir tmp("px-photo");
    writePhotos(tmp.path);
    px::test::Program p(tmp.path,
                        {"--analyze-photo", "photos/tux.png", "tabby.png", "broken.png", "missing.jpg"});
    EXPECT_EQ(p.wait(), 0);
    const std::string out = p.out();
    const std::string tux = "tux.png: Smoking (Tuxedo) · Schwarz ";
    EXPECT_EQ(out.rfind(tux, 0), 0u) << out;
    EXPECT_NE(out.find("\ntabby.png: Getigert (Tabby) · Grau "), std::string::npos) << out;
    EXPECT_NE(out.find(" cat=false base=#"), std::string::npos);
    EXPECT_NE(out.find(" light=#"), std::string::npos);
    EXPECT_NE(out.find(" accent=#"), std::string::npos);
    EXPECT_NE(out.find("\nbroken.png: nothing\nmissing.jpg: nothing\n"), std::string::npos) << out;
    EXPECT_EQ(px::test::occurrences(out, "\n"), 4u);
}

TEST(AnalyzePhoto, NoPhotosPrintNothingAndThePreviewIsWrittenWhenAsked) {
    px::test::TempDir tmp("px-photo");
    writePhotos(tmp.path);
    EXPECT_EQ(px::test::runProgram(tmp.path, {"--analyze-photo"}).out, "");

    px::test::Program p(tmp.path, {"--analyze-photo", "tabby.png", "broken.png"}, "look", std::nullopt,
                        [] { ::setenv("PX_LOOK_PNG", "look", 1); });
    EXPECT_EQ(p.wait(), 0);
    auto preview = px::PixelCanvas::load(tmp.path / "look-tabby.png.png");
    ASSERT_TRUE(preview) << p.out();
    // Two frames of the pet side by side, four times enlarged, on the pale green ground.
    EXPECT_EQ(preview->height() % 4, 0);
    EXPECT_GT(preview->width(), preview->height());
    EXPECT_EQ(preview->at(0, 0), px::RGBA(205, 222, 205, 255));
    EXPECT_FALSE(fs::exists(tmp.path / "look-broken.png.png"));
}

namespace {

// A JPEG of `w` x `h` pixels, grey with a dark middle, as a camera would write it.
std::string jpegBytes(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(200, 200, 196));
    for (int y = h / 4; y < 3 * h / 4; ++y)
        for (int x = w / 4; x < 3 * w / 4; ++x)
            image.setPixel(x, y, qRgb(40, 38, 36));
    const std::string file = "/tmp/px-photo-" + std::to_string(::getpid()) + ".jpg";
    EXPECT_TRUE(image.save(QString::fromStdString(file), "JPEG"));
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::remove(file.c_str());
    return bytes;
}

} // namespace

// A 2 KB JPEG whose header claims 65500 x 65500 pixels would cost hundreds of megabytes and seconds
// to decode even at the decoder's smallest scale: it is refused from its header with a line in the
// log. A large real photo is still decoded, scaled down while it is read.
TEST(AnalyzePhoto, AHeaderClaimingGiantSizeIsRefusedBeforeDecoding) {
    px::test::TempDir tmp("px-photo");
    std::string bomb = jpegBytes(64, 64);
    ASSERT_LT(bomb.size(), 4096u);
    // The frame header (baseline SOF0): marker, length, precision, then height and width.
    const auto sof = bomb.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    for (std::size_t at : {sof + 5, sof + 7}) {
        bomb[at] = char(65500 >> 8);
        bomb[at + 1] = char(65500 & 0xFF);
    }
    std::ofstream(tmp.path / "bomb.jpg", std::ios::binary) << bomb;
    std::ofstream(tmp.path / "big.jpg", std::ios::binary) << jpegBytes(4800, 3200);

    px::test::Program p(tmp.path, {"--analyze-photo", "bomb.jpg", "big.jpg"});
    EXPECT_EQ(p.wait(), 0);
    EXPECT_NE(p.out().find("bomb.jpg: nothing\n"), std::string::npos) << p.out();
    EXPECT_NE(p.err().find("photo bomb.jpg not read: its header claims 65500 x 65500 pixels"),
              std::string::npos)
        << p.err();
    EXPECT_NE(p.out().find("big.jpg: "), std::string::npos) << p.out();
    EXPECT_EQ(p.out().find("big.jpg: nothing"), std::string::npos) << p.out();
}
