// put_real: a float's shortest round-trip digits worked out in 64-bit integers from two
// tables of powers of five (the digits std::to_chars gives: the shortest that read back to
// the same float, the nearest to it among those), laid out as "%g" lays them out. A few
// dozen multiplications and divisions by constants a number; no allocation, no locale.
#include <bit>
#include <charconv>
#include <cstdint>
#include <cstring>

#include "core/persist/number_text.h"

namespace zelkor {

namespace shortest_float {

// The float is m * 2^e with m = 4 * mantissa (the low bits leave room for the halfway
// points to either neighbour); m * 2^e, and the two halfway points, are scaled by 10^-e10
// through a 64-bit approximation of 5^-q or 5^q shifted into place, close enough that the
// scaled values' integer parts are exact for every float (the tests compare every float's
// text with the library's). The digits are then cut while the two halfway points still differ in
// the digit cut, tracking whether the cut digits were all zeros, which decides the rounding
// of the last digit kept and whether a halfway point itself may be taken.
// floor(2^(pow5_bits(i) + 58) / 5^i) + 1 for i < 31.
constexpr std::uint64_t kInversePowersOfFive[31] = {
0x0800000000000001ULL, 0x0666666666666667ULL, 0x051EB851EB851EB9ULL, 0x04189374BC6A7EFAULL, 0x068DB8BAC710CB2AULL, 0x053E2D6238DA3C22ULL, 0x0431BDE82D7B634EULL, 0x06B5FCA6AF2BD216ULL, 0x055E63B88C230E78ULL, 0x044B82FA09B5A52DULL, 0x06DF37F675EF6EAEULL, 0x057F5FF85E592558ULL, 0x0465E6604B7A8447ULL, 0x0709709A125DA071ULL, 0x05A126E1A84AE6C1ULL, 0x0480EBE7B9D58567ULL, 0x0734ACA5F6226F0BULL, 0x05C3BD5191B525A3ULL, 0x049C97747490EAE9ULL, 0x0760F253EDB4AB0EULL, 0x05E72843249088D8ULL, 0x04B8ED0283A6D3E0ULL, 0x078E480405D7B966ULL, 0x060B6CD004AC9452ULL, 0x04D5F0A66A23A9DBULL, 0x07BCB43D769F762BULL, 0x063090312BB2C4EFULL, 0x04F3A68DBC8F03F3ULL, 0x07EC3DAF94180651ULL, 0x065697BFA9ACD1DAULL, 0x051212FFBAF0A7E2ULL};
// 5^i scaled to 61 bits (floor(5^i / 2^(pow5_bits(i) - 61))) for i < 47.
constexpr std::uint64_t kPowersOfFive[47] = {
0x1000000000000000ULL, 0x1400000000000000ULL, 0x1900000000000000ULL, 0x1F40000000000000ULL, 0x1388000000000000ULL, 0x186A000000000000ULL, 0x1E84800000000000ULL, 0x1312D00000000000ULL, 0x17D7840000000000ULL, 0x1DCD650000000000ULL, 0x12A05F2000000000ULL, 0x174876E800000000ULL, 0x1D1A94A200000000ULL, 0x12309CE540000000ULL, 0x16BCC41E90000000ULL, 0x1C6BF52634000000ULL, 0x11C37937E0800000ULL, 0x16345785D8A00000ULL, 0x1BC16D674EC80000ULL, 0x1158E460913D0000ULL, 0x15AF1D78B58C4000ULL, 0x1B1AE4D6E2EF5000ULL, 0x10F0CF064DD59200ULL, 0x152D02C7E14AF680ULL, 0x1A784379D99DB420ULL, 0x108B2A2C28029094ULL, 0x14ADF4B7320334B9ULL, 0x19D971E4FE8401E7ULL, 0x1027E72F1F128130ULL, 0x1431E0FAE6D7217CULL, 0x193E5939A08CE9DBULL, 0x1F8DEF8808B02452ULL, 0x13B8B5B5056E16B3ULL, 0x18A6E32246C99C60ULL, 0x1ED09BEAD87C0378ULL, 0x13426172C74D822BULL, 0x1812F9CF7920E2B6ULL, 0x1E17B84357691B64ULL, 0x12CED32A16A1B11EULL, 0x178287F49C4A1D66ULL, 0x1D6329F1C35CA4BFULL, 0x125DFA371A19E6F7ULL, 0x16F578C4E0A060B5ULL, 0x1CB2D6F618C878E3ULL, 0x11EFC659CF7D4B8DULL, 0x166BB7F0435C9E71ULL, 0x1C06A5EC5433C60DULL};

int pow5_bits(int e) { return static_cast<int>((static_cast<std::uint32_t>(e) * 1217359u) >> 19) + 1; }
int log10_pow2(int e) { return static_cast<int>((static_cast<std::uint32_t>(e) * 78913u) >> 18); }
int log10_pow5(int e) { return static_cast<int>((static_cast<std::uint32_t>(e) * 732923u) >> 20); }
bool multiple_of_pow5(std::uint32_t v, int p) {
    int count = 0;
    while (v % 5 == 0) { v /= 5; ++count; }
    return count >= p;
}
bool multiple_of_pow2(std::uint32_t v, int p) { return (v & ((1u << p) - 1)) == 0; }
std::uint32_t mul_shift(std::uint32_t m, std::uint64_t factor, int shift) {
    const std::uint64_t low = static_cast<std::uint64_t>(m) * (factor & 0xFFFFFFFFu);
    const std::uint64_t high = static_cast<std::uint64_t>(m) * (factor >> 32);
    return static_cast<std::uint32_t>(((low >> 32) + high) >> (shift - 32));
}

// The shortest decimal digits D and exponent E (value = D * 10^E) that read back to a finite
// nonzero float of the given bits, the one nearest the value among them.
void shortest_digits(std::uint32_t mantissa, std::uint32_t exponent, std::uint32_t& digits, int& e10_out) {
    int e2;
    std::uint32_t m2;
    if (exponent == 0) {
        e2 = 1 - 127 - 23 - 2;
        m2 = mantissa;
    } else {
        e2 = static_cast<int>(exponent) - 127 - 23 - 2;
        m2 = (1u << 23) | mantissa;
    }
    const bool even = (m2 & 1) == 0;
    const bool accept_bounds = even;
    const std::uint32_t mv = 4 * m2;
    const std::uint32_t mp = 4 * m2 + 2;
    const std::uint32_t mm_shift = mantissa != 0 || exponent <= 1;
    const std::uint32_t mm = 4 * m2 - 1 - mm_shift;
    std::uint32_t vr, vp, vm;
    int e10;
    bool vm_trailing_zeros = false, vr_trailing_zeros = false;
    std::uint32_t last_removed = 0;
    if (e2 >= 0) {
        const int q = log10_pow2(e2);
        e10 = q;
        const int k = 59 + pow5_bits(q) - 1;
        const int i = -e2 + q + k;
        vr = mul_shift(mv, kInversePowersOfFive[q], i);
        vp = mul_shift(mp, kInversePowersOfFive[q], i);
        vm = mul_shift(mm, kInversePowersOfFive[q], i);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) {
            const int l = 59 + pow5_bits(q - 1) - 1;
            last_removed = mul_shift(mv, kInversePowersOfFive[q - 1], -e2 + q - 1 + l) % 10;
        }
        if (q <= 9) {
            if (mv % 5 == 0) {
                vr_trailing_zeros = multiple_of_pow5(mv, q);
            } else if (accept_bounds) {
                vm_trailing_zeros = multiple_of_pow5(mm, q);
            } else {
                vp -= multiple_of_pow5(mp, q);
            }
        }
    } else {
        const int q = log10_pow5(-e2);
        e10 = q + e2;
        const int i = -e2 - q;
        const int k = pow5_bits(i) - 61;
        int j = q - k;
        vr = mul_shift(mv, kPowersOfFive[i], j);
        vp = mul_shift(mp, kPowersOfFive[i], j);
        vm = mul_shift(mm, kPowersOfFive[i], j);
        if (q != 0 && (vp - 1) / 10 <= vm / 10) {
            j = q - 1 - (pow5_bits(i + 1) - 61);
            last_removed = mul_shift(mv, kPowersOfFive[i + 1], j) % 10;
        }
        if (q <= 1) {
            vr_trailing_zeros = true;
            if (accept_bounds) {
                vm_trailing_zeros = mm_shift == 1;
            } else {
                --vp;
            }
        } else if (q < 31) {
            vr_trailing_zeros = multiple_of_pow2(mv, q - 1);
        }
    }
    int removed = 0;
    std::uint32_t output;
    if (vm_trailing_zeros || vr_trailing_zeros) {
        while (vp / 10 > vm / 10) {
            vm_trailing_zeros &= vm % 10 == 0;
            vr_trailing_zeros &= last_removed == 0;
            last_removed = vr % 10;
            vr /= 10; vp /= 10; vm /= 10;
            ++removed;
        }
        if (vm_trailing_zeros) {
            while (vm % 10 == 0) {
                vr_trailing_zeros &= last_removed == 0;
                last_removed = vr % 10;
                vr /= 10; vp /= 10; vm /= 10;
                ++removed;
            }
        }
        if (vr_trailing_zeros && last_removed == 5 && vr % 2 == 0) last_removed = 4;
        output = vr + ((vr == vm && (!accept_bounds || !vm_trailing_zeros)) || last_removed >= 5);
    } else {
        while (vp / 10 > vm / 10) {
            last_removed = vr % 10;
            vr /= 10; vp /= 10; vm /= 10;
            ++removed;
        }
        output = vr + (vr == vm || last_removed >= 5);
    }
    digits = output;
    e10_out = e10 + removed;
}


// The decimal digits of V, at most nine.
int decimal_length(std::uint32_t v) {
    return v >= 100000000 ? 9 : v >= 10000000 ? 8 : v >= 1000000 ? 7 : v >= 100000 ? 6
         : v >= 10000     ? 5 : v >= 1000     ? 4 : v >= 100     ? 3 : v >= 10     ? 2 : 1;
}

}  // namespace shortest_float

