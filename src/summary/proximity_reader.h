// Reads the proximity file as the summary sees it: the problem size, the
// options of the run, and the sums and counts of one year's group. The file
// carries no markers: the dimension record alone fixes how many records every
// group has, so the reader walks the whole file by those numbers and refuses
// any record whose shape does not match. The record layouts and the packed
// triangle are those of format/proximity_records.h, shared with the writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "format/measure.h"
#include "format/proximity_records.h"

namespace locprox::summary {

// The dimension record: MAXY, MAXL, MAXG, IYS, IYF, NYA, NTM.
struct Dimensions {
  std::int32_t maxy = 0;  // -1 when written as asterisks (not needed here)
  std::int32_t maxl = 0;
  std::int32_t maxg = 0;  // -1 when written as asterisks (not needed here)
  std::int32_t iys = 0;
  std::int32_t iyf = 0;
  std::int32_t nya = 0;
  std::int64_t ntm = 0;
};

// A vector whose resize() leaves the new elements unwritten instead of
// writing zeros over them, for arrays whose every element is written before
// it is read: a run's history fills each year's group column by column on
// the workers (and takes the group only when every column came), and
// clearing it first on the year loop's thread cost that thread a page fault
// per 4 KiB and the writing of every byte twice. Elements given a value
// (assign, push_back, a list) are made as in any vector.
template <class T>
struct FilledLaterAllocator : std::allocator<T> {
  using value_type = T;
  FilledLaterAllocator() = default;
  template <class U>
  FilledLaterAllocator(const FilledLaterAllocator<U>&) noexcept {}
  template <class U>
  struct rebind {
    using other = FilledLaterAllocator<U>;
  };
  // Made with no value: left as the memory holds it. (Made with one, it is
  // made as by any allocator.)
  template <class U>
  void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
    ::new (static_cast<void*>(p)) U;
  }
};
template <class T>
using FilledLater = std::vector<T, FilledLaterAllocator<T>>;

// One year's group: PROX, NGPAIR and NYPAIR as they stood after that year, as
// packed upper triangles (see locprox::packed_index). A count written as
// asterisks has its `known` flag cleared and its value 0. The flag vectors are
// empty when every count of the year is known (read_proximity_history drops
// them then); ngpair_is_known and nypair_is_known answer in both cases.
struct YearGroup {
  std::int32_t year = 0;  // the year number IY
  std::string year_name;  // YEARNAME(IY), 8 characters as written
  FilledLater<double> prox;
  FilledLater<std::int32_t> ngpair;
  FilledLater<std::int32_t> nypair;
  std::vector<std::uint8_t> ngpair_known;
  std::vector<std::uint8_t> nypair_known;

  bool ngpair_is_known(size_t p) const { return ngpair_known.empty() || ngpair_known[p] != 0; }
  bool nypair_is_known(size_t p) const { return nypair_known.empty() || nypair_known[p] != 0; }
};

struct ProximityFile {
  Dimensions dims;
  Measure options;  // the option record: the run's four letters as written
  YearGroup group;
  long unknown_counts = 0;  // asterisk fields among NGPAIR and NYPAIR of the group
};

// The whole file: every year's group, in the order of the years (IYS first).
// `years[k]` holds the running state after year IYS + k, so a year's own sums
// and counts are the difference of its group and the one before. Memory: a
// group takes 16 bytes per pair (PROX, NGPAIR, NYPAIR), plus 2 for the known
// flags only in a year that has a count written as asterisks; 600 locations
// over 30 years come to about 87 MB.
struct ProximityHistory {
  Dimensions dims;
  Measure options;  // the option record: the run's four letters as written
  std::vector<YearGroup> years;
  long unknown_counts = 0;  // asterisk fields among NGPAIR and NYPAIR of all groups
};

// The largest number of locations this reader takes: far above what the main
// program's work arrays allow, low enough that a corrupt dimension record
// cannot make it reserve gigabytes.
constexpr std::int32_t kMaxLocations = 5000;

// Reads the whole file at `path` and keeps the group of year number `year`,
// or the last group when `year` is empty. Throws RefusedRun when the file
// ends right after the dimension record or the option record (what a refused
// run leaves), and InputError naming the file and line for any record that
// does not have the shape the dimension record calls for, for a file that
// ends anywhere else, and for a year outside the file's sequence. When
// several records are faulty, the first in the file is reported. The year
// groups are read on `threads` threads (0: every hardware thread); the
// result is the same for any number.
ProximityFile read_proximity_file(const std::string& path, std::optional<std::int32_t> year,
                                  unsigned threads = 1);

// Reads the whole file at `path` and keeps every year's group. Same checks,
// messages and RefusedRun as read_proximity_file, `year` (when given) checked
// as there, `threads` as there.
// `from_run`, when given, holds the year groups as the run that wrote the
// file gave them in memory (RunHistory): the dimension and option records
// are then read and checked as ever, and the groups taken from `from_run`
// instead of read, when there are as many as the dimension record announces,
// of its years and its MAXL (else the file's groups are read).
ProximityHistory read_proximity_history(const std::string& path,
                                        std::optional<std::int32_t> year = std::nullopt,
                                        unsigned threads = 1,
                                        std::optional<ProximityHistory> from_run = std::nullopt);

// The group of year number `year` (the last when empty) out of a history, as
// read_proximity_file gives it: both known-flag vectors present, and
// unknown_counts the asterisk fields of that group alone. `year` must be one
// of the history's years.
ProximityFile proximity_file_of(const ProximityHistory& history,
                                std::optional<std::int32_t> year);

}  // namespace locprox::summary
