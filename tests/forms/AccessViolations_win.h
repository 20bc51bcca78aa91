// The access-violation watch of the win32 test program (see
// AccessViolations_win_test.cpp): every access violation fails the test
// it happens in, also one the window system swallows.
#pragma once

// Access violations seen since the program started.
long AccessViolationsSeen();
// Lets the running test cause n access violations on purpose.
void ForgiveAccessViolations(long n);
