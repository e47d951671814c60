// The modder's loop, end to end for both programs: decode, edit, build,
// again; what a build says it changed; several files in one run, as
// Explorer drops them.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "frame/files/fault_injection.h"
#include "tests/by_name.h"
#include "tests/e2e_support.h"
#include "tests/programs.h"
#include "tests/same_bytes.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

// A program in the loop: its files (the binary file there before the
// build differs from the one of kOstrel, and quarvel builds two cameras
// over one), and what each step says it changes.
struct Loop : Program {
  std::vector<std::string> changes;  // what the build of infoText over old says
  std::vector<std::string> back;     // what going back from built to old says
  std::string other;                 // another file of the kind, of another length
  std::vector<std::string> toOther;  // what going back from built to `other` says
};

// `p` with other files.
Program withFiles(Program p, std::string infoText, std::string old, std::string built) {
  p.infoText = std::move(infoText);
  p.old = std::move(old);
  p.built = std::move(built);
  return p;
}

const Loop kLoops[] = {
    {withFiles(kOstrel, kOneEntry, le32({1, 1, 1, 2, 30, 4}), kOneEntryScr),
     {"view 1, entry 1, field 3: 30 -> 3"},
     {"view 1, entry 1, field 3: 3 -> 30"},
     le32({1, 2, 1, 2, 3, 4, 5, 6, 7, 8}),
     {"view 1: 1 -> 2 entries", "view 1, entry 2: added"}},
    {withFiles(kQuarvel, camCount("2") + camBlock(1) + camBlock(2),
               le32(join({{1}, camFields(1)})) + "tail",
               le32(join({{2}, camFields(1), camFields(2)})) + "tail"),
     {"cameras: 1 -> 2", "camera 2: added", "its tail of 4 bytes is kept as it was"},
     {"cameras: 2 -> 1", "camera 2: removed", "its tail of 4 bytes is the same"},
     le32(join({{2}, camFields(1), camFields(2)})) + "another tail",
     {"its tail: 4 -> 12 bytes"}},
};

class LoopTest : public testing::TestWithParam<Loop> {};

// What a build changed goes to stderr as notes; stdout stays the banner
// and the report.
TEST_P(LoopTest, ABuildSaysWhatItChanged) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  RunResult first = s.run(p.exe, {p.info});
  ASSERT_EQ(first.status, 0) << first.err;
  std::vector<std::string> said = p.changes;
  said.push_back("the old " + p.binary + " is kept as " + p.binary + ".bak and " + p.binary +
                 ".orig");
  EXPECT_EQ(notesOf(first.err), said);
  EXPECT_EQ(first.out.find("note"), std::string::npos);
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
  // Built again from the same text: nothing changes, it says so, and the
  // file is not written again (no backup kept: .bak is still the step back).
  RunResult again = s.run(p.exe, {p.info});
  EXPECT_EQ(again.status, 0) << again.err;
  std::vector<std::string> unchanged{"unchanged, so nothing was written"};
  if (p.changes.back().rfind("its tail", 0) == 0) unchanged.push_back(p.changes.back());
  EXPECT_EQ(notesOf(again.err), unchanged);
  EXPECT_NE(again.out.find(closingReport(p.binary, "t")), std::string::npos) << again.out;
  // --check says the same, as what a run would change, and writes nothing.
  s.write(p.binary, p.old);
  RunResult checked = s.run(p.exe, {"--check", p.info});
  EXPECT_EQ(checked.status, 0) << checked.err;  // changes are not mistakes
  EXPECT_EQ(notesOf(checked.err), p.changes);
  EXPECT_BYTES_EQ(s.read(p.binary), p.old);
}

