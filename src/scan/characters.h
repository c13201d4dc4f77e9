// SPDX-License-Identifier: MIT
// The character classes that both scanners use.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace xasm::chars {

constexpr bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
constexpr bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }
constexpr char toUpper(uint8_t c) { return static_cast<char>((c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c); }

template <class Predicate>
constexpr std::array<bool, 256> characterSet(Predicate predicate)
{
    std::array<bool, 256> set {};
    for (int c = 0; c < 256; ++c) set[static_cast<size_t>(c)] = predicate(static_cast<uint8_t>(c));
    return set;
}

inline constexpr std::array<bool, 256> BLANKS = characterSet([](uint8_t c) { return c == ' ' || c == '\t'; });
// A comment runs to the first control character other than a tab.
inline constexpr std::array<bool, 256> COMMENT_CHARS = characterSet([](uint8_t c) { return c >= 32 || c == '\t'; });

// The value of c as a digit, or 16 when it is none (letters A-F in either
// case are hexadecimal digits).
constexpr unsigned digitValue(uint8_t c)
{
    if (isDigit(c)) return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10u;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10u;
    return 16;
}

constexpr bool isHexDigit(uint8_t c) { return digitValue(c) < 16; }

inline constexpr std::array<bool, 256> NAME_CHARS = characterSet([](uint8_t c) {
    return isLetter(c) || isDigit(c) || c == '_' || c == '.';
});

// Eight bytes at a time, the first of them in the lowest byte of the word
// whatever the machine's byte order, so that "the first byte that ..." is
// the lowest marked byte.
namespace words {

constexpr uint64_t ONES = 0x0101010101010101ULL;
constexpr uint64_t HIGH_BITS = ONES * 0x80;
constexpr uint64_t BLANK_WORD = ONES * ' ';

inline uint64_t load(const uint8_t* bytes)
{
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    return word;
}

template <size_t N>
inline void store(std::array<char, N>& to, uint64_t word)
{
    static_assert(N == 8);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(to.data(), &word, 8);
}

// The eight bytes of `word` at `to`, the lowest first.
inline void storeBytes(char* to, uint64_t word)
{
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::memcpy(to, &word, 8);
}

// The high bit of the first byte below 32 (a control character), and
// perhaps of later bytes: a borrow from a marked byte may mark the next,
// so only the first mark is exact.
constexpr uint64_t controlBytes(uint64_t word) { return (word - ONES * 32) & ~word & HIGH_BITS; }

// The high bit of the first zero byte, and perhaps of later bytes (as
// for controlBytes, only the first mark is exact).
constexpr uint64_t zeroBytes(uint64_t word) { return (word - ONES) & ~word & HIGH_BITS; }

// How many bytes come before the first marked one (8 when none is).
constexpr size_t bytesBeforeMark(uint64_t marks) { return static_cast<size_t>(std::countr_zero(marks)) / 8; }

// The high bit of each byte of `word` (every byte below 128) that lies in
// lo..hi; no carry crosses a byte, as lo and hi are below 128 too.
constexpr uint64_t bytesBetween(uint64_t word, uint8_t lo, uint8_t hi)
{
    return (word + ONES * (0x80u - lo)) & ~(word + ONES * (0x7Fu - hi)) & HIGH_BITS;
}

// The high bit of each byte that is a letter or a digit (of the name
// characters, all but _ and .).
constexpr uint64_t letterOrDigitBytes(uint64_t word)
{
    uint64_t low = word & ~HIGH_BITS;
    uint64_t letterOrDigit = bytesBetween(low | ONES * 0x20, 'a', 'z') | bytesBetween(low, '0', '9');
    return letterOrDigit & ~(word & HIGH_BITS);
}

// How many bytes before the first that is no letter or digit (8 when all are).
constexpr size_t lettersAndDigits(uint64_t word)
{
    return bytesBeforeMark(~letterOrDigitBytes(word) & HIGH_BITS);
}

// lettersAndDigits of the eight bytes at `bytes`. Where SSE2 is at hand
// the bytes are judged in a vector register, whose constants come from
// memory: the scalar test keeps seven of them in general registers, which
// a scan that calls nothing then has to save.
inline size_t lettersAndDigitsAt(const uint8_t* bytes)
{
#if defined(__SSE2__)
    // The upper eight bytes are zero, which is neither: the count stops at 8.
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes));
    // Bytes from 128 up are negative, so neither range takes them in.
    __m128i folded = _mm_or_si128(v, _mm_set1_epi8(0x20));
    __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(folded, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(folded, _mm_set1_epi8('z' + 1)));
    __m128i digits = _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(v, _mm_set1_epi8('9' + 1)));
    auto marked = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(letters, digits)));
    return static_cast<size_t>(std::countr_zero(~marked));
