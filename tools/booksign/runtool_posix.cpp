/*
 * Starts a program with its output and errors on one pipe, collects them until the pipe ends, then
 * waits for the child and turns its status into an exit code. The parent closes its own write end
 * before reading, or the end would never come. Reading comes before waiting, because a child
 * facing a full pipe would block and never exit.
 */
#include "tools/booksign/runtool.h"

#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

TToolRun RunTool(const std::string& Program, const std::vector<std::string>& Args) {
    TToolRun R;
    int Pipe[2];
    if (pipe(Pipe) != 0) return R;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 0, "/dev/null", O_RDONLY, 0);
    // The child carries these actions out in order, so the pipe is copied to 1 and 2 before its
    // original ends are closed.
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 1);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[1], 2);
    posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
    posix_spawn_file_actions_addclose(&Actions, Pipe[1]);
    std::vector<char*> Argv;
    Argv.reserve(Args.size() + 2);
    Argv.push_back(const_cast<char*>(Program.c_str()));
    for (const std::string& A : Args)
        Argv.push_back(const_cast<char*>(A.c_str()));
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    const int Spawned =
        posix_spawnp(&Pid, Program.c_str(), &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    close(Pipe[1]);
    if (Spawned != 0) {
        close(Pipe[0]);
        return R;
    }
    char Buffer[4096];
    for (;;) {
        const ssize_t N = read(Pipe[0], Buffer, sizeof Buffer);
        if (N > 0) {
            R.Output.append(Buffer, size_t(N));
        } else if (N == 0 || errno != EINTR) {
            break;
        }
    }
    close(Pipe[0]);
    int Status = 0;
    while (waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
    // The child could not run the program (posix_spawnp may report that
    // only through the exit status 127).
    if (WIFEXITED(Status) && WEXITSTATUS(Status) == 127 && R.Output.empty()) return R;
    R.Started = true;
    // A child killed by a signal gets 128 plus its number, so signal 9 gives 137.
    R.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : 128 + WTERMSIG(Status);
    return R;
}