// Every replace keeps the file it replaces: NAME.bak the one before this
// run, NAME.orig the one before the first run, never replaced.
TEST_P(LoopTest, AReplacedFileIsKeptAsBakAndTheFirstAsOrig) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  RunResult created = s.run(p.exe, {p.info});
  if (p.name == std::string("ostrel")) {
    // A new file replaces nothing: nothing is kept.
    EXPECT_EQ(created.status, 0) << created.err;
    EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary}));
  }
  s.write(p.binary, p.old);  // the game's own file
  ASSERT_EQ(s.run(p.exe, {p.info}).status, 0);
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.old);
  EXPECT_BYTES_EQ(s.read(p.binary + ".orig"), p.old);
  s.write(p.info, p.infoText + "\n");  // an edit that builds the same bytes
  ASSERT_EQ(s.run(p.exe, {p.info}).status, 0);
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.old);   // unchanged: still the step back
  EXPECT_BYTES_EQ(s.read(p.binary + ".orig"), p.old);  // still the game's
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old + "x");  // a change by hand, then a build that changes it
  ASSERT_EQ(s.run(p.exe, {p.info}).status, 0);
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.old + "x");  // the file before this build
  EXPECT_BYTES_EQ(s.read(p.binary + ".orig"), p.old);
  // --no-backup, for scripts: nothing kept, nothing said.
  Scratch quiet;
  quiet.write(p.info, p.infoText);
  quiet.write(p.binary, p.old);
  RunResult r = quiet.run(p.exe, {"--no-backup", p.info});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(quiet.entries(), (std::vector<std::string>{p.info, p.binary}));
  EXPECT_EQ(r.err.find(".bak"), std::string::npos);
}

// A backup given as a name (a file dropped on the program) puts it back,
// through the same replace as a build: the file replaced is kept as .bak,
// so that going back can be undone; .orig never changes.
TEST_P(LoopTest, ABackupGivenPutsItBack) {
  const Loop& p = GetParam();
  std::string bak = p.binary + ".bak", orig = p.binary + ".orig";
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  ASSERT_EQ(s.run(p.exe, {p.info}).status, 0);
  ASSERT_BYTES_EQ(s.read(p.binary), p.built);

  // --check says what going back would change, and writes nothing.
  RunResult checked = s.run(p.exe, {"--check", "T" + orig.substr(1)});
  EXPECT_EQ(checked.status, 0) << checked.err;
  EXPECT_EQ(notesOf(checked.err), p.back);
  EXPECT_EQ(checked.out, p.binary + " would be back to " + orig + "\n");
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
  EXPECT_BYTES_EQ(s.read(bak), p.old);

  // Named in another letter case, as found.
  RunResult back = s.run(p.exe, {p.binaryOf("T") + ".ORIG"});
  EXPECT_EQ(back.status, 0) << back.err;
  std::vector<std::string> said = p.back;
  said.push_back("the old " + p.binary + " is kept as " + bak);
  EXPECT_EQ(notesOf(back.err), said);
  // The info file is as it was: its edits come back with its next build.
  EXPECT_NE(back.out.find("\n" + p.binary + " is back to " + orig + "\n" + p.info +
                          " still holds the edits: they go back into " + p.binary +
                          " at its next save or build\nSee ya !\n"),
            std::string::npos)
      << back.out;
  EXPECT_BYTES_EQ(s.read(p.binary), p.old);
  EXPECT_BYTES_EQ(s.read(bak), p.built);  // going back can be undone
  EXPECT_BYTES_EQ(s.read(orig), p.old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary, bak, orig}));

  // Undone: back to the .bak, which now holds the file before.
  RunResult undone = s.run(p.exe, {bak});
  EXPECT_EQ(undone.status, 0) << undone.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
  EXPECT_BYTES_EQ(s.read(bak), p.old);
  EXPECT_BYTES_EQ(s.read(orig), p.old);

  // A backup of another length (a CAM file's other tail): all its bytes.
  s.write(bak, p.other);
  // Given with its folder: the file as named, the backup by its name alone.
  RunResult seen = s.run(p.exe, {"--check", s.path(bak)});
  EXPECT_EQ(seen.out, s.path(p.binary) + " would be back to " + bak + "\n");
  RunResult other = s.run(p.exe, {s.path(bak)});
  EXPECT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("\n" + s.path(p.binary) + " is back to " + bak + "\n"),
            std::string::npos)
      << other.out;
  said = p.toOther;
  said.push_back("the old " + p.binary + " is kept as " + bak);
  EXPECT_EQ(notesOf(other.err), said);
  EXPECT_BYTES_EQ(s.read(p.binary), p.other);
  EXPECT_BYTES_EQ(s.read(bak), p.built);
  EXPECT_BYTES_EQ(s.read(orig), p.old);

  // The file gone: made again from the backup, with nothing to keep.
  Scratch gone;
  gone.write(orig, p.old);
  RunResult made = gone.run(p.exe, {orig});
  EXPECT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(notesOf(made.err), std::vector<std::string>{}) << made.err;  // nothing to compare
  EXPECT_BYTES_EQ(gone.read(p.binary), p.old);
  EXPECT_EQ(gone.entries(), (std::vector<std::string>{p.binary, orig}));
}

