// SPDX-License-Identifier: Apache-2.0
// Copyright 2026 The vorn authors
// Parse and compact-write throughput of the JSON reader and writer on three
// documents of ../shared/bench-data/json (or $VORN_BENCH_DATA/json), measured
// in the same run against RapidJSON's DOM and nlohmann::json. Also counts the
// bytes our parser allocates per document through a replaced operator new.
//
//   json_bench                 # Google Benchmark's usual console output
//   json_bench --table         # one line per document and operation
//
// Throughput is the input document's size over the time of one operation,
// for writing too, so that every peer is credited with the same work.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "base/json/json_reader.h"
#include "base/json/json_value.h"
#include "base/json/json_writer.h"
#include "benchmark/benchmark.h"
#include "nlohmann/json.hpp"
#include "rapidjson/document.h"
#include "rapidjson/stringbuffer.h"
#include "rapidjson/writer.h"

namespace {

// Bytes requested through operator new since the last reset.
size_t g_allocated_bytes = 0;

}  // namespace

// Out of memory ends the benchmark: nothing here is meant to recover.
void* operator new(size_t size) {
  // Every allocation through operator new adds its requested size, including arrays forwarded from
  // operator new[]. Frees never subtract, so the counter is a running total of bytes requested
  // since the last reset, not a peak.
  g_allocated_bytes += size;
  // A zero-byte request must still return a distinct non-null pointer, so malloc is asked for one
  // byte instead.
  void* p = std::malloc(size ? size : 1);
  if (!p) std::abort();
  return p;
}
// Array allocations take the single-object path so that they are counted too.
void* operator new[](size_t size) { return operator new(size); }
// Every delete form releases with free because every allocation above came from malloc; the sized
// forms ignore the size.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

// The order of kDocuments sets the row order of the table, and the order of kPeers must match the
// columns of kFunctions in main.
const char* const kDocuments[] = {"canada.json", "citm_catalog.json",
                                  "twitter.json"};
const char* const kPeers[] = {"vorn", "rapidjson", "nlohmann"};

// An unset or empty VORN_BENCH_DATA falls back to the source tree. For example,
// VORN_BENCH_DATA=/data gives /data/json.
std::string DataDir() {
  const char* env = std::getenv("VORN_BENCH_DATA");
  return std::string(env && *env ? env
                                 : VORN_SOURCE_DIR "/../shared/bench-data") +
         "/json";
}

// Reads in binary mode so that the bytes reach the parsers unchanged; it returns false only when
// the file cannot be opened.
bool ReadFile(const std::string& path, std::string* out) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  std::stringstream contents;
  contents << file.rdbuf();
  *out = contents.str();
  return true;
}

void ParseVorn(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    std::unique_ptr<base::JsonValue> value = base::ParseJson(text);
    if (!value) {
      state.SkipWithError("parse failed");
      return;
    }
    benchmark::DoNotOptimize(value.get());
  }
  // The reset comes after the timed loop and right before one more untimed parse, so alloc_bytes
  // holds exactly the bytes requested by a single parse of this document.
  g_allocated_bytes = 0;
  std::unique_ptr<base::JsonValue> value = base::ParseJson(text);
  state.counters["alloc_bytes"] = static_cast<double>(g_allocated_bytes);
}

// A fresh Document each iteration puts allocation and teardown in the timed loop, as for vorn,
// whose unique_ptr is destroyed on every pass.
void ParseRapidJson(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(text.data(), text.size());
    if (document.HasParseError()) {
      state.SkipWithError("parse failed");
      return;
    }
    benchmark::DoNotOptimize(&document);
  }
}

void ParseNlohmann(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    // With exceptions disabled, a malformed text yields a discarded value instead of throwing,
    // which is checked next.
    nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    if (document.is_discarded()) {
      state.SkipWithError("parse failed");
      return;
    }
    benchmark::DoNotOptimize(&document);
  }
}

void WriteVorn(benchmark::State& state, const std::string& text) {
  // The tree is built once outside the timed loop, so only writing is measured.
  std::unique_ptr<base::JsonValue> value = base::ParseJson(text);
  std::string out;
  for (auto _ : state) {
    base::WriteJson(*value, 0, &out);
    benchmark::DoNotOptimize(out.data());
  }
}

void WriteRapidJson(benchmark::State& state, const std::string& text) {
  rapidjson::Document document;
  document.Parse(text.data(), text.size());
  for (auto _ : state) {
    // The buffer and writer are rebuilt every iteration, so their allocations are part of the
    // measured time.
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    document.Accept(writer);
    benchmark::DoNotOptimize(buffer.GetString());
  }
}

void WriteNlohmann(benchmark::State& state, const std::string& text) {
  // This parse throws on malformed input, which would end the benchmark rather than skip it.
  nlohmann::json document = nlohmann::json::parse(text);
  for (auto _ : state) {
    std::string out = document.dump();
    benchmark::DoNotOptimize(out.data());
  }
}

