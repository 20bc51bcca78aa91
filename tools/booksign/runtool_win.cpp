/*
 * Finds the program, joins its arguments into one quoted command line and runs it without a
 * console window, collecting output and errors from one pipe. The parent's write end must be
 * closed before the read loop, which ends only when no process holds one. Waiting comes last,
 * since a child facing a full pipe would never exit.
 */
#include "tools/booksign/runtool.h"

#include <windows.h>

namespace {

std::wstring Wide(const std::string& S) {
    // MultiByteToWideChar fails on a length of 0, so empty text is answered here.
    if (S.empty()) return {};
    const int N = MultiByteToWideChar(CP_UTF8, 0, S.data(), int(S.size()), nullptr, 0);
    std::wstring W(size_t(N), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, S.data(), int(S.size()), W.data(), N);
    return W;
}

// One argument quoted the way the C runtime splits a command line.
void AppendQuoted(std::wstring& Line, const std::wstring& A) {
    if (!Line.empty()) Line += L' ';
    // An empty argument must be quoted too, or it would vanish from the line.
    if (!A.empty() && A.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        Line += A;
        return;
    }
    Line += L'"';
    size_t Slashes = 0;
    for (wchar_t C : A) {
        if (C == L'\\') {
            ++Slashes;
            continue;
        }
        // Backslashes count as escapes only before a quote. There they are doubled and one more
        // escapes the quote, so one backslash and a quote become three and the quote.
        Line.append(C == L'"' ? Slashes * 2 + 1 : Slashes, L'\\');
        Slashes = 0;
        Line += C;
    }
    Line.append(Slashes * 2, L'\\');
    Line += L'"';
}

} // namespace

TToolRun RunTool(const std::string& Program, const std::vector<std::string>& Args) {
    TToolRun R;
    // The program's full path: as given, or found on PATH with ".exe".
    std::wstring Path = Wide(Program);
    wchar_t Found[MAX_PATH];
    if (SearchPathW(nullptr, Path.c_str(), L".exe", MAX_PATH, Found, nullptr) != 0)
        Path = Found;
    else if (GetFileAttributesW(Path.c_str()) == INVALID_FILE_ATTRIBUTES)
        return R;
    std::wstring Line;
    AppendQuoted(Line, Path);
    for (const std::string& A : Args)
        AppendQuoted(Line, Wide(A));

    SECURITY_ATTRIBUTES Inherit{sizeof Inherit, nullptr, TRUE};
    HANDLE ReadEnd = nullptr, WriteEnd = nullptr;
    if (!CreatePipe(&ReadEnd, &WriteEnd, &Inherit, 0)) return R;
    // Both ends were created inheritable; the child needs only the write end.
    SetHandleInformation(ReadEnd, HANDLE_FLAG_INHERIT, 0);
    HANDLE Nul = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &Inherit,
                             OPEN_EXISTING, 0, nullptr);
    STARTUPINFOW Start{};
    Start.cb = sizeof Start;
    Start.dwFlags = STARTF_USESTDHANDLES;
    Start.hStdInput = Nul;
    Start.hStdOutput = WriteEnd;
    Start.hStdError = WriteEnd;
    PROCESS_INFORMATION Process{};
    const BOOL Ok = CreateProcessW(Path.c_str(), Line.data(), nullptr, nullptr, TRUE,
                                   CREATE_NO_WINDOW, nullptr, nullptr, &Start, &Process);
    CloseHandle(WriteEnd);
    if (Nul != INVALID_HANDLE_VALUE) CloseHandle(Nul);
    if (!Ok) {
        CloseHandle(ReadEnd);
        return R;
    }
    char Buffer[4096];
    DWORD N = 0;
    while (ReadFile(ReadEnd, Buffer, sizeof Buffer, &N, nullptr) && N > 0)
        R.Output.append(Buffer, N);
    CloseHandle(ReadEnd);
    WaitForSingleObject(Process.hProcess, INFINITE);
    DWORD Code = 0;
    GetExitCodeProcess(Process.hProcess, &Code);
    CloseHandle(Process.hProcess);
    CloseHandle(Process.hThread);
    R.Started = true;
    R.ExitCode = int(Code);
    return R;
}
