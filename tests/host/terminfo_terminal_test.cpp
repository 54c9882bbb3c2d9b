// The terminal from its terminfo description: sequences without padding, the size, the
// line-drawing characters, the frame writer's codes and colours, and which terminals are asked
// for the cursor's style.
#include "host/terminfo_terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>

#include "platform/palette.h"

// setupterm only; term.h's capability macros are not wanted here.
#include <term.h>
#undef lines
#undef columns

namespace manual::host {
namespace {

using platform::ColorDepth;

TEST(WithoutPadding, DropsEveryDelayAndKeepsTheRest) {
  const struct {
    const char* sequence;
    const char* expected;
  } cases[] = {
      {nullptr, ""},
      {"", ""},
      {"\033[H\033[2J", "\033[H\033[2J"},
      {"\033[H\033[2J$<50>", "\033[H\033[2J"},
      {"$<5*/>\033[L", "\033[L"},  // proportional and mandatory padding
      {"\033[%i%p1%d;%p2%dH$<5>x$<2>", "\033[%i%p1%d;%p2%dHx"},
      {"$ and <", "$ and <"},          // not padding
      {"\033[1m$<10", "\033[1m$<10"},  // a padding that never ends is text
  };
  for (const auto& c : cases)
    EXPECT_EQ(WithoutPadding(c.sequence), c.expected) << (c.sequence ? c.sequence : "(none)");
}

// The terminal's own report wins over LINES and COLUMNS, which only fill in where it has none.
TEST(TerminalSize, TheTerminalsReportWinsOverTheEnvironment) {
  const struct {
    TerminalSize reported;
    const char* lines;
    const char* columns;
    TerminalSize described;
    TerminalSize expected;
  } cases[] = {
      {{25, 80}, "10", "10", {24, 80}, {25, 80}},  // LINES=10 COLUMNS=10 on an 80 x 25 terminal
      {{20, 60}, "25", "80", {24, 80}, {20, 60}},  // ... nor make a small terminal look big
      {{0, 0}, "30", "100", {24, 80}, {30, 100}},  // no report: the variables
      {{0, 0}, nullptr, nullptr, {40, 132}, {40, 132}},  // ... else the description
      {{0, 0}, nullptr, nullptr, {-1, -1}, {24, 80}},    // ... else 24 x 80
      {{0, 0}, "x", "-5", {-1, 132}, {24, 132}},         // variables that are not sizes
      {{0, 0}, "25abc", "", {24, 80}, {24, 80}},
      {{30, 0}, "99", "90", {24, 80}, {30, 90}},  // half a report: the other half filled in
  };
  for (const auto& c : cases) {
    TerminalSize size = ChooseTerminalSize(c.reported, c.lines, c.columns, c.described);
    EXPECT_EQ(size, c.expected) << "reported " << c.reported.lines << "x" << c.reported.columns
                                << ", LINES " << (c.lines ? c.lines : "unset") << ": got "
                                << size.lines << "x" << size.columns;
  }
}

// Without UTF-8 the lines of the frame come from the terminal's alternate set as its acsc names
// them, or as plain ASCII where it has none.
TEST(LineDrawingGlyph, FromTheDescriptionsAcscOrPlainAscii) {
  const char* vt100 = "``aaffggjjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
  const struct {
    uint8_t code;
    const char* acsc;
    bool canSwitch;
    platform::Glyph expected;
  } cases[] = {
      {0xC4, vt100, true, {"q", true}},   // horizontal line
      {0xCD, vt100, true, {"q", true}},   // double horizontal line: the single one
      {0xB3, vt100, true, {"x", true}},   // vertical line
      {0xC9, vt100, true, {"l", true}},   // double top left corner
      {0xC4, "qQxX", true, {"Q", true}},  // the terminal's own character for the key
      {0xB3, "qQxX", true, {"X", true}},
      {0xC4, "qAqB", true, {"B", true}},    // the last pair for a key counts
      {0xB3, "qQx", true, {"|", false}},    // a key without its character is not there
      {0xC9, "qQxX", true, {"+", false}},   // not in acsc: the ASCII stand-in
      {0xC4, nullptr, true, {"-", false}},  // no acsc at all
      {0xC4, vt100, false, {"-", false}},   // no way to switch to the alternate set
      {'A', vt100, true, {"A", false}},     // not a line-drawing character
  };
  for (const auto& c : cases) {
    platform::Glyph glyph = LineDrawingGlyph(c.code, c.acsc, c.canSwitch);
    EXPECT_EQ(glyph.bytes, c.expected.bytes) << "code " << int(c.code);
    EXPECT_EQ(glyph.lineDrawing, c.expected.lineDrawing) << "code " << int(c.code);
  }
}

// Reads a description from the system's terminal database, as the reader does at its start.
class Description : public ::testing::Test {
 protected:
  void Load(const char* term) {
    Unload();
    int fd = open("/dev/null", O_WRONLY);
    int status = 0;
    ASSERT_EQ(setupterm(term, fd, &status), 0) << term << " is not in the terminal database";
    close(fd);
  }
  void TearDown() override { Unload(); }

