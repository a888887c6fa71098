#pragma once
// Starts a built program of the project as a child process of the test.
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace px::test {

// Starts `program` with `args`; `inChild` runs in the child just before the program starts (to set
// its folder, environment or standard output and error). The child's id, or -1 when no process
// could be made. A program that cannot be started ends the child with status 127.
inline pid_t spawn(const std::string& program, std::vector<std::string> args,
                   const std::function<void()>& inChild = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
        if (inChild)
            inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

} // namespace px::test
