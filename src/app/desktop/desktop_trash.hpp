#pragma once

// The desktop's Trash (the freedesktop.org trash in the user's data folder, or the volume's own trash
// folder), as the reviewed move of a launch file uses it.

#include "audits/reviewed_access_actions.hpp"

namespace pv {

class DesktopTrash final : public Trash {
public:
    // The file's location in the Trash; nothing when it could not be moved (the desktop gives no reason).
    std::optional<std::string> moveToTrash(const std::string& path) override;
};

} // namespace pv
