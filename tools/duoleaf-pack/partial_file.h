// partial_file: how the tool writes a file so that no failure loses the
// older one.
//
// The new contents go to "<target>.partial" beside the target, through a
// stream that stops at the first short write or failed seek with the
// system's reason (a full disk, a file-size limit). Commit flushes the file
// to the disk, closes it, checking both, and renames it over the target in
// one step. Any failure, and an interrupt, removes the temporary file and
// leaves the target as it was.
#pragma once

#include "base/Classes.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

// Thrown by a write once an interrupt arrived (see interrupt.h).
struct EInterrupted {};

class TPartialFile {
  public:
    explicit TPartialFile(std::filesystem::path target);
    // Removes the temporary file unless Commit succeeded.
    ~TPartialFile();
    TPartialFile(const TPartialFile&) = delete;
    TPartialFile& operator=(const TPartialFile&) = delete;

    const std::filesystem::path& Target() const { return target_; }
    const std::filesystem::path& Partial() const { return partial_; }

    // Creates the temporary file, replacing a stale one from a killed run,
    // and returns the stream to write it through. Its Write, Seek and
    // SetSize throw EPackError("cannot write \"target\": reason") when they
    // fail, and EInterrupted once an interrupt arrived. Throws EPackError
    // when the file cannot be created: "...: the name is too long ..." when
    // the system refuses the name for its length, the system's reason
    // otherwise.
    TStream& Open();

    // Throws again what a write threw, for callers whose code in between
    // swallows exceptions (the archive component does).
    void CheckWrites() const;

    // Checks the writes, flushes the file to the disk, closes it and
    // renames it over the target. finish, when given, runs on the closed
    // temporary file just before the rename (signing it in place). Throws
    // EPackError with the system's reason when any step fails, or what
    // finish threw; the target is then unchanged.
    void Commit(const std::function<void(const std::filesystem::path& partial)>& finish = {});

  private:
    class TCheckedStream;

    std::filesystem::path target_, partial_;
    std::unique_ptr<TFileStream> file_;
    std::unique_ptr<TCheckedStream> stream_;
    bool committed_ = false;
};
