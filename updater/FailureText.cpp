/*
 * Turns failures into the texts of the status line. classifyNetworkFailure maps a libcurl result
 * code and the connection's errno to a NetworkFailure, using anyNetworkUp to tell a missing
 * network from a missing server. failureText picks a text for a DownloadReport's error, drawing on
 * networkText for network failures and systemErrorText for local file errors, and seconds formats
 * the stall time it names.
 */
#include "updater/FailureText.h"

#include <curl/curl.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <cerrno>
#include <cstdio>

NetworkFailure classifyNetworkFailure(int curlCode, int systemError, bool networkUp)
{
    switch (curlCode) {
    // A name that cannot be resolved means the server is unknown only while some interface is up;
    // with none up it is reported as no network.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return networkUp ? NetworkFailure::HostNotFound : NetworkFailure::NoNetwork;
    case CURLE_COULDNT_CONNECT:
        // For a failed connect the errno tells refused, unreachable and timed-out apart; an
        // unreachable host or any other errno counts as no network when no interface is up.
        switch (systemError) {
        case ECONNREFUSED:
            return NetworkFailure::Refused;
        case ENETUNREACH:
        case ENETDOWN:
            return NetworkFailure::NoNetwork;
        case EHOSTUNREACH:
            return networkUp ? NetworkFailure::Unreachable : NetworkFailure::NoNetwork;
        case ETIMEDOUT:
            return NetworkFailure::TimedOut;
        default:
            return networkUp ? NetworkFailure::Other : NetworkFailure::NoNetwork;
        }
    case CURLE_OPERATION_TIMEDOUT:
        return NetworkFailure::TimedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    // A transfer that ended short of its announced length is treated as a broken connection rather
    // than a server error.
    case CURLE_PARTIAL_FILE:
        return NetworkFailure::Interrupted;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return NetworkFailure::Secure;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return NetworkFailure::BadAddress;
    default:
        return NetworkFailure::Other;
    }
}

bool anyNetworkUp()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return true; // unknown: do not claim there is no network
    bool up = false;
    // Stops at the first interface that is up, running, not loopback and has an IPv4 or IPv6
    // address.
    for (const ifaddrs* a = list; a && !up; a = a->ifa_next) {
        const bool running = (a->ifa_flags & IFF_UP) && (a->ifa_flags & IFF_RUNNING);
        up = running && !(a->ifa_flags & IFF_LOOPBACK) && a->ifa_addr &&
             (a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6);
    }
    ::freeifaddrs(list);
    return up;
}

std::string systemErrorText(int systemError)
{
    switch (systemError) {
    case ENOSPC:
    case EDQUOT:
        return "磁盘已满";
    case EACCES:
    case EPERM:
        return "没有权限";
    case EROFS:
        return "文件夹只读";
    case ENOENT:
        return "文件或文件夹不存在";
    case ENOTDIR:
        return "路径中有一项不是文件夹";
    case EISDIR:
        return "是一个文件夹";
    case ELOOP:
        return "是符号链接";
    case EIO:
        return "读写错误";
    case ENAMETOOLONG:
        return "路径太长";
    default:
        // Any errno not listed is shown with its number, for example 28 is covered above but 5
        // would read as the EIO text.
        return "系统错误 " + std::to_string(systemError);
    }
}

namespace
{

std::string networkText(const DownloadReport& report)
{
    switch (report.network) {
    case NetworkFailure::NoNetwork:
        return "没有网络连接";
    case NetworkFailure::HostNotFound:
        return "找不到服务器";
    case NetworkFailure::Refused:
        return "服务器拒绝连接";
    case NetworkFailure::Unreachable:
        return "无法到达服务器";
    case NetworkFailure::TimedOut:
        return "连接服务器超时";
    case NetworkFailure::Interrupted:
        return "连接中断";
    case NetworkFailure::Secure:
        return "安全连接失败，无法验证服务器";
    case NetworkFailure::BadAddress:
        return "下载地址无效";
    case NetworkFailure::Other:
        // Other falls through to the generic network text below, as would any value outside the
        // listed ones.
        break;
    }
    return "网络错误";
}

// Whole seconds print without a decimal and others with one: 2000 gives "2", 1500 gives "1.5".
std::string seconds(int ms)
{
    char buffer[32];
    if (ms % 1000 == 0)
        std::snprintf(buffer, sizeof buffer, "%d", ms / 1000);
    else
        std::snprintf(buffer, sizeof buffer, "%.1f", ms / 1000.0);
    return buffer;
}

} // namespace

std::string failureText(const DownloadReport& report, int stallMs)
{
    switch (report.error) {
    case DownloadError::HttpStatus:
        if (report.httpCode == 404)
            return "服务器上没有这个文件（HTTP 404）";
        return "服务器返回错误（HTTP " + std::to_string(report.httpCode) + "）";
    case DownloadError::Network:
        return networkText(report);
    case DownloadError::BadRange:
        return "服务器的分段应答有误";
    case DownloadError::Incomplete:
        // With a known total the text carries both counts, for example 500 received of 1000.
        if (report.total >= 0)
            return "文件不完整（收到 " + std::to_string(report.received) + " 字节，应为 " +
                   std::to_string(report.total) + " 字节）";
        return "文件不完整";
    case DownloadError::LocalFile:
        return "无法写入文件（" + systemErrorText(report.systemError) + "）";
    case DownloadError::TooLarge:
        return "文件过大";
    case DownloadError::Stalled:
        // No known size and nothing received means the server never answered, so the stall is
        // worded as a connection timeout; otherwise data came but less than 1 KB within the stall
        // time.
        if (report.total < 0 && report.received == 0)
            return "连接超时，服务器 " + seconds(stallMs) + " 秒内没有应答";
        return "传输停滞，" + seconds(stallMs) + " 秒内收到的数据不足 1 KB";
    case DownloadError::None:
        break;
    }
    return "未知错误";
}
