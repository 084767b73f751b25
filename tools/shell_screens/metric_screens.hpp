#pragma once

class QDir;

// Writes the metric tiles, the Memory page's chart after five minutes of passes and each top-contributor
// popover into `folder`; false when a file could not be written.
bool drawMetricScreens(const QDir& folder);
