#pragma once

#include <cstdint>
#include <string>

// Status codes reported to a task's status routine.
enum DownloadStatusCode : int {
    kStatusSizeKnown = 3,     // the total size is known
    kStatusEnded = 4,         // the task has ended; `outcome` says how
    kStatusDataReceived = 16, // data has been received
};

enum class DownloadOutcome { Running, Complete, Failed, Stopped };

enum class DownloadError {
    None,
    HttpStatus, // the server answered with an unusable status (`httpCode`)
    Network,    // connection, time-out or protocol failure (`detail`)
    BadRange,   // a range answer that does not match the request
    Incomplete, // fewer bytes than announced
    LocalFile,  // the local file could not be created or written (`detail`)
    TooLarge,   // the file is (or announces to be) larger than the task allows
    Stalled,    // too little data within the stall time (`detail`)
};

// What a network failure was, as far as the connection tells.
enum class NetworkFailure {
    Other,        // `detail` names the library's code
    NoNetwork,    // no network interface is up, or the network is unreachable
    HostNotFound, // the server's name does not resolve
    Refused,      // the server refused the connection
    Unreachable,  // no route to the server
    TimedOut,     // the connection timed out
    Interrupted,  // the connection broke off
    Secure,       // the secure connection failed (certificate or handshake)
    BadAddress,   // the address is malformed or of another protocol
};

// What a status report carries. `total` is -1 while the size is unknown.
struct DownloadReport {
    DownloadOutcome outcome = DownloadOutcome::Running;
    DownloadError error = DownloadError::None;
    long httpCode = 0;
    NetworkFailure network = NetworkFailure::Other; // with DownloadError::Network
    int systemError = 0; // errno of a LocalFile error or of a network failure, 0 when none
    std::string detail;  // for logs
    std::int64_t total = -1;
    std::int64_t received = 0;
};
