#!/usr/bin/env bash
# Installs with apt-get what this machine lacks to build the program (and, with
# --tests, to run its tests; with --fuzz, to build and run the fuzz targets; with
# --package, to build the Debian package); does nothing when everything is there.
# The options may be combined.
set -euo pipefail

need=()
tests=no
command -v g++ >/dev/null || need+=(g++)
command -v cmake >/dev/null || need+=(cmake)
command -v make >/dev/null || need+=(make)
# scl90-form: HTTP(S) with Boost.Beast on Asio (headers only) and OpenSSL, the QR code with
# libqrencode, found by pkg-config.
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/boost/beast.hpp ] || need+=(libboost-dev)
[ -f /usr/include/openssl/ssl.h ] || need+=(libssl-dev)
[ -f /usr/include/qrencode.h ] || need+=(libqrencode-dev)
# scl90-score reads and writes SPSS, Stata and SAS files with ReadStat.
[ -f /usr/include/readstat.h ] || need+=(libreadstat-dev)
# ... and Excel workbooks: read with libzip and expat, written with libxlsxwriter.
[ -f /usr/include/zip.h ] || need+=(libzip-dev)
[ -f /usr/include/expat.h ] || need+=(libexpat1-dev)
[ -f /usr/include/xlsxwriter.h ] || need+=(libxlsxwriter-dev)
for option in "$@"; do
  case "$option" in
    --tests)
      tests=yes
      [ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
      command -v tmux >/dev/null || need+=(tmux)
      # A long table's scratch file is seen made through strace.
      command -v strace >/dev/null || need+=(strace)
      # The manual pages are rendered and checked; the package is built and unpacked.
      command -v groff >/dev/null || need+=(groff-base)
      command -v mandoc >/dev/null || need+=(mandoc)
      command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
      # The companion's end-to-end tests parse its CSV and JSON back with Python and
      # check its HTML report in headless Chromium.
      [ -x /usr/bin/python3 ] || need+=(python3)
      command -v chromium >/dev/null || need+=(chromium)
      # The charts' labels are measured in Chromium through WebDriver, in the report's font.
      command -v chromedriver >/dev/null || need+=(chromium-driver)
      [ -f /usr/lib/python3/dist-packages/selenium/__init__.py ] || need+=(python3-selenium)
      [ -f /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf ] || need+=(fonts-dejavu-core)
      # The reports printed to PDF are read back with poppler's pdfinfo and pdftotext.
      command -v pdftotext >/dev/null || need+=(poppler-utils)
      # Validators of the HTML report: the HTML5 parser in strict mode, and HTML Tidy.
      [ -f /usr/lib/python3/dist-packages/html5lib/__init__.py ] || need+=(python3-html5lib)
      command -v tidy >/dev/null || need+=(tidy)
      # scl90-form's pages are driven in Chromium through the same WebDriver; axe-core, from
      # the npm registry, checks their accessibility (installed below).
      command -v npm >/dev/null || need+=(npm)
      # SPSS and Stata files written by scl90-score are read back by R's haven and by
      # ReadStat's own tool, and files that haven writes are scored.
      command -v readstat >/dev/null || need+=(readstat)
      { command -v Rscript >/dev/null && [ -d /usr/lib/R/site-library/haven ]; } || need+=(r-cran-haven)
      # Excel workbooks written by scl90-score are read back by openpyxl and R's openxlsx,
      # and workbooks that those write are scored.
      [ -f /usr/lib/python3/dist-packages/openpyxl/__init__.py ] || need+=(python3-openpyxl)
      [ -d /usr/lib/R/site-library/openxlsx ] || need+=(r-cran-openxlsx)
      ;;
    --package)
      # dpkg-shlibdeps works out the package's Depends from the programs' libraries.
      command -v dpkg-shlibdeps >/dev/null || need+=(dpkg-dev)
      ;;
    --fuzz)
      # clang 16: the first clang whose library support has std::source_location;
      # libclang-rt-16-dev holds libFuzzer and the sanitizer runtimes.
      command -v clang++-16 >/dev/null || need+=(clang-16)
      [ -f /usr/lib/llvm-16/lib/clang/16/lib/linux/libclang_rt.fuzzer-x86_64.a ] || need+=(libclang-rt-16-dev)
      ;;
    *) echo "install-deps: unknown option $option" >&2; exit 2 ;;
  esac
done
if [ ${#need[@]} -gt 0 ]; then
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "missing: ${need[*]} (install these Debian packages, or run this as root)" >&2
    exit 1
  fi
  echo "installing: ${need[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q "${need[@]}"
fi

# axe-core for the accessibility test of scl90-form's pages, from the npm registry into .deps/
# of the tree (ignored by git), at a fixed version.
AXE_VERSION=4.10.2
if [ "$tests" = yes ]; then
  here=$(cd "$(dirname "$0")/.." && pwd)
  axe="$here/.deps/node_modules/axe-core"
  if ! grep -qs "\"version\": \"$AXE_VERSION\"" "$axe/package.json"; then
    echo "installing: axe-core $AXE_VERSION (npm)" >&2
    mkdir -p "$here/.deps"
    npm install --prefix "$here/.deps" --no-save --no-audit --no-fund --loglevel=error "axe-core@$AXE_VERSION" >&2
  fi
fi
