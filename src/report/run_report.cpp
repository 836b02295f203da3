#include "report/run_report.h"

#include <sstream>

#include "listing/listing_text.h"
#include "platform/text_file.h"

namespace loadsplit {

void appendReport(std::string& out, const FixedMass* w, int n, const std::string& viewed,
                  const std::string& subsets, WideCount solutions, double seconds) {
  out += texts::kTaskStatement.view();
  out += texts::kElementsBefore.view();
  appendDecimal(out, n);
  out += '\n';
  for (int i = 1; i <= n; ++i) appendLoadLine(out, LoadLineKind::kReport, i, w[i]);
  out += texts::kFoundBefore.view();
  out += decimalText(solutions);
  out += texts::kFoundAfter.view();
  out += texts::kViewedFileBefore.view();
  out += viewed;
  out += texts::kViewedFileOf.view();
  out += subsets;
  out += '\n';
  out += texts::kTimeBefore.view();
  appendFixed(out, seconds, 5, 3);
  out += '\n';
}

std::uint64_t reportBytes(const FixedMass* w, int n, const std::string& viewed,
                          const std::string& subsets, WideCount solutions) {
  std::string block;
  appendReport(block, w, n, viewed, subsets, solutions, 0.0);
  return onDisk(block).size();
}

void appendSummary(std::string& out, const std::string& viewed, const std::string& subsets,
                   std::uint64_t solutions, double seconds) {
  // The time in the stream's default notation: six significant digits, no trailing zeros.
  std::ostringstream time;
  // Without the classic locale, a global one with a decimal comma would show 0.25 as "0,25".
  time.imbue(std::locale::classic());
  time << seconds;
  out += texts::kAlgorithmName.view();
  out += texts::kFoundBefore.view();
  appendDecimal(out, solutions);
  out += texts::kFoundAfter.view();
  out += texts::kViewedConsoleBefore.view();
  out += viewed;
  out += texts::kViewedConsoleOf.view();
  out += subsets;
  out += '\n';
  out += texts::kTimeBefore.view();
  out += time.str();
  out += '\n';
}

Status writeReport(RunOutput& output, const FixedMass* w, int n, const std::string& viewed,
                   const std::string& subsets, WideCount solutions, double seconds) {
  std::string block;
  appendReport(block, w, n, viewed, subsets, solutions, seconds);
  output.writeText(block);
  return output.finishWriting();
}

}  // namespace loadsplit
