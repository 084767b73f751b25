/*
 * Turns a configuration scan into the rows and texts of a list. rows filters by the text
 * searchText builds, then orders the matches by the column keyOf picks. The other functions word a
 * single file or the counts, with fixed words standing in when a size or date is missing.
 */
#include "audits/configuration_rows.hpp"

#include "common/date_text.hpp"
#include "common/display_format.hpp"
#include "common/text.hpp"
#include "common/text_order.hpp"

#include <algorithm>

namespace pv {

namespace {

constexpr std::string_view sizeUnavailable = "Size unavailable";
constexpr std::string_view modifiedUnavailable = "unavailable";
constexpr std::string_view separator = " · ";
constexpr std::string_view modifiedWord = "Modified ";
constexpr std::string_view shownSuffix = " shown · ";
constexpr std::string_view checkedPath = "path checked";
constexpr std::string_view checkedPaths = "paths checked";

const std::string& keyOf(const ConfigurationFile& file, ConfigurationRows::SortKey key) {
    switch (key) {
    case ConfigurationRows::SortKey::owner: return file.owner;
    case ConfigurationRows::SortKey::status: return file.status;
    case ConfigurationRows::SortKey::path: break;
    }
    return file.path;
}

} // namespace

// Joining the fields lets a search span them: "zsh user" matches a file with owner Zsh and scope
// User.
std::string ConfigurationRows::searchText(const ConfigurationFile& file) {
    return file.path + " " + file.owner + " " + file.scope + " " + file.status;
}

// Returns pointers into scan.files, so the scan must outlive the result and its vector must stay
// unchanged meanwhile.
std::vector<const ConfigurationFile*> ConfigurationRows::rows(const ConfigurationScan& scan, std::string_view search,
                                                             SortKey key, bool ascending) {
    std::vector<const ConfigurationFile*> out;
    for (const auto& file : scan.files)
        if (search.empty() || text::containsIgnoringCase(searchText(file), search)) out.push_back(&file);
    std::stable_sort(out.begin(), out.end(), [&](const ConfigurationFile* a, const ConfigurationFile* b) {
        const std::string& ka = keyOf(*a, key);
        const std::string& kb = keyOf(*b, key);
        // Ties are settled before the direction is looked at. Descending swaps the arguments
        // instead of negating the result, since a negated less-than would put equivalent keys
        // before each other and break the strict ordering std::stable_sort requires.
        if (ka == kb) return textOrderLess(a->path, b->path);
        return ascending ? textOrderLess(ka, kb) : textOrderLess(kb, ka);
    });
    return out;
}

std::string ConfigurationRows::shortenedPath(std::string_view path, std::string_view home) {
    // The slash keeps a sibling folder out: with home /home/a, /home/ab/.zshrc stays whole while
    // /home/a/.zshrc becomes ~/.zshrc.
    const std::string prefix = std::string(home) + "/";
    if (path.starts_with(prefix)) return "~" + std::string(path.substr(home.size()));
    return std::string(path);
}

std::string ConfigurationRows::sizeText(const ConfigurationFile& file) {
    if (!file.bytes) return std::string(sizeUnavailable);
    return display::byteCount(display::cappedByteCount(*file.bytes));
}

std::string ConfigurationRows::modifiedText(const ConfigurationFile& file) {
    if (!file.modified) return std::string(modifiedUnavailable);
    return date_text::mediumDateShortTime(*file.modified);
}

std::string ConfigurationRows::detailLine(const ConfigurationFile& file) {
    return file.scope + std::string(separator) + sizeText(file) + std::string(separator) + std::string(modifiedWord) +
           modifiedText(file);
}

std::string ConfigurationRows::footerLine(std::size_t shown, int checked) {
    // A negative count becomes 0 first, because the cast to unsigned would turn -1 into a huge
    // number.
    return std::to_string(shown) + std::string(shownSuffix) + display::counted(static_cast<std::uint64_t>(std::max<decltype(checked)>(checked, 0)), checkedPath, checkedPaths);
}

bool ConfigurationRows::canReveal(const ConfigurationFile& file) {
    return file.status == ConfigurationFile::statusPresent || file.status == ConfigurationFile::statusSymlink;
}

} // namespace pv
