#include "frame/console/text_streams.h"

#include <utility>

#include "frame/base/utf8.h"

namespace frame {

OutStream::OutStream(Write write, Hold hold) : write_(std::move(write)), hold_(hold) {
  held_.reserve(kBufferSize);
}

OutStream::~OutStream() { flush(); }

OutStream& OutStream::operator<<(std::string_view bytes) {
  // A large write in one piece, not in pieces of the buffer's size: a
  // system call each.
  if (hold_ == Hold::kNothing && bytes.size() >= kBufferSize) {
    writeOut();
    if (!write_(bytes)) good_ = false;
    return *this;
  }
  while (!bytes.empty()) {
    std::size_t room = kBufferSize - held_.size();
    std::size_t part = bytes.size() < room ? bytes.size() : room;
    held_.append(bytes.data(), part);
    bytes.remove_prefix(part);
    if (held_.size() == kBufferSize) writeOut();
  }
  return *this;
}

bool OutStream::flush() {
  writeOut();
  return good_;
}

void OutStream::redirect(Write write, Hold hold) {
  flush();
  write_ = std::move(write);
  hold_ = hold;
}

void OutStream::writeOut() {
  std::size_t whole = hold_ == Hold::kNothing ? held_.size() : completeUtf8Prefix(held_);
  // A buffer full of bytes that are no letter's start would never empty:
  // they go out as they are, and the console shows what it can.
  if (whole == 0 && held_.size() == kBufferSize) whole = held_.size();
  if (whole > 0 && !write_(std::string_view(held_).substr(0, whole))) good_ = false;
  // The unfinished letter, at most 3 bytes, stays.
  held_.erase(0, whole);
}

std::optional<char> InStream::get() {
  if (peeked_) {
    peeked_ = false;
    return ahead_;
  }
  return readByte();
}

std::optional<char> InStream::peek() {
  if (!peeked_) {
    ahead_ = readByte();
    peeked_ = true;
  }
  return ahead_;
}

std::string readLine(InStream& in) {
  std::string line;
  while (std::optional<char> c = in.get()) {
    if (*c == '\n') break;
    line += *c;
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

StringOut::StringOut()
    : OutStream([this](std::string_view bytes) {
        text_.append(bytes);
        return true;
      }) {}

// Flushed here, while the text it writes to is still there.
StringOut::~StringOut() { flush(); }

const std::string& StringOut::str() {
  flush();
  return text_;
}

std::optional<char> StringIn::readByte() {
  if (at_ == text_.size()) return std::nullopt;
  return text_[at_++];
}

}  // namespace frame
