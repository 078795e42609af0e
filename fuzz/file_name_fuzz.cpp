// Name normalization over arbitrary names: it fails only as a name can fail;
// an accepted name is upper case, at most one "." and eight characters of base
// name per component, within the path limit; case does not matter; and an
// accepted name normalized again comes back unchanged.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "textio/text_file.h"

using fuzzing::check;

namespace {

bool sameResult(const textio::NormalizeResult& a, const textio::NormalizeResult& b) {
  if (a.failure != b.failure) return false;
  if (a.failure) return true;
  return a.name.drive == b.name.drive && a.name.absolute == b.name.absolute && a.name.components == b.name.components &&
         a.name.path == b.name.path;
}

void checkComponent(const std::string& component) {
  check(!component.empty(), "a component is not empty");
  check(component.find_first_not_of('.') != std::string::npos, "no component of dots alone");
  for (char c : component) {
    const auto code = static_cast<unsigned char>(c);
    check(code >= 32 && code < 127, "only printable characters");
    check(std::string_view("\"+,:;<=>[]|*?\\/").find(c) == std::string_view::npos, "no forbidden character");
    check(!(c >= 'a' && c <= 'z'), "upper case");
  }
  const std::size_t dot = component.find('.');
  check(dot == std::string::npos || component.find('.', dot + 1) == std::string::npos, "at most one dot");
  check((dot == std::string::npos ? component.size() : dot) <= 8, "at most eight characters of base name");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string name(reinterpret_cast<const char*>(data), size);
  const textio::NormalizeResult result = textio::normalizeFileName(name);

  std::string upper = name;
  for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  check(sameResult(textio::normalizeFileName(upper), result), "case does not matter");

  if (result.failure) {
    const textio::Failure f = *result.failure;
    check(f == textio::Failure::BadFileName || f == textio::Failure::BadFileNameOrNumber ||
              f == textio::Failure::DeviceUnavailable,
          "a name fails as a name");
    check((f == textio::Failure::BadFileNameOrNumber) == name.empty(), "only the empty name is no name at all");
    return 0;
  }

  const textio::NormalizedName& normalized = result.name;
  check(normalized.path.size() <= textio::PATH_LIMIT, "within the path limit");
  check(!normalized.drive || (*normalized.drive >= 'A' && *normalized.drive <= 'Z'), "a drive is a letter");
  check(!normalized.drive || normalized.absolute, "a drive letter goes only with a path from its root");
  std::string path = std::string(1, normalized.drive.value_or('C')) + ":\\";
  for (std::size_t i = 0; i < normalized.components.size(); ++i) {
    checkComponent(normalized.components[i]);
    path += (i > 0 ? "\\" : "") + normalized.components[i];
  }
  check(normalized.path == path, "the path is the drive and the components");

  // The complete path, typed again, names the same file.
  const textio::NormalizeResult again = textio::normalizeFileName(normalized.path);
  check(!again.failure && again.name.path == normalized.path && again.name.components == normalized.components &&
            again.name.absolute,
        "the path normalized again is itself");
  // So do the components typed again as a relative name.
  if (!normalized.absolute && !normalized.components.empty()) {
    std::string relative;
    for (const std::string& component : normalized.components) relative += (relative.empty() ? "" : "\\") + component;
    check(sameResult(textio::normalizeFileName(relative), result), "the relative name normalized again is itself");
  }
  return 0;
}
