// booksign: Authenticode signing of a finished book with osslsigncode,
// which is looked for when it is needed (a clear message when it is not
// there), and the check of a book's signature.
//
// The certificate's password is only ever named by a file, which
// osslsigncode reads itself (-readpass): it is never on a command line,
// in the environment or in anything this library reports.
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

class ESignError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The signing program to run: osslsigncode beside the tool in ToolFolder
// (shipped with it), else the one on PATH.
std::string SignerProgram(const std::filesystem::path& ToolFolder);

struct TSignOptions {
    std::string Certificate;             // a PKCS#12 file (.p12 / .pfx)
    std::string PasswordFile;            // "" for a certificate without a password
    std::string TimestampUrl;            // "" for no timestamp; else an http(s) RFC 3161 server
    std::string Signer = "osslsigncode"; // the program: a path or a name on PATH
};

// Signs the executable In into Out (a different path; an older Out is
// replaced). Throws ESignError with the reason; Out is then gone.
void SignFile(const std::string& In, const std::string& Out, const TSignOptions& Options);

struct TSignatureCheck {
    bool Signed = false;  // the file has a certificate table
    bool Checked = false; // the signing tool ran and judged the signature
    bool Valid = false;   // ... and found it intact and trusted
    std::string Reason;   // why it is not valid, or why it was not checked
};

// Whether Path is signed and whether its signature checks. TrustFile, when
// given, names certificates (PEM) to trust besides the system's (for a
// publisher's own test certificate). Throws ESignError for a file that
// cannot be read.
TSignatureCheck CheckSignature(const std::string& Path, const std::string& TrustFile = "",
                               const std::string& Signer = "osslsigncode");
