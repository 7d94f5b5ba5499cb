#pragma once

namespace editor
{

// The main program: sets up the shared state, registers the exit routine,
// registers the windows of the editor and then those of registerOutputs (the
// output modules, which build on the editor), shows the start window and runs
// until no window is left. Returns 0.
int runMainProgram(int argc, char** argv, void (*registerOutputs)() = nullptr);

// Makes the running application Chinese whatever the session's locale: the
// default locale and Qt's own texts (standard buttons, file, font and input
// dialogs). False when Qt's Chinese texts are not installed.
bool loadQtTranslations();

// Creates the program-wide state, empty.
void initGlobals();

// Releases the program-wide state; runs whenever the process ends.
void releaseGlobals();

} // namespace editor
