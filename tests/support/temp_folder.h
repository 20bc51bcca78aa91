// A fresh folder of a test's own under the system's temporary folder,
// removed with its contents when the object goes. Its name is random and
// made only where nothing is, so tests running at the same time (other
// areas, other builds, other people's runs) never share one.
#pragma once

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

class TTempFolder {
  public:
    explicit TTempFolder(std::string_view prefix = "ebook-test") {
        const std::filesystem::path temp = std::filesystem::temp_directory_path();
        static std::mt19937_64 random(
            std::random_device{}() ^
            static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
        for (int tries = 0; tries < 100; ++tries) {
            path_ = temp / (std::string(prefix) + "-" + std::to_string(random()));
            std::error_code ec;
            if (std::filesystem::create_directory(path_, ec)) return;
        }
        throw std::runtime_error("cannot make a temporary folder in " + temp.string());
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Writes a file (creating its folder) and returns its path.
    std::filesystem::path Write(const std::string& name, const std::string& contents) const {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << contents;
        return p;
    }

  private:
    std::filesystem::path path_;
};

// The whole file, or "" when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
