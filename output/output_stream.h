// A byte sink the PNG writer encodes into: a file being written, or memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace treesheet {

class OutputStream {
public:
    virtual ~OutputStream() = default;
    // Each returns false when the bytes could not be taken; LastError then says why.
    virtual bool Write(const void* data, std::size_t size) = 0;
    virtual bool Flush() = 0;
    virtual std::string LastError() const { return {}; }
};

class MemoryStream : public OutputStream {
public:
    bool Write(const void* data, std::size_t size) override {
        const auto* bytes = static_cast<const unsigned char*>(data);
        buffer.insert(buffer.end(), bytes, bytes + size);
        return true;
    }
    bool Flush() override { return true; }

    std::vector<unsigned char> buffer;
};

}  // namespace treesheet
