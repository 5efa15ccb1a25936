# Polarization formats: four-angle and ADI transforms, visualisation, colour ADI assembly.
list(APPEND IMG_FILTER_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/polarization_helper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/polarization_c.cpp
)
list(APPEND IMG_FILTER_SSE41_SOURCES ${CMAKE_CURRENT_LIST_DIR}/polarization_sse41.cpp)
