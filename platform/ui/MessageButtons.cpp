#include "platform/ui/MessageButtons.h"

namespace ui {

QStringList messageButtonCaptions(int flags)
{
    switch (flags & 0x0F) {
    case 1:
        return {QStringLiteral("确定"), QStringLiteral("取消")};
    case 2:
        return {QStringLiteral("中止"), QStringLiteral("重试"), QStringLiteral("忽略")};
    case 3:
        return {QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    case 4:
        return {QStringLiteral("是"), QStringLiteral("否")};
    case 5:
        return {QStringLiteral("重试"), QStringLiteral("取消")};
    default:
        return {QStringLiteral("确定")};
    }
}

int messageEscapeIndex(int flags)
{
    switch (flags & 0x0F) {
    case 1:
    case 4:
    case 5:
        return 1;
    case 2:
        return 0;
    case 3:
        return 2;
    default:
        return 0;
    }
}

int messageIcon(int flags)
{
    return flags & 0x70;
}

} // namespace ui
