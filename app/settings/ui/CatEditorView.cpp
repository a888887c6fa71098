/*
 * Lets the user edit one cat: name, desktop switch, looks and character. Input goes from the
 * widgets to editor_ one field at a time, while changes that touch many fields at once, such as a
 * preset, a roll of the dice or a photo result, are followed by refresh(), which reads the whole
 * cat back into the widgets. A photo is analysed on a pool thread and its result travels through
 * the shared settings model, not through this view.
 */
#include "app/settings/ui/CatEditorView.h"

#include "app/settings/CatsSettings.h"
#include "app/settings/ui/CatSpriteView.h"
#include "app/settings/ui/HexColorPicker.h"
#include "app/settings/ui/SettingsLook.h"
#include "app/settings/ui/TraitSlider.h"
#include "app/sprites/PreviewCache.h"
#include "app/sprites/ui/PhotoReader.h"
#include "kit/core/Random.h"
#include "kit/model/CatPresets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

CatEditorView::CatEditorView(CatsSettings& cats, const std::string& id, QWidget* parent)
    : QWidget(parent), cats_(cats), editor_(cats, id) {
    auto* column = SettingsLook::scrolledColumn(this, 16, 18, true);
    column->setAlignment(Qt::AlignTop);

    // Header: the preview and the name, the desktop switch and the preview animation.
    auto* header = new QHBoxLayout;
    header->setSpacing(18);
    header->setAlignment(Qt::AlignTop);
    preview_ = new CatSpriteView;
    preview_->setObjectName("preview");
    preview_->setFixedSize(144, 144);
    preview_->setBackdrop(true);
    preview_->setAnimated(true);
    preview_->setToolTip("Foto einer Katze hierher ziehen");
    // A dropped picture takes the same path as one chosen in the file dialog.
    preview_->acceptFiles([this](const QString& file) { useLooks(file.toStdString()); });
    header->addWidget(preview_, 0, Qt::AlignTop);
    auto* fields = new QVBoxLayout;
    fields->setSpacing(10);
    fields->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    name_ = new QLineEdit;
    name_->setObjectName("name");
    name_->setPlaceholderText("Name");
    QFont big = name_->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    name_->setFont(big);
    // textEdited stays silent when refresh() sets the name, so only typing reaches the editor.
    connect(name_, &QLineEdit::textEdited, this,
            [this](const QString& t) { editor_.setName(t.toStdString()); });
    fields->addWidget(name_);
    enabled_ = new QCheckBox("Auf dem Desktop anzeigen");
    enabled_->setObjectName("enabled");
    connect(enabled_, &QCheckBox::toggled, this, [this](bool on) { editor_.setEnabled(on); });
    fields->addWidget(enabled_);
    auto* kindRow = new QHBoxLayout;
    kindRow->addWidget(SettingsLook::label("Vorschau"));
    kind_ = new QComboBox;
    kind_->setObjectName("previewKind");
    kind_->setMaximumWidth(260 - 70);
    for (AnimKind k : anim::catCases)
        kind_->addItem(q(anim::displayName(k)), int(k));
    // Entries are found by the enum value stored with them, not by position. This runs before the
    // connection below, so the first selection does not call the handler.
    kind_->setCurrentIndex(kind_->findData(int(AnimKind::walk)));
    connect(kind_, &QComboBox::currentIndexChanged, this, [this](int) {
        editor_.previewKind = AnimKind(kind_->currentData().toInt());
        preview_->setKind(editor_.previewKind);
    });
    kindRow->addWidget(kind_);
    kindRow->addStretch();
    fields->addLayout(kindRow);
    header->addLayout(fields, 1);
    column->addLayout(header);

    // Looks.
    auto* looks = SettingsLook::group("Aussehen", 8, 6);
    // The cast relies on group() giving its widget a QVBoxLayout.
    auto* looksColumn = static_cast<QVBoxLayout*>(looks->layout());
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    // A pull-down button: its arrow has room of its own beside the text.
    auto* presets = new QPushButton("Vorlage");
    presets->setObjectName("presets");
    presets->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* menu = new QMenu(presets);
    for (std::size_t i = 0; i < CatPresets::all().size(); ++i)
        menu->addAction(q(CatPresets::all()[i].name), this, [this, i] {
            // A preset changes several values in the editor, so the widgets are reloaded
            // afterwards; the same holds for the dice.
            editor_.applyPreset(i);
            refresh();
        });
    presets->setMenu(menu);
    buttons->addWidget(presets);
    auto* dice = new QPushButton("Würfeln");
    dice->setObjectName("dice");
    connect(dice, &QPushButton::clicked, this, [this] {
        editor_.roll(Random::shared());
        refresh();
    });
    buttons->addWidget(dice);
    photo_ = new QPushButton("Aus Foto …");
    photo_->setObjectName("photo");
    connect(photo_, &QPushButton::clicked, this, &CatEditorView::pickPhoto);
    buttons->addWidget(photo_);
    busy_ = new QProgressBar;
    busy_->setRange(0, 0);
    busy_->setFixedSize(60, 10);
    busy_->setTextVisible(false);
    buttons->addWidget(busy_);
    buttons->addStretch();
    looksColumn->addLayout(buttons);
    note_ = SettingsLook::caption("", true);
    note_->setObjectName("photoNote");
    looksColumn->addWidget(note_);
    auto* patternRow = new QHBoxLayout;
    patternRow->addWidget(SettingsLook::label("Fellmuster"));
    pattern_ = new QComboBox;
    pattern_->setObjectName("pattern");
    pattern_->setMaximumWidth(320 - 90);
    for (CoatPattern p : coat::allCases)
        pattern_->addItem(q(coat::displayName(p)), int(p));
    // activated fires when the user picks an entry, not when the index is set by code.
    connect(pattern_, &QComboBox::activated, this,
            [this](int) { editor_.setPattern(CoatPattern(pattern_->currentData().toInt())); });
    patternRow->addWidget(pattern_);
    patternRow->addStretch();
    looksColumn->addLayout(patternRow);
    auto* colourRow = new QHBoxLayout;
    colourRow->setSpacing(18);
    for (std::size_t i = 0; i < CatEditor::colours.size(); ++i) {
        const auto slot = CatEditor::colours[i];
        colours_[i] = new HexColorPicker(slot.title);
        // The slot is captured by value, because the loop variable is gone by the time a colour is
        // picked.
        colours_[i]->picked = [this, slot](const std::string& hex) { editor_.setColour(slot.colour, hex); };
        colourRow->addWidget(colours_[i]);
    }
    colourRow->addStretch();
    looksColumn->addLayout(colourRow);
    artNote_ = SettingsLook::caption("", true);
    artNote_->setObjectName("artNote");
    looksColumn->addWidget(artNote_);
    column->addWidget(looks);

    // Character.
    auto* character = SettingsLook::group("Charakter", 6, 6);
    for (std::size_t i = 0; i < CatEditor::traits().size(); ++i) {
        const auto& t = CatEditor::traits()[i];
        traits_[i] = new TraitSlider(t.title, t.low, t.high);
        // `field` is a pointer to a member of the personality, so one handler serves every slider
        // and writes the trait it was built for.
        traits_[i]->changed = [this, field = t.field](double v) { editor_.setTrait(field, v); };
        character->layout()->addWidget(traits_[i]);
    }
    column->addWidget(character);

    finished_ =
        cats_.photoFinished.connect([this](const std::string& pet, const std::optional<std::string>& note) {
            // The signal reports photos of all pets. One finished for another pet must not change
            // the note or the widgets here.
            if (pet != editor_.id())
                return;
            if (note)
                editor_.photoNote = note;
            refresh();
        });
    refresh();
}