#else
    return lettersAndDigits(load(bytes));
#endif
}

// The word with its lower-case letters made capitals (bytes from 128 up
// are left as they are).
constexpr uint64_t upperCase(uint64_t word)
{
    uint64_t lower = bytesBetween(word & ~HIGH_BITS, 'a', 'z') & ~(word & HIGH_BITS);
    return word - (lower >> 2);
}

// The word with its lower-case letters made capitals, for a word whose
// bytes are all name characters (letters, digits, _ and ., and $ in the
// classic syntax) up to where a name ends: of those only the small
// letters have both 0x40 and 0x20 set,
// so clearing 0x20 where 0x40 is set changes them alone. The bytes after
// the name come out of it changed; keepBytes replaces them.
constexpr uint64_t nameCapitals(uint64_t word) { return word & ~((word & ONES * 0x40) >> 1); }

// The first `count` bytes of `word` (count < 8), blanks after them.
constexpr uint64_t keepBytes(uint64_t word, size_t count)
{
    uint64_t kept = (uint64_t {1} << (8 * count)) - 1;
    return (word & kept) | (BLANK_WORD & ~kept);
}

// Every byte value, in each of the eight places, is judged as the tables
// judge it.
constexpr bool agreesWithTables()
{
    for (int c = 0; c < 256; ++c) {
        for (int place = 0; place < 8; ++place) {
            // The other bytes are the neighbours most likely to disturb it.
            for (uint64_t others : {uint64_t {0}, ONES * 0xFF, ONES * 'z', ONES * '0'}) {
                uint64_t mask = uint64_t {0xFF} << (8 * place);
                uint64_t word = (others & ~mask) | (static_cast<uint64_t>(c) << (8 * place));
                bool letterOrDigit = ((letterOrDigitBytes(word) >> (8 * place)) & 0x80) != 0;
                if (letterOrDigit != (isLetter(static_cast<uint8_t>(c)) || isDigit(static_cast<uint8_t>(c))))
                    return false;
                uint8_t upper = static_cast<uint8_t>(upperCase(word) >> (8 * place));
                if (upper != static_cast<uint8_t>(toUpper(static_cast<uint8_t>(c)))) return false;
            }
        }
    }
    return true;
}
static_assert(agreesWithTables());

// nameCapitals agrees with toUpper on every name character of either
// syntax, in each place.
constexpr bool nameCapitalsAgree()
{
    for (int c = 0; c < 256; ++c) {
        auto byte = static_cast<uint8_t>(c);
        if (!(isLetter(byte) || isDigit(byte) || byte == '_' || byte == '.' || byte == '$')) continue;
        for (int place = 0; place < 8; ++place) {
            for (uint64_t others : {ONES * 'a', ONES * 'Z', ONES * '_', ONES * '.', ONES * '9'}) {
                uint64_t mask = uint64_t {0xFF} << (8 * place);
                uint64_t word = (others & ~mask) | (static_cast<uint64_t>(c) << (8 * place));
                if (static_cast<uint8_t>(nameCapitals(word) >> (8 * place)) != static_cast<uint8_t>(toUpper(byte)))
                    return false;
            }
        }
    }
    return true;
}
static_assert(nameCapitalsAgree());
static_assert(bytesBeforeMark(0) == 8 && bytesBeforeMark(0x8000) == 1);

}  // namespace words

}  // namespace xasm::chars
