#pragma once

#include <QDir>

// Writes the agent wall's screenshots into `folder`; false when one could not be written.
bool agentWallScreens(const QDir& folder);
