/*
 * Lays out the account page as a stack of two pages, signed out and signed in, and keeps both in
 * step with the models behind them. The sections follow one pattern: a click or key goes to a
 * model or the session, its signal comes back, and a refresh() rewrites the widgets from the
 * current state. Because a refresh also sets fields and boxes, the handlers have to tell the
 * user's input from the program's own writes. The tab's own refresh picks the page and fills the
 * problem and storage lines, and a timer feeds the network state to the deletion model.
 */
#include "app/settings/ui/AccountTab.h"

#include "app/account/LoginModel.h"
#include "app/onboarding/CodeInput.h"
#include "app/onboarding/ui/Pieces.h"
#include "app/settings/AccountTexts.h"
#include "app/settings/HouseholdSettings.h"
#include "app/settings/PresenceSettings.h"
#include "app/settings/ui/PresenceSections.h"
#include "app/settings/ui/SettingsLook.h"
#include "kit/api/AccountSession.h"
#include "kit/api/CatSync.h"
#include "kit/api/DeletionText.h"
#include "kit/onboarding/OnboardingText.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace px {

using SettingsLook::q;

namespace {

QString qs(std::string_view text) {
    return q(text);
}

// The compact sign-in form: the address, then the code that was mailed to it.
class LoginForm : public QWidget {
  public:
    // Both steps are built once and stay in the form; refresh() shows the one that matches the
    // model's step.
    explicit LoginForm(LoginModel& login) : login_(login) {
        setObjectName("loginForm");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(14);

        emailStep_ = new QWidget;
        auto* emailColumn = new QVBoxLayout(emailStep_);
        emailColumn->setContentsMargins(0, 0, 0, 0);
        emailColumn->setSpacing(14);
        email_ = new QLineEdit;
        email_->setObjectName("loginEmail");
        email_->setPlaceholderText(AccountTexts::emailField);
        email_->setMaximumWidth(340);
        // textEdited fires for the user's typing but not for setText(), so refresh() can write the
        // address without sending it back to the model.
        connect(email_, &QLineEdit::textEdited, this,
                [this](const QString& t) { login_.setEmail(t.toStdString()); });
        connect(email_, &QLineEdit::returnPressed, this, [this] { login_.sendCode(false); });
        emailColumn->addWidget(email_);
        send_ = new QPushButton(AccountTexts::sendCode);
        send_->setObjectName("sendCode");
        send_->setDefault(true);
        connect(send_, &QPushButton::clicked, this, [this] { login_.sendCode(false); });
        emailColumn->addWidget(send_, 0, Qt::AlignLeft);
        column->addWidget(emailStep_);

        codeStep_ = new QWidget;
        auto* codeColumn = new QVBoxLayout(codeStep_);
        codeColumn->setContentsMargins(0, 0, 0, 0);
        codeColumn->setSpacing(14);
        sentTo_ = SettingsLook::label("");
        sentTo_->setWordWrap(true);
        codeColumn->addWidget(sentTo_);
        code_ = new QLineEdit;
        code_->setObjectName("loginCode");
        code_->setPlaceholderText(AccountTexts::codeField);
        code_->setMaximumWidth(180);
        code_->setFont(SettingsLook::monospace(font().pointSizeF() * 1.25));
        // textChanged also fires for setText(). edited() relies on that when it writes a cleaned
        // code back, and the refreshing_ flag shuts out the writes made by refresh().
        connect(code_, &QLineEdit::textChanged, this, [this](const QString& t) { edited(t); });
        connect(code_, &QLineEdit::returnPressed, this, [this] { login_.verify(); });
        codeColumn->addWidget(code_);
        auto* buttons = new QHBoxLayout;
        signIn_ = new QPushButton(AccountTexts::signIn);
        signIn_->setObjectName("signIn");
        signIn_->setDefault(true);
        connect(signIn_, &QPushButton::clicked, this, [this] { login_.verify(); });
        buttons->addWidget(signIn_);
        auto* other = new QPushButton(AccountTexts::otherAddress);
        other->setObjectName("otherAddress");
        connect(other, &QPushButton::clicked, this, [this] { login_.otherAddress(); });
        buttons->addWidget(other);
        buttons->addStretch();
        codeColumn->addLayout(buttons);
        column->addWidget(codeStep_);

        message_ = SettingsLook::errorLine("");
        message_->setObjectName("loginMessage");
        column->addWidget(message_);

        changed_ = login_.changed.connect([this] { refresh(); });
        refresh();
    }

