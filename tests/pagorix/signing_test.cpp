// Signing books with osslsigncode: a throw-away certificate made by
// openssl in the test, a signed book that verifies and still loads, a
// damaged signature reported, a failed signing that leaves the older
// book, a signed reader refused. Without openssl, osslsigncode or a win32
// build of reader.exe (under wine there is none of the first two) the
// tests are skipped.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "tests/pagorix/run_pack.h"
#include "tests/support/temp_folder.h"
#include "tools/booksign/booksign.h"
#include "tools/booksign/runtool.h"
#include "tools/pagorix-pack/bookfile.h"
#include "tools/pagorix-pack/commands.h"
#include "tools/pagorix-pack/toolpaths.h"

namespace {

const char* const Password = "a-Secret-w0rd";

class Signing : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* Dir : {EBOOK_BINARY_DIR, EBOOK_SOURCE_DIR "/build/win32"}) {
            const std::string P = std::string(Dir) + "/reader/app/reader.exe";
            std::error_code E;
            if (std::filesystem::is_regular_file(P, E)) Reader = P;
        }
        if (Reader.empty()) GTEST_SKIP() << "no win32 build of reader.exe";
        if (!RunTool("osslsigncode", {"--version"}).Started) GTEST_SKIP() << "no osslsigncode";
        PassFile = T.Write("password.txt", Password).string();
        Key = (T / "key.pem").string();
        Cert = (T / "cert.pem").string();
        P12 = (T / "cert.p12").string();
        const TToolRun Req =
            RunTool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", Key,
                                "-out", Cert, "-days", "2", "-subj", "/CN=Test Publisher"});
        if (!Req.Started) GTEST_SKIP() << "no openssl";
        ASSERT_EQ(Req.ExitCode, 0) << Req.Output;
        const TToolRun Export = RunTool("openssl", {"pkcs12", "-export", "-out", P12, "-inkey", Key,
                                                    "-in", Cert, "-passout", "file:" + PassFile});
        ASSERT_EQ(Export.ExitCode, 0) << Export.Output;
        Md = T.Write("book.md", "---\ntitle: Signed\n---\n# One\n\nA signed book.\n").string();
        Exe = (T / "Book.exe").string();
    }

    TTempFolder T;
    std::string Reader, PassFile, Key, Cert, P12, Md, Exe;
};

} // namespace

TEST_F(Signing, ASignedBookVerifiesAndStillLoads) {
    const TPackRun B = Pack(
        {"build", Md, "-o", Exe, "--reader", Reader, "--sign", P12, "--password-file", PassFile});
    ASSERT_EQ(B.Code, 0) << B.Err;
    EXPECT_NE(B.Out.find("signed"), std::string::npos) << B.Out;
    const TSignatureCheck C = CheckSignature(Exe, Cert);
    EXPECT_TRUE(C.Signed);
    EXPECT_TRUE(C.Valid) << C.Reason;
    // The signing tool's own verdict, and the book inside still loads.
    const TToolRun Own = RunTool("osslsigncode", {"verify", "-CAfile", Cert, "-in", Exe});
    EXPECT_EQ(Own.ExitCode, 0) << Own.Output;
    const TPackRun V = Pack({"verify", Exe, "--trust", Cert});
    EXPECT_EQ(V.Code, 0) << V.Err;
    EXPECT_NE(V.Out.find("signed, the signature checks"), std::string::npos) << V.Out;
    EXPECT_NE(V.Out.find(": ok"), std::string::npos) << V.Out;
    // Without trusting the test certificate the chain does not check.
    const TPackRun Untrusted = Pack({"verify", Exe});
    EXPECT_EQ(Untrusted.Code, 1);
    EXPECT_NE(Untrusted.Err.find("self-signed"), std::string::npos) << Untrusted.Err;
    const TPackRun I = Pack({"info", Exe});
    EXPECT_NE(I.Out.find("signed:     yes"), std::string::npos) << I.Out;
    // The password was never shown.
    for (const TPackRun* R : {&B, &V, &Untrusted, &I})
        EXPECT_EQ((R->Out + R->Err).find(Password), std::string::npos);
}

