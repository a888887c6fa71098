// Takes the place of accept4 in px-service for a test (through LD_PRELOAD): the first accepts fail
// with the errors listed in PX_ACCEPT_FAULTS (errno numbers, separated by commas), and every later
// one goes through. These are errors the kernel gives only under load or on a busy network.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/socket.h>

int accept4(int socket, struct sockaddr* address, socklen_t* length, int flags) {
    static int (*real)(int, struct sockaddr*, socklen_t*, int);
    static int taken;
    if (!real)
        real = (int (*)(int, struct sockaddr*, socklen_t*, int))dlsym(RTLD_NEXT, "accept4");
    const char* faults = getenv("PX_ACCEPT_FAULTS");
    for (int i = 0; faults && *faults; ++i) {
        char* end = NULL;
        long e = strtol(faults, &end, 10);
        if (i == taken) {
            ++taken;
            errno = (int)e;
            return -1;
        }
        faults = *end == ',' ? end + 1 : end;
    }
    return real(socket, address, length, flags);
}
