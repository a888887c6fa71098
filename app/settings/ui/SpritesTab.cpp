/*
 * Shows the page for custom sprites: a help text, three action buttons, a message line, and one
 * box of rows each for the pets and the animations. The varying parts are filled by refresh(),
 * which asks the model anew and keeps no copy. It runs at the end of the constructor, at each
 * showing, after each button's action, at once when the message changes, and on the next event
 * loop turn after a settings change.
 */
#include "app/settings/ui/SpritesTab.h"

#include "app/core/AppSettings.h"
#include "app/settings/ui/SettingsLook.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

QLabel* mono(const QString& text, double points) {
    auto* l = SettingsLook::label(text);
    l->setFont(SettingsLook::monospace(points));
    return l;
}

QLabel* secondaryText(const QString& text) {
    auto* l = SettingsLook::label(text);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, SettingsLook::secondary());
    l->setPalette(pal);
    return l;
}

} // namespace

SpritesTab::SpritesTab(SpritesSettings& model, const QString& rootText, AppSettings& settings,
                       QWidget* parent)
    : QWidget(parent), model_(model) {
    // The scroll bar is shown from the start, so the texts do not rewrap when rows come or go and
    // the height changes.
    auto* column = SettingsLook::scrolledColumn(this, 14, 18, true);
    // The column's parent is the widget inside the scroll area, not this tab; refresh() resizes
    // it.
    content_ = column->parentWidget();
    column->setAlignment(Qt::AlignTop);

    auto* title = SettingsLook::label("Eigene Pixel-Art");
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.45);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);
    auto* explanation = SettingsLook::label(
        "Jede Animation ist ein PNG-Streifen: Einzelbilder nebeneinander, quadratisch (z. B. 32×32 oder "
        "64×64), "
        "transparenter Hintergrund, Katze schaut nach rechts, Pfoten auf der untersten Zeile. Dateiname = "
        "Animation, z. B. walk.png. Fehlende Animationen werden automatisch gezeichnet.");
    explanation->setWordWrap(true);
    column->addWidget(explanation);
    auto* buttons = new QHBoxLayout;
    // Plain functions rather than member pointers: GCC 12 takes a member pointer copied into the
    // slot for one that may be used uninitialised.
    using Action = void (*)(SpritesSettings&);
    // The first entry spells out the pair's type, which the bare braces after it take on. The
    // lambdas capture nothing, so they convert to plain function pointers.
    for (auto [text, action] :
         {std::pair<const char*, Action>{"Sprite-Ordner öffnen", [](SpritesSettings& m) { m.openFolder(); }},
          {"Vorlagen exportieren", [](SpritesSettings& m) { m.exportTemplates(); }},
          {"Sprites neu laden", [](SpritesSettings& m) { m.reloadSprites(); }}}) {
        auto* b = new QPushButton(text);
        // The visible text doubles as the object name, so rewording a button also changes the name
        // it is found by.
        b->setObjectName(text);
        // The action is captured by value, since the loop variable is gone by the time of a click.
        // The refresh follows whether or not the action changed the message.
        connect(b, &QPushButton::clicked, this, [this, action] {
            action(model_);
            refresh();
        });
        buttons->addWidget(b);
    }
    buttons->addStretch();
    column->addLayout(buttons);
    // Starts empty; the refresh() at the end of the constructor decides whether it shows.
    message_ = SettingsLook::callout("");
    message_->setObjectName("message");
    column->addWidget(message_);
    auto* path = mono(rootText, 8);
    QPalette pal = path->palette();
    pal.setColor(QPalette::WindowText, SettingsLook::secondary());
    path->setPalette(pal);
    path->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(path);
    pets_ = SettingsLook::group("Ordner pro Katze", 4, 6);
    column->addWidget(pets_);
    animations_ = SettingsLook::group("Animationen", 3, 6);
    column->addWidget(animations_);
    column->addWidget(SettingsLook::caption("Optional: sprite.json mit {\"fps\": {\"walk\": 10}} oder "
                                            "{\"durations\": {\"idle\": [1.5, 0.1]}} pro "
                                            "Katzenordner.",
                                            true));

    messageChanged_ = model_.message.changed.connect([this] { refresh(); });
    // The delay merges a burst of edits into one rebuild and lets the code that emitted the signal
    // run on before the rows are read.
    settingsChanged_ = SettingsLook::coalesced(this, settings.willChange, [this] { refresh(); });
    refresh();
}

// Asking again at each showing also picks up changes that came with neither of the two signals.
void SpritesTab::showEvent(QShowEvent*) {
    refresh();
}

void SpritesTab::refresh() {
    // Without a message the label is hidden, so it takes no room in the column.
    message_->setVisible(model_.message.value().has_value());
    message_->setText(q(model_.message.value().value_or("")));
    // The pet rows are thrown away and made anew, as their number, names and counts may all
    // differ.
    SettingsLook::clearLayout(pets_->layout());
    for (const auto& r : model_.petRows()) {
        auto* row = new QHBoxLayout;
        row->addWidget(mono(q(r.folder), 10));
        row->addWidget(SettingsLook::label(q(r.name)));
        row->addStretch();
        row->addWidget(secondaryText(q(r.count)));
        // The cast relies on group(), which gives its box a QVBoxLayout; layout() returns the base
        // class, which has no addLayout().
        static_cast<QVBoxLayout*>(pets_->layout())->addLayout(row);
    }
    // These rows are made by the first refresh that finds the box empty and then kept, unlike the
    // pet rows.
    if (animations_->layout()->count() == 0)
        for (const auto& r : model_.animationRows()) {
            auto* row = new QHBoxLayout;
            auto* file = mono(q(r.file), 10);
            // Each row is a layout of its own, so fixed widths are what lines the columns up from
            // row to row.
            file->setFixedWidth(150);
            row->addWidget(file);
            auto* title = SettingsLook::label(q(r.title));
            title->setFixedWidth(150);
            row->addWidget(title);
            row->addWidget(secondaryText(q(r.frames)));
            if (r.climbNote)
                row->addWidget(secondaryText("(optional, sonst aus walk.png gedreht)"));
            row->addStretch();
            static_cast<QVBoxLayout*>(animations_->layout())->addLayout(row);
        }
    // Rows came or went: the scrolled column takes its new height now, not squeezed into the old.
    content_->layout()->invalidate();
    // With the cached size hint dropped by the line above, this measures the rows as they are now.
    content_->adjustSize();
}

} // namespace px