  private:
    // Passes each change of the code field to the model and lets entry_ judge it: the text may
    // need cleaning, may be complete and ready to send, or may just be stored.
    void edited(const QString& text) {
        if (refreshing_)
            return;
        const std::string typed = text.toStdString();
        login_.setCode(typed);
        auto o = entry_.changed(typed, login_.busy());
        if (o.writeBack) {
            // Setting the field runs this handler again with the cleaned code.
            code_->setText(q(*o.writeBack));
            // The nested run started by setText() has already handled the cleaned text, including
            // a possible submit; going on here would act on the outdated text as well.
            return;
        }
        if (o.complete)
            login_.submitCode();
    }

    void refresh() {
        const bool code = login_.step() == LoginModel::Step::code;
        emailStep_->setVisible(!code);
        codeStep_->setVisible(code);
        // From here to the reset below, edited() ignores the code field, so a code that comes from
        // the model is not taken for typing and cannot trigger a submit.
        refreshing_ = true;
        // The field is written only when its text differs, because setText() moves the cursor to
        // the end and would disturb someone typing in the middle.
        if (email_->text() != q(login_.email()))
            email_->setText(q(login_.email()));
        if (code_->text() != q(login_.code()))
            code_->setText(q(login_.code()));
        refreshing_ = false;
        sentTo_->setText(q(AccountTexts::codeSent(login_.email())));
        send_->setEnabled(!login_.busy());
        signIn_->setEnabled(!login_.busy());
        message_->setVisible(login_.message().has_value());
        message_->setText(q(login_.message().value_or("")));
        // The focus is set from the event loop, after the current change of visibility has been
        // handled. Passing code_ as the context drops the call if the field is destroyed first. A
        // form that is not on screen does not ask for the focus.
        if (code && !code_->hasFocus() && isVisible())
            QTimer::singleShot(0, code_, [f = code_] { f->setFocus(); });
    }

    LoginModel& login_;
    CodeEntry entry_;
    QWidget* emailStep_;
    QWidget* codeStep_;
    QLineEdit* email_;
    QPushButton* send_;
    QLabel* sentTo_;
    QLineEdit* code_;
    QPushButton* signIn_;
    QLabel* message_;
    // True while refresh() writes the fields; edited() returns at once during that time.
    bool refreshing_ = false;
    Connection changed_;
};

// Which species live with the user: one checkbox each, written straight to the service.
class HouseholdSection : public QWidget {
  public:
    static constexpr int figureSize = 26;

    // The section owns its model. changed_ is declared after model_ and therefore destroyed before
    // it, so the connection goes while the signal still exists.
    HouseholdSection(OnboardingService& api, AccountSession& session)
        : model_(std::make_unique<HouseholdSettings>(api, session)) {
        setObjectName("household");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        column->addWidget(SettingsLook::heading(qs(OnboardingText::household), 1.0, true));
        boxes_ = new QWidget;
        auto* boxColumn = new QVBoxLayout(boxes_);
        boxColumn->setContentsMargins(0, 0, 0, 0);
        boxColumn->setSpacing(8);
        auto* row = new QHBoxLayout;
        row->setSpacing(22);
        for (Species s : HouseholdSpecies::choices) {
            auto* box = new QCheckBox(qs(HouseholdSpecies::title(s)));
            box->setIcon(OnboardingPieces::householdIcon(s, figureSize));
            box->setIconSize(QSize(figureSize, figureSize));
            box->setObjectName(s == Species::katze ? "householdCats" : "householdDogs");
            // clicked, unlike toggled, does not fire for setChecked(), so refresh() can set the
            // ticks without toggling the model again.
            connect(box, &QCheckBox::clicked, this, [this, s] { model_->toggle(s); });
            row->addWidget(box);
            checks_.push_back({s, box});
        }
        row->addStretch();
        boxColumn->addLayout(row);
        boxColumn->addWidget(SettingsLook::callout(HouseholdSettings::note));
        column->addWidget(boxes_);
        spinner_ = new QProgressBar;
        // An equal minimum and maximum turn the bar into a busy indicator without a percentage.
        spinner_->setRange(0, 0);
        spinner_->setFixedSize(60, 8);
        spinner_->setTextVisible(false);
        column->addWidget(spinner_);
        message_ = SettingsLook::errorLine("");
        column->addWidget(message_);
        changed_ = model_->changed.connect([this] { refresh(); });
        refresh();
    }

  protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        // Loads each time the section is shown, so coming back to the page asks the model again.
        model_->load();
    }

  private:
    // Redraws the section from the model in one of three states: kinds known shows the boxes,
    // neither kinds nor message shows the spinner, and a message without kinds leaves the error
    // line alone.
    void refresh() {
        const auto& kinds = model_->kinds();
        boxes_->setVisible(kinds.has_value());
        spinner_->setVisible(!kinds && !model_->message());
        for (auto& [species, box] : checks_) {
            // The tick follows the model and not the click; without known kinds the box is
            // unticked.
            box->setChecked(kinds && kinds->contains(species));
            const bool can = model_->canToggle(species);
            // A box that goes grey while its tick is saved would hand the focus on to the next
            // field of the page, which scrolls the page there and selects that field's text: the
            // section holds the focus meanwhile, and gives it back.
            if (!can && box->hasFocus()) {
                // Remembered before the focus moves and before the box is disabled below, since Qt
                // takes the focus away from a widget that is disabled.
                held_ = box;
                boxes_->setFocus(Qt::OtherFocusReason);
            }
            box->setEnabled(can);
        }
        // Runs after the loop, when each box has its new enabled state. The focus goes back only
        // if boxes_ still has it: a user who has moved on to another field meanwhile is not pulled
        // back. Either way the box is then forgotten.
        if (held_ && held_->isEnabled()) {
            if (boxes_->hasFocus())
                held_->setFocus(Qt::OtherFocusReason);
            held_ = nullptr;
        }
        message_->setVisible(model_->message().has_value());
        message_->setText(q(model_->message().value_or("")));
    }

    std::unique_ptr<HouseholdSettings> model_;
    QWidget* boxes_;
    std::vector<std::pair<Species, QCheckBox*>> checks_;
    // the box whose focus the section holds while its tick is saved
    QCheckBox* held_ = nullptr;
    QProgressBar* spinner_;
    QLabel* message_;
    Connection changed_;
};

// The request to delete the account, its pending state and its withdrawal.
class DeleteAccountSection : public QWidget {
  public:
    // `site`: the service has a web site that explains the deletion (one on this computer has none).
    DeleteAccountSection(AccountSession& session, DeleteAccountModel& model,
                         std::function<void(const std::string&)> openURL, bool site)
        : session_(session), model_(model), openURL_(std::move(openURL)) {
        setObjectName("deleteAccount");
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(10);

        sent_ = SettingsLook::label("");
        sent_->setObjectName("deletionSent");
        sent_->setWordWrap(true);
        column->addWidget(sent_);
        valid_ = SettingsLook::callout(DeletionText::linkValid);
        column->addWidget(valid_);

        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        withdraw_ = new QPushButton(DeletionText::withdraw);
        withdraw_->setObjectName("withdrawDeletion");
        connect(withdraw_, &QPushButton::clicked, this, [this] { model_.withdraw(); });
        row->addWidget(withdraw_);
        request_ = new QPushButton(DeletionText::button);
        request_->setObjectName("deleteAccountButton");
        QPalette red = request_->palette();
        red.setColor(QPalette::ButtonText, QColor(0xd7, 0x26, 0x1e));
        request_->setPalette(red);
        // The click just records the wish in the model; refresh() sees asking() and opens the
        // question.
        connect(request_, &QPushButton::clicked, this, [this] { model_.setAsking(true); });
        row->addWidget(request_);
        offline_ = SettingsLook::callout(DeletionText::offline);
        offline_->setWordWrap(false);
        row->addWidget(offline_);
        auto* more = SettingsLook::link(AccountTexts::learnMore);
        more->setObjectName("deletionInfo");
        // The base address is read at the click, not when the button is built.
        connect(more, &QPushButton::clicked, this,
                [this] { openURL_(AccountTexts::sitePage(session_.client().base(), "konto/loeschen/")); });
        row->addWidget(more);
        more->setVisible(site);
        row->addStretch();
        column->addLayout(row);

        message_ = SettingsLook::callout("");
        message_->setObjectName("deletionMessage");
        column->addWidget(message_);

        // Two sources feed this section: the session holds the pending deletion, while the model
        // holds busy, online, asking and the message. A change in either one redraws everything.
        modelChanged_ = model_.changed.connect([this] { refresh(); });
        sessionChanged_ = session_.changed.connect([this] { refresh(); });
        refresh();
    }

