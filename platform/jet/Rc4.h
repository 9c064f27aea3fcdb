#pragma once
// RC4, the stream cipher that masks the header and encodes pages of a file
// with a database key. Symmetric: applying it twice gives the input back.

#include <cstddef>
#include <cstdint>

namespace jet {

void rc4Apply(const uint8_t* key, std::size_t keyLength, uint8_t* data, std::size_t length);

}  // namespace jet
