#pragma once

namespace px::service {

class Service;

// me: the signed-in account and where it stands with its onboarding. GET reads it; PATCH sets the
// household ("katzen", "hunde", "beides") and marks onboarding complete ("onboarded": true), and
// answers with the account as it is after the change.
class MeRoutes {
  public:
    static void add(Service& service);
};

} // namespace px::service
