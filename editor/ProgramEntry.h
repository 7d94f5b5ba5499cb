#pragma once

namespace editor {

// The main program: sets up the shared state, registers the exit routine,
// shows the start window and runs until no window is left. Returns 0.
int runMainProgram(int argc, char** argv);

// Creates the program-wide state, empty.
void initGlobals();

// Releases the program-wide state; runs whenever the process ends.
void releaseGlobals();

} // namespace editor
