/*
 * Encodes the text with libqrencode and turns its matrix of modules into one SVG string: a white
 * square with a single black path on top.
 */
#include "form/qr_code.h"

#include <qrencode.h>

#include <memory>

#include "batch/common/text.h"

namespace form {

std::string qrCodeSvg(std::string_view text, std::string_view label) {
  const std::string data(text);
  std::unique_ptr<QRcode, decltype(&QRcode_free)> code(QRcode_encodeString(data.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1),
                                                       &QRcode_free);
  if (!code) return "";
  constexpr int QUIET = 4;
  const int width = code->width;
  const int size = width + 2 * QUIET;
  // One path of unit squares, row by row, runs of dark modules joined.
  std::string path;
  for (int y = 0; y < width; ++y) {
    for (int x = 0; x < width;) {
      // Only the lowest bit of a module's byte says whether it is dark; the other bits describe
      // its role in the symbol.
      if ((code->data[y * width + x] & 1) == 0) {
        ++x;
        continue;
      }
      int run = 1;
      while (x + run < width && (code->data[y * width + x + run] & 1) != 0) ++run;
      // Three dark modules from the top left corner give "M4 4h3v1h-3z": right, down one, back and
      // closed.
      path += "M" + std::to_string(x + QUIET) + " " + std::to_string(y + QUIET) + "h" + std::to_string(run) + "v1h-" +
              std::to_string(run) + "z";
      x += run;
    }
  }
  const std::string side = std::to_string(size);
  return "<svg class=\"qr\" xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 " + side + " " + side +
         "\" role=\"img\" aria-label=\"" + batch::htmlText(label) + "\" shape-rendering=\"crispEdges\">" +
         "<rect width=\"" + side + "\" height=\"" + side + "\" fill=\"#fff\"/><path fill=\"#000\" d=\"" + path +
         "\"/></svg>";
}

}  // namespace form
