// Texts of the status codes, and how a code and its cause make a message.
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
        case StatusCode::kBadValue: return "bad value";
        case StatusCode::kBadRequest: return "the options cannot go together";
        case StatusCode::kBadInput: return "bad input file";
        case StatusCode::kCannotRead: return "cannot read the file";
        case StatusCode::kTooLarge: return "the file is too large";
        case StatusCode::kNoWindow: return "no window could be opened";
    }
    return "unknown failure";
}

std::string ErrnoText(int error) {
    // glibc capitalises this one message ("Too many levels..."); every other
    // cause we print reads in lower case, so this one is spelled out to match.
    if (error == ELOOP) return "too many levels of symbolic links";
    return std::strerror(error);
}

namespace {

// Whether the cause already says all that the code's text would.
bool CauseSaysItAll(StatusCode code) {
    switch (code) {
        case StatusCode::kCannotCreate:
        case StatusCode::kCannotReplace:
        case StatusCode::kResource:
        case StatusCode::kBadValue:
        case StatusCode::kBadRequest:
        case StatusCode::kBadInput:
        case StatusCode::kCannotRead:
        case StatusCode::kTooLarge:
        case StatusCode::kNoWindow:
            return true;
        default:
            return false;
    }
}

}  // namespace

Status::Status(StatusCode code, std::string detail) : code_(code) {
    if (detail.empty()) {
        message_ = StatusCodeText(code);
    } else if (CauseSaysItAll(code)) {
        message_ = std::move(detail);
    } else {
        message_ = std::string(StatusCodeText(code)) + " (" + detail + ")";
    }
}

Status Status::Said(StatusCode code, std::string message) {
    Status status;
    status.code_ = code;
    status.message_ = std::move(message);
    return status;
}

Status Status::Within(std::string_view context) const { return Said(code_, std::string(context) + ": " + message_); }

}  // namespace treesheet