using BenchFunction = void (*)(benchmark::State&, const std::string&);

// Keeps every run's throughput, keyed by "op/document/peer".
class TableReporter final : public benchmark::BenchmarkReporter {
 public:
  bool ReportContext(const Context&) override { return true; }
  // Runs stopped by SkipWithError are dropped, so their cells read 0 in the table.
  // bytes_per_second comes from SetBytesProcessed in main; dividing by 1e6 turns 2,500,000 B/s
  // into 2.5 MB/s.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      auto rate = run.counters.find("bytes_per_second");
      if (rate != run.counters.end()) mb_per_s_[name] = rate->second / 1e6;
      auto alloc = run.counters.find("alloc_bytes");
      if (alloc != run.counters.end()) alloc_[name] = alloc->second;
    }
  }

  // Prints one row per operation and document. The ratio columns are vorn over each peer: vorn at
  // 300 and rapidjson at 600 gives 0.50x. A missing peer reads 0 and its ratio is printed as 0
  // instead of dividing by zero.
  void PrintTable() const {
    std::printf("%-26s %9s %9s %9s %8s %8s %14s\n", "json (MB/s)", "vorn",
                "rapidjson", "nlohmann", "/rapid", "/nlohm", "alloc B/parse");
    for (const char* op : {"parse", "write"}) {
      for (const char* document : kDocuments) {
        const std::string prefix = std::string(op) + "/" + document + "/";
        const double vorn = Get(mb_per_s_, prefix + "vorn");
        const double rapid = Get(mb_per_s_, prefix + "rapidjson");
        const double nlohmann = Get(mb_per_s_, prefix + "nlohmann");
        std::printf("json %-5s %-20s %9.1f %9.1f %9.1f %7.2fx %7.2fx", op,
                    document, vorn, rapid, nlohmann,
                    rapid > 0 ? vorn / rapid : 0.0,
                    nlohmann > 0 ? vorn / nlohmann : 0.0);
        // Only parse rows carry the allocation column, taken from vorn's alloc_bytes counter.
        if (std::strcmp(op, "parse") == 0) {
          std::printf(" %14.0f", Get(alloc_, prefix + "vorn"));
        }
        std::printf("\n");
      }
    }
  }

 private:
  // An absent key yields 0.0, the value PrintTable treats as missing.
  static double Get(const std::map<std::string, double>& map,
                    const std::string& key) {
    auto it = map.find(key);
    return it == map.end() ? 0.0 : it->second;
  }

  std::map<std::string, double> mb_per_s_;
  std::map<std::string, double> alloc_;
};

}  // namespace

int main(int argc, char** argv) {
  bool table = false;
  std::vector<char*> args;
  // --table is removed before Initialize, so Google Benchmark only sees its own flags; argv[0]
  // stays first.
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--table") == 0) {
      table = true;
    } else {
      args.push_back(argv[i]);
    }
  }
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());

  // The documents live as long as the registered benchmarks.
  static std::map<std::string, std::string> documents;
  // Rows follow kOps and columns follow kPeers. Each registered name, "op/document/peer", is the
  // key that PrintTable looks up.
  const BenchFunction kFunctions[2][3] = {
      {ParseVorn, ParseRapidJson, ParseNlohmann},
      {WriteVorn, WriteRapidJson, WriteNlohmann}};
  const char* const kOps[2] = {"parse", "write"};
  for (const char* document : kDocuments) {
    // Map nodes never move on insertion, so the reference captured by each lambda stays valid for
    // the whole run.
    std::string& text = documents[document];
    // A missing document stops the program with status 1 before any benchmark runs.
    if (!ReadFile(DataDir() + "/" + document, &text)) {
      std::fprintf(stderr, "json_bench: cannot read %s/%s\n", DataDir().c_str(),
                   document);
      return 1;
    }
    for (int op = 0; op < 2; ++op) {
      for (int peer = 0; peer < 3; ++peer) {
        const BenchFunction function = kFunctions[op][peer];
        const std::string name =
            std::string(kOps[op]) + "/" + document + "/" + kPeers[peer];
        benchmark::RegisterBenchmark(
            name.c_str(),
            [function, &text](benchmark::State& state) {
              function(state, text);
              // Throughput is credited as the input's size times the iteration count for write
              // runs too, since it is set after every function returns.
              state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                                      static_cast<int64_t>(text.size()));
            })
            ->Unit(benchmark::kMillisecond);
      }
    }
  }

  // With --table the console report is replaced by this reporter; the table is printed after all
  // runs finish.
  if (table) {
    TableReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintTable();
  } else {
    benchmark::RunSpecifiedBenchmarks();
  }
  benchmark::Shutdown();
  return 0;
}
