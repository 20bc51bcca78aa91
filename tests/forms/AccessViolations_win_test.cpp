// Access violations fail the test they happen in, wherever they happen.
//
// The window system catches an exception raised inside a window procedure
// and goes on (wine does; Windows may end the program instead), so a
// use-after-free in a message handler would pass every test unseen. A
// vectored handler is called for every exception before anything can
// catch it; it counts access violations, and a test listener fails the
// running test when the count grew during it. The handler only counts
// and returns, as it may run in the middle of any code.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>

#include "tests/forms/AccessViolations_win.h"

namespace {

std::atomic<long> seen{0};
std::atomic<uintptr_t> lastAddress{0};
std::atomic<long> forgiven{0};

LONG CALLBACK Watch(EXCEPTION_POINTERS* e) {
    if (e->ExceptionRecord->ExceptionCode == EXCEPTION_ACCESS_VIOLATION) {
        lastAddress = reinterpret_cast<uintptr_t>(e->ExceptionRecord->ExceptionAddress);
        ++seen;
    }
    return EXCEPTION_CONTINUE_SEARCH;
}

class TWatch : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        outside_ += seen - counted_;
        counted_ = seen;
        forgiven = 0;
    }
    void OnTestEnd(const testing::TestInfo&) override {
        long n = seen - counted_ - forgiven;
        counted_ = seen;
        EXPECT_EQ(n, 0) << "access violation during this test, the last at 0x" << std::hex
                        << lastAddress.load();
    }
    void OnTestProgramEnd(const testing::UnitTest&) override {
        // Outside the tests (static objects, the program's own set-up) there
        // is no test to fail: the run itself fails.
        outside_ += seen - counted_;
        if (outside_ > 0) {
            std::fprintf(stderr,
                         "FAILED: %ld access violation(s) outside the tests, the last at 0x%lx\n",
                         outside_, static_cast<unsigned long>(lastAddress.load()));
            std::fflush(nullptr);
            std::_Exit(1);
        }
    }

    long counted_ = 0;
    long outside_ = 0;
};

const bool installed = [] {
    AddVectoredExceptionHandler(1, Watch);
    testing::UnitTest::GetInstance()->listeners().Append(new TWatch);
    return true;
}();

} // namespace

long AccessViolationsSeen() {
    return seen;
}

void ForgiveAccessViolations(long n) {
    forgiven += n;
}

namespace {
volatile int* faultAt = nullptr; // where the next WM_SIZE reads, when set

LRESULT CALLBACK Faulty(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_SIZE && faultAt) return *faultAt;
    return DefWindowProcA(h, msg, wp, lp);
}
} // namespace

// The watch sees a fault that the window system swallows.
TEST(AccessViolations, AFaultInAWindowProcedureIsSeen) {
    ASSERT_TRUE(installed);
    WNDCLASSA wc{};
    wc.lpfnWndProc = Faulty;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "AccessViolationsFaulty";
    RegisterClassA(&wc);
    HWND h = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr,
                             wc.hInstance, nullptr);
    ASSERT_NE(h, nullptr);
    long before = AccessViolationsSeen();
    // The resize message comes from inside the window system (as the one a
    // menu change sends), which carries on after the fault.
    faultAt = reinterpret_cast<volatile int*>(static_cast<uintptr_t>(16));
    MoveWindow(h, 0, 0, 200, 150, FALSE);
    faultAt = nullptr;
    DestroyWindow(h);
    long n = AccessViolationsSeen() - before;
    EXPECT_EQ(n, 1);
    ForgiveAccessViolations(n);
}
