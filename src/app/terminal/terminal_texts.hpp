/*
 * Holds the sheet's wording as compile-time constants, with no logic or state. Being inline, each
 * constant is a single object shared by every source file that includes the header. Several
 * strings contain dashes, dots or ellipses outside ASCII, so they must be turned into QString as
 * UTF-8; a Latin-1 conversion would garble them.
 */
#pragma once

// Texts of the terminal start-up sheet that only the windowed program shows; the outcome lines, number
// formats and failure messages of the diagnosis live with it in the core (investigations/shell_diagnosis_texts).

namespace pv::terminal_texts {

inline constexpr const char* terminalTitle = "Terminal startup";
inline constexpr const char* terminalSymbol = "terminal";
inline constexpr const char* done = "Done";

inline constexpr const char* intro = "Measure zsh startup, then inspect the functions that took time.";
inline constexpr const char* experiment =
    "A separate interactive login shell runs in a pseudo-terminal. This is an experiment—not a sandbox. Your "
    "startup scripts can write files, access credentials, use the network or launch background programs. "
    "PulseVorix does not edit your configuration.";
inline constexpr const char* chooseTitle = "Choose what to run";
// The limit is plain text, tied to no constant, so it must change together with the diagnosis's
// real one. One baseline plus one configured shell at 10 seconds each means up to 20 seconds of
// shell time.
inline constexpr const char* chooseDetail =
    "The minimal baseline skips personal startup files. The system zshenv file can still execute. Profiling "
    "runs one baseline and one configured shell, with a 10-second limit per shell.";
inline constexpr const char* consent = "I allow one run of my zsh startup scripts";
inline constexpr const char* measureMinimal = "measure minimal shell";
// Differs from measureMinimal only in its capital letter; reword the two together.
inline constexpr const char* measureMinimalLabel = "Measure minimal shell";
inline constexpr const char* profileStartup = "profile my startup";
inline constexpr const char* profileStartupLabel = "Profile my startup";
inline constexpr const char* measuring = "Measuring in a separate shell…";
inline constexpr const char* cancelProbe = "Cancel probe";

inline constexpr const char* evidenceTitle = "Measured evidence";
inline constexpr const char* minimalShell = "Minimal shell";
inline constexpr const char* configuredShell = "Configured · profiler enabled";
inline constexpr const char* attributionUnavailable =
    "Function attribution unavailable. Startup may have exited, changed the profiler, or exceeded the "
    "diagnostic limits.";
// Says that no timings came back, whereas attributionUnavailable says that attribution itself
// could not be had.
inline constexpr const char* noFunctions =
    "No supported function timings were returned. Top-level commands are not attributed by this profiler.";
// Promises an order that the text cannot enforce: rows must be listed by descending self time.
inline constexpr const char* functionsTitle = "Functions · longest self time first";
inline constexpr const char* functionColumn = "FUNCTION";
inline constexpr const char* selfColumn = "SELF";
inline constexpr const char* inclusiveColumn = "INCLUSIVE";

inline constexpr const char* readingTitle = "How to read this";
// For example, a function spending 30 ms itself and 20 ms in a nested one shows 30 self and 50
// inclusive. Adding the nested function's own 20 inclusive would give 70 ms for 50 ms of work.
inline constexpr const char* readingClue =
    "One trial is a clue, not proof. Timings have roughly 5 ms polling resolution and include diagnostic "
    "overhead. Self time excludes nested functions; inclusive time includes them—do not add inclusive rows "
    "together. This does not measure the first rendered prompt, typing latency, asynchronous work, or your "
    "terminal app itself.";
inline constexpr const char* readingEnvironment =
    "The probe uses a minimal environment and starts from your home directory. Terminal-specific environment "
    "settings and externally supplied ZDOTDIR values are not reproduced. Ordinary shell output is discarded; "
    "only elapsed times and validated function-name rows are shown, in memory only. No command tracing or "
    "automatic export.";
inline constexpr const char* readingCancel =
    "Cancel stops the diagnostic shell and its original process group. Independently launched or detached "
    "background programs may remain. Startup side effects cannot be undone by cancelling.";

} // namespace pv::terminal_texts
