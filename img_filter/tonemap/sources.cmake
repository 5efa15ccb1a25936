# Tone mapping: per-frame factors, power table and kernels.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tonemapping_factors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tonemapping_kernels.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tonemapping_sse41.cpp)
# AVX2 kernel library: the AVX2 16-bit Bayer kernel with the power table and its factors.
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tonemapping_factors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tonemapping_avx2.cpp
)
