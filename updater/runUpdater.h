#pragma once

// The updater program: sets up the program-wide state, shows the updater window and runs the
// message loop until it closes; the state is released on the way out. Reads no command
// line. Returns 0.
int runUpdater();
