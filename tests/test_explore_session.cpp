// Explore mode's session with a front end that only records what it is
// asked: the timing of command lines, their errors and the exit status, the
// clients' answers, the pictures presented, signals.
#include "session/explore_session.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "runtime/show_periods.h"

namespace retrace {
namespace {

using Clock = ExploreSession::Clock;
using namespace std::chrono_literals;

// Stands in for a window: each call is appended to a list in the order it came, for the test to
// read afterwards. A test sets `outcome` to choose how saves end and `signal` to make one pending.
struct Recorder : SessionFrontEnd {
  struct Saved {
    std::uint32_t period;
    std::string file;
    bool replace;
  };
  std::vector<Presentation> presented;
  // The period is copied at the moment of presenting. The Presentation kept in `presented` holds
  // only a pointer to its picture, so reading the period through it later need not give what was
  // shown then.
  std::vector<std::uint32_t> presented_periods;
  std::vector<Saved> saved;
  std::vector<std::string> reports;
  std::vector<std::pair<SourceId, std::string>> answers;
  std::vector<bool> fullscreen;
  std::vector<Look> looks;
  int signal = 0;
  SaveOutcome outcome{SaveOutcome::Kind::saved, ""};

  void present(const Presentation& p) override {
    presented.push_back(p);
    presented_periods.push_back(p.picture->period);
  }
  SaveOutcome save(const PeriodPicture& picture, const std::string& file, bool replace) override {
    saved.push_back({picture.period, file, replace});
    SaveOutcome o = outcome;
    // Only a successful save gets a name here; for the other kinds the text set by the test goes
    // through unchanged. An empty file name means that the command gave none, so period 2070
    // becomes retrace-2070.png.
    if (o.kind == SaveOutcome::Kind::saved) o.text = file.empty() ? "retrace-" + std::to_string(picture.period) + ".png" : file;
    return o;
  }
  void set_fullscreen(bool on) override { fullscreen.push_back(on); }
  void set_look(Look look) override { looks.push_back(look); }
  void report(const std::string& line, bool) override { reports.push_back(line); }
  void answer(SourceId source, const std::string& line) override { answers.emplace_back(source, line); }
  // Zero means that no signal is pending. The value is not cleared when it is asked for.
  int pending_signal() override { return signal; }
};

// Opened paused at period 0, as --start 0 opens it.
SessionSettings paused() {
  SessionSettings s;
  s.paused = true;
  return s;
}

// A session over a fresh engine of the uninterrupted show, started at t0.
struct Fixture {
  // Members are initialised in the order of their declaration, so t0 and front must stay declared
  // before session, which is constructed from both.
  explicit Fixture(SessionSettings settings = paused()) : session(std::make_unique<SeekEngine>(), settings, front, t0) {}
  void script(const std::string& text, SourceId id = 1, const std::string& name = "test.commands") {
    // Opens, feeds and ends the source, all at t0, so the session knows from the start that no
    // more lines will come. The tests follow it with run().
    session.open_source(id, name, SourceKind::script, t0);
    session.feed(id, text, t0);
    session.end_source(id, t0);
  }
  // The session is told the time in every call, so the tests move it on by adding to t0 and never
  // sleep.
  Clock::time_point t0 = Clock::time_point{} + 1000s;
  Recorder front;
  ExploreSession session;
};

SessionSettings headless() {
  SessionSettings s = paused();
  s.headless = true;
  return s;
}

TEST(ExploreSession, AWaitRunsFromWhenItWasDueHoweverLateTheSessionGetsToIt) {
  // Played from 1000 for 0.114 s: 7.98 periods, so the pause lands on 1007
  // whether the session runs on time or a frame or more late.
  for (const auto late : {0ms, 5ms, 16ms, 100ms, 900ms}) {
    SCOPED_TRACE(late.count());
    Fixture f;
    f.script("goto 1000\nplay\nwait 0.114\npause\nscreenshot x.png\n");
    f.session.run(f.t0);
    ASSERT_TRUE(f.front.saved.empty());
    const Clock::time_point due = f.session.next_wake(f.t0);
    // A front end sleeps until this time, so it must not lie after the end of the wait.
    EXPECT_LE(due, f.t0 + 114ms);
    f.session.run(f.t0 + 114ms + late);
    ASSERT_EQ(f.front.saved.size(), 1u);
    EXPECT_EQ(f.front.saved[0].period, 1007u);
    EXPECT_EQ(f.front.saved[0].file, "x.png");
  }
}

TEST(ExploreSession, HeadlessRunsTheScriptOnItsOwnClockAndEndsWithIt) {
  Fixture f(headless());
  f.script("goto 2000\nplay\nwait 1\nscreenshot\n");
  Clock::time_point now = f.t0;
  // The limit on turns makes a session that never ends fail the test instead of hanging it.
  for (int turns = 0; !f.session.done() && turns < 10; ++turns) {
    f.session.run(now);
    // Jumps straight to the time the next line is due, so the second of play costs no real time.
    // The max keeps the clock from going back when that time has already passed. One second at 70
    // periods moves the show from 2000 to 2070.
    now = std::max(now, f.session.next_line_due());
  }
  ASSERT_TRUE(f.session.done());
  EXPECT_EQ(f.session.exit_status(), 0);
  ASSERT_EQ(f.front.saved.size(), 1u);
  EXPECT_EQ(f.front.saved[0].period, 2070u);
  EXPECT_TRUE(f.front.presented.empty()) << "headless shows nothing";
  EXPECT_EQ(f.front.reports, std::vector<std::string>{"period 2070 saved as retrace-2070.png"});
}

TEST(ExploreSession, ABadLineIsReportedWhenItIsReadAndTheExitStatusIsOne) {
  Fixture f;
  // Blank lines and comments count as lines: the numbers are the editor's.
  f.script("goto 100\n\njump 5\nstep 2\nwait 1.5\nspeed 9\n# done\n");
  f.session.run(f.t0);
  ASSERT_EQ(f.front.reports.size(), 1u) << "the lines after the wait wait";
  EXPECT_EQ(f.front.reports[0], "test.commands:3: unknown command 'jump'");
  // The unknown command is skipped and the script goes on: 100 from the goto, then 2 from the
  // step.
  EXPECT_EQ(f.session.player().transport().period(), 102u);
  f.session.run(f.t0 + 1500ms);
  ASSERT_EQ(f.front.reports.size(), 2u);
  EXPECT_EQ(f.front.reports[1], "test.commands:6: speed: 9 is out of range 1/16 to 4");
  EXPECT_FALSE(f.session.done()) << "a live front end goes on after its script";
  f.session.execute("quit", f.t0);
  ASSERT_TRUE(f.session.done());
  EXPECT_EQ(f.session.exit_status(), 1);
}

TEST(ExploreSession, AScreenshotThatIsNotSavedMakesTheStatusOneOnlyFromAScript) {
  for (const bool from_script : {true, false}) {
    Fixture f;
    // Every save in this round fails with this reason. The report is the same for both origins;
    // only the exit status differs.
    f.front.outcome = {SaveOutcome::Kind::not_saved, "No space left on device"};
    if (from_script)
      f.script("goto 5\nscreenshot\n");
    else
      f.session.execute("screenshot", f.t0);
    f.session.run(f.t0);
    ASSERT_EQ(f.front.reports.size(), 1u);
    EXPECT_NE(f.front.reports[0].find("was not saved: No space left on device"), std::string::npos);
    f.session.execute("quit", f.t0);
    EXPECT_EQ(f.session.exit_status(), from_script ? 1 : 0);
  }
}

TEST(ExploreSession, AByteOrderMarkIsNoPartOfTheFirstLineHoweverItArrives) {
  const std::string mark = "\xEF\xBB\xBF";
  // The mark arrives whole with its line, then one byte at a time with a later command split as
  // well, then alone ahead of lines that end in CR LF. All three must give the same picture of
  // period 10.
  const std::vector<std::vector<std::string>> feeds = {
      {mark + "goto 10\nscreenshot\n"},
      {"\xEF", "\xBB", "\xBF" "goto 10\nscreen", "shot\n"},
      {mark, "goto 10\r\nscreenshot\r\n"},
  };
  for (const auto& pieces : feeds) {
    Fixture f;
    f.session.open_source(1, "marked.commands", SourceKind::script, f.t0);
    for (const std::string& piece : pieces) f.session.feed(1, piece, f.t0);
    f.session.end_source(1, f.t0);
    f.session.run(f.t0);
    EXPECT_TRUE(f.front.reports.size() == 1 && f.front.reports[0].find("saved") != std::string::npos)
        << (f.front.reports.empty() ? "" : f.front.reports[0]);
    ASSERT_EQ(f.front.saved.size(), 1u);
    EXPECT_EQ(f.front.saved[0].period, 10u);
  }
  // Anywhere else the same bytes are an error.
  Fixture f;
  // At the start of the second line the bytes become part of the command's name, and the error
  // shows them as escapes so that they can be seen.
  f.script("goto 10\n" + mark + "goto 20\n");
  f.session.run(f.t0);
  ASSERT_EQ(f.front.reports.size(), 1u);
  EXPECT_EQ(f.front.reports[0], "test.commands:2: unknown command '\\xef\\xbb\\xbfgoto'");
}

TEST(ExploreSession, LinesThatArriveLaterRunWhenTheyArrive) {
  Fixture f;
  f.session.open_source(1, "commands", SourceKind::script, f.t0);
  f.session.feed(1, "goto 500\npla", f.t0);
  f.session.run(f.t0);
  EXPECT_EQ(f.session.player().transport().period(), 500u);
  EXPECT_TRUE(f.session.player().transport().paused()) << "half a line waits for its end";
  // Completes the `play` begun at t0. It takes effect at t0 + 2s, when its newline came, so the
  // pause a second later lands on 500 + 70 = 570. Dated from t0 it would have been 710.
  f.session.feed(1, "y\n", f.t0 + 2s);
  f.session.run(f.t0 + 2s);
  EXPECT_FALSE(f.session.player().transport().paused());
  f.session.feed(1, "pause\nstatus\n", f.t0 + 3s);
  f.session.run(f.t0 + 3s);
  EXPECT_EQ(f.session.player().transport().period(), 570u);
  ASSERT_EQ(f.front.answers.size(), 1u);
  EXPECT_EQ(f.front.answers[0].first, 1u);
  // A script's status line is answered under its source's id too, but without the "ok" field that
  // a client's answers begin with.
  EXPECT_EQ(f.front.answers[0].second.rfind("{\"period\":570,", 0), 0u) << f.front.answers[0].second;
}

TEST(ExploreSession, AClientHearsHowEachLineWent) {
  Fixture f;
  f.session.open_source(7, "ipc", SourceKind::client, f.t0);
  // The first three lines can be answered at once. The wait holds back its own answer and also
  // that of `info on` behind it.
  f.session.feed(7, "goto 2435\nfly\nstatus\nwait 0.5\ninfo on\n", f.t0);
  f.session.run(f.t0);
  ASSERT_EQ(f.front.answers.size(), 3u) << "the wait is answered once it is over, the line after it then";
  EXPECT_EQ(f.front.answers[0], (std::pair<SourceId, std::string>{7, "{\"ok\":true}"}));
  EXPECT_EQ(f.front.answers[1], (std::pair<SourceId, std::string>{7, "{\"ok\":false,\"error\":\"unknown command 'fly'\"}"}));
  const std::string status = f.front.answers[2].second;
  EXPECT_EQ(status.rfind("{\"ok\":true,\"period\":2435,", 0), 0u) << status;
  // 2435 / 70 = 34.7857, cut to hundredths and not rounded up to 34.79.
  EXPECT_NE(status.find("\"time\":\"0:34.78\""), std::string::npos) << status;
  EXPECT_NE(status.find("\"section\":\"" + section_title(section_of(2435)) + "\""), std::string::npos) << status;
  EXPECT_NE(status.find("\"paused\":true"), std::string::npos) << status;
  EXPECT_NE(status.find("\"speed\":\"1x\""), std::string::npos) << status;
  EXPECT_NE(status.find("\"look\":\"sharp\""), std::string::npos) << status;
  EXPECT_TRUE(f.front.reports.empty()) << "a client's errors are its answers";
  // Exactly half a second on, the wait is over: its answer comes first, then the next line runs in
  // the same call.
  f.session.run(f.t0 + 500ms);
  ASSERT_EQ(f.front.answers.size(), 5u);
  EXPECT_EQ(f.front.answers[3].second, "{\"ok\":true}");
  EXPECT_EQ(f.front.answers[4].second, "{\"ok\":true}");
  EXPECT_TRUE(f.session.player().state(f.t0 + 500ms).info);
  f.session.execute("quit", f.t0 + 1s);
  EXPECT_EQ(f.session.exit_status(), 0) << "a client's bad line is not the run's";
}

TEST(ExploreSession, AClientHearsOfItsLinesInTheirOrderWhateverTheyWaitFor) {
  for (const auto late : {0ms, 40ms}) {
    Fixture f;
    f.session.open_source(3, "ipc", SourceKind::client, f.t0);
    // A client matches answers to lines by their order alone, so the error for `frob` must not
    // overtake the answer of the wait before it, although the line could be refused at once.
    f.session.feed(3, "wait 0.5\nfrob\nstatus\nwait 0.1\nquit\n", f.t0);
    f.session.run(f.t0);
    EXPECT_TRUE(f.front.answers.empty());
    f.session.run(f.t0 + 500ms + late);
    // The second wait is due at 600 ms, 100 ms after the first one ended, so this run reaches it
    // and the quit behind it in both rounds.
    f.session.run(f.t0 + 600ms + late);
    ASSERT_EQ(f.front.answers.size(), 5u);
    EXPECT_EQ(f.front.answers[0].second, "{\"ok\":true}") << "the first wait";
    EXPECT_EQ(f.front.answers[1].second, "{\"ok\":false,\"error\":\"unknown command 'frob'\"}");
    EXPECT_EQ(f.front.answers[2].second.rfind("{\"ok\":true,\"period\":", 0), 0u) << f.front.answers[2].second;
    EXPECT_EQ(f.front.answers[3].second, "{\"ok\":true}") << "the second wait";
    EXPECT_EQ(f.front.answers[4].second, "{\"ok\":true}") << "quit is answered too";
    EXPECT_TRUE(f.session.done());
  }
}

TEST(ExploreSession, ASignalEndsItBetweenTwoLinesWhateverTheScriptIsDoing) {
  struct Stopping : Recorder {
    SaveOutcome save(const PeriodPicture& picture, const std::string& file, bool replace) override {
      // One picture is on record when the second save begins, so the signal appears in the middle
      // of a command. That save is still completed, and the session stops before the third step.
      if (saved.size() == 1) signal = SIGTERM;  // arrives while the second save is made
      return Recorder::save(picture, file, replace);
    }
  };
  Stopping front;
  const Clock::time_point t0{};
  ExploreSession session(std::make_unique<SeekEngine>(), paused(), front, t0);
  session.open_source(1, "many", SourceKind::script, t0);
  std::string lines;
  for (int i = 0; i < 50; ++i) lines += "step 1\nscreenshot\n";
  session.feed(1, lines, t0);
  // This one call has all 100 lines ready to run, so the signal has to be looked for between
  // lines; a check only at the start of run() would let every picture be saved.
  session.run(t0);
  EXPECT_TRUE(session.done());
  EXPECT_EQ(session.exit_status(), 128 + SIGTERM);
  EXPECT_EQ(front.saved.size(), 2u);
  EXPECT_EQ(front.reports.back(), "interrupted");
}

TEST(ExploreSession, EachPictureIsPresentedOnceAndAlwaysWithItsOwnState) {
  SessionSettings settings = paused();
  settings.start = 3000;
  Fixture f(settings);
  f.session.run(f.t0);
  ASSERT_EQ(f.front.presented.size(), 1u);
  EXPECT_TRUE(f.front.presented[0].new_picture);
  // Nothing changed: nothing is presented.
  f.session.run(f.t0 + 10ms);
  EXPECT_EQ(f.front.presented.size(), 1u);
  // Playing, run at every wake: one new picture a period, each with the
  // state of its own period, never the old picture again.
  f.session.execute("play", f.t0 + 20ms);
  Clock::time_point now = f.t0 + 20ms;
  // Each turn sleeps, as a front end would, until the time the session itself asks for.
  for (int i = 0; i < 200; ++i) {
    f.session.run(now);
    now = f.session.next_wake(now);
  }
  // Zero cannot match the first picture, since this session starts at 3000.
  std::uint32_t last_new = 0;
  for (std::size_t i = 0; i < f.front.presented.size(); ++i) {
    const Presentation& p = f.front.presented[i];
    const std::uint32_t period = f.front.presented_periods[i];  // the picture's, as it was presented
    // Holds for presentations without a new picture as well: the state must belong to the picture
    // still on the screen, not to the period the clock has reached since.
    EXPECT_EQ(p.state.period, period);
    if (p.new_picture) {
      EXPECT_NE(period, last_new) << "the same picture again as new";
      last_new = period;
    }
  }
  // Guards the loop above against passing on nothing: in 200 wakes the show must have moved on by
  // at least 100 periods.
  EXPECT_GE(last_new, 3100u);
  for (std::size_t i = 1; i < f.front.presented_periods.size(); ++i)
    EXPECT_GE(f.front.presented_periods[i], f.front.presented_periods[i - 1]);
}

TEST(ExploreSession, ASaveMadeLaterHoldsItsScriptUntilItsOutcome) {
  // The page's downloads are made after the session has asked for them:
  // the script's next line waits, so that what is said comes in order.
  Fixture f;
  // A pending save has been asked for but not settled. The test settles it later by calling
  // saved() or not_saved() on the session.
  f.front.outcome = {SaveOutcome::Kind::pending, ""};
  f.script("screenshot a.png\ngoto 6000\nscreenshot\n");
  f.session.open_source(9, "ipc", SourceKind::client, f.t0);
  f.session.feed(9, "screenshot c.png\n", f.t0);
  f.session.run(f.t0);
  // Two saves are out: the script's a.png and the client's c.png. The script is held at its first
  // line, but that does not hold the client.
  ASSERT_EQ(f.front.saved.size(), 2u);
  EXPECT_TRUE(f.front.reports.empty());
  EXPECT_TRUE(f.front.answers.empty());
  EXPECT_FALSE(f.session.scripts_over());
  // not_saved() names no file, so outcomes are matched to saves in the order the saves were asked
  // for: the first settles the script's a.png, the second the client's c.png.
  f.session.saved("a.png", f.t0);
  f.session.not_saved("the download failed", f.t0);
  f.session.run(f.t0);
  EXPECT_EQ(f.front.answers, (std::vector<std::pair<SourceId, std::string>>{
                                 {9, "{\"ok\":false,\"error\":\"not saved: the download failed\"}"}}));
  // With a.png settled the script went on: its goto failed, and its second screenshot is the third
  // save, still pending.
  ASSERT_EQ(f.front.saved.size(), 3u);
  // The client's failed save is reported here as well as answered. Both pictures are of period 0,
  // because the goto had not run when they were asked for.
  EXPECT_EQ(f.front.reports, (std::vector<std::string>{
                                 "period 0 saved as a.png", "the picture of period 0 was not saved: the download failed",
                                 "test.commands:2: goto: 6000 is past the run's last period, " + std::to_string(show_last_period)}));
  // The script counts as over only now, when its last save has its outcome, although its last line
  // was read earlier.
  f.session.saved("retrace-0000.png", f.t0);
  EXPECT_TRUE(f.session.scripts_over());
  EXPECT_EQ(f.session.exit_status(), 1) << "a bad line; the client's failed save is not the run's";
}

TEST(ExploreSession, RequestsReachTheFrontEndInTheOrderAsked) {
  Fixture f;
  f.script("fullscreen on\nlook crt\nlook next\nfullscreen toggle\n");
  f.session.run(f.t0);
  // The session keeps the current state itself, as the recorder gives none back: the toggle after
  // `on` asks for off, and `look next` after crt comes round to sharp.
  EXPECT_EQ(f.front.fullscreen, (std::vector<bool>{true, false}));
  EXPECT_EQ(f.front.looks, (std::vector<Look>{Look::crt, Look::sharp}));
  EXPECT_TRUE(f.front.reports.empty());
}

TEST(ExploreSession, WhatAFrontEndCannotDoIsRefusedWithTheReason) {
  SessionSettings settings = paused();
  // Neither full screen nor the choice of look is offered. The text completes the refusal, after
  // "not offered".
  settings.limits = {false, false, "in the terminal"};
  Fixture f(settings);
  f.script("fullscreen on\nlook crt\n");
  f.session.run(f.t0);
  EXPECT_TRUE(f.front.fullscreen.empty());
  EXPECT_TRUE(f.front.looks.empty());
  EXPECT_EQ(f.front.reports, (std::vector<std::string>{"test.commands:1: fullscreen: not offered in the terminal",
                                                       "test.commands:2: look: not offered in the terminal"}));
}

TEST(ExploreSession, AGotoPastTheEndIsAnErrorThatNamesTheLastPeriod) {
  Fixture f;
  f.script("goto 6000\ngoto 1:00.00\n");
  f.session.run(f.t0);
  ASSERT_EQ(f.front.reports.size(), 1u);
  EXPECT_EQ(f.front.reports[0],
            "test.commands:1: goto: 6000 is past the run's last period, " + std::to_string(show_last_period));
  // The refused goto does not stop the script. 1:00.00 is 60 seconds, and 60 * 70 = 4200.
  EXPECT_EQ(f.session.player().transport().period(), 4200u);
}

TEST(ExploreSession, ALineTooLongIsOneErrorNotAThousand) {
  Fixture f;
  // 10,000 bytes is more than twice the limit of 4096. The rest of the line has to be dropped up
  // to its newline, or the remainder would be read as further bad commands. The goto after it
  // still runs.
  f.script(std::string(10000, 'x') + "\ngoto 3\n");
  f.session.run(f.t0);
  ASSERT_EQ(f.front.reports.size(), 1u);
  EXPECT_EQ(f.front.reports[0], "test.commands:1: the line is longer than 4096 bytes");
  EXPECT_EQ(f.session.player().transport().period(), 3u);
}

TEST(ExploreSession, LinesOfTwoSourcesRunInTheOrderTheyCame) {
  Fixture f;
  f.session.open_source(1, "a", SourceKind::script, f.t0);
  f.session.open_source(2, "b", SourceKind::client, f.t0);
  f.session.feed(1, "goto 10\nwait 1\ngoto 30\n", f.t0);
  f.session.feed(2, "goto 20\nscreenshot\n", f.t0 + 1ms);
  // The script went to 10 and is now in its wait, which holds only its own lines. The client's
  // lines, a millisecond later, run meanwhile, so the picture is of 20.
  f.session.run(f.t0 + 2ms);
  ASSERT_EQ(f.front.saved.size(), 1u);
  EXPECT_EQ(f.front.saved[0].period, 20u);
  // The script's wait counts from t0, when its lines came, and not from the run at t0 + 2ms.
  // Counted from that run it would end at 1.002 s, and the goto to 30 would not have happened yet.
  f.session.run(f.t0 + 1s + 1ms);
  EXPECT_EQ(f.session.player().transport().period(), 30u);
}

}  // namespace
}  // namespace retrace