  protected:
    void showEvent(QShowEvent* e) override {
        QWidget::showEvent(e);
        // Tells the model on each show, not just the first one.
        model_.appeared();
    }

  private:
    void refresh() {
        // A pending deletion decides which button is seen: with one, the sent line, its validity
        // note and the withdrawal; without one, the request button.
        const auto& pending = session_.deletion();
        sent_->setVisible(pending.has_value());
        valid_->setVisible(pending.has_value());
        withdraw_->setVisible(pending.has_value());
        request_->setVisible(!pending);
        if (pending)
            sent_->setText(q(DeletionText::sent(pending->email)));
        // Both buttons need the service, so they are disabled while a call runs and while the
        // network is away.
        const bool usable = !model_.busy() && model_.online();
        withdraw_->setEnabled(usable);
        request_->setEnabled(usable);
        offline_->setVisible(!model_.online());
        message_->setVisible(model_.message().has_value());
        message_->setText(q(model_.message().value_or("")));
        // The label serves for good and bad news, so its colour is set anew each time: red after a
        // failure, the secondary colour otherwise.
        QPalette pal = message_->palette();
        pal.setColor(QPalette::WindowText,
                     model_.failed() ? QColor(0xd7, 0x26, 0x1e) : SettingsLook::secondary());
        message_->setPalette(pal);
        // refresh() can run again while the question is open; the check on question_ keeps a
        // second dialog from being put over the first.
        if (model_.asking() && !question_)
            ask();
    }

    // Opens the confirmation and returns at once, because open() does not wait as exec() does. The
    // answer arrives in the finished handler, and question_ is non-null for as long as the dialog
    // is waiting for it.
    void ask() {
        question_ =
            new QMessageBox(QMessageBox::Warning, DeletionText::button,
                            q(DeletionText::ask(session_.email().value_or(""))), QMessageBox::NoButton, this);
        question_->setObjectName("deletionQuestion");
        // The text contains the account's address, which must not be read as markup.
        question_->setTextFormat(Qt::PlainText);
        auto* send = question_->addButton(DeletionText::send, QMessageBox::DestructiveRole);
        send->setObjectName("deletionSend");
        auto* cancel = question_->addButton(DeletionText::cancel, QMessageBox::RejectRole);
        question_->setDefaultButton(qobject_cast<QPushButton*>(send));
        // Escape counts as a click on cancel, so closing the dialog that way never confirms.
        question_->setEscapeButton(cancel);
        connect(question_, &QMessageBox::finished, this, [this, send] {
            // The clicked button is read first, while question_ still points to the dialog.
            const bool confirmed = question_->clickedButton() == send;
            // The dialog is still emitting its signal here, so it is deleted later from the event
            // loop and not on the spot.
            question_->deleteLater();
            question_ = nullptr;
            // asking has to be false before confirm() runs. question_ is already null, so a
            // refresh during confirm() that still found asking() true would open the question
            // again.
            model_.setAsking(false);
            if (confirmed)
                model_.confirm();
        });
        question_->open();
    }

    AccountSession& session_;
    DeleteAccountModel& model_;
    std::function<void(const std::string&)> openURL_;
    QLabel* sent_;
    QLabel* valid_;
    QPushButton* withdraw_;
    QPushButton* request_;
    QLabel* offline_;
    QLabel* message_;
    QMessageBox* question_ = nullptr;
    Connection modelChanged_, sessionChanged_;
};

