// Book executables for the reader's tests, laid out by hand: some program
// bytes, then the archive (header, "EC2" members of zlib blocks or stored
// blocks, end marker) and the 4-byte offset of the archive at the end.
#pragma once

#include <windows.h>
#include <zlib.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

struct TFixtureFile {
    std::string StoredName; // the path as the building machine had it
    std::string Data;
    bool Stored = false; // blocks kept as they are instead of zlib streams
};

class TFixtureArchive {
  public:
    static std::string Archive(const std::vector<TFixtureFile>& files) {
        std::string a;
        Int(a, 4);
        a += "DUOL";
        int32_t total = 0;
        for (const auto& f : files)
            total += static_cast<int32_t>(f.Data.size());
        Int(a, total);
        Int(a, static_cast<int32_t>(files.size()));
        for (const auto& f : files) {
            Int(a, static_cast<int32_t>(f.StoredName.size()));
            a += f.StoredName;
            Int(a, 0x5A8C6000); // a DOS time, unused
            a.append("EC2\0", 4);
            for (size_t at = 0; at < f.Data.size(); at += 16384) {
                std::string piece = f.Data.substr(at, 16384);
                if (f.Stored) {
                    Int(a, -static_cast<int32_t>(piece.size()));
                    a += piece;
                    continue;
                }
                uLongf n = compressBound(static_cast<uLong>(piece.size()));
                std::string z(n, '\0');
                compress2(reinterpret_cast<Bytef*>(z.data()), &n,
                          reinterpret_cast<const Bytef*>(piece.data()),
                          static_cast<uLong>(piece.size()), 6);
                z.resize(n);
                Int(a, static_cast<int32_t>(z.size()));
                a += z;
            }
            Int(a, 0);
        }
        Int(a, 0);
        return a;
    }

    // Writes program bytes + archive + offset; an empty file list writes
    // no archive at all.
    static void WriteExe(const std::string& path, const std::vector<TFixtureFile>& files) {
        std::string exe = "MZ not really a program";
        exe.resize(600, '\x90');
        if (!files.empty()) {
            uint32_t offset = static_cast<uint32_t>(exe.size());
            exe += Archive(files);
            Int(exe, static_cast<int32_t>(offset));
        }
        std::ofstream(path, std::ios::binary) << exe;
    }

  private:
    static void Int(std::string& s, int32_t v) {
        for (int i = 0; i < 4; ++i)
            s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xFF));
    }
};

// A folder of our own for test books, with a Windows path ending in '\'.
inline std::string BookFolder(const std::string& name) {
    std::string dir = std::string(EBOOK_BINARY_DIR) + "/duoleaf-test-" + name + "/";
    for (char& c : dir)
        if (c == '/') c = '\\';
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

inline std::string ReadFileText(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}
