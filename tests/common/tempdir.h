/*
 * Gives each test its own folder under the system temporary directory, named from a prefix and two
 * random numbers, created on construction and removed with everything in it on destruction.
 * writeBytes and readBytes move whole files as raw bytes, with no line-end translation.
 */
#pragma once
// A temporary folder for one test, removed with everything in it at the end.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

namespace gw::test {

class TempDir {
public:
    explicit TempDir(std::string_view name = "gw") {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                (std::string(name) + "-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        // The error_code overload keeps a failed removal from throwing out of the destructor; a
        // folder that cannot be removed is simply left.
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    // Copying is deleted so only one object owns the folder and removes it.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline void writeBytes(const std::filesystem::path& p, std::string_view bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace gw::test
