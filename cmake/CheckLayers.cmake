# Checks that no folder of src/ includes a header of a folder above it.
#   cmake -DSOURCE_DIR=<src> -P CheckLayers.cmake
cmake_minimum_required(VERSION 3.25)
# Lowest first; a folder may include its own headers and those of the folders before it. The
# character sets and conversions lie below everything; the web view plugin sits just above the
# host layer: it needs nothing of the system's logic. The history's store needs only the host.
set(layers codec platform history webview res editor exec net workspace shell)

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp"
     "${SOURCE_DIR}/*.inc" "${SOURCE_DIR}/*.inl")
set(faults "")
set(checked 0)
foreach(file IN LISTS files)
  string(REGEX MATCH "^[^/]+" folder "${file}")
  list(FIND layers "${folder}" rank)
  if(rank EQUAL -1)
    continue()  # main.cpp and the like sit above every folder
  endif()
  file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*" "\\1" header "${line}")
    math(EXPR checked "${checked} + 1")
    string(REGEX MATCH "^[^/]+" target "${header}")
    list(FIND layers "${target}" targetRank)
    if(targetRank EQUAL -1 OR targetRank LESS_EQUAL rank)
      continue()
    endif()
    list(APPEND faults "${file} -> ${header}")
  endforeach()
endforeach()

if(checked EQUAL 0)
  message(FATAL_ERROR "no includes found below ${SOURCE_DIR}")
endif()
list(JOIN layers " < " order)
if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "a lower folder includes a higher one (${order}):\n  ${text}")
endif()
message(STATUS "${checked} includes follow the folder order ${order}")
