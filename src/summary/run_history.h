// The proximity file's year groups taken from the run that writes them, in
// the same process (`locprox analyse`), instead of parsed back from the file
// once it is written. Each value is what the file's reader makes of it: a
// sum is converted from the very characters written for it, by the reader's
// own field conversion; a count is the count, or unknown where six columns
// cannot hold it. Anything the reader would refuse (a field it cannot read,
// a negative count, records of another shape), a group left incomplete, or
// a history larger than its memory allows makes the whole history unusable,
// and the summary then reads the file itself, with the file reader's
// messages.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "report/proximity_file.h"
#include "summary/proximity_reader.h"

namespace locprox::summary {

// The most memory the groups may take by default: the L benchmark's 600
// locations over 30 years take 87 MB. A larger history is not kept (the
// summary reads the file, as it always could), so that the run's work arrays
// and the history do not have to fit in memory at once.
inline constexpr std::size_t kRunHistoryBytes = std::size_t{512} << 20;

class RunHistory final : public ProximityBlocksListener {
 public:
  explicit RunHistory(std::size_t max_bytes = kRunHistoryBytes) : max_bytes_(max_bytes) {}

  void year_group(std::int32_t IY, std::string_view year_name, std::int32_t MAXL) override;
  void proximity_column(std::int32_t J, std::string_view records, bool as_last_year) override;
  void count_column(int block, std::int32_t J, std::span<const std::int32_t> column) override;

  // Every group received, whole and as the file's reader would read it:
  // each group's values (`years`, in the order received) and the asterisk
  // fields among all NGPAIR and NYPAIR (`unknown_counts`); the dimension
  // and option records are not the run's to give (read_proximity_history
  // reads them from the file). Nothing when the run told of anything the
  // reader would not take as it stands, or when a column is missing.
  // Leaves this history empty.
  std::optional<ProximityHistory> take();

 private:
  void fault() { faulty_.store(true, std::memory_order_relaxed); }

  std::vector<YearGroup> years_;
  // Columns received of the year being told (three per location), checked
  // when the next year begins and at take(); asterisk fields of all years.
  std::atomic<std::int64_t> columns_{0};
  std::atomic<long> unknown_{0};
  std::size_t max_bytes_;
  std::int32_t MAXL_ = -1;
  std::atomic<bool> faulty_{false};
  std::mutex known_flags_;  // the first asterisk field of a group makes its flags
};

}  // namespace locprox::summary
