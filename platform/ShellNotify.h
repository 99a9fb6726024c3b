// Telling running programs that the environment or the file associations changed.
#pragma once

// WM_SETTINGCHANGE with "Environment" to every top-level window, waiting at most a few seconds
// for each, so that a hung window cannot hang the caller.
void BroadcastEnvironmentChange();

// Tells the shell that file associations changed, so that icons and verbs are read again.
void NotifyAssociationsChanged();