// A backup that grows while it is put back (a copy to it still under way)
// is not put back: what was copied may be half old and half new.
TEST_P(LoopTest, ABackupThatChangesWhileItIsPutBackIsNotPutBack) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.binary, p.built);
  s.write(p.binary + ".bak", p.old);
  const std::string name = p.binary + ".bak";
  bool made = false, grown = false;
  frame::setFaultHook([&](frame::FileOperation op, const std::string& path) {
    // At a read of the backup once the new file is made: its size is taken.
    made = made || op == frame::FileOperation::kCreate;
    if (made && !grown && op == frame::FileOperation::kRead && path.size() >= name.size() &&
        path.compare(path.size() - name.size(), name.size(), name) == 0) {
      grown = true;
      std::ofstream(s.path(name), std::ios::binary | std::ios::app) << "more";
    }
    return 0;
  });
  RunResult r = runInProcess(p.tool(), {name}, s);
  frame::setFaultHook(nullptr);
  ASSERT_TRUE(grown);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(name + ": error: changed while it was read"), std::string::npos) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{p.binary, name}));
}

// The other program's backup is refused, naming the program that takes it.
TEST_P(LoopTest, TheOtherProgramsBackupIsRefused) {
  const Loop& p = GetParam();
  const Program& q = kLoops[p.name == std::string(kLoops[0].name) ? 1 : 0];
  Scratch s;
  s.write(q.binary + ".orig", q.old);
  RunResult r = s.run(p.exe, {q.binary + ".orig"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string(p.name) + ":" + q.binary + ".orig: error: is a backup of " +
                       (q.name == std::string("ostrel") ? "an SCR file" : "a CAM file") +
                       ", which " + q.name + " puts back: run " + q.name + " on it"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(s.entries(), (std::vector<std::string>{q.binary + ".orig"}));
}

// A backup that cannot be made stops the run before anything is replaced,
// and the message names --no-backup.
TEST_P(LoopTest, ABackupThatCannotBeMadeStopsTheRun) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  s.makeFolder(p.binary + ".bak/inside");                 // in the way of the backup
  RunResult checked = s.run(p.exe, {"--check", p.info});  // foreseen
  EXPECT_EQ(checked.status, 1);
  RunResult r = s.run(p.exe, {p.info});
  EXPECT_NE(checked.err.find(withoutNotes(r.err)), std::string::npos) << checked.err;
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(std::string(p.name) + ":" + p.binary + ": error: cannot keep the old file"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("--no-backup replaces it without keeping it"), std::string::npos) << r.err;
  EXPECT_EQ(r.out.find("generated"), std::string::npos);
  EXPECT_BYTES_EQ(s.read(p.binary), p.old);
  EXPECT_EQ(s.entries(), (std::vector<std::string>{p.info, p.binary, p.binary + ".bak"}));
  EXPECT_EQ(s.run(p.exe, {"--no-backup", p.info}).status, 0);
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
}

#ifndef _WIN32
// A .bak that is another name of the file itself (a hard link made by
// hand): the replace keeps it and leaves no temporary behind.
TEST_P(LoopTest, ABakThatIsAHardLinkOfTheFileLeavesNoTemporary) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.old);
  ASSERT_TRUE(s.hardLink(p.binary, p.binary + ".bak"));
  RunResult r = s.run(p.exe, {p.info});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binary + ".bak"), p.old);
  EXPECT_EQ(s.entries(),
            (std::vector<std::string>{p.info, p.binary, p.binary + ".bak", p.binary + ".orig"}));
}
#endif

