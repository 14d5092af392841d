// The command interpreter's messages, as DOS words them.
#pragma once
#include <string_view>

namespace dos::messages {

constexpr std::string_view REQUIRED_PARAMETER_MISSING = "Required parameter missing";
constexpr std::string_view INVALID_DRIVE = "Invalid drive specification";
constexpr std::string_view INVALID_DIRECTORY = "Invalid directory";
constexpr std::string_view ACCESS_DENIED = "Access denied";
constexpr std::string_view INSUFFICIENT_SPACE = "Insufficient disk space";

}  // namespace dos::messages
