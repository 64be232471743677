#include "summary/stability.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <map>

#include "job/worker_pool.h"
#include "summary/averages.h"
#include "summary/clustering.h"

namespace locprox::summary {

namespace {

// The locations' groups when the summary's clustering runs on `file`.
std::vector<std::int32_t> grouping(const ProximityFile& file, std::int32_t groups) {
  // The clustering's distances do not depend on the z scale or the minimum.
  return cut_tree(average_linkage(form_averages(file, false, 0)), groups);
}

// Whether any pair of distinct locations was compared in year `k`.
bool year_compared(const ProximityHistory& history, size_t k) {
  const YearGroup& now = history.years[k];
  const YearGroup* before = k == 0 ? nullptr : &history.years[k - 1];
  for (std::int32_t j = 2; j <= history.dims.maxl; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      const size_t p = packed_index(i, j);
      if (now.nypair[p] > (before ? before->nypair[p] : 0)) return true;
    }
  }
  return false;
}

// The distance of pair p of the file's group `g` with a year's sums and
// counts (prox_out, ngpair_out, nypair_out) taken out, as form_averages forms
// it; false when the pair is left with no average.
bool distance_less_year(const Measure& measure, const YearGroup& g, size_t p, double prox_out,
                        std::int32_t ngpair_out, std::int32_t nypair_out, double& distance) {
  if (!(measure.weighted() ? g.ngpair_is_known(p) : g.nypair_is_known(p))) return false;
  const double prox = g.prox[p] - prox_out;
  std::int32_t ngpair = g.ngpair[p];
  ngpair -= ngpair_out;
  std::int32_t nypair = g.nypair[p];
  nypair -= nypair_out;
  // A pair left with no year compared is never compared, whatever
  // rounding left in its sum.
  if (nypair <= 0) return false;
  const std::int32_t count = measure.weighted() ? ngpair : nypair;
  if (count <= 0) return false;
  const double average = prox / static_cast<double>(count);
  const double r = measure.fisher_z() ? std::tanh(average) : average;
  distance = measure.distance() ? average : 1.0 - r;
  return true;
}

// The same with year `now`'s own sums and counts taken out: `now`'s less
// `before`'s, term by term as they were added up (all of `now`'s for the
// first year, `before` null).
bool distance_without(const Measure& measure, const YearGroup& g, const YearGroup& now,
                      const YearGroup* before, size_t p, double& distance) {
  return distance_less_year(measure, g, p, now.prox[p] - (before ? before->prox[p] : 0.0),
                            now.ngpair[p] - (before ? before->ngpair[p] : 0),
                            now.nypair[p] - (before ? before->nypair[p] : 0), distance);
}

bool has_unknown_counts(const YearGroup& g) {
  return !g.ngpair_known.empty() || !g.nypair_known.empty();
}

}  // namespace

void distances_without_year(const ProximityFile& file, const ProximityHistory& history, size_t k,
                            std::vector<double>& distance, std::vector<std::uint8_t>& compared) {
  const Measure& measure = file.options;
  const YearGroup& g = file.group;
  const YearGroup& now = history.years[k];
  const YearGroup* before = k == 0 ? nullptr : &history.years[k - 1];
  const size_t ntm = g.prox.size();
  distance.assign(ntm, 0.0);
  compared.assign(ntm, 0);
  for (std::int32_t j = 2; j <= file.dims.maxl; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      const size_t p = packed_index(i, j);
      // Counts of the year (or the one before) not known leave the pair's
      // counts unknown, and so does a count of the file's own not known.
      const bool known = now.ngpair_is_known(p) && now.nypair_is_known(p) &&
                         (!before || (before->ngpair_is_known(p) && before->nypair_is_known(p)));
      if (!known) continue;
      if (distance_without(measure, g, now, before, p, distance[p])) compared[p] = 1;
    }
  }
}

DistancesWithoutYears::DistancesWithoutYears(const ProximityFile& file,
                                             const ProximityHistory& history)
    : file_(&file), history_(&history) {
  const size_t ntm = file.group.prox.size();
  unchanged_distance_.assign(ntm, 0.0);
  unchanged_compared_.assign(ntm, 0);
  for (std::int32_t j = 2; j <= file.dims.maxl; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      const size_t p = packed_index(i, j);
      if (distance_less_year(file.options, file.group, p, 0.0, 0, 0, unchanged_distance_[p])) {
        unchanged_compared_[p] = 1;
      }
    }
  }
}

void DistancesWithoutYears::of_year(size_t k, std::vector<double>& distance,
                                    std::vector<std::uint8_t>& compared) const {
  const ProximityHistory& history = *history_;
  const YearGroup& now = history.years[k];
  const YearGroup* before = k == 0 ? nullptr : &history.years[k - 1];
  // A count not known in the year or the one before leaves pairs without an
  // average whatever the year changed: the whole pass.
  if (has_unknown_counts(now) || (before && has_unknown_counts(*before))) {
    distances_without_year(*file_, history, k, distance, compared);
    return;
  }
  distance = unchanged_distance_;
  compared = unchanged_compared_;
  const Measure& measure = file_->options;
  const YearGroup& g = file_->group;
  for (std::int32_t j = 2; j <= file_->dims.maxl; ++j) {
    for (std::int32_t i = 1; i < j; ++i) {
      const size_t p = packed_index(i, j);
      // The same bits as the year before (as +0.0 and no counts before the
      // first year): the year's sum is +0.0 and the file's less it is the
      // file's own, bit for bit.
      const std::uint64_t bits = std::bit_cast<std::uint64_t>(now.prox[p]);
      const bool unchanged =
          before ? bits == std::bit_cast<std::uint64_t>(before->prox[p]) &&
                       std::isfinite(now.prox[p]) && now.ngpair[p] == before->ngpair[p] &&
                       now.nypair[p] == before->nypair[p]
                 : bits == 0 && now.ngpair[p] == 0 && now.nypair[p] == 0;
      if (unchanged) continue;
      compared[p] = distance_without(measure, g, now, before, p, distance[p]);
      if (!compared[p]) distance[p] = 0.0;
    }
  }
}

