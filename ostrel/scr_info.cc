#include "ostrel/scr_info.h"

#include <charconv>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "frame/base/ascii.h"
#include "frame/text/column_number.h"
#include "frame/text/layout_reader.h"

namespace ostrel {
namespace {

const std::string kAtMost =
    ", but an SCR file holds at most " + std::to_string(kViewTableSize) + " view entries";

std::string plural(std::uint64_t n, const std::string& one, const std::string& many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// "View 2, entry 3", as a decoded file (and the example) heads each entry
// block: the view and the entry, or nothing when the line is no such head.
struct Label {
  std::size_t view = 0;
  std::uint64_t entry = 0;
  frame::LineNumber line = 0;
};

std::optional<Label> labelOf(const frame::Line& line) {
  std::string_view t = line.text;
  std::size_t i = t.find_first_not_of(" \t");
  if (i == std::string_view::npos) return std::nullopt;
  t.remove_prefix(i);
  auto word = [&](std::string_view w) {
    if (t.size() < w.size()) return false;
    for (std::size_t k = 0; k < w.size(); ++k) {
      if (frame::lowerAscii(t[k]) != w[k]) return false;
    }
    t.remove_prefix(w.size());
    return true;
  };
  auto digits = [&](std::uint64_t& n) {
    std::size_t k = 0;
    n = 0;
    while (k < t.size() && k < 9 && t[k] >= '0' && t[k] <= '9')
      n = n * 10 + static_cast<std::uint64_t>(t[k++] - '0');
    t.remove_prefix(k);
    return k > 0;
  };
  std::uint64_t view = 0, entry = 0;
  if (!word("view ") || !digits(view) || !word(", entry ") || !digits(entry)) return std::nullopt;
  if (view < 1 || view > 2 || entry < 1) return std::nullopt;
  return Label{static_cast<std::size_t>(view), entry, line.number};
}

// What the file says about its entry counts: the count lines, and the
// heads of the entry blocks, read or behind the last one read.
struct Counts {
  std::size_t views = 1;                    // the views read: 2 when twoViews()
  std::array<frame::LineNumber, 2> line{};  // of N1 and N2
  // A count line got a warning: the blocks that then disagree with it ask
  // for no other count, as that warning says why.
  bool misread = false;
  std::vector<Label> read;  // the heads of the blocks read, in order
  bool everyBlockHeaded = true;
  std::vector<Label> behind;  // heads behind the last block read
};

// "line 6 says 2 entries for view 1, but 3 entry blocks of view 1 follow:
// make it 3", when the heads of the blocks tell a view's count from its
// count line; at the first block that the count leaves out (or takes in).
std::optional<frame::Diagnostic> countFromHeads(const ScrInfo& info, const Counts& c,
                                                const std::string& file) {
  // No block read (a count of 0) leaves the heads behind to tell.
  if (!c.everyBlockHeaded || (c.read.empty() && c.behind.empty())) return std::nullopt;
  std::vector<Label> all = c.read;
  all.insert(all.end(), c.behind.begin(), c.behind.end());
  for (std::size_t view = 1; view <= c.views; ++view) {
    std::uint64_t said = static_cast<std::uint32_t>(info.entryCount[view - 1]);
    std::uint64_t blocks = 0;
    frame::LineNumber at = 0;
    for (std::size_t i = 0; i < all.size(); ++i) {
      if (all[i].view != view) continue;
      ++blocks;
      if (blocks == said + 1) at = all[i].line;  // the first one left out
    }
    if (blocks == said || blocks == 0) continue;
    if (at == 0) {  // fewer blocks than it says: the first one read in place of another view's
      for (std::size_t i = 0; i < c.read.size() && at == 0; ++i) {
        if (c.read[i].view != view) at = c.read[i].line;
      }
      if (at == 0) at = c.line[view - 1];
    }
    return frame::Diagnostic{
        file, at,
        "line " + std::to_string(c.line[view - 1]) + " says " + plural(said, "entry", "entries") +
            " for view " + std::to_string(view) + ", but " +
            plural(blocks, "entry block", "entry blocks") + " of view " + std::to_string(view) +
            (blocks == 1 ? " follows" : " follow") + ": make it " + std::to_string(blocks)};
  }
  return std::nullopt;
}

// The fix for counts that make other than the `blocks` entry blocks that
// the file holds, when their heads do not tell the views apart: each count
// that could be wrong is one that, changed alone, makes them add up. With
// one, "line 6 says 3 entries for view 1: make it 2" (and `more`, what
// stands between the two, as the caller words it; `orElse` behind the fix,
// the other way to mend it); with two, neither is
// picked: "lines 6 and 7 say 1 + 1 entries for views 1 and 2, but 3 entry
// blocks follow: make them add up to 3 (2 + 1 or 1 + 2), as the blocks
// belong to the views".
std::string countFix(const ScrInfo& info, const Counts& c, std::uint64_t blocks,
                     const std::string& more, const std::string& orElse = "") {
  std::uint64_t said[2] = {static_cast<std::uint32_t>(info.entryCount[0]),
                           static_cast<std::uint32_t>(info.entryCount[1])};
  // Where every block read has its head, a view whose blocks read are as
  // many as its count is right; when all are, the blocks behind them
  // follow the last view's.
  std::uint64_t headed[2] = {0, 0};
  for (const Label& l : c.read) ++headed[l.view - 1];
  bool heads = c.everyBlockHeaded && !c.read.empty();
  std::vector<std::size_t> could, fits;
  for (std::size_t view = 0; view < c.views; ++view) {
    std::uint64_t others = said[0] + said[1] - said[view];
    if (others > blocks) continue;
    fits.push_back(view);
    if (!(heads && headed[view] == said[view])) could.push_back(view);
  }
  if (could.empty() && !fits.empty()) could.push_back(fits.back());
  if (could.size() == 1) {
    std::size_t view = could[0];
    std::uint64_t make = blocks - (said[0] + said[1] - said[view]);
    return "line " + std::to_string(c.line[view]) + " says " +
           plural(said[view], "entry", "entries") + " for view " + std::to_string(view + 1) + more +
           ": make it " + std::to_string(make) + orElse;
  }
  std::string options;
  for (std::size_t view : could) {
    std::uint64_t n[2] = {said[0], said[1]};
    n[view] = blocks - (said[0] + said[1] - said[view]);
    options +=
        (options.empty() ? "" : " or ") + std::to_string(n[0]) + " + " + std::to_string(n[1]);
  }
  return "lines " + std::to_string(c.line[0]) + " and " + std::to_string(c.line[1]) + " say " +
         std::to_string(said[0]) + " + " + std::to_string(said[1]) +
         " entries for views 1 and 2, but " +
         plural(blocks, "entry block follows", "entry blocks follow") + ": make them add up to " +
         std::to_string(blocks) + (options.empty() ? "" : " (" + options + ")") +
         ", as the blocks belong to the views";
}

// The counts: the view count on the header line, then the entry count of
// each view read, a line each, then a line skipped. Fails at a count line
// whose count makes more entries than an SCR file holds.
Counts readCounts(frame::LayoutReader& layout, const frame::Line& header, ScrInfo& info) {
  Counts counts;
  frame::Field viewCount = layout.valueOf(header, kCountColumn, "the view count");
  info.viewCount = viewCount.value;
  counts.misread = viewCount.warned;
  if (static_cast<std::uint32_t>(info.viewCount) > 2) {
    layout.warn(header.number, "the view count is " + frame::countText(info.viewCount) +
                                   ": only two views are read and written");
  }
  counts.views = info.twoViews() ? 2 : 1;
  static const std::string kWhat[] = {"the entry count of view 1", "the entry count of view 2"};
  std::uint64_t entries = 0;  // of the views read so far
  for (std::size_t view = 0; view < counts.views; ++view) {
    frame::Field count = layout.value(kCountColumn, kWhat[view]);
    counts.misread = counts.misread || count.warned;
    std::uint64_t n = static_cast<std::uint32_t>(count.value);
    if (n > kViewTableSize) {
      layout.fail(count.line, "view " + std::to_string(view + 1) + " has " +
                                  frame::countText(count.value) + " entries" + kAtMost);
    }
    entries += n;
    if (entries > kViewTableSize) {
      layout.fail(count.line,
                  "views 1 and 2 have " + std::to_string(entries) + " entries in all" + kAtMost);
    }
    info.entryCount[view] = count.value;
    counts.line[view] = count.line;
  }
  layout.skip();
  return counts;
}

// The names of an entry in messages, made in place for each entry: "entry 3
// of view 1", and "field 1 of entry 3 of view 1", of which only the digit of
// the field changes.
struct EntryNames {
  std::string entry, what;

  void set(std::size_t view, std::uint32_t i) {
    // In a buffer first: a string grown piece by piece costs more than the
    // reading of the entry's lines.
    char name[48] = "entry ";
    char* end = std::to_chars(name + 6, name + 16, std::uint64_t{i} + 1).ptr;
    std::memcpy(end, " of view ", 9);
    end = std::to_chars(end + 9, name + sizeof name, view + 1).ptr;
    entry.assign(name, end);
    what.assign("field 1 of ").append(entry);
  }
  void field(std::size_t f) { what[6] = static_cast<char>('1' + f); }
};

// Entry `i` of `view`, at `place` of the table: two lines skipped, the
// first of them noted where it heads the block ("View 1, entry 2"), four
// fields, one line skipped. Where the file ends before the first field, the
// count asked for more entries than the file holds: the failure says which
// count to make what.
void readEntry(frame::LayoutReader& layout, std::size_t view, std::uint32_t i, std::size_t place,
               ScrInfo& info, Counts& counts, EntryNames& names) {
  names.set(view, i);
  frame::Line line;
  layout.beginBlock(names.entry);
  if (layout.skipAndCheck(line, kFieldColumn)) {
    std::optional<Label> label = labelOf(line);
    if (label) counts.read.push_back(*label);
    counts.everyBlockHeaded = counts.everyBlockHeaded && label.has_value();
    layout.skipAndCheck(line, kFieldColumn);
  }
  for (std::size_t f = 0; f < 4; ++f) {
    names.field(f);
    try {
      info.table[place].field[f] = layout.value(kFieldColumn, names.what).value;
    } catch (const frame::Failure& e) {
      // Only a text that ends here asks for a count to fit it: a fault of
      // another kind (a NUL byte, a read error) says what it is, alone.
      // Cut inside an entry, or with a count's warning that says why, too.
      if (f > 0 || counts.misread || !e.isEndOfText()) throw;
      std::string why;
      if (std::optional<frame::Diagnostic> d = countFromHeads(info, counts, layout.file())) {
        why = d->message;
      } else {
        // The blocks read are all the file holds: a count that makes more
        // is too high, or the entries it counts are not there.
        std::uint64_t missing = info.entries() - place;
        why = countFix(info, counts, place, "",
                       missing == 1 ? ", or add the entry" : ", or add the entries");
      }
      throw frame::Failure(layout.file(), e.where().line, e.where().message + "; " + why);
    }
  }
  layout.skipAndCheck(line, kFieldColumn);
  layout.endBlock();
}

// The entries: N1 of view 1, then N2 of view 2 behind them in the table.
void readEntries(frame::LayoutReader& layout, ScrInfo& info, Counts& counts) {
  std::size_t place = 0;
  EntryNames names;
  for (std::size_t view = 0; view < counts.views; ++view) {
    std::uint32_t count = static_cast<std::uint32_t>(info.entryCount[view]);
    for (std::uint32_t i = 0; i < count; ++i, ++place)
      readEntry(layout, view, i, place, info, counts, names);
  }
}

// The count warnings, from the lines behind the last entry. They are not
// part of the layout, but a value at the field column there means that an
// entry block was added (or one too many counted away) without its count
// being changed.
void warnCounts(frame::LineReader& reader, frame::LayoutReader& layout, const ScrInfo& info,
                Counts& counts) {
  reader.acceptAnyBytes();  // whatever stands there is never written
  frame::Line line;
  frame::LineNumber first = 0;
  std::uint64_t numbers = 0;
  bool fieldLike = false;  // a number behind a label like the fields'
  while (reader.readLine(line)) {
    if (std::optional<Label> label = labelOf(line)) counts.behind.push_back(*label);
    if (!frame::readColumn(line.text, kFieldColumn).hasDigits) continue;
    if (first == 0) first = line.number;
    ++numbers;
    fieldLike = fieldLike || layout.likeAValueLine(line.text, kFieldColumn);
  }
  // Only numbers behind the last entry tell that the counts are short (the
  // heads alone may be mislabelled in a file read as meant): one behind a
  // label like the fields', or as many as an entry's fields, since a comment
  // there may hold a number at the column too. And not when the lines were
  // read one off already or a count was read wrongly: that warning names
  // the cause.
  if ((numbers < 4 && !fieldLike) || layout.moved() || counts.misread) return;
  if (std::optional<frame::Diagnostic> d = countFromHeads(info, counts, reader.name())) {
    layout.warn(d->line, d->message);
    return;
  }
  std::uint64_t more = (numbers + 3) / 4;
  layout.warn(first, countFix(info, counts, info.entries() + more,
                              more == 1 ? ", but an entry block follows the last one"
                                        : ", but entry blocks follow the last one"));
}

}  // namespace

ScrInfo readScrInfo(frame::LineReader& reader, frame::Warnings& warnings) {
  frame::LayoutReader layout(reader, warnings);
  layout.lookOutFor(kHeaderKeyword);
  ScrInfo info;
  frame::Line header;
  if (!layout.find(kHeaderKeyword, header)) {
    layout.warnMissing(kHeaderKeyword, "the SCR file gets no views");
    layout.finish();
    return info;
  }
  Counts counts = readCounts(layout, header, info);
  readEntries(layout, info, counts);
  layout.endReading();
  warnCounts(reader, layout, info, counts);
  layout.finish();
  return info;
}

}  // namespace ostrel
