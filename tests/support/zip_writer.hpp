#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qltest {

// Writes zip archives byte by byte, stored without compression, so tests can make archives
// that no packer would: names with "..", absolute names, duplicates, device and fifo entries.
// Every entry carries Unix mode bits (type and permissions) and a UTF-8 name.
class ZipWriter {
public:
    static constexpr uint32_t kFile = 0100644;
    static constexpr uint32_t kExecutable = 0100755;
    static constexpr uint32_t kFolder = 0040755;
    static constexpr uint32_t kLink = 0120777;
    static constexpr uint32_t kCharDevice = 0020644;
    static constexpr uint32_t kBlockDevice = 0060644;
    static constexpr uint32_t kFifo = 0010644;
    static constexpr uint32_t kSocket = 0140644;

    // A link's data is its text; a folder's name should end with "/".
    void add(const std::string& name, const std::string& data, uint32_t mode = kFile);
    void file(const std::string& name, const std::string& data) { add(name, data, kFile); }
    void folder(const std::string& name) { add(name, "", kFolder); }
    void link(const std::string& name, const std::string& target) { add(name, target, kLink); }

    std::string bytes() const;

private:
    struct Entry {
        std::string name;
        std::string data;
        uint32_t mode;
    };
    std::vector<Entry> entries_;
};

uint32_t crc32(const std::string& data);

}  // namespace qltest
