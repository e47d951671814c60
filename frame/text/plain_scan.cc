#include "frame/text/plain_scan.h"

#include <cstdint>
#include <cstring>

#if defined(__GLIBC__) && defined(__x86_64__) && \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
// The header is C, and clang takes no _Bool in C++ (g++ does).
#ifdef __clang__
#define _Bool bool  // NOLINT(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
#endif
#include <sys/platform/x86.h>
#ifdef __clang__
#undef _Bool
#endif
#define OQ_GLIBC_CPU_FEATURES 1
#endif

namespace frame {
namespace {

// The scan's variants, one name told apart by a tag: for kMarks keywords
// (a template), the choice of kMarks by the keywords' count, and that choice
// compiled for any processor or for AVX2.
struct ChosenByCount {};
struct AnyProcessor {};
struct Avx2 {};

bool endsPlain(const char* p, std::size_t i, std::size_t n, const Marks& marks) {
  char c = p[i];
  if (c == '\x1A' || c == '\0' || (c == '\r' && (i + 1 == n || p[i + 1] != '\n'))) return true;
  for (std::size_t m = 0; m < marks.count; ++m) {
    if (marks.mark[m].matches(c, 0) && marks.mark[m].at(p, i, n)) return true;
  }
  return false;
}

// The plain start of [p, p + n) before the keywords: the bytes up to the
// first 0x1A, NUL, carriage return that is not followed by a newline (a CR as
// the last byte counts as such), or occurrence of a keyword (one that runs
// past the end counts too), and the newlines among them. In plain text a
// line's pieces are exactly its bytes, less the CR of its CR LF end; so a
// plain line holds a keyword in a piece, or across two, only if it holds it
// in its bytes.
//
// kWidth bytes a step, in the compiler's vectors (one instruction each where
// the processor is that wide, two or more where it is not). Newlines are
// counted in byte lanes (a compare gives -1 where it matches), summed up
// before a lane can overflow. The first two letters of a keyword mark where
// it may stand; there the bytes are looked at one by one.
constexpr std::size_t kWidth = 32;
typedef char Bytes __attribute__((vector_size(kWidth)));
typedef unsigned char Lanes __attribute__((vector_size(kWidth)));  // counters that wrap
typedef std::uint64_t Words __attribute__((vector_size(kWidth)));

// The sum of the byte lanes of `lanes`, each counted as unsigned. (No helper
// takes or returns a vector by value where it may not be inlined: its
// calling convention would depend on the processor.)
[[gnu::always_inline]] inline std::size_t sumOfLanes(const Lanes& lanes) {
  Words w = reinterpret_cast<Words>(lanes);
  const std::uint64_t low = 0x00FF00FF00FF00FFull;
  w = (w & low) + ((w >> 8) & low);
  std::size_t sum = 0;
  for (std::size_t k = 0; k < kWidth / 8; ++k) {
    sum += static_cast<std::size_t>((w[k] * 0x0001000100010001ull) >> 48);
  }
  return sum;
}

// The scan for kMarks keywords (the number is fixed, so that the compiler
// keeps their vectors in registers).
template <std::size_t kMarks>
[[gnu::always_inline]] inline PlainScan scanPlain(const char* p, std::size_t n,
                                                  const Marks& marks) {
  const Bytes nul = {};
  const Bytes lf = nul + '\n', cr = nul + '\r', eof = nul + '\x1A';
  Bytes fold0[kMarks + 1], want0[kMarks + 1], fold1[kMarks + 1], want1[kMarks + 1];
  for (std::size_t m = 0; m < kMarks; ++m) {
    const Mark& mark = marks.mark[m];
    bool two = mark.keyword.size() > 1;
    fold0[m] = nul + static_cast<char>(mark.fold(0));
    want0[m] = nul + mark.want(0);
    // A keyword of one letter: any byte with every bit set is what it wants.
    const char all = static_cast<char>(0xFF);
    const char fold = two ? static_cast<char>(mark.fold(1)) : all;
    const char want = two ? mark.want(1) : all;
    fold1[m] = nul + fold;
    want1[m] = nul + want;
  }
  PlainScan scan;
  const Lanes none = {};
  Lanes lanes = none;
  int steps = 0;
  std::size_t i = 0;
  // Two vectors a step, tested at once.
  auto look = [&](const char* at, Bytes& newline, Bytes& found) {
    Bytes here, next;
    std::memcpy(&here, at, kWidth);
    std::memcpy(&next, at + 1, kWidth);
    newline = here == lf;
    found = ((here == cr) & ~(next == lf)) | (here == eof) | (here == nul);
    for (std::size_t m = 0; m < kMarks; ++m) {
      found |= ((here | fold0[m]) == want0[m]) & ((next | fold1[m]) == want1[m]);
    }
  };
  for (; i + 2 * kWidth + 1 <= n; i += 2 * kWidth) {
    Bytes newline[2], found[2];
    look(p + i, newline[0], found[0]);
    look(p + i + kWidth, newline[1], found[1]);
    Words any = reinterpret_cast<Words>(found[0] | found[1]);
    std::uint64_t seen = 0;
    for (std::size_t k = 0; k < kWidth / 8; ++k) seen |= any[k];
    if (seen != 0) {
      bool ends = false;
      for (std::size_t k = i; k < i + 2 * kWidth && !ends; ++k) ends = endsPlain(p, k, n, marks);
      if (ends) break;  // the byte loop below finds the place
    }
    lanes -= reinterpret_cast<Lanes>(newline[0]);
    lanes -= reinterpret_cast<Lanes>(newline[1]);
    if (++steps == 127) {
      scan.newlines += sumOfLanes(lanes);
      lanes = none;
      steps = 0;
    }
  }
  scan.newlines += sumOfLanes(lanes);
  for (; i < n && !endsPlain(p, i, n, marks); ++i) {
    if (p[i] == '\n') ++scan.newlines;
  }
  scan.bytes = i;
  return scan;
}

[[gnu::always_inline]] inline PlainScan scanPlain(const char* p, std::size_t n, const Marks& marks,
                                                  ChosenByCount) {
  switch (marks.count) {
    case 0:
      return scanPlain<0>(p, n, marks);
    case 1:
      return scanPlain<1>(p, n, marks);
    case 2:
      return scanPlain<2>(p, n, marks);
    case 3:
      return scanPlain<3>(p, n, marks);
    default:
      return scanPlain<Marks::kMost>(p, n, marks);
  }
}

// The scan for any processor. Its code is large (its vectors of 32 bytes
// are made of narrower ones), and stands in a function of its own: the
// choice of scan below stays small, and lies among the code that calls it,
// in pages that a run reads in anyway.
[[gnu::noinline]] PlainScan scanPlain(const char* p, std::size_t n, const Marks& marks,
                                      AnyProcessor) {
  return scanPlain(p, n, marks, ChosenByCount{});
}

#if defined(__GNUC__) && defined(__x86_64__)
// The same, where the processor has 32-byte vectors (AVX2): twice as fast.
__attribute__((target("avx2"))) PlainScan scanPlain(const char* p, std::size_t n,
                                                    const Marks& marks, Avx2) {
  return scanPlain(p, n, marks, ChosenByCount{});
}
#endif

}  // namespace

PlainScan scanPlain(const char* p, std::size_t n, const Marks& marks) {
#if defined(__GNUC__) && defined(__x86_64__)
  // glibc has asked the processor already, as it starts; the compiler's
  // own query would link in a constructor that asks again at every start,
  // a dozen CPUID instructions that a virtual machine traps at microseconds
  // each.
#ifdef OQ_GLIBC_CPU_FEATURES
  static const bool avx2 = CPU_FEATURE_ACTIVE(AVX2);
#else
  static const bool avx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
#endif
  if (avx2) return scanPlain(p, n, marks, Avx2{});
#endif
  return scanPlain(p, n, marks, AnyProcessor{});
}

}  // namespace frame
