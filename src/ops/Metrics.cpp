/*
 * Keeps named counters, gauges and histograms and renders them in the Prometheus text format. The
 * registry's methods check the names, then find or create an Entry under the mutex and return its
 * family, so asking again for a name of the same kind gives the same family. Render walks the
 * entries in registration order under the same mutex, with Number, Escaped and LabelText producing
 * the pieces of each line. AddProcessMetrics registers gauges whose values are computed at each
 * rendering.
 */
#include "ops/Metrics.h"

#include <dirent.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace scramble::ops {

namespace {

// Tells which member of an Entry is in use. kGauge and kGaugeFunction both render as "gauge" but
// are separate kinds, so one name cannot serve as both.
enum Kind { kCounter, kGauge, kHistogram, kGaugeFunction };

// Letters and underscores may stand anywhere, digits anywhere but first, and colons only in metric
// names. Labels starting with two underscores are refused, as Prometheus reserves them.
bool ValidName(const std::string& name, bool label) {
  if (name.empty()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || (!label && c == ':');
    if (!letter && !(i > 0 && c >= '0' && c <= '9')) return false;
  }
  return !(label && name.rfind("__", 0) == 0);
}

void Check(const std::string& name, const std::vector<std::string>& labels) {
  if (!ValidName(name, false)) throw std::invalid_argument("not a metric name: \"" + name + "\"");
  for (const auto& l : labels) {
    // "le" is refused because Render adds that label itself to histogram buckets.
    if (!ValidName(l, true) || l == "le") throw std::invalid_argument("not a label name: \"" + l + "\"");
  }
}

std::string Number(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  char text[32];
  // Whole numbers below 1e15 print without exponent or fraction, so a count of 1200000 reads as
  // 1200000.
  if (v == std::floor(v) && std::fabs(v) < 1e15) {
    std::snprintf(text, sizeof text, "%.0f", v);
  } else {
    // The shortest of 15 or 17 digits that reads back as the same number.
    std::snprintf(text, sizeof text, "%.15g", v);
    // 0.1 survives the 15-digit form, but 1.0/3 does not read back equal and gets 17 digits.
    if (std::strtod(text, nullptr) != v) std::snprintf(text, sizeof text, "%.17g", v);
  }
  return text;
}

// Label values stand in quotes and need `"` escaped; help text does not, so it passes `quotes` as
// false.
void Escaped(std::string& out, const std::string& text, bool quotes) {
  for (char c : text) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '"' && quotes) {
      out += "\\\"";
    } else {
      out.push_back(c);
    }
  }
}

/// `{a="x",b="y"}` (with `extra` appended inside the braces), or "" with no labels at all.
std::string LabelText(const std::vector<std::string>& names, const std::vector<std::string>& values,
                      const std::string& extra = {}) {
  if (names.empty() && extra.empty()) return {};
  std::string out = "{";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i) out += ",";
    out += names[i] + "=\"";
    // A label with no matching value is written as an empty string, so the line still names every
    // label.
    Escaped(out, i < values.size() ? values[i] : std::string(), true);
    out += "\"";
  }
  if (!extra.empty()) out += (names.empty() ? "" : ",") + extra;
  return out + "}";
}

void Header(std::string& out, const std::string& name, const std::string& help, const char* type) {
  out += "# HELP " + name + " ";
  Escaped(out, help, false);
  out += "\n# TYPE " + name + " " + type + "\n";
}

}  // namespace

// One counter more than there are bounds: the last takes values above the highest bound.
Histogram::Histogram(const std::vector<double>& bounds)
    : bounds_(bounds), counts_(new std::atomic<std::uint64_t>[bounds.size() + 1]) {
  for (std::size_t i = 1; i < bounds_.size(); ++i) {
    // Written as a negated "greater" so that equal neighbours and a NaN beside another bound are
    // refused too.
    if (!(bounds_[i] > bounds_[i - 1])) throw std::invalid_argument("histogram bounds must rise");
  }
  for (std::size_t i = 0; i <= bounds_.size(); ++i) counts_[i].store(0);
}

// Finds the first bound not below `v`, so a value equal to a bound counts in its bucket. With
// bounds 0.1 and 0.5, the values 0.1, 0.3 and 2 go to slots 0, 1 and 2. The count and the sum are
// separate atomics, so a concurrent reader may see one updated before the other.
void Histogram::Observe(double v) {
  std::size_t i = 0;
  while (i < bounds_.size() && v > bounds_[i]) ++i;
  counts_[i].fetch_add(1, std::memory_order_relaxed);
  sum_.fetch_add(v, std::memory_order_relaxed);
}

// Adds the slots up as it goes, since a Prometheus bucket includes all smaller ones: slots 1, 1, 1
// become 1, 2, 3.
std::vector<std::uint64_t> Histogram::CumulativeCounts() const {
  std::vector<std::uint64_t> out(bounds_.size() + 1);
  std::uint64_t total = 0;
  for (std::size_t i = 0; i <= bounds_.size(); ++i) {
    total += counts_[i].load(std::memory_order_relaxed);
    out[i] = total;
  }
  return out;
}

std::vector<double> LatencyBuckets() {
  return {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};
}

struct MetricRegistry::Entry {
  int kind;
  std::string name;
  std::unique_ptr<CounterFamily> counters;
  std::unique_ptr<GaugeFamily> gauges;
  std::unique_ptr<HistogramFamily> histograms;
  std::string help;
  std::function<double()> read;
};

MetricRegistry::MetricRegistry() = default;
MetricRegistry::~MetricRegistry() = default;

