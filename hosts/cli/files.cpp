#include "hosts/cli/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace tintara::cli {

bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& message, std::size_t maxBytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        message = std::strerror(errno);
        return false;
    }
    std::string text;
    char chunk[1 << 16];
    errno = 0;
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        if (text.size() + static_cast<std::size_t>(in.gcount()) > maxBytes) {
            message = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
            return false;
        }
        text.append(chunk, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        message = errno != 0 ? std::strerror(errno) : "read error";
        return false;
    }
    bytes = std::move(text);
    return true;
}

}  // namespace tintara::cli
