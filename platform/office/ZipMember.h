#pragma once

#include <functional>
#include <string>
#include <vector>

namespace office
{

// Replaces one deflated or stored member of a zip file (an .xlsx part) by
// `change` applied to its content, in place; the other members are copied
// byte for byte. Returns false with *error set when the file or the member
// cannot be read (zip64 archives included) or the file cannot be written; a
// failed write may leave it damaged, so callers work on a temporary file.
bool rewriteZipMember(const std::string& path, const std::string& member,
                      const std::function<std::string(const std::string&)>& change,
                      std::string* error);

// A member to replace and what becomes of its content.
struct ZipMemberChange {
    std::string member;
    std::function<std::string(const std::string&)> change;
};

// The same for several members at once, each named once, moving the others
// only once; nothing is written when one of them cannot be read.
bool rewriteZipMembers(const std::string& path, const std::vector<ZipMemberChange>& changes,
                       std::string* error);

} // namespace office
