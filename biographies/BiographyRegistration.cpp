#include "biographies/BiographyRegistration.h"

namespace biographies
{

void registerBiographyWindows() {}

} // namespace biographies
