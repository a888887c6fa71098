#pragma once
#include "platform/Desktop.h"

namespace px {

// The clipboard through Qt; the file manager over D-Bus, else the file's folder opened by the
// desktop's default handler (the path handed over as one argument, never through a shell).
class QtDesktop final : public Desktop {
  public:
    void copyImage(const PixelImage& image, Size points) override;
    void reveal(const std::filesystem::path& file) override;
};

} // namespace px
