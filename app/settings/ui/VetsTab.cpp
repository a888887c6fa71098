/*
 * Shows the vet search: a query field, an emergency box, a button, a message line and the
 * practices found. Input goes straight to the VetSearch, and its changed signal leads back, merged
 * per event loop turn, to refresh(), which copies the search's state into the widgets. The list is
 * the one costly part, so shown_ remembers what was last drawn. The buttons in a row pass their
 * URL to the open function handed to the tab.
 */
#include "app/settings/ui/VetsTab.h"

#include "app/settings/VetRows.h"
#include "app/settings/VetSearch.h"
#include "app/settings/ui/SettingsLook.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

// "Notdienst" on a pale red capsule.
class Badge : public QLabel {
  public:
    Badge() : QLabel(q(VetRows::emergency)) {
        setTextFormat(Qt::PlainText);
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        f.setBold(true);
        setFont(f);
        // The margins count towards the label's size, so they make the room for the capsule's
        // round ends.
        setContentsMargins(6, 2, 6, 2);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

  protected:
    void paintEvent(QPaintEvent* e) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath capsule;
        const QRectF r = QRectF(rect());
        // A radius of half the height turns the short sides into half circles: 10 for a badge 20
        // high.
        capsule.addRoundedRect(r, r.height() / 2, r.height() / 2);
        QColor red(0xff, 0x3b, 0x30);
        red.setAlphaF(0.15);
        p.fillPath(capsule, red);
        // Ended before QLabel paints the text over the capsule, because two painters must not be
        // active on one widget.
        p.end();
        QLabel::paintEvent(e);
    }
};

// The rows' alternating backgrounds.
class RowBand : public QWidget {
  public:
    explicit RowBand(bool odd) : odd_(odd) {}

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().color(odd_ ? QPalette::AlternateBase : QPalette::Base));
    }

  private:
    bool odd_;
};

} // namespace

// The practice is read during construction alone, and each button keeps its own copy of its URL
// and of open, so the row outlives both arguments.
VetRow::VetRow(const VetPractice& vet, const std::function<void(const std::string&)>& open, QWidget* parent)
    : QWidget(parent) {
    setObjectName("vetRow");
    auto* row = new QHBoxLayout(this);
    row->setSpacing(12);
    row->setContentsMargins(0, 4, 0, 4);

    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    auto* name = SettingsLook::heading(q(vet.name), 1.0, true);
    // heading() turns wrapping on; here the name stays on one line with the badge beside it.
    name->setWordWrap(false);
    nameRow->addWidget(name);
    if (vet.emergency)
        nameRow->addWidget(new Badge);
    nameRow->addStretch();
    left->addLayout(nameRow);
    // A practice without an address gets no label at all, so no blank line is left.
    if (auto address = vet.address(); !address.empty())
        left->addWidget(SettingsLook::note(q(address)));
    if (vet.openingHours) {
        auto* hours = SettingsLook::caption(q(*vet.openingHours), true);
        // At most two lines: the rest of a long schedule is cut.
        hours->setMaximumHeight(2 * hours->fontMetrics().lineSpacing() + 1);
        // With a line spacing of 15 the label may be between 15 and 31 pixels high, however long
        // the schedule is.
        hours->setMinimumHeight(hours->fontMetrics().lineSpacing());
        left->addWidget(hours);
    }
    row->addLayout(left, 1);

    if (auto distance = vet.distanceText()) {
        auto* d = SettingsLook::callout(q(*distance));
        d->setWordWrap(false);
        // The fixed-width font replaces the callout's whole font, so its point size is carried
        // over by hand.
        d->setFont(SettingsLook::monospace(d->font().pointSizeF()));
        row->addWidget(d, 0, Qt::AlignTop);
    }

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->setAlignment(Qt::AlignTop | Qt::AlignRight);
    if (auto title = VetRows::callTitle(vet)) {
        // The phone field comes from the directory: an "&" in it is text, not a shortcut mark.
        auto* call = new QPushButton(q(*title).replace('&', "&&"));
        call->setObjectName("call");
        // Dereferenced without a test: callTitle() must give a title only to a practice that has a
        // phone URL.
        const std::string url = *vet.phoneURL();
        QObject::connect(call, &QPushButton::clicked, this, [open, url] { open(url); });
        right->addWidget(call, 0, Qt::AlignRight);
    }
    auto* links = new QHBoxLayout;
    links->setSpacing(8);
    // The stretch pushes the links to the right edge, below the call button.
    links->addStretch();
    if (auto site = vet.websiteURL()) {
        auto* web = SettingsLook::link("Website");
        web->setObjectName("website");
        QObject::connect(web, &QPushButton::clicked, this, [open, url = *site] { open(url); });
        links->addWidget(web);
    }
    auto* map = SettingsLook::link("Karte");
    map->setObjectName("map");
    // The map link is made for each practice, while the call and website buttons depend on what
    // the practice has.
    QObject::connect(map, &QPushButton::clicked, this, [open, url = VetRows::mapLink(vet)] { open(url); });
    links->addWidget(map);
    right->addLayout(links);
    row->addLayout(right);
}

