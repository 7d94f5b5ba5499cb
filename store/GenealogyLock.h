#pragma once

#include <string>

namespace store
{

// One program per genealogy: the program holds a lock on the genealogy's
// folder (a file lock that the system drops when the program ends, a kill
// included) from the time it opens the genealogy until it opens another one
// or ends.

// Takes the lock of the genealogy, giving up the one held before; true when
// this program holds it now (also when it held it already). False, with a
// message in Chinese that names the genealogy, when another program holds it
// or the lock cannot be taken (the lock file is a folder, a link or no
// regular file, or cannot be made): the genealogy must then not be written.
bool lockGenealogy(const std::string& genealogyId, std::string* error = nullptr);

// Gives up the lock held, if any.
void unlockGenealogy();

} // namespace store
