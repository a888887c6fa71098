#pragma once
#include "app/settings/GeneralSettings.h"

#include <QWidget>

#include <array>
#include <string>
#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QWidget;

namespace px {

class VariantPicker;

// The "Allgemein" tab: one grouped form of eight sections. Every control writes its settings field
// at once; the form follows every change of the record.
class GeneralTab : public QWidget {
  public:
    explicit GeneralTab(GeneralSettings& model, QWidget* parent = nullptr);
    void refresh();

    // A switch by the field it is bound to, for tests.
    QCheckBox* toggle(bool SettingsValues::*field) const;
    QComboBox* scalePicker() const { return scale_; }
    QComboBox* pacePicker() const { return pace_; }
    QWidget* quietRow() const { return quietRow_; }
    QCheckBox* loginSwitch() const { return login_; }
    QLabel* loginError() const { return loginError_; }

  private:
    QCheckBox* addToggle(QWidget* section, const QString& text, bool SettingsValues::*field);

    GeneralSettings& model_;
    Connection settingsChanged_;
    Connection loginChanged_;
    Connection errorChanged_;
    std::vector<std::pair<bool SettingsValues::*, QCheckBox*>> toggles_;
    QComboBox* scale_;
    QSlider* speed_;
    QLabel* speedText_;
    QComboBox* pace_;
    std::array<VariantPicker*, 3> variants_{};
    QSlider* volume_;
    QWidget* quietRow_;
    QComboBox* quietFrom_;
    QComboBox* quietTo_;
    QCheckBox* login_;
    QLabel* loginError_;
    QPushButton* removeAll_;
};

} // namespace px
