# Helpers several kernel families share: the Bayer line patterns (by_pattern.h), the packed 10-
# and 12-bit sample readers (packed_samples.h), the BGR interleaving of the vector kernels
# (bgr_pack_sse41.h, bgr_pack_avx2.h) and the format-code helpers (fcc_code.h). Only the
# patterns have code of their own, built into img_filter and into both kernel libraries.
list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/by_pattern.cpp)
list(APPEND IMG_FILTER_AVX2_SOURCES ${CMAKE_CURRENT_LIST_DIR}/by_pattern.cpp)
list(APPEND IMG_FILTER_AVX_SOURCES ${CMAKE_CURRENT_LIST_DIR}/by_pattern.cpp)
