// Signing through osslsigncode and reading its verdicts.
#include "tools/booksign/booksign.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "base/ascii.h"
#include "tools/booksign/runtool.h"
#include "tools/peimage/peimage.h"

namespace {

// Opening the file tests more than its presence: a file this user may not read fails as well. An
// empty file passes.
bool Readable(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    return bool(In);
}

std::string Missing(const std::string& Signer) {
    return "cannot run \"" + Signer +
           "\" (install osslsigncode, e.g. the Debian package osslsigncode, or put it on PATH)";
}

// What went wrong, from the tool's output: a digest that does not match
// (the file changed after signing), an untrusted certificate chain, a
// signature that does not decode (OpenSSL's "pid:error:code:library:
// function:reason:file:line:" lines give the reason), else the first line
// that reports an error. For a failed signing that line comes first: it
// names the certificate or password that would not do.
std::string Why(const std::string& Output, bool Signing = false) {
    // One pass keeps the first line of each kind, and the choice is made only afterwards, since
    // the most telling line may come late in the output.
    std::istringstream In(Output);
    std::string Line, Chain, OpenSsl, First;
    bool Mismatch = false;
    while (std::getline(In, Line)) {
        // getline stops at the line feed, so output with Windows line ends would carry the
        // carriage return into the message.
        if (!Line.empty() && Line.back() == '\r') Line.pop_back();
        const size_t Start = Line.find_first_not_of(" \t");
        if (Start == std::string::npos) continue;
        Line.erase(0, Start);
        // Searches use the lower-case copy, while messages are cut from Line and keep the tool's
        // own spelling. The prefix "error: " has 7 characters, hence substr(7).
        const std::string L = LowerCaseAscii(Line);
        if (L.find("mismatch") != std::string::npos) Mismatch = true;
        if (L.rfind("error: ", 0) == 0 && Chain.empty()) Chain = Line.substr(7);
        if (L.find(":error:") != std::string::npos && OpenSsl.empty()) {
            std::vector<std::string> Fields;
            std::istringstream F(Line);
            for (std::string Field; std::getline(F, Field, ':');)
                Fields.push_back(Field);
            // Counting from 0, the reason is field 5, after pid, "error", code, library and
            // function. An empty field between two colons still counts, so a missing function name
            // does not shift it.
            if (Fields.size() > 5) OpenSsl = Fields[5];
        }
        if (First.empty() &&
            (L.find("failed to") != std::string::npos || L.find("unable to") != std::string::npos ||
             L.find("invalid") != std::string::npos))
            First = Line;
    }
    if (Mismatch) return "the file was changed after it was signed (its digest does not match)";
    // A check prefers the chain or OpenSSL reason to this line. With both "Error: self signed
    // certificate" and a "failed to" line in the output, it reports the certificate, while a
    // failed signing reports the "failed to" line.
    if (!First.empty() && (Signing || (OpenSsl.empty() && Chain.empty()))) return First;
    if (Signing) return OpenSsl.empty() ? "osslsigncode gave no reason" : OpenSsl;
    if (!Chain.empty()) return "the certificate is not trusted: " + Chain;
    if (!OpenSsl.empty()) return "the signature is damaged: " + OpenSsl;
    return First.empty() ? "osslsigncode gave no reason" : First;
}

} // namespace

std::string SignerProgram(const std::filesystem::path& ToolFolder) {
#ifdef _WIN32
    const char* Name = "osslsigncode.exe";
#else
    const char* Name = "osslsigncode";
#endif
    std::error_code E;
    // Without the test for an empty folder, the bare name would be looked up in the current
    // directory. With the error code argument, a folder that cannot be examined counts as no match
    // instead of throwing.
    if (!ToolFolder.empty() && std::filesystem::is_regular_file(ToolFolder / Name, E))
        return (ToolFolder / Name).string();
    return "osslsigncode";
}

void SignFile(const std::string& In, const std::string& Out, const TSignOptions& O) {
    // The files and the address are checked before anything runs or is deleted, so a bad option
    // leaves an older Out in place and the message names the option at fault.
    if (!Readable(O.Certificate))
        throw ESignError("cannot read the certificate \"" + O.Certificate + "\"");
    if (!O.PasswordFile.empty() && !Readable(O.PasswordFile))
        throw ESignError("cannot read the password file \"" + O.PasswordFile + "\"");
    if (!O.TimestampUrl.empty()) {
        const std::string U = LowerCaseAscii(O.TimestampUrl);
        if (U.rfind("http://", 0) != 0 && U.rfind("https://", 0) != 0)
            throw ESignError("the timestamp server \"" + O.TimestampUrl +
                             "\" is no http:// or https:// address");
    }
    std::vector<std::string> Args = {"sign", "-pkcs12", O.Certificate, "-h", "sha256"};
    if (!O.PasswordFile.empty()) {
        Args.emplace_back("-readpass");
        Args.push_back(O.PasswordFile);
    }
    if (!O.TimestampUrl.empty()) {
        Args.emplace_back("-ts");
        Args.push_back(O.TimestampUrl);
    }
    Args.insert(Args.end(), {"-in", In, "-out", Out});
    // Success is judged partly by Out being there afterwards, so a leftover from an earlier run
    // must go first. In must be a different path, or it would be deleted here.
    std::remove(Out.c_str());
    const TToolRun R = RunTool(O.Signer, Args);
    if (!R.Started) throw ESignError(Missing(O.Signer));
    // An exit code of 0 is not enough: Out must also exist. On failure, a half-written file is
    // removed before the throw.
    if (R.ExitCode != 0 || !Readable(Out)) {
        std::remove(Out.c_str());
        throw ESignError("signing failed: " + Why(R.Output, true));
    }
}

TSignatureCheck CheckSignature(const std::string& Path, const std::string& TrustFile,
                               const std::string& Signer) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw ESignError("cannot read \"" + Path + "\"");
    // The extra parentheses keep this from being parsed as a function declaration.
    std::vector<uint8_t> Bytes((std::istreambuf_iterator<char>(In)),
                               std::istreambuf_iterator<char>());
    TSignatureCheck C;
    try {
        C.Signed = TPeImage(std::move(Bytes)).IsSigned();
    } catch (const EPeError& E) {
        // A file that is not a readable executable is no exception for the caller: it comes back
        // as unsigned, with the parser's message as the reason.
        C.Reason = E.what();
        return C;
    }
    if (!C.Signed) return C;
    std::vector<std::string> Args = {"verify"};
    if (!TrustFile.empty()) {
        if (!Readable(TrustFile)) throw ESignError("cannot read \"" + TrustFile + "\"");
        Args.insert(Args.end(), {"-CAfile", TrustFile});
    }
    Args.insert(Args.end(), {"-in", Path});
    const TToolRun R = RunTool(Signer, Args);
    if (!R.Started) {
        // A missing tool is reported, not thrown: Signed stays true while Checked and Valid stay
        // false.
        C.Reason = Missing(Signer) + ", so the signature is not checked";
        return C;
    }
    C.Checked = true;
    // The exit code alone decides; the output is only searched for a reason.
    C.Valid = R.ExitCode == 0;
    if (!C.Valid) C.Reason = Why(R.Output);
    return C;
}
