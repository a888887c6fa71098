#pragma once
// The app's account side over in-memory defaults and keychain, on a real px-service, in virtual
// main-queue time with requests run at once.
#include "app/account/Account.h"
#include "app/core/AppSettings.h"
#include "app/core/DogStore.h"
#include "kit/core/Background.h"
#include "kit/core/Clock.h"
#include "kit/core/MainQueue.h"
#include "platform/fake/MemoryDefaults.h"
#include "platform/fake/MemoryKeychain.h"
#include "tests/common/TempDir.h"
#include "tests/service/ServiceProcess.h"

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

namespace px::test {

struct AccountOnService : ::testing::Test {
    TempDir dir{"px-account"};
    ServiceProcess service{dir.path / "service.sqlite"};
    MemoryDefaults defaults;
    VirtualMainQueue queue;
    InlineBackground background;
    MemoryKeychain keychain;
    FakeWallClock clock{double(std::time(nullptr))};
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<DogStore> dogs;
    std::unique_ptr<Account> account;
    // The user's own service as the program that keeps it would report it.
    OwnServiceStatus ownService;
    Signal<> ownServiceChanged;

    // The settings with `cats`, the dog store and the account, started: signed in when the
    // keychain holds a token.
    void startAccount(std::vector<CatProfile> cats) {
        settings = std::make_unique<AppSettings>(defaults, queue);
        if (!cats.empty())
            settings->set(&SettingsValues::cats, std::move(cats));
        queue.runPending();
        dogs = std::make_unique<DogStore>(defaults, std::vector<CatProfile>{}, [](std::string_view) {});
        Account::Parts parts{defaults, queue,          background, background,    keychain,
                             clock,    settings.get(), "Werkbank", service.base()};
        parts.dogs = dogs.get();
        parts.keptFolder = dir.path / "kept";
        parts.serviceStatus = [this] { return ownService; };
        parts.serviceChanged = &ownServiceChanged;
        account = std::make_unique<Account>(std::move(parts));
        account->start();
        queue.runPending();
    }
};

} // namespace px::test
