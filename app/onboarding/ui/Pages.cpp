/*
 * Builds the right-hand page of the onboarding window for the step the model is in, plus the
 * six-box code entry that one of them uses. makePage() picks the page class from
 * OnboardingFrame::page(), and the page constructor lays out its widgets once. User input goes
 * straight into the model or its login; it comes back to the screen through refresh(), which reads
 * the model and updates the widgets that can change. So handlers change the model rather than the
 * labels or cards, and refresh() has to tolerate being called at any moment, including as the last
 * step of most constructors here.
 */
#include "app/onboarding/ui/Pages.h"

#include "app/onboarding/IntroWords.h"
#include "app/onboarding/OnboardingFrame.h"
#include "app/onboarding/OnboardingMacText.h"
#include "app/onboarding/ui/Symbols.h"
#include "kit/api/APIClient.h"
#include "kit/api/AccountSession.h"
#include "kit/model/CatPresets.h"
#include "kit/onboarding/OnboardingText.h"
#include "kit/sprites/Dogs.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace px {

namespace {

using OnboardingPieces::label;
using OnboardingPieces::setText;

std::string str(std::string_view s) {
    return std::string(s);
}

// An error line that shows only while there is a text.
struct OptionalLine {
    IconLine* line = nullptr;
    // Has to run before the first show(), which uses line without a null check; that is why the
    // pages call make() for all their lines before they call refresh(). The line starts hidden, so
    // it takes no room in the column until there is a text.
    void make(QWidget* parent, QVBoxLayout* col, IconLine::Kind kind, const char* symbol) {
        line = new IconLine(kind, symbol, "", parent);
        col->addWidget(line);
        line->hide();
    }
    // Without a text the line keeps its old words and is only hidden; the next text replaces them
    // before the line appears, so a stale message never flashes up.
    void show(const std::optional<std::string>& text) {
        if (text)
            line->setText(*text);
        line->setVisible(text.has_value());
    }
};

// ---- the welcome tour

class TourPage final : public OnboardingPage {
  public:
    // Reads the tour step once and builds for that step alone. The index is held inside the list:
    // a step of -1 gives the first page, a step past the end gives the last. The list must not be
    // empty, because size() - 1 is unsigned and would wrap around.
    TourPage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(16);
        auto& pages = OnboardingModel::tourPages();
        auto index = std::min(std::size_t(std::max(c.model.tour(), 0)), pages.size() - 1);
        auto page = pages[index];
        col->addWidget(new PageTitle(str(onboardingTour::title(page)), str(onboardingTour::text(page, false)),
                                     page == OnboardingTour::welcome ? 34 : 30, this));
        if (page == OnboardingTour::character)
            col->addWidget(new IconLine(IconLine::Kind::note, "cursorarrow.click", "Klick eins an!", this));
        if (page == OnboardingTour::welcome && c.model.hadPets())
            col->addWidget(
                new IconLine(IconLine::Kind::note, "heart.fill",
                             "Deine Katzen bleiben, wie sie sind: Nach der Anmeldung gehen sie in dein "
                             "Konto.",
                             this));
    }
    // Nothing to update: title, text and notes were chosen in the constructor, so another tour
    // step needs a new page object.
    void refresh() override {}
};

// ---- the e-mail page

class AccountPage final : public OnboardingPage {
  public:
    AccountPage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(18);
        col->addWidget(new PageTitle(str(OnboardingText::accountTitle), std::nullopt, 28, this));
        auto* reasons = new QVBoxLayout;
        reasons->setSpacing(9);
        // One index runs through two lists, so accountSymbols needs an entry for each of the
        // accountPoints; a new point needs its symbol at the same place.
        for (std::size_t i = 0; i < OnboardingText::accountPoints.size(); ++i)
            reasons->addWidget(new IconLine(IconLine::Kind::reason, str(OnboardingMacText::accountSymbols[i]),
                                            str(OnboardingText::accountPoints[i]), this));
        col->addLayout(reasons);

