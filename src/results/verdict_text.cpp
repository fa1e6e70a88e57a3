// Texts of a verdict's evidence.
#include "verdict_text.h"

#include <cmath>
#include <cstdio>

namespace results {

namespace {

// 0.057 prints as 0.057 and 0.42 as 0.42. The limit is tested before rounding, so 0.0999 prints as
// 0.100.
std::string bound_text(double v) {
    if (!std::isfinite(v)) return "inf";
    char text[32];
    std::snprintf(text, sizeof text, v < 0.1 ? "%.3f" : "%.2f", v);
    return text;
}

}  // namespace

std::string verdict_name(const Judgement& judgement) {
    // Must come before the switch: a Judgement without a ratio still has the default cannot_judge
    // and would be reported as that.
    if (!judgement.has_ratio) return "absent";
    switch (judgement.verdict) {
        case Verdict::faster: return "faster";
        case Verdict::slower: return "slower";
        case Verdict::within_noise: return "within noise";
        case Verdict::cannot_judge: break;
    }
    return "cannot judge";
}

std::string percent_text(double share) {
    char text[32];
    std::snprintf(text, sizeof text, share < 0.1 ? "%.1f%%" : "%.0f%%", share * 100);
    return text;
}

std::string interval_text(const Judgement& j) {
    if (!j.interval) return {};
    return "[" + bound_text(j.interval->low) + "-" + bound_text(j.interval->high) + "]";
}

std::string detectable_text(const Judgement& j) { return j.detectable ? "sees " + percent_text(*j.detectable) : ""; }

std::string needs_text(const Judgement& j, bool passes_left_out) {
    // judge sets passes_needed only when both methods failed, so a judged or absent cell gets no
    // text.
    if (j.verdict != Verdict::cannot_judge || !j.has_ratio || j.passes_needed == 0) return {};
    std::string text = passes_left_out ? "needs " + std::to_string(j.passes_needed) + " uninterfered passes a side"
                                       : "needs P " + std::to_string(j.passes_needed) + " or more";
    // The part about runs is dropped when runs_needed is 0, as more history would not help then.
    if (j.runs_needed > 0) {
        text += ", or " + std::to_string(j.runs_needed) + " more earlier run" + (j.runs_needed == 1 ? "" : "s");
    }
    return text;
}

std::string interfered_text(const CellRates& base, const CellRates& other) {
    const std::size_t interfered = base.interfered + other.interfered;
    if (interfered == 0) return {};
    // One side with no clean pass left is enough, provided interference emptied it; a side that
    // had no passes at all does not count. The number printed still adds up both sides.
    const bool all = (base.clean.empty() && base.interfered > 0) || (other.clean.empty() && other.interfered > 0);
    if (all) return "all " + std::to_string(interfered) + " interfered";
    return std::to_string(interfered) + " interfered left out";
}

}  // namespace results
