// The health record against px-service: pets, entries, reminders and documents round trip, stay
// within their account, and refuse what they must.
#include "AccountFixture.h"

#include "kit/api/HealthAPI.h"

namespace px::test {

using nlohmann::json;

// Drives the health API with the fixture's signed-in client and checks each change twice: in the
// returned value, and by reading it back through file(), the overview or a row count in the
// service's database. The tests build on a pet from newPet, whose id ties entries, reminders and
// documents together. Each call makes a fresh HealthAPI on the same client, so the account in use
// is whichever the session is signed in to at that moment.
struct Health : AccountFixture {
    HealthAPI health() { return HealthAPI(*client); }
    Pet newPet(const std::string& name = "Mimi") {
        Pet p = Pet::fresh();
        p.name = name;
        p.breed = "Europäisch Kurzhaar";
        p.neutered = true;
        p.birthDate = "2020-04-01";
        // A failed create is reported but does not end the test; the caller then gets a default
        // Pet instead of a created one.
        auto made = health().create(p);
        EXPECT_TRUE(made) << (made ? "" : made.error().message);
        return made.value_or(Pet{});
    }
};

TEST_F(Health, EveryRequestNeedsTheToken) {
    // Generic because the calls return different result types. A failing ASSERT leaves only this
    // lambda, so the remaining calls are still checked.
    auto expect401 = [](auto r, const char* what) {
        ASSERT_FALSE(r) << what;
        EXPECT_EQ(r.error().status, 401) << what;
    };
    // No pet, reminder or document exists here, so 401 instead of 404 shows that the token is
    // checked before the ids.
    expect401(health().overview(), "overview");
    expect401(health().pets(), "pets");
    expect401(health().file("p"), "file");
    expect401(health().create(Pet::fresh()), "create");
    expect401(health().deletePet("p"), "delete pet");
    expect401(health().save(HealthRecord("", "p", RecordKind::notiz, "2026-01-01", "x", {}), std::nullopt),
              "save");
    expect401(health().addReminder("p", "x", "2026-01-01", std::nullopt, 0, false), "reminder");
    expect401(health().complete("m"), "complete");
    expect401(health().document("d"), "document");
    expect401(health().upload("p", "x", "text/plain", "a.txt", std::nullopt), "upload");
}

TEST_F(Health, PetsRoundTripAndStayInTheirAccount) {
    signIn();
    auto mimi = newPet();
    ASSERT_FALSE(mimi.id.empty());
    EXPECT_EQ(mimi.name, "Mimi");
    // newPet sets no species, so "katze" is the default for a new pet.
    EXPECT_EQ(mimi.species, "katze");
    EXPECT_EQ(mimi.neutered, true);
    EXPECT_EQ(mimi.breed, "Europäisch Kurzhaar");

    mimi.breed = ""; // cleared
    mimi.notes = "mag Thunfisch";
    mimi.species = "pferd";
    // An absent value must clear the stored one just as the empty breed does: both come back as
    // nullopt, not as the old true and "Europäisch Kurzhaar".
    mimi.neutered.reset();
    auto changed = health().update(mimi);
    ASSERT_TRUE(changed) << changed.error().message;
    EXPECT_EQ(changed->breed, std::nullopt);
    EXPECT_EQ(changed->notes, "mag Thunfisch");
    EXPECT_EQ(changed->kind(), Species::pferd);
    EXPECT_EQ(changed->neutered, std::nullopt);

    auto file = health().file(mimi.id);
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_EQ(file->pet, *changed);
    EXPECT_TRUE(file->records.empty() && file->reminders.empty() && file->documents.empty());
    EXPECT_EQ(health().pets()->size(), 1u);

    // Refused bodies change nothing.
    Pet bad = *changed;
    bad.birthDate = "2020-02-30";
    EXPECT_EQ(health().update(bad).error().status, 400);
    // Starts again from the good pet, so that the long name is the only thing wrong with it.
    bad = *changed;
    bad.name = std::string(500, 'x');
    EXPECT_EQ(health().update(bad).error().status, 400);
    EXPECT_EQ(health().file(mimi.id)->pet, *changed);

    // Another account sees none of it, and cannot touch it.
    session->signOut(false);
    queue.runPending();
    signIn("fremd@example.org");
    EXPECT_TRUE(health().pets()->empty());
    // A pet of another account answers like one that does not exist, so the reply does not reveal
    // that the id is in use.
    EXPECT_EQ(health().file(mimi.id).error().status, 404);
    EXPECT_EQ(health().update(*changed).error().status, 404);
    EXPECT_EQ(health().deletePet(mimi.id).error().status, 404);
    // Counts the rows of all accounts: the first account's pet outlived the refused deletion.
    EXPECT_EQ(sqlText("SELECT count(*) FROM health_pets"), "1");
}

TEST_F(Health, EntriesAndRemindersRoundTrip) {
    signIn();
    auto pet = newPet();
    HealthRecord shot("", pet.id, RecordKind::impfung, "2026-03-01", "Katzenschnupfen",
                      {{"impfstoff", JSONValue::string("Purevax")},
                       {"dosis", JSONValue::number(0.5)},
                       {"gut", JSONValue::boolean(true)}},
                      "2027-03-01", 4500, "Dr. Lindenhof");
    auto saved = health().save(shot, 365);
    ASSERT_TRUE(saved) << saved.error().message;
    ASSERT_FALSE(saved->id.empty());
    auto expected = shot;
    // An empty id asks for a new entry. The id the service assigns is the only field that may
    // differ from what was sent.
    expected.id = saved->id;
    EXPECT_EQ(*saved, expected);

    // The same entry with its id is changed, not added.
    saved->title = "Katzenschnupfen und Seuche";
    // The two emptied fields come back differently, nextDue as "" and vetName as nullopt. The
    // reminder made from the old next-due day stays, as the file shows further down.
    saved->nextDue = "";
    saved->vetName = "";
    auto patched = health().save(*saved, std::nullopt);
    ASSERT_TRUE(patched) << patched.error().message;
    EXPECT_EQ(patched->id, saved->id);
    EXPECT_EQ(patched->nextDue, "");
    EXPECT_EQ(patched->vetName, std::nullopt);

    auto weight = health().save(HealthRecord("", pet.id, RecordKind::gewicht, "2026-03-02", "Gewicht",
                                             {{"kg", JSONValue::string("4,2")}}),
                                std::nullopt);
    ASSERT_TRUE(weight);

    // A reminder without and one with repeat days; the first entry brought one of its own.
    auto soon = health().addReminder(pet.id, "Wurmkur", "2000-01-10", 30, 3, true);
    ASSERT_TRUE(soon) << soon.error().message;
    EXPECT_EQ(soon->kind, "sonstiges");
    EXPECT_EQ(soon->repeatDays, 30);
    EXPECT_EQ(soon->leadDays, 3);
    EXPECT_TRUE(soon->email);
    EXPECT_FALSE(soon->done);
    EXPECT_EQ(soon->petName, "Mimi");
    auto later = health().addReminder(pet.id, "Zähne", "2999-01-01", std::nullopt, 0, false);
    ASSERT_TRUE(later);
    EXPECT_EQ(later->repeatDays, std::nullopt);

    auto file = health().file(pet.id);
    ASSERT_TRUE(file) << file.error().message;
    ASSERT_EQ(file->records.size(), 2u);
    EXPECT_EQ(file->records[0].id, weight->id); // newest day first
    EXPECT_EQ(file->records[1], *patched);
    ASSERT_EQ(file->reminders.size(), 3u);
    // Reminders are sorted by due day, earliest first: 2000-01-10, 2027-03-01, 2999-01-01. The
    // entry's own is therefore in the middle.
    EXPECT_EQ(file->reminders[1].recordId, saved->id); // from the entry's next-due day
    EXPECT_EQ(file->reminders[1].dueDate, "2027-03-01");

    // Only what is due shows on the overview.
    auto overview = health().overview();
    ASSERT_TRUE(overview) << overview.error().message;
    ASSERT_EQ(overview->due.size(), 1u);
    EXPECT_EQ(overview->due[0].id, soon->id);
    EXPECT_EQ(overview->unread, 1);
    EXPECT_EQ(overview->today.size(), 10u);

    // Done: the repeating one comes back after its interval.
    auto done = health().complete(soon->id);
    ASSERT_TRUE(done) << done.error().message;
    EXPECT_TRUE(done->done);
    EXPECT_EQ(done->id, soon->id);
    file = health().file(pet.id);
    ASSERT_EQ(file->reminders.size(), 4u);
    // The interval counts from the old due day, not from today: 2000-01-10 plus 30 days is
    // 2000-02-09. The completed reminder stays in the list at index 0, which makes four.
    EXPECT_EQ(file->reminders[1].dueDate, "2000-02-09");
    EXPECT_FALSE(file->reminders[1].done);

    ASSERT_TRUE(health().deleteRecord(weight->id));
    EXPECT_EQ(health().deleteRecord(weight->id).error().status, 404);
    ASSERT_TRUE(health().deleteReminder(later->id));
    file = health().file(pet.id);
    EXPECT_EQ(file->records.size(), 1u);
    // Four reminders less the deleted one; removing the weight entry took none with it.
    EXPECT_EQ(file->reminders.size(), 3u);

    // Refused entries: a day that is none, an unknown pet.
    auto bad = shot;
    // shot still has its empty id, so these are attempts to add an entry. A malformed day gives
    // 400, a well-formed entry for an unknown pet 404.
    bad.date = "01.03.2026";
    EXPECT_EQ(health().save(bad, std::nullopt).error().status, 400);
    bad = shot;
    bad.petId = "gibtsnicht";
    EXPECT_EQ(health().save(bad, std::nullopt).error().status, 404);
    EXPECT_EQ(health().addReminder(pet.id, "x", "morgen", std::nullopt, 0, false).error().status, 400);

    // A pet goes with its whole record.
    ASSERT_TRUE(health().deletePet(pet.id));
    // Adds up both tables, so "0" means that the last entry and the three remaining reminders are
    // all gone.
    EXPECT_EQ(sqlText("SELECT (SELECT count(*) FROM health_records) + (SELECT count(*) FROM reminders)"),
              "0");
}

TEST_F(Health, DocumentsRoundTripWithinTheirLimit) {
    signIn();
    auto pet = newPet();
    auto shot = health().save(HealthRecord("", pet.id, RecordKind::befund, "2026-03-01", "Blutbild", {}),
                              std::nullopt);
    ASSERT_TRUE(shot);

    // 9 bytes of header and 300 more make 309. The loop covers all 256 byte values and then starts
    // over, so a transfer that stops at NUL or converts line ends would show in the comparison
    // below.
    std::string pdf = "%PDF-1.4\n";
    for (int i = 0; i < 300; ++i)
        pdf.push_back(char(i & 0xff)); // NUL and every other byte
    auto doc = health().upload(pet.id, pdf, "application/pdf", "Blutbild März 2026.pdf", shot->id);
    ASSERT_TRUE(doc) << doc.error().message;
    EXPECT_EQ(doc->name, "Blutbild März 2026.pdf");
    EXPECT_EQ(doc->mime, "application/pdf");
    EXPECT_EQ(doc->size, std::int64_t(pdf.size()));
    EXPECT_EQ(doc->recordId, shot->id);
    auto bytes = health().document(doc->id);
    ASSERT_TRUE(bytes) << bytes.error().message;
    EXPECT_EQ(*bytes, pdf);
    EXPECT_EQ(health().file(pet.id)->documents, std::vector<PetDocument>{*doc});

    // A record id with a control character never leaves the client.
    for (const char* id : {"r\n1", "r\t1", "r\r\nX-Other: 1", "r\x7f"}) {
        // One control character is enough for a refusal, whether newline, tab or DEL; the third id
        // would even carry a header line of its own.
        auto r = health().upload(pet.id, "x", "text/plain", "a.txt", std::string(id));
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().status, 400);
    }
    // Too large, an unknown entry, a type that is none.
    auto big = health().upload(pet.id, std::string(2 * 1024 * 1024 + 1, 'x'), "text/plain", "gross.txt",
                               std::nullopt);
    ASSERT_FALSE(big);
    // The body has 2,097,153 bytes, a single one more than 2 MiB.
    EXPECT_EQ(big.error().status, 413);
    EXPECT_EQ(health().upload(pet.id, "x", "text/plain", "a.txt", std::string("fremd")).error().status, 404);
    EXPECT_EQ(health().upload(pet.id, "x", "kein typ", "a.txt", std::nullopt).error().status, 400);
    // Only the first document has a row, so none of the refused uploads left anything behind.
    EXPECT_EQ(sqlText("SELECT count(*) FROM documents"), "1");

    ASSERT_TRUE(health().deleteDocument(doc->id));
    EXPECT_EQ(health().document(doc->id).error().status, 404);
}

} // namespace px::test