        auto* block = new QVBoxLayout;
        block->setSpacing(7);
        block->addWidget(
            label(str(OnboardingText::emailField), Brand::system(13, QFont::DemiBold), Brand::text, 1, this));
        field_ = new FieldBox("name@beispiel.de", this);
        field_->edit()->setObjectName("onboarding-email");
        field_->edit()->setAccessibleName(QString::fromStdString(str(OnboardingText::emailField)));
        field_->edit()->setText(QString::fromStdString(c.model.login().email()));
        // textEdited is sent for the user's typing but not for setText(), so the text that
        // refresh() puts into the field is not written back to the login.
        QObject::connect(field_->edit(), &QLineEdit::textEdited, this,
                         [this](const QString& t) { c_.model.login().setEmail(t.toStdString()); });
        // Return requests the first code with false; the resend button on the code page makes the
        // same call with true.
        QObject::connect(field_->edit(), &QLineEdit::returnPressed, this,
                         [this] { c_.model.login().sendCode(false); });
        block->addWidget(field_);
        auto* privacy = new QHBoxLayout;
        privacy->setSpacing(5);
        privacy->addWidget(new SymbolView("lock.fill", 10, Brand::textSoft, this), 0, Qt::AlignTop);
        // Our own two texts and a fixed address: the only rich text of the window.
        auto* note = new QLabel(this);
        note->setTextFormat(Qt::RichText);
        note->setWordWrap(true);
        note->setFont(Brand::system(12));
        QString soft = Brand::color(Brand::textSoft).name();
        // The arg() call with four strings fills all the places in one pass, so a percent sign
        // followed by a digit inside a text is not taken for a place. %1 stands twice because the
        // link would otherwise get its own colour. The visible texts are escaped, as the label
        // reads HTML.
        note->setText(
            QStringLiteral("<span style=\"color:%1\">%2 <a style=\"color:%1\" href=\"%3\">%4</a></span>")
                .arg(soft, QString::fromStdString(str(OnboardingText::privacyNote)).toHtmlEscaped(),
                     QString::fromStdString(str(OnboardingText::privacyURL)),
                     QString::fromStdString(str(OnboardingText::privacy)).toHtmlEscaped()));
        // The label must not open the link itself: it then sends linkActivated, and the address
        // goes through the openURL hook. Without that hook a click does nothing.
        note->setOpenExternalLinks(false);
        QObject::connect(note, &QLabel::linkActivated, this, [this](const QString& url) {
            if (c_.openURL)
                c_.openURL(url.toStdString());
        });
        privacy->addWidget(note, 1);
        block->addLayout(privacy);
        col->addLayout(block);
        // The notes under the field stand closer together than the page's blocks, so that all of
        // them fit.
        auto* notes = new QVBoxLayout;
        notes->setSpacing(5);
        col->addLayout(notes);
        // Asked once, while the page is built; refresh() does not look at it again.
        if (c.session.client().isLocal()) {
            auto* local =
                new IconLine(IconLine::Kind::note, "info.circle", str(OnboardingMacText::localCode), this);
            local->setObjectName("onboarding-local-code");
            notes->addWidget(local);
        }
        // The three lines share the notes layout in this order: error, session notice, storage
        // notice. All three must exist before the refresh() below fills them.
        message_.make(this, notes, IconLine::Kind::error, "");
        notice_.make(this, notes, IconLine::Kind::note, "info.circle");
        storage_.make(this, notes, IconLine::Kind::note, "lock.fill");
        storage_.line->setObjectName("onboarding-storage-notice");
        refresh();
    }
    // Takes over what the model says now, including an address that was changed elsewhere.
    void refresh() override {
        auto& login = c_.model.login();
        auto text = QString::fromStdString(login.email());
        // setText() moves the cursor to the end, so the field is left alone while it already
        // matches. Otherwise typing in the middle of the address would throw the cursor to the end
        // on each change.
        if (field_->edit()->text() != text)
            field_->edit()->setText(text);
        message_.show(login.message());
        notice_.show(c_.session.notice());
        storage_.show(c_.storageNoticeNow());
    }
    // The focus is set here and not in the constructor, when the page is not on screen yet.
    void appeared() override { field_->edit()->setFocus(); }

  private:
    FieldBox* field_;
    OptionalLine message_, notice_, storage_;
};

// ---- the code page

class CodePage final : public OnboardingPage {
  public:
    // Lays out title, code boxes, messages and the two links, then starts a clock that keeps the
    // resend countdown moving.
    CodePage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(18);
        title_ = new PageTitle(str(OnboardingText::codeTitle), "", 28, this);
        col->addWidget(title_);
        boxes_ = new CodeBoxes(c.model.login(), this);
        col->addWidget(boxes_);
        message_.make(this, col, IconLine::Kind::error, "");
        info_.make(this, col, IconLine::Kind::note, "checkmark.circle.fill");
        storage_.make(this, col, IconLine::Kind::note, "lock.fill");
        storage_.line->setObjectName("onboarding-storage-notice");
        col->addWidget(label(str(OnboardingText::spamHint), Brand::system(13), Brand::textSoft, 1, this));
        auto* row = new QHBoxLayout;
        row->setSpacing(22);
        resend_ = new QuietButton(str(OnboardingText::resend), this);
        QObject::connect(resend_, &QAbstractButton::clicked, this,
                         [this] { c_.model.login().sendCode(true); });
        other_ = new QuietButton(str(OnboardingText::otherAddress), this);
        QObject::connect(other_, &QAbstractButton::clicked, this,
                         [this] { c_.model.login().otherAddress(); });
        row->addWidget(resend_);
        row->addWidget(other_);
        row->addStretch();
        col->addLayout(row);
        // The countdown depends on time, not on a model change, so nothing else would redraw it.
        // The timer is a child of the page and stops when the page is deleted.
        auto* tick = new QTimer(this);
        tick->setInterval(1000);
        QObject::connect(tick, &QTimer::timeout, this, [this] { refresh(); });
        tick->start();
        refresh();
    }
    void refresh() override {
        auto& login = c_.model.login();
        // Names the address the code really went to, which can differ from the one in the e-mail
        // field by now; only without it does the field's address stand in.
        title_->setTexts(str(OnboardingText::codeTitle),
                         OnboardingText::codeSent(login.sentTo() ? *login.sentTo() : login.email()));
        boxes_->refresh();
        message_.show(login.message());
        info_.show(login.info());
        storage_.show(c_.storageNoticeNow());
        // Seconds until another code may be requested, measured against the hook's clock, or
        // against 0 if there is no such hook. With 12 left the button is off and shows the text
        // for 12; below 1 it gets its plain label back and is on unless the login is busy.
        auto n = login.resendRemaining(c_.now ? c_.now() : 0);
        if (n < 1) {
            resend_->setLabel(str(OnboardingText::resend));
            resend_->setEnabled(!login.busy());
        } else {
            resend_->setLabel(OnboardingText::resendIn(n));
            resend_->setEnabled(false);
        }
        other_->setEnabled(!login.busy());
    }
    // Called apart from the constructor, so the code is filled in only when the page appears.
    void appeared() override {
        boxes_->focusField();
        // A service on this machine sends no mail: its code is filled in as if pasted.
        auto& login = c_.model.login();
        if (auto code = login.devCode()) {
            auto text = QString::fromStdString(*code);
            // The code is marked as used before it goes into the field: setText() runs
            // CodeBoxes::edited() at once, and that can already submit the login. The text was
            // copied beforehand and does not depend on what the login does with its own.
            login.devCodeUsed();
            boxes_->field()->setText(text);
        }
    }

  private:
    PageTitle* title_;
    CodeBoxes* boxes_;
    OptionalLine message_, info_, storage_;
    QuietButton* resend_;
    QuietButton* other_;
};

