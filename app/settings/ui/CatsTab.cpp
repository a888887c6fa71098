/*
 * Shows the list of cats beside an editor for the selected one and keeps both in step with the
 * model. User actions go to the model first: a click in the list sets model_.selection, and the
 * buttons add or remove there. The model's signals then lead back to refresh(), which rebuilds the
 * rows if the cats differ, marks the selected row and lets showSelection() keep, replace or drop
 * the editor. shownRows_ ties a list index to a cat's id, so it has to change together with the
 * list.
 */
#include "app/settings/ui/CatsTab.h"

#include "app/core/AppSettings.h"
#include "app/settings/ui/CatEditorView.h"
#include "app/settings/ui/CatSpriteView.h"
#include "app/settings/ui/SettingsLook.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

QFrame* divider(bool vertical) {
    auto* line = new QFrame;
    line->setFrameShape(vertical ? QFrame::VLine : QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// One row of the list: the still picture, the name, and the hidden mark.
QWidget* row(const CatProfile& cat) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(4, 2, 6, 2);
    h->setSpacing(8);
    auto* picture = new CatSpriteView;
    picture->setFixedSize(32, 32);
    picture->setProfile(cat);
    picture->setKind(AnimKind::idle);
    h->addWidget(picture);
    auto* name = SettingsLook::label(q(cat.name));
    // The stretch gives the name all spare width, which puts the hidden mark at the right edge.
    h->addWidget(name, 1);
    if (!cat.enabled) {
        auto* hidden = new QLabel;
        hidden->setObjectName("hidden");
        hidden->setPixmap(SettingsLook::symbol("eye.slash").pixmap(16, 16));
        h->addWidget(hidden);
    }
    return w;
}

bool askWithAlert(QWidget* parent, const CatsSettings::Question& question) {
    QMessageBox box(parent);
    box.setTextFormat(Qt::PlainText);
    box.setText(q(question.message));
    box.setInformativeText(q(question.informativeText));
    auto* remove = box.addButton("Entfernen", QMessageBox::AcceptRole);
    box.addButton("Abbrechen", QMessageBox::RejectRole);
    // Return confirms the removal. Any way out other than this button, such as Escape, counts as
    // no.
    box.setDefaultButton(remove);
    box.exec();
    return box.clickedButton() == remove;
}

} // namespace

CatsTab::CatsTab(CatsSettings& model, QWidget* parent) : QWidget(parent), model_(model) {
    // Set as a default that callers can replace; removeSelected() treats an empty function as a
    // refusal.
    confirm = [this](const CatsSettings::Question& question) { return askWithAlert(this, question); };
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* left = new QWidget;
    left->setFixedWidth(200);
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    list_ = new QListWidget;
    list_->setObjectName("cats");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    leftColumn->addWidget(list_, 1);
    leftColumn->addWidget(divider(false));
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 8, 8);
    bar->setSpacing(4);
    add_ = new QToolButton;
    add_->setObjectName("add");
    add_->setText("+");
    add_->setAutoRaise(true);
    add_->setToolTip("Katze hinzufügen");
    remove_ = new QToolButton;
    remove_->setObjectName("remove");
    remove_->setText("−");
    remove_->setAutoRaise(true);
    remove_->setToolTip("Ausgewählte Katze entfernen");
    bar->addWidget(add_);
    bar->addWidget(remove_);
    bar->addStretch();
    leftColumn->addLayout(bar);
    outer->addWidget(left);
    outer->addWidget(divider(true));

    right_ = new QStackedWidget;
    placeholder_ = SettingsLook::label("Wähle links eine Katze aus.");
    placeholder_->setAlignment(Qt::AlignCenter);
    QPalette pal = placeholder_->palette();
    pal.setColor(QPalette::WindowText, SettingsLook::secondary());
    placeholder_->setPalette(pal);
    right_->addWidget(placeholder_);
    outer->addWidget(right_, 1);

    connect(add_, &QToolButton::clicked, this, [this] { model_.add(); });
    connect(remove_, &QToolButton::clicked, this, &CatsTab::removeSelected);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int r) {
        // Row -1 means that no row is current and leaves the selection alone. Comparing first
        // avoids setting an id that is already selected; an empty selection differs from every id.
        if (r >= 0 && std::size_t(r) < shownRows_.size() &&
            model_.selection.value() != shownRows_[std::size_t(r)].id)
            model_.selection.set(shownRows_[std::size_t(r)].id);
    });
    // Edits come one per keystroke or slider step: the list and the editor follow once per turn.
    settingsChanged_ = SettingsLook::coalesced(this, model_.settings().willChange, [this] { refresh(); });
    // A new selection refreshes at once, without the wait for the end of the turn that settings
    // changes go through.
    selectionChanged_ = model_.selection.changed.connect([this] { refresh(); });
    refresh();
}

