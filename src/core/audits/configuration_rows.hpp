#pragma once

#include "audits/configuration_inventory.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pv {

// What the Configuration page lists and how: the search, the sort by column, and the texts of a file's
// detail. Pure; any thread.
struct ConfigurationRows {
    enum class SortKey { path, owner, status };

    // The text a search looks in: path, owner, scope and status joined with single spaces.
    static std::string searchText(const ConfigurationFile& file);
    // The files that match the search (empty: all), stably sorted by the key in the direction; equal keys
    // in ascending path order whichever the direction.
    static std::vector<const ConfigurationFile*> rows(const ConfigurationScan& scan, std::string_view search,
                                                      SortKey key, bool ascending);

    // "~/..." for a file below the home folder, else the full path.
    static std::string shortenedPath(std::string_view path, std::string_view home);
    // The size in the memory byte style, or "Size unavailable".
    static std::string sizeText(const ConfigurationFile& file);
    // The abbreviated date with the shortened time, or "unavailable".
    static std::string modifiedText(const ConfigurationFile& file);
    // "<scope> · <size> · Modified <date>".
    static std::string detailLine(const ConfigurationFile& file);
    // "<shown> shown · <checked> paths checked".
    static std::string footerLine(std::size_t shown, int checked);
    // Whether a file manager can be asked to show the file: it is there as a file or a link.
    static bool canReveal(const ConfigurationFile& file);
};

} // namespace pv
