#pragma once

namespace pv {

// Makes libgcrypt ready for digests, once per process; safe to call from any thread and before every use.
void initialiseGcrypt();

} // namespace pv
