list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_pwl_internal.cpp ${CMAKE_CURRENT_LIST_DIR}/transform_pwl_c.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_fcc32f_to_fcc8_sse41.cpp)
