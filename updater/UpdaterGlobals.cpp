#include "updater/UpdaterGlobals.h"

namespace
{

std::unique_ptr<UpdaterGlobals>& globalsHolder()
{
    static std::unique_ptr<UpdaterGlobals> holder;
    return holder;
}

} // namespace

UpdaterGlobals& updaterGlobals()
{
    return *globalsHolder();
}

void initUpdaterGlobals()
{
    globalsHolder() = std::make_unique<UpdaterGlobals>();
}

void freeUpdaterGlobals()
{
    auto& holder = globalsHolder();
    if (!holder)
        return;
    if (holder->downloader)
        holder->downloader->stopDownloadTask();
    holder.reset();
}
