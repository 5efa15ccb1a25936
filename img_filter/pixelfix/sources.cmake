# Fixed-pattern pixel fix of mono images.
list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/k7m2_pixelfix.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/k7m2_pixelfix_sse41.cpp)
