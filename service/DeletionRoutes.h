#pragma once

namespace px::service {

class Service;

// me/delete-request: the account's pending deletion (POST asks for the confirmation mail, GET
// tells whether one is pending, DELETE withdraws it).
class DeletionRoutes {
  public:
    static void add(Service& service);

    static constexpr long long pendingMs = 24 * 3600 * 1000LL;
    // Requests one account may make within the window below.
    static constexpr int asksPerWindow = 3;
    static constexpr long long askWindowMs = 3600 * 1000LL;
};

} // namespace px::service