// ---- signed in

class SignedInPage final : public OnboardingPage {
  public:
    SignedInPage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(16);
        auto* icon = new SymbolView("checkmark.circle.fill", 34, Brand::text, this);
        // A fixed colour replaces the text colour given to the constructor.
        icon->setFixedColor(Brand::leaf);
        col->addWidget(icon);
        title_ = new PageTitle("", std::nullopt, 24, this);
        col->addWidget(title_);
        // The waiting line sits in a widget of its own so that refresh() can hide it as a whole,
        // margins and all.
        busyRow_ = new QWidget(this);
        auto* row = new QHBoxLayout(busyRow_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        row->addWidget(label("Deine Tiere werden geholt …", Brand::system(14), Brand::textSoft, 1, busyRow_));
        col->addWidget(busyRow_);
        message_.make(this, col, IconLine::Kind::error, "");
        refresh();
    }
    // Shows either the waiting line or the model's message, never both: while the model is busy an
    // old error is held back, and it may only appear once the work is over.
    void refresh() override {
        title_->setTexts("Angemeldet als " + c_.session.email().value_or(""), std::nullopt);
        busyRow_->setVisible(c_.model.busy());
        message_.show(c_.model.busy() ? std::nullopt : c_.model.message());
    }

  private:
    PageTitle* title_;
    QWidget* busyRow_;
    OptionalLine message_;
};

// ---- household

class SpeciesCard final : public QAbstractButton {
  public:
    // The figure is made once here and kept, since paintEvent() runs often and the species of a
    // card does not change.
    SpeciesCard(Species s, QWidget* parent) : QAbstractButton(parent), species_(s) {
        setFixedHeight(62);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::PointingHandCursor);
        figure_ = OnboardingPieces::householdFigure(s);
        setAccessibleName(QString::fromStdString(std::string(HouseholdSpecies::title(s))));
    }
    // Only refresh() of the page sets this. A click goes to the model first, so the card cannot
    // show a choice the model did not accept.
    void setChosen(bool chosen) {
        chosen_ = chosen;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Leaves one pixel at the sides and top and three at the bottom. In the fixed height of 62
        // the card is 58 high with its centre at 30, so the 46-pixel figure runs from 7 to 53.
        QRectF r = QRectF(rect()).adjusted(1, 1, -1, -3);
        OnboardingPieces::paintChoiceCard(p, r, chosen_);
        // Comes after the card's background on purpose: a disabled card keeps its solid ground,
        // and only figure, title and tick mark fade.
        if (!isEnabled())
            p.setOpacity(0.6);
        OnboardingPieces::paintPixels(p, figure_, QRectF(r.left() + 16, r.center().y() - 23, 46, 46));
        p.setFont(Brand::system(16, QFont::DemiBold));
        p.setPen(Brand::color(Brand::text));
        p.drawText(QRectF(r.left() + 16 + 46 + 14, r.top(), 200, r.height()),
                   Qt::AlignVCenter | Qt::AlignLeft,
                   QString::fromStdString(std::string(HouseholdSpecies::title(species_))));
        // The mark is 22 wide and ends 16 before the right edge, the same distance the figure
        // keeps from the left one.
        Symbols::paint(p, chosen_ ? "checkmark.circle.fill" : "circle",
                       QRectF(r.right() - 16 - 22, r.center().y() - 11, 22, 22),
                       chosen_ ? Brand::color(Brand::accent) : Brand::color(Brand::text, 0.25));
    }

  private:
    Species species_;
    bool chosen_ = false;
    QImage figure_;
};