// An old file that is no file of its kind is said to be so; the build goes
// on.
TEST_P(LoopTest, ADamagedOldFileIsSaidToBeSo) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.info, p.infoText);
  s.write(p.binary, p.name == std::string("ostrel") ? "garbage" : le32({1}) + "short");
  RunResult r = s.run(p.exe, {p.info});
  if (p.name == std::string("quarvel")) {
    // quarvel needs the old camera block to keep the tail behind it.
    EXPECT_EQ(r.status, 1);
    return;
  }
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(notesOf(r.err),
            (std::vector<std::string>{
                "cannot be read as an SCR file, so what this build changes cannot be told",
                "the old t.scr is kept as t.scr.bak and t.scr.orig"}));
  EXPECT_BYTES_EQ(s.read(p.binary), p.built);
}

// A warning: the line before the report says how many, and that the file
// was written as read; a build of the very bytes there, which writes
// nothing, says that the file holds them.
TEST_P(LoopTest, WarningsAreCountedBeforeTheReport) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.info, "no keyword here\n");
  s.write(p.binary, p.built);
  RunResult r = s.run(p.exe, {p.info});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> notes = notesOf(r.err);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), "1 warning above; the file was written as read");
  RunResult again = s.run(p.exe, {p.info});
  EXPECT_EQ(again.status, 0);
  notes = notesOf(again.err);
  ASSERT_FALSE(notes.empty());
  EXPECT_EQ(notes.back(), "1 warning above; the file holds what it builds as read");
}

