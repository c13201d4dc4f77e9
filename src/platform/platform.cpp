// SPDX-License-Identifier: MIT
#include "platform/platform.h"

namespace xasm {

std::string hostPath(std::string_view name)
{
    std::string out(name);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

std::string lowerCase(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

IoError::IoError(int code, std::string operation, std::string path, std::string reason)
    : std::runtime_error(operation + " " + path + ": " + reason),
      code_(code),
      operation_(std::move(operation)),
      path_(std::move(path)),
      reason_(std::move(reason))
{
}

}  // namespace xasm