char* put_real(char* p, float value) {
    using namespace shortest_float;
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
    const std::uint32_t mantissa = bits & 0x7FFFFFu;
    const std::uint32_t exponent = (bits >> 23) & 0xFFu;
    // inf, -inf, nan, -nan: the words the library writes.
    if (exponent == 0xFF) return std::to_chars(p, p + kMaxNumberText, value, std::chars_format::general).ptr;
    if ((bits >> 31) != 0) *p++ = '-';
    if (exponent == 0 && mantissa == 0) {
        *p = '0';
        return p + 1;
    }
    std::uint32_t digits = 0;
    int e10 = 0;
    shortest_digits(mantissa, exponent, digits, e10);
    const int n = decimal_length(digits);
    const int x = e10 + n - 1;  // the decimal exponent of the leading digit
    // "%g" with six significant digits chooses the fixed form for x from -4 to 5.
    if (x >= -4 && x < 6) {
        if (x >= n - 1) {  // a whole number: its digits, then zeros
            put_uint(p, digits);
            p += n;
            for (int z = 0; z < x - (n - 1); ++z) *p++ = '0';
            return p;
        }
        if (x >= 0) {  // digits either side of the point: put one place on, then move the whole part back
            put_uint(p + 1, digits);
            for (int k = 0; k <= x; ++k) p[k] = p[k + 1];
            p[x + 1] = '.';
            return p + n + 1;
        }
        *p++ = '0';
        *p++ = '.';
        for (int z = 0; z < -x - 1; ++z) *p++ = '0';
        put_uint(p, digits);
        return p + n;
    }
    // d.ddde+XX: at least two exponent digits.
    put_uint(p + 1, digits);
    p[0] = p[1];
    if (n > 1) {
        p[1] = '.';
        p += n + 1;
    } else {
        p += 1;
    }
    *p++ = 'e';
    *p++ = x < 0 ? '-' : '+';
    int ax = x < 0 ? -x : x;
    if (ax >= 100) {
        *p++ = static_cast<char>('0' + ax / 100);
        ax %= 100;
    }
    std::memcpy(p, number_text_detail::kDigitPairs + 2 * ax, 2);
    return p + 2;
}

}  // namespace zelkor
