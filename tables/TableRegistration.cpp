#include "tables/TableRegistration.h"

namespace tables
{

void registerTableWindows() {}

} // namespace tables
