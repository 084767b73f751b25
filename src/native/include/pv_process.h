/* Reading one process, its listening sockets and its liveness, and stopping it safely.
 *
 * A process instance is its process id together with its start time in microseconds since 1970; every
 * function that acts on a remembered process re-reads the start time, so a process id that the kernel has
 * meanwhile given to another process is never taken for the old one.
 *
 * The functions keep no state between calls (apart from the boot time and clock rate, read once), start no
 * threads and may be called from any thread. */
#ifndef PV_PROCESS_H
#define PV_PROCESS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One process reading. pv_process clears the whole record before filling it. */
typedef struct PVProcessInfo {
    int32_t pid;                    /* the process id that was asked for */
    int32_t ppid;                   /* parent process id */
    uint32_t uid;                   /* effective user id */
    uint64_t startMicros;           /* start time, microseconds since 1970 */
    uint64_t cpuNanos;              /* user + system processor time, nanoseconds */
    uint64_t residentBytes;         /* resident memory */
    uint64_t footprintBytes;        /* private resident + swapped memory; valid only when hasRusage is 1 */
    uint64_t diskReadBytes;         /* bytes read from storage; valid only when hasRusage is 1 */
    uint64_t diskWrittenBytes;      /* bytes written to storage; valid only when hasRusage is 1 */
    int32_t hasRusage;              /* 1 when the input/output counters were readable */
    int32_t hasControllingTerminal; /* 1 when the process has a controlling terminal */
    int32_t isSuspended;            /* 1 when the process is stopped */
    char name[256];                 /* process name, zero-terminated */
    char path[4096];                /* executable path, zero-terminated; empty when unreadable */
    char cwd[4096];                 /* working directory; only for the caller's own processes, else empty */
} PVProcessInfo;

/* One listening TCP socket or bound UDP socket. */
typedef struct PVPort {
    uint16_t port;    /* local port, host byte order */
    int32_t protocol; /* 6 TCP, 17 UDP */
    int32_t loopback; /* 1 for 127.x.x.x or ::1 */
    char address[64]; /* local address as numeric text, zero-terminated */
} PVPort;

/* 1 alive and the same instance, 0 gone (ended, replaced or a zombie), -1 cannot tell. */
int32_t pv_presence(int32_t pid, uint64_t startMicros);

/* 1 when the record is complete and consistent, 0 otherwise (gone, unreadable, or the process id was
 * reused during the reading); the record is meaningless after 0. */
int32_t pv_process(int32_t pid, PVProcessInfo* info);

/* Writes at most `capacity` listening sockets of the process and returns how many were written. Sets
 * *incomplete to 1 (never to 0; the caller clears it) whenever the list may be short. */
int32_t pv_ports(int32_t pid, PVPort* ports, int32_t capacity, int32_t* incomplete);

/* Sends SIGTERM (SIGKILL when force is non-zero) to a process of the caller's real user after re-checking
 * its identity. 0 sent; 1 refused (pid below 2, own process, another user, no readable path, protected
 * system executable); 3 not found; 70 the identity changed; otherwise the error number of the send. */
int32_t pv_signal(int32_t pid, uint64_t startMicros, uint32_t uid, int32_t force);

#ifdef __cplusplus
}
#endif

#endif