// The choice between cats and dogs, where both may be chosen. A click toggles the species in the
// model, and refresh() then reads the whole set back into the cards.
class HouseholdPage final : public OnboardingPage {
  public:
    HouseholdPage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(22);
        col->addWidget(
            new PageTitle(str(OnboardingText::household), str(OnboardingText::householdHint), 30, this));
        auto* choices = new QVBoxLayout;
        choices->setSpacing(10);
        for (auto s : HouseholdSpecies::choices) {
            auto* card = new SpeciesCard(s, this);
            card->setObjectName(s == Species::katze ? "onboarding-cats" : "onboarding-dogs");
            QObject::connect(card, &QAbstractButton::clicked, this, [this, s] { c_.model.toggleKind(s); });
            choices->addWidget(card);
            // Each card is kept with its species, so refresh() can ask the model about it without
            // relying on the order of the cards.
            cards_.push_back({s, card});
        }
        col->addLayout(choices);
        none_.make(this, col, IconLine::Kind::error, "");
        message_.make(this, col, IconLine::Kind::error, "");
        refresh();
    }
    // Cards are disabled while the model is busy, so the choice cannot change under running work.
    // An empty choice gets its own line, separate from the model's message, so both can be seen
    // together.
    void refresh() override {
        for (auto& [s, card] : cards_) {
            card->setChosen(c_.model.kinds().contains(s));
            card->setEnabled(!c_.model.busy());
        }
        none_.show(c_.model.kinds().isEmpty() ? std::optional(str(OnboardingText::householdNone))
                                              : std::nullopt);
        message_.show(c_.model.message());
    }

  private:
    std::vector<std::pair<Species, SpeciesCard*>> cards_;
    OptionalLine none_, message_;
};

// ---- pets

// The underlined link that opens an own-pet form.
class OwnPetLink final : public QAbstractButton {
  public:
    OwnPetLink(const std::string& title, QWidget* parent) : QAbstractButton(parent) {
        setText(QString::fromStdString(title));
        QFont f = Brand::system(12, QFont::Medium);
        f.setUnderline(true);
        setFont(f);
        setCursor(Qt::PointingHandCursor);
        // The size is fitted to the text once, so a later change of text would need a new size.
        // The 4 extra pixels are 2 on each side: a text 100 wide gives a link 104 wide, drawn from
        // 2.
        setFixedSize(QFontMetrics(f).horizontalAdvance(text()) + 4, 18);
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Brand::color(Brand::textSoft));
        p.drawText(rect().adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
    }
};