TEST_F(Signing, DamagedSignaturesAreReported) {
    ASSERT_EQ(Pack({"build", Md, "-o", Exe, "--reader", Reader, "--sign", P12, "--password-file",
                    PassFile})
                  .Code,
              0);
    const std::vector<uint8_t> Good = ReadWholeFile(Exe);
    struct TCase {
        const char* Name;
        size_t At; // the byte flipped
    };
    const TCase Cases[] = {
        {"a byte of the image", Good.size() / 3},
        {"a byte of the certificate table", Good.size() - 200},
    };
    for (const TCase& Case : Cases) {
        std::vector<uint8_t> B = Good;
        B[Case.At] ^= 0x5A;
        WriteFileDurably(Exe, B);
        const TSignatureCheck C = CheckSignature(Exe, Cert);
        EXPECT_TRUE(C.Signed) << Case.Name;
        EXPECT_TRUE(C.Checked) << Case.Name;
        EXPECT_FALSE(C.Valid) << Case.Name;
        EXPECT_FALSE(C.Reason.empty()) << Case.Name;
        const TPackRun V = Pack({"verify", Exe, "--trust", Cert});
        EXPECT_EQ(V.Code, 1) << Case.Name;
        EXPECT_NE(V.Err.find("the signature does not check"), std::string::npos)
            << Case.Name << ": " << V.Err;
    }
}

TEST_F(Signing, AFailedSigningLeavesTheOlderBook) {
    const std::string Wrong = T.Write("wrong.txt", "not the password").string();
    struct TCase {
        const char* Name;
        std::vector<std::string> Options;
        std::string Message;
    };
    const TCase Cases[] = {
        {"wrong password", {"--sign", P12, "--password-file", Wrong}, "Wrong password"},
        {"no password file",
         {"--sign", P12, "--password-file", (T / "gone.txt").string()},
         "cannot read the password file"},
        {"no certificate", {"--sign", (T / "gone.p12").string()}, "cannot read the certificate"},
        {"not a certificate", {"--sign", Md}, "cannot sign"},
        {"timestamp that is no web address",
         {"--sign", P12, "--timestamp", "file:///etc/passwd"},
         "no http:// or https:// address"},
    };
    for (const TCase& C : Cases) {
        T.Write("Book.exe", "older book");
        std::vector<std::string> Args = {"build", Md, "-o", Exe, "--reader", Reader};
        Args.insert(Args.end(), C.Options.begin(), C.Options.end());
        const TPackRun R = Pack(Args);
        EXPECT_EQ(R.Code, 2) << C.Name;
        EXPECT_NE(R.Err.find(C.Message), std::string::npos) << C.Name << ": " << R.Err;
        EXPECT_EQ(ReadAll(Exe), "older book") << C.Name;
        for (const char* Left : {".partial", ".partial.signed"})
            EXPECT_FALSE(std::filesystem::exists(Exe + Left)) << C.Name << ": " << Left;
    }
}

TEST_F(Signing, AMissingSignerIsNamed) {
    T.Write("Book.exe", "older book");
    TSignOptions O;
    O.Certificate = P12;
    O.Signer = (T / "no-such-osslsigncode").string();
    try {
        SignFile(Reader, Exe + ".out", O);
        FAIL() << "signing without the signer succeeded";
    } catch (const ESignError& E) {
        EXPECT_NE(std::string(E.what()).find("install osslsigncode"), std::string::npos)
            << E.what();
    }
    EXPECT_FALSE(std::filesystem::exists(Exe + ".out"));
}

#ifndef _WIN32
// Arguments reach the program one by one, as given: no shell reads them.
TEST(RunTool, ArgumentsOutputAndExitCode) {
    const TToolRun R = RunTool("sh", {"-c", "printf '[%s]' \"$@\"; echo to-error >&2; exit 3", "sh",
                                      "a b", "c\"d;$(echo e)", ""});
    ASSERT_TRUE(R.Started);
    EXPECT_EQ(R.ExitCode, 3);
    EXPECT_NE(R.Output.find("[a b][c\"d;$(echo e)][]"), std::string::npos) << R.Output;
    EXPECT_NE(R.Output.find("to-error"), std::string::npos) << R.Output;
    EXPECT_FALSE(RunTool("/no/such/program", {}).Started);
}
#endif

TEST_F(Signing, ASignedReaderIsRefused) {
    const std::string SignedReader = (T / "signed-reader.exe").string();
    TSignOptions O;
    O.Certificate = P12;
    O.PasswordFile = PassFile;
    SignFile(Reader, SignedReader, O);
    const TPackRun R = Pack({"build", Md, "-o", Exe, "--reader", SignedReader});
    EXPECT_EQ(R.Code, 2);
    EXPECT_NE(R.Err.find("the reader is signed"), std::string::npos) << R.Err;
    EXPECT_FALSE(std::filesystem::exists(Exe));
    EXPECT_FALSE(std::filesystem::exists(Exe + ".partial"));
}
