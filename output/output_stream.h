// A byte sink the PNG writer encodes into: a file being written, or memory.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace treesheet {

// How much text a metadata writer gathers before handing it to its stream:
// few enough writes for a file of a hundred thousand frames, little memory.
inline constexpr std::size_t kStreamChunk = std::size_t{1} << 16;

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
