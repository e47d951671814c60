#include "frame/watch/watch_events.h"

#include <algorithm>
#include <chrono>
#include <ctime>

#include "frame/base/ascii.h"
#include "frame/console/input_line.h"
#include "frame/watch/text_editor.h"

namespace frame {

void LineSplitter::add(const char* bytes, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const char c = bytes[i];
    const bool wasAfterCr = afterCr_;
    afterCr_ = c == '\r';
    if (c == '\n' && wasAfterCr) continue;  // the LF of CR LF
    if (c == '\n' || c == '\r') {
      lines_.push_back(std::move(partial_));
      partial_.clear();
    } else {
      partial_ += c;
    }
  }
}

std::optional<std::string> LineSplitter::next() {
  if (lines_.empty()) return std::nullopt;
  std::string line = std::move(lines_.front());
  lines_.pop_front();
  return line;
}

bool isKeyAlone(const std::wstring& typed, char key) {
  auto isKey = [key](wchar_t c) {
    return key != 0 && c > 0 && c < 0x80 && lowerAscii(static_cast<char>(c)) == lowerAscii(key);
  };
  return !typed.empty() && std::all_of(typed.begin(), typed.end(), isKey);
}

namespace {

class SystemEvents : public WatchEvents {
 public:
  explicit SystemEvents(Console& console)
      : console_(console),
        own_(&console.in == &standardInput()),
        endsWithInput_(console.ownWindow),
        notices_(systemNotices()) {}

  bool follow(std::size_t file, const std::string& path) override {
    return notices_->follow(file, path);
  }

  Woken wait(std::int64_t ms) override {
    Woken woken;
    if (std::optional<std::string> line = lines_.next()) {
      woken.line = std::move(line);
      return woken;
    }
    if (!own_ && inputOpen_) {
      // A stream of the caller's (a test's): a line in it is typed, and
      // nothing more can come once it has ended.
      if (console_.in.peek()) {
        woken.line = readInputLine(console_);
        return woken;
      }
      if (endOfInput()) {
        woken.closed = true;
        return woken;
      }
    }
    const std::int64_t until = now() + ms;
    for (;;) {
      FolderNotices::Got got = notices_->wait(ms, own_ && inputOpen_, key_);
      woken.touched = std::move(got.touched);
      woken.key = got.key;
      if (!got.input) return woken;
      if (notices_->readInput(console_, lines_)) {
        woken.line = lines_.next();
        if (woken.line) return woken;
      } else if (endOfInput()) {
        woken.closed = true;
        return woken;
      }
      // A line not ended yet, or input that has ended here, which ends
      // nothing: the rest of the time is waited for.
      if (!woken.touched.empty()) return woken;
      if (ms >= 0) ms = std::max<std::int64_t>(0, until - now());
    }
  }

  bool beingWritten(const std::string& path) override { return notices_->beingWritten(path); }

  void offerKey(char key) override { key_ = key; }

  std::optional<Failure> edit(const std::string& path) override { return openInTextEditor(path); }

  std::int64_t now() override {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }

  std::string timeOfDay() override {
    std::time_t t = std::time(nullptr);
    char text[16] = "";
    if (const std::tm* local = std::localtime(&t)) {
      std::strftime(text, sizeof text, "%H:%M:%S", local);
    }
    return text;
  }

 private:
  // The input has ended: nothing is read from it again. A window of the
  // program's own whose input has ended is gone: there is no one left to
  // press Enter. Returns whether that is so.
  bool endOfInput() {
    inputOpen_ = false;
    return endsWithInput_;
  }

  Console& console_;
  bool own_;
  bool endsWithInput_;
  bool inputOpen_ = true;
  char key_ = 0;
  LineSplitter lines_;
  std::unique_ptr<FolderNotices> notices_;
};

}  // namespace

std::unique_ptr<WatchEvents> systemEvents(Console& console) {
  return std::make_unique<SystemEvents>(console);
}

}  // namespace frame
