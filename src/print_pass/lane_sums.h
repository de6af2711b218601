// The 64-bit lanes of a 256-bit vector added, for the sets of loops that
// have AVX2: in registers, where through memory each sum would wait for a
// store. Included by a set's source inside its own namespace; needs
// <immintrin.h> before it.

inline std::uint64_t sum_of(__m256i lanes) {
    __m128i two = _mm_add_epi64(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    // Stored, not moved to a register: a 32-bit build has no 64-bit move.
    std::uint64_t sum;
    _mm_storel_epi64(reinterpret_cast<__m128i *>(&sum),
                     _mm_add_epi64(two, _mm_unpackhi_epi64(two, two)));
    return sum;
}
