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
