# Every library and program of the project compiles with these.
add_library(korvi_options INTERFACE)
target_compile_options(korvi_options INTERFACE
  -Wall -Wextra -Wpedantic -Werror -Wno-gnu-zero-variadic-macro-arguments -Wno-missing-designated-field-initializers
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor -Woverloaded-virtual>)
target_compile_definitions(korvi_options INTERFACE
  QT_NO_CAST_FROM_ASCII QT_NO_URL_CAST_FROM_STRING QT_NO_KEYWORDS)
if(KORVI_SANITIZE)
  target_compile_options(korvi_options INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                         -fno-sanitize-recover=undefined)
  target_link_options(korvi_options INTERFACE -fsanitize=address,undefined)
endif()
# Coverage for the fuzzers in every library they reach; only the fuzz build wants it.
if(KORVI_FUZZ)
  target_compile_options(korvi_options INTERFACE -fsanitize=fuzzer-no-link)
endif()

# One library per folder of src/: korvi_add_library(utils SOURCES ... DEPS ...)
function(korvi_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(korvi_${name} STATIC ${ARG_SOURCES})
  target_include_directories(korvi_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(korvi_${name} PUBLIC korvi_options ${ARG_DEPS})
  target_precompile_headers(korvi_${name} REUSE_FROM korvi_pch)
endfunction()
