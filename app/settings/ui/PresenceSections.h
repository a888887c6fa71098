#pragma once
#include "kit/core/Signal.h"

#include <QWidget>

#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace px {

class DeviceNameEditor;
class PresenceSource;

// Every pet with where it is and one button to call it here or send it away.
class PetPlacesSection : public QWidget {
  public:
    explicit PetPlacesSection(PresenceSource& source, QWidget* parent = nullptr);

  private:
    void refresh();

    PresenceSource& source_;
    QVBoxLayout* rows_;
    QLabel* offline_;
    QLabel* notice_;
    Connection changed_;
};

// This computer's name for the other devices, and the account's devices with their pets.
class DeviceSection : public QWidget {
  public:
    // `siteHint`: the note that devices are removed on the service's web site (a service on this
    // computer has none).
    explicit DeviceSection(PresenceSource& source, bool siteHint = true, QWidget* parent = nullptr);
    ~DeviceSection() override;

  private:
    void refresh();

    PresenceSource& source_;
    std::unique_ptr<DeviceNameEditor> editor_;
    QLineEdit* name_;
    QPushButton* save_;
    QVBoxLayout* rows_;
    Connection changed_, editorChanged_;
};

} // namespace px