// Callers must hold `mutex_`. Entries are held by pointer, so the references handed out stay valid
// while the list grows. A new entry has no family yet; the caller must fill it in before releasing
// the lock, because Render uses it unchecked.
MetricRegistry::Entry& MetricRegistry::Find(const std::string& name, int kind) {
  for (auto& e : entries_) {
    if (e->name != name) continue;
    if (e->kind != kind) throw std::invalid_argument("metric \"" + name + "\" is registered as another kind");
    return *e;
  }
  auto e = std::make_unique<Entry>();
  e->kind = kind;
  e->name = name;
  entries_.push_back(std::move(e));
  return *entries_.back();
}

CounterFamily& MetricRegistry::Counters(const std::string& name, const std::string& help,
                                        std::vector<std::string> labelNames) {
  Check(name, labelNames);
  std::lock_guard lock(mutex_);
  Entry& e = Find(name, kCounter);
  // On a repeated request the first help text and label names stay; the new ones are ignored.
  if (!e.counters) {
    e.counters = std::make_unique<CounterFamily>(name, help, std::move(labelNames),
                                                 [] { return std::make_unique<Counter>(); });
  }
  return *e.counters;
}

GaugeFamily& MetricRegistry::Gauges(const std::string& name, const std::string& help,
                                    std::vector<std::string> labelNames) {
  Check(name, labelNames);
  std::lock_guard lock(mutex_);
  Entry& e = Find(name, kGauge);
  if (!e.gauges) {
    e.gauges = std::make_unique<GaugeFamily>(name, help, std::move(labelNames),
                                             [] { return std::make_unique<Gauge>(); });
  }
  return *e.gauges;
}

HistogramFamily& MetricRegistry::Histograms(const std::string& name, const std::string& help,
                                            std::vector<double> bounds, std::vector<std::string> labelNames) {
  Check(name, labelNames);
  // Done before Find, so that bad bounds throw without leaving an entry that has no family.
  Histogram probe(bounds);  // throws on bounds that do not rise
  std::lock_guard lock(mutex_);
  Entry& e = Find(name, kHistogram);
  if (!e.histograms) {
    e.histograms = std::make_unique<HistogramFamily>(name, help, std::move(labelNames),
                                                     [bounds] { return std::make_unique<Histogram>(bounds); });
  }
  return *e.histograms;
}

// Unlike the families, registering the same name again replaces both the help text and the
// callback. Render calls `read` with `mutex_` held, so it must not call back into this registry.
void MetricRegistry::GaugeFunction(const std::string& name, const std::string& help, std::function<double()> read) {
  Check(name, {});
  std::lock_guard lock(mutex_);
  Entry& e = Find(name, kGaugeFunction);
  e.help = help;
  e.read = std::move(read);
}

std::string MetricRegistry::Render() const {
  std::string out;
  std::lock_guard lock(mutex_);
  for (const auto& e : entries_) {
    switch (e->kind) {
      case kCounter:
        Header(out, e->name, e->counters->help(), "counter");
        e->counters->ForEach([&](const std::vector<std::string>& labels, const Counter& c) {
          out += e->name + LabelText(e->counters->labelNames(), labels) + " " + Number(c.value()) + "\n";
        });
        break;
      case kGauge:
        Header(out, e->name, e->gauges->help(), "gauge");
        e->gauges->ForEach([&](const std::vector<std::string>& labels, const Gauge& g) {
          out += e->name + LabelText(e->gauges->labelNames(), labels) + " " + Number(g.value()) + "\n";
        });
        break;
      case kHistogram: {
        const HistogramFamily& f = *e->histograms;
        Header(out, e->name, f.help(), "histogram");
        f.ForEach([&](const std::vector<std::string>& labels, const Histogram& h) {
          const auto counts = h.CumulativeCounts();
          for (std::size_t i = 0; i < counts.size(); ++i) {
            // The slot past the last bound is labelled +Inf; two bounds therefore give three
            // bucket lines.
            const std::string le = "le=\"" + (i < h.bounds().size() ? Number(h.bounds()[i]) : "+Inf") + "\"";
            out += e->name + "_bucket" + LabelText(f.labelNames(), labels, le) + " " + Number(double(counts[i])) + "\n";
          }
          out += e->name + "_sum" + LabelText(f.labelNames(), labels) + " " + Number(h.sum()) + "\n";
          // Uses the last cumulative count rather than a fresh read, so that _count equals the
          // +Inf bucket even while other threads observe.
          out += e->name + "_count" + LabelText(f.labelNames(), labels) + " " + Number(double(counts.back())) + "\n";
        });
        break;
      }
      case kGaugeFunction:
        Header(out, e->name, e->help, "gauge");
        out += e->name + " " + Number(e->read ? e->read() : 0) + "\n";
        break;
    }
  }
  return out;
}

// The second number in statm is the resident size in pages, hence the multiplication by the page
// size. Gives 0 if the file cannot be opened or parsed.
double ResidentBytes() {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return 0;
  long pages = 0, resident = 0;
  const bool ok = std::fscanf(f, "%ld %ld", &pages, &resident) == 2;
  std::fclose(f);
  return ok ? double(resident) * double(sysconf(_SC_PAGESIZE)) : 0;
}

void AddProcessMetrics(MetricRegistry& registry) {
  registry.GaugeFunction("process_resident_memory_bytes", "Resident memory size in bytes.", &ResidentBytes);
  registry.GaugeFunction("process_open_fds", "Number of open file descriptors.", [] {
    DIR* d = opendir("/proc/self/fd");
    if (!d) return 0.0;
    double n = 0;
    while (dirent* e = readdir(d)) {
      // Skips the "." and ".." entries, which are not descriptors.
      if (e->d_name[0] != '.') ++n;
    }
    closedir(d);
    // With three descriptors open, the scan sees four and reports three.
    return n - 1;  // the directory's own descriptor
  });
}

}  // namespace scramble::ops
