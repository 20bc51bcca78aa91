// Settings written to a real full disk and under a file-size limit: the
// write fails with its message, the old file stays as it was and nothing
// is left beside it. Each case runs in a child process, which may mount a
// small file system of its own (in a mount namespace that ends with it) or
// limit the size of the files it writes. Native only (the win32 build has
// no such calls).
#ifndef _WIN32
#include <fcntl.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "duoleaf/forms/IniFiles.h"
#include "duoleaf/forms/SysUtils.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// Runs body in a child process; its answer ("" when all held) comes back
// through a pipe.
std::string InChild(const std::function<std::string()>& body) {
    int fd[2];
    if (pipe(fd) != 0) return "no pipe";
    pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        std::string r;
        try {
            r = body();
        } catch (const std::exception& e) {
            r = std::string("unexpected exception: ") + e.what();
        }
        if (!r.empty() && write(fd[1], r.data(), r.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fd[1]);
    std::string r;
    char buf[512];
    ssize_t n;
    while ((n = read(fd[0], buf, sizeof buf)) > 0)
        r.append(buf, static_cast<size_t>(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status))
        return "the child died (signal " + std::to_string(WTERMSIG(status)) + ")";
    return r;
}

// The write must fail with the message and change nothing on the disk.
std::string FailingWriteChangesNothing(const std::string& ini, const std::string& value) {
    std::string dir = fs::path(ini).parent_path().string();
    std::vector<std::string> before;
    for (const auto& e : fs::directory_iterator(dir))
        before.push_back(e.path().filename().string());
    std::string old = ReadAll(ini);
    try {
        TIniFile(ini).WriteString("Settings", "BookOwner", value);
        return "the write did not fail";
    } catch (const Exception& e) {
        if (e.what() != "Unable to write to " + ini) return std::string("message: ") + e.what();
    }
    if (ReadAll(ini) != old) return "the old file changed";
    std::vector<std::string> after;
    for (const auto& e : fs::directory_iterator(dir))
        after.push_back(e.path().filename().string());
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) return "files came or went beside the settings";
    return "";
}

const std::string kOld = "[EbookF]\r\nState=0\r\nLeft=192\r\nTop=121\r\nWidth=696\r\nHeight=480\r\n"
                         "\r\n[Settings]\r\nPageMode=0\r\nBookOwner=" +
                         std::string(3000, 'a') + "\r\n";

} // namespace

TEST(IniFilesPosix, AFullDiskKeepsTheOldFile) {
    TTempFolder folder("forms_ini_fulldisk");
    const std::string dir = folder.Path().string();
    std::string r = InChild([&]() -> std::string {
        if (unshare(CLONE_NEWNS) != 0)
            return std::string("skip: no mount namespace: ") + std::strerror(errno);
        mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=16k") != 0)
            return std::string("skip: cannot mount a file system: ") + std::strerror(errno);
        std::string ini = dir + "/Book.ini";
        std::ofstream(ini, std::ios::binary) << kOld;
        // Fill what is left of the disk.
        int filler = open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        char block[4096] = {};
        while (write(filler, block, sizeof block) > 0) {
        }
        while (write(filler, block, 1) > 0) {
        }
        close(filler);
        std::string why = FailingWriteChangesNothing(ini, std::string(6000, 'b'));
        if (!why.empty()) return why;
        // With room again the same write goes through.
        fs::remove(dir + "/filler");
        TIniFile(ini).WriteString("Settings", "BookOwner", std::string(6000, 'b'));
        if (TIniFile(ini).ReadString("Settings", "BookOwner", "") != std::string(2047, 'b'))
            return "the write with room did not arrive";
        if (TIniFile(ini).ReadInteger("EbookF", "Height", 0) != 480) return "other keys lost";
        umount(dir.c_str());
        return "";
    });
    if (r.rfind("skip: ", 0) == 0) GTEST_SKIP() << r;
    EXPECT_EQ(r, "");
}

TEST(IniFilesPosix, AFileSizeLimitKeepsTheOldFile) {
    TTempFolder folder("forms_ini_fsize");
    const std::string dir = folder.Path().string();
    std::string ini = dir + "/Book.ini";
    const std::string value(4000, 'b');
    const size_t newSize = kOld.size() - 3000 + value.size();
    // Limits below, at and above the old file's size, up to one byte short
    // of the new file.
    for (size_t limit : {size_t{0}, size_t{1}, size_t{100}, kOld.size() - 1, kOld.size(),
                         kOld.size() + 1, newSize - 1}) {
        std::ofstream(ini, std::ios::binary | std::ios::trunc) << kOld;
        std::string r = InChild([&]() -> std::string {
            signal(SIGXFSZ, SIG_IGN);
            rlimit l{static_cast<rlim_t>(limit), static_cast<rlim_t>(limit)};
            if (setrlimit(RLIMIT_FSIZE, &l) != 0) return "no limit";
            return FailingWriteChangesNothing(ini, value);
        });
        EXPECT_EQ(r, "") << "limit " << limit;
    }
    // The new file's own size is enough.
    std::string r = InChild([&]() -> std::string {
        signal(SIGXFSZ, SIG_IGN);
        rlimit l{static_cast<rlim_t>(newSize), static_cast<rlim_t>(newSize)};
        if (setrlimit(RLIMIT_FSIZE, &l) != 0) return "no limit";
        TIniFile(ini).WriteString("Settings", "BookOwner", value);
        return "";
    });
    EXPECT_EQ(r, "");
    EXPECT_EQ(ReadAll(ini).size(), newSize);
    EXPECT_EQ(TIniFile(ini).ReadString("Settings", "BookOwner", ""), std::string(2047, 'b'));
}
#endif
