#pragma once

#include <QDir>

// Writes footer-*.png, memory-and-thermals*.png, workload-help.png and stop-history*.png into `folder`.
bool liveStatusScreens(const QDir& folder);
