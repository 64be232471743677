// The yearly blocks of the proximity file (unit 23): the proximity sums
// (write_proximity_block) and the three count blocks (write_count_blocks).
// The record layouts are those of format/proximity_records.h.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "format/output_unit.h"

namespace locprox {

// PRXMAT: column J of the packed PROX for every location J.
void write_proximity_block(OutputUnit& proximity, std::span<const double> PROX, std::int32_t MAXL);

// PRXCNT: the blocks of NGPAIR, NYPAIR and KII, each record a location's
// total (NGLOC, NYLOC, KI) followed by its column.
void write_count_blocks(OutputUnit& proximity, std::span<const std::int32_t> NGPAIR,
                        std::span<const std::int32_t> NGLOC, std::span<const std::int32_t> NYPAIR,
                        std::span<const std::int32_t> NYLOC, std::span<const std::int32_t> KII,
                        std::span<const std::int32_t> KI, std::int32_t MAXL);

// The records of location J alone: column J of PROX, and the location's
// total followed by column J of a count triangle. The blocks above are these
// for J = 1 to MAXL; the year loop formats them a location at a time, on
// several threads, and keeps the text of a location from year to year
// while its values do not change.
void write_proximity_column(OutputUnit& proximity, std::span<const double> PROX, std::int32_t J);
void write_count_column(OutputUnit& proximity, std::span<const std::int32_t> totals,
                        std::span<const std::int32_t> packed, std::int32_t J);

// Told of the proximity file's year groups as the year loop writes them, so
// that a reader in the same process (the summary of `locprox analyse`) can
// take them without parsing the file back. For each year of the sequence:
// year_group once, on the year loop's thread, before any column of the
// year; then, on any of the workers and in any order, proximity_column and
// count_column once for each location J and each of NGPAIR (block 0) and
// NYPAIR (block 1). The calls of a year are over before the next year's
// year_group.
class ProximityBlocksListener {
 public:
  virtual ~ProximityBlocksListener() = default;
  // Year IY, its name YEARNAME(IY) as the year record writes it, of a
  // problem of MAXL locations.
  virtual void year_group(std::int32_t IY, std::string_view year_name, std::int32_t MAXL) = 0;
  // The records of column J of PROX, exactly as written (line ends
  // included); `as_last_year` when they are the very records written for
  // column J in the year before.
  virtual void proximity_column(std::int32_t J, std::string_view records, bool as_last_year) = 0;
  // Column J (its J values, rows 1 to J) of NGPAIR or NYPAIR as written.
  virtual void count_column(int block, std::int32_t J, std::span<const std::int32_t> column) = 0;
};

}  // namespace locprox
