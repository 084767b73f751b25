#pragma once

#include <QDir>

// Writes terminal-startup*.png into `folder`: the sheet idle, while it measures, after a profiled run of a
// made-up home folder (scrolled to its evidence) and after a cancelled run.
bool investigationScreens(const QDir& folder);
