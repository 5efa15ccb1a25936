list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_mono_to_bgr_c.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_mono_to_bgr_sse41.cpp)
