/*
 * Sorts a path with std::filesystem before a reader opens it, and logs a refusal for anything that
 * exists but is not a regular file.
 */
#include "core/regularfile.h"

#include "core/logger.h"

#include <filesystem>

namespace
{
const char* describeType(std::filesystem::file_type type)
{
    switch (type)
    {
    case std::filesystem::file_type::directory:
        return " (a directory)";
    case std::filesystem::file_type::fifo:
        return " (a pipe)";
    case std::filesystem::file_type::block:
    case std::filesystem::file_type::character:
        return " (a device)";
    case std::filesystem::file_type::socket:
        return " (a socket)";
    default:
        return "";
    }
}
}

bool isRegularFile(const std::string& path)
{
    std::error_code error;
    // The error_code overload reports a failure as false instead of throwing.
    return std::filesystem::is_regular_file(path, error);
}

bool refuseNonRegularFile(const std::string& path)
{
    std::error_code error;
    // status follows links and does not throw here; a failed lookup yields not_found or none,
    // which pass on to the open. A directory, for instance, logs "<path>: not a regular file (a
    // directory)" and returns true.
    std::filesystem::file_type type = std::filesystem::status(path, error).type();
    // A path that names nothing (or cannot be looked at) is left to the open.
    if (type == std::filesystem::file_type::regular || type == std::filesystem::file_type::not_found ||
        type == std::filesystem::file_type::none)
        return false;
    Logger::getInstance()->logf("%s: not a regular file%s", path.c_str(), describeType(type));
    return true;
}
