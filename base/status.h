// The one way a failure crosses a folder: a code, paired with a fixed text as
// C libraries pair an error enum with a text function, and the message that
// says what went wrong. Callers branch on the code, never on the text.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace treesheet {

enum class StatusCode {
    kOk = 0,
    // Writing the outputs.
    kCannotCreate,     // the file could not be created or opened
    kStreamWrite,      // bytes were refused part-way ("Error writing to stream")
    kCannotReplace,    // the finished file could not be put in place
    kEncode,           // the encoder reported an error
    kNoMemory,         // memory ran out
    kResource,         // the system refused a resource (a thread, say)
    kCannotDescribe,   // the metadata format has no way to say what the sheet holds
    kInternal,         // a program fault: the run did not go as planned
    // Reading what the user gives.
    kBadValue,         // a value of the command line is refused
    kBadRequest,       // the options together ask for what cannot be done
    kBadInput,         // an input file (style, palette, tree list) holds what is not accepted
    kCannotRead,       // an input file could not be read
    kTooLarge,         // an input file is larger than its kind may be
    // Showing.
    kNoWindow,         // no window could be opened
};

// The fixed text of a code: "Error writing to stream" for kStreamWrite.
const char* StatusCodeText(StatusCode code);

// The system's text for an errno value, as the causes in messages read.
std::string ErrnoText(int error);

class Status {
public:
    Status() = default;
    // A failure and its cause (usually the system's). The message is the
    // code's text and the cause, "Error writing to stream (No space left on
    // device)", or the cause alone for codes whose text adds nothing (the
    // readers of input give whole lines: "s.toml:2:5: ...").
    Status(StatusCode code, std::string detail);

    static Status Ok() { return {}; }
    // A failure told in a message of its own, taken as it is.
    static Status Said(StatusCode code, std::string message);

    bool ok() const { return code_ == StatusCode::kOk; }
    explicit operator bool() const { return ok(); }
    StatusCode code() const { return code_; }
    const std::string& Message() const { return message_; }

    // The same failure within what was being done: "cannot write x.png:
    // Permission denied". The code stays.
    Status Within(std::string_view context) const;

private:
    StatusCode code_ = StatusCode::kOk;
    std::string message_ = StatusCodeText(StatusCode::kOk);
};

}  // namespace treesheet
