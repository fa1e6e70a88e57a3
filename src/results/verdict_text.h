// The words of a verdict: its name, and beside its ratio its interval, the smallest change it could see, what a
// cell that cannot be judged needs, and the passes interference left out.
#pragma once

#include <cstddef>
#include <string>

#include "pass_evidence.h"
#include "statistics.h"

namespace results {

// "faster", "slower", "within noise", "cannot judge"; "absent" without a ratio.
std::string verdict_name(const Judgement& judgement);

// "[0.42-0.95]" (three decimals below 0.1, "inf" for a ratio to nothing); empty without an interval.
std::string interval_text(const Judgement& j);

// "sees 12%": the smallest change the verdict could have told from noise; empty when it has no figure.
std::string detectable_text(const Judgement& j);

// For a cell that cannot be judged: "needs P 4 or more" or "needs P 4 or more, or 2 more earlier runs"
// ("needs 4 uninterfered passes a side" when interference left passes out); empty otherwise.
std::string needs_text(const Judgement& j, bool passes_left_out = false);

// "1 interfered left out", or "all 3 interfered" when every pass of a side was and so none could be; empty when
// none was. Counts both sides.
std::string interfered_text(const CellRates& base, const CellRates& other);

// "12%", "0.5%": a share as a percentage, one decimal below 10 %.
std::string percent_text(double share);

}  // namespace results
