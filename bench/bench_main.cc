// Whole-process benchmark of ostrel and quarvel beside reference commands.
//
// It writes its inputs into a scratch folder, then runs each program and
// its reference on the same input, alternately, several times, and prints
// for each the median wall time, the ratio to the reference and the peak
// resident memory (from wait4), with the target each ratio should meet.
// The ratio is the median of the ratios of each run to the reference's run
// right after it: a disk whose speed drifts from second to second, as a
// virtual machine's does, moves both runs of a pair alike. A case whose runs
// take milliseconds is run ten times as often, so that its median holds, and
// with --mb below 256 the large inputs' cases as much more often as they
// are smaller.
//
//   oq_bench [--ostrel PATH] [--quarvel PATH] [--floor PATH] [--dir DIR] [--mb N]
//            [--runs N] [--only TEXT]
//
// The programs are those beside oq_bench unless named. The inputs go into a
// folder of their own inside DIR (the system's temporary folder by
// default), which is removed on every exit: at the end, after a failure,
// and on SIGINT, SIGTERM or SIGHUP. Run as root, it also makes a btrfs
// image in that folder and mounts it on a loop device, for the case of a
// tail that the file system shares; elsewhere that case is left out, saying
// why.
//
// The programs flush their output to disk before they replace the old file,
// and so do the references: `dd conv=fsync` for the large files, and for
// the typical tracks the floor of a durable replace (floor_main.cc: the
// new file flushed, renamed over the old one, the folder flushed), which
// is the least any safe replace costs. A typical track is also built just
// after its info file was saved (the same bytes written again before each
// run), as a script or the watch builds it; and the watch is measured from
// a save to the line that says it was built, and idle (watch_latency.h).
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "bench/replace_floor.h"
#include "bench/watch_latency.h"
#include "frame/base/little_endian.h"
#include "frame/text/layout_writer.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: oq_bench [--ostrel PATH] [--quarvel PATH] [--dir DIR] [--mb N] [--runs N]\n"
    "                [--floor PATH] [--only TEXT]\n"
    "\n"
    "Runs ostrel and quarvel (by default those beside oq_bench) on inputs written to a\n"
    "scratch folder inside DIR (default: the system's temporary folder), beside\n"
    "reference commands, and prints median times, ratios, targets and peak memory.\n"
    "As root it also mounts a btrfs image there, for the case of a shared tail.\n"
    "--mb N sets the size of the large inputs (256), --runs N the runs of each (5),\n"
    "--only TEXT measures only the cases whose name holds TEXT. The typical tracks are\n"
    "measured beside oq_floor (--floor PATH), the floor of a durable replace; the\n"
    "watch from a save to its line, on a pseudo-terminal.\n"
    "Exit status: 0 when every target is met, 3 when one is missed, 1 or 2 on an error.\n";

// The scratch folder, removed on every exit, and a file system mounted in
// it, unmounted first.
fs::path scratch;
fs::path mounted;

