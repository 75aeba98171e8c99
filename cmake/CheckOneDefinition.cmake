# Checks that each text rule below is written in one place of src/ only, the place named for it:
# the table of hexadecimal digits, the CP932 lead and trail byte tests, the double-byte rule of
# the character-code functions, the predicates named after lead bytes, the percent encoder.
#   cmake -DSOURCE_DIR=<src> -P CheckOneDefinition.cmake
cmake_minimum_required(VERSION 3.25)

# Each rule: the one file that may hold it and a pattern for a line that writes it.
set(rules hex cp932lead cp932trail doublebyte leadname percent)
set(hex_file codec/Hex.h)
set(hex_regex "0123456789[A-Fa-f][A-Fa-f][A-Fa-f][A-Fa-f][A-Fa-f][A-Fa-f]")
set(cp932lead_file codec/LeadByte.h)
set(cp932lead_regex "0x81[^0-9A-Fa-f].*0x9[Ff]|0x[Ee]0[^0-9A-Fa-f].*0x[Ff][Cc]")
set(cp932trail_file codec/LeadByte.h)
set(cp932trail_regex "0x40[^0-9A-Fa-f].*0x[Ff][Cc].*0x7[Ff]")
set(doublebyte_file codec/LeadByte.h)
string(CONCAT doublebyte_regex "0x81[^0-9A-Fa-f].*(!= *0x[Ff][Ff]|<= *0x[Ff][Ee])"
       "|<= *0x80 *[|][|] *[A-Za-z_]+ *== *0x[Ff][Ff]")
set(leadname_file codec/LeadByte.h)
set(leadname_regex "bool +Is[A-Za-z0-9_]*Lead[A-Za-z0-9_]* *\\(")
set(percent_file codec/PercentEncode.cpp)
set(percent_regex "([^=!<>]=|[{,]) *'%'")

if(NOT SOURCE_DIR)
  message(FATAL_ERROR "SOURCE_DIR is not set")
endif()
get_filename_component(SOURCE_DIR "${SOURCE_DIR}" ABSOLUTE)
file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/*.h" "${SOURCE_DIR}/*.cpp"
     "${SOURCE_DIR}/*.inc" "${SOURCE_DIR}/*.inl")
if(NOT files)
  message(FATAL_ERROR "no sources found below ${SOURCE_DIR}")
endif()
set(faults "")
foreach(rule IN LISTS rules)
  set(home FALSE)
  foreach(file IN LISTS files)
    file(STRINGS "${SOURCE_DIR}/${file}" lines REGEX "${${rule}_regex}")
    if(NOT lines)
      continue()
    endif()
    if(file STREQUAL "${${rule}_file}")
      set(home TRUE)
    else()
      list(GET lines 0 line)
      string(REGEX REPLACE ";.*" "" line "${line}")  # up to its first semicolon: enough to find it
      string(STRIP "${line}" line)
      list(APPEND faults "${rule}: written again in ${file}: ${line}")
    endif()
  endforeach()
  if(NOT home)
    list(APPEND faults "${rule}: not found in ${${rule}_file}")
  endif()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "a text rule is written more than once or not where it belongs:\n  ${text}")
endif()
list(JOIN rules ", " names)
message(STATUS "each of ${names} is written once, in codec/")
