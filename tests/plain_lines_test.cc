// The shortcuts that plain lines take through the readers (a line handed out
// where it stands in the block, a value line told right at a glance, lines
// skipped in place on the way to a keyword) change nothing: a text read with
// them and read the full way, every line collected byte by byte and every
// value line explained, gives the same file, the same warnings in the same
// order, and the same failure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "frame/base/diagnostic.h"
#include "frame/text/line_reader.h"
#include "ostrel/scr_file.h"
#include "ostrel/scr_info.h"
#include "quarvel/cam_file.h"
#include "quarvel/cam_info.h"
#include "tests/by_name.h"
#include "tests/chunked_source.h"
#include "tests/info_text.h"

namespace {

// The two readers, each turning a reading into the bytes it writes.
std::string camBytes(frame::LineReader& reader, frame::Warnings& warnings) {
  // A Failure thrown while reading or encoding passes through here unhandled; read() catches it.
  // Comparing the encoded bytes instead of the parsed object needs no comparison operators, and a
  // difference counts when it reaches the output.
  return quarvel::encodeCameraBlock(quarvel::readCamInfo(reader, warnings));
}
// Same signature as camBytes, so that both fit the Reader pointer and every check below can run on
// either format.
std::string scrBytes(frame::LineReader& reader, frame::Warnings& warnings) {
  return ostrel::encodeScr(ostrel::readScrInfo(reader, warnings));
}

using Reader = std::string (*)(frame::LineReader&, frame::Warnings&);

// Everything a reading of `text` shows, as one text to compare: the bytes
// (in hex), each warning with its line, and the failure with its line.
std::string read(Reader reader, const std::string& text, std::size_t chunk, bool shortcuts) {
  // Each reading gets a reader and a source of its own, so nothing carries over from one to the
  // next. The file name is fixed because it is part of each warning's text below.
  frame::LineReader lines(
      std::make_unique<ChunkedSource>(text, chunk), "t.info",
      shortcuts ? frame::LineReader::Shortcuts::kTake : frame::LineReader::Shortcuts::kNone);
  // Declared outside the try block, so that warnings given before a failure are still there to be
  // listed after it.
  frame::Warnings warnings;
  std::string shown;
  try {
    std::string bytes = reader(lines, warnings);
    static const char kHex[] = "0123456789abcdef";
    shown = "bytes ";
    for (char c : bytes) {
      // The cast keeps the shift from going negative where char is signed. The byte 0xE9 gives 14
      // and 9, shown as "e9"; as a signed char it would index in front of kHex.
      auto b = static_cast<unsigned char>(c);
      shown += kHex[b >> 4];
      shown += kHex[b & 15];
    }
    shown += "\n";
  } catch (const frame::Failure& f) {
    // A failure takes the place of the bytes, so a reading shows one or the other. Only
    // frame::Failure is turned into text; another exception leaves this function and fails the
    // test.
    shown = "failure " + std::to_string(f.where().line) + ": " + f.where().message + "\n";
  }
  // Runs after success and failure alike. The warnings are listed in the order of the list and not
  // sorted, so a shortcut that merely swaps two of them makes the texts differ.
  for (const frame::Diagnostic& d : warnings.list()) {
    shown += "warning " + d.file + ":" + std::to_string(d.line) + ": " + d.message + "\n";
  }
  return shown;
}

// The ways the bytes may arrive: all at once, and in odd pieces that cut
// lines and blocks anywhere.
constexpr std::size_t kChunks[] = {std::size_t{1} << 20, 61, 1};

// Expects the same of `text` with and without the shortcuts, however its
// bytes arrive.
void expectSameBothWays(Reader reader, const std::string& text, const std::string& where) {
  // The one reading without shortcuts is the yardstick for the three with them, so each text is
  // read four times.
  const std::string full = read(reader, text, kChunks[0], false);
  // The first chunk size is the one the yardstick used, so a difference there points at the
  // shortcuts alone. One that shows only at 61 or 1 points at how a line is pieced together from
  // several chunks.
  for (std::size_t chunk : kChunks) {
    // PrintToString writes control bytes as escapes, so that a CR, a tab or a NUL in the failing
    // text can be seen and copied. EXPECT lets the other chunk sizes run after a mismatch.
    EXPECT_EQ(read(reader, text, chunk, true), full)
        << where << ", chunk " << chunk << ", text " << testing::PrintToString(text);
  }
}

// A line of the table, made for a layout whose values stand at `column`.
struct LineCase {
  // Letters, digits and underscores only, as gtest demands of the names of parameterised tests.
  const char* name;
  // Takes the column as an argument because the two layouts each have their own kFieldColumn. A
  // plain function pointer is enough as long as the lambdas in the table capture nothing. The line
  // comes back without its line end, which the place adds or leaves out.
  std::string (*make)(std::size_t column);
};

// The usual label with `v` at `column`; cases that need another label, or a start off the column,
// call atColumn themselves.
std::string value(std::size_t column, const std::string& v) {
  return atColumn("  field", column, v);
}

// Lines at the edges of what a shortcut takes, and just beyond.
const LineCase kLines[] = {
    {"plain", [](std::size_t c) { return value(c, "1234"); }},
    {"plain_negative", [](std::size_t c) { return value(c, "-1234"); }},
    {"plus_sign", [](std::size_t c) { return value(c, "+12"); }},
    {"label_with_a_number", [](std::size_t c) { return atColumn("  field 12", c, "7"); }},
    {"no_label", [](std::size_t c) { return atColumn("", c, "42"); }},
    {"tab_in_the_label", [](std::size_t c) { return atColumn("  fld\t", c, "77"); }},
    {"tab_in_front_of_the_label", [](std::size_t c) { return atColumn("\tfield", c, "77"); }},
    {"tab_that_shows_another_number_at_the_column",
     [](std::size_t c) { return atColumn("  fld\t", c - 2, "5 77"); }},
    {"tab_shown_one_wide", [](std::size_t c) { return atColumn("       \t", c, "5"); }},
    {"tab_in_front_of_the_digits", [](std::size_t c) { return value(c, "\t42"); }},
    {"tab_that_puts_the_number_at_the_column",
     [](std::size_t c) { return atColumn("  fld\t", c - 2, "88"); }},
    {"trailing_blank", [](std::size_t c) { return value(c, "42 "); }},
    {"trailing_tab", [](std::size_t c) { return value(c, "42\t"); }},
    {"accent_in_the_label", [](std::size_t c) { return atColumn("  fi\xC3\xA9ld", c, "42"); }},
    {"accent_behind_the_value", [](std::size_t c) { return value(c, "42 \xC3\xA9t\xC3\xA9"); }},
    {"broken_utf8_in_the_label", [](std::size_t c) { return atColumn("  fi\xC3ld", c, "42"); }},
    {"unicode_minus",
     [](std::size_t c) {
       // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
       // \x92 and 42 would be read as one escape too large for a char.
       return value(c,
                    "\xE2\x88\x92"
                    "42");
     }},
    {"en_dash_in_front_of_the_column",
     [](std::size_t c) {
       // The dash is one character but three bytes in UTF-8. Starting at c - 3 puts the 4 at c
       // when bytes are counted, and at c - 2 when characters are. The literal is split for the
       // same reason as in the case of the minus above.
       return atColumn("  field", c - 3,
                       "\xE2\x80\x93"
                       "42");
     }},
    {"digit_in_front_of_the_column",
     [](std::size_t c) { return atColumn("  field", c - 1, "142"); }},
    {"sign_in_front_of_the_column",
     [](std::size_t c) { return atColumn("  field", c - 1, "-42"); }},
    {"spaced_sign", [](std::size_t c) { return value(c, "- 42"); }},
    {"thousands_comma", [](std::size_t c) { return value(c, "4,500"); }},
    {"decimal_point", [](std::size_t c) { return value(c, "4.5"); }},
    {"comma_without_digits", [](std::size_t c) { return value(c, "4,x"); }},
    {"no_number", [](std::size_t c) { return value(c, "x"); }},
    {"number_left_of_the_column", [](std::size_t c) { return atColumn("  field:", c - 6, "42"); }},
    {"largest", [](std::size_t c) { return value(c, "4294967295"); }},
    {"one_above_the_largest", [](std::size_t c) { return value(c, "4294967296"); }},
    {"smallest", [](std::size_t c) { return value(c, "-2147483648"); }},
    {"one_below_the_smallest", [](std::size_t c) { return value(c, "-2147483649"); }},
    {"nine_digits", [](std::size_t c) { return value(c, "999999999"); }},
    {"leading_zeros", [](std::size_t c) { return value(c, "000000000000042"); }},
    {"far_too_many_digits", [](std::size_t c) { return value(c, "99999999999999999999999"); }},
    {"count_keyword_in_other_case",
     [](std::size_t c) { return atColumn("  number of cameras", c, "5"); }},
    {"header_keyword_in_other_case",
     [](std::size_t c) { return atColumn("number of camera views", c, "2"); }},
    {"count_keyword", [](std::size_t c) { return atColumn("NUMBER OF CAMERAS", c, "5"); }},
    {"header_keyword", [](std::size_t c) { return atColumn("NUMBER OF CAMERA VIEWS", c, "2"); }},
    {"block_opener", [](std::size_t) { return atColumn("Camera", 7, "3"); }},
    {"block_opener_in_other_case", [](std::size_t) { return atColumn("camera", 7, "3"); }},
    {"camera_word_with_a_value", [](std::size_t c) { return atColumn("Camera height", c, "250"); }},
    {"entry_head", [](std::size_t) { return std::string("View 2, entry 3"); }},
    {"stray_cr", [](std::size_t c) { return atColumn("  field\r", c, "42"); }},
    {"cr_in_front_of_the_line_end", [](std::size_t c) { return value(c, "42\r\r"); }},
    {"ctrl_z", [](std::size_t c) { return value(c, "42\x1A"); }},
    {"nul", [](std::size_t c) { return value(c, std::string("42\0", 3)); }},
    {"empty", [](std::size_t) { return std::string(); }},
    {"blanks", [](std::size_t) { return std::string("    "); }},
    {"separator", [](std::size_t) { return std::string("-----"); }},
    {"78_characters", [](std::size_t c) { return value(c, "42").append(78 - c - 2, 'x'); }},
    {"79_characters", [](std::size_t c) { return value(c, "42").append(79 - c - 2, 'x'); }},
    {"80_characters", [](std::size_t c) { return value(c, "42").append(80 - c - 2, 'x'); }},
    {"79_with_blanks_at_the_end",
     [](std::size_t c) { return value(c, "42").append(79 - c - 2, ' '); }},
    {"keyword_split_by_the_line_length",
     [](std::size_t) { return std::string(70, '.') + "NUMBER OF CAMERA VIEWS  2"; }},
    {"count_keyword_split_by_the_line_length",
     [](std::size_t) { return std::string(70, '.') + "NUMBER OF CAMERAS 3"; }},
    {"longer_than_the_reader_s_block",
     [](std::size_t c) { return value(c, "42").append(frame::LineReader::kBlockSize + 100, 'y'); }},
};

// The line ends a text may have, and what may stand in front of it.
struct TextForm {
  const char* name;
  const char* front;
  bool lf;  // LF line ends instead of CR LF
};
const TextForm kForms[] = {
    {"CR LF", "", false}, {"LF", "", true}, {"UTF-8 mark", "\xEF\xBB\xBF", false}};

// Expects `text` with CR LF line ends, as the places build it, and puts the mark on last, so that
// it is the very first thing in the text.
std::string inForm(const TextForm& form, std::string text) {
  if (form.lf) {
    std::string lf;
    for (std::size_t i = 0; i < text.size(); ++i) {
      // Drops a CR only when an LF comes right behind it. Of "42\r\r\r\n" two CRs stay in front of
      // the LF, so the cases about stray CRs still test them in the LF form. A CR at the very end
      // of the text stays too.
      if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lf += text[i];
    }
    text = lf;
  }
  return form.front + text;
}

// A text of the layout with `line` put in at one of its places.
struct Place {
  const char* name;
  // Gets the line without a line end. Most places add CR LF, which inForm may later turn into LF.
  std::string (*text)(const std::string& line);
};

const std::string kCamText = camCount("3") + camBlock(1) + camBlock(2) + camBlock(3);
const std::string kScrText = scrHeader("2", {"2", "1"}) + scrEntries(3);

const Place kCamPlaces[] = {
    {"a field", [](const std::string& l) { return withLine(kCamText, 1 + 11 + 6, l + "\r\n"); }},
    {"the skipped line",
     [](const std::string& l) { return withLine(kCamText, 1 + 11 + 2, l + "\r\n"); }},
    {"between blocks",
     [](const std::string& l) {
       return linesTo(kCamText, 12) + l + "\r\n" + linesFrom(kCamText, 13);
     }},
    {"in front of the count", [](const std::string& l) { return l + "\r\n" + kCamText; }},
    {"the count line", [](const std::string& l) { return withLine(kCamText, 1, l + "\r\n"); }},
    {"the last line, without a line end", [](const std::string& l) { return kCamText + l; }},
};

// The line feeds in front of the header are bare in every form, so the CR LF forms also cover a
// text with mixed line ends.
const Place kScrPlaces[] = {
    {"a field", [](const std::string& l) { return withLine(kScrText, 5 + 7 + 3, l + "\r\n"); }},
    {"an entry's head",
     [](const std::string& l) { return withLine(kScrText, 5 + 7 + 1, l + "\r\n"); }},
    {"a count", [](const std::string& l) { return withLine(kScrText, 3, l + "\r\n"); }},
    {"the header", [](const std::string& l) { return withLine(kScrText, 2, l + "\r\n"); }},
    {"in front of the header",
     [](const std::string& l) { return std::string(30, '\n') + l + "\r\n" + kScrText; }},
    {"behind the last entry",
     [](const std::string& l) { return kScrText + l + "\r\n" + l + "\r\n"; }},
    {"the last line, without a line end", [](const std::string& l) { return kScrText + l; }},
};

// Holds no state; it ties the tests to the type of their parameter.
class PlainLineTest : public testing::TestWithParam<LineCase> {};

// Each line is tried in 3 forms at 6 CAM and 7 SCR places, which makes 39 texts. The line is made
// first, then placed, then the whole text is put in its form, so the new line gets the same line
// end as the rest.
TEST_P(PlainLineTest, ReadsTheSameWithAndWithoutShortcuts) {
  for (const TextForm& form : kForms) {
    for (const Place& p : kCamPlaces) {
      expectSameBothWays(camBytes, inForm(form, p.text(GetParam().make(quarvel::kFieldColumn))),
                         std::string("CAM info, ") + form.name + ", at " + p.name);
    }
    for (const Place& p : kScrPlaces) {
      expectSameBothWays(scrBytes, inForm(form, p.text(GetParam().make(ostrel::kFieldColumn))),
                         std::string("SCR info, ") + form.name + ", at " + p.name);
    }
  }
}

// One test for each row of kLines, so a failure names its row. gtest lists them under
// Lines/PlainLineTest, apart from the plain TEST further down that uses the same suite name.
INSTANTIATE_TEST_SUITE_P(Lines, PlainLineTest, testing::ValuesIn(kLines), ByName());

// The texts of the fuzzers' seed corpus for `harness`: for the CAM rewrite,
// the info text behind the old file it starts with.
std::vector<std::string> corpus(const std::string& harness) {
  std::vector<std::string> texts;
  // The iterator throws when the folder does not exist, which fails the test that asked for it.
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(SOURCE_DIR) /
                                                               "fuzz" / "corpus" / harness)) {
    // Binary mode, because text mode on some platforms changes CR LF and stops at Ctrl-Z, bytes
    // that matter here.
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (harness == "cam_rewrite") {
      // Too short to hold the two length bytes, so there is no info text to take out.
      if (bytes.size() < 2) continue;
      // The length of the old file, low byte first: 0x2C 0x01 is 44 + 256 = 300. The casts keep
      // bytes from 0x80 up from turning negative.
      std::size_t old = static_cast<unsigned char>(bytes[0]) |
                        static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8;
      // The length may claim more than the file holds, and substr throws when it starts past the
      // end. With 10 bytes and a length of 300 it starts at 10 and gives an empty text, which is
      // tested like the others.
      bytes = bytes.substr(std::min(bytes.size(), 2 + old));
    }
    texts.push_back(bytes);
  }
  return texts;
}

