// The progress bar's text, kept apart from the terminal it is drawn on.
#include "app/batch_progress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace treesheet {

namespace {

// Formats a batch's counters as text and keeps no state: both public functions work only from the
// BatchProgress they are given. They expect done to include the failed sheets and not to exceed
// total.
std::string Fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Sheets a second: one decimal, or none from a hundred up.
std::string Rate(const BatchProgress& progress) {
    const double rate = progress.seconds > 0 ? static_cast<double>(progress.done) / progress.seconds : 0;
    return Fixed(rate, rate >= 100 ? 0 : 1) + "/s";
}

std::string Duration(double seconds) {
    // Rounded up, so time remaining does not show as 0 s: 59.2 becomes 60 and prints "1 min 0 s".
    // From an hour up the seconds are dropped: 3725 gives "1 h 2 min".
    const auto whole = static_cast<std::int64_t>(std::ceil(seconds));
    if (whole < 60) return std::to_string(whole) + " s";
    if (whole < 3600) return std::to_string(whole / 60) + " min " + std::to_string(whole % 60) + " s";
    return std::to_string(whole / 3600) + " h " + std::to_string(whole % 3600 / 60) + " min";
}

}  // namespace

std::string ProgressBarLine(const BatchProgress& progress, int columns) {
    std::string counts(1, ' ');
    counts += std::to_string(progress.done) + "/" + std::to_string(progress.total) + " sheets";
    if (progress.failed > 0) counts += ", " + std::to_string(progress.failed) + " failed";
    if (progress.done > 0 && progress.seconds > 0) {
        const double left = progress.seconds / static_cast<double>(progress.done) *
                            static_cast<double>(progress.total - progress.done);
        counts += ", " + Rate(progress) + ", " + Duration(left) + " left";
    }
    // The bar takes what the numbers leave, within reason.
    const int room = columns - 1 - static_cast<int>(counts.size()) - 2;
    const int width = std::min(room, 40);
    if (width < 5) return counts.substr(1, static_cast<std::size_t>(std::max(columns - 1, 0)));
    // Keeps an empty batch from dividing by zero.
    const std::int64_t total = std::max<std::int64_t>(progress.total, 1);
    // Multiplying first keeps the fraction, and rounding down fills the bar only when all is done:
    // 49 of 50 at width 40 gives 39.
    const auto filled = static_cast<int>(progress.done * width / total);
    std::string line(1, '[');
    line.append(static_cast<std::size_t>(filled), '#').append(static_cast<std::size_t>(width - filled), '.');
    return line.append(1, ']').append(counts);
}

std::string BatchSummaryLine(const BatchProgress& progress) {
    // The rate counts failed sheets too: 50 done with 2 failed in 14.2 s reads "48 of 50" but
    // 3.5/s.
    std::string line = std::to_string(progress.done - progress.failed) + " of " + std::to_string(progress.total) +
                       " sheets made in " + Fixed(progress.seconds, 1) + " s (" + Rate(progress) + ")";
    if (progress.failed > 0) line += "; " + std::to_string(progress.failed) + " failed";
    return line;
}

}  // namespace treesheet
