// Whole-process benchmark of ostrel and quarvel beside reference commands.
//
// It writes its inputs into a scratch folder, then runs each program and
// its reference on the same input, alternately, several times, and prints
// for each the median wall time, the ratio to the reference and the peak
// resident memory (from wait4), with the target each ratio should meet.
//
//   oq_bench [--ostrel PATH] [--quarvel PATH] [--dir DIR] [--mb N] [--runs N]
//
// The programs are those beside oq_bench unless named. The inputs go into a
// folder of their own inside DIR (the system's temporary folder by
// default), which is removed on every exit: at the end, after a failure,
// and on SIGINT, SIGTERM or SIGHUP.
//
// The programs flush their output to disk before they replace the old file;
// `cp` does not. On a disk, that flush is part of what a run costs.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "frame/layout_writer.h"
#include "frame/little_endian.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: oq_bench [--ostrel PATH] [--quarvel PATH] [--dir DIR] [--mb N] [--runs N]\n"
    "\n"
    "Runs ostrel and quarvel (by default those beside oq_bench) on inputs written to a\n"
    "scratch folder inside DIR (default: the system's temporary folder), beside\n"
    "reference commands, and prints median times, ratios, targets and peak memory.\n"
    "--mb N sets the size of the large inputs (256), --runs N the runs of each (5).\n"
    "Exit status: 0 when every target is met, 3 when one is missed, 1 or 2 on an error.\n";

// The scratch folder, removed on every exit.
fs::path scratch;

void removeScratch() {
  if (scratch.empty()) return;
  std::error_code ignored;
  fs::remove_all(scratch, ignored);
  scratch.clear();
}

extern "C" void onSignal(int signal) {
  removeScratch();  // not async-signal-safe, but the program ends here
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The folder of this program, where the build puts ostrel and quarvel too.
fs::path ownFolder() {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
}

struct Sample {
  double seconds = 0;
  long peakKb = 0;
};

// Runs `argv` in `dir` with stdout and stderr on /dev/null.
Sample runOnce(const std::vector<std::string>& argv, const fs::path& dir) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  Sample s;
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.peakKb = usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "oq_bench: '%s' failed (status %d)\n", argv[0].c_str(), status);
    std::exit(1);
  }
  return s;
}

struct Measure {
  double medianSeconds;
  long peakKb;
};

Measure median(std::vector<Sample> samples) {
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
  long peak = 0;
  for (const Sample& s : samples) peak = std::max(peak, s.peakKb);
  return {samples[samples.size() / 2].seconds, peak};
}

std::string scrInfo(int entries) {
  std::string t = frame::valueLine("NUMBER OF CAMERA VIEWS", 24, 2) +
                  frame::valueLine("Entries in view 1", 24, entries / 2) +
                  frame::valueLine("Entries in view 2", 24, entries - entries / 2) + "-----\n";
  for (int i = 0; i < entries; ++i) {
    t += "View entry\n\n";
    for (int f = 1; f <= 4; ++f) t += frame::valueLine("  field", 33, i * 10 + f);
    t += "-----\n";
  }
  return t;
}

std::string camInfo(int cameras) {
  std::string t = frame::valueLine("NUMBER OF CAMERAS", 19, cameras);
  for (int n = 1; n <= cameras; ++n) {
    t += frame::valueLine("Camera", 7, n) + "  (fields)\n";
    for (int f = 1; f <= 9; ++f) t += frame::valueLine("  field", 40, n * 100 + f);
  }
  return t;
}

std::string camFile(int cameras, std::size_t tail) {
  std::string bytes;
  frame::putFixed32(bytes, static_cast<std::uint32_t>(cameras));
  for (int i = 0; i < cameras * 9; ++i) frame::putFixed32(bytes, static_cast<std::uint32_t>(i));
  bytes.reserve(bytes.size() + tail);
  for (std::size_t i = 0; i < tail; ++i) bytes.push_back(static_cast<char>(i * 31 + i / 4096));
  return bytes;
}

// DOS text: every line ends in CR LF.
std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

void write(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary) << bytes;
}

// `mb` megabytes of other lines, then the layout.
void writeLargeScrInfo(const fs::path& p, std::size_t mb) {
  std::ofstream out(p, std::ios::binary);
  std::string block;
  for (int i = 0; block.size() < (1u << 20); ++i) {
    block += "; notes on the track, line " + std::to_string(i) + ", nothing to read here\r\n";
  }
  for (std::size_t written = 0; written < mb << 20; written += block.size()) out << block;
  out << dos(scrInfo(50));
}

