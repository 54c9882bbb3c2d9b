/*
 * Builds the escape sequences that take the terminal from one look to another, and counts their
 * bytes for callers that only compare costs. The constructor classifies the terminal's codes once;
 * Pieces then selects the ones a transition needs, and Append and Cost walk that same selection.
 * Between is Append into a fresh string. Because the two walks must agree byte for byte, a change
 * to how pieces are joined in one belongs in the other too.
 */
#include "platform/sgr_transitions.h"

#include <algorithm>
#include <string_view>

namespace manual::platform {

namespace {

// A negative number means the look sets no colour, so there is no sequence to prepare for it.
void AddColor(std::vector<int>& colors, int color) {
  if (color >= 0 && std::find(colors.begin(), colors.end(), color) == colors.end())
    colors.push_back(color);
}

}  // namespace

// Splits off the parameters so that neighbours can share one introducer and one final m: "\033[1m"
// is kept as "1". A sequence with anything but digits and semicolons between them is kept whole
// and sent as it is.
SgrTransitions::Piece SgrTransitions::Classify(std::string sequence) {
  std::string_view s = sequence;
  if (s.size() >= 3 && s[0] == '\033' && s[1] == '[' && s.back() == 'm') {
    std::string_view parameters = s.substr(2, s.size() - 3);
    // "\033[m" becomes "0" because an empty text would make Append skip the piece, and the reset
    // would be lost.
    if (parameters.find_first_not_of("0123456789;") == std::string_view::npos)
      return Piece{parameters.empty() ? std::string("0") : std::string(parameters), true};
  }
  return Piece{std::move(sequence), false};
}

SgrTransitions::SgrTransitions(const TerminalCodes& codes, const std::array<Look, 256>& looks)
    : normal_(Classify(codes.normal)),
      bold_(Classify(codes.bold)),
      blink_(Classify(codes.blink)),
      reverse_(Classify(codes.reverse)),
      foreground_(codes.foreground),
      background_(codes.background) {
  std::vector<int> foregrounds, backgrounds;
  for (const Look& look : looks) {
    AddColor(foregrounds, look.foreground);
    AddColor(backgrounds, look.background);
  }
  if (foreground_)
    for (int color : foregrounds) foregrounds_.emplace_back(color, Classify(foreground_(color)));
  if (background_)
    for (int color : backgrounds) backgrounds_.emplace_back(color, Classify(background_(color)));
}

// Going from one set colour to another needs no reset, since the new colour replaces the old one;
// only going back to no colour does.
bool SgrTransitions::NeedsReset(const Look& from, const Look& to) {
  return (from.bold && !to.bold) || (from.blink && !to.blink) || (from.reverse && !to.reverse) ||
         (from.foreground >= 0 && to.foreground < 0) || (from.background >= 0 && to.background < 0);
}

// The result points into `made` or at `scratch`, so it is valid only while both live and `scratch`
// is not reused. Foreground and background therefore get a scratch slot each.
const SgrTransitions::Piece* SgrTransitions::ColorPiece(
    const std::vector<std::pair<int, Piece>>& made, const std::function<std::string(int)>& code,
    int color, Piece& scratch) const {
  for (const auto& [number, piece] : made)
    if (number == color) return &piece;
  scratch = Classify(code(color));
  return &scratch;
}

// At most six pieces can come out: the reset, three attributes and two colours, which is the size
// of the array.
int SgrTransitions::Pieces(const Look& from, const Look& to, std::array<const Piece*, 6>& pieces,
                           std::array<Piece, 2>& scratch) const {
  int count = 0;
  Look now = from;
  if (NeedsReset(from, to)) {
    pieces[count++] = &normal_;
    // The reset clears everything, so whatever `to` still wants is added again. From bold with
    // foreground 4 to plain foreground 4, the pieces are the reset and then the colour.
    now = Look{};
  }
  if (to.bold && !now.bold) pieces[count++] = &bold_;
  if (to.blink && !now.blink) pieces[count++] = &blink_;
  if (to.reverse && !now.reverse) pieces[count++] = &reverse_;
  if (to.foreground >= 0 && to.foreground != now.foreground && foreground_)
    pieces[count++] = ColorPiece(foregrounds_, foreground_, to.foreground, scratch[0]);
  if (to.background >= 0 && to.background != now.background && background_)
    pieces[count++] = ColorPiece(backgrounds_, background_, to.background, scratch[1]);
  return count;
}

void SgrTransitions::Append(const Look& from, const Look& to, std::string& out) const {
  if (from == to) return;
  std::array<const Piece*, 6> pieces;
  std::array<Piece, 2> scratch;
  const int count = Pieces(from, to, pieces, scratch);
  bool open = false;  // an SGR sequence is being joined
  for (int i = 0; i < count; ++i) {
    const Piece& piece = *pieces[i];
    // A code the terminal does not have adds no bytes and does not interrupt a sequence being
    // joined.
    if (piece.empty()) continue;
    if (piece.sgr) {
      // Pieces "0", "1" and "31" come out as "\033[0;1;31m".
      out += open ? ";" : "\033[";
      out += piece.text;
      open = true;
      continue;
    }
    // The joined sequence must be closed before a piece that brings its own introducer.
    if (open) out += 'm';
    open = false;
    out += piece.text;
  }
  if (open) out += 'm';
}

std::string SgrTransitions::Between(const Look& from, const Look& to) const {
  std::string out;
  Append(from, to, out);
  return out;
}

// For "0", "1" and "31" the sum is 3 + 2 + 3 and 1 for the final m: 9 bytes, the length Append
// writes.
size_t SgrTransitions::Cost(const Look& from, const Look& to) const {
  if (from == to) return 0;
  std::array<const Piece*, 6> pieces;
  std::array<Piece, 2> scratch;
  const int count = Pieces(from, to, pieces, scratch);
  size_t bytes = 0;
  bool open = false;
  for (int i = 0; i < count; ++i) {
    const Piece& piece = *pieces[i];
    if (piece.empty()) continue;
    if (piece.sgr) {
      bytes += (open ? 1 : 2) + piece.text.size();
      open = true;
      continue;
    }
    bytes += open ? 1 : 0;
    open = false;
    bytes += piece.text.size();
  }
  return bytes + (open ? 1 : 0);
}

}  // namespace manual::platform
