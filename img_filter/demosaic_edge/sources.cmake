# Edge-directed demosaic of 8-bit Bayer images (portable and SSE4.1).
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by8_edge_c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by8_edge_sse41_getter.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by8_edge_sse4_1_v0.cpp
)
# Kernel libraries: the AVX2 kernels, and the SSE4.1 kernels built for AVX.
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by8_edge_avx2.cpp
)
list(APPEND IMG_FILTER_AVX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by8_edge_sse41_getter.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by8_edge_sse4_1_v0.cpp
)