// The list of pets to take along: those already there, samples to tick and own ones to add.
// refresh() has two paths: a cheap one that updates ticks and fields in place, and rebuild(),
// which replaces the sections when structure() gives a new key.
class PetsPage final : public OnboardingPage {
  public:
    PetsPage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(10);
        col->setContentsMargins(0, 4, 0, 0);
        col->addWidget(new PageTitle(str(OnboardingText::pets), str(OnboardingText::petsHint), 26, this));
        message_.make(this, col, IconLine::Kind::error, "");
        scroll_ = new QScrollArea(this);
        scroll_->setFrameShape(QFrame::NoFrame);
        // The inner widget follows the width of the scroll area, and with the horizontal bar off
        // the sections have to fit that width; only the height scrolls.
        scroll_->setWidgetResizable(true);
        scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
        QPalette pal = scroll_->palette();
        pal.setColor(QPalette::Window, Qt::transparent);
        scroll_->setPalette(pal);
        scroll_->viewport()->setAutoFillBackground(false);
        // Made without a parent because setWidget() below takes ownership. Its layout is set
        // before that call, as QScrollArea expects.
        inner_ = new QWidget;
        inner_->setAutoFillBackground(false);
        sections_ = new QVBoxLayout(inner_);
        sections_->setContentsMargins(2, 6, 2, 6);
        sections_->setSpacing(14);
        scroll_->setWidget(inner_);
        // The list takes all the height that title, message and tip leave over, which is why
        // fills() returns true.
        col->addWidget(scroll_, 1);
        col->addWidget(tip());
        // The two forms live as long as the page, so typing never loses its field.
        catForm_ = form("Name deiner Katze", true);
        dogForm_ = form("Name deines Hundes", false);
        // Has to come after both forms exist: the first refresh() rebuilds, and clearSections()
        // moves the form boxes about.
        refresh();
    }

    void refresh() override {
        auto& m = c_.model;
        message_.show(m.message());
        scroll_->setEnabled(!m.busy());
        // The key is stored before rebuild() runs, so a refresh() started from inside the rebuild
        // would find it equal and not rebuild a second time.
        auto key = structure();
        if (key != built_) {
            built_ = key;
            rebuild();
        }
        // A tick changes only its card: the list stays as it is, and where it was scrolled to.
        for (auto& [sample, card] : sampleCards_)
            card->setSelected(m.sampleChosen(sample));
        syncForm(catForm_, m.newName(), true);
        syncForm(dogForm_, m.newDogName(), false);
    }
    // Keeps makePage() from adding its stretch, which would share the free height with the scroll
    // area and make the list shorter.
    bool fills() const override { return true; }

  private:
    struct Form {
        QWidget* box = nullptr;
        FieldBox* field = nullptr;
        QComboBox* picker = nullptr;
        QuietButton* add = nullptr;
    };

    QWidget* tip() {
        auto* box = new QWidget(this);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto* icon = new SymbolView("lightbulb.fill", 16, Brand::accent, box);
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(
            label(str(OnboardingText::tipTitle), Brand::system(13, QFont::DemiBold), Brand::text, 1, box));
        texts->addWidget(label(str(OnboardingText::tipText), Brand::system(12), Brand::textSoft, 1, box));
        texts->addStretch(1);
        row->addLayout(texts, 1);
        // The filter is a child of the box and goes with it, so nothing has to be removed by hand.
        box->installEventFilter(new TipPainter(box));
        return box;
    }

    // Paints the tip's rounded card behind its children.
    struct TipPainter final : QObject {
        explicit TipPainter(QObject* parent) : QObject(parent) {}
        // Runs before the box handles its own paint event, and child widgets are painted after
        // their parent, so the card ends up behind the icon and texts. Returning false lets the
        // event go on as usual.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                auto* w = static_cast<QWidget*>(o);
                QPainter p(w);
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(QPen(Brand::color(Brand::cardLine), 1));
                p.setBrush(Brand::color(Brand::card));
                // Half a pixel inward puts the one-pixel line on whole pixels, so it stays sharp;
                // together with the radius of 11.5 the outer edge is rounded by 12.
                p.drawRoundedRect(QRectF(w->rect()).adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
            }
            return false;
        }
    };

    // Builds a name field, a picker and an add button that write to the cat or the dog half of the
    // model. The box starts hidden and in no layout; section() places it when the model wants the
    // form open.
    Form form(const std::string& placeholder, bool cat) {
        Form f;
        f.box = new QWidget(inner_);
        auto* row = new QHBoxLayout(f.box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        f.field = new FieldBox(placeholder, f.box);
        f.field->edit()->setObjectName(cat ? "onboarding-own-cat" : "onboarding-own-dog");
        f.picker = new QComboBox(f.box);
        f.picker->setFixedWidth(110);
        // The position in the picker is what setNewLook() or setNewBreed() receives, so the
        // entries have to stay in the order of CatPresets::all() and Dogs::breeds().
        if (cat)
            for (auto& p : CatPresets::all())
                f.picker->addItem(QString::fromStdString(p.name));
        else
            for (auto& b : Dogs::breeds())
                f.picker->addItem(QString::fromStdString(b.title));
        f.add = new QuietButton("Hinzufügen", f.box);
        row->addWidget(f.field, 1);
        row->addWidget(f.picker);
        row->addWidget(f.add);
        // The handlers below hold the model by reference and use the box as their context, so they
        // are disconnected when the box is deleted. The model must outlive the box.
        auto& m = c_.model;
        QObject::connect(f.field->edit(), &QLineEdit::textEdited, f.box, [&m, cat](const QString& t) {
            if (cat)
                m.setNewName(t.toStdString());
            else
                m.setNewDogName(t.toStdString());
        });
        // One handler for both ways to add, Return in the field and the button.
        auto add = [&m, cat] {
            if (cat)
                m.addOwnCat();
            else
                m.addOwnDog();
        };
        QObject::connect(f.field->edit(), &QLineEdit::returnPressed, f.box, add);
        QObject::connect(f.add, &QAbstractButton::clicked, f.box, add);
        // Connected after the picker was filled: adding the first entry makes it current, and that
        // would otherwise overwrite the model's choice with 0.
        QObject::connect(f.picker, &QComboBox::currentIndexChanged, f.box, [&m, cat](int i) {
            if (cat)
                m.setNewLook(i);
            else
                m.setNewBreed(i);
        });
        f.box->hide();
        return f;
    }

    // Brings a form in line with the model, for instance after a pet was added. The text is set
    // only if it differs, so the cursor stays where the user is typing.
    void syncForm(Form& f, const std::string& name, bool cat) {
        auto q = QString::fromStdString(name);
        if (f.field->edit()->text() != q)
            f.field->edit()->setText(q);
        int index = cat ? c_.model.newLook() : c_.model.newBreed();
        // An index outside the picker's entries is ignored and the current entry stays. Setting a
        // valid one runs the handler in form(), which hands the same index back to the model.
        if (f.picker->currentIndex() != index && index >= 0 && index < f.picker->count())
            f.picker->setCurrentIndex(index);
        // Only leading blanks and tabs are cut, which is enough to tell whether anything is left.
        // For " Mia" the first other character is at 1 and "Mia" remains, so the button is on; for
        // two blanks nothing is found, the whole text goes and the button is off.
        auto trimmed = name;
        trimmed.erase(0, trimmed.find_first_not_of(" \t") == std::string::npos
                             ? trimmed.size()
                             : trimmed.find_first_not_of(" \t"));
        f.add->setEnabled(!trimmed.empty());
    }

    // Describes what the list consists of, as one string to compare. With cats only and no form
    // open it starts with "1000|", followed by the pets already there, the samples and the own
    // pets. Ticks are left out on purpose, as they need no rebuild. Anything else that rebuild()
    // draws and that can change while the page is open belongs in here, or the list would go
    // stale.
    std::string structure() const {
        auto& m = c_.model;
        std::string key = std::to_string(m.kinds().hasCats()) + std::to_string(m.kinds().hasDogs()) +
                          std::to_string(m.addingCat()) + std::to_string(m.addingDog()) + "|";
        for (auto& e : m.existing())
            key += e.profile.id + "," + e.profile.name + ";";
        key += "|";
        for (auto& s : m.samples())
            key += s.key + ";";
        key += "|";
        for (auto& cat : m.ownCats())
            key += cat.id + ";";
        for (auto& d : m.ownDogs())
            key += d.id + ";";
        return key;
    }

    void clearSections() {
        // A focused card that goes would hand the focus on to the next control, and the list would
        // scroll to show that one: the list itself keeps the focus instead.
        if (QWidget* focused = QApplication::focusWidget(); focused && inner_->isAncestorOf(focused))
            scroll_->setFocus(Qt::OtherFocusReason);
        // Dropped before the cards go, so refresh() never reaches a card that is about to be
        // deleted.
        sampleCards_.clear();
        // The forms stay; every other child of the sections goes.
        catForm_.box->setParent(nullptr);
        // An open form sits inside a section, and deleting the section would delete its children
        // too. Both boxes are therefore taken out first and given back to inner_ once the sections
        // are gone.
        dogForm_.box->setParent(nullptr);
        while (auto* item = sections_->takeAt(0)) {
            if (auto* w = item->widget()) {
                // A rebuild can start from the click of a card or link in this very list, so the
                // sender must survive until its handler returns; deleteLater() sees to that.
                // Hiding it at once keeps the old section from showing next to the new one until
                // then.
                w->hide();
                w->deleteLater();
            }
            // takeAt() hands the layout item over to the caller. The stretch at the end is such an
            // item too, without a widget.
            delete item;
        }
        // Back under inner_ the boxes have an owner again and cannot turn up as windows of their
        // own. They stay hidden until section() shows one.
        catForm_.box->setParent(inner_);
        dogForm_.box->setParent(inner_);
        catForm_.box->hide();
        dogForm_.box->hide();
    }

    QWidget* heading(const std::string& text, QWidget* parent) {
        return label(text, Brand::system(14, QFont::DemiBold), Brand::text, 1, parent);
    }

    // Replaces the whole list in a fixed order: pets already there, cats, dogs. A part without
    // content is left out with its heading, and the stretch at the end keeps the rest at the top.
    void rebuild() {
        auto& m = c_.model;
        clearSections();
        auto there = m.existing();
        if (!there.empty()) {
            auto* sec = new QWidget(inner_);
            auto* col = new QVBoxLayout(sec);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(6);
            col->addWidget(heading(str(OnboardingText::alreadyHere), sec));
            auto* row = new QHBoxLayout;
            row->setSpacing(12);
            // The row has room for six; with eight pets the last two are not drawn.
            for (std::size_t i = 0; i < there.size() && i < 6; ++i) {
                auto* pet = new QHBoxLayout;
                pet->setSpacing(4);
                auto* pic = new QLabel(sec);
                pic->setFixedSize(28, 28);
                // A pet without a picture keeps its empty 28 by 28 space, so the names still line
                // up. The fast scaling does not blur the pixel art.
                QImage img = OnboardingPieces::picture(there[i].profile);
                if (!img.isNull())
                    pic->setPixmap(
                        QPixmap::fromImage(img.scaled(28, 28, Qt::KeepAspectRatio, Qt::FastTransformation)));
                pet->addWidget(pic);
                pet->addWidget(label(there[i].profile.name, Brand::system(13), Brand::text, 1, sec));
                row->addLayout(pet);
            }
            row->addStretch();
            col->addLayout(row);
            sections_->addWidget(sec);
        }
        if (m.kinds().hasCats())
            sections_->addWidget(section(true));
        if (m.kinds().hasDogs())
            sections_->addWidget(section(false));
        sections_->addStretch();
    }

    // One kind's block: heading, a grid three wide with samples first and own pets behind them,
    // then either the open form or the link that opens it.
    QWidget* section(bool cats) {
        auto& m = c_.model;
        auto* sec = new QWidget(inner_);
        auto* col = new QVBoxLayout(sec);
        col->setContentsMargins(0, 0, 0, 0);
        col->setSpacing(8);
        col->addWidget(heading(cats ? "Katzen" : "Hunde", sec));
        auto* grid = new QGridLayout;
        grid->setHorizontalSpacing(10);
        grid->setVerticalSpacing(10);
        for (int i = 0; i < 3; ++i)
            grid->setColumnStretch(i, 1);
        int n = 0;
        // The counter runs on across samples and own pets, so there is no gap between them. The
        // fifth card has n = 4 and lands in row 1, column 1, both counted from 0.
        auto place = [&](PetCard* card) {
            grid->addWidget(card, n / 3, n % 3);
            ++n;
        };
        for (auto& s : m.samples(cats ? "katze" : "hund")) {
            auto* card = new PetCard(sec);
            card->setObjectName(QString::fromStdString("onboarding-sample-" + s.key));
            std::string about;
            QImage pic;
            // A cat sample is described from its own profile, a dog from its breed. A cat sample
            // without a profile gets no description and takes its picture by key, and an unknown
            // breed leaves the description empty.
            if (cats) {
                about = s.cat ? IntroWords::describe(s.cat->personality) : "";
                pic = s.cat ? OnboardingPieces::picture(*s.cat) : OnboardingPieces::dogPicture(s.key);
            } else {
                auto b = Dogs::breed(s.key);
                about = b ? b->about : "";
                pic = OnboardingPieces::dogPicture(s.key);
            }
            card->set(s.name, about, m.sampleChosen(s.key), pic);
            // Only sample cards are remembered, since only they can be ticked and unticked in
            // place.
            sampleCards_.emplace_back(s.key, card);
            // The key is copied into the handler because the loop's sample is gone by the time of
            // a click. The card does not change itself; refresh() sets the tick from the model.
            QObject::connect(card, &QAbstractButton::clicked, card,
                             [&m, key = s.key] { m.toggleSample(key); });
            place(card);
        }
        if (cats) {
            for (auto& own : m.ownCats()) {
                auto* card = new PetCard(sec);
                // An own cat is shown as selected from the start, and a click takes it away
                // altogether. That changes the ids in structure(), so the next refresh() rebuilds
                // the list without it.
                card->set(own.name, "Deine Katze", true, OnboardingPieces::picture(own));
                QObject::connect(card, &QAbstractButton::clicked, card,
                                 [&m, id = own.id] { m.removeOwnCat(id); });
                place(card);
            }
        } else {
            for (auto& own : m.ownDogs()) {
                auto* card = new PetCard(sec);
                auto b = Dogs::breed(own.breed);
                // Dogs carry the title of their breed where cats have a fixed line; an unknown
                // breed leaves it empty.
                card->set(own.name, b ? b->title : "", true, OnboardingPieces::dogPicture(own.breed));
                QObject::connect(card, &QAbstractButton::clicked, card,
                                 [&m, id = own.id] { m.removeOwnDog(id); });
                place(card);
            }
        }
        col->addLayout(grid);
        auto& f = cats ? catForm_ : dogForm_;
        if (cats ? m.addingCat() : m.addingDog()) {
            f.box->setParent(sec);
            col->addWidget(f.box);
            // setParent() hides a widget, so the form has to be shown again after the move.
            f.box->show();
        } else {
            auto* link = new OwnPetLink(str(cats ? OnboardingText::ownCat : OnboardingText::ownDog), sec);
            link->setObjectName(cats ? "onboarding-add-cat" : "onboarding-add-dog");
            // The model is changed first: its new state changes the key, and the refresh() that
            // follows puts the form in the place of this link. The link may be on its way out by
            // the time the field gets the focus, but it is not deleted before this handler ends.
            QObject::connect(link, &QAbstractButton::clicked, link, [this, cats] {
                if (cats) {
                    c_.model.setAddingCat(true);
                    catForm_.field->edit()->setFocus();
                } else {
                    c_.model.setAddingDog(true);
                    dogForm_.field->edit()->setFocus();
                }
            });
            col->addWidget(link);
        }
        return sec;
    }

    OptionalLine message_;
    QScrollArea* scroll_;
    QWidget* inner_;
    QVBoxLayout* sections_;
    // Created once in the constructor and moved between inner_ and the sections, never rebuilt
    // with them.
    Form catForm_, dogForm_;
    // Points to cards owned by the current sections; valid only until the next clearSections().
    std::vector<std::pair<std::string, PetCard*>> sampleCards_;
    // A real key starts with a digit, so this value matches none and the first refresh() builds
    // the list.
    std::string built_ = "-";
};