CatEditorView::~CatEditorView() = default;

// Copies the editor's cat into the widgets. Where a widget's signal also fires for changes made by
// code, it is blocked meanwhile, so that showing a value does not count as editing it.
void CatEditorView::refresh() {
    const CatProfile cat = editor_.cat();
    preview_->setProfile(cat);
    preview_->setKind(editor_.previewKind);
    // Writing the same text again would move the cursor to the end of the field.
    if (name_->text().toStdString() != cat.name) {
        const QSignalBlocker quiet(name_);
        name_->setText(q(cat.name));
    }
    {
        // toggled fires for setChecked() as well; unblocked, this line would write the value back
        // through setEnabled().
        const QSignalBlocker quiet(enabled_);
        enabled_->setChecked(cat.enabled);
    }
    {
        const QSignalBlocker quiet(pattern_);
        pattern_->setCurrentIndex(pattern_->findData(int(cat.appearance.pattern)));
    }
    CatAppearance look = cat.appearance;
    for (std::size_t i = 0; i < CatEditor::colours.size(); ++i)
        colours_[i]->setHex(CatEditor::colour(look, CatEditor::colours[i].colour));
    // Sliders and traits share their index, and the member pointer selects the value, the same one
    // the slider's handler writes.
    for (std::size_t i = 0; i < CatEditor::traits().size(); ++i)
        traits_[i]->setValue(cat.personality.*(CatEditor::traits()[i].field));
    const bool analyzing = cats_.analyzing(editor_.id());
    photo_->setEnabled(!analyzing);
    busy_->setVisible(analyzing);
    note_->setVisible(editor_.photoNote.has_value());
    note_->setText(q(editor_.photoNote.value_or("")));
    // sprites() may give nothing, which counts as 0 custom kinds in the note.
    const auto set = PreviewCache::shared().sprites(cat);
    artNote_->setText(q(CatEditor::customArtNote(cat.name, set ? set->customKinds().size() : 0)));
}

// Waits in a modal dialog for one existing file; cancelling it or leaving the selection empty
// changes nothing.
void CatEditorView::pickPhoto() {
    QFileDialog dialog(this, q(editor_.photoPrompt()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter("Bilder (*.png *.jpg *.jpeg *.gif *.bmp *.webp *.tif *.tiff *.heic)");
    dialog.setLabelText(QFileDialog::Accept, "Übernehmen");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    useLooks(dialog.selectedFiles().front().toStdString());
}

// Starts the analysis of a photo and returns without waiting. The button is disabled and the busy
// bar shown by refresh(), which asks the model whether this pet is being analysed, so
// photoStarted() has to come first.
void CatEditorView::useLooks(const std::filesystem::path& file) {
    const std::string id = editor_.id();
    // The ticket goes along with the work and comes back in photoDone(), which lets the model tell
    // apart several photos started for the same pet.
    const auto ticket = cats_.photoStarted(id);
    editor_.photoNote = CatsSettings::lookingNote;
    refresh();
    // The settings window lives until the program ends, and with it the pets tab's model; the
    // result goes to it by the pet's id, whatever editor shows by then.
    CatsSettings* cats = &cats_;
    // The task captures copies and the model's pointer but not `this`, since the editor may be
    // closed before the work ends.
    QThreadPool::globalInstance()->start([cats, id, ticket, file] {
        auto result = PhotoReader::fromPhoto(file);
        // The result is queued to the application object, so photoDone() runs on the main thread,
        // where the model and its listeners can touch widgets.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [cats, id, ticket, result] { cats->photoDone(id, ticket, result); },
            Qt::QueuedConnection);
    });
}

} // namespace px