double adjusted_rand_index(const std::vector<std::int32_t>& a, const std::vector<std::int32_t>& b) {
  if (a.size() < 2) return 1.0;
  auto pairs = [](double n) { return n * (n - 1.0) / 2.0; };
  std::map<std::pair<std::int32_t, std::int32_t>, std::int64_t> cells;
  std::map<std::int32_t, std::int64_t> rows, columns;
  for (size_t x = 0; x < a.size(); ++x) {
    ++cells[{a[x], b[x]}];
    ++rows[a[x]];
    ++columns[b[x]];
  }
  double index = 0.0, row_sum = 0.0, column_sum = 0.0;
  for (const auto& [cell, n] : cells) index += pairs(static_cast<double>(n));
  for (const auto& [g, n] : rows) row_sum += pairs(static_cast<double>(n));
  for (const auto& [g, n] : columns) column_sum += pairs(static_cast<double>(n));
  const double expected = row_sum * column_sum / pairs(static_cast<double>(a.size()));
  const double most = (row_sum + column_sum) / 2.0;
  if (most == expected) return 1.0;  // both trivial: nothing to tell them apart
  return (index - expected) / (most - expected);
}

Stability leave_one_year_out(const ProximityFile& file, const ProximityHistory& history,
                             std::int32_t groups, unsigned threads, const Dendrogram* tree) {
  const std::int32_t n = file.dims.maxl;
  Stability out;
  out.groups = groups;
  out.full_group = tree != nullptr ? cut_tree(*tree, groups) : grouping(file, groups);
  out.together.assign(static_cast<size_t>(file.dims.ntm), 0);
  out.stayed_whole.assign(static_cast<size_t>(groups), 0);
  out.stayed_home.assign(static_cast<size_t>(n), 0);
  std::vector<size_t> years;
  for (size_t k = 0; k < history.years.size(); ++k) {
    if (year_compared(history, k)) years.push_back(k);
  }
  out.years_compared = static_cast<std::int64_t>(years.size());
  if (years.size() < 2) return out;
  // Every run's grouping, each on its own (in parallel), then the tallies
  // in the order of the years.
  std::vector<std::vector<std::int32_t>> runs(years.size());
  const DistancesWithoutYears without(file, history);
  auto cluster_run = [&](size_t r) {
    std::vector<double> distance;
    std::vector<std::uint8_t> compared;
    without.of_year(years[r], distance, compared);
    runs[r] = cut_tree(average_linkage(n, distance, compared), groups);
  };
  WorkerPool(threads == 0 ? default_thread_count() : threads).run(years.size(), cluster_run);
  for (size_t r = 0; r < years.size(); ++r) {
    const size_t k = years[r];
    const std::vector<std::int32_t>& run = runs[r];
    out.runs.push_back(k);
    out.adjusted_rand.push_back(adjusted_rand_index(out.full_group, run));
    for (std::int32_t j = 2; j <= n; ++j) {
      for (std::int32_t i = 1; i < j; ++i) {
        out.together[packed_index(i, j)] +=
            run[static_cast<size_t>(i - 1)] == run[static_cast<size_t>(j - 1)];
      }
    }
    // For every full-data group: the run's groups its members fell into.
    std::vector<std::map<std::int32_t, std::int32_t>> spread(static_cast<size_t>(groups));
    std::vector<std::map<std::int32_t, std::int32_t>> first(static_cast<size_t>(groups));
    for (std::int32_t x = 0; x < n; ++x) {
      const size_t g = static_cast<size_t>(out.full_group[static_cast<size_t>(x)] - 1);
      const std::int32_t r = run[static_cast<size_t>(x)];
      ++spread[g][r];
      first[g].emplace(r, x);  // keeps the lowest location of each run group
    }
    std::vector<std::int32_t> home(static_cast<size_t>(groups), 0);
    for (size_t g = 0; g < spread.size(); ++g) {
      if (spread[g].size() == 1) ++out.stayed_whole[g];
      std::int32_t best = 0, best_count = 0, best_first = n;
      for (const auto& [r, count] : spread[g]) {
        const std::int32_t lowest = first[g][r];
        if (count > best_count || (count == best_count && lowest < best_first)) {
          best = r;
          best_count = count;
          best_first = lowest;
        }
      }
      home[g] = best;
    }
    for (std::int32_t x = 0; x < n; ++x) {
      const size_t g = static_cast<size_t>(out.full_group[static_cast<size_t>(x)] - 1);
      out.stayed_home[static_cast<size_t>(x)] += run[static_cast<size_t>(x)] == home[g];
    }
  }
  return out;
}

}  // namespace locprox::summary
