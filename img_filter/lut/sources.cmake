# Gamma look-up tables.
list(APPEND IMG_FILTER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/lut.cpp)
