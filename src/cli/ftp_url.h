#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace nubexa::cli {

// ftp://USER:PASS@HOST:PORT/PATH, with %XX escapes decoded in user, password and path;
// ftps:// for implicit TLS (port 990 by default), as curl reads them.
struct FtpUrl {
    std::string user = "anonymous";
    std::string password = "anonymous@";
    std::string host;
    std::uint16_t port = 21;
    std::string directory;  // the path's folders joined by "/", empty for the login folder
    std::string fileName;   // the path's last part
    bool implicitTls = false;
    bool userGiven = false;      // the address names a user
    bool passwordGiven = false;  // ... and a password ("USER:PASS@")

    // Names the account and server without the password (the task rows' owner).
    std::string owner() const;
};

// Empty with `error` set when the text is not such a URL naming a file.
std::optional<FtpUrl> parseFtpUrl(const std::string& text, std::string& error);

}  // namespace nubexa::cli
