#include "calendar/EraTable.h"
namespace zongpu::calendar {
const PackedTable eraTable{};
}