// The profile sync: the button and when it last ran.
class SyncRow : public QWidget {
  public:
    // `presence` may be null, as the tab can be built without it. The click handler keeps the
    // pointer, so a source that is given must outlive this row.
    SyncRow(CatSync& sync, PresenceSource* presence, const TimeZone& zone) : sync_(sync), zone_(zone) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(10);
        button_ = new QPushButton;
        button_->setObjectName("syncNow");
        connect(button_, &QPushButton::clicked, this, [this, presence] {
            // The function handed to sync() refreshes the pets' presence, so that part of the page
            // can follow the profile sync.
            sync_.sync([presence] {
                if (presence)
                    presence->refresh();
            });
        });
        row->addWidget(button_);
        last_ = SettingsLook::callout("");
        last_->setWordWrap(false);
        row->addWidget(last_);
        row->addStretch();
        changed_ = sync_.changedSignal.connect([this] { refresh(); });
        refresh();
    }

  private:
    void refresh() {
        button_->setText(q(AccountTexts::syncButton(sync_.syncing())));
        // Disabled while a sync runs, so a second click cannot start another one from here.
        button_->setEnabled(!sync_.syncing());
        // Before the first sync there is no time to show, and the label is hidden instead of
        // standing empty.
        last_->setVisible(sync_.lastSync().has_value());
        if (sync_.lastSync())
            last_->setText(q(AccountTexts::lastSync(*sync_.lastSync(), zone_)));
    }

    CatSync& sync_;
    TimeZone zone_;
    QPushButton* button_;
    QLabel* last_;
    Connection changed_;
};

} // namespace

