#pragma once
// The patient link as a QR code for the tablet's camera, drawn as inline SVG.

#include <string>
#include <string_view>

namespace form {

/// An <svg> element of the QR code of the text (error correction M, a quiet zone
/// of four modules), with the given accessible name; empty when it cannot be made.
std::string qrCodeSvg(std::string_view text, std::string_view label);

}  // namespace form
