# Polarization formats: four-angle and ADI transforms, visualisation, colour ADI assembly.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/polarization_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polarization_c.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/polarization_sse41.cpp)
# AVX2 kernel library: the AVX2 four-angle packing with the helper class (its tables are built
# when the library is loaded) and its size checks.
list(APPEND IMG_FILTER_AVX2_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/polarization_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polarization_avx2.cpp
)
