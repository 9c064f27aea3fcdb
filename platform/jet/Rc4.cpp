/*
 * XORs the data in place with a keystream drawn from a 256-byte permutation that is rebuilt from
 * the key on every call.
 */
#include "Rc4.h"

#include <utility>

namespace jet {

void rc4Apply(const uint8_t* key, std::size_t keyLength, uint8_t* data, std::size_t length)
{
    uint8_t s[256];
    for (int i = 0; i < 256; ++i)
        s[i] = uint8_t(i);
    uint8_t j = 0;
    for (int i = 0; i < 256; ++i) {
        // A short key repeats; keyLength must not be 0.
        j = uint8_t(j + s[i] + key[i % keyLength]);
        std::swap(s[i], s[j]);
    }
    uint8_t a = 0, b = 0;
    for (std::size_t n = 0; n < length; ++n) {
        a = uint8_t(a + 1);
        b = uint8_t(b + s[a]);
        std::swap(s[a], s[b]);
        data[n] ^= s[uint8_t(s[a] + s[b])];
    }
}

}  // namespace jet