 private:
  static void Unload() {
    if (cur_term != nullptr) del_curterm(set_curterm(nullptr));
  }
};

TEST_F(Description, ColourDepthFollowsTheDescription) {
  const std::map<std::string, ColorDepth> cases = {
      {"xterm-direct", ColorDepth::kDirect},
      {"tmux-direct", ColorDepth::kDirect},
      {"xterm-256color", ColorDepth::k256},
      {"tmux-256color", ColorDepth::k256},
      {"xterm-16color", ColorDepth::k16},
      {"xterm", ColorDepth::k8},
      {"linux", ColorDepth::k8},
      {"vt100", ColorDepth::kMonochrome},
  };
  for (const auto& [term, depth] : cases) {
    Load(term.c_str());
    EXPECT_EQ(DescribedColorDepth(), depth) << term;
  }
}

// The codes come from the description: the table fills each field from its capability, and the
// colours go out as the description codes them (RGB values on a direct-colour terminal).
TEST_F(Description, CodesForTheFrameWriter) {
  Load("xterm-256color");
  platform::TerminalCodes codes = CodesFromDescription(ColorDepth::k256, {25, 80});
  EXPECT_EQ(codes.lines, 25);
  EXPECT_EQ(codes.columns, 80);
  ASSERT_TRUE(codes.moveTo);
  EXPECT_EQ(codes.moveTo(4, 79), "\033[5;80H");
  ASSERT_TRUE(codes.scrollRows);
  EXPECT_EQ(codes.scrollRows(1, 22), "\033[2;23r");
  ASSERT_TRUE(codes.right);
  EXPECT_EQ(codes.right(1), "\033[C");
  EXPECT_EQ(codes.right(5), "\033[5C");
  EXPECT_EQ(codes.normal, "\033(B\033[m");
  EXPECT_EQ(codes.charsetOn, "\033(0");
  EXPECT_TRUE(codes.autoMargins);
  EXPECT_TRUE(codes.pendingWrap);
  ASSERT_TRUE(codes.foreground);
  EXPECT_EQ(codes.foreground(231), "\033[38;5;231m");
  EXPECT_EQ(codes.background(platform::TerminalColor(1, ColorDepth::k256)), "\033[48;5;19m");

  Load("tmux-direct");
  codes = CodesFromDescription(ColorDepth::kDirect, {25, 80});
  ASSERT_TRUE(codes.foreground && codes.background);
  // Bright white on blue, the frame's colours, as RGB.
  EXPECT_EQ(codes.foreground(platform::TerminalColor(15, ColorDepth::kDirect)),
            "\033[38:2::255:255:255m");
  EXPECT_EQ(codes.background(platform::TerminalColor(1, ColorDepth::kDirect)),
            "\033[48:2::0:0:170m");

  // No colour codes where the terminal is shown without colours.
  Load("xterm-256color");
  codes = CodesFromDescription(ColorDepth::kMonochrome, {25, 80});
  EXPECT_FALSE(codes.foreground);
  EXPECT_FALSE(codes.background);
  EXPECT_EQ(codes.reverse, "\033[7m");
}

// The cursor-style query goes only where it is known to be taken as a query.
TEST(AsksForCursorStyle, OnlyWhereTheQueryIsUnderstood) {
  static std::map<std::string, std::string> environment;
  auto lookUp = [](const char* name) -> const char* {
    auto it = environment.find(name);
    return it == environment.end() ? nullptr : it->second.c_str();
  };
  const struct {
    const char* term;
    std::map<std::string, std::string> environment;
    bool expected;
  } cases[] = {
      {"tmux-256color", {}, true},
      {"screen-256color", {{"TMUX", "/tmp/tmux-1000/default,1,0"}}, true},  // tmux's old name
      {"screen.xterm-256color", {}, false},                                 // GNU screen
      {"xterm-256color", {{"STY", "123.pts-0.host"}}, false},  // inside screen, whatever TERM
      {"xterm", {}, false},                                    // PuTTY says it is xterm
      {"putty-256color", {}, false},
      {"xterm", {{"XTERM_VERSION", "XTerm(390)"}}, true},
      {"xterm-256color", {{"VTE_VERSION", "7600"}}, true},
      {"xterm-kitty", {}, true},
      {"xterm-256color", {{"XTERM_VERSION", ""}}, false},  // empty is unset
      {"linux", {}, false},
      {nullptr, {}, false},
  };
  for (const auto& c : cases) {
    environment = c.environment;
    EXPECT_EQ(AsksForCursorStyle(c.term, lookUp), c.expected)
        << (c.term ? c.term : "(no TERM)") << " with " << c.environment.size() << " variables";
  }
}

TEST(KnownCursorStyleSequence, ForTheFamiliesWhoseDescriptionsLackIt) {
  for (const char* term :
       {"rxvt-unicode", "rxvt-unicode-256color", "xterm-kitty", "mlterm", "mlterm-256color"}) {
    const char* sequence = KnownCursorStyleSequence(term);
    ASSERT_NE(sequence, nullptr) << term;
    EXPECT_EQ(ExpandSequence(sequence, 3), "\033[3 q") << term;
  }
  for (const char* term : {"rxvt", "xterm", "screen", "linux", ""})
    EXPECT_EQ(KnownCursorStyleSequence(term), nullptr) << term;
  EXPECT_EQ(KnownCursorStyleSequence(nullptr), nullptr);
}

}  // namespace
}  // namespace manual::host
