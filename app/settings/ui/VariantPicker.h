#pragma once
#include "kit/props/PropVariants.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QHBoxLayout;

namespace px {

// The pictures a prop (a bowl, the fountain) may show, as a row of tiles; the chosen one is tinted
// and outlined in the accent colour. A click stores the tile's variant id.
class VariantPicker : public QWidget {
  public:
    VariantPicker(PropVariantKind kind, QWidget* parent = nullptr);
    void setSelection(const std::optional<std::string>& id);
    std::function<void(const std::string&)> chose;

  private:
    void rebuild();
    PropVariantKind kind_;
    std::optional<std::string> selection_;
    QHBoxLayout* row_;
};

} // namespace px
