list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fcc1x_packed_c.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fcc1x_packed_sse41.cpp)
# AVX2 kernel library: the packed-format table the tone-mapping statistics read.
list(APPEND IMG_FILTER_AVX2_SOURCES ${CMAKE_CURRENT_LIST_DIR}/fcc1x_packed_c.cpp)
