// Crashes on purpose: the test prefix must end such a program at once with
// its backtrace instead of waiting on a crash dialog.
#include <cstdio>

int main() {
  std::fputs("crash probe: writing through a null pointer\n", stderr);
  std::fflush(stderr);
  volatile int* nowhere = nullptr;
  *nowhere = 1;
  return 0;
}
