/* Compiled as strict C17: a C++ construct in the public header, or a function that loses its C linkage,
 * fails the build or the link here rather than in some C caller later. */
#include "pv_native.h"

#include <stdio.h>
#include <unistd.h>

int main(void) {
    PVProcessInfo info;
    int32_t pid = (int32_t)getpid();
    if (pv_process(pid, &info) != 1 || info.pid != pid) {
        fprintf(stderr, "pv_process could not read the calling process\n");
        return 1;
    }
    if (pv_presence(pid, info.startMicros) != 1) {
        fprintf(stderr, "pv_presence does not find the calling process alive\n");
        return 1;
    }
    return 0;
}
