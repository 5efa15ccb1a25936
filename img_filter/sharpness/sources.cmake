# Sharpness and denoise with the 5x5 plane means of the chroma planes.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_avg5x5.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise_sse41.cpp)
# AVX kernel library: the SSE4.1 sharpness and denoise built for AVX, with its support functions.
list(APPEND IMG_FILTER_AVX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_avg5x5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise_sse41.cpp
)
# AVX2 kernel library: the AVX2 16-bit kernel with the shared parameters, window rules and
# small-image handling (their file also holds the getters of the other modules, which need
# their kernels).
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise.cpp
  ${CMAKE_CURRENT_LIST_DIR}/plane_avg5x5.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise_sse41.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sharpness_denoise_avx2.cpp
)
