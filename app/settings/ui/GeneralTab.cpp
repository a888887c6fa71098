/*
 * Builds the general settings page section by section and ties each control to a field of the
 * settings record or to an action of the model. Controls write straight into the settings when the
 * user changes them. The way back is refresh(), which runs after a settings, login or login error
 * change and sets the controls from the stored values with their signals blocked, so that showing
 * a value does not write it again. The constructor has to create all controls before its closing
 * refresh(), which uses them without null checks.
 */
#include "app/settings/ui/GeneralTab.h"

#include "app/core/AppSettings.h"
#include "app/core/Updater.h"
#include "app/menu/AwayScene.h"
#include "app/settings/VariantTiles.h"
#include "app/settings/ui/SettingsLook.h"
#include "app/settings/ui/VariantPicker.h"
#include "kit/core/Clamp.h"
#include "kit/props/DogText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

constexpr int speedSteps = 150; // 0.5 ... 2.0 in hundredths
// One step is a hundredth of the volume: position 35 stores 0.35.
constexpr int volumeSteps = 100;

QGroupBox* section(QVBoxLayout* form, const QString& header) {
    // Rows close together, as in a grouped form: the whole tab fits its 1560-point picture.
    auto* box = SettingsLook::group(header, 2, 8);
    form->addWidget(box);
    return box;
}

void footer(QGroupBox* box, const QString& text) {
    box->layout()->addWidget(SettingsLook::caption(text, true));
}

QHBoxLayout* rowIn(QGroupBox* box) {
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    // The cast is unchecked, so the box must carry a QVBoxLayout. It is needed because a plain
    // QLayout has no addLayout().
    static_cast<QVBoxLayout*>(box->layout())->addLayout(row);
    return row;
}

// The speaker icons beside the volume slider: a small one, and one with three waves.
class SpeakerIcon : public QWidget {
  public:
    // The size leaves room for three waves: the widest has radius 10.5 around x = 8 and so ends at
    // x = 18.5, within the 22 pixels.
    explicit SpeakerIcon(int waves) : waves_(waves) { setFixedSize(22, 16); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = SettingsLook::secondary();
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({{1, 5}, {4, 5}, {8, 1.5}, {8, 14.5}, {4, 11}, {1, 11}}));
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(c, 1.4, Qt::SolidLine, Qt::RoundCap));
        for (int w = 0; w < waves_; ++w) {
            // The waves share the centre (8, 8) and have radii 3.5, 7 and 10.5.
            const double r = 3.5 + 3.5 * w;
            // Qt counts arc angles in sixteenths of a degree. Starting at -45 degrees and spanning
            // 90 gives an arc that opens to the right of the speaker.
            p.drawArc(QRectF(8 - r, 8 - r, 2 * r, 2 * r), -45 * 16, 90 * 16);
        }
    }

  private:
    int waves_;
};

} // namespace

