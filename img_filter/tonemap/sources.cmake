# Tone mapping: per-frame factors, power table and kernels.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/tonemapping_factors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tonemapping_kernels.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/tonemapping_sse41.cpp)
