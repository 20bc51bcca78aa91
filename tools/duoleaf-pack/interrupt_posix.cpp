// interrupt over POSIX signals (see interrupt.h).
#include "tools/duoleaf-pack/interrupt.h"

#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

const int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

// Read by the handler, so written only while the signals are blocked.
char g_path[PATH_MAX + 1];
volatile sig_atomic_t g_armed = 0;

void OnSignal(int sig) {
    if (g_armed) unlink(g_path);
    // The default action, once the handler returns: the usual exit status.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    raise(sig);
}

class TSignalsBlocked {
  public:
    TSignalsBlocked() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : kSignals)
            sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old_);
    }
    ~TSignalsBlocked() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

  private:
    sigset_t old_;
};

} // namespace

void HandleInterrupts() {
    std::signal(SIGXFSZ, SIG_IGN);
    for (int s : kSignals) {
        struct sigaction now {};
        if (sigaction(s, nullptr, &now) != 0 || now.sa_handler == SIG_IGN) continue;
        struct sigaction on {};
        on.sa_handler = OnSignal;
        sigemptyset(&on.sa_mask);
        for (int other : kSignals)
            sigaddset(&on.sa_mask, other);
        sigaction(s, &on, nullptr);
    }
}

void SetInterruptCleanup(const std::string& path) {
    TSignalsBlocked blocked;
    // A longer path cannot be opened either, so there is nothing to remove.
    g_armed = 0;
    if (path.empty() || path.size() > PATH_MAX) return;
    std::memcpy(g_path, path.c_str(), path.size() + 1);
    g_armed = 1;
}

bool InterruptRequested() {
    return false;
}

void EndIfInterrupted() {}
