// The interrupt guard on Windows: the console's control events
// (run/interrupts.h).
#include <windows.h>
#include <fcntl.h>
#include <io.h>

#include <atomic>

#include "run/interrupts.h"

namespace retrace {

namespace {

std::atomic<int> interrupt_signal{0};
std::atomic<VgaDisplay*> interrupted_display{nullptr};
// Made once and kept, as on Linux: a handler may still run as a guard goes.
int wake_pipe[2] = {-1, -1};

BOOL WINAPI on_console_event(DWORD event) {
  const int signal = event == CTRL_C_EVENT ? SIGINT : event == CTRL_BREAK_EVENT ? SIGBREAK : SIGTERM;
  interrupt_signal = signal;
  if (VgaDisplay* display = interrupted_display.load()) display->request_stop();
  if (wake_pipe[1] >= 0) {
    const char byte = 1;
    [[maybe_unused]] const int written = _write(wake_pipe[1], &byte, 1);
  }
  // The console is going: returning would end the program at once, before
  // it has removed what it had not finished writing. It ends by itself
  // (Windows gives it some seconds).
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) Sleep(INFINITE);
  return TRUE;
}

}  // namespace

InterruptGuard::InterruptGuard(VgaDisplay* display) {
  if (wake_pipe[0] < 0 && _pipe(wake_pipe, 256, _O_BINARY | _O_NOINHERIT) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  interrupt_signal = 0;
  interrupted_display = display;
  // Ctrl+C may have been turned off for this process by whoever started it
  // (a console's "start /b", CREATE_NEW_PROCESS_GROUP): this turns it on.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(on_console_event, TRUE);
}

InterruptGuard::~InterruptGuard() {
  SetConsoleCtrlHandler(on_console_event, FALSE);
  interrupted_display = nullptr;
}

int InterruptGuard::signal() const { return interrupt_signal; }

int InterruptGuard::wake_fd() const { return wake_pipe[0]; }

const char* signal_name(int signal) {
  return signal == SIGINT ? "Ctrl+C" : signal == SIGBREAK ? "Ctrl+Break" : signal == SIGTERM ? "the console closing" : "signal";
}

}  // namespace retrace
