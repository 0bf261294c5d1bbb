#include "explore/session_host.h"

#include <algorithm>

#include "explore/command_channels.h"
#include "explore/run_ahead.h"
#include "run/interrupts.h"

namespace retrace {

SessionHost::SessionHost(std::unique_ptr<SeekEngine> engine, SessionFrontEnd& front_end, CommandChannels* channels,
                         std::function<void()> on_done)
    : engine_(std::move(engine)), front_(front_end), channels_(channels), on_done_(std::move(on_done)) {
  thread_ = start_unsignalled([this] { run(); });
  if (channels_ != nullptr) reader_ = start_unsignalled([this] { read_channels(); });
}

SessionHost::~SessionHost() { stop(); }

void SessionHost::begin(const SessionSettings& settings, Clock::time_point now) {
  {
    std::lock_guard lock(mutex_);
    settings_ = settings;
    begin_at_ = now;
    begun_ = true;
  }
  changed_.notify_one();
}

void SessionHost::post(Task task) {
  {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
  }
  changed_.notify_one();
}

bool SessionHost::done() const {
  std::lock_guard lock(mutex_);
  return done_;
}

int SessionHost::exit_status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void SessionHost::stop() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_one();
  if (channels_ != nullptr) channels_->wake();
  if (thread_.joinable()) thread_.join();
  if (reader_.joinable()) reader_.join();
}

void SessionHost::read_channels() {
  // Each event becomes a task with the time it came.
  std::vector<ChannelEvent> events;
  for (;;) {
    {
      std::lock_guard lock(mutex_);
      if (stop_) return;
    }
    events.clear();
    const bool open = channels_->wait(-1, events);
    for (ChannelEvent& e : events) {
      post([e = std::move(e)](ExploreSession& session) {
        switch (e.kind) {
          case ChannelEvent::Kind::opened: session.open_source(e.source, e.text, e.source_kind, e.at); break;
          case ChannelEvent::Kind::bytes: session.feed(e.source, e.text, e.at); break;
          case ChannelEvent::Kind::ended: session.end_source(e.source, e.at); break;
        }
      });
    }
    if (!open) return;
  }
}

void SessionHost::run() {
  std::unique_lock lock(mutex_);
  // Until the front end has opened: nothing to show yet, all the time to
  // run ahead, so that a jump far ahead right after opening finds the way done.
  while (!stop_ && !begun_) {
    if (engine_->prepared()) {
      changed_.wait(lock, [&] { return stop_ || begun_; });
      continue;
    }
    lock.unlock();
    engine_->prepare(prepare_slice);
    lock.lock();
  }
  if (stop_) return;
  session_ = std::make_unique<ExploreSession>(std::move(engine_), settings_, front_, begin_at_);
  std::vector<Task> tasks;
  for (;;) {
    if (stop_) return;
    tasks.swap(tasks_);
    lock.unlock();
    ExploreSession& session = *session_;
    for (Task& task : tasks) task(session);
    tasks.clear();
    session.run(Clock::now());
    if (session.done()) {
      lock.lock();
      done_ = true;
      status_ = session.exit_status();
      lock.unlock();
      if (on_done_) on_done_();
      lock.lock();
      changed_.wait(lock, [&] { return stop_; });
      return;
    }
    // Until something is due: run ahead in slices while nothing new comes,
    // then wait for it.
    // (No wait is longer than a second: a far-future deadline is not one
    // every condition variable takes.)
    const Clock::time_point wake = std::min(session.next_wake(Clock::now()), Clock::now() + std::chrono::seconds(1));
    while (!session.prepared()) {
      const auto spare = wake - Clock::now();
      if (spare <= prepare_margin) break;
      session.prepare(std::min<Clock::duration>(prepare_slice, spare - prepare_margin));
      std::lock_guard check(mutex_);
      if (stop_ || !tasks_.empty()) break;
    }
    lock.lock();
    status_ = session.exit_status();
    changed_.wait_until(lock, wake, [&] { return stop_ || !tasks_.empty(); });
  }
}

}  // namespace retrace
