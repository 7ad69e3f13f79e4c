// Texts of the status codes.
#include "base/status.h"

#include <cerrno>
#include <cstring>

namespace treesheet {

const char* StatusCodeText(StatusCode code) {
    switch (code) {
        case StatusCode::kOk: return "done";
        case StatusCode::kCannotCreate: return "cannot create the file";
        case StatusCode::kStreamWrite: return "Error writing to stream";
        case StatusCode::kCannotReplace: return "cannot put the file in place";
        case StatusCode::kEncode: return "PNG encoding failed";
        case StatusCode::kNoMemory: return "out of memory";
        case StatusCode::kResource: return "the system refused a resource";
        case StatusCode::kCannotDescribe: return "the format cannot describe this sheet";
        case StatusCode::kInternal: return "internal error";
    }
    return "unknown failure";
}

std::string ErrnoText(int error) {
    // glibc capitalises this one message ("Too many levels..."); every other
    // cause we print reads in lower case, so this one is spelled out to match.
    if (error == ELOOP) return "too many levels of symbolic links";
    return std::strerror(error);
}

std::string Status::Message() const {
    switch (code_) {
        // The system's cause already says what went wrong.
        case StatusCode::kCannotCreate:
        case StatusCode::kCannotReplace:
        case StatusCode::kResource:
            return detail_.empty() ? StatusCodeText(code_) : detail_;
        default:
            return detail_.empty() ? std::string(StatusCodeText(code_))
                                   : std::string(StatusCodeText(code_)) + " (" + detail_ + ")";
    }
}

}  // namespace treesheet
