/*
 * Turns the C probe's integer answer for one process instance into a presence.
 */
#include "knowledge/process_presence.hpp"

#include "pv_process.h"

namespace pv {

ProcessPresence ProcessPresence::inspect(const ProcessIdentity& identity) {
    return fromProbeResult(pv_presence(identity.pid, identity.started));
}

} // namespace pv
