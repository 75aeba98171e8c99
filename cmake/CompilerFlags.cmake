# Warnings, warnings as errors and hardening for every target.

# A plain `cmake -S . -B build` gets an optimised build with debug information.
if(NOT CMAKE_BUILD_TYPE AND NOT CMAKE_CONFIGURATION_TYPES)
  set(CMAKE_BUILD_TYPE RelWithDebInfo CACHE STRING "Build type" FORCE)
endif()

add_compile_options(-Wall -Wextra)
# Only CI and scripts/test.sh turn warnings into errors: a newer compiler's new warnings must
# not break a build from source.
if(MORVANE_WERROR)
  add_compile_options(-Werror)
endif()
# GCC 12 reports std::string copies as overlapping at -O3 (GCC bug 105329): not our code.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  add_compile_options(-Wno-restrict)
endif()

# The flags dpkg-buildflags gives with hardening=+all. Sanitizer builds keep their own
# instrumentation and go without.
if(MORVANE_SANITIZE STREQUAL "")
  include(CheckCXXCompilerFlag)
  include(CheckLinkerFlag)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # Fortification needs the optimiser (glibc warns without it); a compiler that already
  # defines it by default must not see a redefinition.
  set(optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  add_compile_options("$<${optimised}:-U_FORTIFY_SOURCE>" "$<${optimised}:-D_FORTIFY_SOURCE=2>")
  foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "MORVANE_HAS${flag}" var)
    check_cxx_compiler_flag(${flag} ${var})
    if(${var})
      add_compile_options(${flag})
    endif()
  endforeach()
  check_linker_flag(CXX "LINKER:-z,relro,-z,now" MORVANE_HAS_RELRO_NOW)
  if(MORVANE_HAS_RELRO_NOW)
    add_link_options("LINKER:-z,relro,-z,now")
  endif()
endif()
