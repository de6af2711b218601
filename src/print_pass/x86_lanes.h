// put_eight for list_by_table.h with SSE2, which the x86 sets without a
// packing instruction share: the eight lanes based in one add. Included by
// a set's source inside its own namespace; needs <emmintrin.h> before it.

inline void put_eight(std::uint16_t *to, const std::uint16_t *at, unsigned base) {
    __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    lanes = _mm_add_epi16(lanes, _mm_set1_epi16(static_cast<short>(base)));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(to), lanes);
}
