# Matrix (5 by 5) demosaic of 8-bit and 16-bit Bayer images, portable and SSE4.1.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by_transform_matrix_internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by_mtx_c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by8_to_yv12_by_mtx_c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by_matrix_dispatch_c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by_matrix_dispatch_sse41.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by8_by_mtx_sse4_1_v0.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by8_to_yv12_by_mtx_sse41.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by16_by_mtx_sse4_1_v0.cpp
)
# Kernel libraries: the AVX2 and the AVX kernels, each with its own copy of the factor builder.
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by_transform_matrix_internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by_mtx_avx2.cpp
)
list(APPEND IMG_FILTER_AVX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/by_transform_matrix_internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/by_mtx_avx.cpp
)
