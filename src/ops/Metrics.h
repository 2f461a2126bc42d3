#pragma once
// Metrics a server program registers and the admin port renders in the Prometheus text format
// (version 0.0.4): counters, gauges and histograms, each a family with named labels.
//
// Thread-safe: values are atomics, and a family's map of label values is locked only while a
// cell is looked up or made. Callers on a hot path keep the cell's reference (cells never move).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace scramble::ops {

class Counter {
 public:
  void Add(double v = 1) { value_.fetch_add(v, std::memory_order_relaxed); }
  double value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0};
};

class Gauge {
 public:
  void Set(double v) { value_.store(v, std::memory_order_relaxed); }
  void Add(double v) { value_.fetch_add(v, std::memory_order_relaxed); }
  double value() const { return value_.load(std::memory_order_relaxed); }

 private:
  std::atomic<double> value_{0};
};

class Histogram {
 public:
  /// `bounds`: the upper bounds of the buckets, rising (the +Inf bucket is implied).
  explicit Histogram(const std::vector<double>& bounds);
  void Observe(double v);
  const std::vector<double>& bounds() const { return bounds_; }
  /// Observations at or below each bound (cumulative, as rendered), then the total count.
  std::vector<std::uint64_t> CumulativeCounts() const;
  double sum() const { return sum_.load(std::memory_order_relaxed); }

 private:
  std::vector<double> bounds_;
  std::unique_ptr<std::atomic<std::uint64_t>[]> counts_;  ///< one per bound, then +Inf
  std::atomic<double> sum_{0};
};

/// Latency buckets in seconds, from half a millisecond to ten seconds.
std::vector<double> LatencyBuckets();

/// The cells of one metric name, one per combination of label values.
template <class Cell>
class Family {
 public:
  Family(std::string name, std::string help, std::vector<std::string> labelNames,
         std::function<std::unique_ptr<Cell>()> make)
      : name_(std::move(name)), help_(std::move(help)), labelNames_(std::move(labelNames)), make_(std::move(make)) {}

  /// The cell for these label values (in the order of the family's label names), made on first use.
  Cell& With(const std::vector<std::string>& labelValues) {
    std::lock_guard lock(mutex_);
    auto& cell = cells_[labelValues];
    if (!cell) cell = make_();
    return *cell;
  }
  Cell& Get() { return With({}); }

  const std::string& name() const { return name_; }
  const std::string& help() const { return help_; }
  const std::vector<std::string>& labelNames() const { return labelNames_; }
  /// Calls `f(labelValues, cell)` for every cell, in label order.
  template <class F>
  void ForEach(F&& f) const {
    std::lock_guard lock(mutex_);
    for (const auto& [labels, cell] : cells_) f(labels, *cell);
  }

 private:
  std::string name_, help_;
  std::vector<std::string> labelNames_;
  std::function<std::unique_ptr<Cell>()> make_;
  mutable std::mutex mutex_;
  std::map<std::vector<std::string>, std::unique_ptr<Cell>> cells_;
};

using CounterFamily = Family<Counter>;
using GaugeFamily = Family<Gauge>;
using HistogramFamily = Family<Histogram>;

class MetricRegistry {
 public:
  MetricRegistry();
  ~MetricRegistry();
  MetricRegistry(const MetricRegistry&) = delete;
  MetricRegistry& operator=(const MetricRegistry&) = delete;

  /// The family of that name, made on first use. A name registered as another kind of metric,
  /// or a name or label that Prometheus does not accept, throws std::invalid_argument.
  CounterFamily& Counters(const std::string& name, const std::string& help, std::vector<std::string> labelNames = {});
  GaugeFamily& Gauges(const std::string& name, const std::string& help, std::vector<std::string> labelNames = {});
  HistogramFamily& Histograms(const std::string& name, const std::string& help, std::vector<double> bounds,
                              std::vector<std::string> labelNames = {});
  /// A gauge without labels whose value is read when the metrics are rendered.
  void GaugeFunction(const std::string& name, const std::string& help, std::function<double()> read);

  /// Every family in the order registered, in the Prometheus text format.
  std::string Render() const;

 private:
  struct Entry;
  Entry& Find(const std::string& name, int kind);
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
};

/// Registers `process_resident_memory_bytes` and `process_open_fds` (read from /proc).
void AddProcessMetrics(MetricRegistry& registry);

/// The resident memory of this process in bytes (0 where /proc is not there).
double ResidentBytes();

}  // namespace scramble::ops
