#pragma once

namespace px::bench {

// The presence load run of bench_service (its arguments after "home"); 0 when every answer placed
// every pet in exactly one place and nothing failed.
int homeLoad(int argc, char** argv);

} // namespace px::bench