CatsTab::~CatsTab() = default;

void CatsTab::showEvent(QShowEvent*) {
    model_.shown();
}

void CatsTab::refresh() {
    const auto& cats = model_.settings()->cats;
    // Whole profiles are compared, so a new name or a switched-off cat also rebuilds the list,
    // while a mere change of selection keeps the row widgets.
    if (cats != shownProfiles_) {
        // Clearing and filling the list moves the current row. Unblocked, the slot would look that
        // row up in the old shownRows_ and could select another cat.
        const QSignalBlocker quiet(list_);
        list_->clear();
        for (const CatProfile& cat : cats) {
            auto* item = new QListWidgetItem(list_);
            item->setSizeHint(QSize(190, 38));
            // The item itself has no text, since the name is drawn by the row widget, so assistive
            // tools get it from here.
            item->setData(Qt::AccessibleTextRole, q(cat.name));
            list_->setItemWidget(item, row(cat));
        }
        shownProfiles_ = cats;
        // List positions are used directly as indexes into these rows, so model_.rows() must
        // follow the order of cats.
        shownRows_ = model_.rows();
    }
    const auto& selected = model_.selection.value();
    {
        const QSignalBlocker quiet(list_);
        // Stays -1 when nothing is selected or the id is not in the list, which leaves the list
        // without a current row.
        int index = -1;
        for (std::size_t i = 0; i < shownRows_.size(); ++i)
            if (selected && shownRows_[i].id == *selected) {
                index = int(i);
                break;
            }
        list_->setCurrentRow(index);
    }
    remove_->setEnabled(model_.canRemove());
    showSelection();
}

void CatsTab::showSelection() {
    const auto& selected = model_.selection.value();
    const bool exists = selected && model_.profile(*selected);
    if (!exists) {
        if (editor_) {
            right_->removeWidget(editor_);
            // Deletion waits for the event loop, so a handler of the editor that is still running
            // can finish. Clearing the pointer right away keeps editor() from handing out the
            // dying widget.
            editor_->deleteLater();
            editor_ = nullptr;
        }
        right_->setCurrentWidget(placeholder_);
        return;
    }
    // An editor belongs to one id for its whole life. The same cat keeps its widgets and only
    // refreshes them; another cat gets a new editor.
    if (!editor_ || editor_->editor().id() != *selected) {
        if (editor_) {
            right_->removeWidget(editor_);
            editor_->deleteLater();
        }
        editor_ = new CatEditorView(model_, *selected);
        // The editor is made without a parent; the stack takes ownership here.
        right_->addWidget(editor_);
    } else {
        editor_->refresh();
    }
    right_->setCurrentWidget(editor_);
}

void CatsTab::removeSelected() {
    // No question from the model means there is nothing to remove, and the method ends without a
    // dialog.
    const auto question = model_.removeQuestion();
    if (!question || !confirm || !confirm(*question))
        return;
    model_.remove();
}

} // namespace px
