#pragma once

// The two readers behind ProfileImporter::parse, for the importer, its tests and its fuzzing harnesses.
// Both take input already capped at ProfileImporter::maximumBytes and, for the text reader, valid UTF-8;
// both throw ProfileImportError. The returned profile has no id yet.

#include "exchange/imported_profile.hpp"

#include <string_view>

namespace pv::profile_readers {

ImportedProfile speedscope(std::string_view json);
ImportedProfile sampleProcess(std::string_view text);

} // namespace pv::profile_readers