// Several files at once, as Explorer passes a selection dropped on the
// program: each built as alone, in turn.
TEST_P(LoopTest, AFolderStandsForItsInfoFiles) {
  const Loop& p = GetParam();
  Scratch s;
  s.makeFolder("Tracks/sub");
  for (const char* track : {"b", "a"}) {
    s.write(std::string("Tracks/") + p.infoOf(track), p.infoText);
    s.write(std::string("Tracks/") + p.binaryOf(track), p.old);
  }
  s.write(p.infoOf("Tracks/sub/c"), p.infoText);       // not a subfolder's
  s.write(p.infoOf("Tracks/a") + ".bak", "old text");  // nor a backup
  s.makeFolder(p.infoOf("Tracks/d"));                  // nor a folder so named
  s.makeFolder("Empty");
  // A file named twice, by its folder and by its name, is built once: a
  // second build would leave the first in its .bak.
  RunResult r = s.run(p.exe, {"Tracks", "Empty", p.infoOf("Tracks/a")});
  EXPECT_EQ(r.status, 1);
  EXPECT_BYTES_EQ(s.read(p.binaryOf("Tracks/a")), p.built);
  EXPECT_BYTES_EQ(s.read(p.binaryOf("Tracks/b")), p.built);
  EXPECT_FALSE(s.exists(p.binaryOf("Tracks/sub/c")));
  // In name order.
  EXPECT_LT(r.out.find(p.binaryOf("a")), r.out.find(p.binaryOf("b")));
  EXPECT_NE(r.err.find(std::string(p.name) + ":Empty: error: is a folder with no " +
                       p.infoExtension() + " file in it"),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.out.find("\n3 files: 2 written, 1 failed\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("is named twice in this run; it is taken once"), std::string::npos);
  EXPECT_BYTES_EQ(s.read(p.binaryOf("Tracks/a") + ".bak"), p.old);
}

// A track's info file and binary file dropped together: the info file is
// built, whatever the order.
TEST_P(LoopTest, AnInfoFileAndItsBinaryFileTogetherBuildTheInfoFile) {
  const Loop& p = GetParam();
  for (bool infoFirst : {true, false}) {
    Scratch s;
    s.write(p.info, p.infoText);
    s.write(p.binary, p.old);
    std::vector<std::string> args = infoFirst ? std::vector<std::string>{p.info, p.binary}
                                              : std::vector<std::string>{p.binary, p.info};
    RunResult r = s.run(p.exe, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_BYTES_EQ(s.read(p.binary), p.built);
    EXPECT_NE(r.err.find(p.binary + ": note: not decoded or compared: its info file '" + p.info +
                         "' is built in this run instead"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(s.entries(),
              (std::vector<std::string>{p.info, p.binary, p.binary + ".bak", p.binary + ".orig"}));
  }
  // The same track name in another folder is another track's: decoded.
  Scratch s;
  s.makeFolder("A");
  s.makeFolder("B");
  s.write("A/" + p.info, p.infoText);
  s.write("A/" + p.binary, p.old);
  s.write("B/" + p.binary, p.built);
  RunResult r = s.run(p.exe, {"A/" + p.info, "B/" + p.binary});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read("A/" + p.binary), p.built);
  EXPECT_TRUE(s.exists("B/" + p.info));
  EXPECT_NE(r.out.find("2 files: 2 written, 0 failed"), std::string::npos) << r.out;
}

// Files dragged into the window at the prompt come each in quotes.
TEST_P(LoopTest, SeveralNamesAtThePrompt) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.infoOf("one"), p.infoText);
  s.write(p.infoOf("two words"), p.infoText);
  s.write(p.binaryOf("one"), p.old);
  s.write(p.binaryOf("two words"), p.old);
  RunResult r = s.run(
      p.exe, {}, "\"" + s.path(p.infoOf("one")) + "\" \"" + s.path(p.infoOf("two words")) + "\"\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_BYTES_EQ(s.read(p.binaryOf("one")), p.built);
  EXPECT_BYTES_EQ(s.read(p.binaryOf("two words")), p.built);
  EXPECT_NE(r.out.find("2 files: 2 written, 0 failed"), std::string::npos) << r.out;
}

TEST_P(LoopTest, ChecksAndDecodesTakeSeveralNames) {
  const Loop& p = GetParam();
  Scratch s;
  s.write(p.infoOf("a"), p.infoText);
  s.write(p.infoOf("b"), "no keyword\n");
  s.write(p.binaryOf("a"), p.old);
  s.write(p.binaryOf("b"), p.old);
  // A file that fails is one with errors too.
  RunResult checked = s.run(p.exe, {"--check", p.infoOf("a"), p.infoOf("b"), p.infoOf("c")});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("3 files: 1 with nothing to report, 2 with errors or warnings"),
            std::string::npos)
      << checked.out;
  Scratch d;
  d.write(p.binaryOf("a"), p.built);
  d.write(p.binaryOf("b"), p.built);
  RunResult decoded = d.run(p.exe, {"--decode", p.binaryOf("a"), p.binaryOf("b")});
  EXPECT_EQ(decoded.status, 0) << decoded.err;
  EXPECT_TRUE(d.exists(p.infoOf("a")));
  EXPECT_TRUE(d.exists(p.infoOf("b")));
}

INSTANTIATE_TEST_SUITE_P(Programs, LoopTest, testing::ValuesIn(kLoops), ByName());

}  // namespace
