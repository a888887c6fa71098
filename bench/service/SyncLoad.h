#pragma once

namespace px::bench {

// The sync load run of bench_service (its arguments after "sync"); 0 when no edit was lost.
int syncLoad(int argc, char** argv);

} // namespace px::bench
