#include "summary/run_history.h"

#include <algorithm>

#include "format/proximity_records.h"
#include "summary/proximity_fields.h"

namespace locprox::summary {

namespace {

namespace records = locprox::proximity_records;

// The largest count that six columns hold; a larger one is written as asterisks.
constexpr std::int32_t kLargestI6 = 999999;

}  // namespace

void RunHistory::year_group(std::int32_t IY, std::string_view year_name, std::int32_t MAXL) {
  constexpr std::size_t kGroupBytesPerPair = sizeof(double) + 2 * sizeof(std::int32_t);
  // A problem size the reader refuses (or another than the year before's),
  // or more groups than the memory allows: nothing is kept from here on,
  // and no column is taken into a group of another size.
  const bool usable = (MAXL_ < 0 || MAXL == MAXL_) && MAXL >= 1 && MAXL <= kMaxLocations &&
                      (years_.size() + 1) * packed_size(MAXL) * kGroupBytesPerPair <= max_bytes_;
  // The year before was told of every column.
  if (!years_.empty() && columns_.load() != 3 * std::int64_t{MAXL_}) fault();
  columns_.store(0);
  MAXL_ = MAXL;
  if (!usable || faulty_.load()) {
    fault();
    std::vector<YearGroup>().swap(years_);
    return;
  }
  const std::size_t ntm = packed_size(MAXL);
  YearGroup& group = years_.emplace_back();
  group.year = IY;
  // The name as the reader takes it from the year record's eight columns.
  group.year_name = std::string(year_name.substr(0, 8));
  group.year_name.resize(8, ' ');
  group.prox.resize(ntm);
  group.ngpair.resize(ntm);
  group.nypair.resize(ntm);
}

void RunHistory::proximity_column(std::int32_t J, std::string_view records, bool as_last_year) {
  if (years_.empty() || J < 1 || J > MAXL_) return fault();
  FilledLater<double>& prox = years_.back().prox;
  if (as_last_year && years_.size() >= 2) {
    // The same characters give the same values: last year's.
    const FilledLater<double>& before = years_[years_.size() - 2].prox;
    std::copy_n(before.begin() + static_cast<std::ptrdiff_t>(packed_column_start(J)), J,
                prox.begin() + static_cast<std::ptrdiff_t>(packed_column_start(J)));
    columns_.fetch_add(1, std::memory_order_relaxed);
    return;
  }
  constexpr std::size_t kWidth = records::kProximityFieldWidth;
  std::size_t at = 0;
  for (std::int32_t first = 1; first <= J; first += records::kProximityFieldsPerRecord) {
    const std::int32_t fields = std::min(records::kProximityFieldsPerRecord, J - first + 1);
    const std::size_t length = static_cast<std::size_t>(fields) * kWidth;
    // Each record ends in a line feed, a carriage return before it.
    const std::string_view end = records.substr(std::min(records.size(), at + length), 2);
    const std::size_t end_length = end == "\r\n" ? 2 : end.substr(0, 1) == "\n" ? 1 : 0;
    if (end_length == 0) return fault();
    for (std::int32_t f = 0; f < fields; ++f) {
      const std::optional<double> value =
          real_field_value(records.substr(at + static_cast<std::size_t>(f) * kWidth, kWidth));
      if (!value) return fault();
      prox[packed_index(first + f, J)] = *value;
    }
    at += length + end_length;
  }
  if (at != records.size()) return fault();
  columns_.fetch_add(1, std::memory_order_relaxed);
}

void RunHistory::count_column(int block, std::int32_t J, std::span<const std::int32_t> column) {
  if (years_.empty() || J < 1 || J > MAXL_ || (block != 0 && block != 1) ||
      column.size() != static_cast<std::size_t>(J)) {
    return fault();
  }
  YearGroup& group = years_.back();
  std::int32_t* counts = (block == 0 ? group.ngpair : group.nypair).data() + packed_column_start(J);
  long unknown = 0;
  for (std::size_t i = 0; i < column.size(); ++i) {
    const std::int32_t value = column[i];
    if (value < 0) return fault();  // the reader refuses a negative count
    if (value <= kLargestI6) {
      counts[i] = value;
      continue;
    }
    // Written as asterisks: unknown, and 0 in the triangle.
    counts[i] = 0;
    ++unknown;
    std::lock_guard<std::mutex> hold(known_flags_);
    std::vector<std::uint8_t>& known = block == 0 ? group.ngpair_known : group.nypair_known;
    if (known.empty()) known.assign(group.prox.size(), 1);
    known[packed_column_start(J) + i] = 0;
  }
  unknown_.fetch_add(unknown, std::memory_order_relaxed);
  columns_.fetch_add(1, std::memory_order_relaxed);
}

std::optional<ProximityHistory> RunHistory::take() {
  std::vector<YearGroup> years = std::move(years_);
  years_.clear();
  // The last year, too, was told of every column.
  if (faulty_.load() || years.empty() || columns_.load() != 3 * std::int64_t{MAXL_}) {
    return std::nullopt;
  }
  ProximityHistory history;
  history.unknown_counts = unknown_.load();
  // As the reader keeps them: both flag vectors in a group with an asterisk
  // field, none in the others.
  for (YearGroup& group : years) {
    if (group.ngpair_known.empty() && group.nypair_known.empty()) continue;
    if (group.ngpair_known.empty()) group.ngpair_known.assign(group.prox.size(), 1);
    if (group.nypair_known.empty()) group.nypair_known.assign(group.prox.size(), 1);
  }
  history.years = std::move(years);
  return history;
}

}  // namespace locprox::summary