// `text` changed at a few places by bytes that the shortcuts look out for.
std::string mutate(std::string text, std::mt19937& random) {
  // The NUL is built by count, since a "\0" literal would make an empty string. Adding, removing
  // or moving a piece changes what the fixed seed produces.
  static const std::string kPieces[] = {" ",
                                        "\t",
                                        "\r",
                                        "\n",
                                        "\r\n",
                                        "0",
                                        "7",
                                        "-",
                                        "+",
                                        ",",
                                        ".",
                                        ":",
                                        "\xE2\x88\x92",
                                        "\xC3\xA9",
                                        "\xC3",
                                        "\x1A",
                                        std::string(1, '\0'),
                                        "Camera",
                                        "camera",
                                        "NUMBER OF CAMERA",
                                        "number of",
                                        "S",
                                        "VIEWS",
                                        std::string(80, 'z'),
                                        "4294967296",
                                        "-2147483649"};
  // One to four changes, each made on the result of the one before, so a later one may land inside
  // an earlier piece.
  const std::size_t changes = 1 + random() % 4;
  for (std::size_t k = 0; k < changes; ++k) {
    // Erasing can leave the text empty, and a remainder by zero is undefined. Position 0 is valid
    // for all three edits on an empty text.
    std::size_t at = text.empty() ? 0 : random() % text.size();
    const std::string& piece = kPieces[random() % std::size(kPieces)];
    switch (random() % 3) {
      case 0:
        text.insert(at, piece);
        break;
      case 1:
        // Overwrites as many bytes as the piece has, so the length stays the same unless the end
        // is reached: 80 z's at position 8 of a 10-byte text replace 2 bytes and leave 88.
        text.replace(at, std::min(piece.size(), text.size() - at), piece);
        break;
      default:
        // Takes out 1 to 8 bytes, or fewer at the end of the text, where erase stops by itself.
        text.erase(at, 1 + random() % 8);
        break;
    }
  }
  return text;
}

