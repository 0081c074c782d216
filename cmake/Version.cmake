# The project's version as a header, so that every program shows the one
# number the packages and the bundle are named after.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in
  ${CMAKE_BINARY_DIR}/generated/tarn/Version.h @ONLY)
add_library(tarn_version INTERFACE)
target_include_directories(tarn_version INTERFACE ${CMAKE_BINARY_DIR}/generated)
