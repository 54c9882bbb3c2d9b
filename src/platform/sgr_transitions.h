// The sequences that change the terminal's attributes from one look to another: a reset when an
// attribute must go, then what must be added, neighbouring SGR sequences joined into one (the
// foreground and background in one sequence where both are plain SGR sequences).
//
// Everything that depends on the terminal's codes is worked out when they are given: each
// sequence the transitions are built from, and whether it is a plain SGR (then only its
// parameters are kept). A transition is then put together without calling the codes again.
#pragma once

#include <array>
#include <string>
#include <utility>
#include <vector>

#include "platform/terminal_codes.h"

namespace manual::platform {

class SgrTransitions {
 public:
  SgrTransitions() = default;
  // `looks` are the looks the writer will ask for (the colour sequences of their colours are
  // made at once; any other colour is made when it is asked for).
  SgrTransitions(const TerminalCodes& codes, const std::array<Look, 256>& looks);

  // Appends what goes from `from` to `to` (nothing when they are the same).
  void Append(const Look& from, const Look& to, std::string& out) const;
  std::string Between(const Look& from, const Look& to) const;
  // The bytes of it, without making it.
  size_t Cost(const Look& from, const Look& to) const;

  // An attribute must go, which only the reset to the normal attributes can do (the reset may
  // also leave the alternate character set).
  static bool NeedsReset(const Look& from, const Look& to);

 private:
  // One sequence: a plain SGR keeps only its parameters ("0" for none).
  struct Piece {
    std::string text;
    bool sgr = false;
    bool empty() const { return text.empty(); }
  };
  static Piece Classify(std::string sequence);
  // The pieces from `from` to `to`, in order; `scratch` holds the colour pieces of colours not
  // made beforehand.
  int Pieces(const Look& from, const Look& to, std::array<const Piece*, 6>& pieces,
             std::array<Piece, 2>& scratch) const;
  const Piece* ColorPiece(const std::vector<std::pair<int, Piece>>& made,
                          const std::function<std::string(int)>& code, int color,
                          Piece& scratch) const;

  Piece normal_, bold_, blink_, reverse_;
  std::function<std::string(int)> foreground_, background_;
  std::vector<std::pair<int, Piece>> foregrounds_, backgrounds_;  // by colour number
};

}  // namespace manual::platform
