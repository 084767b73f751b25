/* A shell on a pseudo-terminal: start it, read what it writes without blocking, ask whether it has
 * ended, and tear it down for certain. */
#ifndef PV_SHELL_H
#define PV_SHELL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Made by pv_shell_start and freed by pv_shell_close; callers only pass it back (and may look). */
typedef struct PVShell {
    int32_t pid;      /* process id of the child running the shell */
    int32_t masterFD; /* the pseudo-terminal's master side, close-on-exec and non-blocking */
    int32_t exited;   /* 1 once the child has been reaped (or found unreapable) */
    int32_t exitCode; /* the child's exit code once exited is 1, else 0 */
    char* mark;       /* "PULSEVORIX_SHELL_TRIAL=<unique value>", in the shell's environment and so in its descendants' */
} PVShell;

/* Starts "/bin/zsh" with the given zero-terminated argument list (first entry the program name) and
 * environment list ("name=value" entries, plus the shell's mark) in `directory`, on a new pseudo-terminal of 24 rows by 100
 * columns. The lists and the path need to stay valid only during the call. Returns NULL when the shell
 * could not be started; a directory that cannot be entered ends the child with 126, a shell that cannot
 * be executed with 127, both reported by pv_shell_status. */
PVShell* pv_shell_start(const char* const* argv, const char* const* envp, const char* directory);

/* One read from the terminal: the number of bytes read, or 0 when nothing was read (no data yet, end of
 * output or an error). Never waits. */
size_t pv_shell_read(PVShell* shell, void* buffer, size_t size);

/* 1 when the shell has ended, with its exit code (128 + signal number when a signal ended it) written
 * through `code`; else 0, with 0 written. Never waits. */
int32_t pv_shell_status(PVShell* shell, int32_t* code);

/* Kills the shell unless it was already reaped and reaps it; kills whatever is left in its session and
 * every process that still carries its mark (one that left the session with setsid, say), reaping those
 * that became this process's children; closes the terminal and frees the handle. While any shell is open
 * this process is a child subreaper (PR_SET_CHILD_SUBREAPER), so what such a process leaves behind comes to
 * it. NULL is ignored. */
void pv_shell_close(PVShell* shell);

#ifdef __cplusplus
}
#endif

#endif
