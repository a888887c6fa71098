/*
 * Walks the email and code sign-in through its steps against a local service, and separately
 * checks how edits of the code field become a six-digit code. LoginModelTest::send types an
 * address, requests a code and waits for the answer, which leaves the model ready for setCode and
 * verify. Requests run asynchronously: busy is true until settle has let the answer arrive, so
 * results may be read only after it. CodeInput and CodeEntry are plain logic and need neither
 * service nor clock.
 */
#include "app/account/LoginModel.h"
#include "OnboardingFixture.h"
#include "app/onboarding/CodeInput.h"

namespace px::test {
namespace {

struct LoginModelTest : OnboardingFixture {
    std::unique_ptr<LoginModel> login;
    void SetUp() override {
        OnboardingFixture::SetUp();
        // The session comes from the base SetUp, so the model can be made only after that call.
        login = std::make_unique<LoginModel>(*session, clock);
    }
    void send(const std::string& email, bool again = false) {
        login->setEmail(email);
        login->sendCode(again);
        settle();
    }
};

TEST_F(LoginModelTest, AddressWithoutAtSignAsksForOneEvenWhileBusy) {
    login->setEmail("  katze.example.org ");
    login->sendCode(false);
    EXPECT_EQ(login->message(), "Bitte gib deine E-Mail-Adresse ein.");
    EXPECT_FALSE(login->busy());
    login->setEmail("katze@example.org");
    login->sendCode(false);
    EXPECT_TRUE(login->busy());
    login->setEmail("nix");
    // The address is checked before the busy state, so the hint appears although the first request
    // is still running. That request is not cancelled: after settle its answer still brings the
    // code step.
    login->sendCode(false);
    EXPECT_EQ(login->message(), "Bitte gib deine E-Mail-Adresse ein.");
    settle();
    EXPECT_EQ(login->step(), LoginModel::Step::code);
}

TEST_F(LoginModelTest, CodeRequestGoesToTheTrimmedAddressAndBringsTheLocalCode) {
    // Trimming has to cover tabs and the no-break space, which is two bytes in UTF-8, and not just
    // plain blanks.
    send(" \t katze@example.org\u00a0 ");
    EXPECT_EQ(login->step(), LoginModel::Step::code);
    EXPECT_EQ(login->email(), " \t katze@example.org\u00a0 "); // the field keeps what was typed
    EXPECT_EQ(login->sentTo(), "katze@example.org");
    ASSERT_TRUE(login->devCode()) << login->message().value_or("");
    EXPECT_EQ(login->devCode()->size(), 6u);
    EXPECT_FALSE(login->info());
    EXPECT_EQ(login->resendRemaining(clock.now()), 30);
    // 0.8 seconds remain and are rounded up to 1, so the countdown shows 0 only when a new code
    // may really be requested.
    clock.advance(29.2);
    EXPECT_EQ(login->resendRemaining(clock.now()), 1);
    clock.advance(1);
    EXPECT_EQ(login->resendRemaining(clock.now()), 0);
    login->sendCode(true);
    settle();
    EXPECT_EQ(login->info(), "Ein neuer Code ist unterwegs.") << login->message().value_or("");
}

TEST_F(LoginModelTest, WrongCodeShakesAndEmptiesTheField) {
    send("katze@example.org");
    auto right = *login->devCode();
    // The code differs from run to run, so the wrong one is chosen to be sure not to match it.
    std::string wrong = right == "000000" ? "111111" : "000000";
    // Only five digits once the blank is left out. The model answers this by itself, so no settle
    // is needed.
    login->setCode("12 345");
    login->verify();
    EXPECT_EQ(login->message(), "Der Code hat 6 Ziffern.");
    login->setCode(wrong);
    login->verify();
    settle();
    EXPECT_EQ(login->shakes(), 1);
    EXPECT_EQ(login->message(), "Der Code stimmt nicht.");
    EXPECT_TRUE(login->code().empty());
    EXPECT_EQ(login->step(), LoginModel::Step::code);

    // The same six digits again in one edit are not sent again; typed anew they are.
    login->setCode(wrong);
    login->submitCode();
    EXPECT_FALSE(login->busy());
    // Passing through five digits is what allows the same wrong code to be sent again.
    login->setCode(wrong.substr(0, 5));
    login->setCode(wrong);
    login->submitCode();
    EXPECT_TRUE(login->busy());
    settle();
    EXPECT_EQ(login->shakes(), 2);

    // A different code needs no such detour and goes out at once.
    login->setCode(right);
    login->submitCode();
    settle();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(login->step(), LoginModel::Step::email);
}

TEST_F(LoginModelTest, TheCodeIsCheckedForTheAddressItWentTo) {
    send("katze@example.org");
    auto code = *login->devCode();
    login->setEmail("hund@example.org"); // edited after the code went out
    login->setCode(code);
    login->verify();
    settle();
    EXPECT_TRUE(session->isSignedIn());
    EXPECT_EQ(session->email(), "katze@example.org");
}

TEST_F(LoginModelTest, NoConnectionGivesTheOfflineText) {
    send("katze@example.org");
    auto code = *login->devCode();
    // With the service gone, both verify and sendCode fail to connect and must end in the same
    // text.
    service.stop(SIGTERM);
    login->setCode(code);
    login->verify();
    settle();
    EXPECT_EQ(login->message(), "Keine Verbindung. Bitte prüf dein Netz und versuch es noch einmal.");
    login->otherAddress();
    EXPECT_FALSE(login->message());
    EXPECT_EQ(login->email(), "katze@example.org");
    login->sendCode(false);
    settle();
    EXPECT_EQ(login->message(), "Keine Verbindung. Bitte prüf dein Netz und versuch es noch einmal.");
    EXPECT_EQ(login->step(), LoginModel::Step::email);
}

TEST(CodeInputTest, InsertionOfAnEdit) {
    EXPECT_EQ(CodeInput::insertion("", "abc"), "abc");
    EXPECT_EQ(CodeInput::insertion("abc", "abc"), "");
    // The start and end that both texts share are left out once each, so repeated letters do not
    // hide or double the inserted one.
    EXPECT_EQ(CodeInput::insertion("aaa", "aaaa"), "a");
    EXPECT_EQ(CodeInput::insertion("abc", ""), "");
    // Only ASCII digits count; the Arabic-Indic three is dropped.
    EXPECT_EQ(CodeInput::digits("1a2٣3"), "123");
}

TEST(CodeInputTest, FieldEditsBecomeTheCode) {
    struct Case {
        const char* name;
        std::string last, typed;
        std::optional<std::string> writeBack;
        bool complete;
    };
    // Six or more digits inserted in one edit are taken as a whole code and replace the field:
    // "12" to "12987 654" inserts "987 654" and gives 987654, not 129876. Five digits after "9"
    // are an ordinary insertion and fill the field to six. writeBack is set only when the field
    // must show something other than what was typed, and complete then waits for the second call.
    for (auto& c : std::vector<Case>{
             {"typing a digit", "123", "1234", std::nullopt, false},
             {"the sixth digit", "12345", "123456", std::nullopt, true},
             {"a seventh digit", "123456", "1234567", "123456", false},
             {"a letter", "12", "12a", "12", false},
             {"deleting", "123", "12", std::nullopt, false},
             {"a pasted code over digits", "12", "12ab987:654", "987654", false},
             {"a pasted code replaces", "12", "12987 654", "987654", false},
             {"eight digits pasted", "", "12345678", "123456", false},
             {"five digits after one", "9", "912345", std::nullopt, true},
         }) {
        CodeEntry entry;
        // Gives the entry its previous text, against which the next edit is compared. A new entry
        // already starts out empty.
        if (!c.last.empty())
            entry.changed(c.last, false);
        auto o = entry.changed(c.typed, false);
        EXPECT_EQ(o.writeBack, c.writeBack) << c.name;
        EXPECT_EQ(o.complete, c.complete) << c.name;
        if (o.writeBack) { // the field is set back and the handler runs once more
            // Once written back, six digits count as complete, even after a surplus seventh digit,
            // while "12" does not.
            EXPECT_EQ(entry.changed(*o.writeBack, false).complete, o.writeBack->size() == 6) << c.name;
        }
    }
    // While a request is running, a full code is not reported as complete, so it cannot be sent
    // twice.
    CodeEntry busy;
    EXPECT_FALSE(busy.changed("123456", true).complete);
}

} // namespace
} // namespace px::test
