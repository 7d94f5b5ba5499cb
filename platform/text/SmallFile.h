#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace text
{

// What readSmallRegularFile found at a path.
enum class SmallFileStatus {
    Read,       // a regular file of at most the given size: content holds it
    Missing,    // nothing there
    Link,       // a symbolic link, when links are refused
    NotRegular, // a folder, a FIFO, a device, a socket
    TooLarge,   // a regular file larger than the given size
    Unreadable, // it could not be opened or read: error holds errno
};

struct SmallFile {
    SmallFileStatus status = SmallFileStatus::Missing;
    std::string content;
    bool folder = false; // NotRegular: it is a folder
    int error = 0;

    bool ok() const { return status == SmallFileStatus::Read; }
};

enum class Links { Follow, Refuse };

// Reads a regular file of at most maxBytes bytes. Never blocks (the file is
// opened without blocking and checked with fstat before any read), never
// reads much beyond maxBytes, and with Links::Refuse never opens through a
// symbolic link.
SmallFile readSmallRegularFile(const std::filesystem::path& path, std::size_t maxBytes,
                               Links links = Links::Follow);

} // namespace text
