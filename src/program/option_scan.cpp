#include "program/option_scan.h"

#include <getopt.h>

#include <vector>

namespace program {

namespace {

/// A long option of the command line as the grammar knows it: the option it
/// names, or the usage error that it is.
struct LongLookup {
  const LongOption* option = nullptr;
  std::string error;
};

// getopt_long says "unrecognized" for a name that is ambiguous too when it is
// asked to be silent: the name is looked up here first, as getopt_long does.
LongLookup lookUpLong(std::string_view argument, const OptionGrammar& grammar) {
  const std::string_view name = argument.substr(2, argument.find('=') - 2);
  std::vector<const LongOption*> prefixed;
  for (const LongOption& option : grammar.longOptions) {
    const std::string_view known = option.name;
    if (known == name) return {&option, ""};
    if (!name.empty() && known.starts_with(name)) prefixed.push_back(&option);
  }
  if (prefixed.size() == 1 && grammar.abbreviations) return {prefixed.front(), ""};
  if (prefixed.size() > 1 && grammar.abbreviations) {
    std::string error = "option '" + std::string(argument) + "' is ambiguous; possibilities:";
    for (const LongOption* option : prefixed) error += " '--" + std::string(option->name) + "'";
    return {nullptr, error};
  }
  return {nullptr, "unrecognized option '" + std::string(argument) + "'"};
}

std::vector<option> getoptTable(const OptionGrammar& grammar) {
  std::vector<option> table;
  for (const LongOption& known : grammar.longOptions)
    table.push_back({known.name, known.takesArgument ? required_argument : no_argument, nullptr, known.code});
  table.push_back({nullptr, 0, nullptr, 0});
  return table;
}

/// The usage error of what getopt_long refused ('?' or ':'), of a long option or a short one.
std::string refusal(int code, const LongOption* longOption) {
  if (longOption != nullptr) {
    const std::string name = "'--" + std::string(longOption->name) + "'";
    return code == ':' ? "option " + name + " requires an argument" : "option " + name + " doesn't allow an argument";
  }
  const std::string letter = "'" + std::string(1, static_cast<char>(optopt)) + "'";
  return code == ':' ? "option requires an argument -- " + letter : "invalid option -- " + letter;
}

}  // namespace

std::string scanOptions(int argc, char** argv, const OptionGrammar& grammar, const OptionHandler& handle) {
  const std::vector<option> table = getoptTable(grammar);
  // "-": operands come back in their places; "+": the first one ends the options; ":": a missing
  // argument is told apart from an unknown option.
  const std::string letters = std::string(grammar.operandsAmongOptions ? "-" : "+") + ":" + grammar.shortOptions;
  optind = 0;  // a fresh scan, also when called more than once
  opterr = 0;
  for (;;) {
    // The argument that getopt_long reads next (optind is 0 before the first call). One that
    // begins with "--" is a whole long option, or the end of the options: never inside a cluster.
    const int at = optind == 0 ? 1 : optind;
    const std::string_view next = at < argc ? argv[at] : "";
    LongLookup lookup;
    if (next.size() > 2 && next.starts_with("--")) {
      lookup = lookUpLong(next, grammar);
      if (lookup.option == nullptr) return lookup.error;
    }
    const int code = getopt_long(argc, argv, letters.c_str(), table.data(), nullptr);
    if (code == -1) {
      // getopt_long took "--" as the end of the options; to this grammar it is an operand.
      if (next == "--" && !grammar.endOfOptions)
        if (std::string error = handle(OPERAND, next); !error.empty()) return error;
      break;
    }
    if (code == '?' || code == ':') return refusal(code, lookup.option);
    if (std::string error = handle(code, optarg != nullptr ? optarg : ""); !error.empty()) return error;
  }
  for (int i = optind; i < argc; ++i)
    if (std::string error = handle(OPERAND, argv[i]); !error.empty()) return error;
  return "";
}

}  // namespace program
