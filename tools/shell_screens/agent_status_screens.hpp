#pragma once

#include <QDir>

// Writes the agent hook set-up sheet's screenshots into `folder`; false when one could not be written.
bool agentHookSheetScreens(const QDir& folder);
