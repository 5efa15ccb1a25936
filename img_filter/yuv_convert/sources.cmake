list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_yuv_c.cpp)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_yuv_sse41.cpp)
# AVX kernel library: the SSE4.1 planar-YUV-to-RGB kernels built for AVX.
list(APPEND IMG_FILTER_AVX_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_yuv_sse41.cpp)
# AVX2 kernel library: the AVX2 planar-YUV-to-RGB kernels.
list(APPEND IMG_FILTER_AVX2_SOURCES ${CMAKE_CURRENT_LIST_DIR}/transform_yuv_avx2.cpp)