// ---- launch at login and the closing page

class AutostartPage final : public OnboardingPage {
  public:
    AutostartPage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(18);
        auto* icon = new SymbolView("power", 24, Brand::accent, this);
        icon->setCircle(58, 0.13);
        col->addWidget(icon);
        col->addWidget(
            new PageTitle("Soll die Purrmanorix bei jedem Start deines Computers automatisch starten?",
                          "Das kannst du jederzeit in den Einstellungen ändern.", 26, this));
        error_.make(this, col, IconLine::Kind::error, "");
        refresh();
    }
    // The question itself is fixed; only the error from switching the automatic start on or off
    // can come and go.
    void refresh() override { error_.show(c_.model.autostartError()); }

  private:
    OptionalLine error_;
};

// The closing page. Its text is made from the pets' names, so it is put together in refresh() and
// follows the model if the names arrive or change while the page is open.
class DonePage final : public OnboardingPage {
  public:
    DonePage(PageContext& c, QWidget* parent) : OnboardingPage(c, parent) {
        auto* col = column(16);
        auto* icon = new SymbolView("heart.fill", 28, Brand::text, this);
        icon->setFixedColor(Brand::rose);
        col->addWidget(icon);
        title_ = new PageTitle(str(OnboardingText::flap), "", 34, this);
        col->addWidget(title_);
        message_.make(this, col, IconLine::Kind::error, "");
        refresh();
    }
    void refresh() override {
        title_->setTexts(str(OnboardingText::flap), OnboardingMacText::doneText(c_.model.petNames()));
        message_.show(c_.model.message());
    }

