# Brightness, contrast, saturation and hue on YUV planes; the shared factor functions.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/yuv_factors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar_sse41.cpp
)
# Both kernel libraries carry the factor functions (the matrix demosaic folds them in).
list(APPEND IMG_FILTER_AVX2_SOURCES ${CMAKE_CURRENT_LIST_DIR}/yuv_factors.cpp)
list(APPEND IMG_FILTER_AVX_SOURCES ${CMAKE_CURRENT_LIST_DIR}/yuv_factors.cpp)
# AVX kernel library: the planar chroma copy of the sharpness and denoise kernels (its file
# also holds the getters of the planar adjustments, which need their kernels).
list(APPEND IMG_FILTER_AVX_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar_sse41.cpp
)
# AVX2 kernel library: the planar chroma copy of the sharpness and denoise kernel.
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar_sse41.cpp
)
