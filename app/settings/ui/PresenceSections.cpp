/*
 * Shows pets and devices as rows in two settings sections, both drawn from a PresenceSource. Each
 * constructor lays out the fixed parts once, subscribes to the source's change signal and calls
 * refresh, which empties the row layout and builds it anew from the source's present state. Button
 * presses and name edits go to the source or the name editor, and the widgets catch up when a
 * change signal leads to the next refresh.
 */
#include "app/settings/ui/PresenceSections.h"

#include "app/settings/PresenceSettings.h"
#include "app/settings/ui/SettingsLook.h"
#include "kit/presence/PlacesText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

// The fixed width of 18 leaves two pixels beside the 16-pixel picture and makes the texts after it
// start at the same place in each row.
QLabel* symbolLabel(std::string_view name) {
    auto* l = new QLabel;
    l->setPixmap(SettingsLook::symbol(name, 16).pixmap(16, 16));
    l->setFixedWidth(18);
    return l;
}

} // namespace

PetPlacesSection::PetPlacesSection(PresenceSource& source, QWidget* parent)
    : QWidget(parent), source_(source) {
    setObjectName("petPlaces");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(SettingsLook::heading(q(PresenceRows::title), 1.0, true));
    // The rows get a layout of their own, so refresh can clear them without touching the heading,
    // the notes and the notice around them.
    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    column->addLayout(rows_);
    offline_ = SettingsLook::errorLine(q(PlacesText::offline));
    column->addWidget(offline_);
    notice_ = SettingsLook::callout("");
    // Only the text colour is replaced, with the section's own; the rest of the callout's palette
    // stays.
    QPalette pal = notice_->palette();
    pal.setColor(QPalette::WindowText, palette().color(QPalette::WindowText));
    notice_->setPalette(pal);
    column->addWidget(notice_);
    column->addWidget(SettingsLook::callout(q(PresenceRows::explanation)));
    changed_ = SettingsLook::coalesced(this, source_.changed(), [this] { refresh(); });
    refresh();
}

void PetPlacesSection::refresh() {
    SettingsLook::clearLayout(rows_);
    for (const PlaceRow& row : source_.overview()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        line->addWidget(symbolLabel(row.dog ? "dog.fill" : "cat.fill"));
        auto* name = SettingsLook::elided(q(row.name));
        name->setFixedWidth(110);
        line->addWidget(name);
        // The stretch factor of 1 gives this text the free width and so keeps the button at the
        // right edge.
        line->addWidget(SettingsLook::note(q(row.text)), 1);
        const auto b = PresenceRows::button(row, source_);
        auto* button = new QPushButton(q(b.title));
        button->setObjectName(b.sendAway ? "sendAway" : "call");
        button->setEnabled(b.enabled);
        // The row is captured as a copy, because a click comes long after this loop has ended. The
        // press therefore acts on the row as it was shown, even if the source has changed since.
        connect(button, &QPushButton::clicked, this, [this, row] { PresenceRows::press(row, source_); });
        line->addWidget(button);
        rows_->addLayout(line);
    }
    offline_->setVisible(source_.offline());
    const auto notice = source_.notice();
    // Without a notice the label is hidden and also emptied, so no old text is left in it.
    notice_->setVisible(notice.has_value());
    notice_->setText(q(notice.value_or("")));
}

DeviceSection::DeviceSection(PresenceSource& source, bool siteHint, QWidget* parent)
    : QWidget(parent), source_(source), editor_(std::make_unique<DeviceNameEditor>(source)) {
    setObjectName("devices");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(SettingsLook::heading(q(PlacesText::devices), 1.0, true));

    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(10);
    nameRow->addWidget(SettingsLook::label(q(PlacesText::deviceName)));
    name_ = new QLineEdit(q(editor_->name()));
    name_->setObjectName("deviceName");
    name_->setPlaceholderText(q(source_.systemName()));
    name_->setMaximumWidth(260);
    // textEdited reports only the user's typing and not setText, so the setText in refresh does
    // not come back here as an edit.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& t) { editor_->setName(t.toStdString()); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { editor_->save(); });
    nameRow->addWidget(name_, 1);
    save_ = new QPushButton(q(PresenceRows::save));
    save_->setObjectName("saveDeviceName");
    connect(save_, &QPushButton::clicked, this, [this] { editor_->save(); });
    nameRow->addWidget(save_);
    nameRow->addStretch();
    column->addLayout(nameRow);

    rows_ = new QVBoxLayout;
    rows_->setSpacing(8);
    column->addLayout(rows_);
    if (siteHint)
        column->addWidget(SettingsLook::callout(q(PlacesText::removeDevices())));

    changed_ = SettingsLook::coalesced(this, source_.changed(), [this] { refresh(); });
    // Both signals lead to the same refresh: the source's for the device rows, the editor's for
    // the name field and the save button.
    editorChanged_ = SettingsLook::coalesced(this, editor_->changed, [this] { refresh(); });
    refresh();
}

// Defined here because the header only declares DeviceNameEditor, and unique_ptr needs the
// complete type to delete it.
DeviceSection::~DeviceSection() = default;

// The name is written into the field only when the two texts differ, since setText moves the
// cursor to the end and clears the undo history. While the user types, each edit has already
// reached the editor.
void DeviceSection::refresh() {
    // What the user types stays; the field follows the editor only after a save.
    if (name_->text() != q(editor_->name()))
        name_->setText(q(editor_->name()));
    save_->setEnabled(editor_->canSave());

    SettingsLook::clearLayout(rows_);
    for (const PetDevice& device : source_.devices()) {
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        line->addWidget(symbolLabel(PresenceRows::deviceSymbol(device.client)));
        // A long name gives way: the row's other texts stay whole on their one line.
        auto* name = SettingsLook::elided(q(device.name));
        name->setObjectName("deviceRowName");
        line->addWidget(name);
        auto addNote = [line](std::string_view text) {
            auto* note = SettingsLook::callout(q(text));
            note->setWordWrap(false);
            line->addWidget(note);
        };
        if (device.current)
            addNote(PlacesText::thisDevice);
        if (device.active)
            addNote(PresenceRows::inUse);
        // The stretch takes up the free width, so the pets' names end at the right edge whether
        // the row has no note, one or two.
        line->addStretch();
        const std::string names = source_.petNames(device);
        auto* pets = SettingsLook::callout(q(names.empty() ? PresenceRows::noPet : names));
        pets->setWordWrap(false);
        line->addWidget(pets);
        rows_->addLayout(line);
    }
}

} // namespace px