  private:
    PageTitle* title_;
    OptionalLine message_;
};

} // namespace

OnboardingPage::OnboardingPage(PageContext& c, QWidget* parent) : QWidget(parent), c_(c) {}

// Makes the column the page's own layout, so a page calls this once. Contents gather at the top;
// makePage() finds the column again through layout().
QVBoxLayout* OnboardingPage::column(int spacing) {
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(spacing);
    col->setAlignment(Qt::AlignTop);
    return col;
}

namespace {
// The switch has no default, so a compiler can warn about a page that was added to the enum and
// not here. A value outside the cases falls through to the tour page.
OnboardingPage* build(PageContext& c, QWidget* parent) {
    using P = OnboardingFrame::Page;
    switch (OnboardingFrame::page(c.model)) {
    case P::tour:
        return new TourPage(c, parent);
    case P::account:
        return new AccountPage(c, parent);
    case P::code:
        return new CodePage(c, parent);
    case P::signedIn:
        return new SignedInPage(c, parent);
    case P::household:
        return new HouseholdPage(c, parent);
    case P::pets:
        return new PetsPage(c, parent);
    case P::autostart:
        return new AutostartPage(c, parent);
    case P::done:
        return new DonePage(c, parent);
    }
    return new TourPage(c, parent);
}
} // namespace

