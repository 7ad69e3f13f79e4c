// The one way output reports failure: a code, paired with a fixed text as C
// libraries pair an error enum with a text function, and the cause (usually
// the system's) as detail. Callers branch on the code, never on the text.
#pragma once

#include <string>
#include <utility>

namespace treesheet {

enum class StatusCode {
    kOk = 0,
    kCannotCreate,     // the file could not be created or opened
    kStreamWrite,      // bytes were refused part-way ("Error writing to stream")
    kCannotReplace,    // the finished file could not be put in place
    kEncode,           // the encoder reported an error
    kNoMemory,         // memory ran out
    kResource,         // the system refused a resource (a thread, say)
    kCannotDescribe,   // the metadata format has no way to say what the sheet holds
    kInternal,         // a program fault: the run did not go as planned
};

// The fixed text of a code: "Error writing to stream" for kStreamWrite.
const char* StatusCodeText(StatusCode code);

// The system's text for an errno value, as the causes in messages read.
std::string ErrnoText(int error);

class Status {
public:
    Status() = default;
    Status(StatusCode code, std::string detail) : code_(code), detail_(std::move(detail)) {}

    static Status Ok() { return {}; }

    bool ok() const { return code_ == StatusCode::kOk; }
    explicit operator bool() const { return ok(); }
    StatusCode code() const { return code_; }
    const std::string& detail() const { return detail_; }

    // The code's text, then the detail: "Error writing to stream (No space
    // left on device)". Codes whose text adds nothing show the detail alone.
    std::string Message() const;

private:
    StatusCode code_ = StatusCode::kOk;
    std::string detail_;
};

}  // namespace treesheet
