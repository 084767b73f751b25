#pragma once

// Reads a sampled stack profile that the user picked: a Sample Process text report (its call graph) or a
// speedscope JSON document of the sampled kind. Stateless and thread-safe; any file is refused cleanly,
// within fixed bounds of time and memory, never half-read.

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

// The same from bytes already in memory: speedscope JSON when the text, trimmed, begins with "{", else a
// Sample Process report. Throws ProfileImportError.
ImportedProfile parse(std::string_view bytes);

} // namespace ProfileImporter

} // namespace pv
