#include "live/table/process_row_positions.hpp"

#include <algorithm>

namespace pv {

void ProcessRowPositions::clear(std::size_t count) {
    // At most half full, so a probe ends after a few slots.
    std::size_t size = 16;
    while (size < 2 * count) size *= 2;
    if (slots_.size() < size) slots_.resize(size);
    std::fill(slots_.begin(), slots_.end(), Slot{});
    mask_ = slots_.size() - 1;
}

std::size_t ProcessRowPositions::slotOf(const ProcessIdentity& id) const {
    // Process ids come in runs and start times share their high bits: multiply both in, then fold the high
    // bits down so the mask sees all of them.
    std::uint64_t h = static_cast<std::uint64_t>(static_cast<std::uint32_t>(id.pid)) * 0x9e3779b97f4a7c15ULL;
    h ^= id.started * 0xc2b2ae3d27d4eb4fULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & mask_;
}

void ProcessRowPositions::set(const ProcessIdentity& id, Position position) {
    for (std::size_t at = slotOf(id);; at = (at + 1) & mask_) {
        Slot& slot = slots_[at];
        if (!slot.used || slot.id == id) {
            slot = Slot{id, position, true};
            return;
        }
    }
}

const ProcessRowPositions::Position* ProcessRowPositions::find(const ProcessIdentity& id) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = slotOf(id);; at = (at + 1) & mask_) {
        const Slot& slot = slots_[at];
        if (!slot.used) return nullptr;
        if (slot.id == id) return &slot.position;
    }
}

} // namespace pv
