#include "calendar/CorrectionTables.h"
namespace zongpu::calendar {
const PackedTable newMoonCorrections{};
const PackedTable solarTermCorrections{};
}
