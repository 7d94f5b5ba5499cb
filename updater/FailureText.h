#pragma once

#include "updater/DownloadReport.h"

#include <string>

// The kind of a failed connection from libcurl's result code, the system error of the
// connection (0 when none) and whether any network interface besides loopback is up.
NetworkFailure classifyNetworkFailure(int curlCode, int systemError, bool networkUp);

// True when a network interface other than loopback is up and has an address.
bool anyNetworkUp();

// A system error (errno) in words, for the status line: "磁盘已满", "没有权限", ...
std::string systemErrorText(int systemError);

// What failed, in words, for the status line; `stallMs` is the stall time in force.
std::string failureText(const DownloadReport& report, int stallMs);