TEST(PlainLineTest, ReadsChangedCorpusTextsTheSameWithAndWithoutShortcuts) {
  struct Harness {
    const char* name;
    Reader reader;
  };
  for (const Harness& h : {Harness{"scr_info", scrBytes}, Harness{"cam_rewrite", camBytes}}) {
    std::vector<std::string> texts = corpus(h.name);
    // Without this, an empty corpus folder would let the test pass with nothing compared.
    ASSERT_FALSE(texts.empty()) << h.name;
    // Made anew for each harness, so that the texts of one do not shift the changes made to the
    // other's.
    std::mt19937 random(20261221);  // the same changes on every run
    for (const std::string& text : texts) {
      expectSameBothWays(h.reader, text, std::string(h.name) + ", as it is");
      for (int round = 0; round < 150; ++round) {
        // Starts from the corpus text each round, not from the last result, so changes do not pile
        // up beyond mutate's four. The generator runs on, which makes the rounds differ.
        std::string changed = mutate(text, random);
        expectSameBothWays(h.reader, changed,
                           std::string(h.name) + ", changed in round " + std::to_string(round));
        // Ends the whole test, the other harness included. A mismatch in the unchanged text is
        // also caught here, after its first changed round.
        if (HasFailure()) return;  // one text to look at is enough
      }
    }
  }
}

}  // namespace
