#include "summary/run_history.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "format/proximity_records.h"
#include "summary/prx_text.h"
#include "summary/scratch.h"

namespace locprox::summary {
namespace {

using testing::PrxGroup;
using testing::PrxText;
using testing::real_field;
using testing::Scratch;

// The records of column J of a packed PROX as the writer writes them.
std::string proximity_records(const std::vector<double>& prox, std::int32_t J) {
  std::string records;
  for (std::int32_t i = 1; i <= J; ++i) {
    records += real_field(prox[packed_index(i, J)]);
    if (i % proximity_records::kProximityFieldsPerRecord == 0 || i == J) records += "\r\n";
  }
  return records;
}

std::vector<std::int32_t> count_column(const std::vector<std::int64_t>& packed, std::int32_t J) {
  std::vector<std::int32_t> column;
  for (std::int32_t i = 1; i <= J; ++i) {
    column.push_back(static_cast<std::int32_t>(packed[packed_index(i, J)]));
  }
  return column;
}

// A file of five years over 23 locations (columns of one to three
// records): sums from 1e-120 to 1e120 (two- and three-digit exponents),
// negative and zero; counts up to a few, with some of 999999 (six columns)
// and more (asterisks). Year 3 keeps some columns of year 2 as they were.
PrxText random_file(std::mt19937_64& random) {
  PrxText file;
  file.maxy = 5;
  file.maxl = 23;
  file.maxg = 40;
  file.iys = 1;
  file.iyf = 5;
  const size_t ntm = packed_size(file.maxl);
  std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
  std::uniform_int_distribution<int> exponent(-120, 120);
  std::uniform_int_distribution<int> count(0, 6);
  std::uniform_int_distribution<int> one_in(0, 40);
  const char* names[] = {"1995    ", "96      ", "Y1997   ", "1998\r   ", "ABCDEFGH"};
  for (std::int32_t year = 1; year <= file.iyf; ++year) {
    PrxGroup group;
    group.year = year;
    group.name = names[year - 1];
    for (size_t p = 0; p < ntm; ++p) {
      const int pick = one_in(random);
      group.prox.push_back(pick == 0 ? 0.0 : mantissa(random) * std::pow(10.0, exponent(random)));
      const std::int64_t wide = pick == 1 ? 999999 : pick == 2 ? 1000000 : pick == 3 ? 4000000 : -1;
      group.ngpair.push_back(wide >= 0 ? wide : count(random));
      group.nypair.push_back(pick == 4 ? 1234567 : count(random));
    }
    file.groups.push_back(group);
  }
  // Year 3: columns 4, 11 and 23 as in year 2.
  for (std::int32_t J : {4, 11, 23}) {
    for (std::int32_t i = 1; i <= J; ++i) {
      const size_t p = packed_index(i, J);
      file.groups[2].prox[p] = file.groups[1].prox[p];
      file.groups[2].ngpair[p] = file.groups[1].ngpair[p];
      file.groups[2].nypair[p] = file.groups[1].nypair[p];
    }
  }
  return file;
}

bool as_last_year(std::int32_t year, std::int32_t J) {
  return year == 3 && (J == 4 || J == 11 || J == 23);
}

// Tells `history` of the groups of `file` as the year loop does: each year's
// group, then its columns in a shuffled order. `change` may alter a
// column's records or counts (block -1: the proximity records) before they
// are told.
using Change = std::function<void(std::int32_t year, std::int32_t J, int block,
                                  std::string& records, std::vector<std::int32_t>& counts)>;
void tell(RunHistory& history, const PrxText& file, std::mt19937_64& random,
          const Change& change = nullptr) {
  for (const PrxGroup& group : file.groups) {
    history.year_group(group.year, group.name, file.maxl);
    std::vector<std::pair<std::int32_t, int>> columns;
    for (std::int32_t J = 1; J <= file.maxl; ++J) {
      for (int block = -1; block <= 1; ++block) columns.emplace_back(J, block);
    }
    std::shuffle(columns.begin(), columns.end(), random);
    for (const auto& [J, block] : columns) {
      std::string records = block < 0 ? proximity_records(group.prox, J) : std::string();
      std::vector<std::int32_t> counts =
          block < 0 ? std::vector<std::int32_t>()
                    : count_column(block == 0 ? group.ngpair : group.nypair, J);
      if (change) change(group.year, J, block, records, counts);
      if (block < 0) {
        history.proximity_column(J, records, as_last_year(group.year, J));
      } else {
        history.count_column(block, J, counts);
      }
    }
  }
}

// Every value bit for bit, every count and flag, every name.
void expect_same_groups(const ProximityHistory& got, const ProximityHistory& want) {
  EXPECT_EQ(got.unknown_counts, want.unknown_counts);
  ASSERT_EQ(got.years.size(), want.years.size());
  for (size_t k = 0; k < want.years.size(); ++k) {
    const YearGroup& g = got.years[k];
    const YearGroup& w = want.years[k];
    SCOPED_TRACE("group " + std::to_string(k));
    EXPECT_EQ(g.year, w.year);
    EXPECT_EQ(g.year_name, w.year_name);
    ASSERT_EQ(g.prox.size(), w.prox.size());
    EXPECT_EQ(std::memcmp(g.prox.data(), w.prox.data(), w.prox.size() * sizeof(double)), 0);
    EXPECT_EQ(g.ngpair, w.ngpair);
    EXPECT_EQ(g.nypair, w.nypair);
    EXPECT_EQ(g.ngpair_known, w.ngpair_known);
    EXPECT_EQ(g.nypair_known, w.nypair_known);
  }
}

TEST(RunHistory, HoldsWhatTheReaderReadsFromTheFileWritten) {
  std::mt19937_64 random(20261211);
  for (int trial = 0; trial < 20; ++trial) {
    const PrxText file = random_file(random);
    Scratch dir;
    dir.write("JOB.PRX", file.text());
    const ProximityHistory read = read_proximity_history(dir.file("JOB.PRX"));
    ASSERT_GT(read.unknown_counts, 0);  // the file has asterisk fields
    RunHistory history;
    tell(history, file, random);
    const std::optional<ProximityHistory> told = history.take();
    ASSERT_TRUE(told.has_value());
    expect_same_groups(*told, read);
  }
}

TEST(RunHistory, TheReaderTakesTheRunsGroupsOnlyWhenTheyFitTheFile) {
  std::mt19937_64 random(7);
  const PrxText file = random_file(random);
  Scratch dir;
  dir.write("JOB.PRX", file.text());
  const std::string path = dir.file("JOB.PRX");
  const ProximityHistory read = read_proximity_history(path);

  RunHistory history;
  tell(history, file, random);
  std::optional<ProximityHistory> told = history.take();
  ASSERT_TRUE(told.has_value());
  // Marked, to tell whose groups come back.
  told->years[1].prox[5] = 42.0;
  const ProximityHistory taken = read_proximity_history(path, std::nullopt, 1, *told);
  EXPECT_EQ(taken.years[1].prox[5], 42.0);
  EXPECT_EQ(taken.dims.maxl, 23);  // the header is the file's
  EXPECT_EQ(taken.options.PRXTYP, 'C');

  // A group too few, or of other years: the file's groups.
  ProximityHistory short_of_one = *told;
  short_of_one.years.pop_back();
  ProximityHistory other_years = *told;
  for (YearGroup& group : other_years.years) group.year += 1;
  for (const ProximityHistory& unfit : {short_of_one, other_years}) {
    expect_same_groups(read_proximity_history(path, std::nullopt, 1, unfit), read);
  }
}

struct Fault {
  const char* name;
  Change change;
};

class RunHistoryFault : public ::testing::TestWithParam<Fault> {};

TEST_P(RunHistoryFault, LeavesTheFileToBeRead) {
  std::mt19937_64 random(99);
  const PrxText file = random_file(random);
  RunHistory history;
  tell(history, file, random, GetParam().change);
  EXPECT_FALSE(history.take().has_value());
  // Taken or not, it is left empty.
  EXPECT_FALSE(history.take().has_value());
}

INSTANTIATE_TEST_SUITE_P(
    EachFault, RunHistoryFault,
    ::testing::Values(
        Fault{"a_negative_count",
              [](std::int32_t year, std::int32_t J, int block, std::string&,
                 std::vector<std::int32_t>& counts) {
                if (year == 2 && J == 7 && block == 1) counts[3] = -1;
              }},
        Fault{"a_record_without_its_line_end",
              [](std::int32_t year, std::int32_t J, int block, std::string& records,
                 std::vector<std::int32_t>&) {
                if (year == 4 && J == 15 && block < 0) records.erase(160, 2);
              }},
        Fault{"a_field_the_reader_refuses",
              [](std::int32_t year, std::int32_t J, int block, std::string& records,
                 std::vector<std::int32_t>&) {
                if (year == 1 && J == 3 && block < 0) records[20] = 'x';
              }},
        Fault{"records_left_over",
              [](std::int32_t year, std::int32_t J, int block, std::string& records,
                 std::vector<std::int32_t>&) {
                if (year == 5 && J == 23 && block < 0) records += real_field(1.0) + "\r\n";
              }},
        Fault{"a_count_column_of_another_length",
              [](std::int32_t year, std::int32_t J, int block, std::string&,
                 std::vector<std::int32_t>& counts) {
                if (year == 3 && J == 9 && block == 0) counts.pop_back();
              }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunHistory, AMissingColumnOrAnotherSizeLeavesTheFileToBeRead) {
  std::mt19937_64 random(5);
  const PrxText file = random_file(random);
  // A column missing in the last year told, or in the first of two.
  for (const std::int32_t years : {1, 2}) {
    RunHistory history;
    for (std::int32_t year = 1; year <= years; ++year) {
      const PrxGroup& group = file.groups[static_cast<size_t>(year - 1)];
      history.year_group(year, group.name, file.maxl);
      for (std::int32_t J = 1; J <= file.maxl; ++J) {
        if (J != 17 || year > 1) history.proximity_column(J, proximity_records(group.prox, J), false);
        history.count_column(0, J, count_column(group.ngpair, J));
        history.count_column(1, J, count_column(group.nypair, J));
      }
    }
    EXPECT_FALSE(history.take().has_value()) << years << " year(s)";
  }
  {
    RunHistory history;
    tell(history, file, random);
    history.year_group(6, "2000    ", file.maxl + 1);
    // Columns of the other size are taken into no group of the first.
    std::vector<double> wider(packed_size(file.maxl + 1), 1.0);
    history.proximity_column(file.maxl + 1, proximity_records(wider, file.maxl + 1), false);
    history.count_column(0, file.maxl + 1,
                         std::vector<std::int32_t>(static_cast<size_t>(file.maxl + 1), 1));
    EXPECT_FALSE(history.take().has_value());
  }
}

TEST(RunHistory, KeepsNoMoreThanItsMemoryAllows) {
  std::mt19937_64 random(11);
  const PrxText file = random_file(random);
  const std::size_t group_bytes = packed_size(file.maxl) * 16;
  for (const auto& [max_bytes, kept] :
       {std::pair{5 * group_bytes, true}, std::pair{5 * group_bytes - 1, false},
        std::pair{group_bytes / 2, false}}) {
    RunHistory history(max_bytes);
    tell(history, file, random);
    EXPECT_EQ(history.take().has_value(), kept) << max_bytes;
  }
}

// `locprox analyse` summarises from the run's groups; locprox-summary of the
// proximity file it wrote must give the same files, for every measure.
struct AnalysedMeasure {
  const char* name;
  std::vector<std::string> options;
};

class AnalyseSummary : public ::testing::TestWithParam<AnalysedMeasure> {};

TEST_P(AnalyseSummary, IsTheSummaryOfItsProximityFile) {
  const std::filesystem::path examples(LOCPROX_EXAMPLES);
  Scratch dir;
  dir.write("trial.csv", testing::read_file(examples / "variety_trial.csv"));
  std::vector<std::string> arguments = {"analyse",  "trial.csv", "--location", "site",
                                        "--entry",  "variety",   "--value",    "yield",
                                        "--out",    "out",       "--groups",   "3"};
  arguments.insert(arguments.end(), GetParam().options.begin(), GetParam().options.end());
  const testing::ProgramRun analysed = testing::run(LOCPROX_EXE, arguments, dir.path());
  ASSERT_EQ(analysed.status, 0) << analysed.err;
  const testing::ProgramRun summarised = testing::run(
      LOCPROX_SUMMARY_EXE, {"out/trial.PRX", "--groups", "3", "--out", "out/again"}, dir.path());
  ASSERT_EQ(summarised.status, 0) << summarised.err;
  for (const char* suffix : {".pairs.csv", ".matrix.csv", ".tree.csv", ".years.csv",
                             ".groups.csv", ".stability.csv", ".svg"}) {
    const std::string first = dir.read(std::string("out/trial") + suffix);
    EXPECT_FALSE(first.empty()) << suffix;
    EXPECT_EQ(first, dir.read(std::string("out/again") + suffix)) << suffix;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EachMeasure, AnalyseSummary,
    ::testing::Values(AnalysedMeasure{"weighted_fisher_z", {}},
                      AnalysedMeasure{"unweighted_plain_correlation",
                              {"--correlation", "plain", "--unweighted"}},
                      AnalysedMeasure{"centred_distance", {"--distance", "centred"}},
                      AnalysedMeasure{"standardised_distance_unweighted",
                              {"--distance", "standardised", "--unweighted"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace locprox::summary
