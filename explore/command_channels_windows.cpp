// Explore mode's command channels on Windows (explore/command_channels.h):
// a thread a source, blocking in ReadFile, hands what it reads to wait()
// through a queue; the interrupt guard's pipe wakes it the same way.
#include <windows.h>
#include <io.h>

#include <condition_variable>
#include <cstdio>

#include "explore/command_channels.h"
#include "modules/wide_text.h"

namespace retrace {

namespace {

using Clock = std::chrono::steady_clock;

constexpr DWORD read_size = 4096;

}  // namespace

// What the readers and the waiter share; a reader that is still blocked
// when the channels go keeps it alive.
struct CommandChannels::Queue {
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<ChannelEvent> events;
  bool woken = false;
  bool commands_open = false;  // a reader of the command file is running
  HANDLE commands = INVALID_HANDLE_VALUE;
  bool owned = false;  // not standard input
  std::string path;
};

namespace {

void push(CommandChannels::Queue& queue, ChannelEvent event, bool ends) {
  {
    std::lock_guard lock(queue.mutex);
    queue.events.push_back(std::move(event));
    if (ends) queue.commands_open = false;
  }
  queue.changed.notify_one();
}

DWORD WINAPI read_commands(void* parameter) {
  const auto queue = *static_cast<std::shared_ptr<CommandChannels::Queue>*>(parameter);
  delete static_cast<std::shared_ptr<CommandChannels::Queue>*>(parameter);
  char buffer[read_size];
  for (;;) {
    DWORD got = 0;
    const BOOL ok = ReadFile(queue->commands, buffer, sizeof buffer, &got, nullptr);
    const auto now = Clock::now();
    if (ok != 0 && got > 0) {
      push(*queue, {ChannelEvent::Kind::bytes, CommandChannels::commands_source, SourceKind::script,
                    std::string(buffer, got), now}, false);
      continue;
    }
    // The end (a file's, or a pipe whose writer closed it), or a read that
    // failed: the lines so far are all there are.
    const DWORD error = ok != 0 ? ERROR_SUCCESS : GetLastError();
    if (error != ERROR_SUCCESS && error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF &&
        error != ERROR_OPERATION_ABORTED)
      std::fprintf(stderr, "retrace: %s: %s\n", queue->path.c_str(), system_message(error).c_str());
    push(*queue, {ChannelEvent::Kind::ended, CommandChannels::commands_source, SourceKind::script, {}, now}, true);
    return 0;
  }
}

struct WakeReader {
  std::shared_ptr<CommandChannels::Queue> queue;
  int fd;
};

DWORD WINAPI read_wakes(void* parameter) {
  const WakeReader reader = *static_cast<WakeReader*>(parameter);
  delete static_cast<WakeReader*>(parameter);
  char byte = 0;
  while (_read(reader.fd, &byte, 1) > 0) {
    {
      std::lock_guard lock(reader.queue->mutex);
      reader.queue->woken = true;
    }
    reader.queue->changed.notify_one();
  }
  return 0;
}

}  // namespace

CommandChannels::CommandChannels() : queue_(std::make_shared<Queue>()) {}

CommandChannels::~CommandChannels() {
  if (commands_thread_ != nullptr) {
    // A reader blocked on a pipe or the console is woken by cancelling its
    // read; one that cannot be is left to end with the program (it holds
    // the queue, and the handle stays open for it).
    CancelSynchronousIo(commands_thread_);
    if (WaitForSingleObject(commands_thread_, 1000) == WAIT_OBJECT_0 && queue_->owned)
      CloseHandle(queue_->commands);
    CloseHandle(commands_thread_);
  }
}

bool CommandChannels::open_commands(const std::string& path, bool /*reopen*/, std::string& error) {
  commands_path_ = path;
  Queue& queue = *queue_;
  queue.path = path == "-" ? std::string("standard input") : path;
  if (path == "-") {
    queue.commands = GetStdHandle(STD_INPUT_HANDLE);
    if (queue.commands == INVALID_HANDLE_VALUE || queue.commands == nullptr) {
      error = "standard input: " + system_message(GetLastError());
      return false;
    }
  } else {
    const std::wstring wide = wide_text(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      error = path + ": Is a directory";
      return false;
    }
    queue.commands = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                 nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (queue.commands == INVALID_HANDLE_VALUE) {
      const DWORD code = GetLastError();
      error = path + ": " +
              (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND ? std::string("No such file or directory")
                                                                            : system_message(code));
      return false;
    }
    queue.owned = true;
  }
  queue.commands_open = true;
  auto* shared = new std::shared_ptr<Queue>(queue_);
  commands_thread_ = CreateThread(nullptr, 0, read_commands, shared, 0, nullptr);
  if (commands_thread_ == nullptr) {
    delete shared;
    queue.commands_open = false;
    error = queue.path + ": " + system_message(GetLastError());
    return false;
  }
  return true;
}

bool CommandChannels::open_socket(const std::string& path, std::string& error) {
  error = path + ": --ipc is not offered on Windows";
  return false;
}

void CommandChannels::also_wake_on(int fd) {
  if (fd < 0) return;
  HANDLE thread = CreateThread(nullptr, 0, read_wakes, new WakeReader{queue_, fd}, 0, nullptr);
  if (thread != nullptr) CloseHandle(thread);  // it lasts as long as the pipe, which is kept
}

void CommandChannels::answer(SourceId source, const std::string& line) {
  if (source != commands_source) return;  // there are no clients here
  // A command file's status: standard output, a line at once.
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void CommandChannels::wake() {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->woken = true;
  }
  queue_->changed.notify_one();
}

bool CommandChannels::wait(int timeout_ms, std::vector<ChannelEvent>& events) {
  std::unique_lock lock(queue_->mutex);
  if (!announced_ && queue_->commands != INVALID_HANDLE_VALUE) {
    // The command file is a source from the start, before its first bytes.
    announced_ = true;
    events.push_back({ChannelEvent::Kind::opened, commands_source, SourceKind::script,
                      commands_path_ == "-" ? std::string("commands") : commands_path_, Clock::now()});
  }
  const auto ready = [&] { return queue_->woken || !queue_->events.empty() || !queue_->commands_open; };
  if (queue_->events.empty() && !queue_->commands_open) return false;
  if (timeout_ms < 0)
    queue_->changed.wait(lock, ready);
  else
    queue_->changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), ready);
  queue_->woken = false;
  for (ChannelEvent& event : queue_->events) events.push_back(std::move(event));
  queue_->events.clear();
  return true;
}

}  // namespace retrace
