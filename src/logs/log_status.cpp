#include "logs/log_status.h"

#include <cmath>

namespace sondrex::logs {

std::string ProgressText(const JobContext& ctx, int64_t i, int64_t last, int32_t selected) {
  const int64_t p = last == 0 ? 0 : static_cast<int64_t>(std::floor(static_cast<double>(i) / last * 100));
  std::string s = " ";
  s += std::to_string(p);
  s += "% ";
  s += ctx.text(Msg::WordLine);
  s += ' ';
  s += std::to_string(i);
  s += '/';
  s += std::to_string(last);
  s += ' ';
  s += ctx.text(Msg::WordDot);
  s += ' ';
  s += std::to_string(selected);
  return s;
}

std::string LineNoteText(const JobContext& ctx, int64_t i, Msg reason) {
  return " " + ctx.text(Msg::WordLine) + " " + std::to_string(i) + " - " + ctx.text(reason) + "...";
}

std::string ReportLine(const JobContext& ctx, std::string_view reason, int64_t i) {
  std::string s(reason);
  s += ctx.text(Msg::WordInLine);
  s += std::to_string(i);
  s += "\r\n";
  return s;
}

}  // namespace sondrex::logs
