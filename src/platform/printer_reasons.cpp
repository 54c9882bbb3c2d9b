/*
 * Turns the state reasons a print destination reports into one printer condition, then decides
 * whether a pass may go ahead despite it. Keywords are classified one at a time; ConditionOf ranks
 * the results, and ErrorReasons collects the ones that stop paper. RefusalMemory::Judge combines
 * both with what earlier calls left behind, so its answer depends on the order of calls: a pass
 * start overrides a condition only after a refusal.
 */
#include "platform/printer_reasons.h"

#include <algorithm>

namespace manual::platform {

namespace {

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The keywords of the IPP registry of printer-state-reasons that tell of a printer that cannot
// put sheets out until someone sees to it. Paper first.
constexpr std::string_view kPaperReasons[] = {"media-empty", "media-needed"};
constexpr std::string_view kStopReasons[] = {
    "cover-open",        "developer-empty",     "door-open",      "fuser-over-temp",
    "fuser-under-temp",  "input-tray-missing",  "interlock-open", "marker-supply-empty",
    "marker-waste-full", "media-jam",           "offline",        "opc-life-over",
    "output-area-full",  "output-tray-missing", "timed-out",      "toner-empty",
};

bool Among(std::string_view word, const auto& list) {
  return std::find(std::begin(list), std::end(list), word) != std::end(list);
}

}  // namespace

ReasonKind ClassifyReason(std::string_view keyword) {
  keyword = Trim(keyword);
  if (EndsWith(keyword, "-report") || EndsWith(keyword, "-warning"))
    return ReasonKind::kInformation;
  // The suffix is six characters long, so media-jam-error is looked up as media-jam, just like the
  // bare keyword.
  std::string_view base =
      EndsWith(keyword, "-error") ? keyword.substr(0, keyword.size() - 6) : keyword;
  if (Among(base, kPaperReasons)) return ReasonKind::kPaper;
  if (Among(base, kStopReasons)) return ReasonKind::kFault;
  return ReasonKind::kInformation;
}

std::vector<std::string> ErrorReasons(const DestinationReport& report) {
  std::vector<std::string> errors;
  for (const std::string& keyword : report.reasons)
    if (ClassifyReason(keyword) != ReasonKind::kInformation) errors.emplace_back(Trim(keyword));
  // The order matters twice: std::unique drops only adjacent repeats, and std::includes in Judge
  // needs sorted ranges. Suffixes are kept, so media-empty and media-empty-error stay two entries.
  std::sort(errors.begin(), errors.end());
  errors.erase(std::unique(errors.begin(), errors.end()), errors.end());
  return errors;
}

PrinterCondition ConditionOf(const DestinationReport& report) {
  if (!report.accepting) return PrinterCondition::kNotReady;
  bool paper = false;
  bool fault = false;
  for (const std::string& keyword : report.reasons) {
    ReasonKind kind = ClassifyReason(keyword);
    paper = paper || kind == ReasonKind::kPaper;
    fault = fault || kind == ReasonKind::kFault;
  }
  if (paper) return PrinterCondition::kOutOfPaper;
  if (fault) return PrinterCondition::kFault;
  if (report.state == QueueState::kStopped) return PrinterCondition::kNotReady;
  return PrinterCondition::kReady;
}

PrinterCondition RefusalMemory::Judge(const DestinationReport& report, Look look) {
  PrinterCondition condition = ConditionOf(report);
  std::vector<std::string> errors = ErrorReasons(report);
  bool paperOrFault =
      condition == PrinterCondition::kOutOfPaper || condition == PrinterCondition::kFault;
  if (!paperOrFault) {
    if (look != Look::kQuery) {
      refused_ = false;
      // A queue that rejects jobs can still report media-empty; the excuse then outlives this
      // look.
      if (errors.empty()) excusing_ = false;
    }
    return condition;
  }
  // A subset is enough: with media-empty and media-jam excused, media-jam alone passes, but
  // door-open beside it does not. Queries get this answer too, as their own check comes later.
  if (excusing_ && std::includes(excused_.begin(), excused_.end(), errors.begin(), errors.end()))
    return PrinterCondition::kReady;
  if (look == Look::kQuery) return condition;
  if (look == Look::kPassStart && refused_ && report.accepting) {
    refused_ = false;
    excusing_ = true;
    excused_ = std::move(errors);
    return PrinterCondition::kReady;
  }
  // Clearing the excuse puts excused_ out of use until the next pass start replaces it with the
  // reasons reported then.
  refused_ = true;
  excusing_ = false;
  return condition;
}

}  // namespace manual::platform
