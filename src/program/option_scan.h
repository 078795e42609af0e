#pragma once
// One reading of a command line for the three programs, by getopt_long, with
// GNU's wordings for what it refuses: "unrecognized option '--x'", "option
// '--help' doesn't allow an argument", "option '--x' requires an argument",
// "option '--x' is ambiguous; possibilities: ...", "invalid option -- 'x'" and
// "option requires an argument -- 'x'".

#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace program {

/// A long option: its name without the dashes, whether it takes an argument
/// (--name=VALUE or --name VALUE), and the code that the scan gives it.
struct LongOption {
  const char* name;
  bool takesArgument = false;
  int code = 0;  ///< neither OPERAND, '?' nor ':'; a short option's code is its letter
};

/// The code the scan gives an operand.
inline constexpr int OPERAND = 1;

/// How a program's command line reads.
struct OptionGrammar {
  std::span<const LongOption> longOptions;
  const char* shortOptions = "";  ///< getopt's letters, ':' after one that takes an argument ("ho:")
  bool operandsAmongOptions = true;  ///< operands stand in their places among the options; false:
                                     ///< the first operand ends the options
  bool abbreviations = true;         ///< a long option may be shortened to a prefix that names it alone
  bool endOfOptions = true;          ///< "--" ends the options; false: it ends them as an operand
                                     ///< itself, for a program that takes none
};

/// Takes one option (its code and argument, empty when it takes none) or one
/// operand (OPERAND and its text), in the order given; a message that is not
/// empty is a usage error and ends the scan.
using OptionHandler = std::function<std::string(int code, std::string_view argument)>;

/// Reads argv[1] to argv[argc - 1]. The usage error's message, without the
/// program's name: GNU's wording for an argument that the grammar does not
/// take, or the handler's; empty when there was none.
std::string scanOptions(int argc, char** argv, const OptionGrammar& grammar, const OptionHandler& handle);

}  // namespace program
