#pragma once

// Reads a sampled stack profile that the user picked: the text perf script prints for samples recorded with
// a call graph, a speedscope JSON document of the sampled kind, or a Sample Process text report (its call
// graph) brought from a Mac. Stateless and thread-safe; any file is refused cleanly, within fixed bounds of
// time and memory, never half-read.

#include "exchange/imported_profile.hpp"

#include <cstddef>
#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace pv {

// Every refusal of the importer; what() is the message the user reads.
class ProfileImportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace ProfileImporter {

inline constexpr std::size_t maximumBytes = 8'388'608;

// Opens, checks and reads the file, then parses it. Throws ProfileImportError, or a std::system_error
// carrying the system's own text when the read call itself fails. Never blocks on a named pipe.
ImportedProfile read(const std::filesystem::path& path);

// The same from bytes already in memory, the format told by the content: speedscope JSON when the text,
// trimmed, begins with "{", perf script text when its first line is a sample's header, else a Sample
// Process report (which refuses a text without its call graph). Throws ProfileImportError.
ImportedProfile parse(std::string_view bytes);

} // namespace ProfileImporter

} // namespace pv