GeneralTab::GeneralTab(GeneralSettings& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* form = SettingsLook::scrolledColumn(this, 12, 12, false);
    AppSettings& settings = model_.settings();

    // 1. Darstellung
    auto* look = section(form, "Darstellung");
    auto* sizeRow = rowIn(look);
    sizeRow->addWidget(SettingsLook::label("Größe"));
    sizeRow->addStretch();
    scale_ = new QComboBox;
    scale_->setObjectName("scale");
    for (const auto& c : GeneralSettings::scales)
        scale_->addItem(c.title, c.value);
    // activated comes only from a choice by the user, not from setCurrentIndex(). The index can be
    // used on scales directly because the items were added in that order.
    connect(scale_, &QComboBox::activated, this, [this, &settings](int i) {
        settings.set(&SettingsValues::scale, GeneralSettings::scales[std::size_t(i)].value);
    });
    sizeRow->addWidget(scale_);
    auto* speedRow = rowIn(look);
    speedRow->addWidget(SettingsLook::label("Tempo"));
    speed_ = new QSlider(Qt::Horizontal);
    speed_->setObjectName("speed");
    speed_->setRange(0, speedSteps);
    // Position 0 stores 0.5, position 50 stores 1.0 and position 150 stores 2.0. Multiplying by
    // 1.5 first makes the division a floating-point one. refresh() holds the inverse formula, so
    // the two have to change together.
    connect(speed_, &QSlider::valueChanged, this,
            [&settings](int v) { settings.set(&SettingsValues::speed, 0.5 + 1.5 * v / speedSteps); });
    speedRow->addWidget(speed_, 1);
    speedText_ = SettingsLook::label("");
    speedText_->setFixedWidth(40);
    speedText_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    speedRow->addWidget(speedText_);

    // 2. Verhalten
    auto* behaviour = section(form, "Verhalten");
    addToggle(behaviour, "Auf Fenster klettern und springen", &SettingsValues::allowClimbing);
    addToggle(behaviour, "Hinter Fenstern verstecken", &SettingsValues::allowHiding);
    addToggle(behaviour, "Den Mauszeiger jagen", &SettingsValues::chaseMouse);
    addToggle(behaviour, "Nachts und mittags mehr schlafen", &SettingsValues::nightSleep);
    addToggle(behaviour, "Miteinander spielen, raufen und kuscheln", &SettingsValues::catsInteract);
    addToggle(behaviour, "Ab und zu steht eine Tasse auf einem Fenster herum", &SettingsValues::surpriseCup);
    addToggle(behaviour, "Sonnenfleck, der mit der Tageszeit wandert", &SettingsValues::sunSpot);
    addToggle(behaviour, "Bei Videocalls ruhig sein (Kamera oder Mikrofon an)",
              &SettingsValues::quietInCalls);
    addToggle(behaviour, "Bei Vollbild-Apps ausblenden (Präsentationen, Filme)",
              &SettingsValues::hideInFullscreen);
    addToggle(behaviour, "Bei Mitteilungen erschrecken und verstecken", &SettingsValues::startle);
    addToggle(behaviour, "Pausieren", &SettingsValues::paused);

    // 3. Versorgung
    auto* care = section(form, "Versorgung");
    addToggle(care, q(DogText::hungerSetting), &SettingsValues::hunger);
    addToggle(care, q(DogText::setUpCatBowl), &SettingsValues::catBowl);
    addToggle(care, q(DogText::setUpDogBowl), &SettingsValues::dogBowl);
    addToggle(care, "Futterautomat: leerer Napf füllt sich nach einer Weile von selbst",
              &SettingsValues::autoBowl);
    addToggle(care, "Trinkbrunnen aufstellen (Tiere bekommen Durst)", &SettingsValues::fountain);
    addToggle(care, "Katzenklo aufstellen", &SettingsValues::litterBox);
    auto* paceRow = rowIn(care);
    paceRow->addWidget(SettingsLook::label("Hunger und Durst kommen"));
    paceRow->addStretch();
    pace_ = new QComboBox;
    pace_->setObjectName("hungerPace");
    for (const auto& c : GeneralSettings::paces)
        pace_->addItem(c.title, c.value);
    // As with the size, the item position is the index into the table it was filled from.
    connect(pace_, &QComboBox::activated, this, [&settings](int i) {
        settings.set(&SettingsValues::hungerPace, GeneralSettings::paces[std::size_t(i)].value);
    });
    paceRow->addWidget(pace_);
    footer(care,
           "Näpfe, Brunnen und Klo lassen sich mit der Maus verschieben. Klick auf einen Napf füllt Futter "
           "nach, Klick auf den Brunnen schaltet ihn an oder aus und reinigt ihn dabei, Klick aufs Klo macht "
           "es sauber. Was hier aus ist, verlangen die Tiere auch nicht.");

    // 4. Näpfe und Brunnen
    auto* bowls = section(form, q(DogText::bowlsSection));
    // The position in allCases decides which stored style a picker shows: refresh() hands out the
    // styles by the same index.
    for (std::size_t i = 0; i < propVariantKind::allCases.size(); ++i) {
        const PropVariantKind kind = propVariantKind::allCases[i];
        variants_[i] = new VariantPicker(kind);
        // kind is captured by value because it ends with this pass of the loop, while settings
        // belongs to the model and is captured by reference.
        variants_[i]->chose = [&settings, kind](const std::string& id) {
            settings.set(VariantTiles::field(kind), std::optional<std::string>(id));
        };
        bowls->layout()->addWidget(variants_[i]);
    }
    footer(bowls, q(std::string(DogText::catBowlWhen) + " " + std::string(DogText::dogBowlWhen) + " " +
                    std::string(DogText::bowlsFooter)));

    // 5. Geräusche
    auto* sounds = section(form, "Geräusche");
    addToggle(sounds, "Katzengeräusche (Miauen, Gurren, Schnurren, Fauchen)", &SettingsValues::catSounds);
    addToggle(sounds, q(DogText::barkSetting), &SettingsValues::dogSounds);
    auto* volumeRow = rowIn(sounds);
    volumeRow->addWidget(new SpeakerIcon(0));
    volume_ = new QSlider(Qt::Horizontal);
    volume_->setObjectName("volume");
    volume_->setRange(0, volumeSteps);
    // valueChanged fires on each step of a drag, so the settings follow the slider while it is
    // still moving.
    connect(volume_, &QSlider::valueChanged, this,
            [&settings](int v) { settings.set(&SettingsValues::soundVolume, double(v) / volumeSteps); });
    volumeRow->addWidget(volume_, 1);
    volumeRow->addWidget(new SpeakerIcon(3));
    auto* sample = new QPushButton("Probehören");
    sample->setObjectName("sample");
    connect(sample, &QPushButton::clicked, this, [this] { model_.playSample(); });
    volumeRow->addWidget(sample);
    addToggle(sounds, "Ruhezeiten", &SettingsValues::quietHours);
    // The two hours sit in a widget of their own because refresh() hides the row as a whole, and a
    // bare layout cannot be hidden.
    quietRow_ = new QWidget;
    auto* quiet = new QHBoxLayout(quietRow_);
    quiet->setContentsMargins(0, 0, 0, 0);
    quietFrom_ = new QComboBox;
    quietFrom_->setObjectName("quietFrom");
    quietTo_ = new QComboBox;
    quietTo_->setObjectName("quietTo");
    // Position, item data and hour are the same number, so the slots below store the activated
    // index as the hour: item 22 is hour 22.
    for (int h = 0; h < 24; ++h) {
        quietFrom_->addItem(q(GeneralSettings::hourLabel(h)), h);
        quietTo_->addItem(q(GeneralSettings::hourLabel(h)), h);
    }
    connect(quietFrom_, &QComboBox::activated, this,
            [&settings](int h) { settings.set(&SettingsValues::quietFrom, h); });
    connect(quietTo_, &QComboBox::activated, this,
            [&settings](int h) { settings.set(&SettingsValues::quietTo, h); });
    quiet->addWidget(SettingsLook::label("Von"));
    quiet->addWidget(quietFrom_);
    quiet->addSpacing(12);
    quiet->addWidget(SettingsLook::label("bis"));
    quiet->addWidget(quietTo_);
    quiet->addStretch();
    sounds->layout()->addWidget(quietRow_);
    footer(sounds, "In den Ruhezeiten und während Videocalls bleiben die Katzen stumm. Die Stimmen sind am "
                   "Computer erzeugt, keine Aufnahmen.");

    // 6. System
    auto* system = section(form, "System");
    addToggle(system, "Im Akkubetrieb Energie sparen (weniger Bilder pro Sekunde, schläfrigere Katzen)",
              &SettingsValues::saveBattery);
    login_ = new QCheckBox("Beim Anmelden starten");
    login_->setObjectName("launchAtLogin");
    // toggled also fires when code changes the box, so refresh() must block it; otherwise showing
    // the state would call setLaunchAtLogin() again.
    connect(login_, &QCheckBox::toggled, this, [this](bool on) { model_.setLaunchAtLogin(on); });
    system->layout()->addWidget(login_);
    loginError_ = SettingsLook::caption("", true);
    loginError_->setObjectName("loginError");
    QPalette red = loginError_->palette();
    red.setColor(QPalette::WindowText, QColor(0xD7, 0x2C, 0x20));
    loginError_->setPalette(red);
    system->layout()->addWidget(loginError_);
    auto* household = rowIn(system);
    // Plain functions rather than member pointers: GCC 12 takes a member pointer copied into the
    // slot for one that may be used uninitialised.
    using Action = void (*)(GeneralSettings&);
    // The first pair spells out its type so that the type of the list can be deduced; the other
    // two braces follow it. The lambdas capture nothing, which is what lets them become plain
    // function pointers.
    for (auto [text, action] :
         {std::pair<const char*, Action>{"Alle Katzen herrufen", [](GeneralSettings& m) { m.callAll(); }},
          {"Vorstellungsrunde wiederholen", [](GeneralSettings& m) { m.replayIntro(); }},
          {"Standard-Katzen wiederherstellen", [](GeneralSettings& m) { m.restoreDefaultCats(); }}}) {
        auto* button = new QPushButton(text);
        // The label doubles as the object name, so a new wording also changes the name by which
        // the button can be found.
        button->setObjectName(text);
        connect(button, &QPushButton::clicked, this, [this, action] { action(model_); });
        household->addWidget(button);
    }
    household->addStretch();

    // 7. Removal
    auto* removal = section(form, "");
    auto* removeAll = removeAll_ = new QPushButton("Alles von diesem Computer entfernen …");
    // Keeps the button at its natural size instead of letting it fill the width of the section.
    removeAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    removeAll->setObjectName("removeEverything");
    QPalette destructive = removeAll->palette();
    // The disabled group is left out, so the button loses its red text when refresh() disables it.
    for (auto group : {QPalette::Active, QPalette::Inactive})
        destructive.setColor(group, QPalette::ButtonText, QColor(0xD7, 0x2C, 0x20));
    removeAll->setPalette(destructive);
    connect(removeAll, &QPushButton::clicked, this, [this] { model_.removeEverything(); });
    removal->layout()->addWidget(removeAll);
    footer(removal,
           q(std::string(
                 "Meldet dich ab und löscht alles, was die Purrmanorix auf diesem Computer abgelegt hat. "
                 "Dein Konto auf ") +
             Updater::website + " bleibt bestehen."));

    // 8. Tips
    auto* tips = section(form, "");
    tips->layout()->addWidget(
        SettingsLook::callout("Tipps: Katzen mit der Maus hochheben und woanders hinsetzen (oder "
                              "werfen!). Klick = streicheln, Rechtsklick = Menü."));
    tips->layout()->addWidget(SettingsLook::callout(
        q(std::string("Meeting? ") + awayKeyText +
          " lässt alle Katzen durch die Katzenklappe raus (Dauer im Menü unter „Rauslassen“), nochmal "
          "drücken ruft sie wieder rein.")));
    // Takes up spare height at the end, so the sections stay together at the top.
    form->addStretch();

    // Slider drags and key presses can change the settings many times in a row, so this refresh is
    // coalesced. The two login signals below refresh directly.
    settingsChanged_ = SettingsLook::coalesced(this, settings.willChange, [this] { refresh(); });
    loginChanged_ = model_.launchAtLogin.changed.connect([this] { refresh(); });
    errorChanged_ = model_.loginError.changed.connect([this] { refresh(); });
    refresh();
}

