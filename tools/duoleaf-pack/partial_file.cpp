// partial_file: checked writes through a temporary file (see the header).
#include "tools/duoleaf-pack/partial_file.h"

#include "base/files.h"
#include "tools/duoleaf-pack/book_files.h"
#include "tools/duoleaf-pack/interrupt.h"

#include <cerrno>
#include <cstring>
#include <optional>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& p) {
    return "\"" + p.string() + "\"";
}

// The system's reason at the end of a stream's message or LastError
// ("write failed: No space left on device").
std::string ReasonOf(const std::string& text) {
    // Searching from the right keeps only the innermost reason of a nested message; text without
    // ": " comes back whole.
    const size_t at = text.rfind(": ");
    return at == std::string::npos ? text : text.substr(at + 2);
}

// File systems we write to take file names of at most 255 characters;
// Windows reports a longer one as a missing file, so the length is looked
// at too when the system refuses a name.
constexpr size_t kMaxFileName = 255;

} // namespace

// Failures are sticky: the first one is stored, and each later Write, Seek or SetSize throws it
// again before touching the file. Read passes straight through without that check.
class TPartialFile::TCheckedStream : public TStream {
  public:
    TCheckedStream(TFileStream& file, const fs::path& target) : file_(file), target_(target) {}

    int32_t Read(void* buffer, int32_t count) override { return file_.Read(buffer, count); }
    int32_t Write(const void* buffer, int32_t count) override {
        Go();
        const int32_t n = file_.Write(buffer, count);
        // A count of zero or less is not treated as a short write, whatever the file returns.
        if (n != count && count > 0) Fail(file_.LastError());
        return n;
    }
    int64_t Seek(int64_t offset, TSeekOrigin origin) override {
        Go();
        const int64_t p = file_.Seek(offset, origin);
        if (p < 0) Fail(file_.LastError());
        return p;
    }
    void SetSize(int64_t size) override {
        Go();
        try {
            file_.SetSize(size);
        } catch (const EStreamError& e) {
            Fail(e.what());
        }
    }

    void Check() const {
        if (interrupted_) throw EInterrupted{};
        if (failure_) throw *failure_;
    }

  private:
    void Go() {
        Check();
        if (InterruptRequested()) {
            // Recorded before the throw, so CheckWrites can still report the interrupt when the
            // code in between swallowed the exception.
            interrupted_ = true;
            throw EInterrupted{};
        }
    }
    [[noreturn]] void Fail(const std::string& why) {
        failure_ = EPackError("cannot write " + Quoted(target_) + ": " +
                              (why.empty() ? std::string("write failed") : ReasonOf(why)));
        throw *failure_;
    }

    // Both references point at members of the owning TPartialFile, which cannot be copied and
    // releases this stream before the file.
    TFileStream& file_;
    const fs::path& target_;
    std::optional<EPackError> failure_;
    bool interrupted_ = false;
};

TPartialFile::TPartialFile(fs::path target) : target_(std::move(target)) {
    partial_ = target_;
    // Appends to the whole name instead of replacing the extension: "book.exe" becomes
    // "book.exe.partial". Staying in the target's folder lets the final rename work within one
    // file system.
    partial_ += ".partial";
}

TPartialFile::~TPartialFile() {
    // The stream goes first because it refers to the file, and the file goes before the removal
    // because Windows can refuse to delete an open one.
    stream_.reset();
    file_.reset();
    if (!committed_) {
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        fs::remove(partial_, ec);
        SetInterruptCleanup("");
    }
}

TStream& TPartialFile::Open() {
    std::error_code ec;
    fs::remove(partial_, ec);
    // Registered before the file is created, so it never exists on disk without its path being
    // known to the interrupt cleanup.
    SetInterruptCleanup(partial_.string());
    try {
        file_ = std::make_unique<TFileStream>(partial_.string(), fmCreate);
    } catch (const EStreamError& e) {
        const std::string why = ReasonOf(e.what());
        // ".partial" adds 8 characters, so a 250-character target name is fine by itself but
        // reaches 258 here.
        const bool tooLong = partial_.filename().string().size() > kMaxFileName;
        if (tooLong || why == std::strerror(ENAMETOOLONG))
            throw EPackError(Quoted(target_) + ": the name is too long for the system (with the " +
                             "\".partial\" added while it is written)");
        throw EPackError(e.what());
    }
    stream_ = std::make_unique<TCheckedStream>(*file_, target_);
    return *stream_;
}

void TPartialFile::CheckWrites() const {
    if (stream_) stream_->Check();
}

// Open must have succeeded first, since file_ is used without a null check.
void TPartialFile::Commit(const std::function<void(const fs::path&)>& finish) {
    CheckWrites();
    if (InterruptRequested()) throw EInterrupted{};
    try {
        file_->FlushToDisk();
        file_->Close();
    } catch (const EStreamError& e) {
        throw EPackError("cannot write " + Quoted(target_) + ": " + ReasonOf(e.what()));
    }
    if (finish) finish(partial_);
    // Asked again because finish may have run for a while; past this point an interrupt no longer
    // stops the rename.
    if (InterruptRequested()) throw EInterrupted{};
    const std::string why = RenameOver(partial_.string(), target_.string());
    if (!why.empty()) throw EPackError("cannot write " + Quoted(target_) + ": " + why);
    // Set only after the rename succeeded; on each earlier exit the destructor still removes the
    // temporary file.
    committed_ = true;
    SetInterruptCleanup("");
}
