# 2x2 box smoothing of 8-bit mono images.
list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/smooth_2x2.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/smooth_2x2_sse41.cpp)