VetsTab::VetsTab(VetSearch& search, std::function<void(const std::string&)> open, QWidget* parent)
    : QWidget(parent), search_(search), open_(std::move(open)) {
    setObjectName("vetsTab");
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->setContentsMargins(20, 20, 20, 20);
    column->addWidget(SettingsLook::heading(q(VetRows::title), 1.5, true));

    auto* bar = new QHBoxLayout;
    field_ = new QLineEdit(q(search_.query()));
    field_->setObjectName("vetQuery");
    field_->setPlaceholderText(q(VetRows::placeholder));
    // textEdited reports the user's typing but not setText(), so refresh() can fill the field
    // without sending the query back to the search.
    connect(field_, &QLineEdit::textEdited, this,
            [this](const QString& text) { search_.setQuery(text.toStdString()); });
    // Return in the field searches even while a search runs.
    connect(field_, &QLineEdit::returnPressed, this, [this] { search_.search(); });
    bar->addWidget(field_, 1);
    emergency_ = new QCheckBox(q(VetRows::emergency));
    emergency_->setObjectName("vetEmergency");
    connect(emergency_, &QCheckBox::toggled, this, [this](bool on) { search_.setEmergency(on); });
    bar->addWidget(emergency_);
    // Made without a text; refresh() sets it, depending on whether a search is running.
    button_ = new QPushButton;
    button_->setObjectName("vetSearch");
    button_->setDefault(true);
    connect(button_, &QPushButton::clicked, this, [this] { search_.search(); });
    bar->addWidget(button_);
    column->addLayout(bar);

    message_ = SettingsLook::callout("");
    message_->setObjectName("vetMessage");
    column->addWidget(message_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_ = new QWidget;
    list_->setObjectName("vetList");
    rows_ = new QVBoxLayout(list_);
    rows_->setSpacing(0);
    rows_->setContentsMargins(0, 0, 0, 0);
    // This stretch stays the last item and holds a short list at the top; refresh() puts the rows
    // before it.
    rows_->addStretch();
    scroll->setWidget(list_);
    // No empty list before anything was found: what to do instead, where the practices will be.
    hint_ = SettingsLook::note(q(VetRows::startHint));
    hint_->setObjectName("vetHint");
    hint_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    hint_->setContentsMargins(0, 24, 0, 0);
    results_ = new QStackedWidget;
    // The order counts: refresh() picks page 0 for the hint and page 1 for the list.
    results_->addWidget(hint_);
    results_->addWidget(scroll);
    column->addWidget(results_, 1);

    column->addWidget(SettingsLook::caption(q(VetRows::footnote), true));

    changed_ = SettingsLook::coalesced(this, search_.changed, [this] { refresh(); });
    refresh();
}

void VetsTab::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The search hears of each showing of the tab, not just the first.
    search_.appeared();
}

void VetsTab::refresh() {
    // Set only when it differs, because setText() moves the cursor to the end and would disturb
    // someone typing in the middle.
    if (field_->text() != q(search_.query()))
        field_->setText(q(search_.query()));
    {
        // toggled also fires for setChecked(), so without the blocker this update would go back
        // into the search as if the user had clicked.
        const QSignalBlocker quiet(emergency_);
        emergency_->setChecked(search_.emergency());
    }
    button_->setText(q(VetRows::searchButton(search_.busy())));
    button_->setEnabled(!search_.busy());
    message_->setVisible(search_.message().has_value());
    message_->setText(q(search_.message().value_or("")));
    const bool none = search_.results().empty();
    results_->setCurrentIndex(none ? 0 : 1);
    // While a search runs or the message line speaks, the hint keeps quiet.
    hint_->setText(none && !search_.busy() && !search_.message() ? q(VetRows::startHint) : QString());

    // The rows are rebuilt only when a new list arrived.
    if (search_.results() == shown_)
        return;
    // Kept as a copy to compare with next time, so a change of the query or the message leaves the
    // rows and the scroll position alone.
    shown_ = search_.results();
    // Stops at the stretch: three rows and the stretch count 4, and three are taken. Deleting a
    // band deletes the VetRow inside it.
    while (rows_->count() > 1) {
        QLayoutItem* item = rows_->takeAt(0);
        delete item->widget();
        delete item;
    }
    int i = 0;
    for (const VetPractice& vet : search_.results()) {
        // Rows 0, 2 and 4 get the base colour, rows 1 and 3 the alternate one.
        auto* band = new RowBand(i % 2 == 1);
        auto* inner = new QVBoxLayout(band);
        inner->setContentsMargins(10, 2, 10, 2);
        inner->addWidget(new VetRow(vet, open_));
        // Inserting at i keeps the order of the results and leaves the stretch behind the last
        // row.
        rows_->insertWidget(i, band);
        ++i;
    }
}

} // namespace px