// Builds both pages up front, connects the signals, then calls refresh once by hand to fill the
// labels. Later changes of the session switch pages without rebuilding them, so whatever is
// decided here, such as the sections for a local service, holds for the life of the tab.
AccountTab::AccountTab(Parts parts, QWidget* parent)
    : QWidget(parent), parts_(std::move(parts)),
      login_(std::make_unique<LoginModel>(parts_.session, parts_.clock)),
      deleting_(std::make_unique<DeleteAccountModel>(parts_.session, parts_.deleteSwitch, parts_.note)) {
    setObjectName("accountTab");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The order of addWidget() sets the page numbers: the signed-out page is 0 and the signed-in
    // page is 1, which refresh below depends on.
    pages_ = new QStackedWidget;
    outer->addWidget(pages_);
    AccountSession& session = parts_.session;
    // Read once for the introductory texts; unlike the links, these do not follow a later change
    // of address.
    const std::string host = session.client().host();
    // The service on this computer has no web site and sends no mail.
    const bool local = session.client().isLocal();

    // Signed out.
    auto* out = new QWidget;
    auto* outColumn = SettingsLook::scrolledColumn(out, 14, 24, true);
    outColumn->addWidget(SettingsLook::heading(AccountTexts::signedOutTitle, 1.5, true));
    outColumn->addWidget(SettingsLook::note(q(AccountTexts::signedOutIntro(host, local))));
    outColumn->addWidget(new LoginForm(*login_));
    // Each page has a problem line and a storage line of its own, since a widget can sit in one
    // page only. The pairs share their object names and are filled together below.
    auto* outProblem = SettingsLook::callout("");
    outProblem->setObjectName("problemLine");
    outColumn->addWidget(outProblem);
    auto* outStorage = SettingsLook::callout("");
    outStorage->setObjectName("storageNotice");
    outColumn->addWidget(outStorage);
    if (!local) {
        auto* privacy = SettingsLook::link(qs(OnboardingText::privacy));
        connect(privacy, &QPushButton::clicked, this,
                [this] { parts_.openURL(std::string(OnboardingText::privacyURL)); });
        outColumn->addWidget(privacy);
    }
    outColumn->addStretch();
    pages_->addWidget(out);

    // Signed in.
    auto* in = new QWidget;
    auto* inColumn = SettingsLook::scrolledColumn(in, 14, 24, true);
    inColumn->addWidget(SettingsLook::heading(AccountTexts::signedInTitle, 1.5, true));
    auto* email = SettingsLook::heading("", 1.25, false);
    email->setObjectName("accountEmail");
    inColumn->addWidget(email);
    inColumn->addWidget(SettingsLook::note(q(AccountTexts::signedInIntro(host, local))));
    inColumn->addWidget(new SyncRow(parts_.sync, parts_.presence, parts_.zone));
    auto* inProblem = SettingsLook::errorLine("");
    inProblem->setObjectName("problemLine");
    inColumn->addWidget(inProblem);
    auto* inStorage = SettingsLook::callout("");
    inStorage->setObjectName("storageNotice");
    inColumn->addWidget(inStorage);
    inColumn->addWidget(SettingsLook::divider());
    inColumn->addWidget(new HouseholdSection(parts_.household, session));
    // Without a presence source both of its sections go, along with their dividers, so no empty
    // gap is left.
    if (parts_.presence) {
        inColumn->addWidget(SettingsLook::divider());
        inColumn->addWidget(new PetPlacesSection(*parts_.presence));
        inColumn->addWidget(SettingsLook::divider());
        inColumn->addWidget(new DeviceSection(*parts_.presence, !local));
    }
    // The health record lives on the service's web site, which the service on this computer has not.
    if (!local) {
        inColumn->addWidget(SettingsLook::divider());
        inColumn->addWidget(SettingsLook::heading(AccountTexts::healthTitle, 1.0, true));
        inColumn->addWidget(SettingsLook::note(AccountTexts::healthText));
        auto* health = new QPushButton(AccountTexts::healthButton);
        health->setObjectName("openHealth");
        // The base address is read at the click, so a changed configuration is followed.
        connect(health, &QPushButton::clicked, this,
                [this] { parts_.openURL(AccountTexts::sitePage(parts_.session.client().base(), "konto/")); });
        inColumn->addWidget(health, 0, Qt::AlignLeft);
    }
    inColumn->addWidget(SettingsLook::divider());
    auto* signOut = new QPushButton(AccountTexts::signOut);
    signOut->setObjectName("signOut");
    connect(signOut, &QPushButton::clicked, this, [this] { parts_.session.signOut(false); });
    inColumn->addWidget(signOut, 0, Qt::AlignLeft);
    inColumn->addWidget(SettingsLook::divider());
    inColumn->addWidget(new DeleteAccountSection(session, *deleting_, parts_.openURL, !local));
    inColumn->addStretch();
    pages_->addWidget(in);

    // One function serves all the signals connected below. It captures the label pointers by
    // value; the labels are children of the pages and live as long as the tab does.
    auto refresh = [this, email, outProblem, inProblem, outStorage, inStorage] {
        AccountSession& s = parts_.session;
        const bool signedIn = s.isSignedIn();
        // Acts just on the step from signed in to signed out, so the deletion state of one account
        // does not carry over to the next. Comparing with signedIn_ must come before it is
        // updated.
        if (signedIn_ && !signedIn)
            deleting_->reset();
        signedIn_ = signedIn;
        pages_->setCurrentIndex(signedIn ? 1 : 0);
        email->setText(q(s.email().value_or("")));
        // The sign-in state, the session's notice, the last sync error and the optional service
        // line are weighed in one place, so at most one problem text comes out.
        const auto problem =
            AccountTexts::problemLine(signedIn, s.notice(), parts_.sync.lastError(),
                                      parts_.serviceLine ? parts_.serviceLine() : std::nullopt);
        // The hidden page is written too, so its line is already right when the stack switches to
        // it.
        for (QLabel* line : {outProblem, inProblem}) {
            line->setVisible(problem.has_value());
            line->setText(q(problem.value_or("")));
        }
        const auto storage = parts_.storageNotice ? parts_.storageNotice() : std::nullopt;
        for (QLabel* line : {outStorage, inStorage}) {
            line->setVisible(storage.has_value());
            line->setText(q(storage.value_or("")));
        }
    };
    signedIn_ = session.isSignedIn();
    session_ = session.changed.connect(refresh);
    syncChanged_ = parts_.sync.changedSignal.connect(refresh);
    // The service and storage signals are optional. Without them their lines are still read
    // whenever the session or the sync changes.
    if (parts_.serviceChanged)
        serviceChanged_ = parts_.serviceChanged->connect(refresh);
    if (parts_.storageChanged)
        storageChanged_ = parts_.storageChanged->connect(refresh);
    refresh();

    // Without networkUsable there is no polling, and the deletion model keeps the online state it
    // has.
    if (parts_.networkUsable) {
        network_ = new QTimer(this);
        network_->setInterval(2000);
        connect(network_, &QTimer::timeout, this, [this] { deleting_->setOnline(parts_.networkUsable()); });
        network_->start();
        // Asked once right away, because the timer first fires after 2000 ms and the buttons would
        // otherwise rest on an unchecked state until then.
        deleting_->setOnline(parts_.networkUsable());
    }
}

// Defined here and not in the header, where LoginModel is only declared: unique_ptr needs the
// complete type to delete it.
AccountTab::~AccountTab() = default;

} // namespace px
