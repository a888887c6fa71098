#pragma once

namespace px::service {

class Service;

// auth/start, auth/verify, auth/logout: sign-in by a six-digit code sent to the e-mail address.
class AuthRoutes {
  public:
    static void add(Service& service);

    static constexpr int codeDigits = 6;
    static constexpr long long codeLifetimeMs = 15 * 60 * 1000;
    static constexpr int triesPerCode = 5;
    // Codes one address may ask for within the window below.
    static constexpr int codesPerWindow = 5;
    static constexpr long long codeWindowMs = 15 * 60 * 1000;
};

} // namespace px::service