void removeScratch() {
  if (!mounted.empty()) {
    if (umount(mounted.c_str()) != 0) umount2(mounted.c_str(), MNT_DETACH);
    mounted.clear();
  }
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

// The most a run may use above a run on empty input.
constexpr long kMemoryKb = 1024;

struct Sample {
  double seconds = 0;
  long peakKb = 0;
};

// Runs `argv` in `dir` with stdout and stderr on /dev/null; its exit
// status.
int runQuietly(const std::vector<std::string>& argv, const fs::path& dir, Sample* sample) {
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  if (sample != nullptr) {
    sample->seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    sample->peakKb = usage.ru_maxrss;
  }
  return status;
}

// The same, for a run that must succeed.
Sample runOnce(const std::vector<std::string>& argv, const fs::path& dir) {
  Sample s;
  int status = runQuietly(argv, dir, &s);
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

// The layouts of the typical tracks; `offset` changes every number, so that
// texts of other offsets build other files.
std::string scrInfo(int entries, int offset = 0) {
  std::string t = frame::valueLine("NUMBER OF CAMERA VIEWS", 24, 2) +
                  frame::valueLine("Entries in view 1", 24, entries / 2) +
                  frame::valueLine("Entries in view 2", 24, entries - entries / 2) + "-----\n";
  for (int i = 0; i < entries; ++i) {
    t += "View entry\n\n";
    for (int f = 1; f <= 4; ++f) t += frame::valueLine("  field", 33, i * 10 + f + offset);
    t += "-----\n";
  }
  return t;
}

std::string camInfo(int cameras, int offset = 0) {
  std::string t = frame::valueLine("NUMBER OF CAMERAS", 19, cameras);
  for (int n = 1; n <= cameras; ++n) {
    t += frame::valueLine("Camera", 7, n) + "  (fields)\n";
    for (int f = 1; f <= 9; ++f) t += frame::valueLine("  field", 40, n * 100 + f + offset);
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

// DOS text: every line ends in CR LF, as a modder's files and the programs'
// own decodes do. The value lines come with theirs (frame::valueLine): a CR
// is put only before an LF that has none, so that no line ends in CR CR LF,
// which no editor writes and which the readers take the long way.
std::string dos(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n' && (out.empty() || out.back() != '\r')) out += '\r';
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

// An SCR file of `entries` entries in one view.
void writeLargeScr(const fs::path& p, std::uint32_t entries) {
  std::ofstream out(p, std::ios::binary);
  std::string bytes;
  frame::putFixed32(bytes, 1);
  frame::putFixed32(bytes, entries);
  out << bytes;
  for (std::uint32_t i = 0; i < entries; ++i) {
    bytes.clear();
    for (std::uint32_t f = 0; f < 4; ++f) frame::putFixed32(bytes, i * 4 + f);
    out << bytes;
  }
}

// The name of the file system that holds `dir`, as far as told here.
std::string fileSystemOf(const fs::path& dir) {
  struct statfs st {};
  if (statfs(dir.c_str(), &st) != 0) return "?";
  switch (static_cast<unsigned long>(st.f_type)) {
    case 0xEF53:
      return "ext4";
    case 0x9123683E:
      return "btrfs";
    case 0x58465342:
      return "xfs";
    case 0x01021994:
      return "tmpfs";
    default:
      return "other";
  }
}

// Makes a btrfs image of `mb` megabytes in `dir` and mounts it there on a
// loop device; the folder it is mounted on, or empty with `why` said.
fs::path mountBtrfs(const fs::path& dir, std::size_t mb, std::string& why) {
  if (geteuid() != 0) {
    why = "mounting an image needs root";
    return {};
  }
  fs::path image = dir / "btrfs.img", point = dir / "btrfs";
  { std::ofstream(image, std::ios::binary).put('\0'); }
  fs::resize_file(image, static_cast<std::uintmax_t>(mb) << 20);
  fs::create_directories(point);
  if (runQuietly({"mkfs.btrfs", "-q", image.string()}, dir, nullptr) != 0) {
    why = "mkfs.btrfs failed or is missing (apt-get install btrfs-progs)";
    return {};
  }
  if (runQuietly({"mount", "-o", "loop", image.string(), point.string()}, dir, nullptr) != 0) {
    why = "the image could not be mounted on a loop device";
    return {};
  }
  mounted = point;
  return point;
}

// The inputs of every case, in `dir` and, unless it is empty, `btrfs`.
void writeInputs(const fs::path& dir, const fs::path& btrfs, std::size_t mb) {
  // Each run that writes a file replaces an old one that it changes (a
  // build that changes nothing writes nothing): `.old`, put back before
  // each run.
  writeLargeScrInfo(dir / "large.sc_", mb);
  write(dir / "large.ca_", dos(camInfo(100)));
  write(dir / "large.cam.old", camFile(100, mb << 20));
  write(dir / "track.sc_", dos(scrInfo(50)));
  writeLargeScr(dir / "track.scr.old", 50);
  write(dir / "track.ca_", dos(camInfo(100)));
  write(dir / "track.cam.old", camFile(100, 4096));
  // The watch: saved in place with texts of other numbers in turn.
  write(dir / "watch.sc_", dos(scrInfo(50)));
  writeLargeScr(dir / "watch.scr", 50);
  write(dir / "watch.ca_", dos(camInfo(100)));
  write(dir / "watch.cam", camFile(100, 4096));
  write(dir / "empty.sc_", "");
  write(dir / "empty.ca_", "");
  write(dir / "empty.cam", camFile(0, 0));
  // Memory, whatever the size of what is read: an old SCR file of a
  // million entries (16 MB) to compare with, and to decode; an old CAM file
  // of 400,000 cameras.
  write(dir / "many.sc_", dos(scrInfo(50)));
  writeLargeScr(dir / "many.scr.old", 1000000);
  write(dir / "many.ca_", dos(camInfo(100)));
  write(dir / "many.cam.old", camFile(400000, 4096));

  if (!btrfs.empty()) {
    write(btrfs / "large.ca_", dos(camInfo(100)));
    write(btrfs / "large.cam.old", camFile(100, mb << 20));
  }
}

// The same, in a process of its own: a child starts out with the resident
// memory of its parent, which wait4 counts as the child's, so the memory
// the inputs take must never be this process's.
void writeInputsApart(const fs::path& dir, const fs::path& btrfs, std::size_t mb) {
  pid_t pid = fork();
  if (pid == 0) {
    try {
      writeInputs(dir, btrfs, mb);
    } catch (...) {
      _exit(1);
    }
    _exit(0);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "oq_bench: the inputs could not be written in %s\n", dir.c_str());
    std::exit(1);
  }
}

// The old file of a case (`from`), put back as `to` before each run of the
// program: a hard link to it, so that the run replaces the link only.
struct Restore {
  std::string from;
  std::string to;
};

struct Case {
  std::string name;
  std::vector<std::string> program;
  std::vector<std::string> reference;          // none: the case is about memory
  double target;                               // 0: none
  fs::path dir;                                // where both run
  std::vector<Restore> restore;                // before each run of the program
  std::string referenceOutput;                 // removed before each run of the reference
  int repeat = 1;                              // runs of each, times --runs
  std::vector<Restore> referenceRestore = {};  // before each run of the reference
  // An info file written again (the same bytes) before each run of the
  // program: saved just now, as a script or the watch builds it.
  std::string fresh = {};
};

void restore(const Case& c, const std::vector<Restore>& files) {
  for (const Restore& r : files) {
    fs::remove(c.dir / r.to);
    fs::create_hard_link(c.dir / r.from, c.dir / r.to);
  }
}

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void prepareProgram(const Case& c) {
  restore(c, c.restore);
  if (!c.fresh.empty()) write(c.dir / c.fresh, readAll(c.dir / c.fresh));
}

void prepareReference(const Case& c) {
  if (!c.referenceOutput.empty()) fs::remove(c.dir / c.referenceOutput);
  restore(c, c.referenceRestore);
}

// The reference for a run that writes `from`'s bytes: the same bytes
// copied to a new file and flushed to disk.
std::vector<std::string> ddCopy(const std::string& from, const std::string& to) {
  return {"dd", "if=" + from, "of=" + to, "bs=1M", "conv=fsync", "status=none"};
}

// What the command line asks for.
struct Options {
  std::string ostrel = ownFolder() / "ostrel", quarvel = ownFolder() / "quarvel";
  std::string floor = ownFolder() / "oq_floor";
  fs::path parent = fs::temp_directory_path();
  std::size_t mb = 256;
  int runs = 5;
  std::string only;  // a part of the names of the cases to measure; empty: all
};

// The options of the command line; ends the process after --help (0) or a
// mistake in them (2).
Options optionsOf(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
  }
  const std::vector<std::string> known = {"--ostrel", "--quarvel", "--floor", "--dir",
                                          "--mb",     "--runs",    "--only"};
  for (int i = 1; i < argc; i += 2) {
    bool isKnown = std::find(known.begin(), known.end(), argv[i]) != known.end();
    if (isKnown && i + 1 == argc) {
      std::fprintf(stderr, "oq_bench: %s needs a value; see oq_bench --help\n", argv[i]);
      std::exit(2);
    }
    if (!isKnown) {
      std::fprintf(stderr, "oq_bench: unknown option %s; see oq_bench --help\n", argv[i]);
      std::exit(2);
    }
    std::string opt = argv[i], val = argv[i + 1];
    if (opt == "--ostrel")
      o.ostrel = fs::absolute(val);
    else if (opt == "--floor")
      o.floor = fs::absolute(val);
    else if (opt == "--quarvel")
      o.quarvel = fs::absolute(val);
    else if (opt == "--dir")
      o.parent = val;
    else if (opt == "--mb")
      o.mb = std::stoul(val);
    else if (opt == "--runs")
      o.runs = std::stoi(val);
    else if (opt == "--only")
      o.only = val;
    else {
      std::fprintf(stderr, "oq_bench: unknown option %s; see oq_bench --help\n", opt.c_str());
      std::exit(2);
    }
  }
  return o;
}

// The cases to measure, in `dir` and, where one could be mounted, on btrfs.
std::vector<Case> casesOf(const Options& o, const fs::path& dir, const fs::path& btrfs) {
  const std::string &ostrel = o.ostrel, &quarvel = o.quarvel;
  const std::size_t mb = o.mb;
  // The reference of a typical track: the floor of a durable replace
  // (floor_main.cc) writing the bytes the program writes over a copy of the
  // same old file.
  auto floorOf = [&](const std::string& built, const std::string& old) {
    return std::vector<std::string>{o.floor, built, "floor." + old.substr(old.find('.') + 1)};
  };
  // Large inputs below the full 256 MB make shorter runs, whose medians a
  // slow flush or a neighbour's burst moves further: they are run as much
  // more often, so that each case takes about as long as at full size.
  const int large = static_cast<int>(std::max<std::size_t>(1, 256 / std::max<std::size_t>(mb, 1)));
  std::vector<Case> cases = {
      {"ostrel, large info file",
       {ostrel, "large.sc_"},
       {"wc", "-l", "large.sc_"},
       1.5,
       dir,
       {},
       "",
       large},
      {"quarvel, large tail",
       {quarvel, "large.ca_"},
       ddCopy("large.cam", "copy.cam"),
       0.9,
       dir,
       {{"large.cam.old", "large.cam"}},
       "copy.cam",
       large},
      {"ostrel, typical track",
       {ostrel, "track.sc_"},
       floorOf("track.scr.built", "track.scr"),
       1.05,
       dir,
       {{"track.scr.old", "track.scr"}},
       "",
       10,
       {{"track.scr.old", "floor.scr"}}},
      {"quarvel, typical track",
       {quarvel, "track.ca_"},
       floorOf("track.cam.built", "track.cam"),
       1.05,
       dir,
       {{"track.cam.old", "track.cam"}},
       "",
       10,
       {{"track.cam.old", "floor.cam"}}},
      {"ostrel, track saved just now",
       {ostrel, "track.sc_"},
       floorOf("track.scr.built", "track.scr"),
       1.1,
       dir,
       {{"track.scr.old", "track.scr"}},
       "",
       10,
       {{"track.scr.old", "floor.scr"}},
       "track.sc_"},
      {"quarvel, track saved just now",
       {quarvel, "track.ca_"},
       floorOf("track.cam.built", "track.cam"),
       1.1,
       dir,
       {{"track.cam.old", "track.cam"}},
       "",
       10,
       {{"track.cam.old", "floor.cam"}},
       "track.ca_"},
      {"ostrel, 16 MB old file",
       {ostrel, "many.sc_"},
       {},
       0,
       dir,
       {{"many.scr.old", "many.scr"}},
       ""},
      {"ostrel, 16 MB decode",
       {ostrel, "--decode", "-o", "many.txt", "many.scr.old"},
       {},
       0,
       dir,
       {},
       ""},
      {"quarvel, 400,000 cameras",
       {quarvel, "many.ca_"},
       {},
       0,
       dir,
       {{"many.cam.old", "many.cam"}},
       ""},
  };
  if (!btrfs.empty()) {
    cases.push_back({"quarvel, large tail, btrfs",
                     {quarvel, "large.ca_"},
                     ddCopy("large.cam", "copy.cam"),
                     0.05,
                     btrfs,
                     {{"large.cam.old", "large.cam"}},
                     "copy.cam",
                     large});
  }
  return cases;
}

// Measures `c` `runs` times and prints its line; true when it met its targets.
bool measure(const Case& c, int runs, long empty) {
  std::vector<Sample> program, reference;
  bool timed = !c.reference.empty();
  auto runProgram = [&] {
    prepareProgram(c);
    return runOnce(c.program, c.dir);
  };
  auto runReference = [&] {
    prepareReference(c);
    return runOnce(c.reference, c.dir);
  };
  runProgram();  // warm the cache
  if (timed) runReference();
  std::vector<double> ratios;
  for (int i = 0; i < runs * c.repeat; ++i) {
    program.push_back(runProgram());
    if (timed) {
      reference.push_back(runReference());
      ratios.push_back(program.back().seconds / reference.back().seconds);
    }
  }
  Measure p = median(program);
  long above = p.peakKb - empty;
  bool met = above <= kMemoryKb;
  if (timed) {
    Measure r = median(reference);
    std::sort(ratios.begin(), ratios.end());
    double ratio = ratios[ratios.size() / 2];
    met = met && ratio <= c.target;
    std::printf("%-28s %9.4fs %9.4fs %7.2f %7.2f", c.name.c_str(), p.medianSeconds, r.medianSeconds,
                ratio, c.target);
  } else {
    std::printf("%-28s %9.4fs %10s %7s %7s", c.name.c_str(), p.medianSeconds, "-", "-", "-");
  }
  std::printf(" %10ld %10ld %s\n", p.peakKb, above, met ? "met" : "MISSED");
  return met;
}

// The load averages of the machine (1, 5 and 15 minutes), as uptime shows
// them: the machine may be shared.
std::string loadOf() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// The watch of `program`: from a save to its line, the median of 9 saves
// (3 per run asked, at least 9), at most 100 ms; no wake-up while idle.
bool measureWatchCase(const std::string& program, const std::string& name, const fs::path& dir,
                      const std::string& info, const std::vector<std::string>& texts, int runs) {
  constexpr double kTargetMs = 100;
  bench::WatchFigures f =
      bench::measureWatch(program, dir, info, texts, std::max(9, 3 * runs), 2.0);
  if (!f.measured) {
    std::printf("%-28s not measured: %s\n", name.c_str(), f.why.c_str());
    return false;
  }
  bool met = f.medianMs <= kTargetMs && f.idleWakeups == 0;
  std::printf(
      "%-28s %8.1fms from a save to its line (target %.0f ms, %zu saves); %ld wake-ups "
      "in %.0f s idle (target 0) %s\n",
      name.c_str(), f.medianMs, kTargetMs, f.saves.size(), f.idleWakeups, f.idleSeconds,
      met ? "met" : "MISSED");
  return met;
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = optionsOf(argc, argv);
  const std::string &ostrel = o.ostrel, &quarvel = o.quarvel;
  const std::size_t mb = o.mb;
  const int runs = o.runs;
  // A folder of a new name, this user's alone: never one a run before left.
  std::string made = (o.parent / "oq-bench-XXXXXX").string();
  if (::mkdtemp(made.data()) == nullptr) {
    std::fprintf(stderr, "oq_bench: cannot make a folder in %s: %s\n", o.parent.c_str(),
                 std::strerror(errno));
    return 1;
  }
  fs::path dir = made;
  scratch = dir;
  std::atexit(removeScratch);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, onSignal);
  std::printf("inputs in %s (%zu MB, %s), %d runs each\n", dir.c_str(), mb,
              fileSystemOf(dir).c_str(), runs);
  const std::string loadStart = loadOf();

  std::string why;
  // Room for the old file, its backups and the reference's copy, even where
  // every new file is a copy of its own.
  fs::path btrfs = mountBtrfs(dir, 5 * mb + 512, why);
  writeInputsApart(dir, btrfs, mb);

  std::vector<Case> cases = casesOf(o, dir, btrfs);
  // What the typical builds write, for the floor to write.
  for (const auto& [program, info, built] : {std::tuple{ostrel, "track.sc_", "track.scr"},
                                             std::tuple{quarvel, "track.ca_", "track.cam"}}) {
    fs::remove(dir / built);
    fs::copy_file(dir / (std::string(built) + ".old"), dir / built);
    runOnce({program, info}, dir);
    write(dir / (std::string(built) + ".built"), readAll(dir / built));
  }
  long emptyOstrel = median({runOnce({ostrel, "empty.sc_"}, dir)}).peakKb;
  long emptyQuarvel = median({runOnce({quarvel, "empty.ca_"}, dir)}).peakKb;

  std::printf("\n%-28s %10s %10s %7s %7s %10s %10s\n", "case", "program", "reference", "ratio",
              "target", "peak KB", "above empty");
  bool allMet = true, typicalMeasured = false;
  for (const Case& c : cases) {
    if (c.name.find(o.only) == std::string::npos) continue;
    typicalMeasured = typicalMeasured || c.name.find("typical") != std::string::npos;
    long empty = c.program[0] == ostrel ? emptyOstrel : emptyQuarvel;
    allMet = measure(c, runs, empty) && allMet;
  }
  for (const auto& [program, name, info, other] :
       {std::tuple{ostrel, "ostrel, watch", "watch.sc_",
                   std::vector<std::string>{dos(scrInfo(50, 1)), dos(scrInfo(50, 2))}},
        std::tuple{quarvel, "quarvel, watch", "watch.ca_",
                   std::vector<std::string>{dos(camInfo(100, 1)), dos(camInfo(100, 2))}}}) {
    if (std::string(name).find(o.only) == std::string::npos) continue;
    allMet = measureWatchCase(program, name, dir, info, other, runs) && allMet;
  }
  std::printf("\npeak KB on empty input: ostrel %ld, quarvel %ld; target: at most %ld above\n",
              emptyOstrel, emptyQuarvel, kMemoryKb);
  if (typicalMeasured) {
    // What the disk alone costs, to read the typical tracks' ratios by.
    bench::ReplaceFloor floor = bench::measureReplaceFloor(
        dir, fs::file_size(dir / "track.cam.old"), std::max(21, runs * 5));
    std::printf(
        "the disk alone, in this process (best run): the floor's replace %.3f ms; the "
        "programs' steps, with a backup, %.3f ms\n",
        floor.floorMs, floor.replaceMs);
  }
  std::printf("load of the machine: %s at the start, %s at the end\n", loadStart.c_str(),
              loadOf().c_str());
  std::printf("file systems: %s %s", dir.c_str(), fileSystemOf(dir).c_str());
  if (!btrfs.empty()) {
    std::printf(", %s %s\n", btrfs.c_str(), fileSystemOf(btrfs).c_str());
  } else {
    std::printf("; no btrfs case: %s\n", why.c_str());
  }
  removeScratch();
  return allMet ? 0 : 3;
}
