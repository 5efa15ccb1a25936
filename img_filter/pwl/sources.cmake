list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_pwl_internal.cpp ${CMAKE_CURRENT_LIST_DIR}/transform_pwl_c.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_fcc32f_to_fcc8_sse41.cpp)
# AVX2 kernel library: the AVX2 float-to-8-bit kernel with the shared gain and format rules.
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/transform_pwl_internal.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform_pwl_c.cpp
  ${CMAKE_CURRENT_LIST_DIR}/transform_fcc32f_to_fcc8_avx2.cpp
)
