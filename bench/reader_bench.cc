// Micro-benchmarks of the line reader and the column parser, the figures
// behind the whole-process numbers of oq_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "frame/text/column_number.h"
#include "frame/text/line_reader.h"

namespace {

// Whole lines are added until the text holds at least `bytes`, so it runs over by less than one
// line; with `bytes` 0 it stays empty.
std::string lines(std::size_t bytes, const char* end) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) {
    text += "; notes on the track, line " + std::to_string(i) + ", nothing to read here" + end;
  }
  return text;
}

// The text is built once by the caller, outside the timed loop. Each iteration needs a new reader,
// since the one before has been read to its end.
void readAll(benchmark::State& state, const std::string& text) {
  for (auto _ : state) {
    frame::LineReader reader = frame::LineReader::fromText(text, "b.sc_");
    frame::Line line;
    std::size_t found = 0;
    while (reader.readLine(line)) found += frame::hasKeyword(line.text, "NUMBER OF CAMERA VIEWS");
    // Using the count keeps the compiler from dropping the loop that produced it.
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// The header scan: millions of lines before the keyword.
void BM_FindHeader(benchmark::State& state) {
  // The keyword stands only in the last line, so each search has to pass all 16 MiB before it
  // succeeds.
  const std::string text = lines(16 << 20, "\r\n") + "NUMBER OF CAMERA VIEWS: 1\r\n";
  for (auto _ : state) {
    frame::LineReader reader = frame::LineReader::fromText(text, "b.sc_");
    frame::Line line;
    benchmark::DoNotOptimize(reader.findLine("NUMBER OF CAMERA VIEWS", line));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

void BM_ScanCrLfLines(benchmark::State& state) { readAll(state, lines(16 << 20, "\r\n")); }
void BM_ScanLfLines(benchmark::State& state) { readAll(state, lines(16 << 20, "\n")); }
void BM_ScanLongLines(benchmark::State& state) {
  readAll(state, std::string(16 << 20, 'x'));  // one line: 79-character pieces
}

void BM_ColumnValue(benchmark::State& state) {
  // The value is the lowest a signed 32-bit number can hold, with its sign and ten digits, and
  // text follows it.
  const std::string line = "  field 3                      :   -2147483648 trailing\n";
  for (auto _ : state) benchmark::DoNotOptimize(frame::columnValue(line, 33));
}

}  // namespace

BENCHMARK(BM_FindHeader);
BENCHMARK(BM_ScanCrLfLines);
BENCHMARK(BM_ScanLfLines);
BENCHMARK(BM_ScanLongLines);
BENCHMARK(BM_ColumnValue);
