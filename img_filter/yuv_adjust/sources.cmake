# Brightness, contrast, saturation and hue on YUV planes; the shared factor functions.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/yuv_factors.cpp
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/yuv_planar_sse41.cpp
)
