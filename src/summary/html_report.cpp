#include "summary/html_report.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "job/worker_pool.h"
#include "summary/averages.h"
#include "summary/clustering.h"
#include "summary/colour_scale.h"
#include "summary/errors.h"
#include "summary/number_text.h"
#include "summary/page/page_files.h"
#include "summary/summary_report.h"
#include "summary/trust_report.h"

namespace locprox::summary {

namespace {

// The length of the well-formed UTF-8 character at text[at], or 0.
size_t utf8_length(const std::string& text, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xbf;  // the range of the second byte
  if (lead < 0x80) return 1;
  if (lead >= 0xc2 && lead <= 0xdf) {
    length = 2;
  } else if (lead >= 0xe0 && lead <= 0xef) {
    length = 3;
    if (lead == 0xe0) low = 0xa0;
    if (lead == 0xed) high = 0x9f;  // no surrogates
  } else if (lead >= 0xf0 && lead <= 0xf4) {
    length = 4;
    if (lead == 0xf0) low = 0x90;
    if (lead == 0xf4) high = 0x8f;
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte(at + 1) < low || byte(at + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k) {
    if (byte(at + k) < 0x80 || byte(at + k) > 0xbf) return 0;
  }
  return length;
}

void add_json_text(std::string& out, const std::string& text) {
  out += '"';
  for (size_t at = 0; at < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[at]);
    const size_t length = utf8_length(text, at);
    if (length == 0) {
      // A name from an old names file may be in another encoding: a byte that
      // is not UTF-8 shows as the replacement character rather than making
      // the page's text invalid.
      out += "\\ufffd";
      ++at;
      continue;
    }
    if (length == 3 && c == 0xe2 && static_cast<unsigned char>(text[at + 1]) == 0x80 &&
        (static_cast<unsigned char>(text[at + 2]) == 0xa8 ||
         static_cast<unsigned char>(text[at + 2]) == 0xa9)) {
      out += static_cast<unsigned char>(text[at + 2]) == 0xa8 ? "\\u2028" : "\\u2029";
    } else if (c == '"') {
      out += "\\\"";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c == '<' || c == '>' || c == '&' || c < 0x20 || c == 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out.append(text, at, length);
    }
    at += length;
  }
  out += '"';
}

void add_key(std::string& out, const char* key) {
  out += '"';
  out += key;
  out += "\":";
}

// A packed triangle of texts as one comma-separated string: far smaller than
// a JSON array of strings, and the page splits it once. A run of three or
// more equal texts is written once, as TEXT*COUNT (no text holds a '*'):
// years compared, degrees of freedom and pale flags are mostly runs, and at
// 600 locations each would otherwise take 360 kB. `write_text(p, text)`
// puts the text of element p into `text`, which it is given empty.
template <typename WriteText>
void add_packed(std::string& out, size_t count, WriteText write_text) {
  out += '"';
  // Each text is made once: the one that ends a run starts the next. The two
  // buffers are reused from element to element.
  std::string text, next;
  if (count > 0) write_text(size_t{0}, text);
  for (size_t p = 0; p < count;) {
    size_t end = p + 1;
    while (end < count) {
      next.clear();
      write_text(end, next);
      if (next != text) break;
      ++end;
    }
    const size_t run = end - p;
    if (p > 0) out += ',';
    out += text;
    if (run >= 3) {
      out += '*';
      append_integer(out, static_cast<std::int64_t>(run));
    } else if (run == 2) {
      out += ',';
      out += text;
    }
    p = end;
    text.swap(next);
  }
  out += '"';
}

void add_state(std::string& out, const ProximityHistory& history, size_t index,
               const HtmlFacts& facts, bool last) {
  const YearGroup& group = history.years[index];
  const size_t ntm = group.prox.size();
  // The summarised state's, where the summary has made them.
  std::optional<Averages> own_averages;
  std::optional<Dendrogram> own_tree;
  if (!last || facts.last_averages == nullptr || facts.last_tree == nullptr) {
    own_averages =
        form_averages(history.dims, history.options, group, facts.keep_z, facts.min_common);
    own_tree = average_linkage(*own_averages);
  }
  const Averages& averages = own_averages ? *own_averages : *facts.last_averages;
  const Dendrogram& tree = own_tree ? *own_tree : *facts.last_tree;
  const PairCounts counts = count_pairs(averages);
  const ColourScale scale = scale_for(averages);

  out += '{';
  add_key(out, "year");
  out += std::to_string(group.year);
  out += ',';
  add_key(out, "name");
  add_json_text(out, facts.year_names[index]);
  out += ',';
  add_key(out, "scale");
  out += '[' + number_text(scale.low) + ',' + number_text(scale.high) + "],";
  add_key(out, "counts");
  out += "{\"pairs\":" + std::to_string(counts.pairs) +
         ",\"compared\":" + std::to_string(counts.compared) +
         ",\"never_compared\":" + std::to_string(counts.never_compared) +
         ",\"unknown\":" + std::to_string(counts.unknown) +
         ",\"few_common\":" + std::to_string(counts.few_common) + "},";
  // Per pair: the average as pairs.csv writes it; "" never compared, "?" a
  // count written as asterisks, "-" no average of this measure (a diagonal).
  add_key(out, "values");
  add_packed(out, ntm, [&](size_t p, std::string& text) {
    switch (averages.state[p]) {
      case PairState::compared:
        append_average(text, averages.value[p]);
        break;
      case PairState::never_compared:
        break;
      case PairState::unknown:
        text += '?';
        break;
      case PairState::no_value:
        text += '-';
        break;
    }
  });
  out += ',';
  add_key(out, "common");
  add_packed(out, ntm, [&](size_t p, std::string& text) {
    if (averages.common_known[p]) append_integer(text, averages.common[p]);
  });
  out += ',';
  add_key(out, "years");
  add_packed(out, ntm, [&](size_t p, std::string& text) {
    if (group.nypair_is_known(p)) append_integer(text, group.nypair[p]);
  });
  out += ',';
  // The merges in the order they happen: [left, right, height], nodes as in
  // Dendrogram (a location is its number - 1, merge k makes node L + k), the
  // height as tree.csv writes it, null when no compared pair joined them.
  add_key(out, "merges");
  out += '[';
  for (size_t k = 0; k < tree.merges.size(); ++k) {
    const Merge& m = tree.merges[k];
    if (k > 0) out += ',';
    out += '[' + std::to_string(m.left) + ',' + std::to_string(m.right) + ',' +
           (m.connected ? '"' + average_text(m.height) + '"' : std::string("null")) + ']';
  }
  out += "],";
  add_key(out, "order");
  out += '[';
  for (size_t k = 0; k < tree.order.size(); ++k) {
    if (k > 0) out += ',';
    out += std::to_string(tree.order[k]);
  }
  out += ']';
  if (last && facts.pale.size() == ntm) {
    out += ',';
    add_key(out, "pale");
    add_packed(out, ntm, [&](size_t p, std::string& text) {
      if (facts.pale[p]) text += '1';
    });
    out += ',';
    add_key(out, "pale_rule");
    add_json_text(out, facts.pale_rule);
  }
  if (last && facts.trust) {
    const TrustTexts& trust = *facts.trust;
    const std::pair<const char*, const TextColumn*> fields[] = {
        {"ci_low", &trust.ci_low},
        {"ci_high", &trust.ci_high},
        {"heterogeneity_q", &trust.heterogeneity_q},
        {"heterogeneity_df", &trust.heterogeneity_df},
        {"heterogeneity_p", &trust.heterogeneity_p},
        {"sd_years", &trust.sd_years},
        {"stability", &trust.stability}};
    for (const auto& [key, texts] : fields) {
      if (texts->size() != ntm) continue;  // not given for this run
      if (texts->all_empty()) continue;  // not a figure of this measure
      out += ',';
      add_key(out, key);
      add_packed(out, ntm, [&](size_t p, std::string& text) { text += (*texts)[p]; });
    }
  }
  // The state is closed by finish_json, after the last one's "together".
}

// Per pair of two locations of the state summarised: in how many
// leave-one-year-out runs they were in one group, as stability.csv writes
// it; empty on the diagonal.
void add_together(std::string& out, const Stability& stability, std::int32_t maxl) {
  const size_t ntm = packed_size(maxl);
  out += ',';
  add_key(out, "together");
  std::vector<std::uint8_t> off_diagonal(ntm, 0);
  for (std::int32_t j = 2; j <= maxl; ++j) {
    for (std::int32_t i = 1; i < j; ++i) off_diagonal[packed_index(i, j)] = 1;
  }
  add_packed(out, ntm, [&](size_t p, std::string& text) {
    if (off_diagonal[p]) append_integer(text, stability.together[p]);
  });
}

// The leave-one-year-out account of the state summarised: the runs, how
// often each group stayed whole and each location stayed in its group, and
// the year whose removal changes the grouping most, as the summary prints it.
void add_stability(std::string& out, const Stability& stability,
                   const ProximityHistory& history, const HtmlFacts& facts) {
  const auto add_numbers = [&](const std::vector<std::int32_t>& numbers) {
    out += '[';
    for (size_t k = 0; k < numbers.size(); ++k) {
      if (k > 0) out += ',';
      out += std::to_string(numbers[k]);
    }
    out += ']';
  };
  out += '{';
  add_key(out, "groups");
  out += std::to_string(stability.groups) + ',';
  add_key(out, "runs");
  out += std::to_string(stability.runs.size()) + ',';
  add_key(out, "years_compared");
  out += std::to_string(stability.years_compared) + ',';
  add_key(out, "full_group");
  add_numbers(stability.full_group);
  out += ',';
  add_key(out, "stayed_whole");
  add_numbers(stability.stayed_whole);
  out += ',';
  add_key(out, "stayed_home");
  add_numbers(stability.stayed_home);
  out += ',';
  add_key(out, "most_changing");
  const std::optional<size_t> worst = most_changing_run(stability);
  if (worst && stability.runs[*worst] < history.years.size()) {
    const size_t year = stability.runs[*worst];
    out += "{\"year\":" + std::to_string(history.years[year].year) + ",\"name\":";
    add_json_text(out, facts.year_names[year]);
    out += ",\"adjusted_rand\":";
    add_json_text(out, adjusted_rand_text(stability.adjusted_rand[*worst]));
    out += '}';
  } else {
    out += "null";
  }
  out += '}';
}

void replace_marker(std::string& page, const std::string& marker, const std::string& text) {
  const size_t at = page.find(marker);
  if (at == std::string::npos) {
    throw OutputError("the built-in report page has no " + marker + " (a fault of the build)");
  }
  page.replace(at, marker.size(), text);
}

}  // namespace

std::string json_string(const std::string& text) {
  std::string out;
  add_json_text(out, text);
  return out;
}

std::vector<size_t> embedded_years(std::int64_t locations, size_t years, std::int64_t budget) {
  const std::int64_t pairs = std::max<std::int64_t>(1, locations * (locations + 1) / 2);
  const size_t fit = static_cast<size_t>(std::max<std::int64_t>(1, budget / pairs));
  const size_t kept = std::min(fit, years);
  std::vector<size_t> indices;
  for (size_t k = years - kept; k < years; ++k) indices.push_back(k);
  return indices;
}

namespace {

// The data object but for the leave-one-year-out figures (facts.stability
// is not read): its keys up to "stability" (`head`), and each embedded state
// open (`states`).
void draft_json(const ProximityHistory& history, const HtmlFacts& facts, std::string& head,
                std::vector<std::string>& states) {
  const std::int32_t maxl = history.dims.maxl;
  std::string& out = head;
  out = "{";
  add_key(out, "title");
  add_json_text(out, facts.title);
  out += ',';
  add_key(out, "measure");
  add_json_text(out, facts.measure);
  out += ',';
  add_key(out, "weighting");
  add_json_text(out, facts.weighting);
  out += ',';
  add_key(out, "value_label");
  add_json_text(out, facts.value_label);
  out += ',';
  add_key(out, "distance_label");
  add_json_text(out, facts.distance_label);
  out += ',';
  add_key(out, "distance");
  out += history.options.distance() ? "true," : "false,";
  add_key(out, "min_common");
  out += std::to_string(facts.min_common) + ',';
  add_key(out, "locations");
  out += '[';
  for (std::int32_t i = 0; i < maxl; ++i) {
    if (i > 0) out += ',';
    add_json_text(out, facts.names[static_cast<size_t>(i)]);
  }
  out += "],";
  // The colours of the picture: never compared, unknown count, the diagonal,
  // no value, the dot of a thin pair, then the scale's steps and their pale
  // copies for pairs on too few entries.
  const std::vector<Rgb> palette = heatmap_palette();
  add_key(out, "colours");
  out += "{\"no_value\":\"" + hex(palette[kNoValue]) + "\",\"never_compared\":\"" +
         hex(palette[kNeverCompared]) + "\",\"unknown\":\"" + hex(palette[kUnknown]) +
         "\",\"marker\":\"" + hex(palette[kMarker]) + "\",\"diagonal\":\"" +
         hex(palette[kDiagonal]) + "\",\"steps\":[";
  for (int level = 0; level < 2 * kLevels; ++level) {
    if (level > 0) out += ',';
    out += '"' + hex(palette[static_cast<size_t>(kFirstLevel + level)]) + '"';
  }
  out += "]},";
  add_key(out, "files");
  out += '[';
  for (size_t k = 0; k < facts.files.size(); ++k) {
    if (k > 0) out += ',';
    add_json_text(out, facts.files[k]);
  }
  out += "],";
  const std::vector<size_t> kept =
      embedded_years(maxl, history.years.size(), facts.budget);
  add_key(out, "years_left_out");
  out += '[';
  const size_t first_kept = kept.empty() ? history.years.size() : kept.front();
  for (size_t k = 0; k < first_kept; ++k) {
    if (k > 0) out += ',';
    out += "{\"year\":" + std::to_string(history.years[k].year) + ",\"name\":";
    add_json_text(out, facts.year_names[k]);
    out += '}';
  }
  out += "],";
  if (facts.groups) {
    add_key(out, "groups");
    out += std::to_string(*facts.groups) + ',';
  }
  // Each state's averages, tree and texts are its own: they are made on
  // facts.threads threads and joined in order (the same text as one after
  // another).
  states.assign(kept.size(), std::string());
  auto make_state = [&](size_t k) {
    add_state(states[k], history, kept[k], facts, k + 1 == kept.size());
  };
  WorkerPool pool(static_cast<unsigned>(std::min<size_t>(std::max(1u, facts.threads), kept.size())));
  pool.run(kept.size(), make_state);
}

// The whole data object: draft_json's parts with `stability`'s figures
// (when given).
std::string finish_json(const std::string& head, const std::vector<std::string>& states,
                        const ProximityHistory& history, const HtmlFacts& facts,
                        const Stability* stability) {
  const std::int32_t maxl = history.dims.maxl;
  std::string out = head;
  if (stability && stability->full_group.size() == static_cast<size_t>(maxl)) {
    add_key(out, "stability");
    add_stability(out, *stability, history, facts);
    out += ',';
  }
  add_key(out, "budget");
  out += std::to_string(facts.budget) + ',';
  add_key(out, "states");
  out += '[';
  for (size_t k = 0; k < states.size(); ++k) {
    if (k > 0) out += ',';
    out += states[k];
    const bool last = k + 1 == states.size();
    if (last && stability && stability->together.size() == packed_size(maxl)) {
      add_together(out, *stability, maxl);
    }
    out += '}';
  }
  out += "]}";
  return out;
}

std::string page_around(const std::string& json) {
  std::string page(page::kReportHtml);
  replace_marker(page, "<!-- report.css -->",
                 "<style>\n" + std::string(page::kReportCss) + "</style>");
  replace_marker(page, "<!-- report data -->",
                 "<script type=\"application/json\" id=\"report-data\">" + json + "</script>");
  replace_marker(page, "<!-- report.js -->",
                 "<script>\n" + std::string(page::kReportJs) + "</script>");
  return page;
}

}  // namespace

std::string report_json(const ProximityHistory& history, const HtmlFacts& facts) {
  std::string head;
  std::vector<std::string> states;
  draft_json(history, facts, head, states);
  return finish_json(head, states, history, facts, facts.stability);
}

std::string html_report(const ProximityHistory& history, const HtmlFacts& facts) {
  return page_around(report_json(history, facts));
}

TextColumn::TextColumn(std::initializer_list<std::string_view> texts) {
  for (std::string_view text : texts) push_back(text);
}

void TextColumn::pop_back() {
  ends_.pop_back();
  chars_.resize(ends_.empty() ? 0 : ends_.back());
}

void TextColumn::reserve(size_t texts, size_t chars) {
  ends_.reserve(texts);
  chars_.reserve(chars);
}

TrustTexts trust_texts(const std::vector<PairTrust>& trust, unsigned threads) {
  TrustTexts texts;
  // One figure of every pair into its column.
  const auto fill = [&trust](TextColumn& column, std::optional<double> PairTrust::*figure) {
    column.reserve(trust.size(), trust.size() * 8);
    for (const PairTrust& t : trust) {
      column.add([&](std::string& chars) {
        if (t.*figure) append_average(chars, *(t.*figure));
      });
    }
  };
  auto make_column = [&](size_t k) {
    switch (k) {
      case 0: fill(texts.ci_low, &PairTrust::ci_low); break;
      case 1: fill(texts.ci_high, &PairTrust::ci_high); break;
      case 2: fill(texts.heterogeneity_q, &PairTrust::q); break;
      case 3:
        texts.heterogeneity_df.reserve(trust.size(), trust.size() * 2);
        for (const PairTrust& t : trust) {
          texts.heterogeneity_df.add([&](std::string& chars) {
            if (t.df) append_integer(chars, *t.df);
          });
        }
        break;
      case 4: fill(texts.heterogeneity_p, &PairTrust::p); break;
      case 5: fill(texts.sd_years, &PairTrust::sd_years); break;
    }
  };
  constexpr size_t kColumns = 6;
  WorkerPool pool(static_cast<unsigned>(std::min<size_t>(std::max(1u, threads), kColumns)));
  pool.run(kColumns, make_column);
  return texts;
}

PageDraft draft_summary_page(const CommandLine& command, const ShownNames& shown,
                             const ProximityHistory& history,
                             const std::vector<std::string>& year_names, const std::string& stem,
                             const TrustTexts& trust,
                             std::optional<std::int32_t> groups,
                             const std::vector<std::uint8_t>& pale, const std::string& pale_rule,
                             const Averages* averages, const Dendrogram* tree) {
  const std::string base = std::filesystem::path(stem).filename().string();
  PageDraft draft;
  HtmlFacts& facts = draft.facts;
  facts.title = shown.title.empty() ? base : shown.title;
  facts.measure = measure_text(history.options, command.keep_z);
  facts.weighting = weighting_text(history.options);
  facts.value_label = value_label(history.options, command.keep_z);
  facts.distance_label = distance_label(history.options);
  facts.names = shown.locations;
  facts.year_names = year_names;
  facts.min_common = command.min_common;
  facts.keep_z = command.keep_z;
  facts.groups = groups;
  facts.trust = &trust;
  facts.threads = command.threads == 0 ? default_thread_count() : command.threads;
  facts.last_averages = averages;
  facts.last_tree = tree;
  if (!pale_rule.empty()) {
    facts.pale = pale;
    facts.pale_rule = pale_rule;
  }
  for (const char* suffix :
       {".pairs.csv", ".matrix.csv", ".tree.csv", ".years.csv", ".groups.csv", ".svg"}) {
    facts.files.push_back(base + suffix);
  }
  if (groups) facts.files.push_back(base + ".stability.csv");
  draft_json(history, facts, draft.head, draft.states);
  return draft;
}

std::string finish_page(const PageDraft& draft, const ProximityHistory& history,
                        const Stability* stability) {
  return page_around(finish_json(draft.head, draft.states, history, draft.facts, stability));
}

}  // namespace locprox::summary