// Adds the stretch after the page is complete, because it has to be the last item of the column.
// fills() is virtual too, and the base constructor would not reach the version of the derived
// page.
OnboardingPage* makePage(PageContext& c, QWidget* parent) {
    auto* page = build(c, parent);
    // What the page does not fill stays below it.
    if (!page->fills())
        if (auto* col = qobject_cast<QVBoxLayout*>(page->layout()))
            col->addStretch(1);
    return page;
}

// ---- CodeBoxes

CodeBoxes::CodeBoxes(LoginModel& login, QWidget* parent) : QWidget(parent), login_(login) {
    setFixedHeight(58);
    // Six boxes of 48 and five gaps of 9 make 333 pixels; the same numbers return in the field's
    // geometry and in paintEvent() and have to change together.
    setMinimumWidth(6 * 48 + 5 * 9);
    field_ = new QLineEdit(this);
    field_->setObjectName("onboarding-code");
    field_->setAccessibleName(QString::fromStdString(std::string(OnboardingText::codeField)));
    field_->setFrame(false);
    field_->setGeometry(0, 0, 6 * 48 + 5 * 9, 58);
    // The real line edit lies over the boxes, nearly invisible, and takes care of keys, pasting
    // and the cursor. What the user sees is drawn by paintEvent() from the login's code.
    auto* faint = new QGraphicsOpacityEffect(field_);
    faint->setOpacity(0.02);
    field_->setGraphicsEffect(faint);
    // Starts from the present count, so shakes from before this widget existed are not played when
    // the page opens.
    shakes_ = login.shakes();
    shake_ = new QVariantAnimation(this);
    shake_->setDuration(450);
    shake_->setEasingCurve(QEasingCurve::Linear);
    QObject::connect(shake_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        shakeTravel_ = v.toDouble();
        update();
    });
    // textChanged and not textEdited: a code set by the program, such as the one CodePage fills
    // in, has to pass through edited() and be submitted like a typed one.
    QObject::connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) { edited(t); });
    QObject::connect(field_, &QLineEdit::cursorPositionChanged, this, [this] { update(); });
    refresh();
}

// The text goes to the login before anything else. A refresh() in between compares the field with
// the login's code and would put the old text back if the new one were not stored yet.
void CodeBoxes::edited(const QString& text) {
    auto typed = text.toStdString();
    login_.setCode(typed);
    auto o = entry_.changed(typed, login_.busy());
    if (o.writeBack) {
        // Setting the field runs this handler again with the cleaned code.
        field_->setText(QString::fromStdString(*o.writeBack));
        // The inner call has already stored the cleaned code and submitted it if it was complete;
        // going on here could submit it twice.
        return;
    }
    if (o.complete)
        login_.submitCode();
    update();
}

// Takes over a code that the login changed or cleared by itself. The comparison keeps setText()
// from running edited() again when nothing is different.
void CodeBoxes::refresh() {
    auto code = QString::fromStdString(login_.code());
    if (field_->text() != code)
        field_->setText(code);
    // The login counts its shakes, and any difference starts one run. Several between two
    // refreshes still give a single shake, and one that is still running starts over from 0.
    if (login_.shakes() != shakes_) {
        shakes_ = login_.shakes();
        shake_->stop();
        shake_->setStartValue(0.0);
        shake_->setEndValue(1.0);
        shake_->start();
    }
    update();
}

void CodeBoxes::focusField() {
    field_->setFocus();
}

// The field covers only the 333 pixels of the boxes. If the widget is wider, a click beside them
// lands here and still leads to the field.
void CodeBoxes::mousePressEvent(QMouseEvent*) {
    field_->setFocus();
}

void CodeBoxes::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Three swings of 9 points that come to rest where they started.
    const double dx = std::sin(shakeTravel_ * std::numbers::pi * 6) * 9;
    // At a travel of 1/12 the sine is 1 and the boxes stand 9 to the right; at 0 and 1 it is 0.
    // Only the drawing moves, the field beneath stays in place.
    p.translate(dx, 0);
    const auto code = login_.code();
    const bool focused = field_->hasFocus();
    // The box for the next character: with two entered it is index 2, the third box. A full code
    // would give 6, so the limit of 5 keeps the mark on the last box.
    const int active = std::min<int>(int(code.size()), 5);
    if (login_.busy())
        p.setOpacity(0.6);
    QFont f = Brand::rounded(26, QFont::DemiBold);
    p.setFont(f);
    for (int i = 0; i < 6; ++i) {
        // The boxes start every 57 pixels; the last one runs from 285 to 333, the full width of
        // the field.
        QRectF box(i * (48 + 9), 0, 48, 58);
        p.setPen(Qt::NoPen);
        p.setBrush(Brand::color(Brand::card));
        p.drawRoundedRect(box, 12, 12);
        if (focused && i == active) {
            p.setPen(QPen(Brand::color(Brand::accent), 2));
            p.setBrush(Qt::NoBrush);
            // The inset is half the line width here and in the other branch, so both outlines stay
            // inside the box and the boxes do not seem to change size when the mark moves on.
            p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 11, 11);
        } else {
            p.setPen(QPen(Brand::color(Brand::cardLine), 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
        }
        // Boxes past the end of the code stay empty. Each byte is drawn as one character, which
        // fits a code of plain ASCII characters.
        if (i < int(code.size())) {
            p.setPen(Brand::color(Brand::text));
            p.drawText(box, Qt::AlignCenter, QString(QChar(code[std::size_t(i)])));
        }
    }
}

} // namespace px
