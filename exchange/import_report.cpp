// The shared budget sentence and the dropped-face report of the importers.
#include "exchange/import_report.h"

namespace zelkor {

std::string grouped_number(std::uint64_t n) {
    std::string digits = std::to_string(n);
    std::string out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A comma goes before digit i when the digits left, itself included, are a multiple of
        // three: for 1234567 that is i = 1 (six left) and i = 4 (three left), giving "1,234,567".
        // The i > 0 test keeps "123" from starting with a comma.
        if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    return out;
}

std::string import_budget_refusal(std::string_view subject, std::uint64_t asked,
                                  std::uint64_t limit, std::string_view what, bool at_least) {
    return std::string(subject) + " asks for " + (at_least ? "at least " : "") +
           grouped_number(asked) + " " + std::string(what) +
           ", more than the " + grouped_number(limit) + " an import may place";
}

// kNone adds nothing, so the result of a ring check can be passed on without testing it first.
void ImportReport::drop(RingFault fault, std::uint64_t count) {
    switch (fault) {
        case RingFault::kNone:
            break;
        case RingFault::kNonFinite:
            dropped_non_finite += count;
            break;
        case RingFault::kOutOfRange:
            dropped_out_of_range += count;
            break;
        case RingFault::kCollapsed:
            dropped_collapsed += count;
            break;
    }
}

// Sums only the four face counters; the refusal, trailing bytes and notes of the other report are
// not carried over.
void ImportReport::add_drops(const ImportReport& other) {
    dropped_non_finite += other.dropped_non_finite;
    dropped_out_of_range += other.dropped_out_of_range;
    dropped_collapsed += other.dropped_collapsed;
    dropped_uv_faces += other.dropped_uv_faces;
}

std::string dropped_faces_text(const ImportReport& report) {
    std::string text;
    auto line = [&](std::uint64_t n, std::string_view why) {
        // A reason with no faces gives no line, which leaves the whole text empty when nothing was
        // dropped.
        if (n == 0) return;
        text += std::to_string(n) + (n == 1 ? " face" : " faces") + " dropped: " +
                std::string(why) + "\n";
    };
    line(report.dropped_non_finite, "non-finite coordinates");
    line(report.dropped_out_of_range, "coordinates beyond 1e12 m");
    line(report.dropped_collapsed, "collapsed corners");
    return text;
}

std::string uv_dropped_faces_text(std::uint64_t faces) {
    return std::to_string(faces) + (faces == 1 ? " face" : " faces") +
           " kept without texture coordinates: a coordinate that is not a finite number or lies "
           "beyond 1e12";
}

std::string import_notes_text(const ImportReport& report) {
    std::string text;
    if (report.dropped_uv_faces > 0) text += uv_dropped_faces_text(report.dropped_uv_faces) + "\n";
    if (report.trailing_bytes > 0) {
        text += std::to_string(report.trailing_bytes) +
                (report.trailing_bytes == 1 ? " byte past the last triangle was"
                                            : " bytes past the last triangle were") +
                " not read\n";
    }
    for (const std::string& note : report.notes) text += note + "\n";
    return text;
}

std::string import_failure_text(const ImportReport& report) {
    if (!report.refusal.empty()) return report.refusal;
    // Faces that only lost their texture coordinates are not in dropped(), so they, or notes
    // alone, give an empty text here.
    if (report.dropped() == 0) return {};
    std::string dropped = dropped_faces_text(report);
    for (const std::string& note : report.notes) dropped += note + "\n";
    // A non-zero total means at least one line was written, so the text ends in a line feed;
    // taking it off keeps a stray "; " from before the closing bracket.
    dropped.pop_back();
    // Each replacement puts "; " where the line feed stood, so searching again from the same place
    // moves on to the next one: "A\nB" becomes "A; B". Line feeds inside a note are replaced too,
    // which keeps the result on one line.
    for (std::size_t at = dropped.find('\n'); at != std::string::npos;
         at = dropped.find('\n', at)) {
        dropped.replace(at, 1, "; ");
    }
    return "no face could be kept (" + dropped + ")";
}

}  // namespace zelkor
