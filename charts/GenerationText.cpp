#include "charts/GenerationText.h"

#include "platform/db/Value.h"

namespace charts
{

std::string generationText(const std::string& sdh)
{
    return db::leadingInteger(sdh) < 10 ? "0" + sdh : sdh;
}

} // namespace charts
