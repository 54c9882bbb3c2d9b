// The signal notes while the terminal is taken over: what ends the process, what stops it, what
// resizes; handlers put back as they were; a signal ignored at the start stays ignored.
#include "host/terminal_signals.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

#include <vector>

namespace manual::host {
namespace {

class TerminalSignalsTest : public ::testing::Test {
 protected:
  // Every signal the tests raise has its default action when the handlers go in, whatever the
  // test runner inherited, and gets back what it had afterwards.
  void SetUp() override {
    for (int sig : Raised()) {
      struct sigaction byDefault {};
      byDefault.sa_handler = SIG_DFL;
      sigemptyset(&byDefault.sa_mask);
      saved_.push_back({});
      sigaction(sig, &byDefault, &saved_.back());
    }
  }
  void TearDown() override {
    signals_.Remove();
    std::vector<int> raised = Raised();
    for (size_t i = 0; i < raised.size(); ++i) sigaction(raised[i], &saved_[i], nullptr);
  }
  static std::vector<int> Raised() {
    return {SIGHUP,  SIGINT, SIGQUIT,      SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM,
            SIGXCPU, SIGIO,  SIGRTMIN + 2, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};
  }
  bool Woken() const {
    pollfd fd{signals_.WakeFd(), POLLIN, 0};
    return poll(&fd, 1, 0) == 1;
  }

  TerminalSignals signals_;
  std::vector<struct sigaction> saved_;
};

TEST_F(TerminalSignalsTest, EverySignalThatWouldEndTheProcessEndsThePump) {
  signals_.Install();
  for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                  SIGIO, SIGRTMIN + 2}) {
    raise(sig);  // noted, not acted on: the process goes on
    EXPECT_TRUE(Woken()) << "signal " << sig;
    try {
      signals_.Check();
      ADD_FAILURE() << "signal " << sig << " did not end the pump";
    } catch (const Interrupted& interrupted) {
      EXPECT_EQ(interrupted.signal, sig);
    }
    // The next test of the loop starts afresh.
    signals_.Remove();
    signals_.Install();
  }
}

TEST_F(TerminalSignalsTest, StopsContinuationsAndResizesAreNotedAndForgotten) {
  signals_.Install();
  EXPECT_FALSE(Woken());
  TerminalSignals::Events none = signals_.Check();
  EXPECT_EQ(none.stop, 0);
  EXPECT_FALSE(none.resumed);
  EXPECT_FALSE(none.resized);

  for (int sig : {SIGTSTP, SIGTTIN, SIGTTOU}) {
    raise(sig);  // the handler notes it; nothing stops here
    EXPECT_TRUE(Woken());
    EXPECT_EQ(signals_.Check().stop, sig);
    EXPECT_FALSE(Woken()) << "the pipe is emptied by the look that finds a note";
    EXPECT_EQ(signals_.Check().stop, 0) << "a note is taken once";
  }
  raise(SIGCONT);
  raise(SIGWINCH);
  TerminalSignals::Events both = signals_.Check();
  EXPECT_TRUE(both.resumed);
  EXPECT_TRUE(both.resized);
  EXPECT_EQ(both.stop, 0);
}

TEST_F(TerminalSignalsTest, HandlersGoBackAsTheyWereAndIgnoredSignalsStayIgnored) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGHUP, &ignore, nullptr);   // as nohup starts a program
  sigaction(SIGTSTP, &ignore, nullptr);  // as a shell without job control does
  sigset_t maskBefore, maskAfter;
  sigprocmask(SIG_SETMASK, nullptr, &maskBefore);
  signals_.Install();
  sigprocmask(SIG_SETMASK, nullptr, &maskAfter);
  for (int sig = 1; sig <= SIGRTMAX; ++sig)
    EXPECT_EQ(sigismember(&maskAfter, sig), sigismember(&maskBefore, sig))
        << "signal " << sig << " is blocked as it was before the handlers went in";
  struct sigaction now {};
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGTSTP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL) << "SIGTERM is handled while the terminal is taken";
  sigaction(SIGSEGV, nullptr, &now);
  EXPECT_NE(now.sa_handler, SIG_DFL) << "a fault gives the terminal back first";

  raise(SIGHUP);  // ignored: no note
  EXPECT_NO_THROW(signals_.Check(true));

  signals_.Remove();
  sigaction(SIGTERM, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_DFL);
  sigaction(SIGHUP, nullptr, &now);
  EXPECT_EQ(now.sa_handler, SIG_IGN);
  EXPECT_EQ(signals_.WakeFd(), -1);
}

}  // namespace
}  // namespace manual::host
