// The data list over arbitrary list text, read as texts and numbers in an
// arbitrary order until it fails: it fails only as a list can fail, every
// read moves on, and after a rewind the same reads give the same items.
//
// Input: one byte whose bits choose text (1) or number (0) reads in turn,
// then the list's lines, separated by line feeds.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "textio/data_list.h"

using fuzzing::check;

namespace {

/// What reading the list gave, item by item, then the failure.
struct Reads {
  std::vector<std::string> items;  // texts as they are, numbers as their bit patterns
  std::vector<std::string> texts;  // the text items alone
  textio::Failure failure = textio::Failure::OutOfData;
  friend bool operator==(const Reads&, const Reads&) = default;
};

Reads readAll(textio::DataList& list, uint8_t pattern, std::size_t limit) {
  Reads reads;
  for (std::size_t n = 0;; ++n) {
    check(n <= limit, "every read moves on");
    try {
      if ((pattern >> (n % 8)) & 1) {
        reads.items.push_back(list.readTextItem());
        reads.texts.push_back(reads.items.back());
      } else {
        const float value = list.readNumberItem();
        check(std::isfinite(value), "a number item is a finite single");
        reads.items.emplace_back(reinterpret_cast<const char*>(&value), sizeof value);
      }
    } catch (const textio::FatalFailure& fatal) {
      reads.failure = fatal.failure;
      return reads;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t pattern = data[0];
  std::vector<std::string> lines(1);
  std::size_t characters = 0;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      lines.emplace_back();
    } else {
      lines.back().push_back(static_cast<char>(data[i]));
      ++characters;
    }
  }
  const std::size_t limit = characters + lines.size();

  textio::DataList list(lines);
  const Reads first = readAll(list, pattern, limit);
  const textio::Failure f = first.failure;
  check(f == textio::Failure::OutOfData || f == textio::Failure::SyntaxError || f == textio::Failure::Overflow ||
            f == textio::Failure::TypeMismatch,
        "a list fails as a list");
  for (const std::string& text : first.texts) {
    check(text.size() <= characters, "a text item is part of the list");
    check(text.find('\n') == std::string::npos, "a text item lies within one line");
  }

  list.rewind();
  check(readAll(list, pattern, limit) == first, "after a rewind the same reads give the same items");

  // A list that was read to its end stays there.
  if (f == textio::Failure::OutOfData) {
    for (int again = 0; again < 2; ++again) {
      try {
        list.readTextItem();
        check(false, "no item after the end");
      } catch (const textio::FatalFailure& fatal) {
        check(fatal.failure == textio::Failure::OutOfData, "Out of DATA again");
      }
    }
  }
  return 0;
}