struct Case {
  const char* name;
  std::vector<std::string> program;
  std::vector<std::string> reference;
  double target;
};

}  // namespace

int main(int argc, char** argv) {
  std::string ostrel = ownFolder() / "ostrel", quarvel = ownFolder() / "quarvel";
  fs::path parent = fs::temp_directory_path();
  std::size_t mb = 256;
  int runs = 5;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
  }
  const std::vector<std::string> known = {"--ostrel", "--quarvel", "--dir", "--mb", "--runs"};
  for (int i = 1; i < argc; i += 2) {
    bool isKnown = std::find(known.begin(), known.end(), argv[i]) != known.end();
    if (isKnown && i + 1 == argc) {
      std::fprintf(stderr, "oq_bench: %s needs a value; see oq_bench --help\n", argv[i]);
      return 2;
    }
    if (!isKnown) {
      std::fprintf(stderr, "oq_bench: unknown option %s; see oq_bench --help\n", argv[i]);
      return 2;
    }
    std::string opt = argv[i], val = argv[i + 1];
    if (opt == "--ostrel")
      ostrel = fs::absolute(val);
    else if (opt == "--quarvel")
      quarvel = fs::absolute(val);
    else if (opt == "--dir")
      parent = val;
    else if (opt == "--mb")
      mb = std::stoul(val);
    else if (opt == "--runs")
      runs = std::stoi(val);
    else {
      std::fprintf(stderr, "oq_bench: unknown option %s; see oq_bench --help\n", opt.c_str());
      return 2;
    }
  }
  fs::path dir = parent / ("oq-bench-" + std::to_string(getpid()));
  fs::create_directories(dir);
  scratch = dir;
  std::atexit(removeScratch);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onSignal);
  std::printf("inputs in %s (%zu MB), %d runs each\n", dir.c_str(), mb, runs);

  writeLargeScrInfo(dir / "large.sc_", mb);
  write(dir / "large.ca_", dos(camInfo(100)));
  write(dir / "large.cam", camFile(100, mb << 20));
  write(dir / "track.sc_", dos(scrInfo(50)));
  write(dir / "track.ca_", dos(camInfo(100)));
  write(dir / "track.cam", camFile(100, 4096));
  write(dir / "empty.sc_", "");
  write(dir / "empty.ca_", "");
  write(dir / "empty.cam", camFile(0, 0));

  std::vector<Case> cases = {
      {"ostrel, large info file", {ostrel, "large.sc_"}, {"wc", "-l", "large.sc_"}, 2.0},
      {"quarvel, large tail", {quarvel, "large.ca_"}, {"cp", "large.cam", "copy.cam"}, 1.5},
      {"ostrel, typical track", {ostrel, "track.sc_"}, {"cp", "track.sc_", "copy.sc_"}, 1.2},
      {"quarvel, typical track", {quarvel, "track.ca_"}, {"cp", "track.ca_", "copy.ca_"}, 1.2},
  };
  long emptyOstrel = median({runOnce({ostrel, "empty.sc_"}, dir)}).peakKb;
  long emptyQuarvel = median({runOnce({quarvel, "empty.ca_"}, dir)}).peakKb;

  std::printf("\n%-24s %10s %10s %7s %7s %10s %10s\n", "case", "program", "reference", "ratio",
              "target", "peak KB", "above empty");
  bool allMet = true;
  for (const Case& c : cases) {
    std::vector<Sample> program, reference;
    runOnce(c.program, dir);  // warm the cache
    runOnce(c.reference, dir);
    for (int i = 0; i < runs; ++i) {
      program.push_back(runOnce(c.program, dir));
      reference.push_back(runOnce(c.reference, dir));
    }
    Measure p = median(program), r = median(reference);
    double ratio = p.medianSeconds / r.medianSeconds;
    long above = p.peakKb - (c.program[0] == ostrel ? emptyOstrel : emptyQuarvel);
    bool met = ratio <= c.target && above <= 8 * 1024;
    allMet = allMet && met;
    std::printf("%-24s %9.4fs %9.4fs %7.2f %7.2f %10ld %10ld %s\n", c.name, p.medianSeconds,
                r.medianSeconds, ratio, c.target, p.peakKb, above, met ? "met" : "MISSED");
  }
  std::printf("\npeak KB on empty input: ostrel %ld, quarvel %ld; target: at most 8192 above\n",
              emptyOstrel, emptyQuarvel);
  removeScratch();
  return allMet ? 0 : 3;
}