// Makes a check box that writes one bool field, and records the pair in toggles_. That record is
// how refresh() sets all the boxes in one loop and how toggle() finds one by its field, so a box
// made without this method would miss both. The text also becomes the object name.
QCheckBox* GeneralTab::addToggle(QWidget* box, const QString& text, bool SettingsValues::*field) {
    auto* toggle = new QCheckBox(text);
    toggle->setObjectName(text);
    AppSettings& settings = model_.settings();
    connect(toggle, &QCheckBox::toggled, this, [&settings, field](bool on) { settings.set(field, on); });
    box->layout()->addWidget(toggle);
    toggles_.emplace_back(field, toggle);
    return toggle;
}

// Searches by member pointer and gives nullptr for a field that has no box on this page.
QCheckBox* GeneralTab::toggle(bool SettingsValues::*field) const {
    for (const auto& [f, box] : toggles_)
        if (f == field)
            return box;
    return nullptr;
}

void GeneralTab::refresh() {
    const SettingsValues& v = model_.settings().values();
    for (auto& [field, box] : toggles_) {
        // Without the blocker, setChecked() would emit toggled and write the value back into the
        // settings in the middle of a refresh.
        const QSignalBlocker quiet(box);
        box->setChecked(v.*field);
    }
    const auto grey = GeneralSettings::greying(v);
    // These results are used without a check, so the constructor must have added a toggle for each
    // of the three fields.
    toggle(&SettingsValues::catBowl)->setEnabled(!grey.catBowl);
    toggle(&SettingsValues::dogBowl)->setEnabled(!grey.dogBowl);
    toggle(&SettingsValues::autoBowl)->setEnabled(!grey.autoBowl);
    pace_->setEnabled(!grey.pace);
    auto choose = [](QComboBox* box, double value) {
        const QSignalBlocker quiet(box);
        // findData() gives -1 for a value that is not among the items, and the box then shows no
        // choice. The stored value stays as it is.
        box->setCurrentIndex(box->findData(value));
    };
    choose(scale_, v.scale);
    choose(pace_, v.hungerPace);
    {
        const QSignalBlocker quiet(speed_);
        // Rounds to the nearest step: a stored 1.234 gives 73.4 and shows as position 73. As the
        // signal is blocked, the setting keeps 1.234 and is not replaced by the 1.23 of that
        // position.
        speed_->setValue(int(roundedInt((v.speed - 0.5) / 1.5 * speedSteps)));
    }
    // The text comes from the stored speed, not from the slider's rounded position.
    speedText_->setText(q(GeneralSettings::speedText(v.speed)));
    {
        const QSignalBlocker quiet(volume_);
        // Rounding matters because of binary fractions: 0.29 * 100 comes out just below 29, and
        // cutting it off would show 28.
        volume_->setValue(int(roundedInt(v.soundVolume * volumeSteps)));
    }
    // Only the row disappears; the chosen hours stay in the settings and show again when quiet
    // hours are switched back on.
    quietRow_->setVisible(v.quietHours);
    {
        const QSignalBlocker a(quietFrom_), b(quietTo_);
        quietFrom_->setCurrentIndex(quietFrom_->findData(v.quietFrom));
        quietTo_->setCurrentIndex(quietTo_->findData(v.quietTo));
    }
    // The order must match propVariantKind::allCases, since the pickers were made in that order,
    // and variants_ must not hold more entries than this array.
    const std::optional<std::string> styles[] = {v.catBowlStyle, v.dogBowlStyle, v.fountainStyle};
    for (std::size_t i = 0; i < variants_.size(); ++i)
        variants_[i]->setSelection(styles[i]);
    {
        const QSignalBlocker quiet(login_);
        // Shows what the model holds, not what was last clicked: if a login error arrives and
        // launchAtLogin is unchanged, the box goes back to that value.
        login_->setChecked(model_.launchAtLogin.value());
    }
    removeAll_->setEnabled(model_.removalAvailable());
    // Without an error the label is hidden, so it takes no space in the section, and its text is
    // emptied.
    loginError_->setVisible(model_.loginError.value().has_value());
    loginError_->setText(q(model_.loginError.value().value_or("")));
}

} // namespace px
